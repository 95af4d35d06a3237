// Not built yet: placeholder bodies so the program links.

#include "screens/settings.h"

void LoadSettings() {}

void SaveSettings() {}


// Not built yet: placeholder bodies so the program links.

#include "screens/display.h"

void UpdateDisplay() {}


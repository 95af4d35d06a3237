// Not built yet: placeholder bodies so the program links.

#include "shell/title.h"

void ShowTitle() {}


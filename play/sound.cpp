// Not built yet: placeholder bodies so the program links.

#include "play/sound.h"

void UpdateSound() {}


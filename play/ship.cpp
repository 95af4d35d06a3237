// Not built yet: placeholder bodies so the program links.

#include "play/ship.h"

void UpdateShip() {}


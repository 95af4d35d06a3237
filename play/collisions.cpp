// Not built yet: placeholder bodies so the program links.

#include "play/collisions.h"

void CheckShipCollision() {}

void CheckSaucerShot() {}


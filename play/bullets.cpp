// Not built yet: placeholder bodies so the program links.

#include "play/bullets.h"

void UpdateBullets() {}


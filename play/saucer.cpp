// Not built yet: placeholder bodies so the program links.

#include "play/saucer.h"

void UpdateSaucer() {}

void AimSaucerShot() {}

void CheckSaucerBoulders() {}

void DestroySaucer() {}


// The saucer: countdown, appearance, crossing, shots, and its destruction.
#pragma once

#include <cstdint>

void UpdateSaucer();
void AimSaucerShot();
void CheckSaucerBoulders();
void DestroySaucer();

// Not built yet: placeholder bodies so the program links.

#include "graphics/ship_model.h"

void ShipMoveTo(double, double, double, double, double, double) {}

void ShipLineTo(double, double, double, double, double, double) {}

void DrawShip(double, double, double) {}


// Makes the text of Colision.tbl from the outlines as the drawing surface draws them.
#pragma once

#include <string>

// The 165 lines of Colision.tbl, "left right" per row: large, medium and small
// boulder, then large and small saucer. Draws on the screen and leaves it cleared.
std::string MakeHitTables();

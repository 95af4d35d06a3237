// The SHA-256 of a text as 64 lower-case hex digits: the names of entries and
// submissions, and the only form in which the board keeps a player's key.
#pragma once

#include <string>
#include <string_view>

std::string Sha256Hex(std::string_view data);

// Windows only: file names between the game's UTF-8 and the wide strings of the
// system's calls, so that a name outside the local code page passes unchanged.
#pragma once

#include <string>
#include <string_view>

std::wstring WideName(std::string_view utf8);
std::string Utf8Name(std::wstring_view wide);

// Writing the screen as a PNG image or as raw colour indices.
#pragma once

#include <string>

// The screen with each colour index in its current palette colour; false on failure.
bool WriteScreenPng(const std::string& path);

// 307,200 bytes, one colour index per pixel, row by row; false on failure.
bool WriteScreenRaw(const std::string& path);

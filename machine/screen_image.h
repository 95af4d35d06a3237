// Writing the screen as a PNG image or as raw colour indices.
#pragma once

#include <cstdio>
#include <string>

// The screen with each colour index in its current palette colour; false on failure.
bool WriteScreenPng(const std::string& path);

// 307,200 bytes, one colour index per pixel, row by row; false on failure.
bool WriteScreenRaw(const std::string& path);

// The same into an open file, which stays open; false when a write fails.
bool WriteScreenPng(std::FILE* file);
bool WriteScreenRaw(std::FILE* file);

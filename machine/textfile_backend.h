// What each backend's text files keep underneath ReadTextFile and WriteTextFile: the
// file as the backend stores it (a disk, the browser). ReadTextFile and WriteTextFile
// themselves are defined once, in textfile_overlay.cpp, where the settings a replay
// brought stand in for the stored ones and the first read of each file is noted, so
// that no backend can leave either out.
#pragma once

#include <string>
#include <string_view>

// The whole of the stored file `name`, as ReadTextFile promises (platform/textfile.h).
std::string ReadStoredTextFile(std::string_view name);

// Replaces the stored file `name` by `contents`, as WriteTextFile promises.
void WriteStoredTextFile(std::string_view name, std::string_view contents);

// The files a script comes from or names: the script itself, the data files of a
// record's CRC-32 check, and the pictures of png and raw. A script may come from
// someone else, so none of them is opened in a way that could block on a FIFO or a
// device, grow without end, or write anywhere but a plain file of the current directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// The most a script may hold, and the longest line.
constexpr size_t kMaxScriptBytes = size_t{64} << 20;
constexpr size_t kMaxLineBytes = 4096;

// A name of the current directory itself: not empty, no '/' (nor '\'), not "." or "..".
bool IsPlainName(std::string_view name);

// Reads the script `path` whole. It must be a regular file of at most kMaxScriptBytes;
// anything else (a directory, a FIFO, a device) is refused without being read, and
// without waiting for a writer. False with the reason in `error`.
bool ReadScriptFile(const std::string& path, std::string& contents, std::string& error);

// The CRC-32 of the regular file `name` of the current directory (that of zlib and
// PNG). False, with the reason, when it is no plain name, not there, not a regular file
// or cannot be read.
bool FileCrc32(const std::string& name, uint32_t& crc, std::string& error);
bool FileCrc32(const std::string& name, uint32_t& crc);

// Opens the plain file `name` of the current directory to write a picture into, made
// empty; nullptr with the reason when that is not allowed. A name already taken by a
// regular file of that one name is overwritten; a symbolic link (whatever it points
// to), a second name of a file (a hard link), a directory, a FIFO or a device is
// refused and left as it is.
std::FILE* CreatePictureFile(const std::string& name, std::string& error);

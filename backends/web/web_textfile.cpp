// The game's text files in the browser. The files that come with the page, the hit
// tables and the default settings, are embedded in zader.wasm and read from there; the
// settings the player saves are kept in the browser's storage, one item for the whole
// file, and read from there while they are stored. A save stores the whole file in one
// step: the browser keeps either the old item or the new one, never a part. The
// wording of a failure is textfile.cpp's, as in every backend; a replay's settings and
// the first reads are textfile_overlay.cpp's, around these.

#include <algorithm>
#include <cstdio>
#include <string>

#include "backends/web/web.h"
#include "machine/textfile_backend.h"
#include "machine/textfile_errors.h"
#include "platform/textfile.h"

namespace {

// Where the build embedded the files that come with the page (web.cmake).
constexpr std::string_view kShippedFolder = "/shipped/";

// The files a save writes: they live in the browser's storage, the copy that came with
// the page standing in until the first save. Every other file is the page's alone.
constexpr std::string_view kStoredFiles[] = {"zaderdata"};

// The settings are a few dozen bytes; a runaway stored item is read no further than
// this, which leaves the program (16 MiB in all) room to hold it.
constexpr size_t kMaxStoredBytes = size_t{1} << 20;

bool IsStored(std::string_view name) {
    for (std::string_view stored : kStoredFiles) {
        if (name == stored) {
            return true;
        }
    }
    return false;
}

// Closes the file on every way out, a run-time error included.
struct FileCloser {
    std::FILE* file;
    ~FileCloser() {
        if (file != nullptr) {
            std::fclose(file);
        }
    }
};

std::string ReadShipped(std::string_view name) {
    const std::string path = std::string(kShippedFolder) + std::string(name);
    const FileCloser shipped{std::fopen(path.c_str(), "rb")};
    if (shipped.file == nullptr) {
        CannotOpen(name, kErrorFileNotFound);
    }
    std::string contents;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, shipped.file)) > 0) {
        contents.append(buffer, got);
    }
    if (std::ferror(shipped.file) != 0) {
        CannotRead(name, kErrorDiskRead);
    }
    return contents;
}

}  // namespace

std::string ReadStoredTextFile(std::string_view name) {
    if (IsStored(name)) {
        const std::string key(name);
        const int length = zader_page_stored_file(key.c_str(), nullptr, 0);
        if (length >= 0) {
            std::string contents(std::min(static_cast<size_t>(length), kMaxStoredBytes), '\0');
            zader_page_stored_file(key.c_str(), contents.data(), static_cast<int>(contents.size()));
            return contents;
        }
    }
    return ReadShipped(name);
}

void WriteStoredTextFile(std::string_view name, std::string_view contents) {
    if (!IsStored(name)) {
        CannotWrite(name, kErrorAccessDenied);  // the page's own files are read-only
    }
    const std::string key(name);
    if (contents.size() > kMaxStoredBytes) {
        CannotWrite(name, kErrorDiskWrite);  // more than a read would take back
    }
    // A store the browser refuses (its storage full or switched off) leaves the item
    // as it was, as a full disk leaves the old file.
    const int length = static_cast<int>(contents.size());
    if (zader_page_store_file(key.c_str(), contents.data(), length) == 0) {
        CannotWrite(name, kErrorDiskWrite);
    }
}

// The game's text files on Windows: files of the current directory, opened through the
// wide calls (the game's names are UTF-8) and always as bytes. A save writes a temporary
// file of a name of its own, created anew, flushes it to the disk and moves it over the
// old file with write-through, so that a power cut leaves the old file or the new one,
// never an empty one. The wording of a failure is textfile.cpp's; a replay's settings
// and the first reads are textfile_overlay.cpp's, around these.
//
// Sections: error numbers | handles | reading | leftovers | writing

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "machine/textfile_backend.h"
#include "machine/textfile_errors.h"
#include "machine/textfile_native.h"
#include "machine/wide_names.h"
#include "platform/textfile.h"

namespace {

// ---------------------------------------------------------------- error numbers

// The run-time error number of a system error left by opening, reading, writing or
// moving: the game's runtime took these numbers from DOS, whose codes Windows kept.
int ErrorNumberOf(DWORD error, bool writing) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND: return kErrorFileNotFound;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_DIRECTORY:
        case ERROR_FILENAME_EXCED_RANGE: return kErrorPathNotFound;
        case ERROR_TOO_MANY_OPEN_FILES: return kErrorTooManyFiles;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return kErrorAccessDenied;
        default: return writing ? kErrorDiskWrite : kErrorDiskRead;
    }
}

// ---------------------------------------------------------------- handles

// Closes the handle on every way out, a run-time error included.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    HANDLE Get() const { return handle_; }
    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Closes now (once); the error of a failed close is left for the caller.
    bool Close() {
        if (!Valid()) {
            return true;
        }
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return CloseHandle(handle) != 0;
    }

private:
    HANDLE handle_;
};

}  // namespace

// ---------------------------------------------------------------- reading

std::string ReadStoredTextFile(std::string_view name) {
    // A directory fails to open this way, as access denied.
    Handle file(CreateFileW(WideName(name).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        CannotOpen(name, ErrorNumberOf(GetLastError(), false));
    }
    return ReadWhole(name, [&file](char* buffer, size_t size) -> std::ptrdiff_t {
        DWORD got = 0;
        if (ReadFile(file.Get(), buffer, static_cast<DWORD>(size), &got, nullptr) == 0) {
            return -ErrorNumberOf(GetLastError(), false);
        }
        return got;
    });
}

// ---------------------------------------------------------------- leftovers

namespace {

// The sweep before a save into the folder PREFIX (empty, or ending in a slash): the
// leftovers of earlier saves of the same name (IsLeftover).
void RemoveLeftovers(const std::string& prefix, std::string_view name) {
    constexpr uint64_t kHundredsPerSecond = 10000000;  // FILETIME counts 100 ns
    WIN32_FIND_DATAW entry{};
    const HANDLE search =
        FindFirstFileW(WideName(prefix + std::string(name) + ".*.tmp").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return;  // only tidying: the save goes on without it
    }
    FILETIME nowTime{};
    GetSystemTimeAsFileTime(&nowTime);
    const auto hundreds = [](const FILETIME& time) {
        return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    const uint64_t now = hundreds(nowTime);
    do {
        const uint64_t written = hundreds(entry.ftLastWriteTime);
        const std::string entryName = Utf8Name(entry.cFileName);
        const FolderEntry seen{
            entryName,
            (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ==
                0,
            now > written ? static_cast<int64_t>((now - written) / kHundredsPerSecond) : 0};
        if (IsLeftover(name, seen)) {
            DeleteFileW(WideName(prefix + entryName).c_str());
        }
    } while (FindNextFileW(search, &entry) != 0);
    FindClose(search);
}

bool WriteAll(HANDLE file, std::string_view contents) {
    while (!contents.empty()) {
        DWORD written = 0;
        const auto size = static_cast<DWORD>(std::min<size_t>(contents.size(), 1u << 30));
        if (WriteFile(file, contents.data(), size, &written, nullptr) == 0) {
            return false;
        }
        contents.remove_prefix(written);
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------- writing

namespace {

// Saves `contents` as PREFIX + NAME through a temporary file PREFIX + nameFor(attempt)
// beside it: ERROR_SUCCESS, or the system's error, the temporary file taken away again.
DWORD SaveTrying(std::string_view prefix, std::string_view name, std::string_view contents,
                 const std::function<std::string(int attempt)>& nameFor) {
    constexpr int kAttempts = 100;
    RemoveLeftovers(std::string(prefix), name);
    // Created only where nothing is: a name already in use, whatever it is, is passed
    // over for the next.
    std::wstring temporary;
    HANDLE created = INVALID_HANDLE_VALUE;
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < kAttempts && error == ERROR_FILE_EXISTS; ++attempt) {
        temporary = WideName(std::string(prefix) + nameFor(attempt));
        created = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        error = created == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    }
    if (created == INVALID_HANDLE_VALUE) {
        return error;
    }
    Handle file(created);
    const auto failed = [&](DWORD reason) {
        file.Close();
        DeleteFileW(temporary.c_str());
        return reason;
    };
    if (!WriteAll(file.Get(), contents) || FlushFileBuffers(file.Get()) == 0) {
        return failed(GetLastError());
    }
    if (!file.Close()) {
        return failed(GetLastError());
    }
    // Over the old file in one step, on the disk before the call returns.
    if (MoveFileExW(temporary.c_str(), WideName(std::string(prefix) + std::string(name)).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        return failed(GetLastError());
    }
    return ERROR_SUCCESS;
}

}  // namespace

void WriteStoredTextFile(std::string_view name, std::string_view contents) {
    WriteTextFileTrying(name, contents, [name](int) { return TemporaryName(name, DrawNumber()); });
}

void WriteTextFileTrying(std::string_view name, std::string_view contents,
                         const std::function<std::string(int attempt)>& nameFor) {
    const DWORD error = SaveTrying("", name, contents, nameFor);
    if (error != ERROR_SUCCESS) {
        CannotWrite(name, ErrorNumberOf(error, true));
    }
}

bool SaveFileIn(std::string_view folder, std::string_view name, std::string_view contents,
                std::string& error) {
    const std::string path(folder);
    if (CreateDirectoryW(WideName(path).c_str(), nullptr) == 0 &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
        error = "cannot make the folder " + path;
        return false;
    }
    const DWORD failed = SaveTrying(path + "/", name, contents,
                                    [name](int) { return TemporaryName(name, DrawNumber()); });
    if (failed != ERROR_SUCCESS) {
        const int number = ErrorNumberOf(failed, true);
        error = "cannot write " + path + "/" + std::string(name) + ": " +
                (number == kErrorAccessDenied   ? "access denied"
                 : number == kErrorPathNotFound ? "path not found"
                 : number == kErrorTooManyFiles ? "too many open files"
                                                : "disk write error");
        return false;
    }
    return true;
}

bool RemoveFileIn(std::string_view folder, std::string_view name) {
    const std::wstring path = WideName(std::string(folder) + "/" + std::string(name));
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
           DeleteFileW(path.c_str()) != 0;
}

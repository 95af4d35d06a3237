// The files of a script: read and checked only when they are regular files, opened
// without blocking; pictures written only into plain files of the current directory.
//
// Sections: names and kinds | the script | CRC-32 | pictures

#include "session/script_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "machine/descriptor.h"
#include "machine/host.h"
#include "session/script.h"

// Where the system has no links to follow, no FIFOs to block on or no descriptors
// to pass on to other programs, these flags have nothing to do.
#ifndef O_NOFOLLOW
#define O_NOFOLLOW 0
#endif
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
// Windows would turn each line feed written into CR LF, and back when read: every file
// here is bytes (a picture, a script checked byte for byte, a table whose CRC counts).
#ifndef O_BINARY
#define O_BINARY 0
#endif

namespace {

// ---------------------------------------------------------------- names and kinds

// What a file that is not a regular one is, for a message.
const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
#ifdef S_ISLNK
    if (S_ISLNK(mode)) {
        return "a symbolic link";
    }
#endif
    return "not a regular file";
}

std::string Reason(int error) {
    return std::strerror(error);
}

// Opens `path` to read if it is a regular file, without waiting for a writer when it
// is a FIFO. The name is looked at before it is opened (the browser's file layer
// cannot open without blocking) and the file opened is looked at again (the name may
// have changed in between). -1 with the reason in `error`.
int OpenRegularFile(const std::string& path, std::string& error, off_t& size) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        error = Reason(errno);
        return -1;
    }
    if (!S_ISREG(status.st_mode)) {
        error = std::string(KindOf(status.st_mode)) + ", not a regular file";
        return -1;
    }
    Descriptor file(open(path.c_str(), O_RDONLY | O_BINARY | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0) {
        error = Reason(errno);
        return -1;
    }
    if (fstat(file.Get(), &status) != 0) {
        error = Reason(errno);
        return -1;
    }
    if (!S_ISREG(status.st_mode)) {
        error = std::string(KindOf(status.st_mode)) + ", not a regular file";
        return -1;
    }
    size = status.st_size;
    return file.Release();
}

// Reads up to `limit` bytes more into `out`; false on a read error.
bool ReadUpTo(int fd, size_t limit, std::string& out) {
    std::array<char, 65536> buffer{};
    while (out.size() < limit) {
        const ssize_t got = read(fd, buffer.data(), buffer.size());
        if (got == 0) {
            return true;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        out.append(buffer.data(), static_cast<size_t>(got));
    }
    return true;
}

}  // namespace

bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string_view::npos;
}

// ---------------------------------------------------------------- the script

bool ReadScriptFile(const std::string& path, std::string& contents, std::string& error) {
    std::string why;
    off_t size = 0;
    Descriptor file(OpenRegularFile(path, why, size));
    if (file.Get() < 0) {
        error = "cannot read " + path + ": " + why;
        return false;
    }
    const std::string tooLarge = path + " is larger than 64 MiB: no script is that long";
    if (static_cast<uint64_t>(size) > kMaxScriptBytes) {
        error = tooLarge;
        return false;
    }
    contents.clear();
    contents.reserve(static_cast<size_t>(size) + 1);  // held once, never grown by copies
    if (!ReadUpTo(file.Get(), kMaxScriptBytes + 1, contents)) {
        error = "cannot read " + path + ": " + Reason(errno);
        return false;
    }
    if (contents.size() > kMaxScriptBytes) {  // it grew while it was read
        error = tooLarge;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- CRC-32

bool FileCrc32(const std::string& name, uint32_t& crc, std::string& error) {
    if (!IsPlainName(name)) {
        error = "not a file of the current directory";
        return false;
    }
    off_t size = 0;
    Descriptor file(OpenRegularFile(name, error, size));
    if (file.Get() < 0) {
        return false;
    }
    uint32_t c = 0;
    std::array<char, 65536> buffer{};
    for (;;) {
        const ssize_t got = read(file.Get(), buffer.data(), buffer.size());
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = Reason(errno);
            return false;
        }
        c = Crc32(std::string_view(buffer.data(), static_cast<size_t>(got)), c);
    }
    crc = c;
    return true;
}

bool FileCrc32(const std::string& name, uint32_t& crc) {
    std::string unused;
    return FileCrc32(name, crc, unused);
}

// ---------------------------------------------------------------- pictures

std::FILE* CreatePictureFile(const std::string& name, std::string& error) {
    if (!IsPlainName(name)) {
        error = "'" + name + "' is not a plain file name of the current directory";
        return nullptr;
    }
    // Looked at before it is opened, for the browser's file layer (see OpenRegularFile);
    // the open itself follows no link and does not wait on a FIFO.
    struct stat status {};
    if (LinkStatus(name.c_str(), status) && !S_ISREG(status.st_mode)) {
        error = name + " is " + KindOf(status.st_mode) + ": it is left as it is";
        return nullptr;
    }
    Descriptor file(open(
        name.c_str(), O_WRONLY | O_CREAT | O_BINARY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
    if (file.Get() < 0) {
        error = errno == ELOOP ? name + " is a symbolic link: it is left as it is"
                               : "cannot write " + name + ": " + Reason(errno);
        return nullptr;
    }
    if (fstat(file.Get(), &status) != 0) {
        error = "cannot write " + name + ": " + Reason(errno);
        return nullptr;
    }
    if (!S_ISREG(status.st_mode)) {
        error = name + " is " + KindOf(status.st_mode) + ": it is left as it is";
        return nullptr;
    }
    if (status.st_nlink > 1) {
        error = name + " is one of several names of a file (a hard link): it is left as it is";
        return nullptr;
    }
    if (ftruncate(file.Get(), 0) != 0) {
        error = "cannot write " + name + ": " + Reason(errno);
        return nullptr;
    }
    std::FILE* stream = fdopen(file.Get(), "wb");
    if (stream == nullptr) {
        error = "cannot write " + name + ": " + Reason(errno);
        return nullptr;
    }
    file.Release();
    return stream;
}

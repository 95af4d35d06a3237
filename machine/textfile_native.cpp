// The game's text files on a native machine: files of the current directory. A file
// is read whole; a save writes a temporary file of a name of its own, created anew
// (never an existing file, never through a link), syncs it to the disk, renames it over
// the old file and syncs the directory, so that a power cut leaves the old file or the
// new one, never an empty one. What the player set up stands: a zaderdata that is a
// symbolic link is saved through, the file at its end replaced in that file's own
// directory, and a zaderdata without write permission is not saved at all. The
// wording of a failure is textfile.cpp's; a replay's settings and the first reads are
// textfile_overlay.cpp's, around these.
//
// Sections: error numbers | reading | the place of a save | leftovers | writing

#include "machine/textfile_native.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <string>

#include "machine/descriptor.h"
#include "machine/textfile_backend.h"
#include "machine/textfile_errors.h"
#include "platform/textfile.h"

namespace {

// ---------------------------------------------------------------- error numbers

// The run-time error number of an errno left by opening, reading, writing or renaming.
int ErrorNumberOf(int error, bool writing) {
    switch (error) {
        case ENOENT: return kErrorFileNotFound;
        case ENOTDIR:
        case ELOOP:
        case ENAMETOOLONG: return kErrorPathNotFound;
        case EMFILE:
        case ENFILE: return kErrorTooManyFiles;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
        case EBUSY:
        case ETXTBSY:
        case EEXIST: return kErrorAccessDenied;
        default: return writing ? kErrorDiskWrite : kErrorDiskRead;
    }
}

}  // namespace

// ---------------------------------------------------------------- reading

std::string ReadStoredTextFile(std::string_view name) {
    const std::string path(name);
    Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) {
        CannotOpen(name, ErrorNumberOf(errno, false));
    }
    struct stat status {};
    if (fstat(file.Get(), &status) != 0) {
        CannotRead(name, ErrorNumberOf(errno, false));
    }
    if (S_ISDIR(status.st_mode)) {
        CannotOpen(name, kErrorAccessDenied);  // a directory opens, but is no file
    }
    return ReadWhole(name, [&file](char* buffer, size_t size) -> std::ptrdiff_t {
        for (;;) {
            const ssize_t got = read(file.Get(), buffer, size);
            if (got >= 0) {
                return got;
            }
            if (errno != EINTR) {
                return -ErrorNumberOf(errno, false);
            }
        }
    });
}

// ---------------------------------------------------------------- the place of a save

namespace {

// Where a save of a name replaces a file: the directory and the file's name in it.
struct SavePlace {
    std::string directory = ".";
    std::string file;
};

// Follows `name` through symbolic links (each relative to the directory of the link)
// to the file they end at, which need not exist yet. False with the errno of the
// failure (ELOOP for a circle of links).
bool FindSavePlace(std::string_view name, SavePlace& place, int& error) {
    constexpr int kMostLinks = 40;  // as the system's own limit for a path
    std::string path(name);
    for (int links = 0;; ++links) {
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0) {
            if (errno != ENOENT) {
                error = errno;
                return false;
            }
            break;  // nothing there yet: the save makes it
        }
        if (!S_ISLNK(status.st_mode)) {
            break;
        }
        if (links == kMostLinks) {
            error = ELOOP;
            return false;
        }
        std::string target(static_cast<size_t>(PATH_MAX), '\0');
        const ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length < 0) {
            error = errno;
            return false;
        }
        target.resize(static_cast<size_t>(length));
        const size_t slash = path.rfind('/');
        if (!target.empty() && target[0] != '/' && slash != std::string::npos) {
            target.insert(0, path, 0, slash + 1);
        }
        path = target;
    }
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        place.file = path;
    } else {
        place.directory = slash == 0 ? "/" : path.substr(0, slash);
        place.file = path.substr(slash + 1);
    }
    if (place.file.empty()) {
        error = EISDIR;
        return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------- leftovers

namespace {

// The sweep before a save: the leftovers of earlier saves of the same name (IsLeftover).
void RemoveLeftovers(const SavePlace& place) {
    DIR* directory = opendir(place.directory.c_str());
    if (directory == nullptr) {
        return;  // only tidying: the save goes on without it
    }
    const time_t now = time(nullptr);
    while (const dirent* entry = readdir(directory)) {
        struct stat status {};
        if (fstatat(dirfd(directory), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        const FolderEntry seen{entry->d_name, S_ISREG(status.st_mode) && status.st_uid == geteuid(),
                               static_cast<int64_t>(now - status.st_mtime)};
        if (IsLeftover(place.file, seen)) {
            unlinkat(dirfd(directory), entry->d_name, 0);
        }
    }
    closedir(directory);
}

// Makes the rename itself durable. The new file's contents reached the disk before the
// rename, so a failure here can at worst bring the old file back after a power cut,
// never an empty one; the save counts as done.
void SyncDirectory(int directory) {
    fsync(directory);
}

bool WriteAll(int fd, std::string_view contents) {
    while (!contents.empty()) {
        const ssize_t written = write(fd, contents.data(), contents.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        contents.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------- writing

namespace {

// The safe save into `place`: 0, or the run-time error number of the step that failed,
// the temporary file taken away again.
int SaveTrying(std::string_view contents, const SavePlace& place,
               const std::function<std::string(int attempt)>& nameFor) {
    constexpr int kAttempts = 100;
    Descriptor directory(open(place.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.Get() < 0) {
        return ErrorNumberOf(errno, true);
    }
    // A file without any write permission is the player's way of keeping it as it is,
    // for the superuser too, who may write anything: judged by its permission bits.
    struct stat old {};
    const bool exists = fstatat(directory.Get(), place.file.c_str(), &old, 0) == 0;
    if (exists && S_ISREG(old.st_mode) && (old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        return kErrorAccessDenied;
    }
    RemoveLeftovers(place);
    // Exclusively and never through a link: a name already in use, whatever it is, is
    // passed over for the next.
    std::string temporary;
    int fd = -1;
    int error = EEXIST;
    for (int attempt = 0; attempt < kAttempts && error == EEXIST; ++attempt) {
        temporary = nameFor(attempt);
        fd = openat(directory.Get(), temporary.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        error = fd < 0 ? errno : 0;
    }
    if (fd < 0) {
        return ErrorNumberOf(error, true);
    }
    Descriptor file(fd);
    // Every failure from here takes the temporary file away again.
    const auto failed = [&](int error) {
        file.Close();
        unlinkat(directory.Get(), temporary.c_str(), 0);
        return ErrorNumberOf(error, true);
    };
    if (exists && S_ISREG(old.st_mode)) {
        fchmod(file.Get(), old.st_mode & 0777);  // the new file keeps the old one's permissions
    }
    if (!WriteAll(file.Get(), contents) || fsync(file.Get()) != 0) {
        return failed(errno);
    }
    if (!file.Close()) {
        return failed(errno);
    }
    if (renameat(directory.Get(), temporary.c_str(), directory.Get(), place.file.c_str()) != 0) {
        return failed(errno);
    }
    SyncDirectory(directory.Get());
    return 0;
}

SavePlace PlaceOf(std::string_view name) {
    SavePlace place;
    int error = 0;
    if (!FindSavePlace(name, place, error)) {
        CannotWrite(name, ErrorNumberOf(error, true));
    }
    return place;
}

}  // namespace

void WriteStoredTextFile(std::string_view name, std::string_view contents) {
    const SavePlace place = PlaceOf(name);
    WriteTextFileTrying(name, contents,
                        [&place](int) { return TemporaryName(place.file, DrawNumber()); });
}

void WriteTextFileTrying(std::string_view name, std::string_view contents,
                         const std::function<std::string(int attempt)>& nameFor) {
    const int failed = SaveTrying(contents, PlaceOf(name), nameFor);
    if (failed != 0) {
        CannotWrite(name, failed);
    }
}

bool SaveFileIn(std::string_view folder, std::string_view name, std::string_view contents,
                std::string& error) {
    SavePlace place;
    place.directory = std::string(folder);
    place.file = std::string(name);
    if (mkdir(place.directory.c_str(), 0777) != 0 && errno != EEXIST) {
        error = "cannot make the folder " + place.directory + ": " + std::strerror(errno);
        return false;
    }
    const int failed = SaveTrying(
        contents, place, [&place](int) { return TemporaryName(place.file, DrawNumber()); });
    if (failed != 0) {
        error = "cannot write " + place.directory + "/" + place.file + ": " +
                (failed == kErrorAccessDenied   ? "access denied"
                 : failed == kErrorPathNotFound ? "path not found"
                 : failed == kErrorTooManyFiles ? "too many open files"
                                                : "disk write error");
        return false;
    }
    return true;
}

bool RemoveFileIn(std::string_view folder, std::string_view name) {
    const std::string path(folder);
    Descriptor directory(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat status {};
    const std::string entry(name);
    return directory.Get() >= 0 &&
           fstatat(directory.Get(), entry.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(status.st_mode) && unlinkat(directory.Get(), entry.c_str(), 0) == 0;
}

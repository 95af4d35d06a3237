// ReadTextFile and WriteTextFile for every backend: text files held in memory in place
// of the stored ones (a replay's own settings), and the first read of each file since
// the start (zaderdata as the game read it, for the recorder), around the backend's
// own stored files (textfile_backend.h).
//
// Sections: the overlay | first reads | the text files

#include "machine/textfile_overlay.h"

#include <map>
#include <string>

#include "machine/textfile_backend.h"
#include "platform/textfile.h"

// ---------------------------------------------------------------- the overlay

namespace {

std::map<std::string, std::string, std::less<>>& Overlay() {
    static std::map<std::string, std::string, std::less<>> files;
    return files;
}

}  // namespace

void OverlayTextFile(std::string_view name, std::string_view contents) {
    Overlay()[std::string(name)] = std::string(contents);
}

void ClearTextFileOverlay() {
    Overlay().clear();
}

bool ReadOverlaid(std::string_view name, std::string& contents) {
    const auto found = Overlay().find(name);
    if (found == Overlay().end()) {
        return false;
    }
    contents = found->second;
    return true;
}

bool WriteOverlaid(std::string_view name, std::string_view contents) {
    const auto found = Overlay().find(name);
    if (found == Overlay().end()) {
        return false;
    }
    found->second = std::string(contents);
    return true;
}

// ---------------------------------------------------------------- first reads

namespace {

std::map<std::string, std::string, std::less<>>& FirstReads() {
    static std::map<std::string, std::string, std::less<>> reads;
    return reads;
}

}  // namespace

void NoteTextFileRead(std::string_view name, std::string_view contents) {
    FirstReads().emplace(std::string(name), std::string(contents));
}

bool FirstTextFileRead(std::string_view name, std::string& contents) {
    const auto found = FirstReads().find(name);
    if (found == FirstReads().end()) {
        return false;
    }
    contents = found->second;
    return true;
}

// ---------------------------------------------------------------- the text files

std::string ReadTextFile(std::string_view name) {
    std::string contents;
    if (!ReadOverlaid(name, contents)) {
        contents = ReadStoredTextFile(name);
    }
    NoteTextFileRead(name, contents);
    return contents;
}

void WriteTextFile(std::string_view name, std::string_view contents) {
    if (!WriteOverlaid(name, contents)) {
        WriteStoredTextFile(name, contents);
    }
}

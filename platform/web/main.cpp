// The entry of the browser build: the game's files in place in the program's memory
// file system (the hit tables and the default settings come with the page; settings
// the player saved come from the browser's storage), then the game on the browser
// backend. When the program ends, the page shows what it wrote.

#include <cstdio>
#include <string>

#include "platform/backend.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "platform/web/web.h"
#include "shell/zader.h"

namespace {

// Where the page's copies of the files lie; the game reads them from the current
// directory.
constexpr const char* kDefaultSettings = "/defaults/zaderdata";
constexpr const char* kSettingsFile = "zaderdata";

bool WriteWhole(const char* path, const std::string& text) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

std::string ReadWhole(const char* path) {
    std::string text;
    if (std::FILE* file = std::fopen(path, "rb")) {
        char buffer[512];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
            text.append(buffer, n);
        }
        std::fclose(file);
    }
    return text;
}

// The settings file the game starts with: the stored one, else the default.
void PlaceSettings() {
    char stored[4096];
    const int length = zader_page_stored_settings(stored, sizeof stored);
    if (length >= 0) {
        WriteWhole(kSettingsFile, std::string(stored, static_cast<size_t>(length)));
    } else {
        WriteWhole(kSettingsFile, ReadWhole(kDefaultSettings));
    }
}

}  // namespace

int main() {
    PlaceSettings();
    zader_page_keep_settings();
    ResetMachine();
    int code = 0;
    try {
        code = ZaderMain();
    } catch (const ProgramExit& exit) {
        // A run-time error or a failed start: put everything back.
        ResetMachine();
        BackendShutdown();
        code = exit.code;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    zader_page_ended(code);
    return code;
}

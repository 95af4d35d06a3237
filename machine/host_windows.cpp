// The Windows bodies of host.h: a high-resolution waitable timer for the frame wait
// (winpthreads' clock_nanosleep returns at once on an absolute time, so a wait would
// spin), localtime_s, binary standard streams, the per-user directory the program
// makes itself, having no launcher, and the console or a message box for its answers.
//
// Sections: sleeping | time of day | streams | the player's directory | the console

#include <fcntl.h>
#include <io.h>
#include <shlobj.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "machine/host.h"
#include "machine/wide_names.h"

// ---------------------------------------------------------------- sleeping

namespace {

// Older headers lack it (Windows 10 1803 and later have the timer).
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
constexpr DWORD CREATE_WAITABLE_TIMER_HIGH_RESOLUTION = 0x00000002;
#endif

// The high-resolution timer, or null where the system has none; then Sleep, with the
// system's timer at its finest period.
HANDLE FrameTimer() {
    static const HANDLE timer = [] {
        HANDLE made = CreateWaitableTimerExW(
            nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
        if (made == nullptr) {
            timeBeginPeriod(1);
        }
        return made;
    }();
    return timer;
}

}  // namespace

void SleepUntil(std::chrono::steady_clock::time_point wake) {
    using std::chrono::steady_clock;
    const HANDLE timer = FrameTimer();
    for (;;) {
        const auto left = wake - steady_clock::now();
        if (left <= steady_clock::duration::zero()) {
            return;
        }
        // The timer counts in 100 ns, relative when negative; rounded up, so it never
        // wakes before the time.
        const auto hundreds =
            std::chrono::ceil<std::chrono::duration<int64_t, std::ratio<1, 10000000>>>(left);
        if (timer != nullptr) {
            LARGE_INTEGER due{};
            due.QuadPart = -hundreds.count();
            if (SetWaitableTimerEx(timer, &due, 0, nullptr, nullptr, nullptr, 0) != 0 &&
                WaitForSingleObject(timer, INFINITE) == WAIT_OBJECT_0) {
                continue;
            }
        }
        Sleep(static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
    }
}

// ---------------------------------------------------------------- time of day

std::tm LocalTime(std::time_t seconds) {
    std::tm local{};
    localtime_s(&local, &seconds);
    return local;
}

std::tm UtcTime(std::time_t seconds) {
    std::tm utc{};
    gmtime_s(&utc, &seconds);
    return utc;
}

bool LinkStatus(const char* name, struct stat& status) {
    return stat(name, &status) == 0;
}

uint64_t ProcessNumber() {
    return GetCurrentProcessId();
}

// ---------------------------------------------------------------- streams

void UseBinaryStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

// ---------------------------------------------------------------- the player's directory

namespace {

bool IsFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The folder of the running program, with its closing backslash; empty when unknown.
std::wstring ProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD got = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (got == 0) {
            return {};
        }
        if (got < path.size()) {
            path.resize(got);
            break;
        }
        path.resize(path.size() * 2);  // cut short: a longer buffer
    }
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring{} : path.substr(0, slash + 1);
}

// %APPDATA%\Zader\, made when missing; empty when there is no such folder.
std::wstring PlayerFolder() {
    PWSTR roaming = nullptr;
    std::wstring folder;
    if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &roaming) == S_OK) {
        folder = std::wstring(roaming) + L"\\Zader";
    }
    CoTaskMemFree(roaming);
    if (folder.empty() || (CreateDirectoryW(folder.c_str(), nullptr) == 0 &&
                           GetLastError() != ERROR_ALREADY_EXISTS)) {
        return {};
    }
    return folder + L"\\";
}

// The full name of `name` in the current directory.
std::wstring FullName(const wchar_t* name) {
    std::wstring full(MAX_PATH, L'\0');
    DWORD got = GetFullPathNameW(name, static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (got >= full.size()) {
        full.resize(got);
        got = GetFullPathNameW(name, static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    full.resize(got < full.size() ? got : 0);
    return full;
}

}  // namespace

void EnterPlayerDirectory() {
    const std::wstring program = ProgramFolder();
    if (program.empty() || !IsFile(program + L"Colision.tbl")) {
        return;  // not run from its own folder: the game uses the current directory
    }
    // Data files in a directory of their own (a test's, a player's copy) are used
    // there; the program's own folder (where a double click starts it) is not the
    // player's to write in.
    if (IsFile(L"Colision.tbl") &&
        CompareStringOrdinal(FullName(L"Colision.tbl").c_str(), -1,
                             (program + L"Colision.tbl").c_str(), -1, TRUE) != CSTR_EQUAL) {
        return;
    }
    const std::wstring player = PlayerFolder();
    if (player.empty()) {
        return;
    }
    // The table always (a new version may bring another), the settings only once: they
    // are the player's from then on.
    CopyFileW((program + L"Colision.tbl").c_str(), (player + L"Colision.tbl").c_str(), FALSE);
    if (IsFile(program + L"zaderdata")) {
        CopyFileW((program + L"zaderdata").c_str(), (player + L"zaderdata").c_str(), TRUE);
    }
    SetCurrentDirectoryW(player.c_str());
}

std::string ScreenshotFolder() {
    return "screenshots";
}

// ---------------------------------------------------------------- the console

namespace {

// True when the standard handle leads somewhere: a console, a file, a pipe.
bool LeadsSomewhere(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// True when the C stream leads somewhere: it has a descriptor (a program of the window
// started without standard handles has none), and that one a handle.
bool StreamLeadsSomewhere(std::FILE* stream) {
    const int descriptor = _fileno(stream);
    if (descriptor < 0) {
        return false;
    }
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void UseParentConsole() {
    const bool output = LeadsSomewhere(STD_OUTPUT_HANDLE);
    const bool error = LeadsSomewhere(STD_ERROR_HANDLE);
    if ((output && error) || AttachConsole(ATTACH_PARENT_PROCESS) == 0) {
        return;
    }
    // The C streams were set up at start, without a console: given it now.
    if (!output) {
        std::freopen("CONOUT$", "w", stdout);
    }
    if (!error) {
        std::freopen("CONOUT$", "w", stderr);
    }
}

void ShowAnswer(const std::string& text) {
    if (StreamLeadsSomewhere(stdout)) {
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
        return;
    }
    const char* setting = std::getenv("ZADER_MESSAGE_BOX");
    if (setting != nullptr && std::strcmp(setting, "0") == 0) {
        return;
    }
    MessageBoxW(nullptr, WideName(text).c_str(), L"Zader", MB_OK | MB_ICONINFORMATION);
}

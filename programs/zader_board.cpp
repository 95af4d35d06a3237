// zader-board: the Hall of fame server. It takes records, proves each by replay through
// zader-sim, ranks the proved games and serves them; the subcommands are the host's tools.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "board/server.h"
#include "board/sql.h"
#include "zader_version.h"

namespace {

constexpr const char* kUsage =
    "usage: zader-board [--port N] [--database FILE | postgresql://...] [--page DIR]\n"
    "                   [--workers N] [--bind ADDRESS] [--sim PATH] [--table FILE]\n"
    "                   [--work-dir DIR] [--origin URL ...] [--trust-proxy]\n"
    "                   [--submissions-per-hour N] [--address-submissions-per-hour N]\n"
    "                   [--max-body BYTES] [--max-unpacked BYTES]\n"
    "                   [--max-connections N] [--idle-seconds N] [--proof-cpu-seconds N]\n"
    "                   [--proof-address-bytes N] [--max-frames N] [--lease-seconds N]\n"
    "       zader-board [--database ...] backup FILE | remove ID | rename NAME NEW |\n"
    "                   ban KEYHASH | reverify\n"
    "       zader-board --help | --version\n";

bool ReadCount(const char* text, long long low, long long& into) {
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || value < low) {
        return false;
    }
    into = value;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    BoardOptions options;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        long long number = 0;
        const auto count = [&](long long low) {
            return hasValue && ReadCount(argv[++i], low, number);
        };
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("zader-board %s\n", kZaderVersion);
            return 0;
        }
        if (arg == "--trust-proxy") {
            options.trustProxy = true;
        } else if (arg == "--port" && count(0)) {
            options.port = static_cast<int>(number);
        } else if (arg == "--workers" && count(1)) {
            options.workers = static_cast<int>(number);
        } else if (arg == "--submissions-per-hour" && count(0)) {
            options.submissionsPerHour = static_cast<unsigned>(number);
            options.addressSubmissionsPerHour = static_cast<unsigned>(number);
        } else if (arg == "--address-submissions-per-hour" && count(0)) {
            options.addressSubmissionsPerHour = static_cast<unsigned>(number);
        } else if (arg == "--max-body" && count(1)) {
            options.maxBody = static_cast<size_t>(number);
        } else if (arg == "--max-unpacked" && count(1)) {
            options.maxUnpacked = static_cast<size_t>(number);
        } else if (arg == "--max-connections" && count(1)) {
            options.maxConnections = static_cast<int>(number);
        } else if (arg == "--idle-seconds" && count(1)) {
            options.idleSeconds = static_cast<int>(number);
        } else if (arg == "--proof-cpu-seconds" && count(1)) {
            options.proof.cpuSeconds = static_cast<int>(number);
        } else if (arg == "--proof-address-bytes" && count(0)) {
            options.proof.addressBytes = number;
        } else if (arg == "--max-frames" && count(1)) {
            options.proof.maxFrames = number;
        } else if (arg == "--lease-seconds" && count(1)) {
            options.leaseSeconds = static_cast<int>(number);
        } else if (hasValue &&
                   (arg == "--database" || arg == "--page" || arg == "--bind" || arg == "--sim" ||
                    arg == "--table" || arg == "--work-dir" || arg == "--origin")) {
            const std::string value = argv[++i];
            if (arg == "--database") {
                options.database = value;
            } else if (arg == "--page") {
                options.page = value;
            } else if (arg == "--bind") {
                options.bind = value;
            } else if (arg == "--sim") {
                options.sim = value;
            } else if (arg == "--table") {
                options.table = value;
            } else if (arg == "--work-dir") {
                options.workDir = value;
            } else {
                options.origins.push_back(value);
            }
        } else if (!arg.empty() && arg[0] != '-') {
            words.push_back(arg);
        } else {
            std::fputs(kUsage, stderr);
            return 64;
        }
    }
#ifdef ZADER_BOARD_SANITIZED
    options.proof.addressBytes = 0;  // the sanitizers reserve terabytes of address space
#endif
    try {
        if (words.empty()) {
            return RunBoard(options);
        }
        const std::string& command = words[0];
        if (command == "backup" && words.size() == 2) {
            return BackupBoard(options, words[1]);
        }
        if (command == "remove" && words.size() == 2) {
            return RemoveSubmission(options, words[1]);
        }
        if (command == "rename" && words.size() == 3) {
            return RenamePlayer(options, words[1], words[2]);
        }
        if (command == "ban" && words.size() == 2) {
            return BanKey(options, words[1]);
        }
        if (command == "reverify" && words.size() == 1) {
            return ReverifyBoard(options);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zader-board: %s\n", error.what());
        return 1;
    }
    std::fputs(kUsage, stderr);
    return 64;
}

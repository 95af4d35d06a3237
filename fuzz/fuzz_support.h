// What the fuzz targets share: a private directory to put the loader's file in,
// the run-time error reports kept off the terminal, and a loud stop on a mismatch.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

// The loaders read from the current directory: each target works in a fresh one of
// its own, entered once at start. A fuzz run prints a run-time error report for
// nearly every input; they go nowhere unless ZADER_FUZZ_VERBOSE is set. The
// sanitizers and libFuzzer write to the error stream directly and are still heard.
inline void StartInPrivateDirectory() {
    std::string name = (std::filesystem::temp_directory_path() / "zader-fuzz-XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr || chdir(name.c_str()) != 0) {
        std::perror("zader fuzz: private directory");
        std::abort();
    }
    static std::string directory;
    directory = name;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    });
    if (std::getenv("ZADER_FUZZ_VERBOSE") == nullptr) {
        if (std::FILE* quiet = std::fopen("/dev/null", "w")) {
            stderr = quiet;
        }
    }
}

// The script target's runs print JSON lines; they go nowhere unless ZADER_FUZZ_VERBOSE
// is set.
inline void QuietStandardOutput() {
    if (std::getenv("ZADER_FUZZ_VERBOSE") == nullptr) {
        if (std::FILE* quiet = std::fopen("/dev/null", "w")) {
            stdout = quiet;
        }
    }
}

inline void WriteInput(const char* fileName, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(fileName, "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
        std::perror("zader fuzz: writing the input");
        std::abort();
    }
}

// A difference between the loader and the reference reader is a finding: say what
// differs and stop, so that libFuzzer keeps the input.
[[noreturn]] inline void Mismatch(const std::string& what) {
    const std::string line = "zader fuzz: loader and reference differ: " + what + "\n";
    if (write(STDERR_FILENO, line.data(), line.size()) < 0) {
        // Nothing more to do: the abort below still marks the input.
    }
    std::abort();
}

}  // namespace fuzz

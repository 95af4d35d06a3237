// Running zader-sim as a script's author would: in a directory of its own that holds
// the shipped data files, on a script file, with its standard output, standard error
// and exit status kept apart.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/unit/test_support.h"

struct SimRun {
    int status = -1;  // the exit status; -1 when zader-sim did not exit by itself
    std::string out;  // the JSON lines
    std::string err;
};

// Copies the files of the checkout's data/ into `dir`.
inline void CopyGameFiles(const std::filesystem::path& dir) {
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(ZADER_SOURCE_DIR) / "data")) {
        std::filesystem::copy_file(entry.path(), dir / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
    }
}

// Runs zader-sim with `--seed seed` on the script file in `dir` as its current
// directory. Its output goes to sim.stdout and sim.stderr there before it is read.
inline SimRun RunSim(const std::filesystem::path& dir, const std::filesystem::path& script,
                     const std::string& seed = "1") {
    const std::filesystem::path out = dir / "sim.stdout";
    const std::filesystem::path err = dir / "sim.stderr";
    const std::string command = "cd '" + dir.string() + "' && '" ZADER_SIM_PATH "' --seed " + seed +
                                " '" + script.string() + "' >'" + out.string() + "' 2>'" +
                                err.string() + "'";
    const int wait = std::system(command.c_str());
    SimRun run;
    if (wait != -1 && WIFEXITED(wait)) {
        run.status = WEXITSTATUS(wait);
    }
    run.out = ReadFile(out);
    run.err = ReadFile(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return run;
}

// The child's run: fork, limits, exec; its output read with a bound of size and of
// wall time (twice its CPU seconds, for a child that sleeps rather than computes).
#include "board/prover.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "board/faults.h"

namespace {

// What the board reads of the child: its verdict is one line of a few hundred bytes a
// game; a record of a thousand games stays far below.
constexpr size_t kOutputLimit = 1 << 20;
constexpr size_t kErrorLimit = 64 << 10;
// Open files of the child: its standard streams, the record, the table, the loader's.
constexpr rlim_t kChildFiles = 32;

std::string ReadWhole(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + path);
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteWhole(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
    if (!file.flush()) {
        throw std::runtime_error("cannot write " + path);
    }
}

void Limit(int resource, rlim_t value, rlim_t hard) {
    const rlimit limit{value, hard};
    setrlimit(resource, &limit);
}

void Limit(int resource, rlim_t value) {
    Limit(resource, value, value);
}

// In the child: its limits, its folder, its streams, then zader-sim. Only calls that
// are safe after fork in a threaded program.
[[noreturn]] void RunChild(const char* sim, const char* folder, const char* record,
                           const char* maxFrames, const ProofLimits& limits, int out, int err) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    setpgid(0, 0);
    dup2(out, 1);
    dup2(err, 2);
    const int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, 0);
    for (int fd = 3; fd < 1024; ++fd) {
        close(fd);
    }
    if (chdir(folder) != 0) {
        _exit(126);
    }
    // SIGXCPU at the limit, SIGKILL a second later for a child that takes SIGXCPU.
    Limit(RLIMIT_CPU, static_cast<rlim_t>(limits.cpuSeconds),
          static_cast<rlim_t>(limits.cpuSeconds) + 1);
    if (limits.addressBytes > 0) {
        Limit(RLIMIT_AS, static_cast<rlim_t>(limits.addressBytes));
    }
    Limit(RLIMIT_FSIZE, 0);
    Limit(RLIMIT_CORE, 0);
    Limit(RLIMIT_NOFILE, kChildFiles);
    signal(SIGXFSZ, SIG_DFL);
    char* const argv[] = {const_cast<char*>(sim),       const_cast<char*>("--verify"),
                          const_cast<char*>(record),    const_cast<char*>("--max-frames"),
                          const_cast<char*>(maxFrames), nullptr};
    execvp(sim, argv);
    _exit(127);
}

std::string SignalReason(int signal, int cpuSeconds, bool late) {
    if (signal == SIGXCPU || late) {
        return "the proof ran out of time (" + std::to_string(cpuSeconds) + " CPU seconds)";
    }
    if (signal == SIGXFSZ) {
        return "the verifier tried to write a file";
    }
    return std::string("the verifier crashed (signal ") + std::to_string(signal) + ", " +
           strsignal(signal) + ")";
}

}  // namespace

Prover::Prover(std::string simPath, const std::string& tablePath, std::string workDir,
               ProofLimits limits)
    : simPath_(std::move(simPath)),
      table_(ReadWhole(tablePath)),
      workDir_(std::move(workDir)),
      limits_(limits) {
    if (simPath_.find('/') != std::string::npos && access(simPath_.c_str(), X_OK) != 0) {
        throw std::runtime_error("cannot run the verifier " + simPath_);
    }
    std::filesystem::create_directories(workDir_);
}

Verdict Prover::Prove(const std::string& record) const {
    std::string base = workDir_ + "/proof-XXXXXX";
    if (mkdtemp(base.data()) == nullptr) {
        throw std::runtime_error("cannot make a folder in " + workDir_);
    }
    struct Cleanup {
        std::string path;
        ~Cleanup() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } cleanup{base};
    const std::string folder = base + "/run";
    const std::string recordPath = base + "/game.rec";
    std::filesystem::create_directory(folder);
    WriteWhole(folder + "/Colision.tbl", table_);
    WriteWhole(recordPath, record);
    const std::string maxFrames = std::to_string(limits_.maxFrames);

    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make a pipe");
    }
    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("cannot start the verifier");
    }
    if (child == 0) {
        RunChild(simPath_.c_str(), folder.c_str(), recordPath.c_str(), maxFrames.c_str(), limits_,
                 out[1], err[1]);
    }
    close(out[1]);
    close(err[1]);
    FaultWhileProving();

    std::string output;
    std::string errors;
    bool late = false;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(2 * limits_.cpuSeconds + 5);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            late = true;
            kill(-child, SIGKILL);
            kill(child, SIGKILL);
            break;
        }
        if (poll(fds, 2, static_cast<int>(left.count())) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char buffer[8192];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got <= 0) {
                fds[i].fd = -1;
                --open;
                continue;
            }
            std::string& into = i == 0 ? output : errors;
            const size_t limit = i == 0 ? kOutputLimit : kErrorLimit;
            into.append(buffer,
                        std::min(static_cast<size_t>(got), limit - std::min(limit, into.size())));
        }
    }
    close(out[0]);
    close(err[0]);
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    // SIGKILL at the CPU limit's hard bound (a child that took SIGXCPU) is a timeout too.
    const long long cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec;
    late =
        late || (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL && cpu >= limits_.cpuSeconds);
    kill(-child, SIGKILL);  // anything it left behind in its group

    if (errors.find("AddressSanitizer") != std::string::npos ||
        errors.find("runtime error:") != std::string::npos ||
        errors.find("LeakSanitizer") != std::string::npos) {
        Verdict verdict;
        verdict.reason = "the verifier reported a sanitizer fault";
        return verdict;
    }
    if (WIFSIGNALED(status) || late) {
        Verdict verdict;
        verdict.reason = SignalReason(WIFSIGNALED(status) ? WTERMSIG(status) : SIGKILL,
                                      limits_.cpuSeconds, late);
        return verdict;
    }
    const int code = WEXITSTATUS(status);
    if (code == 127 || code == 126) {
        throw std::runtime_error("cannot run " + simPath_);
    }
    Verdict verdict = ReadVerdict(output, code);
    if (!verdict.proved && verdict.reason.rfind("the verifier gave no verdict", 0) == 0 &&
        !errors.empty()) {
        std::string said = errors.substr(0, errors.find('\n'));
        verdict.reason += ": " + said.substr(0, 200);
    }
    return verdict;
}

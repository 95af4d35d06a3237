// The fault hooks, read once from the environment.
#include "board/faults.h"

#ifdef ZADER_BOARD_FAULT_HOOKS
#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace {

struct FaultPlan {
    std::string kind;
    long at = 0;
};

const FaultPlan& Plan() {
    static const FaultPlan kPlan = [] {
        FaultPlan read;
        const char* text = std::getenv("ZADER_BOARD_KILL_AT");
        if (text != nullptr) {
            const std::string value = text;
            const size_t colon = value.find(':');
            if (colon != std::string::npos) {
                read.kind = value.substr(0, colon);
                read.at = std::strtol(value.c_str() + colon + 1, nullptr, 10);
            }
        }
        return read;
    }();
    return kPlan;
}

void Count(const char* kind, std::atomic<long>& counter) {
    if (Plan().kind == kind && ++counter == Plan().at) {
        raise(SIGKILL);
    }
}

std::atomic<long> writes{0};
std::atomic<long> proofs{0};

}  // namespace

void FaultAtWrite() {
    Count("write", writes);
}

void FaultWhileProving() {
    Count("proof", proofs);
}
#else
void FaultAtWrite() {}
void FaultWhileProving() {}
#endif

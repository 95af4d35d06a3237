// A proof: zader-sim --verify run as a child in a private folder that holds only the
// board's Colision.tbl, under limits, its verdict read. Whatever the child does (a
// crash, a loop, a sanitizer's report) is a refusal with its reason.
#pragma once

#include <string>

#include "board/verdict.h"

struct ProofLimits {
    // The CPU seconds of one proof. An hour's game replays in a few seconds; a record
    // of a whole week (the verifier's own bound) in about a minute.
    int cpuSeconds = 120;
    // The child's address space: the game needs a few MB; a record's text is held
    // whole. 0 leaves it unbounded (a sanitizer build reserves terabytes).
    long long addressBytes = 1024LL * 1024 * 1024;
    // The most frames a record may ask for: 7 days at 70 frames a second.
    long long maxFrames = 7LL * 24 * 3600 * 70;
};

class Prover {
public:
    Prover(std::string simPath, const std::string& tablePath, std::string workDir,
           ProofLimits limits);

    // Proves one record's text.
    Verdict Prove(const std::string& record) const;

private:
    std::string simPath_;
    std::string table_;  // the bytes of the board's Colision.tbl
    std::string workDir_;
    ProofLimits limits_;
};

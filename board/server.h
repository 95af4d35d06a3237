// The board as a service: its options, the HTTP API over the store, the pool of
// workers that prove the queue, and the host's subcommands.
#pragma once

#include <string>
#include <vector>

#include "board/prover.h"

// The limits against abuse, each an option (docs/board.md gives their reasons).
struct BoardOptions {
    std::string bind = "127.0.0.1";  // loopback unless the host says otherwise
    int port = 8032;
    std::string database = "board.sqlite";
    std::string page;  // a folder of the page's files to serve, or none
    int workers = 0;   // 0: the cores less one
    std::string sim;   // zader-sim; default: beside zader-board, else on PATH
    std::string table = "Colision.tbl";
    std::string workDir;  // where the proofs' private folders go; default: a temporary one
    std::vector<std::string> origins;  // page origins allowed by CORS
    bool trustProxy = false;
    // A player sends a game or two a session; 30 an hour leaves room for a flood of
    // kept games sent at once and stops a script.
    // An address may stand for a household or a school behind one router: a host sets
    // its bound apart.
    unsigned submissionsPerHour = 30;
    unsigned addressSubmissionsPerHour = 30;
    // A week's record is about 1.5 MB of text and gzips to a tenth; 2 MB sent and 16 MB
    // unpacked hold any game the verifier would accept.
    size_t maxBody = 2u << 20;
    size_t maxUnpacked = 16u << 20;
    // A thread a connection (cpp-httplib's model): the bound on connections is the pool.
    int maxConnections = 64;
    // Seconds a connection may sit idle or take to send its request.
    int idleSeconds = 5;
    ProofLimits proof;
    int leaseSeconds = 0;  // 0: twice a proof's CPU seconds and a minute
};

// Runs the server until SIGTERM or SIGINT; returns the exit status.
int RunBoard(const BoardOptions& options);

// The host's tools; each returns the exit status.
int BackupBoard(const BoardOptions& options, const std::string& file);
int RemoveSubmission(const BoardOptions& options, const std::string& id);
int RenamePlayer(const BoardOptions& options, const std::string& name, const std::string& newName);
int BanKey(const BoardOptions& options, const std::string& keyHash);
int ReverifyBoard(const BoardOptions& options);

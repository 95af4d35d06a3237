// The board's store: submissions and their queue, players and their names, the proved
// games (entries) and each player's best, on SQLite or PostgreSQL through SqlConnection.
// Every verdict is committed once: a worker's lease must still be its own.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "board/record_text.h"
#include "board/sql.h"
#include "board/verdict.h"

struct Submission {
    std::string id;
    std::string keyHash;
    std::string address;
    std::string record;
    int64_t received = 0;  // UTC seconds when the board took it
};

struct SubmissionState {
    std::string id;
    std::string keyHash;
    std::string state;  // "pending", "proved" or "refused"
    std::string reason;
    std::string games;  // the proved games as a JSON array
    int64_t received = 0;
    int64_t provedAt = 0;
};

struct Job {
    int64_t seq = 0;
    std::string id;
    std::string record;
    std::string token;  // this claim's lease
    std::string keyHash;
    int64_t received = 0;
};

struct EntryRow {
    int64_t rank = 0;
    std::string name;
    std::string keyHash;
    std::string score;
    int64_t points = 0;
    int level = 0;
    int64_t frames = 0;
    int game = 0;
    std::string submissionId;
    std::string entryId;
    std::string rules;
    int64_t received = 0;
    int64_t seq = 0;
};

enum class Period { All, Month, Today };

struct BoardQuery {
    std::string rules = "standard";
    Period period = Period::All;
    bool all = false;  // every entry, not each player's best once
    int64_t limit = 50;
    int64_t offset = 0;
    int64_t now = 0;
};

enum class KeyUse { Ok, Banned, NameTaken, NeedsName };

struct Stats {
    int64_t pending = 0;
    int64_t proved = 0;
    int64_t refused = 0;
    std::vector<std::pair<std::string, int64_t>> refusals;  // by reason
};

// The start (UTC seconds) of the period holding `when`.
int64_t PeriodStart(Period period, int64_t when);

class BoardStore {
public:
    // Opens the database ("postgresql://..." or a file name), runs its migrations under
    // a lock, and keeps `connections` connections for the threads that use it.
    BoardStore(const std::string& database, int connections, int leaseSeconds);
    ~BoardStore();
    BoardStore(const BoardStore&) = delete;
    BoardStore& operator=(const BoardStore&) = delete;

    Dialect Kind() const { return kind_; }

    KeyUse UseKey(const std::string& keyHash, const std::string& name, int64_t now);
    // Queues a submission; false when the same record was sent before (its id stands).
    bool Submit(const Submission& submission);
    std::optional<SubmissionState> Find(const std::string& id);
    std::optional<std::string> ProvedRecord(const std::string& id);

    // Takes the oldest pending submission whose lease is free, under a new lease.
    std::optional<Job> Claim(const std::string& worker);
    // Frees every lease at once: for a SQLite board at its start, whose file no other
    // board serves (it holds the file's lock), the leases left are a dead process's.
    void ReleaseLeases();
    // Gives a claim back untried (its commit failed on the store's fault, not the proof's).
    void Release(const Job& job);
    // Records a verdict; false when the lease was lost (lapsed, or taken again).
    bool Commit(const Job& job, const Verdict& verdict, const RecordIdentity& identity,
                const std::string& worker);

    std::vector<EntryRow> Board(const BoardQuery& query);
    // The rank of a submission's game K in the query's listing, and the entry.
    std::optional<EntryRow> Locate(const BoardQuery& query, const std::string& id, int game);
    std::vector<EntryRow> PlayerEntries(const std::string& keyHash, int64_t limit);
    Stats Statistics();

    bool Remove(const std::string& id);
    bool Rename(const std::string& name, const std::string& newName);
    bool Ban(const std::string& keyHash);
    // Proved records after `afterSeq`, `limit` at a time, for reverify.
    std::vector<Job> ProvedRecords(int64_t afterSeq, int64_t limit);
    void Backup(const std::string& path);

private:
    class Lease;
    std::unique_ptr<SqlConnection> Open() const;
    void Migrate(SqlConnection& db);
    void RebuildBests(SqlConnection& db, const std::string& keyHash);

    std::string database_;
    Dialect kind_;
    int leaseSeconds_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<SqlConnection>> idle_;
};

// The store's statements, shared by both databases; where they differ (the serial
// column, the lock that takes work, the migrations' lock) the dialect says.
//
// Sections: migrations | connections | players and submissions | the queue | listings |
// the host's tools
#include "board/store.h"

#include <chrono>
#include <ctime>
#include <nlohmann/json.hpp>
#include <random>

#include "board/sha256.h"

namespace {

using nlohmann::json;

// A submission whose proof was cut short this many times (its board killed, or its
// lease lapsed each time) is refused rather than tried for ever.
constexpr int kMaxAttempts = 3;

int64_t Number(const std::string& text) {
    return text.empty() ? 0 : std::stoll(text);
}

class Transaction {
public:
    explicit Transaction(SqlConnection& db) : db_(db) {
        db_.RunScript(db_.Kind() == Dialect::Sqlite ? "BEGIN IMMEDIATE" : "BEGIN");
    }
    ~Transaction() {
        if (!done_) {
            try {
                db_.RunScript("ROLLBACK");
            } catch (const SqlError&) {  // the connection is gone: nothing to undo
            }
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit() {
        db_.RunScript("COMMIT");
        done_ = true;
    }

private:
    SqlConnection& db_;
    bool done_ = false;
};

// The database's own clock in seconds, so that the leases of several machines agree.
std::string NowSql(Dialect kind) {
    return kind == Dialect::Sqlite ? "CAST(strftime('%s','now') AS INTEGER)"
                                   : "CAST(EXTRACT(EPOCH FROM clock_timestamp()) AS BIGINT)";
}

std::string NewToken() {
    static std::mutex mutex;
    static std::random_device device;
    static std::mt19937_64 generator(device());
    const std::lock_guard<std::mutex> lock(mutex);
    return Sha256Hex(std::to_string(generator()) + std::to_string(generator()) +
                     std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()))
        .substr(0, 32);
}

// ---------------------------------------------------------------- migrations

// Each migration once, in order, numbered from 1; a new one goes at the end.
std::vector<std::string> Migrations(Dialect kind) {
    const std::string serial =
        kind == Dialect::Sqlite ? "INTEGER PRIMARY KEY AUTOINCREMENT" : "BIGSERIAL PRIMARY KEY";
    return {
        "CREATE TABLE players (key_hash TEXT PRIMARY KEY, name TEXT NOT NULL DEFAULT '',"
        " banned INTEGER NOT NULL DEFAULT 0, first_seen BIGINT NOT NULL);"
        "CREATE TABLE names (name TEXT PRIMARY KEY, key_hash TEXT NOT NULL);"
        "CREATE TABLE submissions (seq " +
            serial +
            ", id TEXT NOT NULL UNIQUE,"
            " key_hash TEXT NOT NULL, address TEXT NOT NULL, record TEXT NOT NULL,"
            " received BIGINT NOT NULL, state TEXT NOT NULL, reason TEXT NOT NULL DEFAULT '',"
            " games TEXT NOT NULL DEFAULT '[]', lease_token TEXT, lease_until BIGINT,"
            " attempts INTEGER NOT NULL DEFAULT 0, proved_at BIGINT);"
            "CREATE INDEX submissions_queue ON submissions (state, seq);"
            "CREATE TABLE verdict_log (submission_id TEXT NOT NULL, worker TEXT NOT NULL,"
            " state TEXT NOT NULL);"
            "CREATE TABLE entries (seq " +
            serial +
            ", entry_id TEXT NOT NULL UNIQUE,"
            " outcome_id TEXT NOT NULL UNIQUE, submission_id TEXT NOT NULL, game INTEGER NOT NULL,"
            " key_hash TEXT NOT NULL, rules TEXT NOT NULL, points BIGINT NOT NULL,"
            " score TEXT NOT NULL, level INTEGER NOT NULL, frames BIGINT NOT NULL,"
            " received BIGINT NOT NULL, day BIGINT NOT NULL, month BIGINT NOT NULL);"
            "CREATE INDEX entries_rank ON entries (rules, points DESC, seq, received);"
            "CREATE INDEX entries_key ON entries (key_hash);"
            "CREATE INDEX entries_submission ON entries (submission_id);"
            "CREATE TABLE bests (rules TEXT NOT NULL, period TEXT NOT NULL, start BIGINT NOT NULL,"
            " key_hash TEXT NOT NULL, points BIGINT NOT NULL, seq BIGINT NOT NULL,"
            " entry_id TEXT NOT NULL, PRIMARY KEY (rules, period, start, key_hash));"
            "CREATE INDEX bests_rank ON bests (rules, period, start, points DESC, seq, entry_id,"
            " key_hash)",
    };
}

const char* PeriodName(Period period) {
    switch (period) {
        case Period::Month: return "month";
        case Period::Today: return "today";
        default: return "all";
    }
}

EntryRow ReadEntry(const SqlRow& row) {
    // points, score, level, frames, game, submission_id, entry_id, received, name,
    // key_hash, rules, seq
    EntryRow entry;
    entry.points = Number(row[0]);
    entry.score = row[1];
    entry.level = static_cast<int>(Number(row[2]));
    entry.frames = Number(row[3]);
    entry.game = static_cast<int>(Number(row[4]));
    entry.submissionId = row[5];
    entry.entryId = row[6];
    entry.received = Number(row[7]);
    entry.name = row[8];
    entry.keyHash = row[9];
    entry.rules = row[10];
    entry.seq = Number(row[11]);
    return entry;
}

constexpr const char* kEntryColumns =
    "e.points, e.score, e.level, e.frames, e.game, e.submission_id, e.entry_id, e.received,"
    " p.name, e.key_hash, e.rules, e.seq";

}  // namespace

int64_t PeriodStart(Period period, int64_t when) {
    constexpr int64_t kDay = 86400;
    const int64_t day = when - ((when % kDay) + kDay) % kDay;
    if (period == Period::Today) {
        return day;
    }
    if (period == Period::Month) {
        const std::time_t seconds = static_cast<std::time_t>(when);
        std::tm parts{};
        gmtime_r(&seconds, &parts);
        return day - static_cast<int64_t>(parts.tm_mday - 1) * kDay;
    }
    return 0;
}

// ---------------------------------------------------------------- connections

class BoardStore::Lease {
public:
    explicit Lease(BoardStore& store) : store_(store) {
        std::unique_lock<std::mutex> lock(store_.mutex_);
        store_.freed_.wait(lock, [&] { return !store_.idle_.empty(); });
        db_ = std::move(store_.idle_.back());
        store_.idle_.pop_back();
    }
    ~Lease() {
        const std::lock_guard<std::mutex> lock(store_.mutex_);
        store_.idle_.push_back(std::move(db_));
        store_.freed_.notify_one();
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    SqlConnection& operator*() { return *db_; }
    SqlConnection* operator->() { return db_.get(); }

private:
    BoardStore& store_;
    std::unique_ptr<SqlConnection> db_;
};

BoardStore::BoardStore(const std::string& database, int connections, int leaseSeconds)
    : database_(database),
      kind_(database.rfind("postgres", 0) == 0 ? Dialect::Postgres : Dialect::Sqlite),
      leaseSeconds_(leaseSeconds) {
    std::unique_ptr<SqlConnection> first = Open();
    Migrate(*first);
    idle_.push_back(std::move(first));
    for (int i = 1; i < connections; ++i) {
        idle_.push_back(Open());
    }
}

BoardStore::~BoardStore() = default;

std::unique_ptr<SqlConnection> BoardStore::Open() const {
    return kind_ == Dialect::Postgres ? OpenPostgres(database_) : OpenSqlite(database_);
}

// The migrations run at start. Two boards starting at once on one PostgreSQL wait for
// each other at the advisory lock; on SQLite the write transaction is the lock.
void BoardStore::Migrate(SqlConnection& db) {
    constexpr long long kMigrationLock = 0x7a61646572;  // "zader"
    if (kind_ == Dialect::Postgres) {
        db.Run("SELECT pg_advisory_lock(?)", {kMigrationLock});
    }
    try {
        Transaction transaction(db);
        db.RunScript("CREATE TABLE IF NOT EXISTS board_schema (version INTEGER NOT NULL)");
        const auto rows = db.Run("SELECT COALESCE(MAX(version), 0) FROM board_schema", {});
        const int64_t current = Number(rows.at(0).at(0));
        const std::vector<std::string> migrations = Migrations(kind_);
        for (size_t i = static_cast<size_t>(current); i < migrations.size(); ++i) {
            db.RunScript(migrations[i]);
            db.Run("INSERT INTO board_schema (version) VALUES (?)",
                   {static_cast<long long>(i + 1)});
        }
        transaction.Commit();
    } catch (...) {
        if (kind_ == Dialect::Postgres) {
            db.Run("SELECT pg_advisory_unlock(?)", {kMigrationLock});
        }
        throw;
    }
    if (kind_ == Dialect::Postgres) {
        db.Run("SELECT pg_advisory_unlock(?)", {kMigrationLock});
    }
}

// ---------------------------------------------------------------- players and submissions

KeyUse BoardStore::UseKey(const std::string& keyHash, const std::string& name, int64_t now) {
    Lease db(*this);
    Transaction transaction(*db);
    db->Run("INSERT INTO players (key_hash, first_seen) VALUES (?, ?) ON CONFLICT DO NOTHING",
            {keyHash, static_cast<long long>(now)});
    const auto player = db->Run("SELECT banned, name FROM players WHERE key_hash = ?", {keyHash});
    if (Number(player.at(0).at(0)) != 0) {
        return KeyUse::Banned;
    }
    const std::string current = player.at(0).at(1);
    if (name.empty() || name == current) {
        transaction.Commit();
        return current.empty() && name.empty() ? KeyUse::NeedsName : KeyUse::Ok;
    }
    db->Run("INSERT INTO names (name, key_hash) VALUES (?, ?) ON CONFLICT DO NOTHING",
            {name, keyHash});
    const auto owner = db->Run("SELECT key_hash FROM names WHERE name = ?", {name});
    if (owner.empty() || owner[0][0] != keyHash) {
        return KeyUse::NameTaken;
    }
    db->Run("UPDATE players SET name = ? WHERE key_hash = ?", {name, keyHash});
    transaction.Commit();
    return KeyUse::Ok;
}

bool BoardStore::Submit(const Submission& submission) {
    Lease db(*this);
    db->Run(
        "INSERT INTO submissions (id, key_hash, address, record, received, state)"
        " VALUES (?, ?, ?, ?, ?, 'pending') ON CONFLICT (id) DO NOTHING",
        {submission.id, submission.keyHash, submission.address, submission.record,
         static_cast<long long>(submission.received)});
    return db->Changed() == 1;
}

std::optional<SubmissionState> BoardStore::Find(const std::string& id) {
    Lease db(*this);
    const auto rows = db->Run(
        "SELECT id, key_hash, state, reason, games, received, proved_at FROM submissions"
        " WHERE id = ?",
        {id});
    if (rows.empty()) {
        return std::nullopt;
    }
    const SqlRow& row = rows[0];
    return SubmissionState{row[0], row[1], row[2], row[3], row[4], Number(row[5]), Number(row[6])};
}

std::optional<std::string> BoardStore::ProvedRecord(const std::string& id) {
    Lease db(*this);
    const auto rows =
        db->Run("SELECT record FROM submissions WHERE id = ? AND state = 'proved'", {id});
    if (rows.empty()) {
        return std::nullopt;
    }
    return rows[0][0];
}

// ---------------------------------------------------------------- the queue

std::optional<Job> BoardStore::Claim(const std::string& worker) {
    Lease db(*this);
    const std::string now = NowSql(kind_);
    const std::string lock = kind_ == Dialect::Postgres ? " FOR UPDATE SKIP LOCKED" : "";
    for (;;) {
        Transaction transaction(*db);
        std::string select =
            "SELECT seq, id, record, key_hash, received, attempts FROM submissions"
            " WHERE state = 'pending' AND (lease_until IS NULL OR lease_until < ";
        select += now;
        select += ") ORDER BY seq LIMIT 1";
        select += lock;
        const auto rows = db->Run(select, {});
        if (rows.empty()) {
            return std::nullopt;
        }
        const SqlRow& row = rows[0];
        if (Number(row[5]) >= kMaxAttempts) {
            db->Run(
                "UPDATE submissions SET state = 'refused', reason = ?, lease_token = NULL,"
                " proved_at = " +
                    now + " WHERE seq = ?",
                {std::string("the proof was cut short ") + std::to_string(kMaxAttempts) + " times",
                 Number(row[0])});
            db->Run("INSERT INTO verdict_log (submission_id, worker, state) VALUES (?, ?, ?)",
                    {row[1], worker, std::string("refused")});
            transaction.Commit();
            continue;
        }
        Job job{Number(row[0]), row[1], row[2], NewToken(), row[3], Number(row[4])};
        db->Run("UPDATE submissions SET lease_token = ?, lease_until = " + now +
                    " + ?, attempts = attempts + 1 WHERE seq = ?",
                {job.token, static_cast<long long>(leaseSeconds_), job.seq});
        transaction.Commit();
        return job;
    }
}

void BoardStore::ReleaseLeases() {
    Lease db(*this);
    db->Run(
        "UPDATE submissions SET lease_token = NULL, lease_until = NULL"
        " WHERE state = 'pending' AND lease_token IS NOT NULL",
        {});
}

void BoardStore::Release(const Job& job) {
    Lease db(*this);
    db->Run(
        "UPDATE submissions SET lease_token = NULL, lease_until = NULL,"
        " attempts = attempts - 1 WHERE seq = ? AND lease_token = ? AND state = 'pending'",
        {job.seq, job.token});
}

bool BoardStore::Commit(const Job& job, const Verdict& verdict, const RecordIdentity& identity,
                        const std::string& worker) {
    Lease db(*this);
    const std::string now = NowSql(kind_);
    Transaction transaction(*db);
    json games = json::array();
    for (const ProvedGame& game : verdict.games) {
        const size_t index = static_cast<size_t>(game.game - 1);
        const bool named = game.game >= 1 && index < identity.gameIds.size();
        games.push_back({{"game", game.game},
                         {"score", game.score},
                         {"level", game.level},
                         {"end", game.end},
                         {"frames", game.frames},
                         {"rules", game.rules},
                         {"shipsPerGame", game.shipsPerGame},
                         {"defaultControls", game.defaultControls},
                         {"colourMode", game.colourMode},
                         {"entry", named ? json(identity.gameIds[index]) : json(nullptr)}});
    }
    const std::string state = verdict.proved ? "proved" : "refused";
    db->Run(
        "UPDATE submissions SET state = ?, reason = ?, games = ?, lease_token = NULL,"
        " proved_at = " +
            now +
            " WHERE seq = ? AND lease_token = ? AND state = 'pending'"
            " AND lease_until >= " +
            now,
        {state, verdict.reason, games.dump(), job.seq, job.token});
    if (db->Changed() != 1) {
        return false;
    }
    db->Run("INSERT INTO verdict_log (submission_id, worker, state) VALUES (?, ?, ?)",
            {job.id, worker, state});
    const auto banned = db->Run("SELECT banned FROM players WHERE key_hash = ?", {job.keyHash});
    const bool mayRank = verdict.proved && (banned.empty() || Number(banned[0][0]) == 0);
    for (const json& game : mayRank ? games : json::array()) {
        if (game["entry"].is_null()) {
            continue;  // a game the record notes nothing of: proved, but not named
        }
        const std::string entry = game["entry"].get<std::string>();
        const std::string outcome =
            OutcomeId(identity.headerId, game["game"].get<int>(), game["score"].get<std::string>(),
                      game["level"].get<int>(), game["end"].get<long long>(),
                      game["frames"].get<long long>());
        const std::string rules = game["rules"].get<std::string>();
        const long long points = std::stoll(game["score"].get<std::string>());
        const long long day = PeriodStart(Period::Today, job.received);
        const long long month = PeriodStart(Period::Month, job.received);
        db->Run(
            "INSERT INTO entries (entry_id, outcome_id, submission_id, game, key_hash, rules,"
            " points, score, level, frames, received, day, month)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING",
            {entry, outcome, job.id, game["game"].get<long long>(), job.keyHash, rules, points,
             game["score"].get<std::string>(), game["level"].get<long long>(),
             game["frames"].get<long long>(), static_cast<long long>(job.received), day, month});
        if (db->Changed() != 1) {
            continue;  // proved before: the first key to prove it owns it
        }
        const auto seq = db->Run("SELECT seq FROM entries WHERE entry_id = ?", {entry});
        const long long entrySeq = Number(seq.at(0).at(0));
        const std::pair<const char*, long long> periods[] = {
            {"all", 0}, {"month", month}, {"today", day}};
        for (const auto& [period, start] : periods) {
            db->Run(
                "INSERT INTO bests (rules, period, start, key_hash, points, seq, entry_id)"
                " VALUES (?, ?, ?, ?, ?, ?, ?)"
                " ON CONFLICT (rules, period, start, key_hash) DO UPDATE SET"
                " points = excluded.points, seq = excluded.seq, entry_id = excluded.entry_id"
                " WHERE excluded.points > bests.points",
                {rules, std::string(period), start, job.keyHash, points, entrySeq, entry});
        }
    }
    transaction.Commit();
    return true;
}

// ---------------------------------------------------------------- listings

std::vector<EntryRow> BoardStore::Board(const BoardQuery& query) {
    Lease db(*this);
    const long long start = PeriodStart(query.period, query.now);
    std::vector<SqlRow> rows;
    if (query.all) {
        rows = db->Run(std::string("SELECT ") + kEntryColumns +
                           " FROM (SELECT seq FROM entries WHERE rules = ? AND received >= ?"
                           " ORDER BY points DESC, seq LIMIT ? OFFSET ?) page"
                           " JOIN entries e ON e.seq = page.seq"
                           " JOIN players p ON p.key_hash = e.key_hash"
                           " ORDER BY e.points DESC, e.seq",
                       {query.rules, start, static_cast<long long>(query.limit),
                        static_cast<long long>(query.offset)});
    } else {
        // The page is found on the covering index alone, and only its rows are joined.
        rows = db->Run(std::string("SELECT ") + kEntryColumns +
                           " FROM (SELECT entry_id, key_hash, points, seq FROM bests"
                           " WHERE rules = ? AND period = ? AND start = ?"
                           " ORDER BY points DESC, seq LIMIT ? OFFSET ?) b"
                           " JOIN entries e ON e.entry_id = b.entry_id"
                           " JOIN players p ON p.key_hash = b.key_hash"
                           " ORDER BY b.points DESC, b.seq",
                       {query.rules, std::string(PeriodName(query.period)), start,
                        static_cast<long long>(query.limit), static_cast<long long>(query.offset)});
    }
    std::vector<EntryRow> entries;
    for (const SqlRow& row : rows) {
        entries.push_back(ReadEntry(row));
        entries.back().rank = query.offset + static_cast<int64_t>(entries.size());
    }
    return entries;
}

std::optional<EntryRow> BoardStore::Locate(const BoardQuery& query, const std::string& id,
                                           int game) {
    Lease db(*this);
    const auto rows = db->Run(std::string("SELECT ") + kEntryColumns +
                                  " FROM entries e JOIN players p ON p.key_hash = e.key_hash"
                                  " WHERE e.submission_id = ? AND e.game = ?",
                              {id, static_cast<long long>(game)});
    if (rows.empty()) {
        return std::nullopt;
    }
    EntryRow entry = ReadEntry(rows[0]);
    const long long start = PeriodStart(query.period, query.now);
    std::vector<SqlRow> before;
    if (query.all) {
        before = db->Run(
            "SELECT COUNT(*) FROM entries WHERE rules = ? AND received >= ?"
            " AND (points > ? OR (points = ? AND seq < ?))",
            {entry.rules, start, static_cast<long long>(entry.points),
             static_cast<long long>(entry.points), static_cast<long long>(entry.seq)});
    } else {
        before = db->Run(
            "SELECT COUNT(*) FROM bests WHERE rules = ? AND period = ? AND start = ?"
            " AND key_hash <> ? AND (points > ? OR (points = ? AND seq < ?))",
            {entry.rules, std::string(PeriodName(query.period)), start, entry.keyHash,
             static_cast<long long>(entry.points), static_cast<long long>(entry.points),
             static_cast<long long>(entry.seq)});
    }
    entry.rank = Number(before.at(0).at(0)) + 1;
    return entry;
}

std::vector<EntryRow> BoardStore::PlayerEntries(const std::string& keyHash, int64_t limit) {
    Lease db(*this);
    const auto rows = db->Run(std::string("SELECT ") + kEntryColumns +
                                  " FROM entries e JOIN players p ON p.key_hash = e.key_hash"
                                  " WHERE e.key_hash = ? ORDER BY e.points DESC, e.seq LIMIT ?",
                              {keyHash, static_cast<long long>(limit)});
    std::vector<EntryRow> entries;
    entries.reserve(rows.size());
    for (const SqlRow& row : rows) {
        entries.push_back(ReadEntry(row));
    }
    return entries;
}

Stats BoardStore::Statistics() {
    Lease db(*this);
    Stats stats;
    for (const SqlRow& row :
         db->Run("SELECT state, COUNT(*) FROM submissions GROUP BY state", {})) {
        const int64_t count = Number(row[1]);
        if (row[0] == "pending") {
            stats.pending = count;
        } else if (row[0] == "proved") {
            stats.proved = count;
        } else {
            stats.refused = count;
        }
    }
    for (const SqlRow& row : db->Run("SELECT reason, COUNT(*) FROM submissions"
                                     " WHERE state = 'refused' GROUP BY reason",
                                     {})) {
        stats.refusals.emplace_back(row[0], Number(row[1]));
    }
    return stats;
}

// ---------------------------------------------------------------- the host's tools

void BoardStore::RebuildBests(SqlConnection& db, const std::string& keyHash) {
    db.Run("DELETE FROM bests WHERE key_hash = ?", {keyHash});
    const std::pair<const char*, const char*> periods[] = {
        {"all", "0"}, {"month", "month"}, {"today", "day"}};
    for (const auto& [period, column] : periods) {
        db.Run(std::string("INSERT INTO bests (rules, period, start, key_hash, points, seq,"
                           " entry_id) SELECT rules, ?, start, key_hash, points, seq, entry_id"
                           " FROM (SELECT rules, ") +
                   column +
                   " AS start, key_hash, points, seq, entry_id, ROW_NUMBER() OVER"
                   " (PARTITION BY rules, " +
                   column +
                   " ORDER BY points DESC, seq) AS place"
                   " FROM entries WHERE key_hash = ?) ranked WHERE place = 1",
               {std::string(period), keyHash});
    }
}

bool BoardStore::Remove(const std::string& id) {
    Lease db(*this);
    Transaction transaction(*db);
    const auto rows = db->Run("SELECT key_hash FROM submissions WHERE id = ?", {id});
    if (rows.empty()) {
        return false;
    }
    db->Run("DELETE FROM entries WHERE submission_id = ?", {id});
    db->Run("DELETE FROM submissions WHERE id = ?", {id});
    RebuildBests(*db, rows[0][0]);
    transaction.Commit();
    return true;
}

bool BoardStore::Rename(const std::string& name, const std::string& newName) {
    Lease db(*this);
    Transaction transaction(*db);
    if (!db->Run("SELECT name FROM names WHERE name = ?", {newName}).empty()) {
        return false;
    }
    db->Run("UPDATE names SET name = ? WHERE name = ?", {newName, name});
    if (db->Changed() != 1) {
        return false;
    }
    db->Run("UPDATE players SET name = ? WHERE name = ?", {newName, name});
    transaction.Commit();
    return true;
}

bool BoardStore::Ban(const std::string& keyHash) {
    Lease db(*this);
    Transaction transaction(*db);
    db->Run("INSERT INTO players (key_hash, first_seen) VALUES (?, 0) ON CONFLICT DO NOTHING",
            {keyHash});
    db->Run("UPDATE players SET banned = 1 WHERE key_hash = ?", {keyHash});
    db->Run("DELETE FROM entries WHERE key_hash = ?", {keyHash});
    db->Run("DELETE FROM bests WHERE key_hash = ?", {keyHash});
    transaction.Commit();
    return true;
}

std::vector<Job> BoardStore::ProvedRecords(int64_t afterSeq, int64_t limit) {
    Lease db(*this);
    std::vector<Job> jobs;
    for (const SqlRow& row :
         db->Run("SELECT seq, id, record, key_hash, received FROM submissions"
                 " WHERE state = 'proved' AND seq > ? ORDER BY seq LIMIT ?",
                 {static_cast<long long>(afterSeq), static_cast<long long>(limit)})) {
        jobs.push_back(Job{Number(row[0]), row[1], row[2], "", row[3], Number(row[4])});
    }
    return jobs;
}

void BoardStore::Backup(const std::string& path) {
    Lease db(*this);
    db->Backup(path);
}

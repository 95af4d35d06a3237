// The SQLite connection: one file, in write-ahead-log mode, each commit synced
// (synchronous=FULL), so that a submission answered 202 survives a kill and a lost
// power supply alike.
#include <sqlite3.h>
#include <sys/statvfs.h>

#include <filesystem>

#include "board/faults.h"
#include "board/sql.h"

namespace {

SqlFault FaultOf(int code) {
    switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return SqlFault::Busy;
        case SQLITE_FULL: return SqlFault::Full;
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM: return SqlFault::ReadOnly;
        case SQLITE_IOERR:
            return (code == SQLITE_IOERR_WRITE || code == SQLITE_IOERR_FSYNC) ? SqlFault::Full
                                                                              : SqlFault::Other;
        default: return SqlFault::Other;
    }
}

// A database on a read-only file system cannot keep a write-ahead log: it is said so,
// rather than as SQLite's "unable to open database file".
void SayWhenReadOnly(const std::string& path) {
    std::filesystem::path folder = std::filesystem::absolute(path).parent_path();
    struct statvfs system {};
    if (statvfs(folder.c_str(), &system) == 0 && (system.f_flag & ST_RDONLY) != 0) {
        throw SqlError(SqlFault::ReadOnly,
                       "the database " + path + " is on a read-only file system");
    }
}

bool IsWrite(const std::string& sql) {
    return sql.rfind("INSERT", 0) == 0 || sql.rfind("UPDATE", 0) == 0 ||
           sql.rfind("DELETE", 0) == 0;
}

class SqliteConnection : public SqlConnection {
public:
    explicit SqliteConnection(const std::string& path) {
        const int code = sqlite3_open_v2(
            path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
            nullptr);
        if (code != SQLITE_OK) {
            const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            db_ = nullptr;
            SayWhenReadOnly(path);
            throw SqlError(FaultOf(code), "cannot open " + path + ": " + message);
        }
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, 10000);
        try {
            RunScript("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON");
        } catch (const SqlError&) {
            sqlite3_close(db_);
            db_ = nullptr;
            SayWhenReadOnly(path);
            throw;
        }
    }
    ~SqliteConnection() override { sqlite3_close_v2(db_); }
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    Dialect Kind() const override { return Dialect::Sqlite; }

    std::vector<SqlRow> Run(const std::string& sql, const std::vector<SqlValue>& params) override {
        sqlite3_stmt* statement = nullptr;
        int code =
            sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr);
        if (code != SQLITE_OK) {
            Fail(code, sql);
        }
        struct Finalize {
            sqlite3_stmt* statement;
            ~Finalize() { sqlite3_finalize(statement); }
        } finalize{statement};
        for (size_t i = 0; i < params.size(); ++i) {
            const int index = static_cast<int>(i + 1);
            if (const auto* number = std::get_if<long long>(&params[i])) {
                sqlite3_bind_int64(statement, index, *number);
            } else if (const auto* text = std::get_if<std::string>(&params[i])) {
                sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()),
                                  SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_null(statement, index);
            }
        }
        std::vector<SqlRow> rows;
        while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(statement);
            SqlRow row;
            row.reserve(static_cast<size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                row.emplace_back(
                    text != nullptr
                        ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, c)))
                        : std::string());
            }
            rows.push_back(std::move(row));
        }
        if (code != SQLITE_DONE) {
            Fail(code, sql);
        }
        if (IsWrite(sql)) {
            FaultAtWrite();
        }
        return rows;
    }

    long long Changed() override { return sqlite3_changes64(db_); }

    void RunScript(const std::string& sql) override {
        char* message = nullptr;
        const int code = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
        if (code != SQLITE_OK) {
            const std::string text = message != nullptr ? message : "error";
            sqlite3_free(message);
            throw SqlError(FaultOf(code), text);
        }
    }

    void Backup(const std::string& path) override {
        sqlite3* copy = nullptr;
        if (sqlite3_open(path.c_str(), &copy) != SQLITE_OK) {
            sqlite3_close(copy);
            throw SqlError(SqlFault::Other, "cannot open " + path);
        }
        sqlite3_backup* backup = sqlite3_backup_init(copy, "main", db_, "main");
        int code = SQLITE_ERROR;
        if (backup != nullptr) {
            // A hundred pages at a time, so that the board's writers go on between steps.
            while ((code = sqlite3_backup_step(backup, 100)) == SQLITE_OK || code == SQLITE_BUSY ||
                   code == SQLITE_LOCKED) {
                sqlite3_sleep(1);
            }
            sqlite3_backup_finish(backup);
        }
        const std::string message = sqlite3_errmsg(copy);
        sqlite3_close(copy);
        if (code != SQLITE_DONE) {
            throw SqlError(FaultOf(code), "backup failed: " + message);
        }
    }

private:
    [[noreturn]] void Fail(int code, const std::string& sql) {
        throw SqlError(FaultOf(code),
                       std::string(sqlite3_errmsg(db_)) + " in: " + sql.substr(0, 60));
    }

    sqlite3* db_ = nullptr;
};

}  // namespace

std::unique_ptr<SqlConnection> OpenSqlite(const std::string& path) {
    return std::make_unique<SqliteConnection>(path);
}

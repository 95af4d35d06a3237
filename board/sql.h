// The one small interface the board keeps its store behind: a connection that runs a
// statement with bound parameters, with two implementations (SQLite, PostgreSQL). Every
// statement binds its parameters; none is made by pasting text into SQL.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

using SqlValue = std::variant<std::nullptr_t, long long, std::string>;
using SqlRow = std::vector<std::string>;  // each column as text, NULL as ""

enum class Dialect { Sqlite, Postgres };

// What went wrong, as far as a client should know: the store is busy, its disk is
// full, it is read-only, or anything else.
enum class SqlFault { Busy, Full, ReadOnly, Other };

class SqlError : public std::runtime_error {
public:
    SqlError(SqlFault fault, const std::string& message)
        : std::runtime_error(message), fault_(fault) {}
    SqlFault Fault() const { return fault_; }

private:
    SqlFault fault_;
};

class SqlConnection {
public:
    virtual ~SqlConnection() = default;
    virtual Dialect Kind() const = 0;
    // Runs one statement ("?" marks each parameter) and returns its rows.
    virtual std::vector<SqlRow> Run(const std::string& sql,
                                    const std::vector<SqlValue>& params) = 0;
    // The rows the last statement changed.
    virtual long long Changed() = 0;
    // Runs statements without parameters, separated by ';' (the migrations).
    virtual void RunScript(const std::string& sql) = 0;
    // An online copy of the whole database into a new file (SQLite's backup API).
    virtual void Backup(const std::string& path) = 0;
};

std::unique_ptr<SqlConnection> OpenSqlite(const std::string& path);
std::unique_ptr<SqlConnection> OpenPostgres(const std::string& address);

// The PostgreSQL connection through libpq: each statement's "?" become $1, $2, ... and
// its parameters are sent apart from it as text. Each statement is prepared once a
// connection, at its first use: planning a listing took longer than running it.
#include <libpq-fe.h>

#include <cstring>
#include <unordered_map>

#include "board/faults.h"
#include "board/sql.h"

namespace {

SqlFault FaultOf(const PGresult* result) {
    const char* state = result != nullptr ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    if (state == nullptr) {
        return SqlFault::Other;
    }
    if (std::strcmp(state, "53100") == 0) {
        return SqlFault::Full;
    }
    if (std::strcmp(state, "25006") == 0) {
        return SqlFault::ReadOnly;
    }
    if (std::strcmp(state, "40001") == 0 || std::strcmp(state, "40P01") == 0 ||
        std::strcmp(state, "55P03") == 0) {
        return SqlFault::Busy;
    }
    return SqlFault::Other;
}

std::string Numbered(const std::string& sql) {
    std::string out;
    int n = 0;
    for (const char c : sql) {
        if (c == '?') {
            out += "$" + std::to_string(++n);
        } else {
            out += c;
        }
    }
    return out;
}

class PostgresConnection : public SqlConnection {
public:
    explicit PostgresConnection(const std::string& address) : db_(PQconnectdb(address.c_str())) {
        if (PQstatus(db_) != CONNECTION_OK) {
            const std::string message = PQerrorMessage(db_);
            PQfinish(db_);
            db_ = nullptr;
            throw SqlError(SqlFault::Other, "cannot connect to the database: " + message);
        }
        RunScript("SET client_min_messages TO warning");
    }
    ~PostgresConnection() override { PQfinish(db_); }
    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;

    Dialect Kind() const override { return Dialect::Postgres; }

    std::vector<SqlRow> Run(const std::string& sql, const std::vector<SqlValue>& params) override {
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size(), nullptr);
        for (size_t i = 0; i < params.size(); ++i) {
            if (const auto* number = std::get_if<long long>(&params[i])) {
                texts[i] = std::to_string(*number);
                values[i] = texts[i].c_str();
            } else if (const auto* text = std::get_if<std::string>(&params[i])) {
                values[i] = text->c_str();
            }
        }
        const std::string& name = Prepared(sql, static_cast<int>(params.size()));
        PGresult* result = PQexecPrepared(db_, name.c_str(), static_cast<int>(params.size()),
                                          values.data(), nullptr, nullptr, 0);
        struct Clear {
            PGresult* result;
            ~Clear() { PQclear(result); }
        } clear{result};
        const ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            throw SqlError(FaultOf(result),
                           std::string(PQerrorMessage(db_)) + " in: " + sql.substr(0, 60));
        }
        const char* tuples = PQcmdTuples(result);
        changed_ = (tuples != nullptr && *tuples != '\0') ? std::stoll(tuples) : 0;
        std::vector<SqlRow> rows;
        const int count = PQntuples(result);
        const int columns = PQnfields(result);
        for (int r = 0; r < count; ++r) {
            SqlRow row;
            for (int c = 0; c < columns; ++c) {
                row.emplace_back(PQgetvalue(result, r, c),
                                 static_cast<size_t>(PQgetlength(result, r, c)));
            }
            rows.push_back(std::move(row));
        }
        if (sql.rfind("INSERT", 0) == 0 || sql.rfind("UPDATE", 0) == 0) {
            FaultAtWrite();
        }
        return rows;
    }

    long long Changed() override { return changed_; }

    void RunScript(const std::string& sql) override {
        PGresult* result = PQexec(db_, sql.c_str());
        const ExecStatusType status = PQresultStatus(result);
        const SqlFault fault = FaultOf(result);
        PQclear(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            throw SqlError(fault, PQerrorMessage(db_));
        }
    }

    void Backup(const std::string& /*path*/) override {
        throw SqlError(SqlFault::Other,
                       "a PostgreSQL board is backed up with pg_dump (see docs/board.md)");
    }

private:
    // The name of the statement prepared for `sql` on this connection, preparing it at
    // its first use. A statement refused (in a failed transaction, say) is not kept.
    const std::string& Prepared(const std::string& sql, int count) {
        const auto found = prepared_.find(sql);
        if (found != prepared_.end()) {
            return found->second;
        }
        std::string name = "s" + std::to_string(prepared_.size() + 1);
        PGresult* result = PQprepare(db_, name.c_str(), Numbered(sql).c_str(), count, nullptr);
        const ExecStatusType status = PQresultStatus(result);
        const SqlFault fault = FaultOf(result);
        PQclear(result);
        if (status != PGRES_COMMAND_OK) {
            throw SqlError(fault, std::string(PQerrorMessage(db_)) + " in: " + sql.substr(0, 60));
        }
        return prepared_.emplace(sql, std::move(name)).first->second;
    }

    PGconn* db_;
    long long changed_ = 0;
    std::unordered_map<std::string, std::string> prepared_;  // a statement's text: its name
};

}  // namespace

std::unique_ptr<SqlConnection> OpenPostgres(const std::string& address) {
    return std::make_unique<PostgresConnection>(address);
}

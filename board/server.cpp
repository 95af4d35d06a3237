// The board's server: the HTTP API (cpp-httplib), the workers, the metrics, the
// subcommands. Every answer is JSON but the record itself and the metrics.
//
// Sections: helpers | the workers | the API | running | the host's tools
#include "board/server.h"

#include <fcntl.h>
#include <httplib.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>
#include <unordered_map>

#include "board/answer_encoding.h"
#include "board/page_files.h"
#include "board/players.h"
#include "board/rate_limit.h"
#include "board/record_text.h"
#include "board/store.h"

namespace {

using nlohmann::json;

// ---------------------------------------------------------------- helpers

// The most entries one listing gives, and how deep into a board one may page: deep
// offsets cost the database a scan.
constexpr int64_t kMaxLimit = 100;
constexpr int64_t kMaxOffset = 100000;
// The entries on each side of one in GET /api/board/around.
constexpr int64_t kAround = 5;
// A player's own entries listed at most.
constexpr int64_t kMaxOwnEntries = 500;
// The rate limiter's window.
constexpr int64_t kHour = 3600;

int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string IsoTime(int64_t seconds) {
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&when, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

void Answer(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump() + "\n", "application/json");
}

void Refuse(httplib::Response& res, int status, const std::string& reason) {
    Answer(res, status, {{"error", reason}});
}

std::string DefaultSim() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path beside = self.parent_path() / "zader-sim";
        if (std::filesystem::exists(beside)) {
            return beside.string();
        }
    }
    for (const char* folder : {"/usr/games", "/usr/bin", "/usr/local/bin"}) {
        std::string path = std::string(folder) + "/zader-sim";
        if (access(path.c_str(), X_OK) == 0) {
            return path;
        }
    }
    return "zader-sim";
}

int Workers(const BoardOptions& options) {
    if (options.workers > 0) {
        return options.workers;
    }
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 1 ? static_cast<int>(cores) - 1 : 1;
}

int LeaseSeconds(const BoardOptions& options) {
    return options.leaseSeconds > 0 ? options.leaseSeconds : 2 * options.proof.cpuSeconds + 60;
}

std::string WorkDir(const BoardOptions& options) {
    if (!options.workDir.empty()) {
        return options.workDir;
    }
    std::string folder = (std::filesystem::temp_directory_path() / "zader-board-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) {
        throw std::runtime_error("cannot make a folder for the proofs");
    }
    return folder;
}

Prover MakeProver(const BoardOptions& options, const std::string& workDir) {
    return Prover(options.sim.empty() ? DefaultSim() : options.sim, options.table, workDir,
                  options.proof);
}

json EntryJson(const EntryRow& entry, const std::string& viewer) {
    return {{"rank", entry.rank},
            {"name", entry.name},
            {"score", entry.score},
            {"level", entry.level},
            {"frames", entry.frames},
            {"game", entry.game},
            {"id", entry.submissionId},
            {"entry", entry.entryId},
            {"rules", entry.rules},
            {"received", IsoTime(entry.received)},
            {"mine", !viewer.empty() && viewer == entry.keyHash}};
}

// The status and reason a store fault is answered with.
void StoreFault(httplib::Response& res, const SqlError& error) {
    switch (error.Fault()) {
        case SqlFault::Full: Refuse(res, 507, "the board's disk is full"); break;
        case SqlFault::ReadOnly: Refuse(res, 503, "the board's database is read-only"); break;
        case SqlFault::Busy:
            res.set_header("Retry-After", "1");
            Refuse(res, 503, "the board is busy");
            break;
        default: Refuse(res, 500, "the board's database failed");
    }
    std::fprintf(stderr, "zader-board: %s\n", error.what());
}

// What the metrics count in this process: the proofs of the last minute.
class ProofMeter {
public:
    void Count() {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto now = std::chrono::steady_clock::now();
        times_.push_back(now);
        ++total_;
        Trim(now);
    }
    double PerSecond() {
        const std::lock_guard<std::mutex> lock(mutex_);
        Trim(std::chrono::steady_clock::now());
        return static_cast<double>(times_.size()) / 60.0;
    }
    int64_t Total() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return total_;
    }

private:
    void Trim(std::chrono::steady_clock::time_point now) {
        while (!times_.empty() && now - times_.front() > std::chrono::minutes(1)) {
            times_.pop_front();
        }
    }
    std::mutex mutex_;
    std::deque<std::chrono::steady_clock::time_point> times_;
    int64_t total_ = 0;
};

// The listings' rows for a second: a board is read far more often than it changes. A
// commit of this process empties it at once; another board's commits show within the
// second. Each answer marks its own reader's entries on the rows kept.
//
// One reader at a time makes a listing again. While it does, the others are given the
// listing it replaces, or wait for it when there is none (the first readers, or those
// after a commit): a crowd arriving as a listing lapses costs the database one query,
// not one each.
class ListingCache {
public:
    struct Listing {
        std::vector<EntryRow> rows;
        // The answer to a reader without a key, with its compressed copies.
        std::shared_ptr<const EncodedBody> anonymous;
    };
    using Make = std::function<std::shared_ptr<const Listing>()>;

    std::shared_ptr<const Listing> Get(const std::string& key, const Make& make) {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            Slot& slot = SlotOf(key);
            if (slot.listing != nullptr && std::chrono::steady_clock::now() < slot.freshUntil) {
                return slot.listing;
            }
            if (!slot.making) {
                slot.making = true;
                break;
            }
            if (slot.listing != nullptr) {
                return slot.listing;  // a second old at most, and being made again
            }
            made_.wait(lock);
        }
        const uint64_t generation = generation_;
        lock.unlock();
        std::shared_ptr<const Listing> listing;
        try {
            listing = make();
        } catch (...) {
            lock.lock();
            Done(key, generation, nullptr);
            throw;
        }
        lock.lock();
        Done(key, generation, listing);
        return listing;
    }
    void Clear() {
        const std::lock_guard<std::mutex> lock(mutex_);
        ++generation_;
        for (auto& [key, slot] : slots_) {
            slot.listing = nullptr;
        }
    }

private:
    struct Slot {
        std::chrono::steady_clock::time_point freshUntil;
        std::shared_ptr<const Listing> listing;
        bool making = false;
    };

    // The key's slot, made when missing; with too many kept, those not being made go.
    Slot& SlotOf(const std::string& key) {
        auto it = slots_.find(key);
        if (it == slots_.end()) {
            if (slots_.size() >= kCachedListings) {
                std::erase_if(slots_, [](const auto& entry) { return !entry.second.making; });
            }
            it = slots_.emplace(key, Slot{}).first;
        }
        return it->second;
    }
    // The end of a making: kept unless a commit came since it began (it may hold the
    // rows from before), and the waiting readers woken.
    void Done(const std::string& key, uint64_t generation, std::shared_ptr<const Listing> listing) {
        Slot& slot = SlotOf(key);
        slot.making = false;
        if (listing != nullptr && generation == generation_) {
            slot.listing = std::move(listing);
            slot.freshUntil = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        }
        made_.notify_all();
    }

    // Distinct listings kept: the first pages of each board and period, and more.
    static constexpr size_t kCachedListings = 4096;
    std::mutex mutex_;
    std::condition_variable made_;
    std::unordered_map<std::string, Slot> slots_;
    uint64_t generation_ = 0;  // the commits seen
};

// ---------------------------------------------------------------- the workers

class WorkerPool {
public:
    WorkerPool(BoardStore& store, const Prover& prover, int count, ProofMeter& meter,
               ListingCache& cache)
        : store_(store), prover_(prover), meter_(meter), cache_(cache) {
        const std::string host = std::to_string(getpid());
        for (int i = 0; i < count; ++i) {
            threads_.emplace_back([this, host, i] { Work(host + "." + std::to_string(i)); });
        }
    }
    ~WorkerPool() { Stop(); }
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void Wake() { wake_.notify_all(); }
    void Stop() {
        stopping_ = true;
        wake_.notify_all();
        for (std::thread& thread : threads_) {
            if (thread.joinable()) {
                thread.join();
            }
        }
    }

private:
    void Work(const std::string& name) {
        while (!stopping_) {
            std::optional<Job> job;
            try {
                job = store_.Claim(name);
                if (job) {
                    std::string reason;
                    const std::optional<RecordIdentity> identity =
                        IdentifyRecord(job->record, reason);
                    Verdict verdict;
                    if (identity) {
                        verdict = prover_.Prove(job->record);
                    } else {
                        verdict.reason = reason;
                    }
                    if (store_.Commit(*job, verdict, identity.value_or(RecordIdentity{}), name)) {
                        meter_.Count();
                        cache_.Clear();
                    } else {
                        std::fprintf(stderr, "zader-board: the lease of %s lapsed; not committed\n",
                                     job->id.c_str());
                    }
                    continue;
                }
            } catch (const std::exception& error) {
                std::fprintf(stderr, "zader-board: worker %s: %s\n", name.c_str(), error.what());
                // A full disk or a lost database is no fault of the record's: its claim is
                // given back for the next try, when the store can take it.
                if (job) {
                    try {
                        store_.Release(*job);
                    } catch (const std::exception&) {  // the lease then lapses on its own
                    }
                }
            }
            // Nothing to do here: wait for a submission of this process, or look again in
            // a second for those of other boards and for leases that lapsed.
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait_for(lock, std::chrono::seconds(1));
        }
    }

    BoardStore& store_;
    const Prover& prover_;
    ProofMeter& meter_;
    ListingCache& cache_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::thread> threads_;
};

// ---------------------------------------------------------------- the API

class Api {
public:
    Api(const BoardOptions& options, BoardStore& store, WorkerPool& workers, ProofMeter& meter,
        ListingCache& cache)
        : options_(options),
          store_(store),
          workers_(workers),
          meter_(meter),
          cache_(cache),
          byKey_(options.submissionsPerHour, kHour),
          byAddress_(options.addressSubmissionsPerHour, kHour) {}

    void Install(httplib::Server& server) {
        server.Post("/api/games", [this](const httplib::Request& req, httplib::Response& res,
                                         const httplib::ContentReader& reader) {
            Guard(res, [&] { Submit(req, res, reader); });
        });
        server.Get(R"(/api/games/([0-9a-f]{64}))",
                   [this](const httplib::Request& req, httplib::Response& res) {
                       Guard(res, [&] { Status(req, res); });
                   });
        server.Get(R"(/api/games/([0-9a-f]{64})/record)",
                   [this](const httplib::Request& req, httplib::Response& res) {
                       Guard(res, [&] { Record(req, res); });
                   });
        server.Get("/api/board", [this](const httplib::Request& req, httplib::Response& res) {
            Guard(res, [&] { Listing(req, res); });
        });
        server.Get(R"(/api/board/around/([0-9a-f]{64}))",
                   [this](const httplib::Request& req, httplib::Response& res) {
                       Guard(res, [&] { Around(req, res); });
                   });
        server.Get("/api/players/me", [this](const httplib::Request& req, httplib::Response& res) {
            Guard(res, [&] { Mine(req, res); });
        });
        server.Get("/healthz", [](const httplib::Request&, httplib::Response& res) {
            Answer(res, 200, {{"ok", true}});
        });
        server.Get("/metrics", [this](const httplib::Request&, httplib::Response& res) {
            Guard(res, [&] { Metrics(res); });
        });
        server.Options(R"(/api/.*)",
                       [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
        server.set_post_routing_handler(
            [this](const httplib::Request& req, httplib::Response& res) { Cors(req, res); });
    }

private:
    template <typename Work>
    static void Guard(httplib::Response& res, Work work) {
        try {
            work();
        } catch (const SqlError& error) {
            StoreFault(res, error);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "zader-board: %s\n", error.what());
            Refuse(res, 500, "the board failed");
        }
    }

    void Cors(const httplib::Request& req, httplib::Response& res) const {
        const std::string origin = req.get_header_value("Origin");
        if (origin.empty() || req.path.rfind("/api/", 0) != 0) {
            return;
        }
        for (const std::string& allowed : options_.origins) {
            if (allowed == origin) {
                res.set_header("Access-Control-Allow-Origin", origin);
                res.set_header("Vary", "Origin");
                res.set_header("Access-Control-Allow-Headers",
                               "Authorization, Content-Type, Content-Encoding");
                res.set_header("Access-Control-Allow-Methods", "GET, POST");
                res.set_header("Access-Control-Max-Age", "600");
            }
        }
    }

    std::string Address(const httplib::Request& req) const {
        if (options_.trustProxy && req.has_header("X-Forwarded-For")) {
            // The proxy appends the address it saw: the last one is the only one it vouches for.
            std::string forwarded = req.get_header_value("X-Forwarded-For");
            const size_t comma = forwarded.rfind(',');
            forwarded = comma == std::string::npos ? forwarded : forwarded.substr(comma + 1);
            const size_t first = forwarded.find_first_not_of(' ');
            return first == std::string::npos ? req.remote_addr : forwarded.substr(first);
        }
        return req.remote_addr;
    }

    static std::string Viewer(const httplib::Request& req) {
        const std::optional<std::string> key =
            ParseBearerKey(req.get_header_value("Authorization"));
        return key ? KeyHash(*key) : std::string();
    }

    void Submit(const httplib::Request& req, httplib::Response& res,
                const httplib::ContentReader& reader) {
        const std::optional<std::string> key =
            ParseBearerKey(req.get_header_value("Authorization"));
        if (!key) {
            return Refuse(res, 401,
                          "send the player's key as \"Authorization: Bearer KEY\","
                          " KEY being 32 hex digits");
        }
        const std::string name = req.get_param_value("name");
        if (req.has_param("name")) {
            if (const auto problem = NameProblem(name)) {
                return Refuse(res, 400, *problem);
            }
        }
        const std::string keyHash = KeyHash(*key);
        const int64_t now = Now();
        for (auto* limiter : {&byKey_, &byAddress_}) {
            const int64_t wait = limiter->Take(limiter == &byKey_ ? keyHash : Address(req), now);
            if (wait > 0) {
                res.set_header("Retry-After", std::to_string(wait));
                return Refuse(res, 429,
                              std::string("too many submissions from this ") +
                                  (limiter == &byKey_ ? "key" : "address") + "; try again later");
            }
        }
        std::string body;
        bool tooLarge = false;
        const bool read = reader([&](const char* data, size_t length) {
            if (body.size() + length > options_.maxUnpacked) {
                tooLarge = true;
                return false;
            }
            body.append(data, length);
            return true;
        });
        if (tooLarge) {
            return Refuse(
                res, 413,
                "a record unpacks to at most " + std::to_string(options_.maxUnpacked) + " bytes");
        }
        if (!read) {
            // cpp-httplib stops at the bound on what is sent, or at a body it cannot read.
            return Refuse(res, res.status == 413 || body.empty() ? 413 : 400,
                          "a record is sent as at most " + std::to_string(options_.maxBody) +
                              " bytes, gzip or not");
        }
        std::string reason;
        const std::optional<RecordIdentity> identity = IdentifyRecord(body, reason);
        if (!identity) {
            return Refuse(res, reason.find("text") != std::string::npos ? 415 : 400, reason);
        }
        switch (store_.UseKey(keyHash, name, now)) {
            case KeyUse::Banned: return Refuse(res, 403, "this key may not submit");
            case KeyUse::NameTaken: return Refuse(res, 409, "the name belongs to another key");
            case KeyUse::NeedsName: return Refuse(res, 400, "a new key needs a name (?name=)");
            case KeyUse::Ok: break;
        }
        const bool fresh =
            store_.Submit(Submission{identity->submissionId, keyHash, Address(req), body, now});
        workers_.Wake();
        const std::optional<SubmissionState> state = store_.Find(identity->submissionId);
        Answer(res, 202,
               {{"id", identity->submissionId},
                {"status", state ? state->state : "pending"},
                {"new", fresh}});
    }

    void Status(const httplib::Request& req, httplib::Response& res) {
        const std::optional<SubmissionState> state = store_.Find(req.matches[1]);
        if (!state) {
            return Refuse(res, 404, "no such submission");
        }
        json body = {
            {"id", state->id}, {"status", state->state}, {"received", IsoTime(state->received)}};
        if (state->state != "pending") {
            body["decided"] = IsoTime(state->provedAt);
        }
        if (state->state == "refused") {
            body["reason"] = state->reason;
        }
        if (state->state == "proved") {
            json games = json::parse(state->games, nullptr, false);
            body["games"] = games.is_array() ? games : json::array();
            body["proof"] = "proved by replay";
        }
        Answer(res, 200, body);
    }

    void Record(const httplib::Request& req, httplib::Response& res) {
        const std::optional<std::string> record = store_.ProvedRecord(req.matches[1]);
        if (!record) {
            return Refuse(res, 404, "only proved records are served");
        }
        // Up to 16 MB: cpp-httplib's own Brotli, at its slowest level, would take seconds.
        SendEncoded(req, res, *record, "text/plain; charset=us-ascii");
    }

    // Reads the listing's query; false (with the answer made) when it is malformed.
    static bool ReadQuery(const httplib::Request& req, httplib::Response& res, BoardQuery& query) {
        query.now = Now();
        if (req.has_param("rules")) {
            query.rules = req.get_param_value("rules");
            const bool known =
                query.rules == "standard" ||
                (query.rules.rfind("ships-", 0) == 0 && query.rules.size() <= 12 &&
                 query.rules.find_first_not_of("0123456789", 6) == std::string::npos &&
                 query.rules.size() > 6);
            if (!known) {
                Refuse(res, 400, "rules is \"standard\" or \"ships-N\"");
                return false;
            }
        }
        const std::string period = req.has_param("period") ? req.get_param_value("period") : "all";
        if (period == "all") {
            query.period = Period::All;
        } else if (period == "month") {
            query.period = Period::Month;
        } else if (period == "today") {
            query.period = Period::Today;
        } else {
            Refuse(res, 400, "period is \"all\", \"month\" or \"today\"");
            return false;
        }
        query.all = req.get_param_value("all") == "1";
        const auto number = [&](const char* name, int64_t fallback, int64_t low, int64_t high,
                                int64_t& into) {
            if (!req.has_param(name)) {
                into = fallback;
                return true;
            }
            const std::string text = req.get_param_value(name);
            if (text.empty() || text.size() > 9 ||
                text.find_first_not_of("0123456789") != std::string::npos ||
                std::stoll(text) < low || std::stoll(text) > high) {
                Refuse(res, 400,
                       std::string(name) + " is a whole number from " + std::to_string(low) +
                           " to " + std::to_string(high));
                return false;
            }
            into = std::stoll(text);
            return true;
        };
        return number("limit", 50, 1, kMaxLimit, query.limit) &&
               number("offset", 0, 0, kMaxOffset, query.offset);
    }

    void Listing(const httplib::Request& req, httplib::Response& res) {
        BoardQuery query;
        if (!ReadQuery(req, res, query)) {
            return;
        }
        const std::shared_ptr<const ListingCache::Listing> listing = cache_.Get(req.target, [&] {
            auto made = std::make_shared<ListingCache::Listing>();
            made->rows = store_.Board(query);
            made->anonymous = EncodeBody(ListingJson(query, req, made->rows, ""));
            return made;
        });
        const std::string viewer = Viewer(req);
        if (viewer.empty()) {
            return SendEncoded(req, res, listing->anonymous, "application/json");
        }
        SendEncoded(req, res, ListingJson(query, req, listing->rows, viewer), "application/json");
    }

    static std::string ListingJson(const BoardQuery& query, const httplib::Request& req,
                                   const std::vector<EntryRow>& rows, const std::string& viewer) {
        json entries = json::array();
        for (const EntryRow& entry : rows) {
            entries.push_back(EntryJson(entry, viewer));
        }
        const json body = {
            {"rules", query.rules},
            {"period", req.has_param("period") ? req.get_param_value("period") : "all"},
            {"all", query.all},
            {"offset", query.offset},
            {"entries", entries}};
        return body.dump() + "\n";
    }

    void Around(const httplib::Request& req, httplib::Response& res) {
        BoardQuery query;
        if (!ReadQuery(req, res, query)) {
            return;
        }
        const std::string gameText = req.has_param("game") ? req.get_param_value("game") : "1";
        if (gameText.empty() || gameText.size() > 6 ||
            gameText.find_first_not_of("0123456789") != std::string::npos) {
            return Refuse(res, 400, "game is the game's number in its record");
        }
        const std::optional<EntryRow> entry =
            store_.Locate(query, req.matches[1], std::stoi(gameText));
        if (!entry) {
            return Refuse(res, 404, "no such entry");
        }
        query.rules = entry->rules;
        query.offset = std::max<int64_t>(0, entry->rank - 1 - kAround);
        query.limit = 2 * kAround + 1;
        const std::string viewer = Viewer(req);
        json entries = json::array();
        for (const EntryRow& row : store_.Board(query)) {
            entries.push_back(EntryJson(row, viewer));
        }
        const json body = {{"rank", entry->rank},
                           {"entry", EntryJson(*entry, viewer)},
                           {"rules", entry->rules},
                           {"entries", entries}};
        SendEncoded(req, res, body.dump() + "\n", "application/json");
    }

    void Mine(const httplib::Request& req, httplib::Response& res) {
        const std::string viewer = Viewer(req);
        if (viewer.empty()) {
            return Refuse(res, 401, "send the player's key as \"Authorization: Bearer KEY\"");
        }
        json entries = json::array();
        for (const EntryRow& entry : store_.PlayerEntries(viewer, kMaxOwnEntries)) {
            entries.push_back(EntryJson(entry, viewer));
        }
        SendEncoded(req, res, json({{"entries", entries}}).dump() + "\n", "application/json");
    }

    void Metrics(httplib::Response& res) {
        const Stats stats = store_.Statistics();
        std::string text;
        text += "# HELP zader_board_queue_length Submissions waiting for their proof.\n";
        text += "# TYPE zader_board_queue_length gauge\n";
        text += "zader_board_queue_length " + std::to_string(stats.pending) + "\n";
        text +=
            "# HELP zader_board_proofs_per_second Proofs this process committed, a second"
            " over the last minute.\n";
        text += "# TYPE zader_board_proofs_per_second gauge\n";
        text += "zader_board_proofs_per_second " + std::to_string(meter_.PerSecond()) + "\n";
        text += "# HELP zader_board_proofs_total Proofs this process committed.\n";
        text += "# TYPE zader_board_proofs_total counter\n";
        text += "zader_board_proofs_total " + std::to_string(meter_.Total()) + "\n";
        text += "# HELP zader_board_proved Submissions proved.\n";
        text += "# TYPE zader_board_proved gauge\n";
        text += "zader_board_proved " + std::to_string(stats.proved) + "\n";
        text += "# HELP zader_board_refused Submissions refused, by reason.\n";
        text += "# TYPE zader_board_refused gauge\n";
        for (const auto& [reason, count] : stats.refusals) {
            // The reason's first clause names its kind; a label holds no quote or newline.
            std::string label = reason.substr(0, reason.find(':')).substr(0, 80);
            for (char& c : label) {
                if (c == '"' || c == '\\' || c == '\n') {
                    c = ' ';
                }
            }
            text += "zader_board_refused{reason=\"" + label + "\"} " + std::to_string(count) + "\n";
        }
        res.set_content(text, "text/plain; version=0.0.4");
    }

    const BoardOptions& options_;
    BoardStore& store_;
    WorkerPool& workers_;
    ProofMeter& meter_;
    ListingCache& cache_;
    RateLimiter byKey_;
    RateLimiter byAddress_;
};

}  // namespace

// ---------------------------------------------------------------- running

int RunBoard(const BoardOptions& options) {
    // SIGTERM and SIGINT are taken by this thread alone (sigwait below); every thread
    // started after this inherits the mask.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    signal(SIGPIPE, SIG_IGN);

    const int workers = Workers(options);
    BoardStore store(options.database, std::min(workers + options.maxConnections, 32),
                     LeaseSeconds(options));
    // One server a SQLite file (the host's tools may run beside it): it holds the file's
    // lock while it runs, so that the leases it finds at start are a dead board's.
    int serving = -1;
    if (store.Kind() == Dialect::Sqlite) {
        serving = open(options.database.c_str(), O_RDONLY | O_CLOEXEC);
        if (serving < 0 || flock(serving, LOCK_EX | LOCK_NB) != 0) {
            std::fprintf(stderr, "zader-board: another zader-board serves %s\n",
                         options.database.c_str());
            return 1;
        }
        store.ReleaseLeases();
    }
    const std::string workDir = WorkDir(options);
    const Prover prover = MakeProver(options, workDir);
    ProofMeter meter;
    ListingCache cache;
    WorkerPool pool(store, prover, workers, meter, cache);
    Api api(options, store, pool, meter, cache);

    httplib::Server server;
    const size_t connections = static_cast<size_t>(options.maxConnections);
    server.new_task_queue = [connections] { return new httplib::ThreadPool(connections); };
    server.set_payload_max_length(options.maxBody);
    server.set_read_timeout(options.idleSeconds, 0);
    server.set_write_timeout(options.idleSeconds, 0);
    server.set_keep_alive_timeout(options.idleSeconds);
    server.set_keep_alive_max_count(100);
    // An answer goes out at once, not held back for the client's delayed ACK (Nagle).
    server.set_tcp_nodelay(true);
    // cpp-httplib listens with a backlog of 5: clients arriving together past that wait
    // for the SYN's retry (a second, then three). The socket is taken here and listened
    // on again, with a backlog as large as the connections allowed.
    int listening = -1;
    server.set_socket_options([&listening](socket_t sock) {
        httplib::default_socket_options(sock);
        listening = sock;
    });
    api.Install(server);
    // The page's files answer every GET the API does not, after its routes.
    std::optional<PageFiles> page;
    if (!options.page.empty()) {
        try {
            page.emplace(options.page);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "zader-board: %s\n", error.what());
            return 1;
        }
        server.Get(".*", [&page](const httplib::Request& req, httplib::Response& res) {
            page->Serve(req, res);
        });
    }
    const int port = options.port == 0
                         ? server.bind_to_any_port(options.bind)
                         : (server.bind_to_port(options.bind, options.port) ? options.port : -1);
    if (port < 0) {
        std::fprintf(stderr, "zader-board: cannot listen on %s:%d\n", options.bind.c_str(),
                     options.port);
        return 1;
    }
    if (listening >= 0) {
        listen(listening, std::max(options.maxConnections, 128));
    }
    std::thread listener([&] { server.listen_after_bind(); });
    std::printf("http://%s:%d/\n", options.bind.c_str(), port);
    std::fflush(stdout);
    int signalNumber = 0;
    sigwait(&stops, &signalNumber);
    server.stop();
    listener.join();
    pool.Stop();
    if (options.workDir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(workDir, ignored);
    }
    if (serving >= 0) {
        close(serving);
    }
    return 0;
}

// ---------------------------------------------------------------- the host's tools

int BackupBoard(const BoardOptions& options, const std::string& file) {
    BoardStore store(options.database, 1, LeaseSeconds(options));
    store.Backup(file);
    return 0;
}

int RemoveSubmission(const BoardOptions& options, const std::string& id) {
    BoardStore store(options.database, 1, LeaseSeconds(options));
    if (!store.Remove(id)) {
        std::fprintf(stderr, "zader-board: no submission %s\n", id.c_str());
        return 1;
    }
    return 0;
}

int RenamePlayer(const BoardOptions& options, const std::string& name, const std::string& newName) {
    if (const auto problem = NameProblem(newName)) {
        std::fprintf(stderr, "zader-board: %s\n", problem->c_str());
        return 1;
    }
    BoardStore store(options.database, 1, LeaseSeconds(options));
    if (!store.Rename(name, newName)) {
        std::fprintf(stderr, "zader-board: no player %s, or %s is taken\n", name.c_str(),
                     newName.c_str());
        return 1;
    }
    return 0;
}

int BanKey(const BoardOptions& options, const std::string& keyHash) {
    if (keyHash.size() != 64 ||
        keyHash.find_first_not_of("0123456789abcdef") != std::string::npos) {
        std::fprintf(stderr, "zader-board: a key's hash is 64 lower-case hex digits\n");
        return 1;
    }
    BoardStore store(options.database, 1, LeaseSeconds(options));
    store.Ban(keyHash);
    return 0;
}

// Proves every proved record again, with as many workers as the server would use, and
// lists those that no longer prove, one "ID reason" line each.
int ReverifyBoard(const BoardOptions& options) {
    const int workers = Workers(options);
    BoardStore store(options.database, 1, LeaseSeconds(options));
    const std::string workDir = WorkDir(options);
    const Prover prover = MakeProver(options, workDir);
    std::atomic<int64_t> failed{0};
    std::atomic<int64_t> checked{0};
    std::mutex mutex;
    int64_t after = 0;
    for (;;) {
        std::vector<Job> batch = store.ProvedRecords(after, 64);
        if (batch.empty()) {
            break;
        }
        after = batch.back().seq;
        std::atomic<size_t> next{0};
        std::vector<std::thread> threads;
        threads.reserve(static_cast<size_t>(workers));
        for (int w = 0; w < workers; ++w) {
            threads.emplace_back([&] {
                for (size_t i = next++; i < batch.size(); i = next++) {
                    const Verdict verdict = prover.Prove(batch[i].record);
                    ++checked;
                    if (!verdict.proved) {
                        ++failed;
                        const std::lock_guard<std::mutex> lock(mutex);
                        std::printf("%s %s\n", batch[i].id.c_str(), verdict.reason.c_str());
                    }
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
    std::fflush(stdout);
    std::fprintf(stderr, "zader-board: %lld record(s) proved again, %lld no longer prove\n",
                 static_cast<long long>(checked), static_cast<long long>(failed));
    if (options.workDir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(workDir, ignored);
    }
    return failed > 0 ? 1 : 0;
}

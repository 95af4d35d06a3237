// The board's pure parts: the names of records and games, the name and key rules, the
// rate limiter, the verdict's reader, the periods and the page's paths and encodings.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "board/page_files.h"
#include "board/players.h"
#include "board/rate_limit.h"
#include "board/record_text.h"
#include "board/sha256.h"
#include "board/store.h"
#include "board/verdict.h"

namespace {

std::string ReadRecord(const std::string& name) {
    std::ifstream file(std::string(ZADER_SOURCE_DIR) + "/tests/records/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

RecordIdentity Identify(const std::string& text) {
    std::string reason;
    const auto identity = IdentifyRecord(text, reason);
    EXPECT_TRUE(identity.has_value()) << reason;
    return identity.value_or(RecordIdentity{});
}

TEST(BoardHash, KnownDigests) {
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// several_games.rec is the first three games of saucer_kill.rec's session.
TEST(BoardHash, PrefixesOfOneSessionShareTheirGames) {
    const RecordIdentity three = Identify(ReadRecord("several_games.rec"));
    const RecordIdentity more = Identify(ReadRecord("saucer_kill.rec"));
    ASSERT_EQ(three.gameIds.size(), 3u);
    ASSERT_GT(more.gameIds.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(three.gameIds[i], more.gameIds[i]) << "game " << i + 1;
    }
    EXPECT_NE(three.gameIds[0], three.gameIds[1]);
    EXPECT_NE(three.submissionId, more.submissionId);
    EXPECT_EQ(three.headerId, more.headerId);
}

// What does not change the game does not change its name; what does, does.
TEST(BoardHash, CommentsAndSpellingLeaveTheNames) {
    const std::string record = ReadRecord("several_games.rec");
    const RecordIdentity base = Identify(record);
    std::string commented = record;
    commented.insert(commented.find("\nframes") + 1, "# kept for the board\n");
    std::string crlf;
    for (const char c : record) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    std::string split = record;
    const size_t at = split.find("\nframes 201\n");
    ASSERT_NE(at, std::string::npos);
    split.replace(at, 12, "\nframes   200\nframes 001\n");
    std::string noted = record;
    const size_t note = noted.find("at 2026-12-25T22:46:30Z");
    noted.replace(note, 23, "at 2030-01-01T00:00:00Z");
    for (const std::string& copy : {commented, crlf, split, noted}) {
        const RecordIdentity same = Identify(copy);
        EXPECT_EQ(same.submissionId, base.submissionId);
        EXPECT_EQ(same.gameIds, base.gameIds);
    }
    std::string forged = record;
    forged.replace(forged.find("score 0002310"), 13, "score 0009310");
    const RecordIdentity claimed = Identify(forged);
    EXPECT_NE(claimed.submissionId, base.submissionId);  // refused on its own
    EXPECT_EQ(claimed.gameIds, base.gameIds);
    std::string other = record;
    other.replace(at, 12, "\nframes 202\n");
    const RecordIdentity changed = Identify(other);
    EXPECT_NE(changed.submissionId, base.submissionId);
    EXPECT_NE(changed.gameIds[0], base.gameIds[0]);
}

TEST(BoardHash, OptionsInAnyOrderAreOneGame) {
    EXPECT_EQ(CanonicalOptions("#! zader-sim --time-of-day 0042 --made-by zader-1.0.0"
                               " --check-crc32 Colision.tbl=0F738C98"),
              CanonicalOptions("#!  zader-sim --check-crc32 Colision.tbl=0f738c98"
                               "  --made-by zader-1.0.0 --time-of-day 42"));
    EXPECT_NE(CanonicalOptions("#! zader-sim --time-of-day 42 --made-by a"),
              CanonicalOptions("#! zader-sim --time-of-day 43 --made-by a"));
}

TEST(BoardHash, WhatIsNoRecord) {
    const struct {
        std::string text;
        const char* why;
    } kCases[] = {
        {"", "empty"},
        {"frames 10\n", "no first line"},
        {"#! zader-sim --time-of-day 1\nframes 1\n", "no --made-by"},
        {std::string("#! zader-sim --made-by x\nframes 1\n") + std::string(1, '\0'), "a NUL byte"},
        {"#! zader-sim --made-by x\nframes 1 \xc3\xa9\n", "not ASCII"}};
    for (const auto& c : kCases) {
        std::string reason;
        EXPECT_FALSE(IdentifyRecord(c.text, reason).has_value()) << c.why;
        EXPECT_FALSE(reason.empty()) << c.why;
    }
}

TEST(BoardHash, OutcomesDifferByEachField) {
    const std::string base = OutcomeId("h", 1, "0000100", 1, 500, 499);
    EXPECT_EQ(base, OutcomeId("h", 1, "0000100", 1, 500, 499));
    EXPECT_NE(base, OutcomeId("g", 1, "0000100", 1, 500, 499));
    EXPECT_NE(base, OutcomeId("h", 2, "0000100", 1, 500, 499));
    EXPECT_NE(base, OutcomeId("h", 1, "0000110", 1, 500, 499));
    EXPECT_NE(base, OutcomeId("h", 1, "0000100", 2, 500, 499));
    EXPECT_NE(base, OutcomeId("h", 1, "0000100", 1, 501, 499));
    EXPECT_NE(base, OutcomeId("h", 1, "0000100", 1, 500, 498));
}

TEST(BoardNames, Rules) {
    const struct {
        std::string name;
        bool allowed;
    } kCases[] = {{"Ada", true},
                  {"a", true},
                  {"twenty-five characters!!!", false},  // 25
                  {"twenty-four characters!!", true},    // 24
                  {"\xc3\xa9\xc3\xa9\xc3\xa9", true},    // three accented letters
                  {std::string(24, 'x'), true},
                  {std::string(12, 'x') + "\xe2\x82\xac" + std::string(11, 'x'), true},
                  {"", false},
                  {"   ", false},
                  {"tab\there", false},
                  {"new\nline", false},
                  {"del\x7f", false},
                  {"c1\xc2\x85", false},  // NEL
                  {"evil\xe2\x80\xae"
                   "txt",
                   false},  // right-to-left override
                  {"iso\xe2\x81\xa6"
                   "late",
                   false},                      // left-to-right isolate
                  {"mark\xe2\x80\x8f", false},  // right-to-left mark
                  {"bad\xff", false},
                  {"over\xc0\xaf", false},  // an overlong '/'
                  {"half\xe2\x82", false},
                  {"sur\xed\xa0\x80", false},  // a surrogate
                  {"<b>bold</b>", true}};      // text, shown as text
    for (const auto& c : kCases) {
        EXPECT_EQ(!NameProblem(c.name).has_value(), c.allowed) << c.name;
    }
}

TEST(BoardKeys, Parsing) {
    EXPECT_EQ(ParseBearerKey("Bearer 0123456789ABCDEF0123456789abcdef"),
              std::optional<std::string>("0123456789abcdef0123456789abcdef"));
    for (const char* header :
         {"", "Bearer ", "0123456789abcdef0123456789abcdef",
          "Basic 0123456789abcdef0123456789abcdef", "Bearer 0123456789abcdef0123456789abcde",
          "Bearer 0123456789abcdef0123456789abcdef0", "Bearer 0123456789abcdef0123456789abcdeg",
          "bearer 0123456789abcdef0123456789abcdef"}) {
        EXPECT_FALSE(ParseBearerKey(header).has_value()) << header;
    }
    EXPECT_EQ(KeyHash("0123456789abcdef0123456789abcdef").size(), 64u);
}

TEST(BoardRateLimit, SlidingHour) {
    RateLimiter limiter(3, 3600);
    EXPECT_EQ(limiter.Take("a", 1000), 0);
    EXPECT_EQ(limiter.Take("a", 1100), 0);
    EXPECT_EQ(limiter.Take("a", 1200), 0);
    EXPECT_EQ(limiter.Take("a", 1300), 1000 + 3600 - 1300);  // until the first falls out
    EXPECT_EQ(limiter.Take("b", 1300), 0);                   // each key its own
    EXPECT_EQ(limiter.Take("a", 4599), 1);
    EXPECT_EQ(limiter.Take("a", 4600), 0);
    EXPECT_GT(limiter.Take("a", 4600), 0);
    // The idle keys are forgotten once their hour has passed.
    EXPECT_EQ(limiter.Take("c", 20000), 0);
    EXPECT_EQ(limiter.KeysHeld(), 1u);
    RateLimiter none(0, 3600);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(none.Take("a", 1), 0);
    }
}

TEST(BoardVerdict, ProvedGamesAndTheirRules) {
    const Verdict verdict = ReadVerdict(
        "{\"verified\":true,\"games\":[{\"game\":1,\"score\":\"0001230\",\"level\":2,"
        "\"end\":8680,\"frames\":8679,\"rules\":{\"shipsPerGame\":3,\"defaultControls\":true,"
        "\"colourMode\":1}},{\"game\":2,\"score\":\"0000010\",\"level\":1,\"end\":9000,"
        "\"frames\":300,\"rules\":{\"shipsPerGame\":99,\"defaultControls\":false,"
        "\"colourMode\":0}}],\"timeOfDay\":387636917,\"crc32\":{\"Colision.tbl\":\"0f738c98\"},"
        "\"madeBy\":\"zader-1.0.0\",\"replayedBy\":\"zader-1.0.0\"}\n",
        0);
    ASSERT_TRUE(verdict.proved) << verdict.reason;
    ASSERT_EQ(verdict.games.size(), 2u);
    EXPECT_EQ(verdict.games[0].points, 1230);
    EXPECT_EQ(verdict.games[0].rules, "standard");
    EXPECT_EQ(verdict.games[0].colourMode, 1);
    EXPECT_EQ(verdict.games[1].rules, "ships-99");
    EXPECT_FALSE(verdict.games[1].defaultControls);
}

TEST(BoardVerdict, Refusals) {
    const struct {
        std::string output;
        int status;
        std::string reason;  // a part of the reason
    } kCases[] = {
        {"", 64, "no verdict"},
        {"zader-sim: no such file\n", 64, "no verdict"},
        {"{\"verified\":false,\"claim\":\"game 1 score 0009990\",\"replay\":{\"game\":1}}", 64,
         "claimed \"game 1 score 0009990\""},
        {"{\"verified\":false,\"error\":\"Runtime error 200\"}", 64, "Runtime error 200"},
        {"{\"verified\":true,\"games\":[]}", 64, "exited 64"},
        {"{\"verified\":true,\"games\":[{\"game\":1,\"score\":\"0000000\",\"level\":1,"
         "\"end\":202,\"frames\":201}]}",
         0, "no rules"},
        {"{\"verified\":true,\"games\":[{\"game\":1,\"score\":\"12\",\"level\":1,\"end\":2,"
         "\"frames\":1,\"rules\":{\"shipsPerGame\":3}}]}",
         0, "seven digits"},
        {"{\"verified\":true,\"games\":[{\"game\":1,\"level\":1}]}", 0, "without its fields"},
        {"{\"verified\":true}", 0, "no games"},
        {"[1,2]", 0, "no verdict"},
    };
    for (const auto& c : kCases) {
        const Verdict verdict = ReadVerdict(c.output, c.status);
        EXPECT_FALSE(verdict.proved) << c.output;
        EXPECT_NE(verdict.reason.find(c.reason), std::string::npos)
            << c.output << " gave " << verdict.reason;
    }
}

TEST(BoardPeriods, UtcDayAndMonth) {
    constexpr int64_t kNewYear = 1798761600;                    // 2027-01-01T00:00:00Z
    const int64_t when = kNewYear + 13 * 86400 + 3600 * 5 + 7;  // 2027-01-14T05:00:07Z
    EXPECT_EQ(PeriodStart(Period::All, when), 0);
    EXPECT_EQ(PeriodStart(Period::Today, when), kNewYear + 13 * 86400);
    EXPECT_EQ(PeriodStart(Period::Month, when), kNewYear);
    EXPECT_EQ(PeriodStart(Period::Month, kNewYear - 1), kNewYear - 31 * 86400);
}

// Each row: an Accept-Encoding header and the encodings it takes, as the page's own
// server reads it.
TEST(BoardPage, AcceptedEncodings) {
    const struct {
        const char* header;
        std::set<std::string> taken;
    } kCases[] = {
        {"", {}},
        {"gzip, deflate, br", {"gzip", "deflate", "br"}},
        {"BR;q=1.0, GZip", {"br", "gzip"}},
        {"br;q=0, gzip;q=0.5", {"gzip"}},
        {"br; q=0.000, gzip", {"gzip"}},
        {"*", {"*"}},
        {" , identity ,", {"identity"}},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(AcceptedEncodings(c.header), c.taken) << c.header;
    }
}

// Each row: a request target and the names it leads to, none when it is refused.
TEST(BoardPage, PathNames) {
    using Names = std::vector<std::string>;
    const struct {
        const char* target;
        std::optional<Names> names;
    } kCases[] = {
        {"/", Names{"index.html"}},
        {"/zader.wasm?v=3#top", Names{"zader.wasm"}},
        {"/sub/", Names{"sub", "index.html"}},
        {"/a%20b.js", Names{"a b.js"}},
        {"/%C3%A9.js", Names{"\xC3\xA9.js"}},
        {"index.html", std::nullopt},
        {"//", std::nullopt},
        {"/sub//x", std::nullopt},
        {"/..", std::nullopt},
        {"/sub/../index.html", std::nullopt},
        {"/%2e%2e/secret", std::nullopt},
        {"/a%2Fb", std::nullopt},
        {"/a%5Cb", std::nullopt},
        {"/a%00.js", std::nullopt},
        {"/%", std::nullopt},
        {"/%zz", std::nullopt},
        {"/%c0%ae", std::nullopt},
        {"/%e2%82", std::nullopt},
        {"/%ed%a0%80", std::nullopt},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(PagePathNames(c.target), c.names) << c.target;
    }
}

TEST(BoardPage, ContentTypes) {
    const struct {
        const char* name;
        const char* type;
    } kCases[] = {
        {"/page/index.html", "text/html; charset=utf-8"},
        {"/page/zader.js", "text/javascript; charset=utf-8"},
        {"/page/zader.wasm", "application/wasm"},
        {"/page/manifest.webmanifest", "application/manifest+json"},
        {"/page/icon-192.png", "image/png"},
        {"/page/favicon.svg", "image/svg+xml"},
        {"/page/notes.txt", "application/octet-stream"},
        {"/page.d/README", "application/octet-stream"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(PageContentType(c.name), c.type) << c.name;
    }
}

}  // namespace

// What the board reads of a record's text itself, before any proof: its identity
// (the hashes that name a submission and each of its games) and whether it is a
// record at all. The proof is zader-sim's; nothing here trusts a claim.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct RecordIdentity {
    std::string submissionId;  // the hash of the whole record and its claims, words left out
    std::string headerId;      // the hash of its options and settings alone
    std::vector<std::string> gameIds;  // one per "# game" note: the hash up to its end
};

// The record's identity, or nullopt with the reason when the text is no record: not
// printable text, or no "#! zader-sim" first line naming --made-by.
std::optional<RecordIdentity> IdentifyRecord(std::string_view text, std::string& reason);

// The canonical form of one line that names the game ("" for a line that does not):
// words one space apart, numbers without leading zeros, hex digits in lower case, the
// options of the first line in a fixed order. Consecutive "frames" are summed by
// IdentifyRecord, so "frames 10" and "frames 4" + "frames 6" are the same game.
std::string CanonicalOptions(std::string_view line);

// The name of a game's outcome within its session's start: the header and the game's
// number, score, level, end and length. Two records that reach the same outcome from
// the same options and settings are taken as copies of one game (a re-placed note or
// an input that changes nothing cannot make a second entry of it).
std::string OutcomeId(const std::string& headerId, int game, const std::string& score, int level,
                      long long end, long long frames);

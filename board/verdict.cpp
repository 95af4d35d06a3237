// The verdict's reader. It trusts nothing of the line it did not check: a game lacks
// a field, a score is not seven digits, the rules are missing: each is a refusal.
#include "board/verdict.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

Verdict Refusal(std::string reason) {
    Verdict verdict;
    verdict.reason = std::move(reason);
    return verdict;
}

bool IsWhole(const json& value) {
    return value.is_number_integer() || value.is_number_unsigned();
}

std::string LastLine(const std::string& output) {
    std::string text = output;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    const size_t newline = text.rfind('\n');
    return newline == std::string::npos ? text : text.substr(newline + 1);
}

// The reason of a false verdict in words: its own reason or error when it gives one,
// else the claim that the replay did not match.
std::string FalseReason(const json& line) {
    for (const char* field : {"reason", "error"}) {
        if (line.contains(field) && line[field].is_string()) {
            return line[field].get<std::string>();
        }
    }
    std::string reason = "the replay does not match the record";
    if (line.contains("claim") && line["claim"].is_string()) {
        reason += ": claimed \"" + line["claim"].get<std::string>() + "\"";
        if (line.contains("replay")) {
            reason += ", replayed " + line["replay"].dump();
        }
    }
    return reason;
}

}  // namespace

std::string RulesName(int shipsPerGame) {
    return shipsPerGame == kStandardShips ? "standard" : "ships-" + std::to_string(shipsPerGame);
}

Verdict ReadVerdict(const std::string& output, int exitStatus) {
    const json line = json::parse(LastLine(output), nullptr, false);
    if (line.is_discarded() || !line.is_object() || !line.contains("verified") ||
        !line["verified"].is_boolean()) {
        return Refusal("the verifier gave no verdict (exit " + std::to_string(exitStatus) + ")");
    }
    if (!line["verified"].get<bool>()) {
        return Refusal(FalseReason(line));
    }
    if (exitStatus != 0) {
        return Refusal("the verifier said true but exited " + std::to_string(exitStatus));
    }
    if (!line.contains("games") || !line["games"].is_array()) {
        return Refusal("the verifier gave no games");
    }
    Verdict verdict;
    verdict.proved = true;
    for (const json& entry : line["games"]) {
        if (!entry.is_object() || !IsWhole(entry.value("game", json())) ||
            !entry.value("score", json()).is_string() || !IsWhole(entry.value("level", json())) ||
            !IsWhole(entry.value("end", json())) || !IsWhole(entry.value("frames", json()))) {
            return Refusal("the verifier gave a game without its fields");
        }
        ProvedGame game;
        game.game = entry["game"].get<int>();
        game.score = entry["score"].get<std::string>();
        if (game.score.size() != 7 ||
            !std::all_of(game.score.begin(), game.score.end(),
                         [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
            return Refusal("the verifier gave a score that is not seven digits");
        }
        game.points = std::stoll(game.score);
        game.level = entry["level"].get<int>();
        game.end = entry["end"].get<long long>();
        game.frames = entry["frames"].get<long long>();
        const json rules = entry.value("rules", json());
        if (!rules.is_object() || !IsWhole(rules.value("shipsPerGame", json()))) {
            return Refusal("the verifier gave no rules");
        }
        game.shipsPerGame = rules["shipsPerGame"].get<int>();
        const json controls = rules.value("defaultControls", json(true));
        game.defaultControls = !controls.is_boolean() || controls.get<bool>();
        const json colours = rules.value("colourMode", json(0));
        game.colourMode = IsWhole(colours) ? colours.get<int>() : 0;
        game.rules = RulesName(game.shipsPerGame);
        verdict.games.push_back(std::move(game));
    }
    return verdict;
}

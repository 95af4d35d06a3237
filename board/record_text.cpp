// A record's identity. Its options (the "#!" line), its settings ("# zaderdata-hex"
// lines) and its commands make the game; every other comment (the "# game" notes, the
// final dump, any words) is left out of a game's name, so that a copy with another
// comment is the same game, and a game's name is the same in every record that holds its session's
// prefix.
#include "board/record_text.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "board/sha256.h"

namespace {

constexpr std::string_view kSettingsPrefix = "# zaderdata-hex ";
constexpr std::string_view kGamePrefix = "# game ";
constexpr std::string_view kFinalPrefix = "# final ";

bool IsText(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte >= 0x20 && byte < 0x7f) || c == '\n' || c == '\r' || c == '\t';
    });
}

std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
            ++i;
        }
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            ++i;
        }
        if (i > start) {
            words.emplace_back(line.substr(start, i - start));
        }
    }
    return words;
}

// A decimal number without its leading zeros; anything else unchanged (the verifier
// refuses it).
std::string CanonicalNumber(const std::string& word) {
    if (word.empty() || !std::all_of(word.begin(), word.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        })) {
        return word;
    }
    const size_t first = word.find_first_not_of('0');
    return first == std::string::npos ? "0" : word.substr(first);
}

std::string Lower(std::string word) {
    for (char& c : word) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return word;
}

bool TakesValue(const std::string& option) {
    return option == "--seed" || option == "--time-of-day" || option == "--check-crc32" ||
           option == "--made-by" || option == "--max-frames" || option == "--record";
}

// Reads a "frames N" count, or -1.
long long FramesCount(const std::vector<std::string>& words) {
    if (words.size() != 2 || words[0] != "frames") {
        return -1;
    }
    const std::string number = CanonicalNumber(words[1]);
    if (number.size() > 15 || !std::isdigit(static_cast<unsigned char>(number[0]))) {
        return -1;
    }
    return std::stoll(number);
}

}  // namespace

std::string CanonicalOptions(std::string_view line) {
    std::vector<std::string> words = Words(line);
    std::vector<std::pair<std::string, std::string>> options;
    for (size_t i = 2; i < words.size(); ++i) {
        std::string value;
        if (TakesValue(words[i]) && i + 1 < words.size()) {
            value = words[i + 1];
            if (words[i] == "--seed" || words[i] == "--time-of-day" || words[i] == "--max-frames") {
                value = CanonicalNumber(value);
            } else if (words[i] == "--check-crc32") {
                const size_t equals = value.rfind('=');
                if (equals != std::string::npos) {
                    value = value.substr(0, equals + 1) + Lower(value.substr(equals + 1));
                }
            }
            options.emplace_back(words[i], value);
            ++i;
        } else {
            options.emplace_back(words[i], "");
        }
    }
    std::stable_sort(options.begin(), options.end());
    std::string text = "#! zader-sim";
    for (const auto& [option, value] : options) {
        text += " " + option;
        if (!value.empty()) {
            text += " " + value;
        }
    }
    return text;
}

std::optional<RecordIdentity> IdentifyRecord(std::string_view text, std::string& reason) {
    if (!IsText(text)) {
        reason = "a record is printable ASCII text";
        return std::nullopt;
    }
    std::string kept;       // what names the game so far: one line each, '\n' after each
    long long pending = 0;  // frames of consecutive "frames" lines not yet in kept
    const auto flush = [&] {
        if (pending > 0) {
            kept += "frames " + std::to_string(pending) + "\n";
            pending = 0;
        }
    };
    // The claims the verifier checks (each game's note but its date, the final dump):
    // a copy with a forged claim is another submission, refused on its own.
    std::string claims;
    RecordIdentity identity;
    size_t start = 0;
    bool first = true;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (first) {
            first = false;
            if (line.substr(0, 13) != "#! zader-sim " ||
                line.find("--made-by") == std::string_view::npos) {
                reason = "a record starts with a \"#! zader-sim\" line naming --made-by";
                return std::nullopt;
            }
            kept += CanonicalOptions(line) + "\n";
            continue;
        }
        if (line.substr(0, kSettingsPrefix.size()) == kSettingsPrefix) {
            const std::vector<std::string> words = Words(line);
            kept += "# zaderdata-hex " + (words.size() > 2 ? Lower(words[2]) : "") + "\n";
            identity.headerId = Sha256Hex(kept);
            continue;
        }
        if (line.substr(0, kGamePrefix.size()) == kGamePrefix) {
            flush();
            identity.gameIds.push_back(Sha256Hex(kept));
            const size_t at = line.find(" at ");
            claims += std::string(line.substr(0, at)) + "\n";
            continue;
        }
        if (line.substr(0, kFinalPrefix.size()) == kFinalPrefix) {
            claims += std::string(line) + "\n";
            continue;
        }
        const std::vector<std::string> words = Words(line);
        if (words.empty() || words[0].front() == '#') {
            continue;
        }
        const long long frames = FramesCount(words);
        if (frames >= 0) {
            pending += frames;
            continue;
        }
        flush();
        std::string canonical = words[0];
        for (size_t i = 1; i < words.size(); ++i) {
            canonical += " " + CanonicalNumber(words[i]);
        }
        kept += canonical + "\n";
    }
    if (first) {
        reason = "the record is empty";
        return std::nullopt;
    }
    flush();
    if (identity.headerId.empty()) {
        identity.headerId = Sha256Hex(kept.substr(0, kept.find('\n') + 1));
    }
    identity.submissionId = Sha256Hex(kept + claims);
    return identity;
}

std::string OutcomeId(const std::string& headerId, int game, const std::string& score, int level,
                      long long end, long long frames) {
    return Sha256Hex(headerId + " game " + std::to_string(game) + " score " + score + " level " +
                     std::to_string(level) + " end " + std::to_string(end) + " frames " +
                     std::to_string(frames));
}

// Dumps of the game state record and of the machine under it, as JSON.

#include "session/dump.h"

#include <cinttypes>
#include <cstdio>

#include "input/keyboard.h"
#include "machine/backend.h"
#include "machine/machine.h"
#include "platform/phase.h"
#include "platform/timer.h"
#include "session/fields.h"

namespace {

// Writes the live game state and machine as JSON text without changing them. The field table
// supplies the game's own values, while these extra names cover the machine and keys. The same
// list decides which extras are accepted and which go into a whole dump, so a new name needs its
// branch in ExtraJson too. Names should pass IsDumpName first, because DumpJson does not check
// them and an unknown one would come out with the key array.
constexpr const char* kExtraNames[] = {"speakerHz", "palette", "pitDivisor", "keyDown"};

const char* PhaseName() {
    switch (CurrentPhase()) {
        case Phase::Title: return "title";
        case Phase::Play: return "play";
        case Phase::GameOver: return "gameover";
        case Phase::Help: return "help";
    }
    return "title";
}

std::string ExtraJson(const std::string& name) {
    if (name == "speakerHz") {
        return std::to_string(machine.speakerHz);
    }
    if (name == "pitDivisor") {
        return std::to_string(machine.pitDivisor);
    }
    std::string text = "[";
    if (name == "palette") {
        for (int i = 0; i < 16; ++i) {
            text.append(i > 0 ? ",[" : "[");
            for (int c = 0; c < 3; ++c) {
                text.append(c > 0 ? "," : "").append(std::to_string(machine.dac[i][c]));
            }
            text.append("]");
        }
    } else {  // keyDown
        for (int i = 0; i < 256; ++i) {
            // A value other than zero prints as 1, and an entry's position is its index in
            // keyDown.
            text.append(i > 0 ? "," : "").append(keyDown[i] != 0 ? "1" : "0");
        }
    }
    return text.append("]");
}

}  // namespace

bool IsDumpName(const std::string& name) {
    if (FindField(name) != nullptr) {
        return true;
    }
    for (const char* extra : kExtraNames) {
        if (name == extra) {
            return true;
        }
    }
    return false;
}

std::string WhereJson() {
    // The clock becomes a double before the multiplication, so a long run cannot overflow an
    // integer here. One frame of 15360 clocks at 1,193,182 Hz gives 12.873.
    const double ms = static_cast<double>(BackendClock()) * 1000.0 / kTimerInputHz;
    char text[80];
    std::snprintf(text, sizeof text, "\"frame\":%" PRIu64 ",\"ms\":%.3f", machine.framesEnded, ms);
    return text;
}

std::string DumpJson(const std::vector<std::string>& names) {
    std::string text = "{";
    text.append(WhereJson()).append(",\"phase\":\"").append(PhaseName()).append("\",\"fields\":{");
    bool first = true;
    // The value goes in unquoted because it is JSON already.
    auto add = [&](const std::string& name, const std::string& value) {
        text.append(first ? "\"" : ",\"").append(name).append("\":").append(value);
        first = false;
    };
    if (names.empty()) {
        for (const FieldInfo& field : AllFields()) {
            add(field.name, FieldJson(field));
        }
        for (const char* extra : kExtraNames) {
            add(extra, ExtraJson(extra));
        }
    } else {
        for (const std::string& name : names) {
            const FieldInfo* field = FindField(name);
            add(name, field != nullptr ? FieldJson(*field) : ExtraJson(name));
        }
    }
    return text.append("}}");
}

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    out.reserve(text.size() + 2);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out + "\"";
}

// Output to a pipe is normally held in a buffer, so without the flush a program reading these
// lines could wait for one already written.
void PrintLine(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

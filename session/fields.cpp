// The field table of the game state record, and reading and writing fields as text.

#include "session/fields.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "base/game_state.h"

namespace {

// The kind of a member, from its type: a member of any other type does not compile.
template <typename T>
constexpr FieldKind KindOf() {
    if constexpr (std::is_same_v<T, int16_t>) {
        return FieldKind::Int16;
    } else if constexpr (std::is_same_v<T, uint8_t>) {
        return FieldKind::UInt8;
    } else if constexpr (std::is_same_v<T, bool>) {
        return FieldKind::Bool;
    } else if constexpr (std::is_same_v<T, double>) {
        return FieldKind::Real;
    } else {
        static_assert(std::is_same_v<T, ScoreDigits>, "a field of a kind zader-sim cannot show");
        return FieldKind::Score;
    }
}

template <typename T>
FieldInfo Single(const char* name, T& field, FieldRange range = {}) {
    return FieldInfo{name, KindOf<T>(), &field, 0, 1, false, range};
}

template <typename T, int First, int Last>
FieldInfo Array(const char* name, IndexedArray<T, First, Last>& field, FieldRange range = {}) {
    return FieldInfo{name, KindOf<T>(), &field.items[0], First, Last - First + 1, true, range};
}

FieldInfo BoulderSlots(FieldInfo field) {
    field.boulderSlots = true;
    return field;
}

constexpr FieldRange Whole(int low, int high, int step = 1) {
    return FieldRange{true, static_cast<double>(low), static_cast<double>(high), step};
}

constexpr FieldRange Real(double low, double high) {
    return FieldRange{true, low, high, 1};
}

// The ranges. A pixel is a real rounded to 16 bits, defined from -32768.5 to just
// below 32767.5; each range keeps every point the game draws from the field, and
// every value its own arithmetic then makes of it, inside that.
// - The ship's outline reaches at most 9,849 pixels from its position with sine and
//   cosine within -1..1 (the explosion's strokes at shipExplosion 32767), its flame
//   10 + flameLength. The flight only ever brings a position back towards the field.
// - Speeds up to 40 a component (57 in all) stay there under the drag, which shrinks
//   anything below 63 and makes anything faster grow without end.
// - The small saucer's aim puts its shot at most 32,639 pixels out from a ship within
//   20,000 of the field; the large one's shot starts up to 8 pixels beyond the saucer,
//   whose height moves by saucerVY once, then back towards the field.
// - The speaker takes a pitch as a 64-bit whole number; the siren multiplies a
//   negative one without end.
// - The HUD shows position hudDigit + 1 (8 starts again at 1) of the seven digits; a
//   burst of debris takes the eight particles from debrisNext on, and the ring steps
//   by eight.
constexpr FieldRange kShipPosition = Real(-20000, 20000);
constexpr FieldRange kShipSpeed = Real(-40, 40);
constexpr FieldRange kUnit = Real(-1, 1);
constexpr FieldRange kFlame = Real(-1000, 1000);
constexpr FieldRange kPixel = Real(-32768, 32767);
constexpr FieldRange kSaucerHeight = Whole(-16000, 16000);
constexpr FieldRange kPitch = Real(0, 1e18);

std::vector<FieldInfo> BuildFields() {
    GameState& g = game;
    return {
        Single("flameFlicker", g.flameFlicker),
        Single("shipExplosion", g.shipExplosion),
        Single("soundEffect", g.soundEffect),
        Single("soundTimer", g.soundTimer),
        Single("soundPitch", g.soundPitch, kPitch),
        Single("soundKeyReleased", g.soundKeyReleased),
        Single("soundOn", g.soundOn),
        Single("shipsPerGame", g.shipsPerGame),
        Single("keyRotateLeft", g.keyRotateLeft),
        Single("keyRotateRight", g.keyRotateRight),
        Single("keyFire", g.keyFire),
        Single("keyThrust", g.keyThrust),
        Single("keyHyperspace", g.keyHyperspace),
        Single("keyNextShip", g.keyNextShip),
        Single("keyNewGame", g.keyNewGame),
        Single("saucerX", g.saucerX),
        Single("saucerVX", g.saucerVX),
        Single("saucerY", g.saucerY, kSaucerHeight),
        Single("saucerVY", g.saucerVY, kSaucerHeight),
        Single("saucerTimer", g.saucerTimer),
        Single("saucerSize", g.saucerSize),
        Array("hitLeft1", g.hitLeft1),
        Array("hitRight1", g.hitRight1),
        Array("hitLeft2", g.hitLeft2),
        Array("hitRight2", g.hitRight2),
        Array("hitLeft3", g.hitLeft3),
        Array("hitRight3", g.hitRight3),
        Array("hitLeftSaucer1", g.hitLeftSaucer1),
        Array("hitRightSaucer1", g.hitRightSaucer1),
        Array("hitLeftSaucer2", g.hitLeftSaucer2),
        Array("hitRightSaucer2", g.hitRightSaucer2),
        BoulderSlots(Single("boulderCount", g.boulderCount, Whole(-32768, 100))),
        Single("bouldersLeft", g.bouldersLeft),
        Single("shipAbsent", g.shipAbsent),
        Single("colorMode", g.colorMode),
        Single("shipSin", g.shipSin, kUnit),
        Single("shipCos", g.shipCos, kUnit),
        Single("score", g.score),
        Single("highScore", g.highScore),
        Single("shipsLeft", g.shipsLeft),
        Array("debrisX", g.debrisX),
        Array("debrisY", g.debrisY),
        Array("debrisAge", g.debrisAge),
        Single("debrisNext", g.debrisNext, Whole(0, 56, 8)),
        Array("boulderX", g.boulderX),
        Array("boulderY", g.boulderY),
        Array("boulderVX", g.boulderVX),
        Array("boulderVY", g.boulderVY),
        BoulderSlots(Array("boulderSize", g.boulderSize)),
        Single("shipAngle", g.shipAngle),
        Single("shipX", g.shipX, kShipPosition),
        Single("shipY", g.shipY, kShipPosition),
        Single("shipVX", g.shipVX, kShipSpeed),
        Single("shipVY", g.shipVY, kShipSpeed),
        Single("shipDrag", g.shipDrag),
        Single("flameLength", g.flameLength, kFlame),
        Single("flameDrawn", g.flameDrawn, kFlame),
        Single("fireHeld", g.fireHeld),
        Single("playerBullets", g.playerBullets),
        Array("bulletLive", g.bulletLive),
        Array("bulletX", g.bulletX, kPixel),
        Array("bulletY", g.bulletY, kPixel),
        Array("bulletVX", g.bulletVX),
        Array("bulletVY", g.bulletVY),
        Array("bulletAge", g.bulletAge),
        Single("level", g.level),
        Single("hudDigit", g.hudDigit, Whole(0, 7)),
        Single("lastTick", g.lastTick),
        Single("scoreShown", g.scoreShown),
        Single("highShown", g.highShown),
        Single("shipHit", g.shipHit),
        Single("hyperTimer", g.hyperTimer),
    };
}

void* ElementAddress(const FieldInfo& field, int element) {
    return static_cast<uint8_t*>(field.base) + ElementSize(field.kind) * element;
}

std::string RealJson(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

}  // namespace

size_t ElementSize(FieldKind kind) {
    switch (kind) {
        case FieldKind::Int16: return sizeof(int16_t);
        case FieldKind::UInt8: return sizeof(uint8_t);
        case FieldKind::Bool: return sizeof(bool);
        case FieldKind::Real: return sizeof(double);
        case FieldKind::Score: return sizeof(ScoreDigits);
    }
    return 0;
}

const std::vector<FieldInfo>& AllFields() {
    static const std::vector<FieldInfo> kFields = BuildFields();
    return kFields;
}

const FieldInfo* FindField(std::string_view name) {
    for (const FieldInfo& field : AllFields()) {
        if (name == field.name) {
            return &field;
        }
    }
    return nullptr;
}

std::string FieldElementJson(const FieldInfo& field, int element) {
    const void* at = ElementAddress(field, element);
    switch (field.kind) {
        case FieldKind::Int16: return std::to_string(*static_cast<const int16_t*>(at));
        case FieldKind::UInt8: return std::to_string(*static_cast<const uint8_t*>(at));
        case FieldKind::Bool: return *static_cast<const bool*>(at) ? "true" : "false";
        case FieldKind::Real: return RealJson(*static_cast<const double*>(at));
        case FieldKind::Score: {
            const ScoreDigits& digits = *static_cast<const ScoreDigits*>(at);
            std::string text = "\"";
            for (int i = 1; i <= 7; ++i) {
                text += static_cast<char>('0' + digits[i] % 10);
            }
            return text + "\"";
        }
    }
    return "null";
}

std::string FieldJson(const FieldInfo& field) {
    if (!field.array) {
        return FieldElementJson(field, 0);
    }
    std::string text = "[";
    for (int i = 0; i < field.count; ++i) {
        if (i > 0) {
            text += ',';
        }
        text += FieldElementJson(field, i);
    }
    return text + "]";
}

namespace {

std::string RangeText(const FieldInfo& field) {
    const FieldRange& r = field.range;
    char text[96];
    if (field.kind == FieldKind::Real) {
        std::snprintf(text, sizeof text, "a number from %.17g to %.17g", r.low, r.high);
    } else if (r.step == 1) {
        std::snprintf(text, sizeof text, "%.0f to %.0f", r.low, r.high);
    } else {
        std::snprintf(text, sizeof text, "%.0f to %.0f in steps of %d", r.low, r.high, r.step);
    }
    return text;
}

}  // namespace

bool ParseFieldValue(const FieldInfo& field, const std::string& text, std::vector<uint8_t>& bytes,
                     std::string& why) {
    bytes.assign(ElementSize(field.kind), 0);
    // Built by appending: GCC 12's optimiser warns falsely (-Wrestrict) on a chain of +.
    std::string malformed = "malformed value '";
    malformed.append(text).append("' for '").append(field.name).append("'");
    std::string outside = "'";
    outside.append(field.name)
        .append("' takes ")
        .append(RangeText(field))
        .append(", where the game stays inside its tables and its pixels");
    why.clear();
    const char* begin = text.c_str();
    char* end = nullptr;
    switch (field.kind) {
        case FieldKind::Int16:
        case FieldKind::UInt8: {
            errno = 0;
            const long long value = std::strtoll(begin, &end, 10);
            if (text.empty() || *end != '\0' || errno != 0 ||
                std::isdigit(static_cast<unsigned char>(text.back())) == 0) {
                why = malformed;
                return false;
            }
            const FieldRange& r = field.range;
            if (r.limited &&
                (static_cast<double>(value) < r.low || static_cast<double>(value) > r.high ||
                 (value - static_cast<long long>(r.low)) % r.step != 0)) {
                why = outside;
                return false;
            }
            // Stored modulo the field's width.
            if (field.kind == FieldKind::Int16) {
                const auto v = static_cast<int16_t>(value);
                std::memcpy(bytes.data(), &v, sizeof v);
            } else {
                bytes[0] = static_cast<uint8_t>(value);
            }
            return true;
        }
        case FieldKind::Bool:
            if (text == "true" || text == "1") {
                bytes[0] = 1;
                return true;
            }
            if (text == "false" || text == "0") {
                return true;
            }
            why = malformed;
            return false;
        case FieldKind::Real: {
            errno = 0;
            const double value = std::strtod(begin, &end);
            if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(value)) {
                why = malformed;
                return false;
            }
            if (field.range.limited && !(value >= field.range.low && value <= field.range.high)) {
                why = outside;
                return false;
            }
            std::memcpy(bytes.data(), &value, sizeof value);
            return true;
        }
        case FieldKind::Score: {
            if (text.size() != 7 || text.find_first_not_of("0123456789") != std::string::npos) {
                why = malformed;
                return false;
            }
            ScoreDigits digits{};
            for (int i = 1; i <= 7; ++i) {
                digits[i] = static_cast<uint8_t>(text[i - 1] - '0');
            }
            std::memcpy(bytes.data(), &digits, sizeof digits);
            return true;
        }
    }
    why = malformed;
    return false;
}

bool BoulderSlotsHaveRoom(std::string& why) {
    // Splitting a boulder takes the next slot after boulderCount for its second piece:
    // a large one comes to four slots, a medium one to two, a small one takes none.
    const int count = game.boulderCount;
    int slots = count;
    for (int i = 1; i <= count && i <= kBoulderSlots; ++i) {
        const int16_t size = game.boulderSize[i];
        slots += size == 1 ? 3 : size == 2 ? 1 : 0;
    }
    if (slots <= kBoulderSlots) {
        return true;
    }
    why = "boulderCount " + std::to_string(count) + " with these boulders could split into " +
          std::to_string(slots) + " slots, and there are " + std::to_string(kBoulderSlots);
    return false;
}

void StoreFieldValue(const FieldInfo& field, int element, const std::vector<uint8_t>& bytes) {
    std::memcpy(ElementAddress(field, element), bytes.data(), bytes.size());
}

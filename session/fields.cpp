// The field table of the game state record, and reading and writing fields as text.

#include "session/fields.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/game_state.h"

namespace {

template <typename T>
FieldInfo Single(const char* name, FieldKind kind, T& field) {
    return FieldInfo{name, kind, &field, 0, 1, false};
}

template <typename T, int First, int Last>
FieldInfo Array(const char* name, FieldKind kind, IndexedArray<T, First, Last>& field) {
    return FieldInfo{name, kind, &field.items[0], First, Last - First + 1, true};
}

std::vector<FieldInfo> BuildFields() {
    using K = FieldKind;
    GameState& g = game;
    return {
        Single("flameFlicker", K::Int16, g.flameFlicker),
        Single("shipExplosion", K::Int16, g.shipExplosion),
        Single("soundEffect", K::Int16, g.soundEffect),
        Single("soundTimer", K::Int16, g.soundTimer),
        Single("soundPitch", K::Real, g.soundPitch),
        Single("soundKeyReleased", K::Bool, g.soundKeyReleased),
        Single("soundOn", K::Bool, g.soundOn),
        Single("shipsPerGame", K::UInt8, g.shipsPerGame),
        Single("keyRotateLeft", K::UInt8, g.keyRotateLeft),
        Single("keyRotateRight", K::UInt8, g.keyRotateRight),
        Single("keyFire", K::UInt8, g.keyFire),
        Single("keyThrust", K::UInt8, g.keyThrust),
        Single("keyHyperspace", K::UInt8, g.keyHyperspace),
        Single("keyNextShip", K::UInt8, g.keyNextShip),
        Single("keyNewGame", K::UInt8, g.keyNewGame),
        Single("saucerX", K::Int16, g.saucerX),
        Single("saucerVX", K::Int16, g.saucerVX),
        Single("saucerY", K::Int16, g.saucerY),
        Single("saucerVY", K::Int16, g.saucerVY),
        Single("saucerTimer", K::Int16, g.saucerTimer),
        Single("saucerSize", K::Int16, g.saucerSize),
        Array("hitLeft1", K::Int16, g.hitLeft1),
        Array("hitRight1", K::Int16, g.hitRight1),
        Array("hitLeft2", K::Int16, g.hitLeft2),
        Array("hitRight2", K::Int16, g.hitRight2),
        Array("hitLeft3", K::Int16, g.hitLeft3),
        Array("hitRight3", K::Int16, g.hitRight3),
        Array("hitLeftSaucer1", K::Int16, g.hitLeftSaucer1),
        Array("hitRightSaucer1", K::Int16, g.hitRightSaucer1),
        Array("hitLeftSaucer2", K::Int16, g.hitLeftSaucer2),
        Array("hitRightSaucer2", K::Int16, g.hitRightSaucer2),
        Single("boulderCount", K::Int16, g.boulderCount),
        Single("bouldersLeft", K::Int16, g.bouldersLeft),
        Single("shipAbsent", K::Bool, g.shipAbsent),
        Single("colorMode", K::Bool, g.colorMode),
        Single("shipSin", K::Real, g.shipSin),
        Single("shipCos", K::Real, g.shipCos),
        Single("score", K::Score, g.score),
        Single("highScore", K::Score, g.highScore),
        Single("shipsLeft", K::Int16, g.shipsLeft),
        Array("debrisX", K::Int16, g.debrisX),
        Array("debrisY", K::Int16, g.debrisY),
        Array("debrisAge", K::Int16, g.debrisAge),
        Single("debrisNext", K::Int16, g.debrisNext),
        Array("boulderX", K::Int16, g.boulderX),
        Array("boulderY", K::Int16, g.boulderY),
        Array("boulderVX", K::Int16, g.boulderVX),
        Array("boulderVY", K::Int16, g.boulderVY),
        Array("boulderSize", K::Int16, g.boulderSize),
        Single("shipAngle", K::Real, g.shipAngle),
        Single("shipX", K::Real, g.shipX),
        Single("shipY", K::Real, g.shipY),
        Single("shipVX", K::Real, g.shipVX),
        Single("shipVY", K::Real, g.shipVY),
        Single("shipDrag", K::Real, g.shipDrag),
        Single("flameLength", K::Real, g.flameLength),
        Single("flameDrawn", K::Real, g.flameDrawn),
        Single("fireHeld", K::Bool, g.fireHeld),
        Single("playerBullets", K::Int16, g.playerBullets),
        Array("bulletLive", K::Bool, g.bulletLive),
        Array("bulletX", K::Real, g.bulletX),
        Array("bulletY", K::Real, g.bulletY),
        Array("bulletVX", K::Real, g.bulletVX),
        Array("bulletVY", K::Real, g.bulletVY),
        Array("bulletAge", K::Int16, g.bulletAge),
        Single("level", K::Int16, g.level),
        Single("hudDigit", K::Int16, g.hudDigit),
        Single("lastTick", K::UInt8, g.lastTick),
        Single("scoreShown", K::Bool, g.scoreShown),
        Single("highShown", K::Bool, g.highShown),
        Single("shipHit", K::Bool, g.shipHit),
        Single("hyperTimer", K::Int16, g.hyperTimer),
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

bool ParseFieldValue(const FieldInfo& field, const std::string& text, std::vector<uint8_t>& bytes) {
    bytes.assign(ElementSize(field.kind), 0);
    const char* begin = text.c_str();
    char* end = nullptr;
    switch (field.kind) {
        case FieldKind::Int16:
        case FieldKind::UInt8: {
            errno = 0;
            const long long value = std::strtoll(begin, &end, 10);
            if (text.empty() || *end != '\0' || errno != 0 || !(std::isdigit(text.back()))) {
                return false;
            }
            // Stored modulo the field's width.
            if (field.kind == FieldKind::Int16) {
                const int16_t v = static_cast<int16_t>(value);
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
            return text == "false" || text == "0";
        case FieldKind::Real: {
            errno = 0;
            const double value = std::strtod(begin, &end);
            if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(value)) {
                return false;
            }
            std::memcpy(bytes.data(), &value, sizeof value);
            return true;
        }
        case FieldKind::Score: {
            if (text.size() != 7) {
                return false;
            }
            ScoreDigits digits{};
            for (int i = 1; i <= 7; ++i) {
                const char c = text[i - 1];
                if (c < '0' || c > '9') {
                    return false;
                }
                digits[i] = static_cast<uint8_t>(c - '0');
            }
            std::memcpy(bytes.data(), &digits, sizeof digits);
            return true;
        }
    }
    return false;
}

void StoreFieldValue(const FieldInfo& field, int element, const std::vector<uint8_t>& bytes) {
    std::memcpy(ElementAddress(field, element), bytes.data(), bytes.size());
}

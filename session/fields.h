// The fields of the game state record by name, for zader-sim's set and dump.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class FieldKind { Int16, UInt8, Bool, Real, Score };

// The values `set` may give a field. The game uses some fields as a count, an index or
// a table selector, and turns some reals into 16-bit pixels: for those the range is
// where its tables and its conversions hold, whatever it then does with the value
// itself. Every other field takes any value of its kind.
struct FieldRange {
    bool limited = false;
    double low = 0;   // inclusive; a whole number for the integer kinds
    double high = 0;  // inclusive
    int step = 1;     // the integer kinds: low, low + step, ... only
};

struct FieldInfo {
    const char* name;
    FieldKind kind;  // from the member's type
    void* base;      // the first element
    int first;       // the first index of an array (0 or 1); unused for single fields
    int count;       // elements; 1 for a single field (a score counts as one)
    bool array;
    FieldRange range;
    // A field of the boulder slots (boulderCount, boulderSize): whether a value leaves
    // the slots room enough depends on the others (see BoulderSlotsHaveRoom).
    bool boulderSlots = false;
};

// The bytes of one element of that kind.
size_t ElementSize(FieldKind kind);

// Every field of the record, in declaration order.
const std::vector<FieldInfo>& AllFields();

// The field of that name, or nullptr.
const FieldInfo* FindField(std::string_view name);

// The value of one element as JSON.
std::string FieldElementJson(const FieldInfo& field, int element);

// The whole field as JSON (an array over the whole index range for arrays).
std::string FieldJson(const FieldInfo& field);

// Parses `text` for one element; false, with the reason in `why`, when it is malformed
// or outside the field's range.
bool ParseFieldValue(const FieldInfo& field, const std::string& text, std::vector<uint8_t>& bytes,
                     std::string& why);

// Whether the boulders in play, split as far as they go, still fit the 100 slots: every
// large boulder becomes seven pieces in four slots, every medium one three in two. False
// with the figures in `why` when they would not (a set of a boulderSlots field has made
// it so).
bool BoulderSlotsHaveRoom(std::string& why);

// Stores a value parsed by ParseFieldValue into element `element`.
void StoreFieldValue(const FieldInfo& field, int element, const std::vector<uint8_t>& bytes);

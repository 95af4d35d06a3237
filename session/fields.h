// The fields of the game state record by name, for zader-sim's set and dump.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class FieldKind { Int16, UInt8, Bool, Real, Score };

struct FieldInfo {
    const char* name;
    FieldKind kind;
    void* base;  // the first element
    int first;   // the first index of an array (0 or 1); unused for single fields
    int count;   // elements; 1 for a single field (a score counts as one)
    bool array;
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

// Parses `text` for one element; false when it is malformed.
bool ParseFieldValue(const FieldInfo& field, const std::string& text, std::vector<uint8_t>& bytes);

// Stores a value parsed by ParseFieldValue into element `element`.
void StoreFieldValue(const FieldInfo& field, int element, const std::vector<uint8_t>& bytes);

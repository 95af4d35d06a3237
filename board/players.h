// Players without accounts: the bearer key a client makes once for each board, and
// the display name it claims. Pure rules, shared by the server and its tests.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// A display name is 1 to 24 characters of UTF-8: long enough for a handle, short
// enough for a row of the board on a phone.
constexpr size_t kNameMaxCharacters = 24;

// The reason a name is refused, or nullopt when it may be used: valid UTF-8, 1 to 24
// characters, not only spaces, no control character (C0, DEL, C1), no bidirectional
// override, embedding, isolate or mark (they would reorder the board's row around it).
std::optional<std::string> NameProblem(std::string_view name);

// The key of an "Authorization: Bearer KEY" header: 32 hex digits (a random 128-bit
// key), returned in lower case; nullopt for anything else.
std::optional<std::string> ParseBearerKey(std::string_view header);

// What the board keeps of a key: its SHA-256 in hex.
std::string KeyHash(const std::string& key);

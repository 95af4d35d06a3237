// The JSON lines of zader-sim: dumps of the game state record and the machine, and
// where the run stands. The window writes the same dump at the end of a record.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// A field of the record or one of the extra names (speakerHz, palette, pitDivisor,
// keyDown).
bool IsDumpName(const std::string& name);

// "frame":F,"ms":T: frames ended and milliseconds of the clock since the start.
std::string WhereJson();

// {"frame":F,"ms":T,"phase":P,"fields":{...}} with the named fields, or every field
// of the record and the extra names when `names` is empty.
std::string DumpJson(const std::vector<std::string>& names);

// `text` as a JSON string, safe to print: `"` and `\` escaped, and every other byte
// outside printable ASCII as \u00XX of the byte's own value (a byte of 0x80 or more
// too: the text is bytes, not UTF-8).
std::string JsonString(std::string_view text);

// One line on standard output, flushed at once.
void PrintLine(const std::string& line);

// The JSON lines of zader-sim: dumps of the game state record and the machine, and
// where the run stands. The window writes the same dump at the end of a record.
#pragma once

#include <string>
#include <vector>

// A field of the record or one of the extra names (speakerHz, palette, pitDivisor,
// keyDown).
bool IsDumpName(const std::string& name);

// "frame":F,"ms":T: frames ended and milliseconds of the clock since the start.
std::string WhereJson();

// {"frame":F,"ms":T,"phase":P,"fields":{...}} with the named fields, or every field
// of the record and the extra names when `names` is empty.
std::string DumpJson(const std::vector<std::string>& names);

// One line on standard output, flushed at once.
void PrintLine(const std::string& line);

// libFuzzer target: any bytes as a zader-sim script. The reader takes it or refuses it
// with a message naming a line; a script it takes runs on the headless machine from the
// program's start, bounded in frames and in clock (script_run.h), and must end as a run
// ends (quit, the end of the script, stuck, a refused line, the program's own exit)
// without a sanitizer report or a failed bounds check of the game's tables. A record
// that reads as one reads as a script too, with only the recorder's commands.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/script_run.h"
#include "session/script.h"

namespace {

std::string colisionTbl;
std::string zaderdata;

std::string ReadData(const char* name) {
    std::ifstream in(std::string(ZADER_DATA_DIR) + "/" + name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        std::fprintf(stderr, "zader fuzz: no %s in %s\n", name, ZADER_DATA_DIR);
        std::abort();
    }
    return bytes;
}

// Whatever the last input's png and raw commands left goes, and the data files are
// put back as shipped (a help screen's save may have changed zaderdata).
void FreshDirectory() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        std::filesystem::remove_all(entry.path(), ignored);
    }
    fuzz::WriteInput("Colision.tbl", reinterpret_cast<const uint8_t*>(colisionTbl.data()),
                     colisionTbl.size());
    fuzz::WriteInput("zaderdata", reinterpret_cast<const uint8_t*>(zaderdata.data()),
                     zaderdata.size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    colisionTbl = ReadData("Colision.tbl");
    zaderdata = ReadData("zaderdata");
    fuzz::StartInPrivateDirectory();
    fuzz::QuietStandardOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // As a record: what it takes, the script reader takes too, as the same commands.
    Script recorded;
    RunOptions recordOptions;
    std::string recordError;
    std::istringstream record(text);
    const bool isRecord =
        ParseScript(record, ScriptKind::Record, recorded, recordOptions, recordError);
    ScriptCursor cursor;
    for (Command c; recorded.Next(cursor, c);) {
        if (c.op != Op::Frames && c.op != Op::Polls && c.op != Op::Down && c.op != Op::Up &&
            c.op != Op::Quit) {
            fuzz::Mismatch("a record holds " + std::string(c.text));
        }
    }
    FreshDirectory();
    std::string refusal;
    const fuzz::ScriptEnding ending = fuzz::RunScript(text, refusal);
    if (ending == fuzz::ScriptEnding::Refused) {
        if (refusal.rfind("line ", 0) != 0 && refusal.rfind("the script is larger", 0) != 0) {
            fuzz::Mismatch("a refusal that names no line: " + refusal);
        }
        if (isRecord) {
            fuzz::Mismatch("a record the script reader refuses: " + refusal);
        }
    } else if (!isRecord && recordError.rfind("line ", 0) != 0) {
        fuzz::Mismatch("a record refused without naming a line: " + recordError);
    }
    return 0;
}

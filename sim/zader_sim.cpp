// zader-sim: the game on the headless backend, driven by a script of commands that
// run while the program waits, printing JSON lines on standard output.
//
// Sections: script parsing | output | running the script | entry

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "input/keyboard.h"
#include "platform/headless/headless.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "platform/timer.h"
#include "shell/zader.h"
#include "sim/fields.h"
#include "sim/png_writer.h"

namespace {

// Runs the game under a script on virtual time. main reads the options and parses the whole script
// into Command values, then hands them to a ScriptRunner, which the headless backend calls back
// while ZaderMain runs. A callback may end the current wait and carry out commands up to the next
// frames, ms or idle. The run ends when ZaderMain returns, or when ProgramExit or SimStop is
// thrown through it to main, which turns each into the exit status.
constexpr const char* kUsage =
    "usage: zader-sim [--seed N] [SCRIPT]\n"
    "Runs Zader on a headless machine: virtual clock, scripted keys, recorded speaker.\n"
    "Commands come from SCRIPT, or from standard input without it; output is JSON lines.\n"
    "  frames N | ms N | idle          let the program run\n"
    "  down CODE | up CODE             press or release a key (set-1 scan code)\n"
    "  set NAME[I] VALUE               write a field of the game state\n"
    "  dump [NAME ...]                 print fields (all without names)\n"
    "  pixel X Y | png FILE | raw FILE the screen\n"
    "  quit                            end the run\n";
constexpr const char* kVersion = "zader-sim 1.0.0";

// 10 minutes of virtual time, in timer input clocks.
constexpr uint64_t kStuckClocks = 600ull * kTimerInputHz;

// ---------------------------------------------------------------- script parsing

enum class Op { Frames, Ms, Idle, Down, Up, Set, Dump, Pixel, Png, Raw, Quit };

// One parsed script line. Which members count depends on op: number for frames, ms, down and up; x
// and y for pixel; field, element and value for set; names for dump; path for png and raw. line
// and text are kept for messages while the script runs.
struct Command {
    Op op;
    int line;
    std::string text;
    long long number = 0;
    int x = 0, y = 0;
    const FieldInfo* field = nullptr;
    // Counted from 0 at the start of the array, not the index written in the script.
    int element = 0;
    std::vector<uint8_t> value;
    std::vector<std::string> names;
    std::string path;
};

// Thrown by ParseCommand with the reason alone; ParseScript catches it and adds the line number
// and text.
struct ScriptError {
    std::string reason;
};

// Accepts an optional sign followed by digits only, so "+5" passes while "-", "5x" and an empty
// text do not. When the number is well formed but out of range, out has already been overwritten
// although the result is false.
bool ParseWhole(const std::string& text, long long low, long long high, long long& out) {
    if (text.empty() || text.size() > 18) {
        return false;
    }
    size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i == text.size()) {
        return false;
    }
    for (size_t j = i; j < text.size(); ++j) {
        if (text[j] < '0' || text[j] > '9') {
            return false;
        }
    }
    // At most 18 characters means at most 999,999,999,999,999,999, which fits a long long, so
    // stoll cannot throw for overflow.
    out = std::stoll(text);
    return out >= low && out <= high;
}

// Names that dump prints but set cannot write, since set looks only among the fields. A dump
// without names prints them in this order, and each needs its own case in ExtraJson.
const char* kExtraNames[] = {"speakerHz", "palette", "pitDivisor", "keyDown"};

bool IsExtraName(const std::string& name) {
    for (const char* extra : kExtraNames) {
        if (name == extra) {
            return true;
        }
    }
    return false;
}

// Checks everything that can be checked before the game runs, so Execute can use the result
// without testing it again. words must hold at least the verb; ParseScript skips blank lines for
// that reason.
Command ParseCommand(const std::vector<std::string>& words, int line, const std::string& text) {
    Command c{};
    c.line = line;
    c.text = text;
    const std::string& verb = words[0];
    const size_t args = words.size() - 1;
    auto need = [&](size_t n) {
        if (args != n) {
            throw ScriptError{verb + " takes " + std::to_string(n) + " argument(s)"};
        }
    };
    auto whole = [&](const std::string& word, long long low, long long high) {
        long long value = 0;
        if (!ParseWhole(word, low, high, value)) {
            throw ScriptError{"'" + word + "' is not a whole number from " + std::to_string(low) +
                              " to " + std::to_string(high)};
        }
        return value;
    };
    if (verb == "frames" || verb == "ms") {
        need(1);
        c.op = verb == "frames" ? Op::Frames : Op::Ms;
        // The upper limit keeps the product with kTimerInputHz in Execute within 64 bits for any
        // rate up to about 18 million Hz.
        c.number = whole(words[1], 0, 1000000000000ll);
    } else if (verb == "idle") {
        need(0);
        c.op = Op::Idle;
    } else if (verb == "down" || verb == "up") {
        need(1);
        c.op = verb == "down" ? Op::Down : Op::Up;
        // The range matches the uint8_t that Execute casts to and the 256 entries of keyDown.
        c.number = whole(words[1], 0, 255);
    } else if (verb == "set") {
        need(2);
        c.op = Op::Set;
        std::string name = words[1];
        bool indexed = false;
        long long index = 0;
        const size_t bracket = name.find('[');
        if (bracket != std::string::npos) {
            // This also ensures that a ']' follows the '[', so the length computed below cannot
            // wrap under zero. For "abc[12]" the bracket is at 3 and the size is 7, giving 7 - 3 -
            // 2 = 2 characters, "12".
            if (name.back() != ']') {
                throw ScriptError{"malformed index in '" + name + "'"};
            }
            const std::string inside = name.substr(bracket + 1, name.size() - bracket - 2);
            name = name.substr(0, bracket);
            if (!ParseWhole(inside, -100000, 100000, index)) {
                throw ScriptError{"malformed index in '" + words[1] + "'"};
            }
            indexed = true;
        }
        c.field = FindField(name);
        if (c.field == nullptr) {
            throw ScriptError{"no field named '" + name + "'"};
        }
        if (c.field->array != indexed) {
            throw ScriptError{indexed ? "'" + name + "' is not an array"
                                      : "'" + name + "' is an array: give an index"};
        }
        if (indexed) {
            // Script indices start at the field's own first, which may be negative. With first -1
            // and count 4, the indices -1 to 2 are accepted and index 1 becomes element 2.
            if (index < c.field->first || index >= c.field->first + c.field->count) {
                throw ScriptError{"index " + std::to_string(index) + " out of range for '" + name +
                                  "'"};
            }
            c.element = static_cast<int>(index - c.field->first);
        }
        // The value is turned into bytes already here, so a malformed one stops the run before the
        // game starts.
        if (!ParseFieldValue(*c.field, words[2], c.value)) {
            throw ScriptError{"malformed value '" + words[2] + "' for '" + name + "'"};
        }
    } else if (verb == "dump") {
        c.op = Op::Dump;
        for (size_t i = 1; i < words.size(); ++i) {
            if (FindField(words[i]) == nullptr && !IsExtraName(words[i])) {
                throw ScriptError{"no field named '" + words[i] + "'"};
            }
            c.names.push_back(words[i]);
        }
    } else if (verb == "pixel") {
        need(2);
        c.op = Op::Pixel;
        // Execute indexes machine.pixels with these directly and relies on the ranges checked
        // here.
        c.x = static_cast<int>(whole(words[1], 0, kScreenWidth - 1));
        c.y = static_cast<int>(whole(words[2], 0, kScreenHeight - 1));
    } else if (verb == "png" || verb == "raw") {
        need(1);
        c.op = verb == "png" ? Op::Png : Op::Raw;
        c.path = words[1];
    } else if (verb == "quit") {
        need(0);
        c.op = Op::Quit;
    } else {
        throw ScriptError{"unknown command '" + verb + "'"};
    }
    return c;
}

// Parses the whole script before the program starts, so a bad line stops the run
// before anything happens. Returns false after reporting the first bad line.
bool ParseScript(std::istream& in, std::vector<Command>& commands) {
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        // Splitting into words would drop the carriage return anyway; it is removed so that the
        // text quoted in messages does not carry it.
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
        std::istringstream words(text);
        std::vector<std::string> parts;
        for (std::string word; words >> word;) {
            parts.push_back(word);
        }
        // Skipped lines still count in the line number. A '#' is a comment only at the start of
        // the first word: "idle # wait" is refused because idle takes no arguments.
        if (parts.empty() || parts[0][0] == '#') {
            continue;
        }
        try {
            commands.push_back(ParseCommand(parts, line, text));
        } catch (const ScriptError& error) {
            std::fprintf(stderr, "zader-sim: line %d: %s: %s\n", line, text.c_str(),
                         error.reason.c_str());
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- output

struct SimStop {
    // The exit status main returns: 0 after quit or the end of the script, 64 when a picture
    // cannot be written, 65 when a wait lasts too long.
    int status;
};

double ClockMs() {
    return static_cast<double>(HeadlessClock()) * 1000.0 / kTimerInputHz;
}

// A piece of a JSON object without braces or outer commas; callers add those around it.
std::string Where() {
    char text[80];
    std::snprintf(text, sizeof text, "\"frame\":%" PRIu64 ",\"ms\":%.3f", HeadlessFrames(),
                  ClockMs());
    return text;
}

void PrintLine(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    // Flushed line by line, so a program reading through a pipe gets each answer as soon as its
    // command has run.
    std::fflush(stdout);
}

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
    std::string text;
    if (name == "speakerHz") {
        return std::to_string(machine.speakerHz);
    }
    if (name == "pitDivisor") {
        return std::to_string(machine.pitDivisor);
    }
    if (name == "palette") {
        // Appended piece by piece: a const char* + std::string temporary is an insert at
        // the front, which GCC 12 at -O3 takes for an overlapping copy (-Wrestrict).
        text = "[";
        for (int i = 0; i < 16; ++i) {
            text += i > 0 ? ",[" : "[";
            for (int c = 0; c < 3; ++c) {
                text += std::to_string(machine.dac[i][c]);
                text += c < 2 ? "," : "]";
            }
        }
        return text + "]";
    }
    // Any name not handled above ends up here, so a new entry of kExtraNames needs its branch
    // before this point.
    text = "[";  // keyDown
    for (int i = 0; i < 256; ++i) {
        text += i > 0 ? "," : "";
        text += keyDown[i] != 0 ? '1' : '0';
    }
    return text + "]";
}

// Builds one object with the frame, time, phase and fields. An empty list means all the fields in
// table order and then the extras; otherwise the names come in the order asked for.
void Dump(const std::vector<std::string>& names) {
    std::string text = "{";
    text += Where();
    text += ",\"phase\":\"";
    text += PhaseName();
    text += "\",\"fields\":{";
    bool first = true;
    auto add = [&](const std::string& name, const std::string& value) {
        text += first ? "\"" : ",\"";
        text += name;
        text += "\":";
        text += value;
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
            // ParseCommand has already checked the names, so one that is not a field must be an
            // extra.
            const FieldInfo* field = FindField(name);
            add(name, field != nullptr ? FieldJson(*field) : ExtraJson(name));
        }
    }
    PrintLine(text + "}}");
}

// ---------------------------------------------------------------- running the script

class ScriptRunner : public HeadlessDriver {
public:
    explicit ScriptRunner(std::vector<Command> commands) : commands_(std::move(commands)) {}

    // The first call also starts the script. If that leaves an idle pending, the test below sees
    // it at once, so idle can end within the same call when the program waits for a key and none
    // is held down.
    void OnWait(WaitReason reason) override {
        Start();
        if (block_ == Block::Idle && reason == WaitReason::Key && NoKeyDown()) {
            Resume();
        }
    }

    void OnTimePassed() override {
        // The ms target is tested first, so a step of the clock that passes both the target and
        // the stuck limit resumes the script instead of ending the run. Before the script has
        // started, block_ is None and neither branch applies.
        if (block_ == Block::Ms && HeadlessClock() >= targetClock_) {
            Resume();
        } else if (block_ != Block::None && HeadlessClock() - blockStart_ > kStuckClocks) {
            PrintLine("{\"end\":\"stuck\"," + Where() + "}");
            throw SimStop{65};
        }
    }

    void OnFrameEnd() override {
        Start();
        if (block_ == Block::Frames && HeadlessFrames() >= targetFrames_) {
            Resume();
        }
    }

    uint64_t WakeLimit() override {
        if (block_ == Block::None) {
            return UINT64_MAX;
        }
        // OnTimePassed gives up only when more than kStuckClocks have passed, so the first clock
        // that triggers it is one past the limit.
        const uint64_t stuck = blockStart_ + kStuckClocks + 1;
        return block_ == Block::Ms ? std::min(targetClock_, stuck) : stuck;
    }

private:
    // What the script is waiting for. None holds before the script starts and while commands are
    // being carried out.
    enum class Block { None, Frames, Ms, Idle };

    static bool NoKeyDown() {
        for (uint8_t k : keyDown) {
            if (k != 0) {
                return false;
            }
        }
        return true;
    }

    // Called from OnWait and OnFrameEnd, so the first commands meet a program that is already
    // running, not one that has yet to enter ZaderMain.
    void Start() {
        if (!started_) {
            started_ = true;
            Resume();
        }
    }

    // Carries out commands until one lets the program run, or the script ends.
    void Resume() {
        // Reset first, so that only a command that lets the program run leaves a block set.
        block_ = Block::None;
        while (next_ < commands_.size()) {
            const Command& c = commands_[next_++];
            if (Execute(c)) {
                // Each wait gets a fresh stuck limit, counted from the moment it begins.
                blockStart_ = HeadlessClock();
                return;
            }
        }
        // The end of the script ends the run even if the game could go on. After a final down or
        // set the program does not continue; a frames, ms or idle must follow for the game to act
        // on it.
        PrintLine("{\"end\":\"script\"," + Where() + "}");
        throw SimStop{0};
    }

    // Returns true for the commands that let the program run.
    bool Execute(const Command& c) {
        switch (c.op) {
            case Op::Frames:
                // Without this case, frames 0 would block until the next frame end and so let one
                // frame pass.
                if (c.number == 0) {
                    return false;
                }
                block_ = Block::Frames;
                targetFrames_ = HeadlessFrames() + static_cast<uint64_t>(c.number);
                return true;
            case Op::Ms:
                block_ = Block::Ms;
                // Rounded up, so the wait is never shorter than asked: at a rate of 1500 Hz, ms 1
                // would give (1500 + 999) / 1000 = 2 clocks. With ms 0 the target is the present
                // clock, and the script goes on at the next OnTimePassed.
                targetClock_ = HeadlessClock() +
                               (static_cast<uint64_t>(c.number) * kTimerInputHz + 999) / 1000;
                return true;
            case Op::Idle: block_ = Block::Idle; return true;
            case Op::Down:
            case Op::Up:
                // No time passes here, so a down and an up on neighbouring lines happen at the
                // same virtual moment. Put a wait between them to hold the key.
                HeadlessKey(static_cast<uint8_t>(c.number), c.op == Op::Down);
                return false;
            case Op::Set: StoreFieldValue(*c.field, c.element, c.value); return false;
            case Op::Dump: Dump(c.names); return false;
            case Op::Pixel:
                PrintLine("{\"pixel\":[" + std::to_string(c.x) + "," + std::to_string(c.y) +
                          "],\"colour\":" + std::to_string(machine.pixels[c.y][c.x]) + "}");
                return false;
            case Op::Png:
            case Op::Raw:
                if (!(c.op == Op::Png ? WriteScreenPng(c.path) : WriteScreenRaw(c.path))) {
                    std::fprintf(stderr, "zader-sim: line %d: %s: cannot write %s\n", c.line,
                                 c.text.c_str(), c.path.c_str());
                    // Reported on standard error only; no end line goes to standard output.
                    throw SimStop{64};
                }
                return false;
            case Op::Quit: PrintLine("{\"end\":\"quit\"," + Where() + "}"); throw SimStop{0};
        }
        return false;
    }

    std::vector<Command> commands_;
    // Index of the next command, advanced before that command is carried out.
    size_t next_ = 0;
    bool started_ = false;
    Block block_ = Block::None;
    // Meaningful only while block_ is Frames, as targetClock_ is only while it is Ms.
    uint64_t targetFrames_ = 0;
    uint64_t targetClock_ = 0;
    uint64_t blockStart_ = 0;
};

}  // namespace

// ---------------------------------------------------------------- entry

int main(int argc, char** argv) {
    long long seed = 1;
    const char* scriptPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::puts(kVersion);
            return 0;
        }
        if (arg == "--seed" && i + 1 < argc) {
            if (!ParseWhole(argv[++i], -4294967295ll, 4294967295ll, seed)) {
                std::fprintf(stderr, "zader-sim: --seed takes a whole number\n%s", kUsage);
                return 64;
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" does not get here; it is taken as the name of a script.
            std::fprintf(stderr, "zader-sim: unknown option %s\n%s", arg.c_str(), kUsage);
            return 64;
        } else if (scriptPath == nullptr) {
            scriptPath = argv[i];
        } else {
            std::fprintf(stderr, "zader-sim: only one script\n%s", kUsage);
            return 64;
        }
    }
    std::vector<Command> commands;
    if (scriptPath != nullptr) {
        std::ifstream file(scriptPath);
        if (!file) {
            std::fprintf(stderr, "zader-sim: cannot read %s\n", scriptPath);
            return 64;
        }
        // Parsed before the machine is reset, so a bad script ends with 64 and nothing on standard
        // output.
        if (!ParseScript(file, commands)) {
            return 64;
        }
    } else if (!ParseScript(std::cin, commands)) {
        return 64;
    }

    // Declared outside the try block because the headless backend is given its address and calls
    // it for as long as ZaderMain runs.
    ScriptRunner runner(std::move(commands));
    ResetMachine();
    // The virtual time of day that seeds the game's random generator.
    ResetHeadless(&runner, static_cast<uint32_t>(seed * 2654435761ll + 360000));
    try {
        const int code = ZaderMain();
        PrintLine("{\"end\":\"exit\",\"code\":" + std::to_string(code) + "," + Where() + "}");
        return code;
    } catch (const ProgramExit& exit) {
        // The same line as for a normal return, so a reader of the output need not know which way
        // the program ended.
        PrintLine("{\"end\":\"exit\",\"code\":" + std::to_string(exit.code) + "," + Where() + "}");
        return exit.code;
    } catch (const SimStop& stop) {
        // Nothing is printed here, because whoever threw SimStop has already written its end line
        // or message.
        return stop.status;
    }
}

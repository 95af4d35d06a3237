// DOM key names (KeyboardEvent.code) to PC keyboard set-1 codes, for a standard
// 104/105-key keyboard. The same keys as the native build's key map, by place.

#include "backends/web/dom_keys.h"

#include <iterator>

namespace {

// Turns the browser's name for a key into the code the keyboard emulation takes, by a linear
// search through one constant table. WebTakeKeys passes each keyboard event's name to DomKeyCode
// and hands the result on as a key press or release; DomKeyTable exposes the same rows for
// checking. Adding 128 keeps keys with the same base code apart: Numpad8 gives 0x48 = 72, ArrowUp
// 128 + 72 = 200. Names are unique but codes are not, since MetaLeft and OSLeft both give 219, so
// a code cannot be turned back into one name.
constexpr DomKey kTable[] = {
    {"Escape", 0x01},
    {"Digit1", 0x02},
    {"Digit2", 0x03},
    {"Digit3", 0x04},
    {"Digit4", 0x05},
    {"Digit5", 0x06},
    {"Digit6", 0x07},
    {"Digit7", 0x08},
    {"Digit8", 0x09},
    {"Digit9", 0x0A},
    {"Digit0", 0x0B},
    {"Minus", 0x0C},
    {"Equal", 0x0D},
    {"Backspace", 0x0E},
    {"Tab", 0x0F},
    {"KeyQ", 0x10},
    {"KeyW", 0x11},
    {"KeyE", 0x12},
    {"KeyR", 0x13},
    {"KeyT", 0x14},
    {"KeyY", 0x15},
    {"KeyU", 0x16},
    {"KeyI", 0x17},
    {"KeyO", 0x18},
    {"KeyP", 0x19},
    {"BracketLeft", 0x1A},
    {"BracketRight", 0x1B},
    {"Enter", 0x1C},
    {"ControlLeft", 0x1D},
    {"KeyA", 0x1E},
    {"KeyS", 0x1F},
    {"KeyD", 0x20},
    {"KeyF", 0x21},
    {"KeyG", 0x22},
    {"KeyH", 0x23},
    {"KeyJ", 0x24},
    {"KeyK", 0x25},
    {"KeyL", 0x26},
    {"Semicolon", 0x27},
    {"Quote", 0x28},
    {"Backquote", 0x29},
    {"ShiftLeft", 0x2A},
    {"Backslash", 0x2B},  // also the 105-key # key, which stands in the same place
    {"KeyZ", 0x2C},
    {"KeyX", 0x2D},
    {"KeyC", 0x2E},
    {"KeyV", 0x2F},
    {"KeyB", 0x30},
    {"KeyN", 0x31},
    {"KeyM", 0x32},
    {"Comma", 0x33},
    {"Period", 0x34},
    {"Slash", 0x35},
    {"ShiftRight", 0x36},
    {"NumpadMultiply", 0x37},
    {"AltLeft", 0x38},
    {"Space", 0x39},
    {"CapsLock", 0x3A},
    {"F1", 0x3B},
    {"F2", 0x3C},
    {"F3", 0x3D},
    {"F4", 0x3E},
    {"F5", 0x3F},
    {"F6", 0x40},
    {"F7", 0x41},
    {"F8", 0x42},
    {"F9", 0x43},
    {"F10", 0x44},
    {"NumLock", 0x45},
    {"ScrollLock", 0x46},
    {"Numpad7", 0x47},
    {"Numpad8", 0x48},
    {"Numpad9", 0x49},
    {"NumpadSubtract", 0x4A},
    {"Numpad4", 0x4B},
    {"Numpad5", 0x4C},
    {"Numpad6", 0x4D},
    {"NumpadAdd", 0x4E},
    {"Numpad1", 0x4F},
    {"Numpad2", 0x50},
    {"Numpad3", 0x51},
    {"Numpad0", 0x52},
    {"NumpadDecimal", 0x53},
    {"IntlBackslash", 0x56},
    {"F11", 0x57},
    {"F12", 0x58},
    {"IntlRo", 0x73},
    {"Convert", 0x79},
    {"NonConvert", 0x7B},
    {"IntlYen", 0x7D},
    // Keys sent with the 0xE0 prefix: code + 128.
    {"NumpadEnter", 128 + 0x1C},
    {"ControlRight", 128 + 0x1D},
    {"NumpadDivide", 128 + 0x35},
    {"AltRight", 128 + 0x38},
    {"Home", 128 + 0x47},
    {"ArrowUp", 128 + 0x48},
    {"PageUp", 128 + 0x49},
    {"ArrowLeft", 128 + 0x4B},
    {"ArrowRight", 128 + 0x4D},
    {"End", 128 + 0x4F},
    {"ArrowDown", 128 + 0x50},
    {"PageDown", 128 + 0x51},
    {"Insert", 128 + 0x52},
    {"Delete", 128 + 0x53},
    {"MetaLeft", 128 + 0x5B},
    {"MetaRight", 128 + 0x5C},
    {"OSLeft", 128 + 0x5B},  // older browsers' names of the two Windows keys
    {"OSRight", 128 + 0x5C},
    {"ContextMenu", 128 + 0x5D},
    // Longer sequences.
    {"PrintScreen", kPrintScreenKey},
    {"Pause", kPauseKey},
};

}  // namespace

int DomKeyCode(std::string_view code) {
    for (const DomKey& key : kTable) {
        // The whole name must match, case included: "F1" does not stop at "F10", nor "keyA" at
        // "KeyA".
        if (key.name == code) {
            return key.code;
        }
    }
    // The caller drops negative codes only, so 0 here would pass its check and be delivered as a
    // key.
    return -1;
}

// The rows have static storage: the pointer stays valid for the whole run and the caller must not
// free it.
const DomKey* DomKeyTable(int& count) {
    // No end marker closes the table, so a caller needs this count to stop; it follows the array
    // when rows are added.
    count = static_cast<int>(std::size(kTable));
    return kTable;
}

// The set-1 byte sequences of the PC keyboard: the E0 prefix of the extended keys,
// bit 7 of a release, and the two keys that send more.

#include "machine/key_bytes.h"

namespace {

constexpr int kPrintScreenIndex = 128 + 0x37;

}  // namespace

int PcKeyBytes(int code, bool down, uint8_t bytes[6]) {
    if (code == kPauseKey) {
        // Pause sends its whole make-and-break sequence on the press and nothing on
        // the release.
        static constexpr uint8_t kPause[6] = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};
        if (!down) {
            return 0;
        }
        for (int i = 0; i < 6; ++i) {
            bytes[i] = kPause[i];
        }
        return 6;
    }
    const int index = KeyTableIndexOf(code);
    if (index < 0) {
        return 0;
    }
    const uint8_t release = down ? 0 : 0x80;
    const bool printScreen = code == kPrintScreenKey;
    int n = 0;
    if (printScreen && down) {
        bytes[n++] = 0xE0;  // the extra shift (code 170) that comes with Print Screen
        bytes[n++] = 0x2A;
    }
    if (index >= 128) {
        bytes[n++] = 0xE0;
    }
    bytes[n++] = static_cast<uint8_t>((index & 0x7F) | release);
    if (printScreen && !down) {
        bytes[n++] = 0xE0;
        bytes[n++] = 0xAA;
    }
    return n;
}

int KeyTableIndexOf(int code) {
    if (code == kPrintScreenKey) {
        return kPrintScreenIndex;
    }
    if (code < 0 || code > 255) {
        return -1;
    }
    return code;
}

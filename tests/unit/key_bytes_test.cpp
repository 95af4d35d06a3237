// The set-1 bytes of the PC keyboard that every backend sends: plain and extended
// keys, bit 7 of a release, and the longer sequences of Pause and Print Screen.

#include "machine/key_bytes.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "platform/keyboard_port.h"
#include "platform/ports.h"

namespace {

struct KeyBytesCase {
    const char* name;
    int code;
    bool down;
    std::vector<uint8_t> bytes;
};

void PrintTo(const KeyBytesCase& c, std::ostream* out) {
    *out << c.name;
}

const KeyBytesCase kKeyBytesCases[] = {
    {"LetterAPressIsItsMakeCode", 0x1E, true, {0x1E}},
    {"LetterAReleaseSetsBitSeven", 0x1E, false, {0x9E}},
    {"EscapePressIsCodeOne", 0x01, true, {0x01}},
    {"LeftCtrlHasNoPrefix", 0x1D, true, {0x1D}},
    {"RightCtrlPressSendsThePrefix", 128 + 0x1D, true, {0xE0, 0x1D}},
    {"RightCtrlReleaseSendsThePrefixAndBitSeven", 128 + 0x1D, false, {0xE0, 0x9D}},
    {"KeypadEnterIsTheExtendedEnter", 128 + 0x1C, true, {0xE0, 0x1C}},
    {"UpArrowReleaseIsE0C8", 128 + 0x48, false, {0xE0, 0xC8}},
    {"PausePressSendsMakeAndBreakAtOnce", kPauseKey, true, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}},
    {"PauseReleaseSendsNothing", kPauseKey, false, {}},
    {"PrintScreenPressComesWithTheExtraShift", kPrintScreenKey, true, {0xE0, 0x2A, 0xE0, 0x37}},
    {"PrintScreenReleaseEndsWithTheExtraShift", kPrintScreenKey, false, {0xE0, 0xB7, 0xE0, 0xAA}},
    {"NegativeCodeSendsNothing", -1, true, {}},
    {"CodeBeyondThePseudoKeysSendsNothing", 258, true, {}},
};

class PcKeyBytesTest : public ::testing::TestWithParam<KeyBytesCase> {};

TEST_P(PcKeyBytesTest, SendsTheKeyboardsBytes) {
    const KeyBytesCase& c = GetParam();
    uint8_t bytes[6] = {0x55, 0x55, 0x55, 0x55, 0x55, 0x55};
    const int n = PcKeyBytes(c.code, c.down, bytes);
    ASSERT_GE(n, 0);
    ASSERT_LE(n, 6);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + n), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(, PcKeyBytesTest, ::testing::ValuesIn(kKeyBytesCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeyBytes, KeyTableIndexIsTheCodeButForTheTwoLongerSequences) {
    EXPECT_EQ(KeyTableIndexOf(0x1E), 0x1E);
    EXPECT_EQ(KeyTableIndexOf(0), 0);
    EXPECT_EQ(KeyTableIndexOf(255), 255);
    EXPECT_EQ(KeyTableIndexOf(kPrintScreenKey), 128 + 0x37);
    EXPECT_EQ(KeyTableIndexOf(kPauseKey), -1);
    EXPECT_EQ(KeyTableIndexOf(-1), -1);
    EXPECT_EQ(KeyTableIndexOf(258), -1);
}

// Every code's press and release, through the machine's keyboard controller: the
// handler sees the bytes, and the one the game's handler keys its table on (the last
// byte, after an optional E0) names the key-table index with bit 7 for a release.
std::vector<uint8_t> received;
void RecordingHandler() {
    received.push_back(PortIn(0x60));
}

TEST(KeyBytes, EveryTableCodeReachesTheHandlerAsItsIndex) {
    ResetMachine();
    SetKeyboardVector(RecordingHandler);
    for (int code = 0; code < 256; ++code) {
        for (const bool down : {true, false}) {
            received.clear();
            DeliverKey(static_cast<uint8_t>(code), down);
            std::vector<uint8_t> expected;
            if (code >= 128) {
                expected.push_back(0xE0);
            }
            expected.push_back(static_cast<uint8_t>((code & 0x7F) | (down ? 0 : 0x80)));
            EXPECT_EQ(received, expected) << "code " << code << (down ? " press" : " release");
        }
    }
    ResetMachine();
}

}  // namespace

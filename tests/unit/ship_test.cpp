// Ship flight: the spawn rules, the reserve icon, hyperspace count-down and re-entry
// with its three random draws, thrust and drag figures, the flame, turning, the wrap
// at the field's edges, the explosion counter, and what each frame leaves on screen.

#include "play/ship.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/exact_trig.h"
#include "graphics/outlines.h"
#include "graphics/ship_model.h"
#include "platform/runtime.h"
#include "shell/zader.h"
#include "tests/unit/test_support.h"

namespace {

// The key codes the tests press and release. SetUp binds them through SetControls, whose list is
// read by position, so a code and its place there belong together.
constexpr uint8_t kLeftKey = 75;
constexpr uint8_t kRightKey = 77;
constexpr uint8_t kThrustKey = 72;
constexpr uint8_t kHyperspaceKey = 80;
constexpr uint8_t kNextShipKey = 49;

void Restore(const Screen& screen) {
    // The length is the number of elements in the picture, which equals the number of bytes as
    // long as a pixel takes one byte.
    std::memcpy(&machine.pixels[0][0], screen.data(), screen.size());
}

// Starts each test from a new game with the ship still waiting, and offers helpers to bring it
// into play and to judge what a frame left on the screen.
class ShipFlightTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        SetControls({kLeftKey, kRightKey, 57, kThrustKey, kHyperspaceKey, kNextShipKey, 28});
        // Set before StartNewGame so that the new game begins with three ships. The tests rely on
        // this: the reserve reads 3 while the ship waits and 2 once it has come into play.
        game.shipsPerGame = 3;
        StartNewGame();
    }

    // The first frame of a new game on an empty field brings the ship into play.
    static void Spawn() {
        // With no boulders, saucer or saucer bullet about, one update is enough. It leaves the
        // ship at rest in the centre, nose up, with the flicker counter at 1 and nothing drawn.
        UpdateShip();
        ASSERT_FALSE(game.shipAbsent);
    }

    // The picture the last draw of the ship made: the screen is compared with a
    // fresh drawing of the present ship and then put back as it was.
    static bool ScreenShowsOnlyTheShip(bool* flameShown = nullptr) {
        const Screen screen = Snapshot();
        const int16_t flicker = game.flameFlicker;
        // Draws the present ship alone on a black screen with a chosen flame and counter. An
        // absent ship gives an empty picture, so the helper also holds when nothing should be
        // visible. The counter to pass is the present one less a step, taken as +3 modulo 4: 1
        // becomes 0, and 0 becomes 3.
        auto draw = [](double flame, int16_t flickerSeen) {
            ClearDevice();
            game.flameFlicker = flickerSeen;
            SetColor(15);
            if (!game.shipAbsent) {
                DrawShip(game.shipX, game.shipY, flame);
            }
            return Snapshot();
        };
        // The draw saw the counter one step before its present value.
        const Screen expected = draw(game.flameLength, static_cast<int16_t>((flicker + 3) % 4));
        // A drawing with length 0 and counter 0 has no flame. If it differs from the expected
        // picture, the flame was visible in the last draw.
        if (flameShown != nullptr) {
            *flameShown = draw(0, 0) != expected;
        }
        // The trial drawings wiped the screen and moved the counter, so both are put back and the
        // next frame can erase what it really drew. The colour stays at 15, so a test that draws
        // afterwards sets its own.
        Restore(screen);
        game.flameFlicker = flicker;
        return screen == expected;
    }
};

// ------------------------------------------------------------ spawning

TEST_F(ShipFlightTest, SpawnsAtOnceOnAClearFieldWithoutDrawing) {
    // Left-over values from an earlier ship, all different from the spawn values, so that a field
    // the spawn forgets to set shows up.
    game.shipX = 17;
    game.shipY = 33;
    game.shipAngle = 4.0;
    game.flameDrawn = 4.5;
    game.flameFlicker = 3;
    UpdateShip();
    EXPECT_FALSE(game.shipAbsent);
    EXPECT_EQ(game.shipX, 320);
    EXPECT_EQ(game.shipY, 240);
    EXPECT_EQ(game.shipVX, 0);
    EXPECT_EQ(game.shipVY, 0);
    EXPECT_EQ(game.shipAngle, 1.57);
    // Sine and cosine are set to exactly 1 and 0 rather than worked out from 1.57, whose cosine is
    // about 0.0008. A first thrust therefore goes straight up.
    EXPECT_EQ(game.shipSin, 1);
    EXPECT_EQ(game.shipCos, 0);
    EXPECT_EQ(game.flameFlicker, 1);
    // The length of the last drawn flame is not part of the spawn: no ship is drawn in this frame.
    EXPECT_EQ(game.flameDrawn, 4.5);
    EXPECT_EQ(game.shipsLeft, 2);
    EXPECT_EQ(game.hyperTimer, 0);
    EXPECT_TRUE(ScreenIsBlack());
}

TEST_F(ShipFlightTest, WaitingShipIsPlacedOnEveryFrameAndUsesNoShip) {
    // A timer above 0 means the saucer is in play, which keeps the ship waiting.
    game.saucerTimer = 1;
    for (int frame = 0; frame < 3; ++frame) {
        // The fields are spoilt again in each pass, so a placement done just once at the start of
        // the wait would be noticed.
        game.shipX = 5;
        game.shipVY = 2;
        game.shipAngle = 0.5;
        game.shipSin = 0.25;
        game.flameFlicker = 0;
        UpdateShip();
        EXPECT_TRUE(game.shipAbsent);
        EXPECT_EQ(game.shipX, 320);
        EXPECT_EQ(game.shipVY, 0);
        EXPECT_EQ(game.shipAngle, 1.57);
        EXPECT_EQ(game.shipSin, 1);
        EXPECT_EQ(game.flameFlicker, 1);
        EXPECT_EQ(game.shipsLeft, 3);
    }
    // At 0 the saucer no longer blocks the way. The reserve drops in the frame in which the ship
    // comes into play, not during the wait.
    game.saucerTimer = 0;
    UpdateShip();
    EXPECT_FALSE(game.shipAbsent);
    EXPECT_EQ(game.shipsLeft, 2);
    EXPECT_TRUE(ScreenIsBlack());
}

struct Boulder {
    // In half-pixels the spawn point (320, 240) is (640, 480). Slots count from 1.
    int16_t slot, size, x, y;  // x and y in half-pixels
};

// One state of the field and whether the waiting ship may enter it. The fields for boulders,
// saucer and bullets are independent, so a row can test one obstacle alone or force the ship past
// several.
struct SpawnCase {
    const char* what;
    int16_t boulderCount;
    std::vector<Boulder> boulders;
    int16_t saucerTimer;
    bool saucerBullet;
    bool playerBullets;
    bool nextShipKey;
    bool spawns;
};

// A boulder blocks when its x lies strictly between 320 and 960 and its y strictly between 220 and
// 760, in half-pixels. That is 160 to 480 by 110 to 380 in pixels, so the area reaches further
// below the centre than above it. The limits stay the same for sizes 1, 2 and 3; a size of 0 or
// less marks a slot that does not count.
const SpawnCase kSpawnCases[] = {
    {"empty field", -100, {}, -1000, false, false, false, true},
    {"boulder on the spawn point", 1, {{1, 1, 640, 480}}, -1000, false, false, false, false},
    {"left edge of the area is outside", 1, {{1, 1, 320, 480}}, -1000, false, false, false, true},
    {"just inside the left edge", 1, {{1, 1, 321, 480}}, -1000, false, false, false, false},
    {"right edge is outside", 1, {{1, 2, 960, 480}}, -1000, false, false, false, true},
    {"just inside the right edge", 1, {{1, 2, 959, 480}}, -1000, false, false, false, false},
    {"top edge is outside", 1, {{1, 3, 640, 220}}, -1000, false, false, false, true},
    {"just inside the top edge", 1, {{1, 3, 640, 221}}, -1000, false, false, false, false},
    {"bottom edge is outside", 1, {{1, 1, 640, 760}}, -1000, false, false, false, true},
    {"just inside the bottom edge", 1, {{1, 1, 640, 759}}, -1000, false, false, false, false},
    {"inside corner", 1, {{1, 1, 321, 759}}, -1000, false, false, false, false},
    {"empty slot never blocks", 1, {{1, 0, 640, 480}}, -1000, false, false, false, true},
    {"negative size never blocks", 1, {{1, -1, 640, 480}}, -1000, false, false, false, true},
    {"every slot is examined",
     3,
     {{1, 1, 100, 100}, {2, 0, 640, 480}, {3, 3, 500, 300}},
     -1000,
     false,
     false,
     false,
     false},
    {"slots above the count are ignored",
     2,
     {{1, 1, 100, 100}, {3, 1, 640, 480}},
     -1000,
     false,
     false,
     false,
     true},
    {"count 0 examines nothing", 0, {{1, 1, 640, 480}}, -1000, false, false, false, true},
    {"count -100 examines nothing", -100, {{1, 1, 640, 480}}, -1000, false, false, false, true},
    {"saucer in play", -100, {}, 1, false, false, false, false},
    {"saucer ready but not in play", -100, {}, 0, false, false, false, true},
    {"saucer bullet in flight", -100, {}, -500, true, false, false, false},
    {"player bullets do not matter", -100, {}, -500, false, true, false, true},
    {"forced past a boulder", 1, {{1, 1, 640, 480}}, -1000, false, false, true, true},
    {"forced past the saucer and its bullet", 1, {{1, 1, 640, 480}}, 1, true, false, true, true},
};

class ShipFlightSpawnTest : public ShipFlightTest,
                            public ::testing::WithParamInterface<SpawnCase> {};

TEST_P(ShipFlightSpawnTest, SpawnsOnlyWhenTheWayIsClearOrForced) {
    const SpawnCase& c = GetParam();
    game.boulderCount = c.boulderCount;
    // The boulders go straight into their slots, whatever the count says, so a row can place one
    // beyond the count and check that it is ignored.
    for (const Boulder& b : c.boulders) {
        game.boulderSize[b.slot] = b.size;
        game.boulderX[b.slot] = b.x;
        game.boulderY[b.slot] = b.y;
    }
    game.saucerTimer = c.saucerTimer;
    // Slot 5 holds the saucer's bullet and slots 1 to 4 the player's. The saucer's bullet keeps
    // the ship waiting; the player's do not.
    game.bulletLive[5] = c.saucerBullet;
    for (int slot = 1; slot <= 4; ++slot) {
        game.bulletLive[slot] = c.playerBullets;
    }
    if (c.nextShipKey) {
        Press(kNextShipKey);
    }
    UpdateShip();
    EXPECT_EQ(game.shipAbsent, !c.spawns) << c.what;
    EXPECT_EQ(game.shipsLeft, c.spawns ? 2 : 3) << c.what;
    // The position is checked for both outcomes because a waiting ship is placed in the centre
    // too.
    EXPECT_EQ(game.shipX, 320) << c.what;
    EXPECT_EQ(game.shipY, 240) << c.what;
}

INSTANTIATE_TEST_SUITE_P(, ShipFlightSpawnTest, ::testing::ValuesIn(kSpawnCases),
                         [](const auto& info) { return CaseName(info.param.what); });

TEST_F(ShipFlightTest, SpawnErasesTheIconOfTheShipItUses) {
    for (const int16_t reserve : {3, 1}) {
        ClearDevice();
        // The first pass brings the ship into play, so the second has to make it absent again
        // before it can spawn.
        game.shipAbsent = true;
        game.shipsLeft = reserve;
        SetColor(15);
        for (int16_t k = 1; k < reserve; ++k) {
            DrawShipIcon(static_cast<int16_t>(14 * k), 0);
        }
        // The picture is taken before the last icon is added, so it shows what must remain. With a
        // reserve of 3, icons at 14 and 28 stay and the one at 42 goes; with 1, the screen ends
        // black.
        const Screen remaining = Snapshot();
        DrawShipIcon(static_cast<int16_t>(14 * reserve), 0);
        UpdateShip();
        EXPECT_EQ(game.shipsLeft, reserve - 1);
        EXPECT_TRUE(Snapshot() == remaining) << "reserve " << reserve;
    }
}

// ------------------------------------------------------------ hyperspace

struct Reentry {
    int x, y;
    bool blowsUp;
};

// What the three draws of a re-entry give after `skip` earlier draws.
Reentry ReentryAfter(int skip) {
    // Restarting the generator makes the draws repeatable, so the test can foretell the re-entry
    // and then replay the same sequence for the ship. Both sides must ask for the numbers in the
    // order x, y, explosion, as a swapped or additional draw would change the result.
    Randomize();
    for (int i = 0; i < skip; ++i) {
        // The value is thrown away; the call serves to move the sequence on by one draw.
        Random(1);
    }
    Reentry r{};
    r.x = Random(600) + 20;
    r.y = Random(440) + 20;
    r.blowsUp = Random(3) == 0;
    return r;
}

// The number of earlier draws after which a re-entry does or does not blow up.
int SkipFor(bool blowsUp) {
    // Tries 0, 1, 2 and so on, restarting the sequence in each try. There is no upper limit, so
    // the loop ends when the wanted outcome turns up. The generator is left moved on, and the
    // caller has to restart it before replaying.
    for (int skip = 0;; ++skip) {
        if (ReentryAfter(skip).blowsUp == blowsUp) {
            return skip;
        }
    }
}

class ShipFlightHyperspaceTest : public ShipFlightTest,
                                 public ::testing::WithParamInterface<bool> {};

TEST_P(ShipFlightHyperspaceTest, AbsentForFiftyFramesThenReentersAtRandom) {
    const bool blowsUp = GetParam();
    Spawn();
    Press(kThrustKey);
    Press(kLeftKey);
    // Eight frames of thrust and left turn give a flame of 4 and an angle of about 1.97. Both
    // differ from the spawn values, so the checks below can tell a kept heading and flame from
    // reset ones.
    for (int frame = 0; frame < 8; ++frame) {
        UpdateShip();
    }
    Release(kThrustKey);
    Release(kLeftKey);
    Press(kHyperspaceKey);  // the main loop reads it; held on, it changes nothing here
    const double angle = game.shipAngle;
    const double sin = game.shipSin;
    const double cos = game.shipCos;
    const double flame = game.flameLength;
    ASSERT_GT(flame, 0);
    // Marker values: a quiet re-entry must leave them alone, while one that blows up replaces them
    // with effect 10 and timer 0.
    game.soundEffect = 2;
    game.soundTimer = 5;

    // The main loop's jump: erase with the drawing's arguments, then 50 frames away.
    SetColor(0);
    DrawShip(game.shipX, game.shipY, game.flameLength);
    game.hyperTimer = 50;
    game.shipAbsent = true;
    ASSERT_TRUE(ScreenIsBlack());

    const int skip = SkipFor(blowsUp);
    const Reentry expected = ReentryAfter(skip);
    // The generator is put back to the point the prediction was made from. The 49 frames of
    // waiting must use no random numbers, or the ship would come back somewhere else.
    Randomize();
    for (int i = 0; i < skip; ++i) {
        Random(1);
    }
    // These 49 updates take the timer from 50 down to 1, with the ship still absent; the update
    // after the loop brings it back.
    for (int frame = 1; frame < 50; ++frame) {
        UpdateShip();
        ASSERT_TRUE(game.shipAbsent) << "frame " << frame;
        ASSERT_EQ(game.hyperTimer, 50 - frame);
    }
    // Noted just before the re-entry frame, which must not change it, because that frame draws
    // nothing.
    const double flameDrawn = game.flameDrawn;
    UpdateShip();
    EXPECT_FALSE(game.shipAbsent);
    EXPECT_EQ(game.hyperTimer, 0);
    EXPECT_EQ(game.shipX, expected.x);
    EXPECT_EQ(game.shipY, expected.y);
    EXPECT_EQ(game.shipVX, 0);
    EXPECT_EQ(game.shipVY, 0);
    EXPECT_EQ(game.flameFlicker, 1);
    // Re-entry keeps the heading and the flame length, unlike a spawn, which turns the nose up
    // again. Position, speed and flicker counter are set anew.
    EXPECT_EQ(game.shipAngle, angle);
    EXPECT_EQ(game.shipSin, sin);
    EXPECT_EQ(game.shipCos, cos);
    EXPECT_EQ(game.flameLength, flame);
    EXPECT_EQ(game.flameDrawn, flameDrawn);
    // Coming back from hyperspace takes no ship from the reserve.
    EXPECT_EQ(game.shipsLeft, 2);
    EXPECT_EQ(game.shipExplosion, blowsUp ? 1 : 0);
    EXPECT_EQ(game.soundEffect, blowsUp ? 10 : 2);
    EXPECT_EQ(game.soundTimer, blowsUp ? 0 : 5);
    EXPECT_TRUE(ScreenIsBlack());

    // Drawn again in the next frame, where it re-entered, at rest.
    UpdateShip();
    EXPECT_EQ(game.shipX, expected.x);
    EXPECT_EQ(game.shipY, expected.y);
    // An explosion begun on re-entry advances in the next frame from 1 to 2.
    EXPECT_EQ(game.shipExplosion, blowsUp ? 2 : 0);
    EXPECT_GT(LitPixels(), 0);
    EXPECT_TRUE(ScreenShowsOnlyTheShip());
}

INSTANTIATE_TEST_SUITE_P(, ShipFlightHyperspaceTest, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "BlowsUp" : "ComesBackWhole");
});

// ------------------------------------------------------------ thrust and drag

TEST_F(ShipFlightTest, OneFrameOfThrustFromRest) {
    Spawn();
    Press(kThrustKey);
    UpdateShip();
    EXPECT_EQ(game.shipVX, 0);
    // Thrust adds 0.05 upwards, and drag then keeps 1 - 0.003 - 0.0005 * 0.05 * 0.05 = 0.99699875
    // of it, which gives 0.0498499375. The ship moves by this reduced speed in the same frame.
    EXPECT_DOUBLE_EQ(game.shipVY, -0.0498499375);
    EXPECT_DOUBLE_EQ(game.shipDrag, 0.0025 * 0.0005);
    EXPECT_DOUBLE_EQ(game.shipY, 240 - 0.0498499375);
    EXPECT_EQ(game.shipX, 320);
    EXPECT_EQ(game.flameLength, 0.5);
    EXPECT_EQ(game.flameDrawn, 0.5);
    EXPECT_EQ(game.soundEffect, 1);
    EXPECT_EQ(game.soundTimer, 1);
}

TEST_F(ShipFlightTest, ThrustLeavesARunningSoundAlone) {
    Spawn();
    // Any sound other than the thrust sound will do here; with its timer still running, thrust
    // must replace neither value.
    game.soundEffect = 3;
    game.soundTimer = 7;
    Press(kThrustKey);
    UpdateShip();
    EXPECT_EQ(game.soundEffect, 3);
    EXPECT_EQ(game.soundTimer, 7);
}

TEST_F(ShipFlightTest, ThrustSteersWithThePreviousFramesHeading) {
    Spawn();
    Press(kThrustKey);
    Press(kLeftKey);
    UpdateShip();
    EXPECT_EQ(game.shipVX, 0);  // the turn to 1.62 came after the thrust
    EXPECT_DOUBLE_EQ(game.shipAngle, 1.62);
    // Exact equality works because the angle here is the same floating-point sum as the ship's
    // own. Writing 1.62 could differ in the last bits.
    EXPECT_EQ(game.shipSin, ExactSin(1.57 + 0.05));
    EXPECT_EQ(game.shipCos, ExactCos(1.57 + 0.05));
    UpdateShip();
    EXPECT_LT(game.shipVX, 0);  // nose turned left of up: the push goes left
}

TEST_F(ShipFlightTest, DragTakesOneTermForBothAxes) {
    Spawn();
    game.shipVX = 3;
    game.shipVY = -4;
    UpdateShip();
    // The drag term is 0.0005 times the squared speed: 0.0005 * (9 + 16) = 0.0125. Together with
    // the fixed 0.003 this leaves 0.9845 of both components, so drag slows the ship without
    // bending its path.
    EXPECT_DOUBLE_EQ(game.shipDrag, 0.0125);
    EXPECT_DOUBLE_EQ(game.shipVX, 3 * 0.9845);
    EXPECT_DOUBLE_EQ(game.shipVY, -4 * 0.9845);
    EXPECT_DOUBLE_EQ(game.shipX, 320 + 3 * 0.9845);
    EXPECT_DOUBLE_EQ(game.shipY, 240 - 4 * 0.9845);
}

TEST_F(ShipFlightTest, SpeedUnderThrustAndWhileCoasting) {
    Spawn();
    Press(kThrustKey);
    for (int frame = 0; frame < 100; ++frame) {
        UpdateShip();
    }
    EXPECT_NEAR(std::hypot(game.shipVX, game.shipVY), 3.5585, 0.0005);
    // After 5000 frames in all, thrust and drag balance. At 4.16205 the push raises the speed to
    // 4.21205, and drag keeps about 0.98813 of that, which is 4.16205 again.
    for (int frame = 0; frame < 4900; ++frame) {
        UpdateShip();
    }
    EXPECT_NEAR(std::hypot(game.shipVX, game.shipVY), 4.16205, 0.0005);
    Release(kThrustKey);
    // Coasting starts from a set speed along x. The first frame keeps 0.9845 of 5, or 4.9225, and
    // the loss shrinks as the ship slows.
    game.shipVX = 5;
    game.shipVY = 0;
    for (int frame = 0; frame < 100; ++frame) {
        UpdateShip();
    }
    EXPECT_NEAR(game.shipVX, 2.17152, 0.0005);
    EXPECT_EQ(game.shipVY, 0);
}

TEST_F(ShipFlightTest, FlameGrowsToTenAndDropsWhenThrustStops) {
    Spawn();
    Press(kThrustKey);
    for (int frame = 1; frame <= 25; ++frame) {
        UpdateShip();
        // The flame gains 0.5 a frame and reaches 10 in frame 20; the last five frames show that
        // it stays there. Releasing the key drops it to 0 at once instead of shrinking it.
        EXPECT_EQ(game.flameLength, frame < 20 ? 0.5 * frame : 10) << "frame " << frame;
        EXPECT_EQ(game.flameDrawn, game.flameLength);
    }
    Release(kThrustKey);
    UpdateShip();
    EXPECT_EQ(game.flameLength, 0);
    EXPECT_EQ(game.flameDrawn, 0);
}

// ------------------------------------------------------------ wrap

struct WrapCase {
    // The start is set after the spawn, and the expected place is the one after a single update,
    // drag, move and wrap included.
    double x, y, vx, vy;
    double expectX, expectY;
};

// The field runs from -20 to 660 across and from -20 to 500 down, so a wrap shifts by 680 or 520.
// Standing exactly on an edge does not wrap: 660 stays, while 660.01 becomes -19.99. The two axes
// wrap independently.
const WrapCase kWrapCases[] = {
    {660, 240, 0, 0, 660, 240},
    {660.01, 240, 0, 0, -19.99, 240},
    {-20, 240, 0, 0, -20, 240},
    {-20.01, 240, 0, 0, 659.99, 240},
    {320, 500, 0, 0, 320, 500},
    {320, 500.01, 0, 0, 320, -19.99},
    {320, -20, 0, 0, 320, -20},
    {320, -20.01, 0, 0, 320, 499.99},
    {660.01, -20.01, 0, 0, -19.99, 499.99},
    // The move comes first: at (1, 1) pixels per frame the drag keeps 0.996 of it.
    {659.5, 499.5, 1, 1, 659.5 + 0.996 - 680, 499.5 + 0.996 - 520},
    {-19.5, -19.5, -1, -1, -19.5 - 0.996 + 680, -19.5 - 0.996 + 520},
};

class ShipFlightWrapTest : public ShipFlightTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(ShipFlightWrapTest, WrapsOnlyBeyondTheFieldsEdges) {
    const WrapCase c = GetParam();
    Spawn();
    game.shipX = c.x;
    game.shipY = c.y;
    game.shipVX = c.vx;
    game.shipVY = c.vy;
    UpdateShip();
    // Shifting by 680 or 520 can leave a small floating-point error, so the comparison allows a
    // tiny tolerance.
    EXPECT_NEAR(game.shipX, c.expectX, 1e-9) << "from " << c.x;
    EXPECT_NEAR(game.shipY, c.expectY, 1e-9) << "from " << c.y;
}

INSTANTIATE_TEST_SUITE_P(, ShipFlightWrapTest, ::testing::ValuesIn(kWrapCases),
                         [](const auto& info) {
                             const WrapCase& c = info.param;
                             std::string name = "FromX" + Spelt(c.x) + "Y" + Spelt(c.y);
                             if (c.vx != 0 || c.vy != 0) {
                                 name += "MovingX" + Spelt(c.vx) + "Y" + Spelt(c.vy);
                             }
                             return name;
                         });

// ------------------------------------------------------------ turning

struct TurnCase {
    const char* what;
    double angle;
    bool left, right;
    int16_t explosion;
    double expectAngle;
};

const TurnCase kTurnCases[] = {
    {"left", 1.0, true, false, 0, 1.05},
    {"right", 1.0, false, true, 0, 0.95},
    {"both keys cancel", 1.0, true, true, 0, 1.0},
    {"left past the full turn", 6.25, true, false, 0, 0.016815},
    {"left onto exactly the full turn", 6.233185, true, false, 0, 6.283185},
    {"right below 0", 0.01, false, true, 0, 6.243185},
    {"right onto exactly 0", 0.05, false, true, 0, 0.0},
    {"both at the top: wrapped up, then back", 6.25, true, true, 0, 6.25},
    {"none while exploding", 1.0, true, true, 40, 1.0},
};

class ShipFlightTurnTest : public ShipFlightTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(ShipFlightTurnTest, TurnsByAFixedStepWithinOneFullTurn) {
    const TurnCase& c = GetParam();
    Spawn();
    game.shipAngle = c.angle;
    game.shipExplosion = c.explosion;
    if (c.left) {
        Press(kLeftKey);
    }
    if (c.right) {
        Press(kRightKey);
    }
    UpdateShip();
    EXPECT_NEAR(game.shipAngle, c.expectAngle, 1e-12) << c.what;
    // The angle was set by hand, so the sine and cosine from the spawn no longer fit it. The
    // update must bring them in line with the final angle, even in the rows where the angle ends
    // unchanged.
    EXPECT_EQ(game.shipSin, ExactSin(game.shipAngle)) << c.what;
    EXPECT_EQ(game.shipCos, ExactCos(game.shipAngle)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(, ShipFlightTurnTest, ::testing::ValuesIn(kTurnCases),
                         [](const auto& info) { return CaseName(info.param.what); });

TEST_F(ShipFlightTest, FullTurnAndZeroAreKeptExactly) {
    Spawn();
    game.shipAngle = 6.233185;
    // Confirms that the floating-point sum hits the limit exactly. Otherwise the check below would
    // not test the boundary, where the angle must stay and not wrap to 0.
    ASSERT_EQ(game.shipAngle + 0.05, 6.283185);  // the sum lands on the full turn
    Press(kLeftKey);
    UpdateShip();
    EXPECT_EQ(game.shipAngle, 6.283185);
    Release(kLeftKey);
    // Going down, 0.05 - 0.05 is exactly 0, which is not below 0 and so must not jump up to the
    // full turn.
    game.shipAngle = 0.05;
    Press(kRightKey);
    UpdateShip();
    EXPECT_EQ(game.shipAngle, 0.0);
}

// ------------------------------------------------------------ explosion

class ShipFlightExplosionTest : public ShipFlightTest,
                                public ::testing::WithParamInterface<int16_t> {};

TEST_P(ShipFlightExplosionTest, RunsTo120ThenLeavesTheFieldEmpty) {
    const int16_t reserve = GetParam();
    Spawn();
    // Set after the spawn, which takes a ship of its own and would lower the number under test.
    game.shipsLeft = reserve;
    Press(kThrustKey);
    UpdateShip();
    // A collision erases the ship and starts the explosion.
    SetColor(0);
    // The thrust frame drew the ship with a flame of 0.5, so the same length is needed to erase
    // it. The counter stands at 3 here, and the flame is therefore covered as well.
    DrawShip(game.shipX, game.shipY, game.flameLength);
    game.shipExplosion = 1;
    game.shipVX = 1;
    game.shipVY = 0;
    Press(kLeftKey);  // thrust and turns are held throughout
    const double angle = game.shipAngle;
    // The explosion was set to 1 by hand, so the first update shows 2 and the 118th shows 119. The
    // ship counts as present all this time, though thrust and turning have no effect.
    for (int16_t frame = 2; frame <= 119; ++frame) {
        const double vx = game.shipVX;
        UpdateShip();
        ASSERT_EQ(game.shipExplosion, frame);
        ASSERT_FALSE(game.shipAbsent);
        ASSERT_EQ(game.flameLength, 0);
        ASSERT_EQ(game.shipAngle, angle);
        ASSERT_LT(game.shipVX, vx);  // drifting under drag, no thrust
        ASSERT_GT(LitPixels(), 0);
        ASSERT_TRUE(ScreenShowsOnlyTheShip()) << "counter " << frame;
    }
    // Kept from before the final update, to show that the wreck still moves in the frame that ends
    // it.
    const double x = game.shipX;
    UpdateShip();
    EXPECT_EQ(game.shipExplosion, 0);
    EXPECT_TRUE(game.shipAbsent);
    // The end of the last ship takes the reserve from 0 to -1. With ships left the number stays as
    // it is, since the next spawn is what uses one.
    EXPECT_EQ(game.shipsLeft, reserve == 0 ? -1 : reserve);
    EXPECT_GT(game.shipX, x);  // it still moved in its last frame
    // The counter is back to 0 before the turns: the last frame turns the wreck.
    EXPECT_DOUBLE_EQ(game.shipAngle, angle + 0.05);
    // The final update erases the last picture of the wreck and draws nothing new.
    EXPECT_TRUE(ScreenIsBlack());
}

INSTANTIATE_TEST_SUITE_P(, ShipFlightExplosionTest, ::testing::Values(0, 1, 2),
                         [](const auto& info) {
                             return std::to_string(info.param) + "ShipsInReserve";
                         });

// ------------------------------------------------------------ the screen

TEST_F(ShipFlightTest, EachFrameLeavesOnlyTheShipOnScreen) {
    Spawn();
    Press(kThrustKey);
    Press(kLeftKey);
    // After a spawn the counter is 1: the draws see 2, 0, 2, ... so the flame
    // shows on every other frame, from the first.
    for (int frame = 1; frame <= 60; ++frame) {
        // An update in flight erases and then draws, which moves the flicker counter by two, so
        // the draws see either 2 or 0 and the erasing passes 1 or 3. A single additional call to
        // DrawShip between frames would upset this pairing.
        UpdateShip();
        bool flameShown = false;
        ASSERT_TRUE(ScreenShowsOnlyTheShip(&flameShown)) << "frame " << frame;
        EXPECT_EQ(flameShown, frame % 2 == 1) << "frame " << frame;
    }
    Release(kThrustKey);
    Release(kLeftKey);
    Press(kRightKey);
    // A high speed moves the old and new pictures well apart, and the held right key changes the
    // heading too, so erasing with anything but the previous frame's values would leave pixels
    // behind.
    game.shipVX = 9;
    game.shipVY = -7;
    for (int frame = 1; frame <= 120; ++frame) {  // across an edge
        UpdateShip();
        // Starts as true, so the check below passes only if the helper really reports a missing
        // flame.
        bool flameShown = true;
        ASSERT_TRUE(ScreenShowsOnlyTheShip(&flameShown)) << "coasting frame " << frame;
        EXPECT_FALSE(flameShown);
    }
    SetColor(0);
    // One more erase with the present values must empty the screen, which confirms that no remains
    // have gathered over the whole flight.
    DrawShip(game.shipX, game.shipY, game.flameLength);
    EXPECT_TRUE(ScreenIsBlack());
}

}  // namespace

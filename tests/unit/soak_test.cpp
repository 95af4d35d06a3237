// A long run of the whole program on the headless machine with random key input:
// every control, hyperspace, the colour and sound keys, games ended with Escape or
// by losing the last ship and started again, half of them from a later wave. After
// every frame the game state record must still keep the promises its fields make.
//
// ZADER_SOAK_FRAMES sets the length (default 20000 frames), ZADER_SOAK_SEED the seed
// of both the key presses and the game's own generator (default 1).

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "base/game_state.h"
#include "input/keyboard.h"
#include "machine/driver.h"
#include "machine/machine.h"
#include "platform/runtime.h"
#include "platform/wait.h"
#include "shell/zader.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kDefaultFrames = 20000;

// Thrown from the frame end to stop the program: the run is complete, or a field
// has broken its promise (then `failure` says which, where and with what value).
struct SoakStop {
    std::string failure;
};

uint64_t EnvNumber(const char* name, uint64_t fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') {
        return fallback;
    }
    return std::strtoull(text, nullptr, 10);
}

// What the run went through, so that a pass says how much it covered.
struct SoakStats {
    int gamesStarted = 0;
    int escapesInPlay = 0;
    int highestLevel = 0;
    int wavesCleared = 0;
    int mostBoulders = 0;
    int saucerFrames = 0;
    int largeSaucerFrames = 0;
    int smallSaucerFrames = 0;
    int hyperspaceJumps = 0;
    int hyperspaceDeaths = 0;
    int explosions = 0;
    std::string highScore = "0000000";
    uint64_t playFrames = 0;
    uint64_t gameOverFrames = 0;
};

class SoakDriver : public MachineDriver {
public:
    SoakDriver(uint64_t frames, uint32_t seed) : frames_(frames), seed_(seed), keys_(seed) {}

    void OnFrameEnd() override {
        ++frame_;
        CheckInvariants();
        const bool newGame = CurrentPhase() == Phase::Play && lastPhase_ != Phase::Play;
        Count();
        if (newGame && Chance(1, 2)) {
            // Half the games start at a later wave (the first wave starts 200 frames
            // in, from this level): up to eight boulders of 32 pieces, small saucers.
            game.level = static_cast<int16_t>(std::uniform_int_distribution<int>(2, 20)(keys_));
        }
        if (frame_ >= frames_) {
            throw SoakStop{};
        }
        PressKeys();
    }

    // The help screen is never opened (F1 is not among the keys), but a key wait
    // must not block the run if one ever comes: Escape leaves every key wait.
    void OnWait(WaitReason reason) override {
        if (reason == WaitReason::Key) {
            HeadlessKey(kKeyEscape, !keyDown[kKeyEscape]);
        }
    }

    const SoakStats& Stats() const { return stats_; }
    uint64_t Frame() const { return frame_; }

private:
    // A field or element and the range the record promises for it.
    struct Range {
        std::string name;
        double value;
        double low, high;
    };

    // Every field whose range the record promises, checked after every frame: the
    // plain ranges as a table, the promises that depend on other fields as code.
    void CheckInvariants() {
        std::ostringstream faults;
        auto fault = [&](const std::string& field, double value) {
            faults << "seed " << seed_ << ", frame " << frame_ << " (" << PhaseName(CurrentPhase())
                   << "): " << field << " = " << value << "\n";
        };

        std::vector<Range> ranges = {
            {"saucerTimer", double(game.saucerTimer), -32768, 1},
            {"saucerY", double(game.saucerY), 19, 461},
            {"saucerSize", double(game.saucerSize), 1, 2},
            {"boulderCount (at most eight large boulders split to the end)",
             double(game.boulderCount), -32768, 32},
            {"flameLength", game.flameLength, 0.0, 10.0},
            {"debrisNext", double(game.debrisNext), 0, kDebrisParticles - 1},
            {"flameFlicker", double(game.flameFlicker), 0, 3},
            {"shipExplosion", double(game.shipExplosion), 0, 119},
            {"hyperTimer", double(game.hyperTimer), 0, 50},
            {"shipsLeft", double(game.shipsLeft), -1, 32767},
            {"shipX", game.shipX, -20.0, 660.0},
            {"shipY", game.shipY, -20.0, 500.0},
            {"shipAngle", game.shipAngle, 0.0, 6.283185},
            {"hudDigit", double(game.hudDigit), 0, 7},
        };
        for (int i = 1; i <= 7; ++i) {
            ranges.push_back({"score[" + std::to_string(i) + "]", double(game.score[i]), 0, 9});
            ranges.push_back(
                {"highScore[" + std::to_string(i) + "]", double(game.highScore[i]), 0, 9});
        }
        for (int i = 1; i <= game.boulderCount && i <= kBoulderSlots; ++i) {
            const std::string index = "[" + std::to_string(i) + "]";
            ranges.push_back({"boulderSize" + index, double(game.boulderSize[i]), 0, 3});
            ranges.push_back({"boulderX" + index, double(game.boulderX[i]), -20, 1310});
            // The y wrap is at 1020, not at 1000: 1001 to 1019 are taken out of the
            // field by the first y test and put back by the second.
            ranges.push_back({"boulderY" + index, double(game.boulderY[i]), -20, 1019});
        }
        for (const Range& range : ranges) {
            if (!(range.value >= range.low && range.value <= range.high)) {  // NaN fails too
                fault(range.name, range.value);
            }
        }

        int live = 0;
        for (int i = 1; i <= 4; ++i) {
            live += game.bulletLive[i] ? 1 : 0;
        }
        if (game.playerBullets != live) {
            fault("playerBullets (live player slots " + std::to_string(live) + ")",
                  game.playerBullets);
        }
        // In play the saucer crosses -20..660 or has just been removed to 700;
        // otherwise it waits at the start point of its next crossing (or at 700
        // after a new game).
        const bool crossing = game.saucerX >= -20 && game.saucerX <= 660;
        if (game.saucerTimer == 1 && !crossing && game.saucerX != 700) {
            fault("saucerX while saucerTimer is 1", game.saucerX);
        }
        if (game.saucerTimer <= 0 && game.saucerX != -20 && game.saucerX != 600 &&
            game.saucerX != 700) {
            fault("saucerX while saucerTimer is " + std::to_string(game.saucerTimer), game.saucerX);
        }
        if (game.flameLength * 2.0 != std::floor(game.flameLength * 2.0)) {
            fault("flameLength (in half pixels)", game.flameLength);
        }
        if (game.debrisNext % 8 != 0) {
            fault("debrisNext (a whole burst of eight)", game.debrisNext);
        }
        // A spawn sets the heading 1.57 with the sine and cosine of nose up (1 and 0),
        // which agree to within 0.0008; a turn of 0.05 would show far more.
        constexpr double kSpawnSlack = 1e-3;
        if (!game.shipAbsent &&
            (std::fabs(game.shipSin - std::sin(game.shipAngle)) > kSpawnSlack ||
             std::fabs(game.shipCos - std::cos(game.shipAngle)) > kSpawnSlack)) {
            fault("shipSin/shipCos against shipAngle " + std::to_string(game.shipAngle),
                  game.shipSin);
        }
        const int16_t effect = game.soundEffect;
        if (effect != 0 && effect != 1 && effect != 2 && effect != 3 && effect != 7 &&
            effect != 8 && effect != 10) {
            fault("soundEffect", effect);
        }
        if (!faults.str().empty()) {
            throw SoakStop{faults.str()};
        }
    }

    void Count() {
        const Phase phase = CurrentPhase();
        if (phase == Phase::Play) {
            ++stats_.playFrames;
        } else if (phase == Phase::GameOver) {
            ++stats_.gameOverFrames;
        }
        if (phase == Phase::Play && lastPhase_ != Phase::Play) {
            ++stats_.gamesStarted;
        }
        lastPhase_ = phase;
        std::string high;
        for (int i = 1; i <= 7; ++i) {
            high.push_back(static_cast<char>('0' + game.highScore[i] % 10));
        }
        stats_.highScore = std::max(stats_.highScore, high);
        stats_.highestLevel = std::max<int>(stats_.highestLevel, game.level);
        stats_.wavesCleared += game.level == lastLevel_ + 1 ? 1 : 0;
        lastLevel_ = game.level;
        stats_.mostBoulders = std::max<int>(stats_.mostBoulders, game.boulderCount);
        stats_.saucerFrames += game.saucerTimer == 1 ? 1 : 0;
        if (game.saucerTimer == 1) {
            (game.saucerSize == 1 ? stats_.largeSaucerFrames : stats_.smallSaucerFrames) += 1;
        }
        // One re-entry in three destroys the ship.
        stats_.hyperspaceDeaths +=
            lastHyperTimer_ == 1 && game.hyperTimer == 0 && game.shipExplosion > 0 ? 1 : 0;
        stats_.hyperspaceJumps += game.hyperTimer > 0 && lastHyperTimer_ == 0 ? 1 : 0;
        stats_.explosions += game.shipExplosion > 0 && lastExplosion_ == 0 ? 1 : 0;
        lastHyperTimer_ = game.hyperTimer;
        lastExplosion_ = game.shipExplosion;
    }

    // The turning and thrust keys are held for stretches, as a player holds them;
    // fire is tapped often (each shot needs a fresh press); hyperspace, the new ship
    // and the colour and sound keys are tapped now and then. Escape ends a game now
    // and then; in the game-over loop it would end the program, so it is let go
    // there before the loop looks at it, and the new-game key starts the next game.
    void PressKeys() {
        for (uint8_t code : tapped_) {
            HeadlessKey(code, false);
        }
        tapped_.clear();
        const Phase phase = CurrentPhase();
        if (phase == Phase::Play && Chance(1, 20000)) {
            Tap(kKeyEscape);
            ++stats_.escapesInPlay;
            return;
        }
        // Stretches of aimed play, in which the ship turns towards the nearest
        // boulder and jumps away from one about to hit, alternate with stretches of
        // aimless turning: aimed play scores and lasts, aimless play dies often.
        if (frame_ % 2000 == 0) {
            aiming_ = Chance(2, 3);
        }
        if (aiming_ && !Chance(1, 10)) {
            AimAtNearestBoulder();
            if (danger_ && Chance(1, 2)) {
                Tap(game.keyHyperspace);  // a boulder is about to hit: jump
            }
        } else {
            for (uint8_t code : {game.keyRotateLeft, game.keyRotateRight}) {
                if (Chance(1, 40)) {
                    Toggle(code);
                }
            }
        }
        // Short bursts of thrust: a ship that flies about a lot soon meets a boulder.
        if (Chance(1, keyDown[game.keyThrust] != 0 ? 10 : 300)) {
            Toggle(game.keyThrust);
        }
        struct Tapping {
            uint8_t code;
            int outOf;  // one frame in this many
        };
        const Tapping taps[] = {
            {game.keyFire, 3},
            {game.keyHyperspace, 1500},
            {game.keyNextShip, 5000},
            {game.keyNewGame, phase == Phase::GameOver ? 60 : 5000},
            {kKeyC, 1000},
            {kKeyB, 1000},
            {kKeyS, 2000},
        };
        for (const Tapping& tap : taps) {
            if (Chance(1, tap.outOf)) {
                Tap(tap.code);
            }
        }
    }

    // Turns towards where the nearest boulder will be when a shot reaches it (the
    // small ones drift faster than a bullet flies, so aiming at them misses).
    void AimAtNearestBoulder() {
        constexpr double kShotSpeed = 2.5;  // pixels per frame, on top of the ship's
        double best = 1e18;
        danger_ = false;
        double bearing = game.shipAngle;
        for (int i = 1; i <= game.boulderCount && i <= kBoulderSlots; ++i) {
            if (game.boulderSize[i] <= 0) {
                continue;
            }
            const double x = game.boulderX[i] / 2.0 - game.shipX;
            const double y = game.boulderY[i] / 2.0 - game.shipY;
            if (x * x + y * y >= best) {
                continue;
            }
            best = x * x + y * y;
            const int radius = game.boulderSize[i] == 1 ? 35 : game.boulderSize[i] == 2 ? 20 : 10;
            danger_ = std::sqrt(best) < radius + 20;
            double dx = x;
            double dy = y;
            for (int pass = 0; pass < 3; ++pass) {
                const double t = std::hypot(dx, dy) / kShotSpeed;
                dx = x + (game.boulderVX[i] / 2.0 - game.shipVX) * t;
                dy = y + (game.boulderVY[i] / 2.0 - game.shipVY) * t;
            }
            bearing = std::atan2(-dy, dx);  // the heading counts counter-clockwise
        }
        const double turn = std::remainder(bearing - game.shipAngle, 2 * M_PI);
        SetKey(game.keyRotateLeft, turn > 0.05);
        SetKey(game.keyRotateRight, turn < -0.05);
    }

    void SetKey(uint8_t code, bool down) {
        if (Usable(code) && (keyDown[code] != 0) != down) {
            HeadlessKey(code, down);
        }
    }

    // A control put on Escape or F1 would stop the run or block it: left alone.
    static bool Usable(uint8_t code) { return code != 0 && code != kKeyEscape && code != kKeyF1; }

    void Toggle(uint8_t code) {
        if (Usable(code)) {
            HeadlessKey(code, keyDown[code] == 0);
        }
    }

    // Down for one frame, let go at the next frame end.
    void Tap(uint8_t code) {
        if ((Usable(code) || code == kKeyEscape) && keyDown[code] == 0) {
            HeadlessKey(code, true);
            tapped_.push_back(code);
        }
    }

    bool Chance(int in, int outOf) {
        return std::uniform_int_distribution<int>(1, outOf)(keys_) <= in;
    }

    static const char* PhaseName(Phase phase) {
        switch (phase) {
            case Phase::Title: return "title";
            case Phase::Play: return "play";
            case Phase::GameOver: return "gameover";
            case Phase::Help: return "help";
        }
        return "?";
    }

    uint64_t frames_;
    uint32_t seed_;
    std::mt19937 keys_;
    uint64_t frame_ = 0;
    Phase lastPhase_ = Phase::Title;
    int16_t lastLevel_ = 0;
    int16_t lastHyperTimer_ = 0;
    int16_t lastExplosion_ = 0;
    SoakStats stats_;
    std::vector<uint8_t> tapped_;
    bool aiming_ = false;
    bool danger_ = false;
};

// The program runs in a directory of its own holding the shipped data files, as
// the installed game does; the test's own directory comes back afterwards.
class SoakDirectory {
public:
    SoakDirectory() : home_(fs::current_path()) {
        dir_ = fs::temp_directory_path() / ("zader-soak-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const fs::path data = fs::path(ZADER_SOURCE_DIR) / "data";
        for (const char* name : {"Colision.tbl", "zaderdata"}) {
            fs::copy_file(data / name, dir_ / name);
        }
        fs::current_path(dir_);
    }
    ~SoakDirectory() {
        fs::current_path(home_);
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

private:
    fs::path home_;
    fs::path dir_;
};

TEST(Soak, RandomKeysKeepEveryFieldInRange) {
    const uint64_t frames = EnvNumber("ZADER_SOAK_FRAMES", kDefaultFrames);
    const uint32_t seed = static_cast<uint32_t>(EnvNumber("ZADER_SOAK_SEED", 1));
    SoakDirectory directory;
    SoakDriver driver(frames, seed);

    ResetMachine();
    ClearGameState();
    ResetHeadless(&driver, static_cast<uint32_t>(seed * 2654435761ull + 360000));
    std::string failure;
    bool stopped = false;
    int exitCode = -1;
    try {
        exitCode = ZaderMain();
    } catch (const SoakStop& stop) {
        stopped = true;
        failure = stop.failure;
    } catch (const ProgramExit& exit) {
        exitCode = exit.code;
    }
    // Leave the machine as the other tests expect to find it.
    ResetMachine();
    ResetHeadless(nullptr, 0);
    ClearGameState();

    ASSERT_TRUE(stopped) << "the program ended by itself with code " << exitCode << " after frame "
                         << driver.Frame() << " (seed " << seed << ")";
    ASSERT_EQ(failure, "") << failure;
    const SoakStats& stats = driver.Stats();
    std::printf(
        "soak: %llu frames (%llu play, %llu game over), seed %u: %d games, "
        "%d ended by Escape, %d waves cleared, level up to %d, up to %d boulder "
        "slots, %d saucer frames (%d large, %d small), %d hyperspace jumps (%d ending in an "
        "explosion), %d ship explosions, high score %s\n",
        static_cast<unsigned long long>(driver.Frame()),
        static_cast<unsigned long long>(stats.playFrames),
        static_cast<unsigned long long>(stats.gameOverFrames), seed, stats.gamesStarted,
        stats.escapesInPlay, stats.wavesCleared, stats.highestLevel, stats.mostBoulders,
        stats.saucerFrames, stats.largeSaucerFrames, stats.smallSaucerFrames, stats.hyperspaceJumps,
        stats.hyperspaceDeaths, stats.explosions, stats.highScore.c_str());
    // A run this long has to have gone where the invariants matter, or it tested
    // little: each of these says what the seed never reached.
    if (frames >= kDefaultFrames) {
        const struct {
            const char* what;
            bool reached;
        } coverage[] = {
            {"a second game", stats.gamesStarted >= 2},
            {"boulder slots beyond 24", stats.mostBoulders > 24},
            {"the large saucer in flight", stats.largeSaucerFrames > 0},
            {"the small saucer in flight", stats.smallSaucerFrames > 0},
            {"a level past the first waves", stats.highestLevel >= 3},
            {"a ship destroyed on its way back from hyperspace", stats.hyperspaceDeaths > 0},
        };
        for (const auto& c : coverage) {
            EXPECT_TRUE(c.reached) << "seed " << seed << " never reached " << c.what;
        }
    }
}

}  // namespace

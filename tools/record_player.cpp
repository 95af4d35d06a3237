// zader-record-player: a scripted player that makes the records of tests/records. It plays
// the game on the headless machine, reading the game's state at every frame end and
// pressing keys as a player would (turning to the nearest boulder or the saucer and
// firing, jumping into hyperspace, a visit to the help screen), and records the session
// exactly as the window records one. Each plan plays until the event it is named for has
// happened, then ends the session with Escape.
//
// usage: zader-record-player PLAN OUT.rec [SEED]
//   PLAN: several-games | saucer-kill | hyperspace-death | extra-ship | help-save | hour |
//         three-hours
//
// Sections: the player | plans | main

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

#include "backends/headless/headless.h"
#include "base/game_state.h"
#include "machine/driver.h"
#include "machine/machine.h"
#include "platform/phase.h"
#include "platform/runtime.h"
#include "session/record.h"
#include "session/runner.h"
#include "session/script.h"
#include "shell/zader.h"

namespace {

// ---------------------------------------------------------------- the player

constexpr uint8_t kLeft = 203;
constexpr uint8_t kRight = 205;
constexpr uint8_t kFire = 57;
constexpr uint8_t kHyperspace = 208;
constexpr uint8_t kNewGame = 28;
constexpr uint8_t kEscape = 1;
constexpr uint8_t kF1 = 59;
constexpr uint8_t kEquals = 13;
constexpr uint8_t kS = 31;
constexpr double kPi = 3.14159265358979323846;
constexpr uint64_t kFirePeriod = 6;  // frames between shots while aimed

enum class Plan {
    SeveralGames,
    SaucerKill,
    HyperspaceDeath,
    ExtraShip,
    HelpSave,
    Hour,
    ThreeHours
};

struct KeyStep {
    uint8_t code;
    bool down;
};

class Player : public MachineDriver {
public:
    explicit Player(Plan plan, uint32_t seed) : plan_(plan), random_(seed) {}

    void OnWait(WaitReason reason) override {
        // The help screen's key wait takes a key after its release: one step a few polls
        // apart, and Escape pressed again until the screen closes.
        if (CurrentPhase() != Phase::Help || reason != WaitReason::Key || ++polls_ % 4 != 0) {
            return;
        }
        if (helpKeys_.empty()) {
            helpKeys_ = {{kEscape, true}, {kEscape, false}};
        }
        const KeyStep step = helpKeys_.front();
        helpKeys_.pop_front();
        DeliverKey(step.code, step.down);
    }

    void OnFrameEnd() override {
        ++frame_;
        const Phase phase = CurrentPhase();
        if (phase == Phase::Play) {
            Play();
        } else if (phase == Phase::GameOver) {
            GameOver();
        }
        Watch();
    }

    bool Done() const { return done_; }
    int Games() const { return games_; }

private:
    void Press(uint8_t code, bool down) {
        if (down != held_[code]) {
            held_[code] = down;
            DeliverKey(code, down);
        }
    }
    void ReleaseAll() {
        for (int code = 0; code < 256; ++code) {
            Press(static_cast<uint8_t>(code), false);
        }
    }
    uint32_t Next() {
        random_ = random_ * 1664525u + 1013904223u;
        return random_ >> 8;
    }

    // Turns toward the nearest boulder, or the saucer while it flies, and fires when the
    // nose points near it.
    void Play() {
        if (!gameStarted_) {
            gameStarted_ = true;
            inGameFrames_ = 0;
        }
        ++inGameFrames_;
        if (Finishing()) {
            ReleaseAll();
            Press(kEscape, (inGameFrames_ & 1) == 0);
            return;
        }
        if (plan_ == Plan::HelpSave && !helped_ && inGameFrames_ == 300) {
            helped_ = true;
            ReleaseAll();  // the help screen waits for every held key to be let go
            Press(kF1, true);
            helpKeys_ = {{kF1, false}, {kEquals, true}, {kEquals, false}, {kS, true},
                         {kS, false},  {kEscape, true}, {kEscape, false}};
            return;
        }
        // More ships a game, so that one game lasts long enough to earn another.
        if (plan_ == Plan::ExtraShip && !helped_ && inGameFrames_ == 100) {
            helped_ = true;
            ReleaseAll();  // the help screen waits for every held key to be let go
            Press(kF1, true);
            helpKeys_ = {{kF1, false}};
            for (int i = 0; i < 40; ++i) {
                helpKeys_.push_back({kEquals, true});
                helpKeys_.push_back({kEquals, false});
            }
            return;
        }
        if (plan_ == Plan::HyperspaceDeath && inGameFrames_ > 250 && inGameFrames_ % 90 == 0) {
            Press(kHyperspace, true);
            return;
        }
        Press(kHyperspace, false);
        double tx = 0;
        double ty = 0;
        double best = 1e18;
        const double sx = game.shipX;
        const double sy = game.shipY;
        if (game.saucerTimer == 1 && game.saucerX > 0 && game.saucerX < 640) {
            tx = game.saucerX;
            ty = game.saucerY;
            best = 0;
        }
        for (int i = 1; i <= game.boulderCount && i <= kBoulderSlots && best > 0; ++i) {
            if (game.boulderSize[i] == 0) {
                continue;
            }
            // Where the boulder will be when a shot reaches it (shots fly about 2.5
            // pixels a frame), wrapped round the field as the boulders are.
            double bx = game.boulderX[i] / 2.0;
            double by = game.boulderY[i] / 2.0;
            const double lead = std::hypot(bx - sx, by - sy) / 2.5;
            bx = std::fmod(bx + game.boulderVX[i] / 2.0 * lead + 640.0, 640.0);
            by = std::fmod(by + game.boulderVY[i] / 2.0 * lead + 480.0, 480.0);
            const double d = (bx - sx) * (bx - sx) + (by - sy) * (by - sy);
            if (d < best) {
                best = d;
                tx = bx;
                ty = by;
            }
        }
        if (best >= 1e18 || game.shipAbsent || game.shipExplosion != 0) {
            Press(kLeft, false);
            Press(kRight, false);
            Press(kFire, false);
            return;
        }
        const double want = std::atan2(-(ty - sy), tx - sx);
        double turn = want - game.shipAngle;
        while (turn > kPi) {
            turn -= 2 * kPi;
        }
        while (turn < -kPi) {
            turn += 2 * kPi;
        }
        // Turning stops within a turn's step of the aim, and starts again only beyond
        // a few: a player's press lasts, it does not flutter.
        const double slack = held_[kLeft] || held_[kRight] ? 0.04 : 0.2;
        Press(kLeft, turn > slack);
        Press(kRight, turn < -slack);
        // Fire is taken on its press: every other frame while aimed.
        Press(kFire, std::fabs(turn) < 0.15 && frame_ % kFirePeriod == 0);
    }

    // The event of the plan has happened.
    bool Finished() const {
        switch (plan_) {
            case Plan::SaucerKill: return saucerKills_ > 0 || games_ >= 40;
            case Plan::HyperspaceDeath: return hyperDeaths_ > 0 || games_ >= 40;
            case Plan::ExtraShip: return extraShips_ > 0 || games_ >= 40;
            case Plan::HelpSave: return helped_;
            default: return true;
        }
    }

    bool Finishing() const {
        switch (plan_) {
            case Plan::SeveralGames: return false;
            case Plan::SaucerKill: return saucerKills_ > 0 && inGameFrames_ > 400;
            case Plan::HyperspaceDeath: return hyperDeaths_ > 0;
            case Plan::ExtraShip:
                return (games_ == 0 && inGameFrames_ > 200) ||
                       (extraShips_ > 0 && inGameFrames_ > 200);
            case Plan::HelpSave: return helped_ && inGameFrames_ > 700;
            case Plan::Hour:
            case Plan::ThreeHours: return false;
        }
        return false;
    }

    void GameOver() {
        if (gameStarted_) {
            gameStarted_ = false;
            ++games_;
            overFrames_ = 0;
            ReleaseAll();
        }
        ++overFrames_;
        const bool last = plan_ == Plan::SeveralGames ? games_ >= 3
                          : plan_ == Plan::Hour       ? frame_ >= 3600ull * 78
                          : plan_ == Plan::ThreeHours ? frame_ >= 3 * 3600ull * 78
                                                      : Finished();
        if (overFrames_ == 150) {
            Press(last ? kEscape : kNewGame, true);
            done_ = last;
        } else if (overFrames_ == 152) {
            ReleaseAll();
        }
    }

    // What the plans wait for, seen from one frame to the next.
    void Watch() {
        const std::string score = ScoreText();
        if (CurrentPhase() == Phase::Play) {
            if (inGameFrames_ > 2 && lastSaucerX_ != 700 && game.saucerX == 700 &&
                score != lastScore_ && game.score[5] != lastHundreds_) {
                ++saucerKills_;
            }
            if (lastHyper_ > 0 && game.hyperTimer == 0) {
                hyperEnded_ = frame_;
            }
            if (hyperEnded_ != 0 && frame_ - hyperEnded_ < 3 && game.shipExplosion > 0 &&
                lastExplosion_ == 0) {
                ++hyperDeaths_;
            }
            if (game.shipsLeft > lastShips_ && lastShips_ >= 0 && inGameFrames_ > 2) {
                ++extraShips_;
            }
        }
        lastSaucerX_ = game.saucerX;
        lastScore_ = score;
        lastHundreds_ = game.score[5];
        lastHyper_ = game.hyperTimer;
        lastExplosion_ = game.shipExplosion;
        lastShips_ = game.shipsLeft;
    }

    static std::string ScoreText() {
        std::string text;
        for (int i = 1; i <= 7; ++i) {
            text += static_cast<char>('0' + game.score[i]);
        }
        return text;
    }

    Plan plan_;
    uint32_t random_;
    bool held_[256] = {};
    std::deque<KeyStep> helpKeys_;
    uint64_t frame_ = 0;
    uint64_t polls_ = 0;
    uint64_t inGameFrames_ = 0;
    uint64_t overFrames_ = 0;
    bool gameStarted_ = false;
    bool helped_ = false;
    bool done_ = false;
    int games_ = 0;
    int saucerKills_ = 0;
    int hyperDeaths_ = 0;
    int extraShips_ = 0;
    int16_t lastSaucerX_ = 700;
    std::string lastScore_;
    uint8_t lastHundreds_ = 0;
    int16_t lastHyper_ = 0;
    int16_t lastExplosion_ = 0;
    uint64_t hyperEnded_ = 0;
    int16_t lastShips_ = 0;
};

// ---------------------------------------------------------------- plans

bool PlanNamed(const std::string& name, Plan& plan) {
    const struct {
        const char* name;
        Plan plan;
    } kPlans[] = {{"several-games", Plan::SeveralGames},
                  {"saucer-kill", Plan::SaucerKill},
                  {"hyperspace-death", Plan::HyperspaceDeath},
                  {"extra-ship", Plan::ExtraShip},
                  {"help-save", Plan::HelpSave},
                  {"hour", Plan::Hour},
                  {"three-hours", Plan::ThreeHours}};
    for (const auto& p : kPlans) {
        if (name == p.name) {
            plan = p.plan;
            return true;
        }
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------- main

int main(int argc, char** argv) {
    Plan plan{};
    if (argc < 3 || argc > 4 || !PlanNamed(argv[1], plan)) {
        std::fputs(
            "usage: zader-record-player several-games|saucer-kill|hyperspace-death|"
            "extra-ship|help-save|hour|three-hours OUT.rec [SEED]\n",
            stderr);
        return 64;
    }
    const uint32_t seed = argc == 4 ? static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)) : 1;
    Player player(plan, seed);
    ResetMachine();  // before the recording, which taps the machine's keyboard
    std::string error;
    if (!StartRecording(argv[2], false, error)) {
        std::fprintf(stderr, "zader-record-player: %s\n", error.c_str());
        return 64;
    }
    const uint32_t timeOfDay = TimeOfDayOfSeed(seed);
    ResetHeadless(RecordAround(&player, timeOfDay), timeOfDay);
    int code = 0;
    try {
        code = ZaderMain();
    } catch (const ProgramExit& exit) {
        code = exit.code;
    }
    EndRecording(true);
    std::fprintf(stderr, "zader-record-player: %d game(s), exit %d\n", player.Games(), code);
    return code;
}

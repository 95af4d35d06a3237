// Plays keys into the focused window for SECONDS through the XTest extension, over
// one X connection kept open for the whole run, and notes the realtime clock (ns, the
// clock of `date +%s%N` and of ZADER_LATENCY_LOG) right before each press is sent,
// one line a press, in PRESSES_FILE. The presses follow a fixed random schedule
// (seed 1): fire taps, turns and thrust held 0.1 to 0.4 s, now and then hyperspace and
// Return, 50 ms between presses. Prints the number of presses.
// Usage: zader_key_sender SECONDS PRESSES_FILE

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

int64_t RealtimeNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

void SleepMs(int ms) {
    timespec span{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&span, &span) != 0) {
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zader_key_sender SECONDS PRESSES_FILE\n");
        return 64;
    }
    const int64_t seconds = std::atoll(argv[1]);
    std::FILE* log = std::fopen(argv[2], "w");
    Display* display = XOpenDisplay(nullptr);
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (log == nullptr || display == nullptr ||
        !XTestQueryExtension(display, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "zader_key_sender: no file, no display or no XTest\n");
        return 1;
    }
    auto code = [&](KeySym sym) { return XKeysymToKeycode(display, sym); };
    const KeyCode space = code(XK_space);
    const KeyCode left = code(XK_Left);
    const KeyCode right = code(XK_Right);
    const KeyCode up = code(XK_Up);
    const KeyCode down = code(XK_Down);
    const KeyCode enter = code(XK_Return);

    auto press = [&](KeyCode key, int heldMs) {
        const int64_t sent = RealtimeNs();
        XTestFakeKeyEvent(display, key, True, CurrentTime);
        XFlush(display);
        std::fprintf(log, "%lld\n", static_cast<long long>(sent));
        SleepMs(heldMs);
        XTestFakeKeyEvent(display, key, False, CurrentTime);
        XFlush(display);
    };

    std::mt19937 random(1);
    auto roll = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const int64_t end = RealtimeNs() + seconds * 1000000000;
    int presses = 0;
    while (RealtimeNs() < end) {
        const int r = roll(100);
        if (r < 35) {
            press(space, 50);
        } else if (r < 50) {
            press(left, 100 * (roll(4) + 1));
        } else if (r < 65) {
            press(right, 100 * (roll(4) + 1));
        } else if (r < 75) {
            press(up, 100 * (roll(3) + 1));
        } else if (r < 77) {
            press(down, 50);
        } else if (r < 80) {
            press(enter, 50);  // a new game once the last ship is lost
        } else {
            SleepMs(100);
            continue;
        }
        ++presses;
        SleepMs(50);
    }
    XSync(display, False);
    XCloseDisplay(display);
    std::fclose(log);
    std::printf("%d\n", presses);
    return 0;
}

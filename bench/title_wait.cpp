// Waits for the Zader window to show its title and says when, to the millisecond:
// polls the X server every millisecond for a top-level window whose name starts with
// "Zader", then reads the logo's rectangle of it until more than 100 pixels are lit.
// Usage: zader_title_wait START_NS X Y W H [TIMEOUT_MS]
// START_NS is the realtime clock (date +%s%N) at the program's start; the output is
// "SHOWN_MS DARK_MS WINDOW": when the title was first seen, the last moment it was
// seen not to be there (no window yet, or the rectangle still dark), the window id.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int64_t RealtimeNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

// A window that is not mapped yet makes XGetImage fail: that only means "not yet".
int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

Window FindZader(Display* display) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
        return 0;
    }
    for (unsigned i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            if (std::strncmp(name, "Zader", 5) == 0) {
                found = children[i];
            }
            XFree(name);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

long LitPixels(Display* display, Window window, int x, int y, unsigned w, unsigned h) {
    XImage* image = XGetImage(display, window, x, y, w, h, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return -1;
    }
    long lit = 0;
    for (unsigned row = 0; row < h; ++row) {
        for (unsigned column = 0; column < w; ++column) {
            lit +=
                (XGetPixel(image, static_cast<int>(column), static_cast<int>(row)) & 0xFFFFFF) != 0;
        }
    }
    XDestroyImage(image);
    return lit;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: zader_title_wait START_NS X Y W H [TIMEOUT_MS]\n");
        return 64;
    }
    const int64_t start = std::strtoll(argv[1], nullptr, 10);
    const int x = std::atoi(argv[2]);
    const int y = std::atoi(argv[3]);
    const unsigned w = static_cast<unsigned>(std::atoi(argv[4]));
    const unsigned h = static_cast<unsigned>(std::atoi(argv[5]));
    const int64_t timeout = (argc > 6 ? std::atoll(argv[6]) : 5000) * 1000000;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "zader_title_wait: no display\n");
        return 1;
    }
    XSetErrorHandler(IgnoreErrors);
    Window window = 0;
    int64_t dark = RealtimeNs();
    const timespec pause{0, 1000000};
    while (RealtimeNs() - start < timeout) {
        const int64_t before = RealtimeNs();
        if (window == 0) {
            window = FindZader(display);
        }
        if (window != 0 && LitPixels(display, window, x, y, w, h) > 100) {
            const int64_t seen = RealtimeNs();
            std::printf("%.1f %.1f %lu\n", (seen - start) / 1e6, (dark - start) / 1e6,
                        static_cast<unsigned long>(window));
            XCloseDisplay(display);
            return 0;
        }
        dark = before;
        nanosleep(&pause, nullptr);
    }
    std::fprintf(stderr, "zader_title_wait: no title within the time allowed\n");
    XCloseDisplay(display);
    return 1;
}

// The window's picture through X shared memory of our own: an XShmPutImage that asks
// for a completion event instead of SDL's XSync after every update, so that the game's
// thread wakes once a frame, at its tick. The completion is read with the window's
// events after the frame's sleep; only if it has not come by the next update (a server
// more than a frame behind) does that update wait for the server.

#include "backends/sdl/x11_present.h"

#include <SDL2/SDL_endian.h>
#include <SDL2/SDL_syswm.h>

#ifdef SDL_VIDEO_DRIVER_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

Display* display = nullptr;
Window xwindow = 0;
Visual* visual = nullptr;
int depth = 0;
GC gc = nullptr;
XImage* image = nullptr;
XShmSegmentInfo segment{};
unsigned long lastPut = 0;  // the request number of the last update; 0: none outstanding
int completionType = -1;    // the event type of an update's completion

bool attachFailed = false;
int NoteAttachError(Display*, XErrorEvent*) {
    attachFailed = true;
    return 0;
}

// The server has read the memory of the last update.
void WaitForLastPut() {
    if (lastPut != 0 && LastKnownRequestProcessed(display) < lastPut) {
        XSync(display, False);
    }
    lastPut = 0;
}

void FreeImage() {
    if (image == nullptr) {
        return;
    }
    WaitForLastPut();
    XShmDetach(display, &segment);
    XSync(display, False);
    image->data = nullptr;  // the segment's, not the image's to free
    XDestroyImage(image);
    shmdt(segment.shmaddr);
    image = nullptr;
    segment = XShmSegmentInfo{};
}

bool MakeImage(int width, int height) {
    image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr,
                            &segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (image == nullptr) {
        return false;
    }
    const bool nativeOrder = (image->byte_order == LSBFirst) == (SDL_BYTEORDER == SDL_LIL_ENDIAN);
    if (image->bits_per_pixel != 32 || !nativeOrder) {
        XDestroyImage(image);
        image = nullptr;
        return false;
    }
    const size_t bytes = static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(height);
    segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (segment.shmid < 0) {
        XDestroyImage(image);
        image = nullptr;
        return false;
    }
    void* at = shmat(segment.shmid, nullptr, 0);
    if (reinterpret_cast<intptr_t>(at) == -1) {
        shmctl(segment.shmid, IPC_RMID, nullptr);
        XDestroyImage(image);
        image = nullptr;
        return false;
    }
    segment.shmaddr = static_cast<char*>(at);
    image->data = segment.shmaddr;
    segment.readOnly = False;
    // A server on another machine cannot attach: its error is caught, not fatal.
    XSync(display, False);
    attachFailed = false;
    auto* previous = XSetErrorHandler(NoteAttachError);
    XShmAttach(display, &segment);
    XSync(display, False);
    XSetErrorHandler(previous);
    shmctl(segment.shmid, IPC_RMID, nullptr);  // gone once both sides have let go
    if (attachFailed) {
        image->data = nullptr;
        XDestroyImage(image);
        shmdt(segment.shmaddr);
        image = nullptr;
        return false;
    }
    return true;  // every slot is written before it is sent
}

// Where an 8-bit channel goes in a pixel: its mask, the place of its lowest bit and
// its width.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    static Channel Of(unsigned long visualMask) {
        Channel c;
        c.mask = static_cast<uint32_t>(visualMask);
        c.shift = c.mask != 0 ? __builtin_ctz(c.mask) : 0;
        c.bits = __builtin_popcount(c.mask);
        return c;
    }
    uint32_t Of(uint8_t value) const {
        if (mask == 0) {
            return 0;
        }
        return (bits >= 8 ? static_cast<uint32_t>(value) << (shift + bits - 8)
                          : static_cast<uint32_t>(value) >> (8 - bits) << shift) &
               mask;
    }
};
Channel red, green, blue;

}  // namespace

bool OpenX11Present(SDL_Window* window) {
    const char* choice = std::getenv("ZADER_X11_PRESENT");  // 0: SDL's surface, for comparison
    if (choice != nullptr && std::strcmp(choice, "0") == 0) {
        return false;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    Display* d = info.info.x11.display;
    if (XShmQueryExtension(d) == False) {
        return false;
    }
    XWindowAttributes attributes;
    if (XGetWindowAttributes(d, info.info.x11.window, &attributes) == 0 ||
        attributes.visual == nullptr ||
        (attributes.visual->c_class != TrueColor && attributes.visual->c_class != DirectColor)) {
        return false;
    }
    display = d;
    xwindow = info.info.x11.window;
    visual = attributes.visual;
    depth = attributes.depth;
    red = Channel::Of(visual->red_mask);
    green = Channel::Of(visual->green_mask);
    blue = Channel::Of(visual->blue_mask);
    if (!MakeImage(1, 1)) {  // can this display take our memory at all?
        display = nullptr;
        return false;
    }
    gc = XCreateGC(display, xwindow, 0, nullptr);
    completionType = XShmGetEventBase(display) + ShmCompletion;
    return true;
}

void CloseX11Present() {
    if (display == nullptr) {
        return;
    }
    FreeImage();
    XFreeGC(display, gc);
    gc = nullptr;
    display = nullptr;
}

bool UsingX11Present() {
    return display != nullptr;
}

bool X11PresentSlots(int slotWidth, int slotHeight, int slots, PixelBuffer& buffer,
                     int& slotsPerColumn) {
    if (slotWidth <= 0 || slotHeight <= 0 || slots <= 0) {
        return false;
    }
    // The slots stand in columns no taller than the server's coordinates reach (it
    // copies from the image as from a drawable of that size), as few as will do, of
    // one height, so that little more memory is asked for than the slots need.
    constexpr int kTallest = 32767;
    const int most = kTallest / slotHeight;
    const int columns = (slots + most - 1) / most;
    slotsPerColumn = (slots + columns - 1) / columns;
    const int width = columns * slotWidth;
    const int height = slotsPerColumn * slotHeight;
    if (image == nullptr || image->width != width || image->height != height) {
        FreeImage();
        if (!MakeImage(width, height)) {
            CloseX11Present();
            return false;
        }
    } else {
        WaitForLastPut();
    }
    buffer = PixelBuffer{image->data, image->bytes_per_line, 4};
    return true;
}

uint32_t X11PixelOf(uint8_t r, uint8_t g, uint8_t b) {
    return red.Of(r) | green.Of(g) | blue.Of(b);
}

void X11PresentShow(int fromX, int fromY, int x, int y, int w, int h, bool last, bool wait) {
    if (last) {
        lastPut = NextRequest(display);
    }
    XShmPutImage(display, xwindow, gc, image, fromX, fromY, x, y, static_cast<unsigned>(w),
                 static_cast<unsigned>(h), last ? True : False);
    if (wait) {
        XSync(display, False);
        lastPut = 0;
    } else if (last) {
        XFlush(display);
    }
}

void X11PresentFillBlack(int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) {
        return;
    }
    XSetForeground(display, gc, X11PixelOf(0, 0, 0));
    XFillRectangle(display, xwindow, gc, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
}

bool X11PresentOnlyCompletions() {
    if (display == nullptr) {
        return false;
    }
    // The socket is read once, when the queue is empty: Xlib then reads until it would
    // wait. (The queue may already hold a completion that a wait for the server read in
    // beside its reply, with a key behind it on the socket.) Completions are taken out
    // of the queue, each counted by LastKnownRequestProcessed as it was read; any other
    // event is SDL's.
    bool read = false;
    for (;;) {
        if (XQLength(display) == 0) {
            if (read) {
                return true;
            }
            read = true;
            if (XEventsQueued(display, QueuedAfterReading) == 0) {
                return true;
            }
        }
        XEvent event;
        XPeekEvent(display, &event);
        if (event.type != completionType) {
            return false;
        }
        XNextEvent(display, &event);
    }
}

void* X11PresentDisplay() {
    return display;
}

unsigned long X11PresentWindow() {
    return display != nullptr ? xwindow : 0;
}

namespace {

// Xlib's own handler calls exit(), whose handlers may wait on the audio thread; the
// game has nothing to save once its display is gone, so it ends here, at once.
int EndOnLostDisplay(Display*) {
    std::fputs(
        "zader: the display went away (the X server closed the connection); "
        "the game ends\n",
        stderr);
    _exit(kLostDisplayExit);
}

}  // namespace

void EndWhenDisplayGoes() {
    XSetIOErrorHandler(EndOnLostDisplay);
}

#else  // no X11 in this SDL: the window always uses SDL's surface

bool OpenX11Present(SDL_Window*) {
    return false;
}
void CloseX11Present() {}
bool UsingX11Present() {
    return false;
}
bool X11PresentSlots(int, int, int, PixelBuffer&, int&) {
    return false;
}
uint32_t X11PixelOf(uint8_t, uint8_t, uint8_t) {
    return 0;
}
void X11PresentShow(int, int, int, int, int, int, bool, bool) {}
void X11PresentFillBlack(int, int, int, int) {}
bool X11PresentOnlyCompletions() {
    return false;
}
void* X11PresentDisplay() {
    return nullptr;
}
unsigned long X11PresentWindow() {
    return 0;
}
void EndWhenDisplayGoes() {}

#endif

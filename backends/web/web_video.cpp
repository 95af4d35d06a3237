// The browser backend's screen: the framebuffer's changed tiles through the DAC
// palette into an RGBA picture in the program's memory (the shared picture
// conversion, at scale 1), of which the page's canvas is given only the box that was
// written (putImageData with a dirty rectangle). The canvas is scaled by the page's
// style sheet; nothing here knows the window's size.

#include <cstring>

#include "backends/web/web.h"
#include "machine/backend.h"
#include "machine/machine.h"
#include "machine/picture.h"

namespace {

// The picture as the canvas shows it, bytes R, G, B, A a pixel.
uint32_t picture[kScreenHeight][kScreenWidth];
PictureConverter converter;
bool canvasOpen = false;

// A palette entry as the canvas's bytes R, G, B, A in memory order.
uint32_t CanvasColour(uint8_t index) {
    const uint32_t rgb = PaletteRgb(index);
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16) | 0xFF000000u;
}

}  // namespace

bool BackendOpenScreen(std::string& message) {
    char reason[256] = "";
    if (zader_page_open_canvas(reason, sizeof reason) == 0) {
        message = reason;
        return false;
    }
    canvasOpen = true;
    converter.Forget();  // the first present draws everything
    WebResetKeys();
    return true;
}

void BackendCloseScreen() {
    if (canvasOpen) {
        canvasOpen = false;
        zader_page_close_canvas();
    }
}

void WebPresent() {
    if (!canvasOpen) {
        return;
    }
    converter.Place(kScreenWidth, kScreenHeight, FitPicture(kScreenWidth, kScreenHeight));
    uint32_t table[16];
    for (int i = 0; i < 16; ++i) {
        table[i] = CanvasColour(static_cast<uint8_t>(i));
    }
    const PixelBuffer out{picture, kScreenWidth * 4, 4};
    const PictureBox box = converter.Convert(machine.pixels, machine.dirtyTiles, table, out);
    machine.screenChanged = false;
    if (box.w > 0 && box.h > 0) {
        // One call for the box around all changes: each call costs the canvas a copy
        // and a repaint, so many small ones cost more than one larger one.
        zader_page_show(reinterpret_cast<const uint8_t*>(picture), box.x, box.y, box.w, box.h);
    }
}

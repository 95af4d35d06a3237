// The browser backend's screen: the framebuffer's changed tiles through the DAC
// palette into an RGBA picture in the program's memory (the shared picture
// conversion, at scale 1), of which the page's canvas is given only the rows of tiles
// that changed (putImageData with dirty rectangles). The canvas is scaled by the
// page's style sheet; nothing here knows the window's size.

#include <algorithm>
#include <bit>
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

constexpr int kTileRows = kScreenHeight / kTileSize;

// What one more putImageData costs the page beyond its pixels, as pixels: a call
// copies and repaints its rectangle, and has a cost of its own.
constexpr int kShowCallPixels = 4096;

// A palette entry as the canvas's bytes R, G, B, A in memory order.
uint32_t CanvasColour(uint8_t index) {
    const uint32_t rgb = PaletteRgb(index);
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16) | 0xFF000000u;
}

void Show(const PictureBox& r) {
    zader_page_show(reinterpret_cast<const uint8_t*>(picture), r.x, r.y, r.w, r.h);
}

// The canvas is given the rows of tiles marked in `marked`, each from its first to its
// last marked tile, within `box` (where the conversion wrote). Rows next to each other
// go in one rectangle while that costs fewer pixels than a call more: the boulders all
// over the field change much less than the box around them all.
void ShowRows(const uint64_t (&marked)[kTileRows], const PictureBox& box) {
    PictureBox open{0, 0, 0, 0};  // the rectangle being gathered; none while w is 0
    for (int row = 0; row <= kTileRows; ++row) {
        const uint64_t tiles = row < kTileRows ? marked[row] : 0;
        const int top = row * kTileSize;
        const int x0 = std::max(box.x, std::countr_zero(tiles) * kTileSize);
        const int x1 = std::min(box.x + box.w, (64 - std::countl_zero(tiles)) * kTileSize);
        if (tiles == 0 || x0 >= x1 || top < box.y || top >= box.y + box.h) {
            if (open.w > 0) {
                Show(open);
                open.w = 0;
            }
            continue;
        }
        if (open.w > 0) {
            const int left = std::min(open.x, x0);
            const int right = std::max(open.x + open.w, x1);
            if ((right - left) * (open.h + kTileSize) <=
                open.w * open.h + (x1 - x0) * kTileSize + kShowCallPixels) {
                open = {left, open.y, right - left, open.h + kTileSize};
                continue;
            }
            Show(open);
        }
        open = {x0, top, x1 - x0, kTileSize};
    }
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
    // A new place rewrites the whole picture, whatever is marked.
    const bool whole =
        converter.Place(kScreenWidth, kScreenHeight, FitPicture(kScreenWidth, kScreenHeight));
    uint32_t table[16];
    for (int i = 0; i < 16; ++i) {
        table[i] = CanvasColour(static_cast<uint8_t>(i));
    }
    uint64_t marked[kTileRows];
    std::memcpy(marked, machine.dirtyTiles, sizeof marked);
    const PixelBuffer out{picture, kScreenWidth * 4, 4};
    const PictureBox box = converter.Convert(machine.pixels, machine.dirtyTiles, table, out);
    machine.screenChanged = false;
    if (box.w <= 0 || box.h <= 0) {
        return;
    }
    if (whole) {
        Show(box);
    } else {
        ShowRows(marked, box);
    }
}

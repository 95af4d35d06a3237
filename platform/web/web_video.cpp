// The browser backend's screen: the framebuffer through the DAC palette into an RGBA
// picture in the program's memory, of which the page's canvas is given only the box
// around the tiles that changed (putImageData with a dirty rectangle). The canvas is
// scaled by the page's style sheet; nothing here knows the window's size.

#include <cstring>

#include "platform/backend.h"
#include "platform/machine.h"
#include "platform/web/web.h"

namespace {

// The picture as the canvas shows it, R G B A bytes a pixel.
uint32_t picture[kScreenHeight][kScreenWidth];
// What the canvas shows, as colour indices: pixels that did not change are not
// converted again.
uint8_t shown[kScreenHeight][kScreenWidth];
uint32_t tableShown[16];
bool canvasOpen = false;

// A palette entry as the canvas's bytes R, G, B, A in memory order.
uint32_t CanvasColour(uint8_t index) {
    const uint32_t rgb = PaletteRgb(index);
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16) | 0xFF000000u;
}

// Converts the changed pixels of the tile run [column, last] of tile row `row`;
// true when any pixel was written.
bool ConvertRun(int row, int column, int last, bool force, const uint32_t table[16]) {
    const int x0 = column * kTileSize;
    const int x1 = (last + 1) * kTileSize;
    bool wrote = false;
    for (int y = row * kTileSize; y < (row + 1) * kTileSize; ++y) {
        const uint8_t* source = machine.pixels[y];
        uint8_t* seen = shown[y];
        uint32_t* out = picture[y];
        if (!force && std::memcmp(source + x0, seen + x0, static_cast<size_t>(x1 - x0)) == 0) {
            continue;
        }
        for (int x = x0; x < x1; ++x) {
            if (force || source[x] != seen[x]) {
                seen[x] = source[x];
                out[x] = table[source[x] & 15];
                wrote = true;
            }
        }
    }
    return wrote;
}

}  // namespace

bool BackendOpenScreen(std::string& message) {
    char reason[256] = "";
    if (zader_page_open_canvas(reason, sizeof reason) == 0) {
        message = reason;
        return false;
    }
    canvasOpen = true;
    std::memset(tableShown, 0, sizeof tableShown);  // the first present draws everything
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
    uint32_t table[16];
    for (int i = 0; i < 16; ++i) {
        table[i] = CanvasColour(static_cast<uint8_t>(i));
    }
    // New colours change the picture without changing a colour index.
    const bool force = std::memcmp(table, tableShown, sizeof table) != 0;
    std::memcpy(tableShown, table, sizeof table);
    constexpr int kColumns = kScreenWidth / kTileSize;
    int boxX0 = kColumns;
    int boxX1 = -1;
    int boxY0 = kScreenHeight / kTileSize;
    int boxY1 = -1;
    for (int row = 0; row < kScreenHeight / kTileSize; ++row) {
        uint64_t bits = force ? (uint64_t{1} << kColumns) - 1 : machine.dirtyTiles[row];
        machine.dirtyTiles[row] = 0;
        int column = 0;
        while (bits != 0 && column < kColumns) {
            if ((bits & (uint64_t{1} << column)) == 0) {
                ++column;
                continue;
            }
            int last = column;
            while (last + 1 < kColumns && (bits & (uint64_t{1} << (last + 1))) != 0) {
                ++last;
            }
            bits &= ~(((uint64_t{2} << last) - 1) & ~((uint64_t{1} << column) - 1));
            if (ConvertRun(row, column, last, force, table)) {
                boxX0 = column < boxX0 ? column : boxX0;
                boxX1 = last > boxX1 ? last : boxX1;
                boxY0 = row < boxY0 ? row : boxY0;
                boxY1 = row;
            }
            column = last + 1;
        }
    }
    machine.screenChanged = false;
    if (boxX1 >= 0) {
        // One call for the box around all changes: each call costs the canvas a copy
        // and a repaint, so many small ones cost more than one larger one.
        zader_page_show(reinterpret_cast<const uint8_t*>(picture), boxX0 * kTileSize,
                        boxY0 * kTileSize, (boxX1 - boxX0 + 1) * kTileSize,
                        (boxY1 - boxY0 + 1) * kTileSize);
    }
}

// The picture on a real display: where the 640 x 480 framebuffer lies in a
// destination of another size, and the conversion of its changed 16 x 16 tiles
// through the palette into the destination's pixels. Free of any window system: a
// backend supplies the pixel buffer and the colour table in its own pixel format,
// and sends on the box that was written.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/machine.h"
#include "platform/vga.h"

// A rectangle of destination pixels; a width or height of 0 is nothing.
struct PictureBox {
    int x, y, w, h;
    bool operator==(const PictureBox&) const = default;
};

// The largest 4:3 area that fits a destination of width x height, centred, with
// black bars on the sides that are left over; pixels are scaled to the nearest.
PictureBox FitPicture(int width, int height);

// The largest whole multiple of the picture that fits, centred, with black around:
// every framebuffer pixel becomes the same number of destination pixels, so that
// every line is equally wide. Where not even 1x fits, FitPicture's area.
PictureBox FitPictureWhole(int width, int height);

// A destination's memory: `bytesPerPixel` 1, 2 or 4, rows `pitch` bytes apart.
struct PixelBuffer {
    void* pixels;
    int pitch;
    int bytesPerPixel;
};

// How many tiles the framebuffer has.
constexpr int kTileCount = (kScreenWidth / kTileSize) * (kScreenHeight / kTileSize);

// A tile converted whole into a slot of a staging buffer: `to` is its place in the
// destination, (fromX, fromY) the slot's top left corner in the staging buffer.
struct TileSlot {
    PictureBox to;
    int fromX, fromY;
};

// What a destination shows, and the conversion that brings it up to date. Only the
// pixels whose colour index differs from what the destination shows are written
// (a window's memory may be shared with the display server, where every needless
// write costs); a new colour table or a new place rewrites every pixel.
class PictureConverter {
public:
    PictureConverter() = default;
    PictureConverter(const PictureConverter&) = delete;
    PictureConverter& operator=(const PictureConverter&) = delete;

    // The destination is width x height with the picture at `place`, inside it.
    // Returns true when either differs from the last call: the next Convert then
    // rewrites the whole picture, and the caller fills the rest with black.
    bool Place(int width, int height, const PictureBox& place);

    // Where the picture lies, as last placed.
    const PictureBox& Picture() const { return picture_; }

    // The destination is new, or has lost what it showed: the next Place returns
    // true and the next Convert rewrites the whole picture.
    void Forget() {
        width_ = -1;
        height_ = -1;
        rewriteAll_ = true;
    }

    // Converts the tiles marked in `dirtyTiles` (bit x/16 of row y/16; cleared here)
    // of `pixels` through `table` (colour index 0..15 to a pixel value of the
    // destination's format, stored as it is in the machine's byte order: for bytes
    // R, G, B, A on a little-endian machine, R | G << 8 | B << 16 | A << 24) into
    // `out`. Returns the box around the tiles converted.
    PictureBox Convert(const uint8_t (&pixels)[kScreenHeight][kScreenWidth],
                       uint64_t (&dirtyTiles)[kScreenHeight / kTileSize], const uint32_t table[16],
                       const PixelBuffer& out);

    // The size of a slot that holds any one tile at the current place (at a scale
    // that is not whole, tiles differ by a pixel in size).
    int SlotWidth() const { return slotWidth_; }
    int SlotHeight() const { return slotHeight_; }

    // Like Convert, but for a destination that is sent tile by tile from memory of its
    // own (`staging`): each marked tile in which a colour index differs from what is
    // shown (every tile after Place or Forget, every marked tile with new colours) is
    // converted whole into the next slot, slot i at column i / slotsPerColumn and row
    // i % slotsPerColumn of slots. Nothing else of `staging` is written, so that a
    // frame in which a few tiles changed writes a few slots of memory close together
    // rather than a few pixels in each of many rows far apart. `staging` has room for
    // a slot of every tile. Returns the slots written, in order; the black around the
    // picture is the caller's.
    const std::vector<TileSlot>& ConvertToSlots(
        const uint8_t (&pixels)[kScreenHeight][kScreenWidth],
        uint64_t (&dirtyTiles)[kScreenHeight / kTileSize], const uint32_t table[16],
        const PixelBuffer& staging, int slotsPerColumn);

private:
    // The start of either conversion: whether every tile is to be converted (after
    // Place or Forget), and in `force` whether every pixel is (then, or with new
    // colours); the colours are taken as shown from then on.
    bool BeginConversion(const uint32_t table[16], bool& force);

    // Whether a colour index of the tile at (column, row) of tiles differs from what is
    // shown; the tile is shown as it is from then on.
    bool TakeTileChange(const uint8_t (&pixels)[kScreenHeight][kScreenWidth], int column, int row,
                        bool force);

    template <typename Pixel>
    void ConvertTile(const uint8_t (&pixels)[kScreenHeight][kScreenWidth], const PictureBox& to,
                     int sx0, const uint32_t table[16], uint8_t* slot, int pitch) const;

    template <typename Pixel>
    void ConvertRect(const uint8_t (&pixels)[kScreenHeight][kScreenWidth], const PictureBox& r,
                     int sx0, int sx1, bool force, const uint32_t table[16],
                     const PixelBuffer& out);

    template <typename Pixel>
    void ConvertSpan(const uint8_t* source, int a, int b, int d0, int d1, const uint32_t table[16],
                     Pixel* line) const;

    // Destination columns [from, to) of one row, counted from the picture's left edge.
    struct Span {
        int from, to;
    };

    int width_ = -1;
    int height_ = -1;
    int wholeScale_ = 0;  // destination pixels per framebuffer pixel across; 0: not whole
    int slotWidth_ = 0;
    int slotHeight_ = 0;
    PictureBox picture_{0, 0, 0, 0};
    std::vector<uint16_t> columnOf_;  // destination x - picture x -> framebuffer x
    std::vector<uint16_t> rowOf_;     // destination y - picture y -> framebuffer y
    bool rewriteAll_ = true;
    uint32_t tableShown_[16] = {};
    uint8_t shown_[kScreenHeight][kScreenWidth] = {};  // colour indices the destination shows
    Span spans_[kScreenWidth / 2 + 1] = {};  // the changed spans of the row being converted
    std::vector<TileSlot> slots_;
};

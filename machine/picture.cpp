// The framebuffer's place in a destination and the conversion of its changed tiles
// through a colour table. A frame in which a few objects moved costs a few small
// copies: only the tiles the drawing marked are looked at, only their pixels whose
// colour changed written, each framebuffer row converted once however many
// destination rows show it.

#include "machine/picture.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr uint64_t kAllColumns = (uint64_t{1} << (kScreenWidth / kTileSize)) - 1;

// The first destination coordinate whose framebuffer coordinate is `source` or more.
int DestinationStart(int source, int size, int pictureSize) {
    return (source * pictureSize + size - 1) / size;
}

// The most destination pixels a tile takes along a side of `size` framebuffer pixels
// shown as `pictureSize`.
int LargestTile(int size, int pictureSize) {
    int most = 0;
    for (int tile = 0; tile < size / kTileSize; ++tile) {
        const int n = DestinationStart((tile + 1) * kTileSize, size, pictureSize) -
                      DestinationStart(tile * kTileSize, size, pictureSize);
        most = n > most ? n : most;
    }
    return most;
}

// Eight framebuffer pixels against what is shown, at once: most of a changed tile
// is as it was.
bool Same8(const uint8_t* a, const uint8_t* b) {
    uint64_t u;
    uint64_t v;
    std::memcpy(&u, a, 8);
    std::memcpy(&v, b, 8);
    return u == v;
}

// Row pieces are whole tiles, 16 bytes each: copied 8 bytes at a time inline, since a
// library call costs more than the work for so few bytes.
void CopyRow(uint8_t* to, const uint8_t* from, int sx0, int sx1) {
    for (int x = sx0; x < sx1; x += 8) {
        std::memcpy(to + x, from + x, 8);
    }
}

// A span of a destination row again in the next: most are a few pixels, for which a
// library call costs more than the copy.
template <typename Pixel>
void CopySpan(Pixel* to, const Pixel* from, int x0, int x1) {
    constexpr int kChunk = 16 / sizeof(Pixel);
    int x = x0;
    for (; x + kChunk <= x1; x += kChunk) {
        std::memcpy(to + x, from + x, 16);
    }
    for (; x < x1; ++x) {
        to[x] = from[x];
    }
}

PictureBox Union(const PictureBox& a, const PictureBox& b) {
    const int x0 = a.x < b.x ? a.x : b.x;
    const int y0 = a.y < b.y ? a.y : b.y;
    const int x1 = a.x + a.w > b.x + b.w ? a.x + a.w : b.x + b.w;
    const int y1 = a.y + a.h > b.y + b.h ? a.y + a.h : b.y + b.h;
    return PictureBox{x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

PictureBox FitPicture(int width, int height) {
    int w = width;
    int h = w * kScreenHeight / kScreenWidth;
    if (h > height) {
        h = height;
        w = h * kScreenWidth / kScreenHeight;
    }
    return PictureBox{(width - w) / 2, (height - h) / 2, w, h};
}

PictureBox FitPictureWhole(int width, int height) {
    const int widthScale = width / kScreenWidth;
    const int heightScale = height / kScreenHeight;
    const int scale = widthScale < heightScale ? widthScale : heightScale;
    if (scale < 1) {
        return FitPicture(width, height);
    }
    const int w = kScreenWidth * scale;
    const int h = kScreenHeight * scale;
    return PictureBox{(width - w) / 2, (height - h) / 2, w, h};
}

bool PictureConverter::Place(int width, int height, const PictureBox& place) {
    if (width == width_ && height == height_ && place == picture_) {
        return false;
    }
    width_ = width;
    height_ = height;
    picture_ = place;
    columnOf_.resize(place.w);
    rowOf_.resize(place.h);
    for (int x = 0; x < place.w; ++x) {
        columnOf_[x] = static_cast<uint16_t>(x * kScreenWidth / place.w);
    }
    for (int y = 0; y < place.h; ++y) {
        rowOf_[y] = static_cast<uint16_t>(y * kScreenHeight / place.h);
    }
    // At a whole scale across, a framebuffer pixel is that many destination pixels.
    wholeScale_ = place.w % kScreenWidth == 0 ? place.w / kScreenWidth : 0;
    slotWidth_ = LargestTile(kScreenWidth, place.w);
    slotHeight_ = LargestTile(kScreenHeight, place.h);
    rewriteAll_ = true;
    return true;
}

// Writes the destination pixels [d0, d1) of one row (counted from the picture's left
// edge; `line` points at d0) from the framebuffer pixels [a, b) of the row `source`: at
// a whole scale each framebuffer pixel as that many equal pixels, else through the
// column table.
template <typename Pixel>
void PictureConverter::ConvertSpan(const uint8_t* source, int a, int b, int d0, int d1,
                                   const uint32_t table[16], Pixel* line) const {
    if (wholeScale_ == 1) {
        for (int i = 0; i < b - a; ++i) {
            line[i] = static_cast<Pixel>(table[source[a + i] & 15]);
        }
    } else if (wholeScale_ == 2) {
        for (int i = 0; i < b - a; ++i) {
            const auto v = static_cast<Pixel>(table[source[a + i] & 15]);
            line[2 * i] = v;
            line[2 * i + 1] = v;
        }
    } else if (wholeScale_ > 2) {
        for (int i = 0; i < b - a; ++i) {
            const auto v = static_cast<Pixel>(table[source[a + i] & 15]);
            Pixel* to = line + i * wholeScale_;
            for (int k = 0; k < wholeScale_; ++k) {
                to[k] = v;
            }
        }
    } else {
        const uint16_t* column = columnOf_.data() + d0;
        for (int d = 0; d < d1 - d0; ++d) {
            line[d] = static_cast<Pixel>(table[source[column[d]] & 15]);
        }
    }
}

// Converts the framebuffer columns sx0..sx1-1 into the destination rectangle r,
// writing only the pixels whose colour index differs from what is shown (all of
// them when `force`). Each framebuffer row is looked at once: its runs of changed
// pixels are converted into the first destination row that shows it, and the
// destination rows that show it again get copies of those spans.
template <typename Pixel>
void PictureConverter::ConvertRect(const uint8_t (&pixels)[kScreenHeight][kScreenWidth],
                                   const PictureBox& r, int sx0, int sx1, bool force,
                                   const uint32_t table[16], const PixelBuffer& out) {
    int lastRow = -1;
    int spans = 0;                 // the changed spans of the last framebuffer row converted
    const Pixel* first = nullptr;  // the destination row they were written into
    for (int y = r.y; y < r.y + r.h; ++y) {
        Pixel* line = reinterpret_cast<Pixel*>(static_cast<uint8_t*>(out.pixels) + y * out.pitch) +
                      picture_.x;
        const int sy = rowOf_[y - picture_.y];
        if (sy == lastRow) {  // a scaled picture shows one framebuffer row several times
            for (int i = 0; i < spans; ++i) {
                CopySpan(line, first, spans_[i].from, spans_[i].to);
            }
            continue;
        }
        lastRow = sy;
        spans = 0;
        first = line;
        const uint8_t* source = pixels[sy];
        uint8_t* shown = shown_[sy];
        // The next framebuffer row's piece is asked for now, while this one is looked
        // at: what is shown was last touched a frame ago and is seldom still cached.
        if (sy + 1 < kScreenHeight) {
            __builtin_prefetch(pixels[sy + 1] + sx0);
            __builtin_prefetch(shown_[sy + 1] + sx0, 1);
        }
        int x = sx0;
        while (x < sx1) {
            int a = x;
            int b = sx1;
            if (!force) {
                while (x + 8 <= sx1 && Same8(source + x, shown + x)) {
                    x += 8;
                }
                while (x < sx1 && source[x] == shown[x]) {
                    ++x;
                }
                if (x == sx1) {
                    break;
                }
                a = x;
                while (x < sx1 && source[x] != shown[x]) {
                    ++x;
                }
                b = x;
            }
            x = b;
            const int d0 = DestinationStart(a, kScreenWidth, picture_.w);
            const int d1 = DestinationStart(b, kScreenWidth, picture_.w);
            if (d1 > d0) {
                ConvertSpan(source, a, b, d0, d1, table, line + d0);
                spans_[spans++] = Span{d0, d1};
            }
        }
        CopyRow(shown, source, sx0, sx1);
    }
}

bool PictureConverter::BeginConversion(const uint32_t table[16], bool& force) {
    // New colours change the picture without changing a colour index.
    force = rewriteAll_ || std::memcmp(table, tableShown_, sizeof tableShown_) != 0;
    std::memcpy(tableShown_, table, sizeof tableShown_);
    const bool allTiles = rewriteAll_;
    rewriteAll_ = false;
    return allTiles;
}

PictureBox PictureConverter::Convert(const uint8_t (&pixels)[kScreenHeight][kScreenWidth],
                                     uint64_t (&dirtyTiles)[kScreenHeight / kTileSize],
                                     const uint32_t table[16], const PixelBuffer& out) {
    constexpr int kColumns = kScreenWidth / kTileSize;
    bool force = false;
    const bool allTiles = BeginConversion(table, force);
    PictureBox box{0, 0, 0, 0};
    for (int row = 0; row < kScreenHeight / kTileSize; ++row) {
        uint64_t bits = allTiles ? kAllColumns : dirtyTiles[row];
        dirtyTiles[row] = 0;
        int column = 0;
        while (bits != 0 && column < kColumns) {
            if ((bits & (uint64_t{1} << column)) == 0) {
                ++column;
                continue;
            }
            int last = column;  // a run of changed tiles becomes one rectangle
            while (last + 1 < kColumns && (bits & (uint64_t{1} << (last + 1))) != 0) {
                ++last;
            }
            bits &= ~(((uint64_t{2} << last) - 1) & ~((uint64_t{1} << column) - 1));
            const int x0 = DestinationStart(column * kTileSize, kScreenWidth, picture_.w);
            const int x1 = DestinationStart((last + 1) * kTileSize, kScreenWidth, picture_.w);
            const int y0 = DestinationStart(row * kTileSize, kScreenHeight, picture_.h);
            const int y1 = DestinationStart((row + 1) * kTileSize, kScreenHeight, picture_.h);
            const PictureBox r{picture_.x + x0, picture_.y + y0, x1 - x0, y1 - y0};
            if (r.w > 0 && r.h > 0) {
                const int sx0 = column * kTileSize;
                const int sx1 = (last + 1) * kTileSize;
                if (out.bytesPerPixel == 4) {
                    ConvertRect<uint32_t>(pixels, r, sx0, sx1, force, table, out);
                } else if (out.bytesPerPixel == 2) {
                    ConvertRect<uint16_t>(pixels, r, sx0, sx1, force, table, out);
                } else if (out.bytesPerPixel == 1) {
                    ConvertRect<uint8_t>(pixels, r, sx0, sx1, force, table, out);
                }
                box = box.w == 0 ? r : Union(box, r);
            }
            column = last + 1;
        }
    }
    return box;
}

bool PictureConverter::TakeTileChange(const uint8_t (&pixels)[kScreenHeight][kScreenWidth],
                                      int column, int row, bool force) {
    const int x = column * kTileSize;
    bool changed = force;
    for (int y = row * kTileSize; y < (row + 1) * kTileSize; ++y) {
        if (!changed) {
            changed = !Same8(pixels[y] + x, shown_[y] + x) ||
                      !Same8(pixels[y] + x + 8, shown_[y] + x + 8);
        }
        if (changed) {
            CopyRow(shown_[y], pixels[y], x, x + kTileSize);
        }
    }
    return changed;
}

// One tile, every pixel, into a slot whose rows are `pitch` bytes apart: each
// framebuffer row converted once, the slot rows that show it again copied.
template <typename Pixel>
void PictureConverter::ConvertTile(const uint8_t (&pixels)[kScreenHeight][kScreenWidth],
                                   const PictureBox& to, int sx0, const uint32_t table[16],
                                   uint8_t* slot, int pitch) const {
    const int dx0 = to.x - picture_.x;
    const int dy0 = to.y - picture_.y;
    const Pixel* first = nullptr;
    int lastRow = -1;
    for (int y = 0; y < to.h; ++y) {
        auto* line = reinterpret_cast<Pixel*>(slot + static_cast<ptrdiff_t>(y) * pitch);
        const int sy = rowOf_[dy0 + y];
        if (sy == lastRow) {
            std::memcpy(line, first, static_cast<size_t>(to.w) * sizeof(Pixel));
            continue;
        }
        lastRow = sy;
        first = line;
        ConvertSpan(pixels[sy], sx0, sx0 + kTileSize, dx0, dx0 + to.w, table, line);
    }
}

const std::vector<TileSlot>& PictureConverter::ConvertToSlots(
    const uint8_t (&pixels)[kScreenHeight][kScreenWidth],
    uint64_t (&dirtyTiles)[kScreenHeight / kTileSize], const uint32_t table[16],
    const PixelBuffer& staging, int slotsPerColumn) {
    bool force = false;
    const bool allTiles = BeginConversion(table, force);
    slots_.clear();
    for (int row = 0; row < kScreenHeight / kTileSize; ++row) {
        uint64_t bits = (allTiles ? kAllColumns : dirtyTiles[row]) & kAllColumns;
        dirtyTiles[row] = 0;
        const int y0 = DestinationStart(row * kTileSize, kScreenHeight, picture_.h);
        const int y1 = DestinationStart((row + 1) * kTileSize, kScreenHeight, picture_.h);
        for (; bits != 0; bits &= bits - 1) {
            const int column = __builtin_ctzll(bits);
            if (!TakeTileChange(pixels, column, row, force)) {
                continue;
            }
            const int x0 = DestinationStart(column * kTileSize, kScreenWidth, picture_.w);
            const int x1 = DestinationStart((column + 1) * kTileSize, kScreenWidth, picture_.w);
            if (x1 <= x0 || y1 <= y0) {
                continue;
            }
            const int i = static_cast<int>(slots_.size());
            const TileSlot slot{PictureBox{picture_.x + x0, picture_.y + y0, x1 - x0, y1 - y0},
                                i / slotsPerColumn * slotWidth_, i % slotsPerColumn * slotHeight_};
            uint8_t* at = static_cast<uint8_t*>(staging.pixels) +
                          static_cast<ptrdiff_t>(slot.fromY) * staging.pitch +
                          static_cast<ptrdiff_t>(slot.fromX) * staging.bytesPerPixel;
            if (staging.bytesPerPixel == 4) {
                ConvertTile<uint32_t>(pixels, slot.to, column * kTileSize, table, at,
                                      staging.pitch);
            } else if (staging.bytesPerPixel == 2) {
                ConvertTile<uint16_t>(pixels, slot.to, column * kTileSize, table, at,
                                      staging.pitch);
            } else if (staging.bytesPerPixel == 1) {
                ConvertTile<uint8_t>(pixels, slot.to, column * kTileSize, table, at, staging.pitch);
            }
            slots_.push_back(slot);
        }
    }
    return slots_;
}

// The framebuffer's place in a destination and the conversion of its changed tiles
// through a colour table. A frame in which a few objects moved costs a few small
// copies: only the tiles the drawing marked are looked at, only their rows that
// changed are converted, and of those only the pixels whose colour changed written.

#include "machine/picture.h"

#include <cstring>

namespace {

// The first destination coordinate whose framebuffer coordinate is `source` or more.
int DestinationStart(int source, int size, int pictureSize) {
    return (source * pictureSize + size - 1) / size;
}

// Row pieces are whole tiles, 16 bytes each: compared and copied 8 bytes at a time
// inline, since a library call costs more than the work for so few bytes.
bool RowDiffers(const uint8_t* a, const uint8_t* b, int sx0, int sx1) {
    for (int x = sx0; x < sx1; x += 8) {
        uint64_t u;
        uint64_t v;
        std::memcpy(&u, a + x, 8);
        std::memcpy(&v, b + x, 8);
        if (u != v) {
            return true;
        }
    }
    return false;
}

void CopyRow(uint8_t* to, const uint8_t* from, int sx0, int sx1) {
    for (int x = sx0; x < sx1; x += 8) {
        std::memcpy(to + x, from + x, 8);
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
    rewriteAll_ = true;
    return true;
}

// Converts the framebuffer columns sx0..sx1-1 into the destination rectangle r,
// writing only the pixels whose colour index differs from what is shown (all of
// them when `force`).
template <typename Pixel>
void PictureConverter::ConvertRect(const uint8_t (&pixels)[kScreenHeight][kScreenWidth],
                                   const PictureBox& r, int sx0, int sx1, bool force,
                                   const uint32_t table[16], const PixelBuffer& out) {
    int lastRow = -1;
    bool changed = false;
    const uint16_t* column = columnOf_.data() + (r.x - picture_.x);
    for (int y = r.y; y < r.y + r.h; ++y) {
        const int sy = rowOf_[y - picture_.y];
        const uint8_t* source = pixels[sy];
        if (sy != lastRow) {  // a scaled picture shows one framebuffer row several times
            lastRow = sy;
            changed = force || RowDiffers(source, shown_[sy], sx0, sx1);
            if (changed) {
                CopyRow(before_, shown_[sy], sx0, sx1);
                CopyRow(shown_[sy], source, sx0, sx1);
            }
        }
        if (!changed) {
            continue;
        }
        Pixel* line =
            reinterpret_cast<Pixel*>(static_cast<uint8_t*>(out.pixels) + y * out.pitch) + r.x;
        for (int x = 0; x < r.w; ++x) {
            const int sx = column[x];
            if (force || source[sx] != before_[sx]) {
                line[x] = static_cast<Pixel>(table[source[sx] & 15]);
            }
        }
    }
}

PictureBox PictureConverter::Convert(const uint8_t (&pixels)[kScreenHeight][kScreenWidth],
                                     uint64_t (&dirtyTiles)[kScreenHeight / kTileSize],
                                     const uint32_t table[16], const PixelBuffer& out) {
    constexpr int kColumns = kScreenWidth / kTileSize;
    constexpr uint64_t kAllColumns = (uint64_t{1} << kColumns) - 1;
    // New colours change the picture without changing a colour index.
    const bool force = rewriteAll_ || std::memcmp(table, tableShown_, sizeof tableShown_) != 0;
    std::memcpy(tableShown_, table, sizeof tableShown_);
    const bool allTiles = rewriteAll_;
    rewriteAll_ = false;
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

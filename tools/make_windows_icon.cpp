// zader-make-windows-icon FILE: writes the window's built-in icon (backends/sdl/icon.cpp)
// as a Windows icon file, the resource that zader.exe shows in Explorer and its title
// bar: one 128 x 128 image of 32-bit pixels with their alpha, which Windows scales.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "backends/sdl/icon.h"

namespace {

void Put16(std::string& out, uint32_t value) {
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
}

void Put32(std::string& out, uint32_t value) {
    Put16(out, value & 0xffff);
    Put16(out, value >> 16);
}

std::string IconFile() {
    const std::vector<uint32_t> pixels = IconPixels();
    constexpr uint32_t kSize = kIconSize;
    constexpr uint32_t kMaskRow = (kSize + 31) / 32 * 4;  // 1 bit a pixel, rows of 32 bits
    constexpr uint32_t kHeader = 40;
    constexpr uint32_t kImage = kHeader + kSize * kSize * 4 + kMaskRow * kSize;
    std::string out;
    // The directory: an icon file (type 1) of one image, its entry, then the image.
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, 1);
    out += static_cast<char>(kSize);
    out += static_cast<char>(kSize);
    out += '\0';  // no palette
    out += '\0';
    Put16(out, 1);   // planes
    Put16(out, 32);  // bits a pixel
    Put32(out, kImage);
    Put32(out, 6 + 16);
    // The image as a bitmap without its file header, twice as high for the mask.
    Put32(out, kHeader);
    Put32(out, kSize);
    Put32(out, kSize * 2);
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, 0);  // not compressed
    Put32(out, kSize * kSize * 4 + kMaskRow * kSize);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    // Bottom row first, blue green red alpha; then the all-clear mask (alpha rules).
    for (uint32_t row = kSize; row-- > 0;) {
        for (uint32_t column = 0; column < kSize; ++column) {
            Put32(out, pixels[row * kSize + column]);
        }
    }
    out.append(kMaskRow * kSize, '\0');
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zader-make-windows-icon FILE\n");
        return 64;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << IconFile();
    out.close();
    if (!out) {
        std::fprintf(stderr, "zader-make-windows-icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

// Writing the screen as an indexed PNG (libpng) or as raw bytes.

#include "machine/screen_image.h"

#ifndef ZADER_NO_PNG
#include <png.h>
#endif

#include <cstdio>

#include "machine/machine.h"

#ifdef ZADER_NO_PNG

// A build without libpng (the browser's toolchain has none): raw works, png says so.
bool WriteScreenPng(std::FILE*) {
    std::fprintf(stderr, "zader-sim: this build has no png command; raw writes the screen\n");
    return false;
}

#else

bool WriteScreenPng(std::FILE* file) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // The null tests come first because png_jmpbuf needs a live png. A libpng error in a later
    // call jumps back to setjmp, which then returns nonzero, so this branch also frees both
    // structs after a failure halfway through the image.
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    // Eight bits per index match the framebuffer's one byte per pixel, so its rows go to libpng
    // unpacked.
    png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    for (int i = 0; i < 16; ++i) {
        const uint32_t rgb = PaletteRgb(static_cast<uint8_t>(i));
        // The casts keep the low byte: 0xFF8000 gives 255, 128, 0.
        palette[i].red = static_cast<png_byte>(rgb >> 16);
        palette[i].green = static_cast<png_byte>(rgb >> 8);
        palette[i].blue = static_cast<png_byte>(rgb);
    }
    png_set_PLTE(png, info, palette, 16);
    png_write_info(png, info);
    for (int y = 0; y < kScreenHeight; ++y) {
        png_write_row(png, machine.pixels[y]);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::ferror(file) == 0;
}

#endif

bool WriteScreenRaw(std::FILE* file) {
    return std::fwrite(machine.pixels, 1, sizeof machine.pixels, file) == sizeof machine.pixels;
}

namespace {

bool WriteScreenFile(const std::string& path, bool (*write)(std::FILE*)) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = write(file);
    // fclose runs first, so the file is closed even after a failed write; it also flushes buffered
    // bytes, so a full disk may show only here.
    return std::fclose(file) == 0 && written;
}

}  // namespace

bool WriteScreenPng(const std::string& path) {
    // The parameter's type picks the FILE* overload, not this one.
    return WriteScreenFile(path, WriteScreenPng);
}

bool WriteScreenRaw(const std::string& path) {
    return WriteScreenFile(path, WriteScreenRaw);
}

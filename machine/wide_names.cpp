// UTF-8 to the system's wide strings and back, with MultiByteToWideChar and
// WideCharToMultiByte.

#include "machine/wide_names.h"

#include <windows.h>

// Each conversion asks the system twice, first with no buffer to learn the length, then to fill a
// string of exactly that size.
std::wstring WideName(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    // With an explicit length the view needs no terminating zero, and the count includes none.
    const int size = static_cast<int>(utf8.size());
    const int count = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(count), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), count);
    return wide;
}

std::string Utf8Name(std::wstring_view wide) {
    // The system call fails on a length of zero.
    if (wide.empty()) {
        return {};
    }
    const int size = static_cast<int>(wide.size());
    const int count =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    // Sized in bytes, not wide units: one é takes two.
    std::string utf8(static_cast<size_t>(count), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), count, nullptr, nullptr);
    return utf8;
}

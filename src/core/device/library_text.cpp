/*
 * Turns a library buffer of 8-bit text into UTF-8, reading up to the first NUL or `size` bytes.
 */
#include "core/device/library_text.h"

#include <cstring>

namespace device {

std::string fromLibraryText(const char* buffer, std::size_t size) {
    const std::size_t n = ::strnlen(buffer, size);
    std::string text;
    text.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto byte = static_cast<unsigned char>(buffer[i]);
        if (byte < 0x80) {
            text += static_cast<char>(byte);
        } else {
            // A byte from 0x80 on becomes two bytes; for example 0xE9 gives 0xC3 0xA9.
            text += static_cast<char>(0xC0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

}  // namespace device

// Writes the program's icon as a Windows icon file (16 to 256 pixels, 32-bit with alpha) for
// the program's resources, its Start-menu shortcut and its Add/Remove Programs entry.
// Run by the Windows build: ico_export FILE

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include "res/resources.h"

namespace {

void put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// One image: a bitmap header, the pixels bottom-up as BGRA, and an all-clear AND mask
// (the alpha channel decides).
std::vector<std::uint8_t> iconImage(int size) {
    const platform::IconImage icon = res::applicationIconAt(size);
    std::vector<std::uint8_t> image;
    put32(image, 40);
    put32(image, static_cast<std::uint32_t>(size));
    put32(image, static_cast<std::uint32_t>(2 * size));  // colour and mask, one above the other
    put16(image, 1);
    put16(image, 32);
    for (int i = 0; i < 6; ++i) put32(image, 0);
    for (int y = size - 1; y >= 0; --y)
        for (int x = 0; x < size; ++x)
            put32(image, icon.argb[static_cast<std::size_t>(y * size + x)]);
    const std::size_t maskRow = static_cast<std::size_t>((size + 31) / 32 * 4);
    image.resize(image.size() + maskRow * static_cast<std::size_t>(size), 0);
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ico_export FILE\n");
        return 2;
    }
    const int sizes[] = {16, 24, 32, 48, 64, 256};
    std::vector<std::vector<std::uint8_t>> images;
    for (int size : sizes) images.push_back(iconImage(size));

    std::vector<std::uint8_t> file;
    put16(file, 0);
    put16(file, 1);  // an icon
    put16(file, static_cast<unsigned>(images.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        file.push_back(static_cast<std::uint8_t>(sizes[i] % 256));  // 0 stands for 256
        file.push_back(static_cast<std::uint8_t>(sizes[i] % 256));
        file.push_back(0);
        file.push_back(0);
        put16(file, 1);
        put16(file, 32);
        put32(file, static_cast<std::uint32_t>(images[i].size()));
        put32(file, offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const auto& image : images) file.insert(file.end(), image.begin(), image.end());

    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
    if (!out) {
        std::fprintf(stderr, "ico_export: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

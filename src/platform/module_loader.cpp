/*
 * Two helpers for the module loaders: splitting a search-path list into folders, and reading one
 * little-endian word of a version resource's fixed block.
 */
#include "platform/module_loader.h"

namespace platform {

std::vector<std::string> searchPathFolders(const std::string& list, char separator) {
    std::vector<std::string> folders;
    // Looping while start <= size reads the entry after the last separator; with ':', "a::b:"
    // gives "a" and "b".
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = list.find(separator, start);
        if (end == std::string::npos) end = list.size();
        if (end > start) folders.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return folders;
}

std::uint32_t fixedFileInfoWord(std::span<const std::uint8_t> block, std::size_t index) {
    const std::size_t at = index * 4;
    // A word that lies past the end of a short block reads as 0.
    if (at + 4 > block.size()) return 0;
    return std::uint32_t{block[at]} | std::uint32_t{block[at + 1]} << 8 |
           std::uint32_t{block[at + 2]} << 16 | std::uint32_t{block[at + 3]} << 24;
}

}  // namespace platform

#pragma once
// Copying a file of the unit's SD card, line by line, as the unit gives it: from its first
// line until the unit has no more, each line ended with CR LF.

#include <cstdint>
#include <functional>
#include <string>

namespace logs {

// The most lines a card file can hold: the card's file system (FAT32) keeps no file of 4 GiB
// or more, and every line holds at least its line end, CR LF. A log of years of service is
// copied whole; a library that answers beyond this is not reading a card file, and must not
// fill the disk.
inline constexpr std::uint64_t kCardFileSizeLimit = 0xFFFF'FFFFull;
inline constexpr std::uint64_t kShortestCardLine = 2;
inline constexpr std::uint32_t kMostLines =
    static_cast<std::uint32_t>(kCardFileSizeLimit / kShortestCardLine);

struct LineCopy {
    std::uint32_t copied = 0;
    bool written = true;   // every line went to the sink
    bool tooLong = false;  // the unit had a line beyond the bound: the copy is not whole
};

// `readLine(index, read)` gives line `index`, `read` false when the unit has none;
// `write(bytes)` takes the bytes, false when they could not be written. `mostLines` is the
// bound (the card's; smaller ones for tests).
LineCopy CopyLines(const std::function<std::string(std::uint32_t index, bool& read)>& readLine,
                   const std::function<bool(const std::string& bytes)>& write,
                   const std::function<void(std::uint32_t copied)>& progress = {},
                   std::uint32_t mostLines = kMostLines);

}  // namespace logs

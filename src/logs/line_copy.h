#pragma once
// Copying a file of the unit's SD card, line by line, as the unit gives it: from its first
// line until the unit has no more, each line ended with CR LF.

#include <cstdint>
#include <functional>
#include <string>

namespace logs {

// A library that never stops answering must not fill the disk: far beyond any card file.
inline constexpr std::uint32_t kMostLines = 1'000'000;

struct LineCopy {
    std::uint32_t copied = 0;
    bool written = true;   // every line went to the sink
    bool tooLong = false;  // the unit had a line beyond kMostLines: the copy is not whole
};

// `readLine(index, read)` gives line `index`, `read` false when the unit has none;
// `write(bytes)` takes the bytes, false when they could not be written.
LineCopy CopyLines(const std::function<std::string(std::uint32_t index, bool& read)>& readLine,
                   const std::function<bool(const std::string& bytes)>& write,
                   const std::function<void(std::uint32_t copied)>& progress = {});

}  // namespace logs

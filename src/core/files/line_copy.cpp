/*
 * Pulls lines by index from readLine, ends each with CR LF and hands it to write, stopping at the
 * first missing line, a failed write or the mostLines bound, with progress after each line
 * written.
 */
#include "core/files/line_copy.h"

namespace logs {

LineCopy CopyLines(const std::function<std::string(std::uint32_t index, bool& read)>& readLine,
                   const std::function<bool(const std::string& bytes)>& write,
                   const std::function<void(std::uint32_t copied)>& progress,
                   std::uint32_t mostLines) {
    LineCopy result;
    bool read = true;
    for (; result.copied < mostLines; ++result.copied) {
        std::string line = readLine(result.copied, read);
        if (!read) break;
        line += "\r\n";
        if (!write(line)) {
            result.written = false;
            break;
        }
        if (progress) progress(result.copied + 1);
    }
    // At the bound: a file that goes on is not copied in part.
    if (result.written && result.copied == mostLines) readLine(result.copied, result.tooLong);
    return result;
}

}  // namespace logs

/*
 * A streambuf that appends to a log file, stamping the start of each line with UtcNow and ending
 * lines with CR LF. TellTrouble writes one message to standard error and, on Windows, through this
 * buffer to the user's plant.log.
 */
#include "plant/log_file.h"

#include <cstdio>
#include <filesystem>
#include <ostream>

#include "plant/unit_events.h"

#ifdef _WIN32
#include "plant/plant_config.h"
#endif

namespace plant {

namespace {

constexpr std::uintmax_t kLogKeptBytes = 1024 * 1024;

std::filesystem::path prepared(const std::string& path) {
    const std::filesystem::path file(std::u8string(path.begin(), path.end()));
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    // The file is renamed only when its size could be read and is over the limit. Every error is
    // ignored, so a log that cannot be prepared never stops the caller.
    if (std::filesystem::file_size(file, ignored) > kLogKeptBytes && !ignored)
        std::filesystem::rename(file, std::filesystem::path(file) += ".old", ignored);
    return file;
}

}  // namespace

LogFile::LogFile(const std::string& path)
    : file_(prepared(path), std::ios::binary | std::ios::app) {}

// No put area is set, so every character comes here one at a time. The stamp goes before a line's
// first character, and '\n' flushes, so each finished line is on disk.
int LogFile::overflow(int c) {
    if (c == traits_type::eof()) return 0;
    if (lineStart_) file_ << UtcNow() << ' ';
    lineStart_ = c == '\n';
    if (lineStart_) {
        file_ << "\r\n";
        file_.flush();
    } else {
        file_.put(static_cast<char>(c));
    }
    return file_ ? c : traits_type::eof();
}

void TellTrouble(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
#ifdef _WIN32
    LogFile log(UserDataFolder() + "\\plant.log");
    if (log.open()) std::ostream(&log) << line << '\n';
#endif
}

}  // namespace plant

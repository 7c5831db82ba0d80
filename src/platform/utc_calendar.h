#pragma once
// Calendar fields and seconds since 1970, both counted as UTC, on every system (the C
// library's timegm and gmtime_r are POSIX only).

#include <chrono>
#include <cstdint>
#include <ctime>

namespace platform {

inline std::tm utcCalendar(std::int64_t secondsSince1970) {
    using namespace std::chrono;
    const sys_seconds at{seconds{secondsSince1970}};
    const sys_days day = floor<days>(at);
    const year_month_day date{day};
    const hh_mm_ss time{at - day};
    std::tm tm{};
    tm.tm_year = int{date.year()} - 1900;
    tm.tm_mon = static_cast<int>(unsigned{date.month()}) - 1;
    tm.tm_mday = static_cast<int>(unsigned{date.day()});
    tm.tm_hour = static_cast<int>(time.hours().count());
    tm.tm_min = static_cast<int>(time.minutes().count());
    tm.tm_sec = static_cast<int>(time.seconds().count());
    tm.tm_wday = static_cast<int>(weekday{day}.c_encoding());
    return tm;
}

inline std::int64_t utcSeconds(const std::tm& tm) {
    using namespace std::chrono;
    const sys_days day = year{tm.tm_year + 1900} / month(tm.tm_mon + 1) / tm.tm_mday;
    return (day + hours{tm.tm_hour} + minutes{tm.tm_min} + seconds{tm.tm_sec})
        .time_since_epoch()
        .count();
}

}  // namespace platform

/*
 * Formats std::tm fields into fixed layouts, taking month names from an English table rather than
 * the locale.
 */
#include "core/rules/clock_text.h"

#include <cstdio>

namespace settings {

namespace {

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

std::string UnitClockText(const std::tm& at) {
    const char* month = at.tm_mon >= 0 && at.tm_mon < 12 ? kMonths[at.tm_mon] : "???";
    char text[64];
    std::snprintf(text, sizeof text, "%s %02d, %04d %02d:%02d", month, at.tm_mday,
                  at.tm_year + 1900, at.tm_hour, at.tm_min);
    return text;
}

std::string DateText(const std::tm& at) {
    char text[48];
    // tm_mon counts from 0, so 2 prints as "03".
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", at.tm_year + 1900, at.tm_mon + 1,
                  at.tm_mday);
    return text;
}

std::string TimeText(const std::tm& at) {
    char text[48];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", at.tm_hour, at.tm_min, at.tm_sec);
    return text;
}

}  // namespace settings

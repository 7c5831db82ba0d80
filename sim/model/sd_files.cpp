/*
 * Builds the earlier records of a unit's card logs as CSV lines, each a date and time followed by
 * three fields, all falling before a given moment. Each maker returns its header line and then as
 * many records as the config asks for. The records are evenly spaced and cycle through a fixed
 * pattern, so the same config and moment always give the same lines.
 */
#include "sim/model/sd_files.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "sim/model/calendar.h"

namespace sim {

// Date and time come from the same moment, so a record's two time fields always agree.
std::string csvRecord(std::time_t at, const std::string& a, const std::string& b,
                      const std::string& c) {
    return formatDate(at) + "," + formatTime(at) + "," + a + "," + b + "," + c;
}

std::vector<std::string> makeSystemLog(const UnitConfig& config, std::time_t until) {
    static const char* const kEvents[] = {
        "Power On",  "Exposure Start", "Exposure End",   "Exposure Start", "Exposure End",
        "Door Lock", "Door Unlock",    "Exposure Start", "Exposure End",   "Power Off"};
    std::vector<std::string> lines{kSystemLogHeader};
    // A negative record count gives only the header.
    const int n = std::max(0, config.systemLogRecords);
    // Records every 7 min 13 s, the last one a while before the unit was switched on.
    const std::time_t first = until - 3600 - static_cast<std::time_t>(n) * 433;
    // With n = 3, first is until − 3600 − 1299, so the last record (i = 2) falls at until − 3600 −
    // 433, an hour and one interval before until.
    for (int i = 0; i < n; ++i) {
        const char* event = kEvents[i % std::size(kEvents)];
        // Only the Exposure events begin with 'E'; they carry a head and a duration, and the
        // others leave both fields empty.
        const bool perHead = event[0] == 'E';
        // The head moves on every three records: i 0–2 give head 1, 3–5 give head 2, wrapping
        // after kHeads.
        const int head = 1 + (i / 3) % kHeads;
        char detail[32] = "";
        // i = 13 gives "18.3s".
        if (perHead) std::snprintf(detail, sizeof detail, "%d.%ds", 5 + i % 40, i % 10);
        lines.push_back(csvRecord(first + static_cast<std::time_t>(i) * 433, event,
                                  perHead ? std::to_string(head) : "", detail));
    }
    return lines;
}

std::vector<std::string> makeCalibrationLog(const UnitConfig& config, std::time_t until) {
    std::vector<std::string> lines{kCalibrationLogHeader};
    const int n = std::max(0, config.calibrationLogRecords);
    constexpr std::time_t kEvery = 3 * 86400;  // a calibration every three days
    const std::time_t first = until - 86400 - static_cast<std::time_t>(n) * kEvery;
    for (int i = 0; i < n; ++i) {
        const std::time_t at = first + static_cast<std::time_t>(i) * kEvery;
        const int h = i % kHeads;
        const HeadConfig& head = config.heads[h];
        char values[96];
        // Records 4, 13, 22 and so on read Failed, but they still carry the head's full values.
        std::snprintf(values, sizeof values, "%u,%s,%.2f,%.3f,%u", unsigned{head.wavelength},
                      i % 9 == 4 ? "Failed" : "Passed", double{head.maxIrradiance},
                      double{head.maxPower}, unsigned{kFreshCalibrationHours});
        // The time field is taken nine hours after the moment that gives the date.
        lines.push_back(formatDate(at) + "," + formatTime(at + 3600 * 9) + "," +
                        std::to_string(h + 1) + "," + values);
    }
    return lines;
}

}  // namespace sim

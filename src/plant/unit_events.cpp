/*
 * Derives a unit's events by comparing two readings, and wraps one event into the payload that is
 * published. EventsBetween lists a door change first, then for each head in order its newly raised
 * errors, any LED change and any finished calibration. EventPayload stamps the serial and the
 * current UTC time first, then merges in the event's own fields.
 */
#include "plant/unit_events.h"

#include <ctime>

#include "core/device/status_word.h"
#include "platform/utc_calendar.h"

namespace plant {

std::string UtcNow() {
    const std::tm utc = platform::utcCalendar(std::time(nullptr));
    char text[32];
    // ISO 8601 in UTC with a "Z" suffix, written into a 32-byte buffer.
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::string EventPayload(std::uint16_t serial, const nlohmann::ordered_json& event) {
    nlohmann::ordered_json message{{"serial", serial}, {"time", UtcNow()}};
    // update replaces existing keys, so an event carrying its own "serial" or "time" overrides the
    // stamped value.
    message.update(event);
    return message.dump();
}

std::vector<nlohmann::ordered_json> EventsBetween(const device::UnitReading& before,
                                                  const device::UnitReading& now) {
    std::vector<nlohmann::ordered_json> events;
    const bool wasLocked = before.unitFlags & device::kDoorLocked;
    const bool isLocked = now.unitFlags & device::kDoorLocked;
    if (wasLocked != isLocked)
        events.push_back({{"event", isLocked ? "door_locked" : "door_unlocked"}});
    for (int h = 0; h < device::kHeads; ++h) {
        const std::uint16_t was = before.headWords[h], is = now.headWords[h];
        // Only rising error bits make events: an error cleared between readings, or present in
        // both, gives none.
        for (const device::HeadError& e : device::kHeadErrors)
            if ((is & e.bit) && !(was & e.bit))
                events.push_back({{"event", "head_error"}, {"head", h + 1}, {"error", e.name}});
        const bool wasLit = was & device::kLedOn, isLit = is & device::kLedOn;
        if (wasLit != isLit)
            events.push_back(
                {{"event", isLit ? "exposure_started" : "exposure_ended"}, {"head", h + 1}});
        // A calibration counts as finished when its entry goes from nonzero to zero; failure is
        // judged from entries 4 and 5 of the new reading.
        if (before.calibration[h] != 0 && now.calibration[h] == 0)
            events.push_back({{"event", "calibration_finished"},
                              {"head", h + 1},
                              {"failed", now.calibration[4] != 0 || now.calibration[5] != 0}});
    }
    return events;
}

}  // namespace plant

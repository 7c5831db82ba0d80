#pragma once
// The unit's status words as GetUnitStatus delivers them, decoded: per head the LED, the
// error bits, the head's presence and its intensity mode; for the unit the door lock.

#include <cstdint>
#include <string>
#include <vector>

namespace device {

// Every bit of a head's word and of the unit flags that the system reads, here only.
inline constexpr std::uint16_t kLedOn = 0x0001;
inline constexpr std::uint16_t kPresenceField = 0x0060;
inline constexpr std::uint16_t kCalibratedBit = 0x0100;
inline constexpr std::uint16_t kIrradianceBit = 0x0200;
inline constexpr std::uint16_t kPowerBit = 0x0400;
inline constexpr std::uint16_t kDoorLocked = 0x0002;  // in the unit flags

enum class Presence { NotPresent, Disconnected, Connected, Unknown };

constexpr Presence presenceOf(std::uint16_t headWord) {
    switch (headWord & kPresenceField) {
        case 0x0000:
            return Presence::NotPresent;
        case 0x0020:
            return Presence::Disconnected;
        case 0x0060:
            return Presence::Connected;
        default:
            return Presence::Unknown;
    }
}

// As the panel's Status field shows it.
constexpr const char* presenceText(Presence presence) {
    switch (presence) {
        case Presence::NotPresent:
            return "Not Present";
        case Presence::Disconnected:
            return "DisConnected";
        case Presence::Connected:
            return "Connected";
        case Presence::Unknown:
            break;
    }
    return "Unknown";
}

struct HeadError {
    std::uint16_t bit;
    const char* name;     // for scripts: stable, lower case
    const char* message;  // the panel's, with the head's number for %d
};

// In the order the panel reports them. Two bits tell of over-temperature.
inline constexpr HeadError kHeadErrors[] = {
    {0x0080, "over_temperature", "Over Temperature Error Occured on Head #%d"},
    {0x0004, "over_temperature", "Over Temperature Error Occured on Head #%d"},
    {0x0010, "short_circuit", "Short Circuit Error Occured on Head #%d"},
    {0x0008, "open_circuit", "Open Circuit Error Occured on Head #%d"},
    {0x0002, "head_nvm", "Head NVM Error Occured on Head #%d"},
};

// The names of the errors a head word carries, each once, in the order above.
inline std::vector<std::string> errorNames(std::uint16_t headWord) {
    std::vector<std::string> names;
    for (const HeadError& e : kHeadErrors)
        if ((headWord & e.bit) && (names.empty() || names.back() != e.name))
            names.emplace_back(e.name);
    return names;
}

}  // namespace device

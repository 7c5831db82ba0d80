#pragma once
// The three files of the unit's SD card, in the order of the panel's log-file radios.

namespace logs {

inline constexpr int kCardFileCount = 3;
inline constexpr const char* kCardFileNames[kCardFileCount] = {"ZQ7-LOG.CSV", "ZQ7CALLG.CSV",
                                                               "ZQ7SET.CSV"};
// Short names for scripts, in the same order.
inline constexpr const char* kCardFileKinds[kCardFileCount] = {"system", "calibration", "settings"};

// Whether `choice` names one of the files (a radio's position, -1 for none).
constexpr bool IsCardFile(int choice) {
    return choice >= 0 && choice < kCardFileCount;
}

}  // namespace logs

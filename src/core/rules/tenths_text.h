#pragma once
// Times in tenths of a second as the panel writes them: "12.5", "0.0".

#include <cstdint>
#include <cstdio>
#include <string>

namespace panel {

inline std::string TenthsText(std::uint16_t tenths) {
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d", tenths / 10, tenths % 10);
    return text;
}

}  // namespace panel

#include "core/rules/intensity_mode.h"

#include <algorithm>
#include <cmath>

namespace panel {

int sliderPosition(float level, float maximum) {
    if (!std::isfinite(maximum) || !(maximum > 0) || !std::isfinite(level)) return 100;
    const long double p =
        100.0L - static_cast<long double>(level) / static_cast<long double>(maximum) * 100.0L;
    // Outside the slider's range the trackbar would stop at its end anyway.
    return static_cast<int>(std::trunc(std::clamp(p, 0.0L, 100.0L)));
}

}  // namespace panel

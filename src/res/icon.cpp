#include <cmath>

#include "res/resources.h"

namespace res {

namespace {

constexpr int kDrawnSize = 32;

// A UV spot lamp: a violet disc with a bright core and eight rays, on transparent ground.
// The colour at a point of the 32-pixel drawing.
std::uint32_t colourAt(double x, double y) {
    constexpr double kPi = 3.14159265358979323846;
    const double dx = x - kDrawnSize / 2.0;
    const double dy = y - kDrawnSize / 2.0;
    const double r = std::hypot(dx, dy);
    const double angle = std::atan2(dy, dx);
    const double nearestRay = std::round(angle / (kPi / 4)) * (kPi / 4);
    const double offRay = std::abs(std::sin(angle - nearestRay)) * r;
    if (r < 4.5) return 0xFFF4EEFFu;                               // core
    if (r < 9.5) return 0xFF7B2FD6u;                               // disc
    if (r < 10.5) return 0xFF3D137Au;                              // rim
    if (r > 11.5 && r < 15.5 && offRay < 1.2) return 0xFFA66BFFu;  // rays
    return 0;
}

platform::IconImage drawApplicationIcon() {
    platform::IconImage icon{kDrawnSize, kDrawnSize,
                             std::vector<std::uint32_t>(kDrawnSize * kDrawnSize, 0)};
    for (int y = 0; y < kDrawnSize; ++y)
        for (int x = 0; x < kDrawnSize; ++x)
            icon.argb[y * kDrawnSize + x] = colourAt(x + 0.5, y + 0.5);
    return icon;
}

}  // namespace

const platform::IconImage& applicationIcon() {
    static const platform::IconImage icon = drawApplicationIcon();
    return icon;
}

platform::IconImage applicationIconAt(int size) {
    // Each pixel the average of 4 x 4 points of the drawing, so that large sizes have smooth
    // edges; colours weighted by their opacity.
    constexpr int kSamples = 4;
    platform::IconImage icon{size, size, std::vector<std::uint32_t>(size * size, 0)};
    const double scale = static_cast<double>(kDrawnSize) / size;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double a = 0, r = 0, g = 0, b = 0;
            for (int i = 0; i < kSamples; ++i)
                for (int j = 0; j < kSamples; ++j) {
                    const std::uint32_t c = colourAt((x + (j + 0.5) / kSamples) * scale,
                                                     (y + (i + 0.5) / kSamples) * scale);
                    const double alpha = (c >> 24) / 255.0;
                    a += alpha;
                    r += alpha * ((c >> 16) & 0xFF);
                    g += alpha * ((c >> 8) & 0xFF);
                    b += alpha * (c & 0xFF);
                }
            if (a == 0) continue;
            const auto channel = [](double v) { return static_cast<std::uint32_t>(v + 0.5); };
            icon.argb[y * size + x] = channel(a / (kSamples * kSamples) * 255) << 24 |
                                      channel(r / a) << 16 | channel(g / a) << 8 | channel(b / a);
        }
    return icon;
}

}  // namespace res

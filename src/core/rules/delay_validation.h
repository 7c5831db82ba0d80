#pragma once
// The PLC delay entry, checked when its box loses the focus.

#include <cstdint>
#include <string>

namespace settings {

inline constexpr int kMostDelay = 30000;  // milliseconds either way

struct DelayCheck {
    enum class Outcome {
        Store,       // `value` is the new delay
        NotANumber,  // the box shows "0"; the delay keeps its value
        OutOfRange,  // the box shows the delay it keeps
    } outcome;
    std::int16_t value;   // Store: the delay to keep
    std::string boxText;  // otherwise: what the box shows again
    std::string message;  // otherwise: the "Error" message
};

// Reads the box's text as a decimal integer (blanks, a sign, digits; none reads 0) against the
// delay stored so far.
DelayCheck CheckDelay(const std::string& text, std::int16_t stored);

}  // namespace settings

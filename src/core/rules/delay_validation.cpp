/*
 * Reads the delay box with readInteger and sorts the result into storing the value, not a number,
 * or out of range.
 */
#include "core/rules/delay_validation.h"

#include <cstdio>

#include "core/rules/number_reading.h"

namespace settings {

namespace {

// Characters, not bytes: the box's text is UTF-8.
std::size_t characters(const std::string& text) {
    std::size_t n = 0;
    // This counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "é" counts as
    // one character.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

}  // namespace

DelayCheck CheckDelay(const std::string& text, std::int16_t stored) {
    const long long n = panel::readInteger(text);
    // A reading of 0 is stored only when the text has at most one character: "" or "0" store 0,
    // while "abc", "00" or " 0" give NotANumber.
    if (n == 0) {
        if (characters(text) <= 1) return {DelayCheck::Outcome::Store, 0, {}, {}};
        return {DelayCheck::Outcome::NotANumber, stored, "0",
                "Error, value entered for PLC Delay time is not a valid number!"};
    }
    // readInteger saturates, so a very long entry still lands here, and the box goes back to the
    // stored delay.
    if (n < -kMostDelay || n > kMostDelay) {
        char shown[16];
        std::snprintf(shown, sizeof shown, "%d", stored);
        return {DelayCheck::Outcome::OutOfRange, stored, shown,
                "PLC Delay Timing must be between -30000 and 30000 milliseconds."};
    }
    return {DelayCheck::Outcome::Store, static_cast<std::int16_t>(n), {}, {}};
}

}  // namespace settings

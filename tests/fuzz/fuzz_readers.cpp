// The readers of what the operator types: the level and time edits' readers, the Rampline
// cell read-back and the PLC delay check, on any text. Each answer must lie within what its rule
// allows.

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/rampline/rampline_row.h"
#include "core/rules/delay_validation.h"
#include "core/rules/number_reading.h"
#include "fuzz/fuzz_bytes.h"

namespace {

// Aborting is how a property failure reaches the fuzzer, which then keeps the input that broke it.
void check(bool holds) {
    if (!holds) std::abort();
}

// Builds each head's limits and one row from fuzz bytes alone, then reads the text into one
// column. A refused cell must leave the row as it was; an accepted one must leave that column's
// field inside its range, and the row must still format.
void readCell(fuzz::Bytes& in, rampline::Column column, const std::string& text) {
    using namespace rampline;
    HeadLimits limits;
    for (int h = 0; h < 4; ++h) {
        // The maximums are raw floats from the input, so NaN, infinite or negative limits reach
        // ReadBackCell too.
        limits.minPercent[h] = in.byte();
        limits.maxIrradiance[h] = in.take<float>();
        limits.maxPower[h] = in.take<float>();
    }
    RamplineRow row;
    row.head = in.byte();
    row.expTime = in.take<std::uint16_t>();
    row.intensity = in.take<float>();
    row.dwell = in.take<std::uint16_t>();
    row.source = in.byte();
    row.repeat = in.byte();
    row.calibration = in.byte();
    // Copied before the read so that a refusal can be compared against it bytewise.
    const RamplineRow before = row;
    const CellReadBack r = ReadBackCell(column, text, row, limits);
    if (r.outcome != CellOutcome::Accept) {
        check(std::memcmp(&row, &before, sizeof row) == 0);  // untouched
        return;
    }
    switch (column) {
        case kColumnHead:
            check(row.head >= 1 && row.head <= 4);
            break;
        case kColumnTime:
            check(row.expTime >= 1 && row.expTime <= 9999);
            break;
        case kColumnLevel: {
            // The level's limit is looked up as an array index of head - 1, so head and
            // calibration are checked first.
            check(row.head >= 1 && row.head <= 4 && row.calibration <= 2);
            const int h = row.head - 1;
            // For example, head 2 with kIrradiance calibration is bounded by
            // limits.maxIrradiance[1]; a calibration that is neither kPercent nor kIrradiance
            // takes maxPower.
            const float most = row.calibration == kPercent      ? 100.0f
                               : row.calibration == kIrradiance ? limits.maxIrradiance[h]
                                                                : limits.maxPower[h];
            check(!std::isnan(row.intensity) && row.intensity <= most);
            break;
        }
        case kColumnDwell:
            check(row.dwell <= 9999);
            break;
        case kColumnSource:
            check(row.source <= 9);
            break;
        default:
            break;
    }
    (void)FormatRow(row, 0);
}

}  // namespace

// The first byte picks the reader, and in.text(64) then gives the text; whatever bytes remain feed
// the stored delay or the row and limits.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Bytes in(data, size);
    const std::uint8_t which = in.byte();
    const std::string text = in.text(64);
    // 9 is the delay check, 0 to 3 are the panel readers, and 4 to 8 are the cell read-back.
    switch (which % 10) {
        case 9: {
            const auto stored = in.take<std::int16_t>();
            const settings::DelayCheck c = settings::CheckDelay(text, stored);
            // A stored delay lies within plus or minus kMostDelay; otherwise the old value stays
            // and both texts must be given.
            if (c.outcome == settings::DelayCheck::Outcome::Store)
                check(c.value >= -settings::kMostDelay && c.value <= settings::kMostDelay);
            else
                check(c.value == stored && !c.message.empty() && !c.boxText.empty());
            break;
        }
        // These readers have no range to check; they need only return without crashing.
        case 0:
            (void)panel::readLevel(text);
            break;
        case 1:
            if (const auto t = panel::readTenths(text)) check(*t >= 1 && *t <= 9999);
            break;
        case 2:
            if (const auto t = panel::readTenthsFrom01To9999(text)) check(*t >= 1 && *t <= 9999);
            break;
        case 3:
            (void)panel::readInteger(text);
            break;
        default:
            // The column comes from which % 9, not % 10: which = 4 gives kColumnHead, and which =
            // 17 gives kColumnHead + 4.
            readCell(in, static_cast<rampline::Column>(rampline::kColumnHead + which % 9 - 4),
                     text);
            break;
    }
    return 0;
}

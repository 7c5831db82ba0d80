/*
 * Turns Rampline rows into the editor's cell texts and reads edited cells back into rows.
 * FormatRow builds a row's texts, and ReadBackCell parses one cell into a copy of the row,
 * committing that copy only on Accept. ReadBackRow walks the Head to Source cells in order,
 * carries out Delete and MakeRepeat on the slot, and fixes up the cell texts. DeleteRow marks a
 * slot that held a step as erased, and that mark is what lets SlotsToWrite include a slot that is
 * now empty.
 */
#include "core/rampline/rampline_row.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "core/rules/number_reading.h"
#include "core/rules/tenths_text.h"

namespace rampline {

const std::vector<std::string> headOptions = {"1", "2", "3", "4", "R", "Del"};
// Position i here is source code i + 1, so "FP1" is 1 and "PC" is 9; sourceText and readSource
// both depend on this order.
const std::vector<std::string> sourceOptions = {"FP1",  "FP2",  "FP3",  "FP4", "PLC1",
                                                "PLC2", "PLC3", "PLC4", "PC"};

namespace {

std::string decimal(long long value) {
    char text[24];
    std::snprintf(text, sizeof text, "%lld", value);
    return text;
}

std::string tenthsText(std::uint16_t tenths) {
    return panel::TenthsText(tenths);
}

// The formats let readLevel recover the same unit: irradiance 2.5 gives "2.50" (a point, no W),
// power 1.5 gives "1.500W" (a point and a W), and percent 37 gives "37" (no point).
std::string levelText(const RamplineRow& row) {
    char text[64];
    switch (row.calibration) {
        case kIrradiance:
            std::snprintf(text, sizeof text, "%.2f", double{row.intensity});
            return text;
        case kPower:
            std::snprintf(text, sizeof text, "%.03fW", double{row.intensity});
            return text;
        default:  // Percent, and codes the editor has no unit for
            return decimal(IntegerPart(row.intensity));
    }
}

std::string sourceText(std::uint8_t source) {
    if (source == 0) return "";
    // A code above 9 shows as its number, e.g. 12 gives "12", which matches no name in readSource
    // and so reads back as 0.
    if (source <= sourceOptions.size()) return sourceOptions[source - 1];
    return decimal(source);
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool isStep(std::uint8_t head) {
    return head >= 1 && head <= 4;
}

const CellReadBack kAccept{CellOutcome::Accept, {}};
const CellReadBack kReject{CellOutcome::Reject, {}};

CellReadBack restore(std::string text) {
    return {CellOutcome::Restore, std::move(text)};
}

float readFloat(const std::string& text) {
    return static_cast<float>(std::strtod(text.c_str(), nullptr));
}

CellReadBack readHead(const std::string& text, RamplineRow& row) {
    // Matching is by prefix, so "Delete" or "Rx" also count. Other text goes through readInteger,
    // which takes the leading digits, so "3x" sets head 3 while "0" or "7" is rejected.
    if (startsWith(text, "Del")) return {CellOutcome::Delete, {}};
    if (startsWith(text, "R")) return {CellOutcome::MakeRepeat, {}};
    const long long n = panel::readInteger(text);
    if (n < 1 || n > 4) return kReject;
    row.head = static_cast<std::uint8_t>(n);
    return kAccept;
}

CellReadBack readTenthsInto(const std::string& text, std::uint16_t& field) {
    const auto tenths = panel::readTenthsFrom01To9999(text);
    if (!tenths) return kReject;
    field = *tenths;
    return kAccept;
}

CellReadBack readLevel(std::string text, RamplineRow& row, const HeadLimits& limits) {
    // A Repeat row's Level cell shows its count and cannot be edited, so whatever was typed is
    // replaced by the count.
    if (row.head == kRepeatHead) return restore(decimal(row.repeat));
    // Only a step names a head whose limits apply.
    if (!isStep(row.head)) return kReject;
    // Working on a copy means a level that fails the limits leaves intensity and calibration
    // unchanged.
    RamplineRow read = row;
    const bool hasPoint = text.find('.') != std::string::npos;
    // Blanking each W lets strtod read past a W written before the number, e.g. "W1.5" reads as
    // 1.5 instead of 0.
    if (hasPoint && text.find('W') != std::string::npos) {
        for (char& c : text)
            if (c == 'W') c = ' ';
        read.intensity = readFloat(text);
        read.calibration = kPower;
    } else if (hasPoint) {
        read.intensity = readFloat(text);
        read.calibration = kIrradiance;
    } else {
        // Text without a point is a whole percent, so "5W" reads as 5 percent.
        const long long n = panel::readInteger(text);
        if (n < 0 || n > 100) return kReject;
        read.intensity = static_cast<float>(n);
        read.calibration = kPercent;
    }
    if (!LevelWithinLimits(read, limits)) return kReject;
    row.intensity = read.intensity;
    row.calibration = read.calibration;
    return kAccept;
}

CellReadBack readDwell(const std::string& text, RamplineRow& row) {
    // The Dwell cell of a Repeat row is likewise restored, here to "Times".
    if (row.head == kRepeatHead) return restore("Times");
    // Only the exact text "P" means a dwell of 0; "p" or " P" go to the tenths reader instead.
    if (text == "P") {
        row.dwell = 0;
        return kAccept;
    }
    return readTenthsInto(text, row.dwell);
}

CellReadBack readSource(const std::string& text, RamplineRow& row) {
    // This never rejects: text that starts with no name stores 0, which FormatRow shows as an
    // empty cell.
    row.source = 0;
    for (std::size_t i = 0; i < sourceOptions.size(); ++i)
        if (startsWith(text, sourceOptions[i])) {
            row.source = static_cast<std::uint8_t>(i + 1);
            break;
        }
    return kAccept;
}

}  // namespace

long long IntegerPart(float value) {
    if (std::isnan(value)) return 0;
    const double t = std::trunc(double{value});
    constexpr double kMost = 2147483647.0;
    // Clamping before the cast keeps the conversion defined: 3.9 gives 3, -3.9 gives -3, and 1e20
    // gives 2147483647.
    return static_cast<long long>(t > kMost ? kMost : t < -kMost - 1 ? -kMost - 1 : t);
}

RowTexts FormatRow(const RamplineRow& row, int slot) {
    RowTexts t;
    // Slots count from 0, but the table numbers rows from 1.
    t[kColumnRow] = decimal(slot + 1);
    // An empty slot shows only its number, and its other cells stay empty.
    if (row.head == 0) return t;
    const bool repeat = row.head == kRepeatHead;
    t[kColumnHead] = repeat ? "R" : decimal(row.head);
    t[kColumnTime] = repeat ? "Repeat" : tenthsText(row.expTime);
    t[kColumnLevel] = repeat ? decimal(row.repeat) : levelText(row);
    t[kColumnDwell] = repeat ? "Times" : row.dwell == 0 ? "P" : tenthsText(row.dwell);
    t[kColumnSource] = sourceText(row.source);
    return t;
}

bool LevelWithinLimits(const RamplineRow& row, const HeadLimits& limits) {
    if (!isStep(row.head)) return false;
    const int h = row.head - 1;
    const double minimum = limits.minPercent[h];
    const float x = row.intensity;
    switch (row.calibration) {
        case kPower:
            // The lower bound is minPercent's share of the maximum: minPercent 10 with maxPower
            // 2.0 accepts 0.2 to 2.0.
            return minimum / 100 * double{limits.maxPower[h]} <= x && x <= limits.maxPower[h];
        case kIrradiance:
            return minimum / 100 * double{limits.maxIrradiance[h]} <= x &&
                   x <= limits.maxIrradiance[h];
        case kPercent:
            // A percent level must be whole, so 37.5 fails even though it lies inside the range.
            return x == std::floor(x) && minimum <= x && x <= 100;
        default:
            return false;
    }
}

CellReadBack ReadBackCell(Column column, const std::string& text, RamplineRow& row,
                          const HeadLimits& limits) {
    // The readers write into this copy, and row is replaced only on Accept.
    RamplineRow changed = row;
    CellReadBack result = kReject;
    switch (column) {
        case kColumnHead:
            result = readHead(text, changed);
            break;
        case kColumnTime:
            result =
                row.head == kRepeatHead ? restore("Repeat") : readTenthsInto(text, changed.expTime);
            break;
        case kColumnLevel:
            result = readLevel(text, changed, limits);
            break;
        case kColumnDwell:
            result = readDwell(text, changed);
            break;
        case kColumnSource:
            result = readSource(text, changed);
            break;
        case kColumnRow:
            return restore(text);  // never read back
    }
    if (result.outcome == CellOutcome::Accept) row = changed;
    return result;
}

void DeleteRow(RamplineProgram& program, int slot) {
    if (slot < 0 || slot >= kRows) return;
    RamplineSlot& s = program.slots[slot];
    // Deleting a slot that is already empty does not mark it, so it is not written back. Nothing
    // here clears erased again.
    if (s.row.head != 0) s.erased = 1;
    s.row = RamplineRow{};
}

void MakeRepeatRow(RamplineRow& row) {
    row.head = kRepeatHead;
    // The other fields stay, so expTime and intensity survive under the Repeat row.
    row.repeat = kEditorRepeatCount;
}

void ClearAll(RamplineProgram& program) {
    // Every slot that held a step becomes erased, so SlotsToWrite then lists exactly those slots.
    for (int slot = 0; slot < kRows; ++slot) DeleteRow(program, slot);
}

void ReadBackRow(RamplineProgram& program, int slot, RowTexts& cells, const HeadLimits& limits) {
    if (slot < 0 || slot >= kRows) return;
    RamplineRow& row = program.slots[slot].row;
    // Head is read first, so Time, Level and Dwell are judged against the head just set, e.g. a
    // new Repeat row.
    for (int c = kColumnHead; c <= kColumnSource; ++c) {
        const CellReadBack r = ReadBackCell(static_cast<Column>(c), cells[c], row, limits);
        switch (r.outcome) {
            case CellOutcome::Accept:
                break;
            case CellOutcome::Reject:
                cells[c].clear();
                break;
            case CellOutcome::Restore:
                cells[c] = r.restoredText;
                break;
            case CellOutcome::Delete:
                // Later columns then read the cleared cells into the emptied row and leave it
                // empty: Time and Dwell reject empty text, Level rejects a row with no head, and
                // Source stores 0.
                DeleteRow(program, slot);
                for (int e = kColumnHead; e <= kColumnSource; ++e) cells[e].clear();
                break;
            case CellOutcome::MakeRepeat:
                // The fixed texts set here are what the later iterations read, and on a Repeat row
                // each is restored unchanged.
                MakeRepeatRow(row);
                cells[kColumnTime] = "Repeat";
                cells[kColumnLevel] = decimal(row.repeat);
                cells[kColumnDwell] = "Times";
                break;
        }
    }
}

std::vector<int> SlotsToWrite(const RamplineProgram& program) {
    std::vector<int> slots;
    for (int i = 0; i < kRows; ++i)
        if (program.slots[i].row.head != 0 || program.slots[i].erased) slots.push_back(i);
    return slots;
}

}  // namespace rampline

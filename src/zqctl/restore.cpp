// A settings file or a Rampline program written back into a unit: every field by the
// panel's own rules, only what changes, and read back.

#include <fstream>

#include "core/files/settings_file.h"
#include "core/files/settings_file_reader.h"
#include "core/rampline/rampline_row.h"
#include "core/rules/level_choice.h"
#include "core/rules/tenths_text.h"
#include "plant/status_report.h"
#include "zqctl/commands.h"

namespace zqctl {

namespace {

// Reads the file in 64 KiB chunks, looking for a stop between chunks and refusing a file past
// kLargestReadFile.
std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    stopPoint();  // a FIFO nobody writes to: its open ends on the request
    if (!in) throw Failure{kFailed, path + " cannot be read"};
    std::string bytes;
    char chunk[65536];
    // The last, partial read fails, but its gcount is still appended. For a 70000-byte file, the
    // first pass appends 65536 bytes, the second appends 4464 although read failed, and the third
    // ends with gcount 0.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        stopPoint();
        bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
        // Checked after each chunk, so reading ends within one chunk of passing the limit.
        if (bytes.size() > settings::kLargestReadFile)
            throw Failure{kRefused, path + " is larger than 1 MiB"};
    }
    stopPoint();
    return bytes;
}

// The per-head limits come from the reading: the minimum percent, the maximum irradiance and the
// maximum power.
rampline::HeadLimits limitsOf(const device::UnitReading& r) {
    rampline::HeadLimits limits;
    for (int h = 0; h < kHeads; ++h) {
        limits.minPercent[h] = r.minIntensity[h];
        limits.maxIrradiance[h] = r.maxIrradiance[h];
        limits.maxPower[h] = r.maxPower[h];
    }
    return limits;
}

// The first cell of `row` that the Rampline editor would not take on this unit; empty when
// it takes them all.
std::string refusedCell(const rampline::RamplineRow& row, int slot,
                        const rampline::HeadLimits& limits) {
    // Indexed by column, so that each refused column's name is looked up by its column constant.
    static const char* const names[] = {"", "", "Head #", "Time", "Level", "Dwell", "Source"};
    // A program that holds only this row at its own slot, so the row is judged on its own.
    rampline::RamplineProgram program;
    program.slots[slot].row = row;
    rampline::RowTexts cells = rampline::FormatRow(row, slot);
    // A cell counts as refused when it had text before ReadBackRow and is empty after it.
    const rampline::RowTexts shown = cells;
    rampline::ReadBackRow(program, slot, cells, limits);
    for (int c = rampline::kColumnHead; c <= rampline::kColumnSource; ++c)
        if (!shown[c].empty() && cells[c].empty()) return names[c];
    return {};
}

std::string rowText(const rampline::RamplineRow& row, int slot) {
    // Head 0 marks an empty row.
    if (row.head == 0) return "(empty)";
    const rampline::RowTexts t = rampline::FormatRow(row, slot);
    std::string text;
    for (int c = rampline::kColumnHead; c <= rampline::kColumnSource; ++c)
        text += (c == rampline::kColumnHead ? "" : " ") + t[c];
    return text;
}

// A change to make: what it is, what the unit has, what it gets.
struct Change {
    std::string field, now, then;
};

// The rows to write: the file's, and the unit's steps the file does not have, erased.
rampline::RamplineProgram programFrom(const settings::Rows& file, const settings::Rows& unit) {
    rampline::RamplineProgram program;
    for (int i = 0; i < rampline::kRows; ++i) {
        program.slots[i].row = file[i];
        // A slot is erased only when the file leaves it empty and the unit has a step there. For
        // example, a unit step at slot 5 with an empty file row is erased; a slot empty on both
        // sides is not.
        program.slots[i].erased = file[i].head == 0 && unit[i].head != 0;
    }
    return program;
}

// Whether the unit's row already is what the file asks for. A Repeat row is compared on what
// the file carries (head, source, count, calibration): the unit's also keeps the time, level
// and dwell of the step it was made from, which no file holds.
bool sameRow(const rampline::RamplineRow& unit, const rampline::RamplineRow& file) {
    // Only when both rows are Repeat rows. A Repeat row against a step is compared whole, so it
    // always counts as changed.
    if (unit.head == rampline::kRepeatHead && file.head == rampline::kRepeatHead)
        return unit.source == file.source && unit.repeat == file.repeat &&
               unit.calibration == file.calibration;
    return unit == file;
}

// The slots the file changes on the unit, in ascending order.
std::vector<int> changedSlots(const settings::Rows& unitRows,
                              const rampline::RamplineProgram& program) {
    std::vector<int> slots;
    // SlotsToWrite gives the candidates, and sameRow drops those the unit already holds. A unit
    // that already matches the file gets no row writes.
    for (int slot : rampline::SlotsToWrite(program))
        if (!sameRow(unitRows[slot], program.slots[slot].row)) slots.push_back(slot);
    return slots;
}

// The rows that would change, by the editor's rules on this unit: its cells' read-back and
// each step's level by its value against the head's limits. A row left as it is is not
// the file's to answer for.
void checkRows(const rampline::RamplineProgram& program, const std::vector<int>& slots,
               const rampline::HeadLimits& limits) {
    for (int i : slots) {
        const rampline::RamplineRow& row = program.slots[i].row;
        // An erased row has no cells or level to check.
        if (row.head == 0) continue;
        const std::string at = "Rampline row " + std::to_string(i + 1) + ": its ";
        const std::string cell = refusedCell(row, i, limits);
        if (!cell.empty())
            throw Failure{kRefused, at + cell + " is one the Rampline editor refuses on this unit"};
        // Repeat rows skip the level check, since the file gives them no level of their own.
        if (row.head != rampline::kRepeatHead && !rampline::LevelWithinLimits(row, limits))
            throw Failure{kRefused, at + "Level " +
                                        rampline::FormatRow(row, i)[rampline::kColumnLevel] +
                                        " is outside head " + std::to_string(row.head) +
                                        "'s limits on this unit"};
    }
}

// Writes the changed rows and tells the rows that did not take.
std::vector<Change> writeRows(const Unit& unit, const rampline::RamplineProgram& program,
                              const std::vector<int>& slots) {
    std::vector<Change> missed;
    // Every changed row is written before any row is read back.
    for (int slot : slots) unit.setRamplineRow(slot + 1, program.slots[slot].row);
    for (int slot : slots) {
        // An empty result is reported as "not read back", with the row that was sent.
        const auto now = unit.ramplineRow(slot + 1);
        if (!now)
            missed.push_back({"Rampline row " + std::to_string(slot + 1), "not read back",
                              rowText(program.slots[slot].row, slot)});
        else if (!sameRow(*now, program.slots[slot].row))
            missed.push_back({"Rampline row " + std::to_string(slot + 1), rowText(*now, slot),
                              rowText(program.slots[slot].row, slot)});
    }
    return missed;
}

void rowChanges(const settings::Rows& unitRows, const rampline::RamplineProgram& program,
                const std::vector<int>& slots, std::vector<Change>& changes) {
    for (int slot : slots)
        changes.push_back({"Rampline row " + std::to_string(slot + 1),
                           rowText(unitRows[slot], slot), rowText(program.slots[slot].row, slot)});
}

// What did not take, read back after writing; the exit status it makes.
int tellMissed(Streams& io, const std::vector<Change>& missed) {
    for (const Change& m : missed)
        io.err << "zqctl: did not take: " << m.field << " is " << m.now << ", not " << m.then
               << '\n';
    // Any missed change makes the exit status kFailed.
    return missed.empty() ? kOk : kFailed;
}

void tell(Streams& io, const std::vector<Change>& changes, bool dryRun) {
    if (changes.empty()) {
        io.out << "nothing to change\n";
        return;
    }
    for (const Change& c : changes)
        io.out << c.field << ": " << c.now << " -> " << c.then << (dryRun ? " (not written)" : "")
               << '\n';
}

}  // namespace

int settingsRestore(Session& session, const Options& o, Streams& io, const std::string& path,
                    bool dryRun, bool toOtherUnit) {
    // The file is parsed before a unit is chosen, so a malformed file is refused without the unit
    // being read.
    const auto read = settings::ReadSettingsFile(readWhole(path));
    if (const auto* problem = std::get_if<settings::FileProblem>(&read))
        throw Failure{kRefused, path + ": " + problem->message() + "; nothing was written"};
    const settings::SettingsFileValues& file = std::get<settings::ReadSettings>(read).values;
    const Unit unit = session.choose(o);
    // The serial is checked before anything is read from the unit, so a file from another unit
    // needs --to-other-unit.
    if (file.serial != session.identity().serial && !toOtherUnit)
        throw Failure{kRefused, path + " holds unit " + std::to_string(file.serial) +
                                    "'s settings, not " + session.unitName() +
                                    "'s: give --to-other-unit to restore them onto it"};
    const device::UnitReading r = unit.read();
    const Unit::PlcSettings plc = unit.plcSettings();
    const settings::Rows rows = unitRows(session, unit);
    using device::Read;
    // Each read listed here is one that the comparisons or writes below use.
    requireReads(
        session, r,
        {Read::UnitStatus, Read::PercentageLevel, Read::Irradiance, Read::Power,
         Read::ExposureTimes, Read::CountMode, Read::MinInt, Read::MaxIrradiance, Read::MaxPower});
    requirePlc(session, plc);
    const rampline::HeadLimits limits = limitsOf(r);
    const rampline::RamplineProgram program = programFrom(file.rows, rows);
    const std::vector<int> slots = changedSlots(rows, program);
    // Every changed row is checked before anything is written, so a refused row leaves the unit
    // entirely unwritten.
    checkRows(program, slots, limits);
    session.stillAnswering(unit);

    std::vector<Change> changes;
    std::vector<std::string> refusals;
    // The head association is compared and written only for software above 100. Otherwise it is
    // only shown, further down.
    const bool association = session.identity().softwareVersion > 100;
    // plc.logic is optional. A unit that gives no PLC logic has it neither written nor checked on
    // read back.
    if (plc.logic && *plc.logic != file.plcLogic)
        changes.push_back({"PLC logic", std::to_string(*plc.logic), std::to_string(file.plcLogic)});
    if (plc.delay != file.plcDelay)
        changes.push_back({"PLC delay", std::to_string(plc.delay), std::to_string(file.plcDelay)});
    if (association && plc.headAssociation != file.headAssociation)
        changes.push_back({"PLC head association", std::to_string(plc.headAssociation),
                           std::to_string(file.headAssociation)});
    // Copies of the unit's arrays. Each head changes only its own entry, so the whole arrays are
    // written back with the other heads' values as they were read.
    auto times = r.exposureTime;
    auto percent = r.percentLevel;
    auto irradiance = r.irradiance;
    auto power = r.power;
    bool percentChanged = false, irradianceChanged = false, powerChanged = false;
    for (int h = 0; h < kHeads; ++h) {
        const settings::HeadSettings& f = file.heads[h];
        const std::string head = "head " + std::to_string(h + 1);
        if (times[h] != f.exposureTime) {
            // Times are in tenths of a second, which is why the bounds 1 to 9999 read as 0.1 to
            // 999.9 s.
            if (f.exposureTime < 1 || f.exposureTime > 9999)
                throw Failure{kRefused, path + ": " + head + "'s time is outside 0.1 to 999.9 s"};
            changes.push_back({head + " time", panel::TenthsText(times[h]) + " s",
                               panel::TenthsText(f.exposureTime) + " s"});
            times[h] = f.exposureTime;
        }
        const panel::IntensityMode mode = panel::intensityMode(r.headWords[h]);
        // A head whose mode differs from the file's is skipped with a refusal; the other heads and
        // fields still go ahead, and the exit status becomes kRefused.
        if (mode != f.mode) {
            refusals.push_back(head + "'s level was not restored: the file has it in " +
                               LevelText(f.mode, f.percentLevel, f.irradiance, f.power) +
                               ", the head is in " +
                               LevelText(mode, r.percentLevel[h], r.irradiance[h], r.power[h]));
            continue;
        }
        // The value compared against the limits follows the head's mode; a percent value is turned
        // into a float.
        const float wanted = mode == panel::IntensityMode::Irradiance ? f.irradiance
                             : mode == panel::IntensityMode::Power    ? f.power
                                                                      : float(f.percentLevel);
        // Only whether a choice exists is used. What is written is the file's own value for the
        // mode.
        const auto choice = panel::ChooseLevel(
            r.headWords[h], wanted, {r.minIntensity[h], r.maxIrradiance[h], r.maxPower[h]});
        if (!choice) {
            refusals.push_back(head + "'s level " +
                               LevelText(f.mode, f.percentLevel, f.irradiance, f.power) +
                               " is outside its range on " + session.unitName());
            continue;
        }
        const std::string before = LevelText(mode, r.percentLevel[h], r.irradiance[h], r.power[h]);
        if (mode == panel::IntensityMode::Percent && percent[h] != f.percentLevel) {
            percent[h] = f.percentLevel;
            percentChanged = true;
        } else if (mode == panel::IntensityMode::Irradiance && irradiance[h] != f.irradiance) {
            irradiance[h] = f.irradiance;
            irradianceChanged = true;
        } else if (mode == panel::IntensityMode::Power && power[h] != f.power) {
            power[h] = f.power;
            powerChanged = true;
        } else {
            continue;
        }
        changes.push_back(
            {head + " level", before, LevelText(mode, percent[h], irradiance[h], power[h])});
    }
    if (r.countMode != file.countMode)
        changes.push_back(
            {"count mode", r.countMode == 1 ? "down" : "up", file.countMode == 1 ? "down" : "up"});
    rowChanges(rows, program, slots, changes);
    // The language is reported but never written.
    if (plc.language != file.language)
        io.out << "language: " << unsigned{plc.language} << " -> " << unsigned{file.language}
               << " (shown only: the language is not written)\n";
    if (!association && plc.headAssociation != file.headAssociation)
        io.out << "PLC head association: unit " << unsigned{plc.headAssociation} << ", file "
               << unsigned{file.headAssociation} << " (not written: software "
               << session.identity().softwareVersion << ")\n";
    tell(io, changes, dryRun);
    for (const std::string& refusal : refusals) io.err << "zqctl: " << refusal << '\n';
    // A dry run writes nothing. It returns kRefused when any head was refused, as a real run would
    // without misses.
    if (dryRun) return refusals.empty() ? kOk : kRefused;
    stopPoint();

    // Each setter runs only when its value differs, mirroring the comparisons that built the
    // changes list.
    if (plc.logic && *plc.logic != file.plcLogic) unit.setPlcLogic(file.plcLogic);
    if (plc.delay != file.plcDelay) unit.setPlcDelay(file.plcDelay);
    if (association && plc.headAssociation != file.headAssociation)
        unit.setHeadAssociation(file.headAssociation);
    // The times are compared as whole arrays. If any head changed, all of them are written.
    if (times != r.exposureTime) unit.setExposureTimes(times);
    if (percentChanged) unit.setPercentLevels(percent);
    if (irradianceChanged) unit.setIrradiance(irradiance);
    if (powerChanged) unit.setPower(power);
    if (r.countMode != file.countMode) unit.setCountMode(file.countMode);
    // The rows go last, after the PLC and head values.
    std::vector<Change> missed = writeRows(unit, program, slots);
    session.stillAnswering(unit);

    // Read back: what did not take is told.
    const device::UnitReading after = unit.read();
    const Unit::PlcSettings plcAfter = unit.plcSettings();
    // If any of these reads fails, the write is treated as unconfirmed: the command throws instead
    // of listing misses.
    const bool readBack = !after.failed(Read::ExposureTimes) &&
                          !after.failed(Read::PercentageLevel) && !after.failed(Read::Irradiance) &&
                          !after.failed(Read::Power) && !after.failed(Read::UnitStatus) &&
                          !after.failed(Read::CountMode);
    if (!readBack || !unanswered(session, plcAfter).empty())
        throw Failure{kStoppedAnswering, session.unitName() +
                                             " did not answer the reading back: what was written "
                                             "is not confirmed"};
    // value_or(0) is for display only, when the unit no longer gives its logic after the write.
    if (plc.logic && plcAfter.logic != file.plcLogic)
        missed.push_back({"PLC logic", std::to_string(plcAfter.logic.value_or(0)),
                          std::to_string(file.plcLogic)});
    if (plcAfter.delay != file.plcDelay)
        missed.push_back(
            {"PLC delay", std::to_string(plcAfter.delay), std::to_string(file.plcDelay)});
    if (association && plcAfter.headAssociation != file.headAssociation)
        missed.push_back({"PLC head association", std::to_string(plcAfter.headAssociation),
                          std::to_string(file.headAssociation)});
    for (int h = 0; h < kHeads; ++h) {
        if (after.exposureTime[h] != times[h])
            missed.push_back({"head " + std::to_string(h + 1) + " time",
                              panel::TenthsText(after.exposureTime[h]) + " s",
                              panel::TenthsText(times[h]) + " s"});
        // All three level arrays are compared whatever the head's mode. The miss is shown in the
        // mode read after the write.
        if (after.percentLevel[h] != percent[h] || after.irradiance[h] != irradiance[h] ||
            after.power[h] != power[h]) {
            const auto mode = panel::intensityMode(after.headWords[h]);
            missed.push_back(
                {"head " + std::to_string(h + 1) + " level",
                 LevelText(mode, after.percentLevel[h], after.irradiance[h], after.power[h]),
                 LevelText(mode, percent[h], irradiance[h], power[h])});
        }
    }
    if (after.countMode != file.countMode)
        missed.push_back(
            {"count mode", std::to_string(after.countMode), std::to_string(file.countMode)});
    session.stillAnswering(unit);
    // Missed changes win over refusals: kFailed comes before kRefused.
    if (tellMissed(io, missed) != kOk) return kFailed;
    return refusals.empty() ? kOk : kRefused;
}

int ramplineImport(Session& session, const Options& o, Streams& io, const std::string& path,
                   bool dryRun) {
    // As in settingsRestore, the file is parsed before a unit is chosen.
    const auto read = settings::ReadRamplineCsv(readWhole(path));
    if (const auto* problem = std::get_if<settings::FileProblem>(&read))
        throw Failure{kRefused, path + ": " + problem->message() + "; nothing was written"};
    const settings::Rows& file = std::get<settings::Rows>(read);
    const Unit unit = session.choose(o);
    const device::UnitReading r = unit.read();
    const settings::Rows rows = unitRows(session, unit);
    // Only the head limits are needed, since an import changes only the Rampline rows.
    requireReads(session, r,
                 {device::Read::MinInt, device::Read::MaxIrradiance, device::Read::MaxPower});
    const rampline::RamplineProgram program = programFrom(file, rows);
    const std::vector<int> slots = changedSlots(rows, program);
    checkRows(program, slots, limitsOf(r));
    session.stillAnswering(unit);
    std::vector<Change> changes;
    rowChanges(rows, program, slots, changes);
    tell(io, changes, dryRun);
    // A refused row has already thrown in checkRows, so a dry run that gets this far returns kOk.
    if (dryRun) return kOk;
    stopPoint();
    // The rows are written and read back the same way as in settingsRestore.
    const std::vector<Change> missed = writeRows(unit, program, slots);
    session.stillAnswering(unit);
    return tellMissed(io, missed);
}

}  // namespace zqctl

// The unit's settings and Rampline program out: shown, or written to a file as the
// panel's Save Settings writes it.

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "core/files/settings_file.h"
#include "core/files/settings_file_reader.h"
#include "core/rampline/rampline_row.h"
#include "platform/files.h"
#include "zqctl/commands.h"

namespace zqctl {

// The unit's 32 rows; a row the unit did not give ends the command: a step missing from a
// recipe would be erased on the unit that later takes it.
settings::Rows unitRows(const Session& session, const Unit& unit) {
    settings::Rows rows{};
    for (int i = 0; i < rampline::kRows; ++i) {
        const auto row = unit.ramplineRow(i + 1);
        if (!row)
            throw Failure{kStoppedAnswering, session.unitName() +
                                                 " did not answer GetRLRow for row " +
                                                 std::to_string(i + 1) + ": nothing was written"};
        rows[i] = *row;
    }
    return rows;
}

// This computer's local time, as the panel's platform gives it.
std::tm localNow() {
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    return local ? *local : std::tm{};
}

namespace {

// The values the panel's Save Settings writes, read as a panel that has just connected
// holds them.
settings::SettingsFileValues settingsValues(Session& session, const Unit& unit) {
    settings::SettingsFileValues v;
    v.at = localNow();
    const Unit::PlcSettings plc = unit.plcSettings();
    requirePlc(session, plc);
    v.plcLogic = plc.logic.value_or(0);
    v.plcDelay = plc.delay;
    v.headAssociation = plc.headAssociation;
    v.language = plc.language;
    const device::UnitReading r = unit.read();
    using device::Read;
    requireReads(session, r,
                 {Read::UnitStatus, Read::PercentageLevel, Read::Irradiance, Read::Power,
                  Read::ExposureTimes, Read::CountMode});
    v.serial = session.identity().serial;
    for (int h = 0; h < kHeads; ++h)
        v.heads[h] = {panel::intensityMode(r.headWords[h]), r.exposureTime[h], r.percentLevel[h],
                      r.irradiance[h], r.power[h]};
    v.countMode = r.countMode;
    v.rows = unitRows(session, unit);
    // Rows read from a unit that went away would be empty, and look like a program.
    session.stillAnswering(unit);
    return v;
}

int writeWhole(const std::string& path, const std::string& bytes) {
    std::string reason;
    std::unique_ptr<platform::OutputFile> file = platform::createReplacingFile(path, reason);
    if (!file) throw Failure{kFailed, path + " could not be written: " + reason};
    if (!file->write(bytes))
        throw Failure{kFailed, path + " could not be written: " + file->error()};
    stopPoint();  // dropped uncommitted: an earlier file stays
    if (!file->commit()) throw Failure{kFailed, path + " could not be written: " + file->error()};
    return kOk;
}

// Lone CRs as the settings file has them, shown as lines.
std::string asLines(std::string bytes) {
    std::replace(bytes.begin(), bytes.end(), '\r', '\n');
    return bytes + "\n";
}

}  // namespace

int settingsCommand(Session& session, const Options& o, Streams& io, const std::string& action,
                    const std::string& path) {
    const Unit unit = session.choose(o);
    const std::string bytes = settings::SettingsFileBytes(settingsValues(session, unit));
    if (action == "show") {
        io.out << asLines(bytes);
        return kOk;
    }
    return writeWhole(path, bytes);
}

int ramplineCommand(Session& session, const Options& o, Streams& io, const std::string& action,
                    const std::string& path) {
    const Unit unit = session.choose(o);
    const settings::Rows rows = unitRows(session, unit);
    session.stillAnswering(unit);
    if (action == "show") {
        io.out << "ROW  HEAD  TIME   LEVEL   DWELL  SOURCE\n";
        for (int i = 0; i < rampline::kRows; ++i) {
            const rampline::RowTexts t = rampline::FormatRow(rows[i], i);
            if (rows[i].head == 0) continue;
            char line[160];
            std::snprintf(line, sizeof line, "%3s  %4s  %5s  %6s  %6s  %s\n",
                          t[rampline::kColumnRow].c_str(), t[rampline::kColumnHead].c_str(),
                          t[rampline::kColumnTime].c_str(), t[rampline::kColumnLevel].c_str(),
                          t[rampline::kColumnDwell].c_str(), t[rampline::kColumnSource].c_str());
            io.out << line;
        }
        return kOk;
    }
    return writeWhole(path, settings::RamplineCsvBytes(rows));
}

}  // namespace zqctl

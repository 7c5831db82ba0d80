#pragma once
// zqctl's commands, one family a file: the unit's values and heads (unit_commands.cpp), the
// SD card's logs (logs_command.cpp), settings and Rampline out to files
// (settings_commands.cpp), restore and import from them (restore.cpp). Each returns its exit
// status or throws a Failure.

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "core/files/settings_file_reader.h"
#include "zqctl/session.h"

namespace zqctl {

int list(Session& session, const Options& o, Streams& io);
int status(Session& session, const Options& o, Streams& io, bool watch, unsigned intervalMs,
           unsigned count);
int set(Session& session, const Options& o, int head, const std::optional<std::string>& levelText,
        const std::optional<std::string>& timeText);
int onOff(Session& session, const Options& o, const std::vector<std::string>& words, bool on);
int calibration(Session& session, const Options& o, const std::vector<std::string>& words,
                bool start);
int simple(Session& session, const Options& o, bool (Unit::*call)() const, const char* what);
int countMode(Session& session, const Options& o, const std::string& mode);
int clockCommand(Session& session, const Options& o, Streams& io, bool sync);

int logsPull(Session& session, const Options& o, Streams& io, const std::string& kind,
             const std::string& destination);

int settingsCommand(Session& session, const Options& o, Streams& io, const std::string& action,
                    const std::string& path);
int ramplineCommand(Session& session, const Options& o, Streams& io, const std::string& action,
                    const std::string& path);
// The unit's 32 rows; a row the unit did not give ends the command.
settings::Rows unitRows(const Session& session, const Unit& unit);
// This computer's local time, as the panel's platform gives it.
std::tm localNow();

int settingsRestore(Session& session, const Options& o, Streams& io, const std::string& path,
                    bool dryRun, bool toOtherUnit);
int ramplineImport(Session& session, const Options& o, Streams& io, const std::string& path,
                   bool dryRun);

}  // namespace zqctl

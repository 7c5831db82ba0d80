// The SD card's files, copied whole.

#include "core/files/card_files.h"
#include "core/files/line_copy.h"
#include "platform/files.h"
#include "zqctl/commands.h"

namespace zqctl {

namespace {

// One card file copied whole into `sink`; throws with what happened otherwise.
void pullFile(Session& session, const Unit& unit, const std::string& name, const std::string& shown,
              const std::function<bool(const std::string&)>& sink, Streams& io) {
    const auto count = unit.openCardFile(name);
    if (!count) {
        // The unit is asked whether it still answers before the missing card or file is reported.
        session.stillAnswering(unit);
        throw Failure{kNoCardFile, session.unitName() +
                                       ": SD Card Not Inserted or File not Found! (" + name + ")"};
    }
    // Left empty when standard error is not a terminal, so redirected error output gets no
    // carriage-return progress text.
    std::function<void(std::uint32_t)> progress;
    if (io.errIsTerminal)
        progress = [&io, &name, total = *count](std::uint32_t copied) {
            // The progress line is redrawn in place every 64 lines and at the last one. For a
            // 200-line file it shows 64, 128, 192 and then 200.
            if (copied % 64 == 0 || copied == total)
                io.err << "\r" << name << ": " << copied << " of " << total << " lines"
                       << std::flush;
        };
    const logs::LineCopy copy = logs::CopyLines(
        [&unit](std::uint32_t index, bool& read) {
            // Setting read to false ends the copy as a failed read would. The stopPoint below is
            // reached before the copy's outcome is judged.
            if (stopRequested) {  // a copy cut short: not written
                read = false;
                return std::string();
            }
            return unit.cardLine(index, read);
        },
        sink, progress);
    // Ends the progress line so that any message after it starts on a line of its own.
    if (io.errIsTerminal) io.err << '\n';
    stopPoint();
    const std::string notWritten = " " + shown + " was not written.";
    if (copy.tooLong)
        throw Failure{kFailed, name + " on " + session.unitName() + " has more than " +
                                   std::to_string(logs::kMostLines) + " lines." + notWritten};
    if (!copy.written) return;  // the caller tells the file's own error
    // Fewer lines came than openCardFile counted. active() tells a unit that went away from a file
    // that ended early.
    if (copy.copied < *count) {
        const std::string where =
            " after line " + std::to_string(copy.copied) + " of " + std::to_string(*count) + ".";
        if (!unit.active())
            throw Failure{kStoppedAnswering,
                          session.unitName() + " stopped answering" + where + notWritten};
        throw Failure{kFailed, name + " on " + session.unitName() + " ended" + where +
                                   " Pull it again." + notWritten};
    }
}

}  // namespace

int logsPull(Session& session, const Options& o, Streams& io, const std::string& kind,
             const std::string& destination) {
    std::vector<int> files;
    for (int k = 0; k < logs::kCardFileCount; ++k)
        if (kind == "all" || kind == logs::kCardFileKinds[k]) files.push_back(k);
    // Standard output takes exactly one file. With "all", every kind matches, so more than one
    // file is chosen, and a kind that matches none leaves zero.
    if (destination == "-" && files.size() != 1)
        throw Failure{kUsage,
                      "logs pull: only one file goes to standard output: choose it with --file"};
    const Unit unit = session.choose(o);
    for (int k : files) {
        const std::string name = logs::kCardFileNames[k];
        if (destination == "-") {
            // The lines are collected whole and written only after pullFile returns. A pull that
            // throws leaves standard output untouched.
            std::string bytes;
            pullFile(
                session, unit, name, "standard output",
                [&bytes](const std::string& line) {
                    bytes += line;
                    return true;
                },
                io);
            io.out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            io.out.flush();
            continue;
        }
        const std::string path = destination + "/" + name;
        std::string reason;
        // A failure thrown by pullFile skips commit() below, so a cut-short copy is never
        // committed.
        std::unique_ptr<platform::OutputFile> file = platform::createReplacingFile(path, reason);
        if (!file) throw Failure{kFailed, path + " could not be written: " + reason};
        pullFile(
            session, unit, name, path,
            [&file](const std::string& line) { return file->write(line); }, io);
        if (!file->commit())
            throw Failure{kFailed, path + " could not be written: " + file->error()};
    }
    // Checked once, after every chosen file has been pulled.
    session.stillAnswering(unit);
    return kOk;
}

}  // namespace zqctl

// The readers of the local settings file and of the exported Rampline program, on any bytes:
// never more than a refusal with a line number, and what they take, written again and read
// again, writes the same bytes.

#include <cstdlib>
#include <string>
#include <variant>

#include "core/files/settings_file.h"
#include "core/files/settings_file_reader.h"

namespace {

void check(bool holds) {
    if (!holds) std::abort();
}

template <typename T>
void checkProblem(const std::variant<T, settings::FileProblem>& read) {
    if (const auto* problem = std::get_if<settings::FileProblem>(&read))
        check(problem->line >= 1 && !problem->text.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    const auto file = settings::ReadSettingsFile(bytes);
    checkProblem(file);
    if (const auto* read = std::get_if<settings::ReadSettings>(&file)) {
        const std::string written = settings::SettingsFileBytes(read->values);
        const auto again = settings::ReadSettingsFile(written);
        check(std::holds_alternative<settings::ReadSettings>(again));
        check(settings::SettingsFileBytes(std::get<settings::ReadSettings>(again).values) ==
              written);
    }

    const auto program = settings::ReadRamplineCsv(bytes);
    checkProblem(program);
    if (const auto* rows = std::get_if<settings::Rows>(&program)) {
        const std::string written = settings::RamplineCsvBytes(*rows);
        const auto again = settings::ReadRamplineCsv(written);
        check(std::holds_alternative<settings::Rows>(again));
        check(settings::RamplineCsvBytes(std::get<settings::Rows>(again)) == written);
    }
    return 0;
}

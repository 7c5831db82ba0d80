// The program on Qt: its command line, then the application on the Qt backend.

#include <cstring>

#include "app/command_line.h"
#include "platform/qt/qt_platform.h"

namespace {

bool answersAtOnce(int argc, char** argv) {
    return argc == 2 &&
           (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0);
}

}  // namespace

int main(int argc, char** argv) {
    // --help and --version answer without a display. Every other argument is read once Qt has
    // taken the options it owns (-platform, -style, -session from a session manager...).
    if (answersAtOnce(argc, argv)) return *app::AnswerCommandLine(argc, argv, stdout, stderr);
    return platform::qt::runApplication(argc, argv, [](int count, char** arguments) {
        return app::AnswerCommandLine(count, arguments, stdout, stderr);
    });
}

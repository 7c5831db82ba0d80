/*
 * Requests that AnswerCommandLine answers end the program before any window opens.
 */
#include "app/command_line.h"
#include "platform/qt/qt_platform.h"

int main(int argc, char** argv) {
    if (const auto code = app::AnswerCommandLine(argc, argv, stdout, stderr)) return *code;
    return platform::qt::runApplication(argc, argv);
}

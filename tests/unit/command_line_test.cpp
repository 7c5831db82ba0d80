// The program's arguments: --help and --version answer, anything else is refused in one line.

#include "app/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "res/resources.h"

namespace {

using ::testing::HasSubstr;

struct Answer {
    std::optional<int> code;
    std::string out;
    std::string err;
};

std::string contents(std::FILE* f) {
    std::rewind(f);
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
    std::fclose(f);
    return text;
}

Answer answer(std::vector<const char*> args) {
    args.insert(args.begin(), "zq-control-panel");
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const auto code = app::AnswerCommandLine(static_cast<int>(args.size()), args.data(), out, err);
    return {code, contents(out), contents(err)};
}

TEST(CommandLine, WithoutArgumentsThePanelStarts) {
    const Answer a = answer({});
    EXPECT_FALSE(a.code.has_value());
    EXPECT_EQ(a.out + a.err, "");
}

TEST(CommandLine, HelpNamesTheSearchOrderTheSimulatorsVariablesAndTheManPage) {
    const Answer a = answer({"--help"});
    EXPECT_EQ(a.code, 0);
    EXPECT_EQ(a.err, "");
    for (const char* part :
         {"Usage: zq-control-panel", "own folder", "LD_LIBRARY_PATH", "system library folders",
          "ZQ700_SIM_SCENARIO", "ZQ700_SIM_SOCKET", "zq-control-panel(1)"})
        EXPECT_THAT(a.out, HasSubstr(part));
}

TEST(CommandLine, VersionIsTheAboutBoxsAndThePackagesVersion) {
    const Answer a = answer({"--version"});
    EXPECT_EQ(a.code, 0);
    EXPECT_EQ(a.out, std::string(res::kVersionLine) + " (zq-control-panel 1.0.0)\n");
}

TEST(CommandLine, AnythingElseIsRefusedInOneLine) {
    const struct {
        std::vector<const char*> args;
        const char* named;
    } cases[] = {{{"--bogus"}, "'--bogus'"},
                 {{"-h"}, "'-h'"},
                 {{"--help", "extra"}, "'extra'"},
                 {{"unit7", "--version"}, "'unit7'"}};
    for (const auto& c : cases) {
        const Answer a = answer(c.args);
        EXPECT_EQ(a.code, 2) << c.named;
        EXPECT_EQ(a.out, "") << c.named;
        EXPECT_THAT(a.err, HasSubstr(c.named));
        EXPECT_EQ(std::count(a.err.begin(), a.err.end(), '\n'), 1) << a.err;
    }
}

}  // namespace

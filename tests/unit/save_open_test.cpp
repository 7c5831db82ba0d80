/*
 * Drives the panel's Save and Open buttons on a file downloaded from a simulated unit, using
 * ConnectedPanelTest and the test platform's scripted boxes, folder picker and desktop. Save
 * copies the unit's file line by line into a replacing file in the chosen folder. Open writes a
 * temporary CSV and hands it to the desktop. CardHooks replaces the two card entry points in the
 * units' loader, so tests can unplug the unit mid-copy, change the line count, make a very long
 * file or record the busy cursor. A click on either button before a download only shows an error.
 */
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "core/files/line_copy.h"
#include "platform/files.h"
#include "unit/panel_fixture.h"
#include "unit/temp_folder.h"

namespace {

using namespace res;
using testing_support::ConnectedPanelTest;
using testing_support::filesIn;
namespace fs = std::filesystem;

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One unit whose card holds a three-line ZQ7SET.CSV.
const char* kScenario =
    R"(devices: [{files: {ZQ7SET.CSV: ["Setting,Value", "PLC Delay ms,250", "Language,English"]}}])";
// What a whole copy must hold: each line of the unit's file ended with CR LF.
const char* kWhole = "Setting,Value\r\nPLC Delay ms,250\r\nLanguage,English\r\n";

class SaveAndOpen : public ConnectedPanelTest {
  protected:
    SaveAndOpen() : ConnectedPanelTest(kScenario) {}
    // The download first shows a yes/no box, answered yes here. That box is the one already
    // counted in boxes() by the later tests.
    void downloadSettingsFile() {
        platform.answerNextBox(platform::IDYES);
        w->click(IDC_LOG_SETTINGS);
    }
    testing_support::TempFolder scratch{"zq-save-test"};
    // Bound to scratch, which is declared first and so is built first.
    const std::string& folder = scratch.path();
};

TEST_F(SaveAndOpen, NothingDownloadedIsSaidForBothButtons) {
    w->click(IDC_SAVE_FILE);
    w->click(IDC_OPEN_FILE);
    // Both clicks give the same error box, and neither opens the folder picker.
    ASSERT_EQ(platform.boxes().size(), 2u);
    for (const auto& box : platform.boxes()) {
        EXPECT_EQ(box.text, "You must download a file first!");
        EXPECT_EQ(box.caption, "Error");
    }
    EXPECT_TRUE(platform.folderTitles().empty());
}

TEST_F(SaveAndOpen, SaveWritesTheWholeFileUnderItsCardNameAndReplacesAnEarlierOne) {
    downloadSettingsFile();
    // The earlier file is longer than the new text, so an exact match with kWhole shows no tail of
    // the old contents is left.
    std::ofstream(folder + "/ZQ7SET.CSV") << "an older file, much longer than the new one\n";
    platform.answerNextFolder(folder);
    w->click(IDC_SAVE_FILE);
    EXPECT_EQ(platform.folderTitles(), std::vector<std::string>{"Choose a folder"});
    EXPECT_EQ(fileText(folder + "/ZQ7SET.CSV"), kWhole);
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"ZQ7SET.CSV"});  // nothing left beside it
    EXPECT_EQ(panel.logFileChoice, 2);
}

TEST_F(SaveAndOpen, ACancelledFolderWritesNothingAndSaysNothing) {
    downloadSettingsFile();
    platform.answerNextFolder(std::nullopt);
    w->click(IDC_SAVE_FILE);
    EXPECT_TRUE(filesIn(folder).empty());
    EXPECT_EQ(platform.boxes().size(), 1u);  // the download's warning only
}

TEST_F(SaveAndOpen, AFolderThatCannotTakeTheFileIsToldBeforeAnyLineIsRead) {
    downloadSettingsFile();
    // Drops the calls recorded during the download, so the count below sees only the save's calls.
    units.clear();
    platform.answerNextFolder(folder + "/no/such/folder");
    w->click(IDC_SAVE_FILE);
    // The missing folder is reported before any line is read from the unit.
    EXPECT_EQ(units.count("ReadFileLine"), 0u);
    ASSERT_EQ(platform.boxes().size(), 2u);
    EXPECT_EQ(platform.boxes().back().caption, "Error");
    EXPECT_TRUE(testing_support::saysReason(
        platform.boxes().back().text,
        "The file " + folder + "/no/such/folder/ZQ7SET.CSV could not be written: ",
        "No such file or directory"))
        << platform.boxes().back().text;
}

TEST_F(SaveAndOpen, AFailedReplaceLeavesTheEarlierFileAndSaysWhy) {
    downloadSettingsFile();
    // A directory where the file should go makes the replace fail, and it stays the only entry.
    fs::create_directory(folder + "/ZQ7SET.CSV");  // a folder in the file's place
    platform.answerNextFolder(folder);
    w->click(IDC_SAVE_FILE);
    ASSERT_EQ(platform.boxes().size(), 2u);
    EXPECT_EQ(platform.boxes().back().caption, "Error");
    EXPECT_NE(platform.boxes().back().text.find(folder + "/ZQ7SET.CSV could not be written: "),
              std::string::npos);
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"ZQ7SET.CSV"});  // nothing beside it
}

TEST_F(SaveAndOpen, ReplacingKeepsTheEarlierFilesPermissions) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows keeps a replaced file's access rights in its ACL, not in mode bits";
#endif
    downloadSettingsFile();
    const std::string path = folder + "/ZQ7SET.CSV";
    std::ofstream(path) << "older\n";
    // Read and write for the owner, read for the group; compared exactly after the save.
    const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(path, mode);
    platform.answerNextFolder(folder);
    w->click(IDC_SAVE_FILE);
    EXPECT_EQ(fs::status(path).permissions(), mode);
    EXPECT_EQ(fileText(path), kWhole);
}

TEST_F(SaveAndOpen, TheSavedFileHoldsEveryLineNotOnlyTheShownOnes) {
    platform.answerNextBox(platform::IDYES);
    w->click(IDC_LOG_SYSTEM);
    platform.answerNextFolder(folder);
    w->click(IDC_SAVE_FILE);
    const std::string saved = fileText(folder + "/ZQ7-LOG.CSV");
    EXPECT_EQ(saved.rfind("Date,Time,Event,Head,Detail\r\n", 0), 0u);
    // More than 2500 newlines, each matched by a CR, so every line of a long log ends with CR LF.
    EXPECT_GT(std::count(saved.begin(), saved.end(), '\n'), 2500);
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'),
              std::count(saved.begin(), saved.end(), '\r'));
}

TEST_F(SaveAndOpen, OpenWritesATemporaryCsvAndHandsItToTheDesktop) {
    // Open's temporary files go into the scratch folder, where the test can list them.
    platform.setTempFolder(folder);
    downloadSettingsFile();
    w->click(IDC_OPEN_FILE);
    ASSERT_EQ(platform.openedFiles().size(), 1u);
    const std::string opened = platform.openedFiles()[0];
    EXPECT_EQ(fileText(opened), kWhole);
    const auto names = filesIn(folder);
    ASSERT_EQ(names.size(), 2u);  // the reserved empty name, and the CSV file beside it
    EXPECT_EQ(names[0].rfind("ZQ7", 0), 0u);
    // The last four characters are upper-cased before the comparison, so the extension's case does
    // not matter.
    std::string extension = names[0].substr(names[0].size() - 4);
    for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(extension, ".TMP");  // the system's own case on Windows
    // The CSV's name is the reserved name with ".CSV" added.
    EXPECT_EQ(names[1], names[0] + ".CSV");
    // Compared in generic form, so native separators do not matter.
    EXPECT_EQ(fs::path(opened).generic_string(), folder + "/" + names[1]);
}

// A desktop with no program for CSV files opens nothing: said, naming the file, which stays.
TEST_F(SaveAndOpen, OpenWithNoProgramForCsvFilesSaysSoAndKeepsTheFile) {
    platform.setTempFolder(folder);
    // The desktop opens nothing.
    platform.setDesktopOpensFiles(false);
    downloadSettingsFile();
    w->click(IDC_OPEN_FILE);
    EXPECT_TRUE(platform.openedFiles().empty());
    const auto names = filesIn(folder);
    ASSERT_EQ(names.size(), 2u);
    const std::string csv = fs::path(folder + "/" + names[1]).generic_string();
    EXPECT_EQ(fileText(csv), kWhole);
    EXPECT_EQ(platform.boxes().back().caption, "Error");
    // 9 is the length of "The file ", so substr(9, csv.size()) takes the path out of the message.
    // It is compared in generic form because the message may use native separators.
    EXPECT_EQ(fs::path(platform.boxes().back().text.substr(9, csv.size())).generic_string(), csv);
    EXPECT_EQ(platform.boxes().back().text,
              "The file " + platform.boxes().back().text.substr(9, csv.size()) +
                  " was written, but no program is set to open CSV files on this computer.");
}

TEST_F(SaveAndOpen, AfterADisconnectionThereIsNothingDownloaded) {
    downloadSettingsFile();
    // Clicking Connect while connected disconnects, and the downloaded file goes with it.
    w->click(IDC_CONNECT);
    w->click(IDC_SAVE_FILE);
    EXPECT_EQ(platform.boxes().back().text, "You must download a file first!");
}

// The card's line calls in front of the simulated unit: the unit may be unplugged just before
// a given line is read, the line count may be made to differ from the file, and each line
// read notes whether the busy cursor shows.
struct CardHooks {
    // These are static so the hooks, plain function pointers with no object, can reach them. The
    // fixture's destructor resets each one.
    static inline std::optional<std::uint32_t> unplugAtLine;
    static inline std::uint32_t linesFrom3Until = 0;  // line indexes 3 to this have a line
    static inline std::optional<std::uint32_t> lineCount;
    static inline const platform::test::TestPlatform* platform = nullptr;
    static inline std::vector<bool> busyAtLine;

    // The unplug comes before the unit is asked, so the read of that very line finds the unit
    // gone.
    static int readLine(std::uint16_t dev, char* line, int size, std::uint32_t index) {
        if (unplugAtLine && *unplugAtLine == index) ZQSim_Event("unplug 0");
        if (linesFrom3Until) {
            // With linesFrom3Until set, indexes 0 to 2 still come from the unit's three real
            // lines, indexes 3 up to the bound are made up, and later indexes end the file.
            if (index > linesFrom3Until) return 0;
            if (index > 2) {
                std::snprintf(line, static_cast<std::size_t>(size), "line %u", index);
                return 1;
            }
        }
        // The busy cursor is noted only for reads that reach the unit while no made-up lines are
        // set.
        if (platform && !linesFrom3Until) busyAtLine.push_back(platform->busyCursor());
        return ::ReadFileLine(dev, line, size, index);
    }
    static int countLines(std::uint16_t dev, std::uint32_t* count) {
        // The real call runs first, so its result stays real and only the count is replaced.
        const int result = ::GetNumLinesInFile(dev, count);
        if (lineCount) *count = *lineCount;
        return result;
    }
};

class UnitGoneDuringCopy : public SaveAndOpen {
  protected:
    UnitGoneDuringCopy() {
        // Both exports now point at the hooks, which call the unit's functions directly instead of
        // going through the recording wrapper.
        units.loader.exports["ReadFileLine"] = reinterpret_cast<void*>(&CardHooks::readLine);
        units.loader.exports["GetNumLinesInFile"] = reinterpret_cast<void*>(&CardHooks::countLines);
        CardHooks::platform = &platform;
    }
    // The hooks' state is static and outlives the fixture, so every member is reset for the next
    // test.
    ~UnitGoneDuringCopy() override {
        CardHooks::unplugAtLine.reset();
        CardHooks::linesFrom3Until = 0;
        CardHooks::lineCount.reset();
        CardHooks::platform = nullptr;
        CardHooks::busyAtLine.clear();
    }
};

TEST_F(UnitGoneDuringCopy, APartialCopyLeavesTheEarlierFileAndSaysWhereTheUnitStopped) {
    downloadSettingsFile();
    const std::string path = folder + "/ZQ7SET.CSV";
    std::ofstream(path, std::ios::binary) << kWhole;  // a complete earlier copy
    CardHooks::unplugAtLine = 1;
    platform.answerNextFolder(folder);
    w->click(IDC_SAVE_FILE);
    EXPECT_EQ(fileText(path), kWhole);
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"ZQ7SET.CSV"});  // nothing beside it
    ASSERT_EQ(platform.boxes().size(), 2u);
    EXPECT_EQ(platform.boxes().back().caption, "Error");
    EXPECT_EQ(
        platform.boxes().back().text,
        "The unit stopped answering after line 1 of 3. The file " + path + " was not written.");
}

TEST_F(UnitGoneDuringCopy, APartialCopyIsNotOpened) {
    platform.setTempFolder(folder);
    downloadSettingsFile();
    CardHooks::unplugAtLine = 2;
    w->click(IDC_OPEN_FILE);
    EXPECT_TRUE(platform.openedFiles().empty());
    EXPECT_EQ(platform.boxes().back().text.rfind(
                  "The unit stopped answering after line 2 of 3. The file ", 0),
              0u);
}

// The unit still answers, but its file ends before the lines the download counted: said as
// seen, with what helps, the cause not guessed.
TEST_F(UnitGoneDuringCopy, AFileShorterThanTheDownloadWhileTheUnitAnswersIsToldAsSuch) {
    CardHooks::lineCount = 5;
    downloadSettingsFile();
    const std::string path = folder + "/ZQ7SET.CSV";
    std::ofstream(path, std::ios::binary) << kWhole;
    platform.answerNextFolder(folder);
    w->click(IDC_SAVE_FILE);
    EXPECT_EQ(fileText(path), kWhole);
    EXPECT_EQ(platform.boxes().back().caption, "Error");
    EXPECT_EQ(platform.boxes().back().text,
              "The file on the unit ended after line 3 of 5 that the download counted. Download "
              "it again, then save it. The file " +
                  path + " was not written.");
}

// Years of service: a log of more than a million lines is copied whole.
TEST_F(UnitGoneDuringCopy, ALogOfMoreThanAMillionLinesIsSavedWhole) {
    downloadSettingsFile();
    CardHooks::linesFrom3Until = 1'000'001;
    platform.answerNextFolder(folder);
    w->click(IDC_SAVE_FILE);
    EXPECT_TRUE(platform.boxes().empty() || platform.boxes().back().caption != "Error");
    const std::string text = fileText(folder + "/ZQ7SET.CSV");
    EXPECT_EQ(text.rfind(kWhole, 0), 0u);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1'000'002);
    EXPECT_EQ(text.substr(text.size() - 14), "line 1000001\r\n");
}

// No card file holds more lines than its file system allows: a library that goes on beyond
// them writes nothing in part.
TEST(CardLineCopy, ALibraryAnsweringBeyondTheBoundCopiesNothingInPart) {
    std::string written;
    // Gives a line for every index, so only the bound of 3 can stop the copy.
    const auto endless = [](std::uint32_t index, bool& read) {
        read = true;
        return std::to_string(index);
    };
    const auto sink = [&](const std::string& bytes) {
        written += bytes;
        return true;
    };
    // With a bound of 3, the endless reader ends with tooLong set and 3 lines counted as copied.
    const logs::LineCopy beyond = logs::CopyLines(endless, sink, {}, 3);
    EXPECT_TRUE(beyond.tooLong);
    EXPECT_EQ(beyond.copied, 3u);
    // Sets read to false at index 3, so the file ends exactly at the bound and is not too long.
    const auto threeLines = [](std::uint32_t index, bool& read) {
        read = index < 3;
        return std::to_string(index);
    };
    // Cleared because the first copy may have put lines into written.
    written.clear();
    const logs::LineCopy whole = logs::CopyLines(threeLines, sink, {}, 3);
    EXPECT_FALSE(whole.tooLong);
    EXPECT_EQ(written, "0\r\n1\r\n2\r\n");
}

TEST_F(UnitGoneDuringCopy, AFileThatGrewSinceTheDownloadIsSavedWhole) {
    // The download counts 2 lines, yet the save still copies all 3 lines the unit has.
    CardHooks::lineCount = 2;
    downloadSettingsFile();
    platform.answerNextFolder(folder);
    w->click(IDC_SAVE_FILE);
    EXPECT_EQ(fileText(folder + "/ZQ7SET.CSV"), kWhole);
}

TEST_F(UnitGoneDuringCopy, TheBusyCursorShowsForTheLengthOfEachCopyOnly) {
    downloadSettingsFile();
    // Reads noted during the download, so the save's own reads can be counted after them.
    const std::size_t downloadLines = CardHooks::busyAtLine.size();
    platform.answerNextFolder(folder);
    w->click(IDC_SAVE_FILE);
    ASSERT_EQ(CardHooks::busyAtLine.size(), downloadLines + 4);  // three lines, and the end
    // Every read, in the download and the save alike, ran with the busy cursor shown. Afterwards
    // the cursor is off and its depth is back to 0, so each show was matched by a hide.
    EXPECT_EQ(CardHooks::busyAtLine, std::vector<bool>(downloadLines + 4, true));
    EXPECT_FALSE(platform.busyCursor());
    EXPECT_EQ(platform.busyDepth(), 0);
}

// A unit whose card file holds 8-bit text: a degree sign (0xB0) and an e acute (0xE9).
class EightBitFile : public SaveAndOpen {
  protected:
    EightBitFile() {
        // Unary plus turns each captureless lambda into a plain function pointer that can be
        // stored in the exports table.
        units.loader.exports["GetNumLinesInFile"] =
            reinterpret_cast<void*>(+[](std::uint16_t, std::uint32_t* count) {
                *count = 2;
                return 1;
            });
        units.loader.exports["ReadFileLine"] =
            reinterpret_cast<void*>(+[](std::uint16_t, char* line, int size, std::uint32_t index) {
                // Each literal is split after the escape, because a hex escape takes every hex
                // digit that follows and would take the C in.
                const char* lines[] = {
                    "Temp,\xB0"
                    "C",
                    "Caf\xE9,1"};
                // Ends the file after two lines, and gives no line when the buffer is under 16
                // bytes.
                if (index >= 2 || size < 16) return 0;
                std::snprintf(line, size, "%s", lines[index]);
                return 1;
            });
    }
};

TEST_F(EightBitFile, TheFileGetsTheUnitsBytesAndOnlyTheTextBoxConvertsThem) {
    downloadSettingsFile();
    // The text box shows the two bytes as Unicode characters, written here in UTF-8.
    EXPECT_EQ(text(IDC_LOG_TEXT), "Temp,\u00B0C\r\nCaf\u00E9,1\r\n");
    platform.answerNextFolder(folder);
    w->click(IDC_SAVE_FILE);
    // The saved file gets the unit's bytes unchanged.
    EXPECT_EQ(fileText(folder + "/ZQ7SET.CSV"),
              "Temp,\xB0"
              "C\r\nCaf\xE9,1\r\n");
    platform.setTempFolder(folder);
    w->click(IDC_OPEN_FILE);
    ASSERT_EQ(platform.openedFiles().size(), 1u);
    // The opened temporary file holds the same unchanged bytes.
    EXPECT_EQ(fileText(platform.openedFiles()[0]),
              "Temp,\xB0"
              "C\r\nCaf\xE9,1\r\n");
}

// Paths up to the system's bound are written whole, however short the name at their end; one
// beyond it is refused before anything is written (Windows: MAX_PATH with its NUL).
TEST(ReplacingFileNearThePathBound, TakesPathsUpToTheBoundAndRefusesALongerOne) {
    const testing_support::TempFolder base("zq-long");
    // Makes a folder so that the whole path is exactly total characters long. For example, a base
    // of 30 characters and a total of 248 give 248 - 30 - 1 - 11 = 206 'd's, where 11 is the
    // length of "/ZQ7SET.CSV".
    const auto pathOf = [&](std::size_t total) {
        const std::string name = "/ZQ7SET.CSV";
        const std::string folder =
            base.path() + "/" + std::string(total - base.path().size() - 1 - name.size(), 'd');
        std::filesystem::create_directory(folder);
        return folder + name;
    };
    // 259 is MAX_PATH 260 less its NUL, and 248 and 255 lie below it. Each total gets its own
    // folder.
    for (const std::size_t total : {248u, 255u, 259u}) {
        const std::string path = pathOf(total);
        ASSERT_EQ(path.size(), total);
        std::string error;
        auto file = platform::createReplacingFile(path, error);
        ASSERT_TRUE(file) << total << ": " << error;
        ASSERT_TRUE(file->write("a,b\r\n") && file->commit()) << total << ": " << file->error();
        EXPECT_EQ(fileText(path), "a,b\r\n") << total;
        // After each commit, only the target is left in its folder.
        EXPECT_EQ(filesIn(std::filesystem::path(path).parent_path().string()),
                  std::vector<std::string>{"ZQ7SET.CSV"})
            << total;
    }
#ifdef _WIN32
    std::string error;
    // A path one character past the bound is refused at creation, and its folder stays empty.
    EXPECT_FALSE(platform::createReplacingFile(pathOf(260), error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(filesIn(std::filesystem::path(pathOf(260)).parent_path().string()),
              std::vector<std::string>{});
#endif
}

}  // namespace

// Files written for the operator on POSIX systems: whole or not at all, with nothing left
// beside them when the program is stopped mid-way, under any name the system allows, and
// through symbolic links to the file they name.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "unit/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;

// Reads the file's bytes in binary mode, so no line endings are translated.
std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Sorted, because directory_iterator gives no set order and the tests compare whole lists.
std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Returns false with the reason in error. The reason comes from the create call when that fails,
// else from the file object after a failed write or commit.
bool save(const std::string& path, const std::string& text, std::string& error) {
    auto file = platform::createReplacingFile(path, error);
    if (!file) return false;
    if (!file->write(text) || !file->commit()) {
        error = file->error();
        return false;
    }
    return true;
}

TEST(ReplacingFile, NothingShowsInTheFolderUntilTheCommit) {
    TempFolder folder("zq-replace");
    const std::string target = folder.path() + "/ZQ7-LOG.CSV";
    std::string error;
    auto file = platform::createReplacingFile(target, error);
    ASSERT_TRUE(file) << error;
    ASSERT_TRUE(file->write(std::string(200000, 'x')));
    // An empty listing shows that the 200000 pending bytes have no visible name in the target
    // folder before the commit.
    EXPECT_TRUE(entries(folder).empty());
    ASSERT_TRUE(file->commit()) << file->error();
    EXPECT_EQ(entries(folder), std::vector<std::string>{"ZQ7-LOG.CSV"});
    EXPECT_EQ(read(target).size(), 200000u);
}

TEST(ReplacingFile, AProgramTerminatedMidWayLeavesTheEarlierFileAndNothingElse) {
    TempFolder folder("zq-replace");
    const std::string target = folder.path() + "/ZQ7-LOG.CSV";
    std::ofstream(target) << "earlier\n";
    // The child writes 100000 bytes and is stopped by SIGTERM before any commit. _exit(3) runs
    // only if the signal does not end it, and the parent's status check would then fail.
    const pid_t child = ::fork();
    if (child == 0) {
        std::string error;
        auto file = platform::createReplacingFile(target, error);
        if (file) file->write(std::string(100000, 'y'));
        ::raise(SIGTERM);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    // Only the earlier file remains, still holding its old text, so the terminated child left no
    // temporary file behind.
    EXPECT_EQ(entries(folder), std::vector<std::string>{"ZQ7-LOG.CSV"});
    EXPECT_EQ(read(target), "earlier\n");
}

TEST(ReplacingFile, TakesTheLongestNameTheFolderAllowsAndRefusesALongerOneBeforeWriting) {
    TempFolder folder("zq-replace");
    // _PC_NAME_MAX is the longest name this folder's file system takes. The name below has exactly
    // that length, and "x" plus the name is one character longer.
    const long longest = ::pathconf(folder.path().c_str(), _PC_NAME_MAX);
    ASSERT_GT(longest, 4);
    const std::string name = std::string(static_cast<std::size_t>(longest) - 4, 'n') + ".csv";
    std::string error;
    EXPECT_TRUE(save(folder.path() + "/" + name, "whole\n", error)) << error;
    EXPECT_EQ(read(folder.path() + "/" + name), "whole\n");
    // The over-long name fails at creation with ENAMETOOLONG, and the listing shows nothing was
    // written for it.
    EXPECT_FALSE(platform::createReplacingFile(folder.path() + "/x" + name, error));
    EXPECT_EQ(error, std::strerror(ENAMETOOLONG));
    EXPECT_EQ(entries(folder), std::vector<std::string>{name});
}

TEST(ReplacingFile, ASymbolicLinkStaysAndTheFileItNamesIsReplaced) {
    TempFolder folder("zq-replace");
    fs::create_directory(folder.path() + "/kept");
    const std::string real = folder.path() + "/kept/unit1.csv";
    std::ofstream(real) << "earlier\n";
    ::chmod(real.c_str(), 0640);
    // A relative link to an existing file, and an absolute link to a file that does not exist yet.
    fs::create_symlink("kept/unit1.csv", folder.path() + "/latest.csv");
    fs::create_symlink(folder.path() + "/kept/new.csv", folder.path() + "/dangling.csv");
    std::string error;
    ASSERT_TRUE(save(folder.path() + "/latest.csv", "new\n", error)) << error;
    ASSERT_TRUE(save(folder.path() + "/dangling.csv", "first\n", error)) << error;

    EXPECT_TRUE(fs::is_symlink(folder.path() + "/latest.csv"));
    EXPECT_EQ(read(real), "new\n");
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_TRUE(fs::is_symlink(folder.path() + "/dangling.csv"));
    EXPECT_EQ(read(folder.path() + "/kept/new.csv"), "first\n");
    // Saving through the dangling link creates its target beside the replaced file, and only those
    // two are in the folder.
    EXPECT_EQ(entries(folder.path() + "/kept"), (std::vector<std::string>{"new.csv", "unit1.csv"}));
}

// Links that loop name no file: refused with the system's reason, both links kept.
TEST(ReplacingFile, SymbolicLinksThatLoopAreRefusedAndKept) {
    TempFolder folder("zq-replace");
    fs::create_symlink("b", folder.path() + "/a");
    fs::create_symlink("a", folder.path() + "/b");
    std::string error;
    // The loop is refused with the system's own ELOOP text, and neither link is changed.
    EXPECT_FALSE(save(folder.path() + "/a", "new\n", error));
    EXPECT_EQ(error, std::strerror(ELOOP));
    EXPECT_TRUE(fs::is_symlink(folder.path() + "/a"));
    EXPECT_EQ(fs::read_symlink(folder.path() + "/a"), "b");
    EXPECT_EQ(entries(folder.path()), (std::vector<std::string>{"a", "b"}));
}

}  // namespace

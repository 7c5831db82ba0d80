/*
 * Tests the POSIX module loader against real shared-object fixtures and the ELF helpers beneath
 * it. Each kFiles entry names one fixture folder; the parameterised suite builds a loader that
 * searches only that folder and hands it to expectLoadOutcome, which checks the message, caption,
 * start-up line and whether a module handle remains. Separate tests pin the mapping from the DLL
 * name to the shared-object name, the order of the standard search path, first-match resolution
 * across folders, the version note of the built simulated library, and how checkElfHeader and
 * readFileVersionNote treat non-ELF, foreign-machine, FIFO and truncated files.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "core/device/device_library.h"
#include "platform/posix/elf_file.h"
#include "platform/posix/posix_module_loader.h"
#include "unit/loader_case.h"

namespace {

using platform::posix::PosixModuleLoader;
using testing_support::LoaderCase;

const LoaderCase kFiles[] = {
    {"v1_0", nullptr, nullptr, true},
    {"v7_0", nullptr, nullptr, true},
    {"v0_9", "Incompatible DLL Version!", "ZQ700Comm.DLL Module load failure", true,
     "v0_9/libZQ700Comm.so, version 0.9.0.0 is below 1"},
    {"empty", "Unable to obtain DLL version information!", "Quarrolume.DLL Module load failure",
     false},
    {"no_note", "Unable to obtain DLL version information!", "Quarrolume.DLL Module load failure",
     false},
    {"short_note", "Unable to obtain DLL version information!", "ZQ700Comm.DLL Module load failure",
     false},
    {"missing_export", "Unable to load all DLL functions!", "ZQ700Comm.DLL Module load failure",
     true},
    // The file found is named with the loader's reason, not listed among files "tried".
    {"needs_missing_library", "DLL Module not Found!", "ZQComm.DLL Module load failure", false,
     "needs_missing_library/libZQ700Comm.so: libfixture_dependency.so: cannot open shared "
     "object file"},
    {"other_machine", "DLL Module not Loaded! Error Code: 193", "ZQComm.DLL Module load failure",
     false, "other_machine/libZQ700Comm.so: a library for another processor"},
    {"unresolved_symbol", "DLL Module not Loaded! Error Code: 127",
     "ZQComm.DLL Module load failure", false, "undefined symbol"},
    {"export_in_dependency", "Unable to load all DLL functions!",
     "ZQ700Comm.DLL Module load failure", true},
};

// The PrintTo overload from loader_case.h makes a failing case print only its folder.
class RealLibraryFile : public ::testing::TestWithParam<LoaderCase> {};

TEST_P(RealLibraryFile, LoadsOrFailsWithTheRightMessage) {
    const LoaderCase& c = GetParam();
    // Searching only the fixture folder puts the file found, or every file tried, under c.folder,
    // which expectLoadOutcome looks for in the start-up line.
    PosixModuleLoader loader({std::string(ZQ_FIXTURE_DIR) + "/" + c.folder});
    expectLoadOutcome(loader, c);
}

// The folder becomes the test name, e.g. Fixtures/RealLibraryFile.v0_9, so folder names must be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Fixtures, RealLibraryFile, ::testing::ValuesIn(kFiles),
                         [](const auto& info) { return std::string(info.param.folder); });

TEST(PosixModuleLoader, MapsTheWindowsNameToTheSharedObject) {
    // The case of the suffix does not matter: .dll and .DLL give the same file name.
    EXPECT_EQ(PosixModuleLoader::fileNameFor("ZQ700Comm.dll"), "libZQ700Comm.so");
    EXPECT_EQ(PosixModuleLoader::fileNameFor("ZQ700Comm.DLL"), "libZQ700Comm.so");
}

TEST(PosixModuleLoader, LooksInTheProgramFolderThenLdLibraryPathThenTheSystem) {
    // The environment is process-wide, so the old value is saved and restored right after
    // standardSearchPath has read it, before any assertion below can return early.
    const char* old = std::getenv("LD_LIBRARY_PATH");
    const std::string saved = old ? old : "";
    ::setenv("LD_LIBRARY_PATH", "/first:/second::", 1);
    const auto path = PosixModuleLoader::standardSearchPath();
    if (old)
        ::setenv("LD_LIBRARY_PATH", saved.c_str(), 1);
    else
        ::unsetenv("LD_LIBRARY_PATH");

    // readlink does not terminate the buffer, so the length n builds the string; cutting at the
    // last slash leaves the program's folder.
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    std::string folder(self, static_cast<std::size_t>(n));
    folder.resize(folder.rfind('/'));
    // At least the program folder, the two entries and one system folder, the last being
    // /usr/local/lib.
    ASSERT_GE(path.size(), 4u);
    EXPECT_EQ(path[0], folder);
    EXPECT_EQ(path[1], "/first");
    EXPECT_EQ(path[2], "/second");
    EXPECT_EQ(path.back(), "/usr/local/lib");
}

TEST(PosixModuleLoader, TheFirstFolderHoldingTheFileWinsForProbeAndLoad) {
    const std::string dir = ZQ_FIXTURE_DIR;
    // resolve returns the v0_9 file although v7_0 also holds one: resolution looks at folder
    // order, not at versions.
    PosixModuleLoader loader({dir + "/empty", dir + "/v0_9", dir + "/v7_0"});
    EXPECT_EQ(loader.resolve("ZQ700Comm.dll"), dir + "/v0_9/libZQ700Comm.so");
}

TEST(SimulatedLibrary, CarriesTheVersionNoteOfVersion1000) {
    // The simulated library built into ZQ_BIN_DIR, not a fixture; its 52-byte note is read as 13
    // 32-bit words through fixedFileInfoWord.
    const auto note =
        platform::posix::readFileVersionNote(std::string(ZQ_BIN_DIR) + "/libZQ700Comm.so");
    ASSERT_TRUE(note.has_value());
    ASSERT_EQ(note->size(), 52u);
    const std::uint32_t expected[13] = {0xFEEF04BD, 0x00010000, 0x00010000, 0, 0x00010000, 0, 0x3F,
                                        0,          0,          2,          0, 0,          0};
    for (std::size_t i = 0; i < 13; ++i)
        EXPECT_EQ(platform::fixedFileInfoWord(*note, i), expected[i]) << "word " << i;
}

TEST(ElfFile, RejectsFilesThatAreNotElf) {
    // /proc/self/cmdline is readable but holds no ELF header.
    EXPECT_EQ(platform::posix::checkElfHeader("/proc/self/cmdline"),
              platform::posix::ElfFit::NotElf);
    EXPECT_FALSE(platform::posix::readFileVersionNote("/nonexistent/file").has_value());
    // A well-formed ELF built for another processor, which the header check tells apart from a
    // non-ELF file.
    EXPECT_EQ(platform::posix::checkElfHeader(std::string(ZQ_FIXTURE_DIR) +
                                              "/other_machine/libZQ700Comm.so"),
              platform::posix::ElfFit::WrongMachine);
}

TEST(ElfFile, AFifoOrATruncatedLibraryHasNoVersionAndDoesNotBlock) {
    // mkdtemp replaces the XXXXXX in place, so the array must be writable.
    char folder[] = "/tmp/zq-elf-test-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string fifo = std::string(folder) + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO that has no writer can block; both helpers must come back with no version and
    // NotElf instead.
    EXPECT_FALSE(platform::posix::readFileVersionNote(fifo).has_value());
    EXPECT_EQ(platform::posix::checkElfHeader(fifo), platform::posix::ElfFit::NotElf);
    // The ELF header survives; the section headers it points at lie past the end.
    const std::string truncated = std::string(folder) + "/truncated.so";
    {
        // Copies at most the first 4096 bytes; gcount gives how many were read, so a smaller
        // library would be copied whole.
        std::ifstream in(std::string(ZQ_BIN_DIR) + "/libZQ700Comm.so", std::ios::binary);
        std::vector<char> head(4096);
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        std::ofstream(truncated, std::ios::binary).write(head.data(), in.gcount());
    }
    // The header alone passes the header check, so only readFileVersionNote can notice that the
    // section headers lie past the end.
    EXPECT_EQ(platform::posix::checkElfHeader(truncated), platform::posix::ElfFit::Loadable);
    EXPECT_FALSE(platform::posix::readFileVersionNote(truncated).has_value());
    // Removes the temporary folder together with the FIFO and the copy.
    std::system(("rm -rf " + std::string(folder)).c_str());
}

}  // namespace

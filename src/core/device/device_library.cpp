/*
 * Loads the device library in a fixed order: it reads the file's version resource, loads the
 * module, requires a file-version major of at least 1, then binds every entry point of
 * ZQ700_ENTRY_POINTS. Each failure goes through one helper that shows a message box and, when a
 * note callback is given, builds a one-line account of the file and the reason. Success notes the
 * file and its four-part version. The handle lives in the caller's DeviceLibrary and is released
 * only by FreeDeviceLibrary.
 */
#include "core/device/device_library.h"

#include <cstdio>

namespace device {

namespace {

constexpr const char* kNoVersionText = "Unable to obtain DLL version information!";

// The first of the four numbers of the file version: the high half of file-version-MS.
unsigned fileVersionMajor(std::span<const std::uint8_t> rootBlock) {
    constexpr std::size_t kFileVersionMsWord = 2;
    // Word 2 of the fixed file info is the file version's most significant word; for example
    // 0x00010002 shifted right by 16 gives 1.
    return platform::fixedFileInfoWord(rootBlock, kFileVersionMsWord) >> 16;
}

bool bindEntryPoints(DeviceLibrary& library, platform::ModuleLoader& loader) {
    bool all = true;
// Every lookup runs even after one fails, since only the comparison is short-circuited; the cast
// gives each pointer the type of its declaration in ZQ700Comm.h.
#define ZQ700_BIND(name)                                                                           \
    library.name = reinterpret_cast<decltype(library.name)>(loader.symbol(library.module, #name)); \
    all = all && library.name != nullptr;
    ZQ700_ENTRY_POINTS(ZQ700_BIND)
#undef ZQ700_BIND
    return all;
}

std::string versionText(std::span<const std::uint8_t> rootBlock) {
    const std::uint32_t ms = platform::fixedFileInfoWord(rootBlock, 2);
    const std::uint32_t ls = platform::fixedFileInfoWord(rootBlock, 3);
    return std::to_string(ms >> 16) + "." + std::to_string(ms & 0xFFFF) + "." +
           std::to_string(ls >> 16) + "." + std::to_string(ls & 0xFFFF);
}

// The failure as the start-up line says it: the file when one was loaded (with what was
// wrong with it), the file found and the system's reason it did not load, else every file
// the loader tried.
std::string failureLine(platform::ModuleLoader& loader, platform::ModuleHandle module,
                        const std::string& text, const std::string& detail) {
    std::string line = "device library not loaded (" + text + ")";
    if (module) {
        const std::string file = loader.fileOf(module);
        // A loaded module whose path the loader cannot give is named by the library's file name.
        return line + ": " + (file.empty() ? std::string(kLibraryName) : file) + detail;
    }
    if (const std::string failure = loader.loadFailure(); !failure.empty())
        return line + ": " + failure;
    // With neither a module nor a recorded load failure, the line lists every candidate path,
    // comma-separated after "tried".
    line += "; tried";
    const char* separator = " ";
    for (const std::string& file : loader.candidates(kLibraryName)) {
        line += separator + file;
        separator = ", ";
    }
    return line;
}

}  // namespace

bool LoadDeviceLibrary(DeviceLibrary& library, platform::ModuleLoader& loader,
                       const ShowFailure& showFailureBox, const NoteLoad& noteLoad) {
    const auto showFailure = [&](const std::string& text, const std::string& caption,
                                 const std::string& detail = {}) {
        // The note is built while `library.module` still tells whether the failure came after a
        // module was loaded.
        if (noteLoad) noteLoad(failureLine(loader, library.module, text, detail));
        showFailureBox(text, caption);
    };
    // Cleared first, so the failures before the load report no module.
    library.module = nullptr;
    const std::uint32_t size = loader.versionInfoSize(kLibraryName);
    if (size == 0) {
        showFailure(kNoVersionText, "Quarrolume.DLL Module load failure");
        return false;
    }
    const std::vector<std::uint8_t> info = loader.versionInfo(kLibraryName, size);
    const std::span<const std::uint8_t> root = loader.rootBlock(info);
    // A root block of any size but the fixed file info's is treated like missing version
    // information.
    if (root.size() != platform::kFixedFileInfoSize) {
        showFailure(kNoVersionText, "ZQ700Comm.DLL Module load failure");
        return false;
    }

    long error = 0;
    library.module = loader.load(kLibraryName, error);
    if (!library.module) {
        std::string text = "DLL Module not Found!";
        // A not-found error keeps the short text; any other code is printed into a 64-byte buffer.
        if (error != platform::kErrorModNotFound) {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "DLL Module not Loaded! Error Code: %ld", error);
            text = buffer;
        }
        showFailure(text, "ZQComm.DLL Module load failure");
        return false;
    }

    // A major of 0 fails here with the module left loaded, to be freed later by FreeDeviceLibrary.
    if (fileVersionMajor(root) < 1) {
        showFailure("Incompatible DLL Version!", "ZQ700Comm.DLL Module load failure",
                    ", version " + versionText(root) + " is below 1");
        return false;
    }
    if (!bindEntryPoints(library, loader)) {
        showFailure("Unable to load all DLL functions!", "ZQ700Comm.DLL Module load failure");
        return false;
    }
    if (noteLoad) {
        const std::string file = loader.fileOf(library.module);
        noteLoad("device library " + (file.empty() ? std::string(kLibraryName) : file) +
                 ", version " + versionText(root));
    }
    return true;
}

void FreeDeviceLibrary(DeviceLibrary& library, platform::ModuleLoader& loader) {
    // A second call, or one after a load that never got a module, finds a null handle and returns.
    if (!library.module) return;
    loader.unload(library.module);
    library.module = nullptr;
}

}  // namespace device

/*
 * Finds, loads and inspects shared libraries for callers that name them as Windows DLLs.
 * fileNameFor maps a name to a file, and resolve looks for that file along the search path, where
 * the first hit wins. resolve remembers each success, so the version query and the later load use
 * one file. Version data is the file's FileVersion ELF note, read once per path and shared by
 * versionInfoSize and versionInfo. load checks the ELF header before dlopen so that failures map
 * to distinct error codes, and loadFailure_ keeps the text of the latest failure.
 */
#include "platform/posix/posix_module_loader.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/posix/elf_file.h"

namespace platform::posix {

namespace {

// stat follows symbolic links, so a link to a regular library counts, while a folder of that name
// does not.
bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The folder of the running executable, read from /proc/self/exe. It is empty when the link cannot
// be read or the path holds no slash.
std::string programFolder() {
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    std::string path(buffer, static_cast<std::size_t>(n));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

PosixModuleLoader::PosixModuleLoader() : searchPath_(standardSearchPath()) {}

// The order is the program's folder, then the folders searchPathFolders yields from
// LD_LIBRARY_PATH with ':' as separator, then the multiarch folders on x86-64 or AArch64 builds,
// then the common system folders.
std::vector<std::string> PosixModuleLoader::standardSearchPath() {
    std::vector<std::string> path;
    if (std::string own = programFolder(); !own.empty()) path.push_back(own);
    if (const char* env = std::getenv("LD_LIBRARY_PATH"))
        for (std::string& folder : searchPathFolders(env, ':')) path.push_back(std::move(folder));
    for (const char* folder : {
#if defined(__x86_64__)
             "/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu",
#elif defined(__aarch64__)
             "/lib/aarch64-linux-gnu", "/usr/lib/aarch64-linux-gnu",
#endif
                 "/lib64", "/usr/lib64", "/lib", "/usr/lib", "/usr/local/lib"
         })
        path.push_back(folder);
    return path;
}

std::string PosixModuleLoader::fileNameFor(const std::string& name) {
    std::string base = name;
    constexpr std::string_view kDll = ".dll";
    // The suffix is stripped case-insensitively, and only when something precedes it: "Zq.DLL"
    // becomes "libZq.so", "zq" becomes "libzq.so", and ".dll" alone becomes "lib.dll.so".
    if (base.size() > kDll.size() &&
        strcasecmp(base.c_str() + base.size() - kDll.size(), kDll.data()) == 0)
        base.resize(base.size() - kDll.size());
    return "lib" + base + ".so";
}

std::string PosixModuleLoader::resolve(const std::string& name) {
    // Only successes are cached. A name not found now is searched again on the next call, and it
    // is found once its file appears.
    if (auto it = resolved_.find(name); it != resolved_.end()) return it->second;
    const std::string file = fileNameFor(name);
    std::string found;
    for (const auto& folder : searchPath_) {
        const std::string candidate = folder + "/" + file;
        if (isRegularFile(candidate)) {
            found = candidate;
            break;
        }
    }
    if (!found.empty()) resolved_[name] = found;
    return found;
}

const std::optional<std::vector<std::uint8_t>>& PosixModuleLoader::versionNote(
    const std::string& name) {
    const std::string path = resolve(name);
    auto it = notes_.find(path);
    if (it == notes_.end())
        it = notes_.emplace(path, path.empty() ? std::nullopt : readFileVersionNote(path)).first;
    return it->second;
}

std::uint32_t PosixModuleLoader::versionInfoSize(const std::string& name) {
    const auto& note = versionNote(name);
    // 0 stands for no version note.
    return note ? static_cast<std::uint32_t>(note->size()) : 0;
}

std::vector<std::uint8_t> PosixModuleLoader::versionInfo(const std::string& name,
                                                         std::uint32_t size) {
    const auto& note = versionNote(name);
    if (!note) return {};
    // At most `size` bytes, and fewer when the note is shorter.
    return {note->begin(), note->begin() + std::min<std::size_t>(note->size(), size)};
}

std::span<const std::uint8_t> PosixModuleLoader::rootBlock(const std::vector<std::uint8_t>& info) {
    // The whole block is the root when it begins with kFixedFileInfoSignature; otherwise there is
    // no root.
    if (fixedFileInfoWord(info, 0) != kFixedFileInfoSignature) return {};
    return info;
}

ModuleHandle PosixModuleLoader::load(const std::string& name, long& error) {
    // Cleared first so that loadFailure() describes only this call, and is empty after a success.
    loadFailure_.clear();
    const std::string path = resolve(name);
    if (path.empty()) {
        error = kErrorModNotFound;
        return nullptr;
    }
    // glibc reports a library of another processor as "cannot open shared object file",
    // which would read as a missing file: tell the two apart before asking it.
    if (const ElfFit fit = checkElfHeader(path); fit != ElfFit::Loadable) {
        error = kErrorBadExeFormat;
        loadFailure_ = path + (fit == ElfFit::WrongMachine
                                   ? ": a library for another processor or word size"
                                   : ": not a shared library (no ELF header)");
        return nullptr;
    }
    // RTLD_NOW binds every symbol at once, so a missing one fails here as "undefined symbol"
    // instead of at first call. RTLD_LOCAL keeps the library's symbols out of the global scope.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle) return handle;
    const char* message = ::dlerror();
    const std::string why = message ? message : "";
    // dlerror names the file itself for some failures and only the missing dependency for
    // others.
    loadFailure_ = why.rfind(path, 0) == 0 ? why : path + ": " + why;
    // The code is chosen from dlerror's text: a missing symbol first, then a file that cannot be
    // opened (a dependency included), and anything else counts as a bad format.
    if (why.find("undefined symbol") != std::string::npos)
        error = kErrorProcNotFound;
    else if (why.find("cannot open shared object file") != std::string::npos)
        error = kErrorModNotFound;
    else
        error = kErrorBadExeFormat;
    return nullptr;
}

void* PosixModuleLoader::symbol(ModuleHandle module, const char* name) {
    if (!module) return nullptr;
    void* address = ::dlsym(module, name);
    if (!address) return nullptr;
    // dlsym also finds names in the libraries the module depends on; binding by name takes
    // only what the module itself exports, as on Windows.
    link_map* own = nullptr;
    // The module's own link map is compared with the map of the object that defines the found
    // address; failing to get either yields no symbol.
    if (::dlinfo(module, RTLD_DI_LINKMAP, &own) != 0 || !own) return nullptr;
    Dl_info info{};
    link_map* definer = nullptr;
    if (::dladdr1(address, &info, reinterpret_cast<void**>(&definer), RTLD_DL_LINKMAP) == 0 ||
        definer != own)
        return nullptr;
    return address;
}

void PosixModuleLoader::unload(ModuleHandle module) {
    if (module) ::dlclose(module);
}

std::vector<std::string> PosixModuleLoader::candidates(const std::string& name) {
    std::vector<std::string> files;
    // Every path that would be tried, whether or not it exists, in search order.
    for (const auto& folder : searchPath_) files.push_back(folder + "/" + fileNameFor(name));
    return files;
}

std::string PosixModuleLoader::fileOf(ModuleHandle module) {
    link_map* map = nullptr;
    // No name for a null handle, or for one whose link map or name cannot be had.
    if (!module || ::dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return {};
    // realpath resolves links to an absolute path allocated with malloc, hence the free. When it
    // fails, the name the dynamic loader recorded is returned as it is.
    char* real = ::realpath(map->l_name, nullptr);
    if (!real) return map->l_name;
    std::string path = real;
    std::free(real);
    return path;
}

}  // namespace platform::posix

/*
 * Loads libmosquitto at run time and fills MosquittoApi's function pointers, one per entry of
 * ZQ_MOSQUITTO_ENTRY_POINTS. Loading happens once, in a function-local static, on the first call
 * to Mosquitto. A library that cannot be opened, or any missing symbol, keeps the first error, and
 * Mosquitto then returns null on every call. lib_init runs only when every pointer was found, and
 * lib_cleanup runs at program exit only in that case.
 */
#include "plant/mosquitto_api.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace plant {

namespace {

#ifdef _WIN32
std::wstring ProgramFolder() {
    std::wstring path(32768, L'\0');
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    // GetModuleFileNameW returns the length it wrote, so the string is cut to it before the last
    // separator is looked for.
    path.resize(length);
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}
#endif

#ifdef _WIN32
constexpr const char* kLibrary = "mosquitto.dll";
#else
constexpr const char* kLibrary = "libmosquitto.so.1";
#endif

struct Loaded {
    MosquittoApi api;
    std::string error;  // empty once loaded

    Loaded() {
#ifdef _WIN32
        // From the program's own folder, where it ships, and nowhere else on the search path.
        const std::wstring path = ProgramFolder() + L"\\mosquitto.dll";
        HMODULE module = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        const auto find = [&](const char* name) {
            return module ? reinterpret_cast<void*>(::GetProcAddress(module, name)) : nullptr;
        };
        if (!module)
            error = std::string(kLibrary) +
                    " could not be loaded from the program's folder (error " +
                    std::to_string(::GetLastError()) + ")";
#else
        void* module = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        const auto find = [&](const char* name) {
            return module ? ::dlsym(module, name) : nullptr;
        };
        if (!module) {
            const char* why = ::dlerror();
            error = why ? why : std::string(kLibrary) + " could not be loaded";
        }
#endif
        if (!module) return;
// Each entry looks up "mosquitto_" plus its name. Only the first missing symbol is kept as the
// error, but binding goes on for the rest.
#define ZQ_MOSQUITTO_BIND(name)                                                      \
    api.name##_ = reinterpret_cast<decltype(api.name##_)>(find("mosquitto_" #name)); \
    if (!api.name##_ && error.empty()) error = std::string(kLibrary) + " has no mosquitto_" #name;
        ZQ_MOSQUITTO_ENTRY_POINTS(ZQ_MOSQUITTO_BIND)
#undef ZQ_MOSQUITTO_BIND
        if (error.empty()) api.lib_init_();
    }
    ~Loaded() {
        if (error.empty()) api.lib_cleanup_();
    }
};

}  // namespace

const MosquittoApi* Mosquitto(std::string& error) {
    static Loaded loaded;
    error = loaded.error;
    return loaded.error.empty() ? &loaded.api : nullptr;
}

}  // namespace plant

#include "plant/mosquitto_api.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace plant {

namespace {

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
        HMODULE module = ::LoadLibraryA(kLibrary);
        const auto find = [&](const char* name) {
            return module ? reinterpret_cast<void*>(::GetProcAddress(module, name)) : nullptr;
        };
        if (!module) error = std::string(kLibrary) + " could not be loaded";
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

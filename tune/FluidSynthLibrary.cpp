#include "tune/FluidSynthLibrary.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

const FluidSynthLibrary* loadFluidSynth(const std::string& name, std::string& error)
{
    static std::mutex mutex;
    // Never destroyed: an engine's worker left waiting on a hung sound server,
    // and its audio thread, may still call through it while the process ends.
    static auto& loaded = *new std::map<std::string, FluidSynthLibrary>;
    const std::lock_guard lock(mutex);
    if (const auto found = loaded.find(name); found != loaded.end())
        return &found->second;
    // The library stays loaded until the program ends.
    void* handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        error = why ? why : name;
        return nullptr;
    }
    FluidSynthLibrary library;
#define TARVIK_FLUIDSYNTH_LOOKUP(function)                                                                           \
    library.function = reinterpret_cast<decltype(&::function)>(dlsym(handle, #function));                            \
    if (!library.function) {                                                                                         \
        error = name + " nie zawiera funkcji " #function;                                                            \
        return nullptr;                                                                                              \
    }
    TARVIK_FLUIDSYNTH_FUNCTIONS(TARVIK_FLUIDSYNTH_LOOKUP)
#undef TARVIK_FLUIDSYNTH_LOOKUP
    library.snd_lib_error_set_handler
        = reinterpret_cast<decltype(library.snd_lib_error_set_handler)>(dlsym(handle, "snd_lib_error_set_handler"));
    return &loaded.emplace(name, library).first->second;
}

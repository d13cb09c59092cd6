#include "platform/FluidSynthLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace {

struct Loaded {
    FluidSynthLibrary library;
    bool ok = false;
    std::string error;
};

Loaded load()
{
    Loaded loaded;
    // The library stays loaded until the program ends.
    void* handle = dlopen("libfluidsynth.so.3", RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        loaded.error = why ? why : "libfluidsynth.so.3 cannot be loaded";
        return loaded;
    }
#define TARVIK_FLUIDSYNTH_LOOKUP(name)                                                                               \
    loaded.library.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                                 \
    if (!loaded.library.name) {                                                                                      \
        loaded.error = "libfluidsynth.so.3 has no " #name;                                                          \
        return loaded;                                                                                               \
    }
    TARVIK_FLUIDSYNTH_FUNCTIONS(TARVIK_FLUIDSYNTH_LOOKUP)
#undef TARVIK_FLUIDSYNTH_LOOKUP
    loaded.library.snd_lib_error_set_handler = reinterpret_cast<decltype(loaded.library.snd_lib_error_set_handler)>(
        dlsym(handle, "snd_lib_error_set_handler"));
    loaded.ok = true;
    return loaded;
}

} // namespace

const FluidSynthLibrary* loadFluidSynth(std::string* error)
{
    static std::once_flag once;
    static Loaded loaded;
    std::call_once(once, [] { loaded = load(); });
    if (!loaded.ok && error)
        *error = loaded.error;
    return loaded.ok ? &loaded.library : nullptr;
}

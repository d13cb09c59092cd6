/*
 * Loads FluidSynth at run time and hands out a table of pointers to its functions. The outcome for
 * each library name, failure included, is kept under a mutex, so a later call with that name gets
 * the same table or error text without another dlopen.
 */
#include "platform/FluidSynthLibrary.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace {

struct Loaded {
    FluidSynthLibrary library;
    bool ok = false;
    std::string error;
};

Loaded load(const std::string& soname)
{
    Loaded loaded;
    // The library stays loaded until the program ends.
    void* handle = dlopen(soname.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        // Calling dlerror clears the message, so a second call would return null.
        const char* why = dlerror();
        loaded.error = why ? why : soname;
        return loaded;
    }
// The first function not found ends the load with ok still false.
#define TARVIK_FLUIDSYNTH_LOOKUP(name)                                                                               \
    loaded.library.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                                 \
    if (!loaded.library.name) {                                                                                      \
        loaded.error = soname + " nie zawiera funkcji " #name;                                                    \
        return loaded;                                                                                               \
    }
    TARVIK_FLUIDSYNTH_FUNCTIONS(TARVIK_FLUIDSYNTH_LOOKUP)
#undef TARVIK_FLUIDSYNTH_LOOKUP
    loaded.library.snd_lib_error_set_handler = reinterpret_cast<decltype(loaded.library.snd_lib_error_set_handler)>(
        dlsym(handle, "snd_lib_error_set_handler"));
    // The handler looked up last may be null without failing the load, so test it before calling.
    loaded.ok = true;
    return loaded;
}

} // namespace

const FluidSynthLibrary* loadFluidSynth(const std::string& name, std::string* error)
{
    static std::mutex mutex;
    // Map entries never move and none is erased, so returned pointers outlast later insertions.
    static std::map<std::string, Loaded> loaded;
    const std::lock_guard lock(mutex);
    auto found = loaded.find(name);
    if (found == loaded.end())
        found = loaded.emplace(name, load(name)).first;
    if (!found->second.ok && error)
        *error = found->second.error;
    return found->second.ok ? &found->second.library : nullptr;
}

#pragma once

#include <fluidsynth.h>

#include <string>

// FluidSynth, loaded by the engine's worker rather than with the program: the
// library and the forty it brings (codecs, sound servers, SDL) take 30 to 50
// ms to map, longer than the application object takes to build, and the
// window need not wait for them.
//
// Every FluidSynth function the engine calls, with FluidSynth's own name and
// type. Add a name to the list to use it.
#define TARVIK_FLUIDSYNTH_FUNCTIONS(F)                                                                               \
    F(fluid_set_log_function) F(fluid_free) F(new_fluid_settings) F(delete_fluid_settings)                           \
    F(fluid_settings_setint) F(fluid_settings_setnum) F(fluid_settings_setstr) F(fluid_settings_dupstr)              \
    F(new_fluid_synth) F(delete_fluid_synth) F(fluid_synth_sfload) F(fluid_synth_process)                            \
    F(fluid_synth_handle_midi_event) F(fluid_synth_count_midi_channels) F(fluid_synth_cc)                            \
    F(fluid_synth_all_notes_off) F(fluid_synth_all_sounds_off) F(fluid_synth_reverb_on)                              \
    F(fluid_synth_get_active_voice_count) F(new_fluid_player) F(delete_fluid_player)                                 \
    F(fluid_player_set_playback_callback) F(fluid_player_set_tick_callback) F(fluid_player_add_mem)                  \
    F(fluid_player_play) F(fluid_player_stop) F(fluid_player_seek) F(fluid_player_get_status)                        \
    F(new_fluid_audio_driver2) F(delete_fluid_audio_driver)

struct FluidSynthLibrary {
#define TARVIK_FLUIDSYNTH_POINTER(name) decltype(&::name) name = nullptr;
    TARVIK_FLUIDSYNTH_FUNCTIONS(TARVIK_FLUIDSYNTH_POINTER)
#undef TARVIK_FLUIDSYNTH_POINTER
    // ALSA's, from the library FluidSynth brings: its errors go to the
    // terminal unless a handler is set. Null when FluidSynth came without it.
    int (*snd_lib_error_set_handler)(void (*)(const char*, int, const char*, int, const char*, ...)) = nullptr;
};

// Loads FluidSynth from the shared object of that name the first time it is
// asked for, from any thread; later calls return the same. Null when it
// cannot be loaded; why (the loader's own words) is then in error.
const FluidSynthLibrary* loadFluidSynth(const std::string& name, std::string& error);

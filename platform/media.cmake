# The media player: MIDI files on FluidSynth.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FLUIDSYNTH REQUIRED IMPORTED_TARGET fluidsynth>=2.3)
# ALSA and GLib only to keep their messages off the terminal: ALSA's own, and
# those of libinstpatch, FluidSynth's loader of DLS banks.
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)

target_sources(platform PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/MediaPlayer.h
    ${CMAKE_CURRENT_LIST_DIR}/MediaPlayer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FluidEngine.h
    ${CMAKE_CURRENT_LIST_DIR}/FluidEngine.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MidiFile.h
    ${CMAKE_CURRENT_LIST_DIR}/MidiFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SoundBank.h
    ${CMAKE_CURRENT_LIST_DIR}/SoundBank.cpp
)
target_link_libraries(platform PUBLIC PkgConfig::FLUIDSYNTH PRIVATE PkgConfig::ALSA PkgConfig::GLIB)

# The tune: written at build time from the notes in tools/make_tune.cpp and
# put beside the executable, where a bare "muza.mid" is found.
add_executable(make_tune ${PROJECT_SOURCE_DIR}/tools/make_tune.cpp)
set(TARVIK_TUNE ${CMAKE_BINARY_DIR}/muza.mid CACHE INTERNAL "The tune, in the build tree")
add_custom_command(
    OUTPUT ${TARVIK_TUNE}
    COMMAND make_tune ${TARVIK_TUNE}
    DEPENDS make_tune
    COMMENT "Writing muza.mid"
    VERBATIM)
add_custom_target(tune ALL DEPENDS ${TARVIK_TUNE})

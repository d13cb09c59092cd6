# The media player and its MIDI sequencer over FluidSynth.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FLUIDSYNTH REQUIRED IMPORTED_TARGET fluidsynth>=2.3)
# ALSA only to keep its error messages off the terminal; SDL2 because
# FluidSynth's SDL2 driver needs SDL's audio started by the program.
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)

target_sources(platform PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/MediaPlayer.h
    ${CMAKE_CURRENT_LIST_DIR}/MediaPlayer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FluidSequencer.h
    ${CMAKE_CURRENT_LIST_DIR}/FluidSequencer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MidiFile.h
    ${CMAKE_CURRENT_LIST_DIR}/MidiFile.cpp
)
target_link_libraries(platform PUBLIC PkgConfig::FLUIDSYNTH PRIVATE PkgConfig::ALSA PkgConfig::SDL2)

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

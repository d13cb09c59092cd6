# The media player: MIDI files on FluidSynth. The program does not link
# FluidSynth: the engine's thread loads it (FluidSynthLibrary.h says why), so
# only its headers are used here.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FLUIDSYNTH REQUIRED IMPORTED_TARGET GLOBAL fluidsynth>=2.3)
# GLib to keep libinstpatch's messages (FluidSynth's loader of DLS banks) off
# the terminal; Qt has it loaded anyway.
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)

target_sources(platform PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/MediaPlayer.h
    ${CMAKE_CURRENT_LIST_DIR}/MediaPlayer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AudioOutputProbe.h
    ${CMAKE_CURRENT_LIST_DIR}/AudioOutputProbe.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FluidEngine.h
    ${CMAKE_CURRENT_LIST_DIR}/FluidEngine.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FluidSynthLibrary.h
    ${CMAKE_CURRENT_LIST_DIR}/FluidSynthLibrary.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MidiFile.h
    ${CMAKE_CURRENT_LIST_DIR}/MidiFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SoundBank.h
    ${CMAKE_CURRENT_LIST_DIR}/SoundBank.cpp
)
target_include_directories(platform SYSTEM PUBLIC ${FLUIDSYNTH_INCLUDE_DIRS})

# The bank FluidSynth plays on when none is named, asked of the library at
# configure time, so that opening the tune can look at it before FluidSynth
# is loaded. (Should the library name another at run time, the engine looks
# at that one when it is built.)
try_run(_bank_run _bank_compiled ${CMAKE_BINARY_DIR}/fluidsynth-default-bank
    SOURCES ${PROJECT_SOURCE_DIR}/cmake/FluidSynthDefaultBank.cpp
    LINK_LIBRARIES PkgConfig::FLUIDSYNTH
    COMPILE_OUTPUT_VARIABLE _bank_compile_output
    RUN_OUTPUT_VARIABLE TARVIK_FLUIDSYNTH_DEFAULT_BANK)
if(NOT _bank_compiled OR NOT _bank_run EQUAL 0)
    message(FATAL_ERROR "FluidSynth's default sound bank could not be asked for:\n${_bank_compile_output}")
endif()
string(STRIP "${TARVIK_FLUIDSYNTH_DEFAULT_BANK}" TARVIK_FLUIDSYNTH_DEFAULT_BANK)
message(STATUS "FluidSynth's default sound bank: ${TARVIK_FLUIDSYNTH_DEFAULT_BANK}")
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/FluidEngine.cpp APPEND PROPERTY COMPILE_DEFINITIONS
    TARVIK_FLUIDSYNTH_DEFAULT_BANK="${TARVIK_FLUIDSYNTH_DEFAULT_BANK}")
target_link_libraries(platform PRIVATE PkgConfig::GLIB ${CMAKE_DL_LIBS})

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

# The check of MIDI files, and its agreement with FluidSynth's own player.
add_executable(tst_midifile tst_midifile.cpp MidiBuilder.h)
# It runs FluidSynth's own player beside the check, so it links FluidSynth.
target_link_libraries(tst_midifile PRIVATE platform Qt6::Test PkgConfig::FLUIDSYNTH)
target_compile_definitions(tst_midifile PRIVATE TARVIK_TUNE_PATH="${TARVIK_TUNE}")
add_dependencies(tst_midifile tune)
add_test(NAME tst_midifile COMMAND tst_midifile)
set_tests_properties(tst_midifile PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

# The media player against FluidSynth rendered into memory: no audio device.
add_executable(tst_media tst_media.cpp MidiBuilder.h RenderedEngine.h)
target_link_libraries(tst_media PRIVATE platform Qt6::Test)
target_compile_definitions(tst_media PRIVATE TARVIK_TUNE_PATH="${TARVIK_TUNE}")
add_dependencies(tst_media tune)
add_test(NAME tst_media COMMAND tst_media)
set_tests_properties(tst_media PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

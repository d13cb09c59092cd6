#pragma once

#include <string>

// Why the sound bank at path cannot be loaded, in a few Polish words naming
// the bank ("nie ma banku brzmień „/usr/share/sounds/sf2/x.sf2”"), or an
// empty string when it looks sound.
//
// This reads only the bank's header, so a missing, foreign or cut-short bank
// is told at once, without the tens of milliseconds that loading takes, and
// before FluidSynth hands a file it refuses to libinstpatch (which would
// complain on the terminal); FluidSynth's own load judges the rest. Only a
// regular file is opened (platform/RegularFile.h). Uses no Qt.
std::string soundBankProblem(const std::string& path);

// What FluidSynth's load takes without a word and then plays nothing of: a
// SoundFont whose sample headers point past its sample data. Empty when
// none is found (or the file is not a SoundFont). Reads the headers of the
// bank's chunks and its table of sample headers; uses no Qt.
std::string soundBankContentProblem(const std::string& path);

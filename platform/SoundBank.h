#pragma once

#include <string>

// Why the sound bank at path cannot be loaded, in a few English words naming
// the bank ("there is no sound bank at /usr/share/sounds/sf2/x.sf2", "the
// sound bank ... is damaged: it is cut short"), or an empty string when it
// looks sound.
//
// This reads only the bank's outline: its header and the headers of its
// chunks, which is what FluidSynth checks before it takes a SoundFont, so a
// missing, foreign or cut-short bank is told at once, without the tens of
// milliseconds that loading takes, and before FluidSynth hands a file it
// refuses to libinstpatch (which would complain on the terminal). Only a
// regular file is opened (platform/RegularFile.h). Uses no Qt.
std::string soundBankProblem(const std::string& path);

#pragma once

#include <string>

// Why the sound bank at path cannot be loaded, in a few Polish words naming
// it ("nie ma banku brzmień „/usr/share/sounds/sf2/x.sf2”"), or an empty
// string when its header looks sound. Only the header is read, so a missing,
// foreign or cut-short bank is told at once, before FluidSynth hands a file
// it refuses to libinstpatch (which would complain on the terminal);
// FluidSynth's own load judges the rest.
std::string soundBankProblem(const std::string& path);

#pragma once

struct EngineOptions;

// Whether the engine's audio output will most likely open, told without
// FluidSynth and in well under a millisecond: a PulseAudio server listening
// where FluidSynth's driver looks for it, or an ALSA playback device where the
// ALSA driver would open "default". Anything else (a server given by name or
// over the network, another driver) counts as unknown. "Likely" that proves
// wrong costs no worse than a tune that stays silent, as a failed play does;
// "unlikely" only means that the engine is built at once to find out.
bool audioOutputLikely(const EngineOptions& options);

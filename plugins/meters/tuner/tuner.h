// The instrument tuner GUI (library "pellorin").
#pragma once

#include "toolkit/nelkit.h"

extern const nelkit_unit tuner_unit;

// The mode word the GUI writes to port 4 for a selector state: 0 automatic,
// a frequency in Hz, or -1 - MIDI note for a fixed note (at least -128).
float tuner_mode_word(int mode_item, float freq, int octave, int note);
// Level meter deflection (0..110) of the display for a level in dB.
float tuner_meter_deflect(float db);
// Pixel length (0, 4 .. 360) of the level bar for a deflection.
int tuner_level_pixels(float deflection);
// For tests: the spin box of threshold i (ports 13 + i).
nelkit_spin* tuner_debug_spin(void* ui, int i);
// For tests: the mode selector (Auto, Freq, Note).
nelkit_select* tuner_mode_select(void* ui);
// For tests: the detected frequency the display shows (no signal unless
// above 0) and the smoothed cent deviation of its needle.
struct TunerPitch {
	float freq, cent;
};
TunerPitch tuner_pitch(void* ui);

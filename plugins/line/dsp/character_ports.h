// Port table pieces of the pitch-tracking character equalisers: both start
// with the ten Body/Clarity controls (line_dsp::CharacterPort numbers them)
// and publish one level per tracked note.
#pragma once

#include "dsp/port_table.h"

// The ten Body/Clarity controls; max_ratio is the highest filter ratio.
// In switches a filter into the bank, Bell Shape picks a bell over a shelf
// (low shelf for Body, high shelf for Clarity); gains in dB, ratios as
// multiples of the tracked note's frequency, Q for the bell.
#define LINE_CHARACTER_CONTROLS(max_ratio)                                          \
	line_dsp::toggle("body_in", "Body In", 1),                                      \
	line_dsp::toggle("body_bell", "Body Bell Shape", 1),                            \
	line_dsp::control("body_gain", "Body Gain", 0, -12, 12),                        \
	line_dsp::control("body_ratio", "Body Ratio", 1, 0.5f, max_ratio, line_dsp::LOGARITHMIC), \
	line_dsp::control("body_q", "Body Q", 0.7f, 0.1f, 10, line_dsp::LOGARITHMIC),   \
	line_dsp::toggle("clarity_in", "Clarity In", 1),                                \
	line_dsp::toggle("clarity_bell", "Clarity Bell Shape", 1),                      \
	line_dsp::control("clarity_gain", "Clarity Gain", 0, -12, 12),                  \
	line_dsp::control("clarity_ratio", "Clarity Ratio", 4, 0.5f, max_ratio, line_dsp::LOGARITHMIC), \
	line_dsp::control("clarity_q", "Clarity Q", 0.7f, 0.1f, 10, line_dsp::LOGARITHMIC)

// The level output of note n, and of ten notes at a time (tens digit d):
// log2 of the note's energy, one unit 3 dB.
#define LINE_NOTE_LEVEL(n) line_dsp::output("level" #n, "Note Level " #n, -200, 128)
#define LINE_NOTE_LEVELS_10(d)                                                      \
	LINE_NOTE_LEVEL(d##0), LINE_NOTE_LEVEL(d##1), LINE_NOTE_LEVEL(d##2), LINE_NOTE_LEVEL(d##3), \
	LINE_NOTE_LEVEL(d##4), LINE_NOTE_LEVEL(d##5), LINE_NOTE_LEVEL(d##6), LINE_NOTE_LEVEL(d##7), \
	LINE_NOTE_LEVEL(d##8), LINE_NOTE_LEVEL(d##9)
#define LINE_NOTE_LEVELS_0_TO_9                                                     \
	LINE_NOTE_LEVEL(0), LINE_NOTE_LEVEL(1), LINE_NOTE_LEVEL(2), LINE_NOTE_LEVEL(3), LINE_NOTE_LEVEL(4), \
	LINE_NOTE_LEVEL(5), LINE_NOTE_LEVEL(6), LINE_NOTE_LEVEL(7), LINE_NOTE_LEVEL(8), LINE_NOTE_LEVEL(9)

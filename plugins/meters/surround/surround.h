// The surround meter GUI: levels of 3 to 8 channels inside a disc and the
// correlation of up to four selectable channel pairs (control ports only).
#pragma once

#include "toolkit/nelkit.h"

extern const nelkit_unit surround_unit;

// For tests: what the GUI shows, its widgets.
struct SurroundTestState {
	int channels, pairs;
	int pair_a[4], pair_b[4]; // 0-based channels, -1 for an absent pair
	float correlation[4];     // 0 (-1) ... 1 (+1)
	float rms[8], peak[8];    // as displayed (square roots of the port values)
	float zoom_db, zoom;
};
void surround_test_state(void* ui, SurroundTestState* out);
nelkit_widget* surround_display(void* ui);
nelkit_widget* surround_corr_meter(void* ui, int pair);
nelkit_checkbutton* surround_peak_button(void* ui);

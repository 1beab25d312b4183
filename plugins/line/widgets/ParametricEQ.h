// Parametric-EQ display: the response panel with its spectrogram, the band
// and section grabbers, and the filter-type selectors.
#pragma once

#include "framework/GLStandardViews.h"

// The console EQ's response curves, kept by its root view and shared by
// the display (which computes them) and the grabbers (which ride on the
// total): the eight bands' and two filter sections' own curves in dB, and
// their sum in display units. A flag per band asks for its curve again;
// GUI thread only.
struct ParametricEQCurves {
	float band[8][1024];
	float section[2][1024];
	float total[1024];           // first POINTS values used
	uint8_t band_changed[8];
	uint8_t sections_changed;
	// Every curve is computed again at the next drawing (a new GUI).
	void mark_all()
	{
		for (auto& c : band_changed)
			c = 1;
		sections_changed = 1;
	}
};

// The console EQ's display: the grid, the summed response of the bands and
// sections as the host's port values set them, and under it the analyser's
// spectrogram (the newest 48 rows). A child of the console EQ's root, which
// owns the curves and points _curves at them; GUI thread only. Ports: the
// bands' groups of five from 2 (on, type, gain, frequency, Q), the
// sections' from 42 and 47. The display takes no presses itself: only its
// grabbers are hit.
class GLView_ParametricEQ : public GLView {
public:
	// ROWS: analyser rows kept (a power of two); BANDS: values per row (dB);
	// POINTS: the response curves' points, 20 Hz to 20 kHz.
	enum { ROWS = 128, BANDS = 241, POINTS = 800 };
	GLView_ParametricEQ();
	void PortValueChanged(uint32_t port) override;
	void DrawBase() override;
	void DrawWidget() override;
	void DrawTransient() override;
	bool ContainsPoint(GLPoint p) override;
	// Recomputes the changed curves and the total (in display units of half height hh).
	void recompute(float hh);
	// Files one analyser row; returns false (and changes nothing) for a bad index.
	// values holds BANDS levels in dB (the processor's message, checked
	// for its length by the caller); the row becomes the newest.
	bool file_row(int index, const float* values);

	float _rows[ROWS][BANDS];   // dB, -120 until the analyser fills them
	int32_t _newest;
	ParametricEQCurves* _curves;   // borrowed from the root; null: no response drawn
	int32_t _bands;
};

// The handle of one band (index 0..7) or filter section (8, 9) riding on
// the summed response at the group's frequency; hidden and not hit while
// the group is off. A drag moves the frequency sideways and the gain up
// and down (sections: frequency only, at most 15 kHz), the wheel the Q;
// all written to the host and shown when it echoes them. A press on the
// handle's tab under the display solos the group while held: the band
// turns into a +10 dB band-pass (a bell, band-pass or notch; other types
// keep theirs), every other group is switched off, and the release puts
// them all back. A child of the display; GUI thread.
class GLView_ParametricEQGrabber : public GLView_Slider {
public:
	GLView_ParametricEQGrabber();
	void PortValueChanged(uint32_t port) override;
	void DrawBase() override {}
	void DrawWidget() override;
	void DrawTransient() override;
	bool ContainsPoint(GLPoint p) override;
	void MouseDown(GLPoint gl, GLPoint pixel) override;
	void MouseUp(GLPoint p) override;
	void MouseMoved(GLPoint pixel) override;
	void WheelMoved(float delta) override;
	// Handle position in the panel's coordinates; false when the group is off.
	bool handle_position(float* x, float* y);
	bool is_section() const { return _index >= 8; }

	int32_t _index;
	int32_t _saved_type;      // the group's type while soloed, -1 otherwise
	float _saved_gain;
	uint8_t _saved_on[10];    // the groups' "on" before the solo
	ParametricEQCurves* _curves;   // borrowed from the root
	int32_t* _highlighted;    // the root's hovered group, set by the hit test; may be null
};

// A band's filter-type chooser (a menu of the band types), showing the
// short name of the host's value; the wheel does nothing.
class GLView_ParametricEQSelector : public GLView_MenuSelector {
public:
	explicit GLView_ParametricEQSelector(int port) : _port(port) {}
	// The band type's short name; values outside 0..12 read as the nearest end.
	static const char* short_name(float value);
	void DrawWidget() override;
	void WheelMoved(float) override {}
	int32_t _port;
};

// The same for a filter section's shapes (0..17: slopes, shelves, notch).
class GLView_ParametricFilterSelector : public GLView_MenuSelector {
public:
	explicit GLView_ParametricFilterSelector(int port) : _port(port) {}
	static const char* short_name(float value);
	void DrawWidget() override;
	void WheelMoved(float) override {}
	int32_t _port;
};

// Note name with octave for a frequency ("A4" for 440 Hz), empty above the range.
void note_name_of(float freq, char* out, size_t size);

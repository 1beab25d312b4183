// Parametric-EQ display: the response panel with its spectrogram, the band
// and section grabbers, and the filter-type selectors.
#pragma once

#include "framework/GLStandardViews.h"

struct ParametricEQCurves {
	float band[8][1024];
	float section[2][1024];
	float total[1024];
	uint8_t band_changed[8];
	uint8_t sections_changed;
	void mark_all()
	{
		for (auto& c : band_changed)
			c = 1;
		sections_changed = 1;
	}
};

class GLView_ParametricEQ : public GLView {
public:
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
	bool file_row(int index, const float* values);

	float _rows[ROWS][BANDS];
	int32_t _newest;
	ParametricEQCurves* _curves;
	int32_t _bands;
};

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
	int32_t _saved_type;
	float _saved_gain;
	uint8_t _saved_on[10];
	ParametricEQCurves* _curves;
	int32_t* _highlighted;
};

class GLView_ParametricEQSelector : public GLView_MenuSelector {
public:
	explicit GLView_ParametricEQSelector(int port) : _port(port) {}
	static const char* short_name(float value);
	void DrawWidget() override;
	void WheelMoved(float) override {}
	int32_t _port;
};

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

// Root view shared by the pitch-following EQ GUIs (vocal and bass): Body and
// Clarity handles on a ratio/gain display with harmonic lines, the summed
// response, the detector's level line, and the In / Bell shape / Q controls.
#pragma once

#include "framework/GLBaseView.h"
#include "widgets/LineWidgets.h"

#include <cmath>

struct Gui;

struct CharacterLayout {
	const char* title;
	int notes;               // detector notes (50 or 64)
	float ratio_log;         // ln(max ratio / 0.5)
	float max_ratio;
	float display_y;         // centre of the display
	float row_y;             // the row of In / Bell / Q controls
	int harmonics;           // harmonic lines drawn
	uint32_t note_port;      // detected-note output
	float pill_w;            // half width of the control-row pills
	bool sage_grid;          // grid and labels in sage (bass) or white (vocal)
	bool window_scaled_drag; // handle speed follows the window size (bass)
	bool q_glow;             // Q slider highlight glow
};

class GLView_CharacterBaseView;

class GLView_CharacterEqGrabber : public GLView_Slider {
public:
	GLView_CharacterEqGrabber(const CharacterLayout* layout, uint32_t ratio_port);
	bool handle_position(float* x, float* y);
	bool ContainsPoint(GLPoint p) override;
	void MouseMoved(GLPoint pixel) override;
	void WheelMoved(float delta) override;
	void DrawBase() override {}
	void DrawWidget() override;
	void DrawTransient() override;
	float R(float ratio) const;
	const CharacterLayout* _layout;
	uint32_t _gain_port, _q_port;
};

class GLView_CharacterBaseView : public GLView_BaseView {
public:
	GLView_CharacterBaseView(Gui* gui, const CharacterLayout& layout);
	void PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) override;
	void DrawBase() override;
	void DrawWidget() override;
	void DrawTransient() override;
	float R(float ratio) const { return std::log(2.0f * ratio) / _layout.ratio_log; }
	static float G(float gain);
	void draw_curve();
	void draw_level_line();

	CharacterLayout _layout;
	float _fade[256];
	float _harmonic_x[16];
	float _curve[GLView::MAX_CURVE_POINTS];
	GLView_CharacterEqGrabber* _body;
	GLView_CharacterEqGrabber* _clarity;
};

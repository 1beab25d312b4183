// Root view shared by the pitch-following EQ GUIs (vocal and bass): Body and
// Clarity handles on a ratio/gain display with harmonic lines, the summed
// response, the detector's level line, and the In / Bell shape / Q controls.
#pragma once

#include "framework/GLBaseView.h"
#include "widgets/LineWidgets.h"

#include <cmath>

struct Gui;

// What differs between the vocal and bass GUIs; a constant of each view
// unit, copied into the root.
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

// The Body or Clarity handle on the ratio/gain display (each GUI's own kind,
// GLView_VocalEqGrabber and GLView_BassEqGrabber, carries its layout): a drag moves the
// ratio (to the tracked note) sideways on a log scale and the gain
// (-12..12 dB) up and down, the wheel the Q; written to the host and shown
// when it echoes them. Made by the root, owned by the tree; GUI thread.
class GLView_CharacterEqGrabber : public GLView_Slider {
public:
	// layout borrowed from the root (its member, so it outlives the handle);
	// ratio_port CHAR_BODY_RATIO or CHAR_CLAR_RATIO picks the group.
	GLView_CharacterEqGrabber(const CharacterLayout* layout, uint32_t ratio_port);
	// Where the host's ratio and gain put the handle, in the root's units;
	// always true (the handle shows also while its group is out).
	bool handle_position(float* x, float* y);
	bool ContainsPoint(GLPoint p) override;
	void MouseMoved(GLPoint pixel) override;
	void WheelMoved(float delta) override;
	void DrawBase() override {}
	void DrawWidget() override;
	void DrawTransient() override;
	// A ratio's place along the display, 0 at 0.5 and 1 at the layout's
	// highest ratio.
	float R(float ratio) const;
	const CharacterLayout* _layout;
	uint32_t _gain_port, _q_port;
};

// The root of the bass and vocal character EQ GUIs, made by their
// SetBaseView and owned by the GUI record; GUI thread (see GLView_BaseView).
// The display shows the filters relative to the tracked note: the x axis is
// the ratio to it, so the handles stand still while the note changes and
// the harmonic lines mark whole ratios. The curve is computed again when a
// control port changes; the note levels and detected note (outputs) only
// move the level line, without redrawing the controls' layer.
class GLView_CharacterBaseView : public GLView_BaseView {
public:
	// Makes a Body or Clarity handle of the GUI's own kind for a ratio port.
	typedef GLView_CharacterEqGrabber* (*HandleMaker)(uint32_t ratio_port);
	// make_handle null: plain handles over the root's copy of the layout.
	GLView_CharacterBaseView(Gui* gui, const CharacterLayout& layout, HandleMaker make_handle = nullptr);
	// Control values only (these plug-ins send no display messages).
	void PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) override;
	void DrawBase() override;
	void DrawWidget() override;
	void DrawTransient() override;
	float R(float ratio) const { return std::log(2.0f * ratio) / _layout.ratio_log; }
	// A gain's place up the display, 0 at -12 dB and 1 at +12 (clamped).
	static float G(float gain);
	void draw_curve();
	void draw_level_line();

	CharacterLayout _layout;
	float _fade[256];          // a half cosine, the fill's fade toward the edges
	float _harmonic_x[16];     // x of the harmonic lines 1..16
	float _curve[GLView::MAX_CURVE_POINTS];   // dB over the ratio axis
	GLView_CharacterEqGrabber* _body;
	GLView_CharacterEqGrabber* _clarity;
};

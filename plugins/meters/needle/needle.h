// The needle meter GUI: VU, BBC, BBC M6, EBU, DIN and Nordic programme
// meters and the correlation meter, drawn as pointer instruments.
#pragma once

#include "toolkit/nelkit.h"

enum NeedleType { NEEDLE_BBC = 1, NEEDLE_BBCM6 = 2, NEEDLE_EBU = 3, NEEDLE_DIN = 4, NEEDLE_NOR = 5, NEEDLE_VU = 6, NEEDLE_COR = 7 };

// One needle meter GUI, made by needle_setup for the plug-in URI's kind and
// freed by its cleanup; GUI thread only. The write function and controller
// are the host's, borrowed until cleanup. Ports: 0 the calibration (dB,
// -30 to 0), 3 and 6 the channels' values, 7 the BBC M6's side boost.
struct NeedleMeterGui {
	nelkit_widget* widget = nullptr;
	LV2UI_Write_Function write_function = nullptr;
	LV2UI_Controller controller = nullptr;
	cairo_surface_t* face = nullptr;
	cairo_surface_t* screw = nullptr;
	cairo_surface_t* footer = nullptr;
	// lit when a channel sent a non-finite value; a click puts it out
	bool nan_lamp[2] = {false, false};
	// each needle's place on its scale, as needle_law gave it
	float fraction[2] = {0, 0};
	// the reference level in dB set by dragging the screw (shift-click: the
	// kind's default), written to port 0; screw_angle draws it
	float calibration = -18;
	float screw_angle = 0;
	// the BBC M6 switch, sent on port 7 and shown as the DSP answers
	bool side_boost = false;
	int channels = 1;
	NeedleType type = NEEDLE_BBC;
	// the screw drag under way (-1: none) and the calibration it started from
	float drag_x = -1, drag_y = -1, drag_calibration = 0;
	int width = 0, height = 0, xoff = 0, yoff = 0, alloc_w = 0, alloc_h = 0;
	PangoFontDescription* font_readout = nullptr;
	PangoFontDescription* font_small = nullptr;
	float scale = 1;
	// Layout geometry (needle_layout).
	float panel_w = 300, panel_h = 170, clip_h = 135, pivot_x = 149.5f, pivot_y = 209.5f;
	float needle_length = 180, needle_inner = 72, screw_x = 150, screw_y = 153, screw_r = 12.5f;
	double screw_box[4] = {0, 0, 0, 0}, readout_box[4] = {0, 0, 0, 0}, switch_box[4] = {0, 0, 0, 0};
	float switch_cx = 72.5f, switch_cy = 153.5f, switch_hw = 20, switch_hh = 10;
	char footer_text[128] = {0};
	// the GUI it lives in, for a Control-click that restores the natural size
	nelkit_gui* gui = nullptr;
};

extern const nelkit_unit needle_unit;

// Needle fraction of the scale (0 left end, 1 right end) for a port value.
float needle_law(NeedleType type, float value);
// Needle angle from vertical in radians for a fraction.
float needle_angle(float fraction);
// Number of panels for the meter kind.
// (the BBC meters show both channels on one face)
int needle_panels(const NeedleMeterGui* ui);
void needle_port_event(void* ui, uint32_t port, uint32_t size, uint32_t format, const void* buffer);
// Works every size and position out from scale and the panel count.
void needle_layout(NeedleMeterGui* ui);
// A new surface of w x h with the kind's scale and legends; the caller owns it.
cairo_surface_t* needle_draw_face(NeedleType type, int w, int h);

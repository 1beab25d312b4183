// The needle meter GUI: VU, BBC, BBC M6, EBU, DIN and Nordic programme
// meters and the correlation meter, drawn as pointer instruments.
#pragma once

#include "toolkit/nelkit.h"

enum NeedleType { NEEDLE_BBC = 1, NEEDLE_BBCM6 = 2, NEEDLE_EBU = 3, NEEDLE_DIN = 4, NEEDLE_NOR = 5, NEEDLE_VU = 6, NEEDLE_COR = 7 };

struct NeedleMeterGui {
	nelkit_widget* widget = nullptr;
	LV2UI_Write_Function write_function = nullptr;
	LV2UI_Controller controller = nullptr;
	cairo_surface_t* face = nullptr;
	cairo_surface_t* screw = nullptr;
	cairo_surface_t* footer = nullptr;
	bool nan_lamp[2] = {false, false};
	float fraction[2] = {0, 0};
	float calibration = -18;
	float screw_angle = 0;
	bool side_boost = false;
	int channels = 1;
	NeedleType type = NEEDLE_BBC;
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
	nelkit_gui* gui = nullptr;
};

extern const nelkit_unit needle_unit;

// Needle fraction of the scale (0 left end, 1 right end) for a port value.
float needle_law(NeedleType type, float value);
// Needle angle from vertical in radians for a fraction.
float needle_angle(float fraction);
// Number of panels for the meter kind.
int needle_panels(const NeedleMeterGui* ui);
void needle_port_event(void* ui, uint32_t port, uint32_t size, uint32_t format, const void* buffer);
void needle_layout(NeedleMeterGui* ui);
cairo_surface_t* needle_draw_face(NeedleType type, int w, int h);

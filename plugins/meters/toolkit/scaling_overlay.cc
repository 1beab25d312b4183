// The GUI-scaling overlay of the level meters' top-level boxes: a right
// click where nothing else takes presses offers eight widget scales.
#include "toolkit/nelkit.h"
#include "view/plugin_view.h"

#include <cmath>

namespace {

// Draws a dimmed grid of eight buttons over the whole GUI and turns a press on one into a scale
// request. nelkit_scaling_overlay_mousedown opens the overlay, and the same function handles
// presses while it is up, telling the two states apart by gui->overlay. Index i ties kScales to
// kTexts and to the grid cell, so order and length must match in both tables and both functions.
const float kScales[8] = {1.0f, 1.1f, 1.15f, 1.2f, 1.25f, 1.5f, 1.75f, 2.0f};
const char* const kTexts[8] = {"100%", "110%", "115%", "120%", "125%", "150%", "175%", "200%"};

// Unlike nelkit_widget_gui, this also returns a GUI that has no view yet.
nelkit_gui* gui_of(nelkit_widget* w)
{
	nelkit_widget* root = nelkit_widget_root(w);
	return root ? root->top : nullptr;
}

} // namespace

void nelkit_scaling_overlay_paint(nelkit_widget*, cairo_t* cr, const nelkit_rect* area)
{
	const double w = area->width, h = area->height;
	cairo_save(cr);
	cairo_rectangle(cr, area->x, area->y, w, h);
	cairo_set_source_rgba(cr, 0, 0, 0, .6);
	cairo_fill(cr);
	const float white[4] = {1, 1, 1, 1};
	PangoFontDescription* big = pango_font_description_from_string("Sans 24px");
	PangoFontDescription* small = pango_font_description_from_string("Sans 14px");
	nelkit_draw_text_aligned(cr, "GUI Scaling", big, 2, white, std::floor(w / 2), std::floor(h * .1), 0);
	// Buttons fill the odd cells of a grid of 9 columns and 5 rows. The grid starts at 0,0 and
	// takes its size from area, so it matches the hit test when area spans the root.
	const double cw = w / 9, rh = h * .2;
	for (int i = 0; i < 8; ++i) {
		const int k = 1 + 2 * (i % 4);
		const double x0 = std::floor(k * cw), y0 = i < 4 ? std::floor(rh) : std::floor(3 * rh);
		nelkit_rounded_rectangle(cr, x0, y0, std::floor(cw), std::floor(rh), 8);
		cairo_set_source_rgb(cr, .2, .2, .2);
		cairo_fill_preserve(cr);
		cairo_set_line_width(cr, 1.5);
		cairo_set_source_rgb(cr, 1, 1, 1);
		cairo_stroke(cr);
		nelkit_draw_text_aligned(cr, kTexts[i], small, 2, white, std::floor(x0 + cw / 2), std::floor(y0 + rh / 2), 0);
	}
	pango_font_description_free(big);
	pango_font_description_free(small);
	cairo_restore(cr);
}

nelkit_widget* nelkit_scaling_overlay_mousedown(nelkit_widget* root, const nelkit_event* ev)
{
	nelkit_gui* gui = gui_of(root);
	if (gui && gui->overlay == nelkit_scaling_overlay_paint) {
		const double W = root->area.width, H = root->area.height;
		const int c = (int)std::floor(ev->x / (W / 9)), r = (int)std::floor(ev->y / (H / 5));
		// Even cells are gaps, and a press there leaves the overlay open. In a 900 by 500 root, a
		// press at 350,320 gives c = 3 and r = 3, so i = 5, which is 150%.
		if (c % 2 == 1 && r % 2 == 1) {
			const int i = (r - 1) * 2 + (c - 1) / 2;
			if (i >= 0 && i <= 7) {
				gui->requested_scale = kScales[i];
				// Undone together with the overlay, as both were set together when it opened.
				root->block_events = false;
				gui->overlay = nullptr;
				nelkit_queue_draw(root);
			}
		}
		return nullptr;
	}
	if (nelkit_widget* grab = nelkit_container_mousedown(root, ev))
		return grab;
	if (ev->button != 3 || !gui)
		return nullptr;
	// Only where the innermost widget under the pointer takes no presses.
	nelkit_widget* w = root;
	double px = ev->x, py = ev->y;
	while (nelkit_widget* next = nelkit_child_under(w, &px, &py))
		w = next;
	// A null grab does not prove the spot is free, since a selector or an insensitive scale also
	// returns null. The presence of a handler decides instead; the root is exempt.
	if (w != root && w->mousedown)
		return nullptr;
	root->block_events = true;
	gui->overlay = nelkit_scaling_overlay_paint;
	root->resized = true;
	nelkit_queue_draw(root);
	return nullptr;
}

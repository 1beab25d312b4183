// Text helpers over Pango and cairo, shared drawing helpers.
#include "toolkit/nelkit.h"

#include <cmath>
#include <cstring>

// Lays out, measures and draws text through one path: make_layout builds the Pango layout, and the
// measuring and drawing functions release it after use. Because both go through it, measured sizes
// follow the same font and markup rules as the drawn text. The colour and rounded-rectangle
// helpers at the end are independent of this. The default font is created on first use and shared,
// so callers must not free it.
PangoFontDescription* nelkit_default_font()
{
	static PangoFontDescription* font = pango_font_description_from_string("Sans 11px");
	return font;
}

static PangoLayout* make_layout(cairo_t* cr, const char* text, PangoFontDescription* font)
{
	PangoLayout* pl = pango_cairo_create_layout(cr);
	// Text that starts with this tag is parsed as Pango markup; other text is shown literally,
	// including any angle brackets.
	if (!strncmp(text, "<markup>", 8))
		pango_layout_set_markup(pl, text, -1);
	else
		pango_layout_set_text(pl, text, -1);
	pango_layout_set_font_description(pl, font ? font : nelkit_default_font());
	return pl;
}

void nelkit_text_extents(const char* text, PangoFontDescription* font, int* width, int* height)
{
	// One scratch surface per thread: measuring happens on the GUI thread
	// and, in tests, on others.
	thread_local cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
	thread_local cairo_t* cr = cairo_create(scratch);
	PangoLayout* pl = make_layout(cr, text ? text : "", font);
	pango_layout_get_pixel_size(pl, width, height);
	g_object_unref(pl);
}

void nelkit_draw_text_aligned(cairo_t* cr, const char* text, PangoFontDescription* font, int align,
                              const float* colour, double x, double y, double angle)
{
	cairo_save(cr);
	PangoLayout* pl = make_layout(cr, text ? text : "", font);
	int tw = 0, th = 0;
	pango_layout_get_pixel_size(pl, &tw, &th);
	cairo_translate(cr, std::nearbyint(x), std::nearbyint(y));
	// Rotating before the alignment offset makes the offset follow the turned text, so the anchor
	// stays at x, y.
	if (angle != 0)
		cairo_rotate(cr, angle);
	double dx = 0, dy = 0;
	PangoAlignment pa = PANGO_ALIGN_LEFT;
	// Codes go right, centre, left within a row: 1 to 3 centre vertically on the anchor, 4 to 6
	// place the text above it, 7 to 9 below. Code 2 with a 41 by 15 text shifts by -20, -7.
	switch (std::abs(align)) {
	case 1: dx = -tw; dy = std::ceil(-th / 2.0); pa = PANGO_ALIGN_RIGHT; break;
	case 2: dx = std::ceil(-tw / 2.0); dy = std::ceil(-th / 2.0); pa = PANGO_ALIGN_CENTER; break;
	case 3: dy = std::ceil(-th / 2.0); break;
	case 4: dx = -tw; dy = -th; pa = PANGO_ALIGN_RIGHT; break;
	case 5: dx = std::ceil(-tw / 2.0); dy = -th; pa = PANGO_ALIGN_CENTER; break;
	case 6: dy = -th; break;
	case 7: dx = -tw; pa = PANGO_ALIGN_RIGHT; break;
	case 8: dx = std::ceil(-tw / 2.0); pa = PANGO_ALIGN_CENTER; break;
	case 9: break;
	default: break;
	}
	cairo_translate(cr, dx, dy);
	pango_layout_set_alignment(pl, pa);
	// A negative code keeps the same alignment and adds a translucent box behind the text.
	if (align < 0) {
		cairo_set_source_rgba(cr, 0, 0, 0, .5);
		cairo_rectangle(cr, 0, 0, tw, th);
		cairo_fill(cr);
	}
	cairo_set_source_rgba(cr, colour[0], colour[1], colour[2], colour[3]);
	pango_cairo_show_layout(cr, pl);
	g_object_unref(pl);
	cairo_restore(cr);
	// cairo_restore does not bring back the path, so it is cleared to keep leftovers out of the
	// caller's next fill or stroke.
	cairo_new_path(cr);
}

void nelkit_render_text_surface(cairo_surface_t** slot, const char* text, PangoFontDescription* font,
                                const float* colour, float width, float height, float cx, float cy, float scale)
{
	// The slot must hold null or a surface it owns, as the old one is released here. The caller
	// owns the new one.
	if (*slot)
		cairo_surface_destroy(*slot);
	const int w = std::max(1, (int)std::ceil(width * scale)), h = std::max(1, (int)std::ceil(height * scale));
	*slot = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
	cairo_t* cr = cairo_create(*slot);
	cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
	cairo_set_source_rgba(cr, 0, 0, 0, 0);
	cairo_paint(cr);
	cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
	cairo_scale(cr, scale, scale);
	nelkit_draw_text_aligned(cr, text, font, 2, colour, std::ceil((std::floor(cx * scale) + 1) / scale),
	                         std::ceil((std::floor(cy * scale) + 1) / scale), 0);
	cairo_destroy(cr);
	cairo_surface_flush(*slot);
}

static float srgb_to_linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
static float linear_to_srgb(float c) { return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.f / 2.4f) - 0.055f; }

float nelkit_srgb_lightness(float r, float g, float b)
{
	// The weights sum to 1, so a grey comes back unchanged, while pure green gives about 0.86.
	// They apply to linear light, hence the conversion before and after.
	const float y = 0.212655f * srgb_to_linear(r) + 0.715158f * srgb_to_linear(g) + 0.072187f * srgb_to_linear(b);
	return linear_to_srgb(y);
}

void nelkit_rounded_rectangle(cairo_t* cr, double x, double y, double w, double h, double r)
{
	// Keeps an earlier current point from being joined to the first arc. The path is left for the
	// caller to fill or stroke.
	cairo_new_sub_path(cr);
	cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
	cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
	cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
	cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
	cairo_close_path(cr);
}

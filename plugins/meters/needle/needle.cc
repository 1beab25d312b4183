// Needle meter GUI: kinds, ports, interaction, layout and drawing.
#include "needle/needle.h"
#include "common/meter_uris.h"
#include "view/plugin_view.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Maps level ports to needle positions and draws analogue meter faces in a few standards. A level
// passes through needle_law to a scale fraction and through needle_angle to an angle; the face
// drawings use that same angle, which keeps marks and needle in agreement. needle_layout derives
// all positions and cached surfaces from ui->scale and must run after each change of scale, as
// needle_size_limit does. Port events and mouse handlers change the state and queue areas, and
// needle_expose repaints from the caches.
struct Kind {
	const char* fragment;
	NeedleType type;
	int channels;
};
const Kind kinds[] = {{"VUmono", NEEDLE_VU, 1},   {"VUstereo", NEEDLE_VU, 2},   {"BBCmono", NEEDLE_BBC, 1},
                      {"BBCstereo", NEEDLE_BBC, 2}, {"BBCM6", NEEDLE_BBCM6, 2}, {"EBUmono", NEEDLE_EBU, 1},
                      {"EBUstereo", NEEDLE_EBU, 2}, {"DINmono", NEEDLE_DIN, 1}, {"DINstereo", NEEDLE_DIN, 2},
                      {"NORmono", NEEDLE_NOR, 1},   {"NORstereo", NEEDLE_NOR, 2}, {"COR", NEEDLE_COR, 1}};

// The calibration in dB that a click on the screw with the state & 1 modifier restores; it differs
// by standard.
float default_calibration(NeedleType t)
{
	switch (t) {
	case NEEDLE_DIN: return -15;
	case NEEDLE_VU: return -22;
	default: return -18;
	}
}
// The calibration at which the screw's slot lies level: -15 for DIN, else -18.
float screw_reference(NeedleType t) { return t == NEEDLE_DIN ? 15.f : 18.f; }
const char* readout_format(NeedleType t)
{
	switch (t) {
	case NEEDLE_BBC:
	case NEEDLE_BBCM6: return " '4' = %.1f dBFS";
	case NEEDLE_EBU:
	case NEEDLE_NOR: return " 'TEST' = %.1f dBFS";
	case NEEDLE_DIN: return " '-9' = %.1f dBFS";
	case NEEDLE_VU: return "0 VU = %.1f dBFS";
	default: return "";
	}
}
// The read-out shows this offset minus the calibration: -36 - (-18) = -18.0 dBFS, and for DIN -33
// - (-15) = -18.0 dBFS as well.
float readout_offset(NeedleType t) { return t == NEEDLE_DIN ? -33.f : -36.f; }

const float kWhite[4] = {1, 1, 1, 1};

void write_port(NeedleMeterGui* ui, uint32_t port, float v)
{
	if (ui->write_function)
		ui->write_function(ui->controller, port, sizeof(float), 0, &v);
}

// Keeps the drawn screw in step with the value, at 4.8 degrees per dB. A calibration of -15 on an
// EBU meter turns it 3 * 4.8 = 14.4 degrees clockwise. The type must be set before the first call.
void set_calibration(NeedleMeterGui* ui, float v)
{
	ui->calibration = v;
	ui->screw_angle = (v + screw_reference(ui->type)) * 0.08377576507540345f;
}

// Covers the whole allocation, including the margins around centred panels.
void queue_all(NeedleMeterGui* ui) { nelkit_queue_draw_area(ui->widget, 0, 0, ui->alloc_w, ui->alloc_h); }

// Draws the screw once, at 25 x 25 with a level slot; needle_expose turns and scales this picture
// about its centre.
cairo_surface_t* make_screw()
{
	cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 25, 25);
	cairo_t* cr = cairo_create(s);
	cairo_pattern_t* p = cairo_pattern_create_radial(9, 9, 1, 12.5, 12.5, 12.5);
	cairo_pattern_add_color_stop_rgb(p, 0, .85, .85, .85);
	cairo_pattern_add_color_stop_rgb(p, 1, .35, .35, .35);
	cairo_arc(cr, 12.5, 12.5, 12, 0, 2 * M_PI);
	cairo_set_source(cr, p);
	cairo_fill(cr);
	cairo_pattern_destroy(p);
	cairo_set_source_rgba(cr, .1, .1, .1, .9);
	cairo_rectangle(cr, 3, 11, 19, 3);
	cairo_fill(cr);
	cairo_destroy(cr);
	return s;
}

// Panel coordinates of the point at radius r for a scale fraction f.
void dial_point(float f, double r, double u, double* x, double* y)
{
	// The pivot is at (149.5, 209.5) in a 300 x 170 panel, so below its lower edge. A fraction of
	// 0.5 gives angle 0, straight up: at radius 180 and u = 1 that is the point (149.5, 29.5).
	const double t = needle_angle(f);
	*x = u * (149.5 + r * sin(t));
	*y = u * (209.5 - r * cos(t));
}

// A radial mark from r1 to r2 in the current colour and line width.
void tick(cairo_t* cr, float f, double r1, double r2, double u)
{
	double x1, y1, x2, y2;
	dial_point(f, r1, u, &x1, &y1);
	dial_point(f, r2, u, &x2, &y2);
	cairo_move_to(cr, x1, y1);
	cairo_line_to(cr, x2, y2);
	cairo_stroke(cr);
}

// A layout of text in font (a Pango description) for cr, and its size in
// pixels; the caller unrefs it.
PangoLayout* text_layout(cairo_t* cr, const char* text, const char* font, int* tw, int* th)
{
	PangoFontDescription* fd = pango_font_description_from_string(font);
	PangoLayout* pl = pango_cairo_create_layout(cr);
	pango_layout_set_font_description(pl, fd);
	// The layout keeps its own copy of the description, so it can be freed at once.
	pango_font_description_free(fd);
	pango_layout_set_text(pl, text, -1);
	pango_layout_get_pixel_size(pl, tw, th);
	return pl;
}

// Centres the text box on the point, turned to the dial's tangent. Callers shift text with line
// breaks: "4\n" is two lines high with the digit in the upper one, which moves it outside the
// radius, while "\n50" moves it inside.
void label(cairo_t* cr, const char* text, const char* font, float f, double r, double u, bool rotate = true)
{
	double x, y;
	dial_point(f, r, u, &x, &y);
	int tw, th;
	PangoLayout* pl = text_layout(cr, text, font, &tw, &th);
	cairo_save(cr);
	cairo_translate(cr, x, y);
	if (rotate)
		cairo_rotate(cr, needle_angle(f));
	cairo_translate(cr, -tw / 2.0, -th / 2.0);
	pango_cairo_show_layout(cr, pl);
	cairo_restore(cr);
	cairo_new_path(cr);
	g_object_unref(pl);
}

// Centres the text, line breaks included, above the middle of the dial.
void title(cairo_t* cr, const char* text, double u)
{
	char font[64];
	snprintf(font, sizeof font, "Sans Bold %dpx", (int)std::nearbyint(150 * u / 9));
	int tw, th;
	PangoLayout* pl = text_layout(cr, text, font, &tw, &th);
	cairo_move_to(cr, 149.5 * u + .5 - tw / 2.0, 95 * u - th / 2.0);
	pango_cairo_show_layout(cr, pl);
	cairo_new_path(cr);
	g_object_unref(pl);
}

// A level in dB put through the same law as the needle, for marks that must match it.
float level_fraction(NeedleType t, float db) { return needle_law(t, std::pow(10.f, db / 20.f)); }
// The logarithmic part of the BBC and EBU law, held at 0 or above. -18 dB gives 0.3 * ln(3.17 *
// 0.1259) + 0.776 = 0.50, the middle of the dial.
float log_fraction(float db) { return std::max(0.f, 0.3f * std::log(3.17f * std::pow(10.f, db / 20.f)) + 0.77633f); }

void arc(cairo_t* cr, float f0, float f1, double r, double u)
{
	cairo_new_sub_path(cr);
	// needle_angle counts from upright and cairo from the x axis, hence the quarter turn.
	cairo_arc(cr, 149.5 * u, 209.5 * u, r * u, needle_angle(f0) - M_PI / 2, needle_angle(f1) - M_PI / 2);
}

void draw_bbc(cairo_t* cr, double u, char* lf)
{
	cairo_set_source_rgba(cr, 1, 1, 1, 1);
	cairo_set_line_width(cr, 1.5 * u);
	// Steps of 4 dB are evenly spaced under the logarithmic law, about 0.138 of the scale each;
	// -18 is the fourth entry and so carries the label 4.
	const int levels[] = {-30, -26, -22, -18, -14, -10, -6};
	for (int i = 0; i < 7; ++i) {
		const float f = log_fraction((float)levels[i]);
		tick(cr, f, 170, 180, u);
		char t[16];
		snprintf(t, sizeof t, "%d\n", i + 1);
		label(cr, t, lf, f, 182, u);
	}
	// The end marks: -33 falls just below 0 and is held at the left end, while -3 lands at about
	// 1.02, slightly past full scale.
	tick(cr, log_fraction(-33), 170, 180, u);
	tick(cr, log_fraction(-3), 170, 180, u);
}

void draw_ebu(cairo_t* cr, double u, char* lf)
{
	cairo_set_source_rgba(cr, 1, 1, 1, 1);
	cairo_set_line_width(cr, 1.5 * u);
	for (int m : {-12, -8, -4, 4, 8, 12}) {
		// The numbers are relative to TEST at -18, so +8 is placed at -10 dB.
		const float f = log_fraction(m - 18.f);
		tick(cr, f, 160, 180, u);
		char t[16];
		snprintf(t, sizeof t, "%+d\n", m);
		label(cr, t, lf, f, 182, u);
	}
	tick(cr, log_fraction(-18), 160, 180, u);
	label(cr, "TEST\n", lf, log_fraction(-18), 182, u);
	for (int m : {-10, -6, -2, 2, 6, 10})
		tick(cr, log_fraction(m - 18.f), 170, 180, u);
	tick(cr, log_fraction(-33), 160, 170, u);
	tick(cr, log_fraction(-3), 160, 170, u);
	tick(cr, log_fraction(-9), 160, 175, u);
}

void draw_nor(cairo_t* cr, double u, char* lf)
{
	// The same line as needle_law's NOR case, written in dB relative to TEST: 0.41667 * log10(v)
	// equals dB / 48. It puts -36 at 0, TEST at 0.75 and +12 at 1.
	auto fr = [](int m) { return (m - 18) / 48.f + 1.125f; };
	cairo_set_source_rgba(cr, 1, 1, 1, 1);
	cairo_set_line_width(cr, 1.5 * u);
	for (int m : {-36, -30, -24, -18, -12, -6, 6}) {
		tick(cr, fr(m), 160, 180, u);
		char t[16];
		snprintf(t, sizeof t, "%+d\n", m);
		label(cr, t, lf, fr(m), 180, u);
	}
	tick(cr, fr(12), 160, 180, u);
	for (int m : {-33, -27, -21, -15, -9, -3, 3, 9})
		tick(cr, fr(m), 160, 170, u);
	label(cr, "+9", lf, fr(9), 180, u);
	label(cr, "TEST\n", lf, fr(0), 180, u);
	// Red zone from +6 to +12.
	arc(cr, fr(6), fr(12), 155, u);
	// The arc is stroked twice, 12.5 wide in white and then 10 wide in red, so a white rim of 1.25
	// remains on each side. Stroking clears the path, so it is built again in between.
	cairo_set_line_width(cr, 12.5 * u);
	cairo_stroke(cr);
	arc(cr, fr(6), fr(12), 155, u);
	cairo_set_source_rgba(cr, .9, .2, .2, 1);
	cairo_set_line_width(cr, 10 * u);
	cairo_stroke(cr);
	cairo_set_source_rgba(cr, 1, 1, 1, 1);
	cairo_set_line_width(cr, 1.5 * u);
	tick(cr, fr(6), 148.75, 160, u);
	tick(cr, fr(12), 148.75, 160, u);
	// Pointer at TEST, tip towards the pivot.
	double x, y;
	dial_point(fr(0), 170, u, &x, &y);
	cairo_save(cr);
	cairo_translate(cr, x, y);
	cairo_rotate(cr, needle_angle(fr(0)));
	cairo_scale(cr, u, u);
	// After the rotation positive y points at the pivot. The tip at 10 therefore sits at radius
	// 160 and the base at 172, in an equilateral triangle 12 high.
	cairo_move_to(cr, 0, 10);
	cairo_line_to(cr, 6.9282, -2);
	cairo_line_to(cr, -6.9282, -2);
	cairo_close_path(cr);
	cairo_set_source_rgba(cr, .9, .2, .2, 1);
	cairo_fill_preserve(cr);
	cairo_set_source_rgba(cr, 1, 1, 1, 1);
	cairo_set_line_width(cr, 1.2);
	cairo_stroke(cr);
	cairo_restore(cr);
	title(cr, "dB", u);
}

void draw_vu(cairo_t* cr, double u)
{
	// The ends of the percent scale. b is the position of 0 VU, 5.623 * 10^-0.9 = 0.708, and a is
	// that of -60 VU, practically 0.
	const float a = 5.623415f * std::pow(10.f, -3.9f), b = 5.623415f * std::pow(10.f, -0.9f);
	char pf[32], df[32];
	snprintf(pf, sizeof pf, "Sans %dpx", (int)std::nearbyint(7.142857 * u));
	snprintf(df, sizeof df, "Sans Bold %dpx", (int)std::nearbyint(9 * u));
	cairo_set_source_rgba(cr, 0, 0, 0, 1);
	cairo_set_line_width(cr, 1.5 * u);
	for (int k = 0; k <= 10; ++k) {
		// The law is linear in amplitude, so equal percentages are equal steps along the dial.
		const float f = a + k * (b - a) * .1f;
		tick(cr, f, 160, 170, u);
		if (k % 2 == 0) {
			char t[16];
			snprintf(t, sizeof t, k == 10 ? " 100%%" : "%d", 10 * k);
			label(cr, t, pf, f, 155, u);
		}
	}
	arc(cr, a, b, 170, u);
	cairo_stroke(cr);
	cairo_set_source_rgba(cr, .9, .1, .1, 1);
	cairo_set_line_width(cr, 3 * u);
	// This band is 3 wide around 170.75 and the black arc 1.5 wide around 170, so both have their
	// inner edge at 169.25 and the line runs on without a step.
	arc(cr, b, 1, 170.75, u);
	cairo_stroke(cr);
	cairo_set_line_width(cr, 1.5 * u);
	// +3 VU gives 5.623 * 10^-0.75 = 1, so full scale is +3.
	auto vu = [](float v) { return 5.623415f * std::pow(10.f, (v - 18) / 20.f); };
	cairo_set_source_rgba(cr, 0, 0, 0, 1);
	tick(cr, a, 170, 180, u);
	const int black[] = {-20, -10, -7, -5, -3, -2, -1};
	const char* bl[] = {"-20\n", "10\n", "7\n", "5\n", "3\n", "2\n", "1\n"};
	for (int i = 0; i < 7; ++i) {
		tick(cr, vu((float)black[i]), 170, 180, u);
		label(cr, bl[i], df, vu((float)black[i]), 180, u);
	}
	const int red[] = {0, 1, 2, 3};
	const char* rl[] = {"0\n", "1\n", "2\n", "+3\n"};
	for (int i = 0; i < 4; ++i) {
		cairo_set_source_rgba(cr, .9, .2, .2, 1);
		// The marks at both ends of the red band start at its inner edge, 169.25, to close it off
		// cleanly.
		tick(cr, vu((float)red[i]), (red[i] == 0 || red[i] == 3) ? 169.25 : 170, 180, u);
		cairo_set_source_rgba(cr, 1, 0, 0, 1);
		label(cr, rl[i], df, vu((float)red[i]), 180, u);
	}
	cairo_set_source_rgba(cr, 0, 0, 0, 1);
	title(cr, "VU", u);
}

void draw_din(cairo_t* cr, double u)
{
	char pf[32], bf[32];
	snprintf(pf, sizeof pf, "Sans %dpx", (int)std::nearbyint(150 * u / 19));
	snprintf(bf, sizeof bf, "Sans Bold %dpx", (int)std::nearbyint(150 * u / 19));
	// Scale 0 lies at -6 dB, so full scale, +6, is an amplitude of 1.
	auto din = [](float d) { return level_fraction(NEEDLE_DIN, d - 6); };
	// 100 percent is the same point as 0 on the dB scale; 50 percent falls at about -6 and 200
	// percent at about +6.
	auto pct = [](float p) { return level_fraction(NEEDLE_DIN, 20 * std::log10(p / 100.f) - 6); };
	cairo_set_source_rgba(cr, 1, 1, 1, 1);
	cairo_set_line_width(cr, 1.5 * u);
	arc(cr, 0, level_fraction(NEEDLE_DIN, 0), 170, u);
	cairo_stroke(cr);
	cairo_set_source_rgba(cr, .9, .1, .1, 1);
	cairo_set_line_width(cr, 5.5 * u);
	// 5.5 wide around 173.5, so the red band starts at 170.75, the outer edge of the white arc,
	// and does not cover it.
	arc(cr, din(0), level_fraction(NEEDLE_DIN, 0), 173.5, u);
	cairo_stroke(cr);
	cairo_set_line_width(cr, 1.5 * u);
	cairo_set_source_rgba(cr, 1, 1, 1, 1);
	// -60 would come out below 0; the law holds it at 0, so this mark is the left end of the
	// scale.
	tick(cr, din(-60), 160, 176, u);
	const int big[] = {-50, -30, -20, -10, -5, 5};
	for (int d : big) {
		tick(cr, din((float)d), 170, 190, u);
		char t[16];
		snprintf(t, sizeof t, "%+d\n", d);
		if (d < 0)
			snprintf(t, sizeof t, "%d\n", d);
		label(cr, t, bf, din((float)d), 190, u);
	}
	tick(cr, din(-40), 170, 190, u);
	for (int d : {-45, -35, -25, -15, -4, -3, -2, -1})
		tick(cr, din((float)d), 170, 176, u);
	// These marks lie on the red band and are half transparent there.
	cairo_set_source_rgba(cr, 1, 1, 1, .5);
	for (int d : {1, 2, 3, 4, 5})
		tick(cr, din((float)d), 170, 176, u);
	cairo_set_source_rgba(cr, 1, 0, 0, 1);
	tick(cr, din(-9), 169.25, 180, u);
	label(cr, "-9\n", bf, din(-9), 180, u);
	tick(cr, din(0), 164, 190, u);
	label(cr, "0\n", bf, din(0), 190, u);
	cairo_set_source_rgba(cr, 1, 1, 1, 1);
	tick(cr, din(6), 160, 176, u);
	for (float p : {1.f, 2.f, 3.f, 5.f, 10.f, 15.f, 20.f, 30.f})
		tick(cr, pct(p), 164, 170, u);
	cairo_set_source_rgba(cr, 1, 0, 0, 1);
	tick(cr, pct(50), 164, 180, u);
	cairo_set_source_rgba(cr, 1, 1, 1, 1);
	label(cr, "\n0", pf, 0, 160, u);
	// The percent labels start with a line break, which puts them inside the radius, opposite the
	// dB labels outside.
	for (float p : {1.f, 3.f, 5.f, 10.f, 30.f}) {
		char t[16];
		snprintf(t, sizeof t, "\n%.0f", p);
		label(cr, t, pf, pct(p), 160, u);
	}
	label(cr, "\n200", pf, pct(200), 160, u);
	cairo_set_source_rgba(cr, 1, 0, 0, 1);
	label(cr, "\n50", pf, pct(50), 160, u);
	label(cr, "\n100", pf, pct(100), 160, u);
	cairo_set_source_rgba(cr, 1, 1, 1, 1);
	title(cr, "dB", u);
	// Three lines centred on the same point as the "dB" just drawn, so the sign ends up one line
	// beneath it.
	title(cr, "\n\n%", u);
}

void draw_cor(cairo_t* cr, double u)
{
	char cf[32];
	snprintf(cf, sizeof cf, "Sans Bold %dpx", (int)std::nearbyint(9 * u));
	// Same as needle_law's COR case: -1 goes to 0, 0 to the middle and +1 to 1.
	auto c = [](float v) { return .5f * v + .5f; };
	cairo_set_line_width(cr, 10 * u);
	cairo_set_source_rgba(cr, .9, .2, .2, 1);
	arc(cr, c(-1), c(0), 165, u);
	cairo_stroke(cr);
	cairo_set_source_rgba(cr, .2, .9, .2, 1);
	arc(cr, c(0), c(1), 165, u);
	cairo_stroke(cr);
	// The yellow highlight over the middle of the scale (-0.5 .. +0.5),
	// kept inside the ring of the bands.
	cairo_save(cr);
	arc(cr, 0, 1, 170, u);
	cairo_arc_negative(cr, 149.5 * u, 209.5 * u, 160 * u, needle_angle(1) - M_PI / 2, needle_angle(0) - M_PI / 2);
	cairo_close_path(cr);
	cairo_clip(cr);
	cairo_new_path(cr);
	// The limits are -112.5 and -67.5 degrees, the cairo angles of -0.5 and +0.5 on the scale.
	cairo_arc(cr, 149.5 * u, 209.5 * u, 170 * u, -1.9634954, -1.1780972);
	cairo_arc_negative(cr, 200 * u, 129.5 * u, 80 * u, -1.4835299, -1.9634954);
	cairo_arc_negative(cr, 149.5 * u, 209.5 * u, 160 * u, -1.5707963, -1.6580628);
	cairo_arc_negative(cr, 99 * u, 129.5 * u, 80.5 * u, -1.1780972, -1.6580628);
	cairo_close_path(cr);
	cairo_set_source_rgba(cr, .9, .9, 0, 1);
	cairo_fill(cr);
	cairo_restore(cr);
	cairo_set_source_rgba(cr, 1, 1, 1, 1);
	cairo_set_line_width(cr, .5 * u);
	arc(cr, c(-.5f), c(.5f), 170, u);
	cairo_stroke(cr);
	cairo_set_line_width(cr, 1 * u);
	arc(cr, 0, 1, 160, u);
	cairo_stroke(cr);
	cairo_set_source_rgba(cr, 1, 1, 1, .5);
	// Every fifth step is a major mark and is drawn with its labels below.
	for (int i = 0; i <= 20; ++i)
		if (i % 5)
			tick(cr, c(-1 + .1f * i), 160, 170, u);
	cairo_set_source_rgba(cr, 1, 1, 1, 1);
	cairo_set_line_width(cr, 1.5 * u);
	const float majors[] = {-1, -.5f, 0, .5f, 1};
	const char* inner[] = {"-1", "-0.5", "0", "+0.5", "+1"};
	const char* outer[] = {"   180\u00b0\n", " 135\u00b0\n", " 90\u00b0\n", " 45\u00b0\n", " 0\u00b0\n"};
	for (int i = 0; i < 5; ++i) {
		double x1, y1, x2, y2;
		dial_point(c(majors[i]), 155, u, &x1, &y1);
		const double t = needle_angle(c(majors[i]));
		// The 5 is in pixels and does not scale, so the line ends just short of the outer label at
		// any size.
		x2 = 149.5 * u + (180 * u - 5) * sin(t);
		y2 = 209.5 * u - (180 * u - 5) * cos(t);
		cairo_move_to(cr, x1, y1);
		cairo_line_to(cr, x2, y2);
		cairo_stroke(cr);
		label(cr, inner[i], cf, c(majors[i]), 146, u);
		label(cr, outer[i], cf, c(majors[i]), 180, u);
	}
	title(cr, "Corr", u);
}

} // namespace

// Gives the scale fraction for a linear value, 0 at the left end and 1 at full scale; results may
// lie outside that range, and needle_angle limits them. BBC and EBU are linear for small values,
// which avoids the logarithm of 0, and both parts meet at about 0.0855 where 3.17 * v is 0.1.
float needle_law(NeedleType type, float v)
{
	switch (type) {
	case NEEDLE_BBC:
	case NEEDLE_BBCM6:
	case NEEDLE_EBU:
		if (3.17f * v < 0.1f)
			return 2.71035f * v;
		return 0.3f * std::log(3.17f * v) + 0.77633f;
	case NEEDLE_DIN: return std::max(0.f, std::sqrt(std::sqrt(2.002353f * v)) - 0.1885f);
	case NEEDLE_NOR:
		// Keeps zero and negative values away from the logarithm.
		if ((double)v < 0.00001)
			return 0;
		return 0.4166666f * std::log10(v) + 1.125f;
	case NEEDLE_VU: return 5.623415f * v;
	case NEEDLE_COR: return 0.5f * v + 0.5f;
	}
	return 0;
}

// Maps 0 to -45 degrees and 1 to +45. The upper stop of 1.05, at 49.5 degrees, lets the needle
// show an overload without leaving the dial.
float needle_angle(float f)
{
	f = std::min(1.05f, std::max(0.f, f));
	return f * 1.5708f - 0.7854f;
}

// BBC stereo and BBCM6 show both channels as two needles on one dial; the other kinds get a panel
// per channel.
int needle_panels(const NeedleMeterGui* ui)
{
	return (ui->type == NEEDLE_BBC || ui->type == NEEDLE_BBCM6) ? 1 : ui->channels;
}

// Paints the static part of one panel: bezel, window and scale. The caller owns the surface.
cairo_surface_t* needle_draw_face(NeedleType type, int w, int h)
{
	cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
	cairo_t* cr = cairo_create(s);
	const double u = w / 300.0;
	// Brushed bezel around the face's window.
	cairo_pattern_t* bezel = cairo_pattern_create_linear(0, 0, 0, h);
	cairo_pattern_add_color_stop_rgb(bezel, 0, .61, .61, .61);
	cairo_pattern_add_color_stop_rgb(bezel, 1, .53, .53, .53);
	cairo_set_source(cr, bezel);
	cairo_paint(cr);
	cairo_pattern_destroy(bezel);
	cairo_scale(cr, w / 300.0, h / 170.0);
	if (type == NEEDLE_VU)
		cairo_set_source_rgb(cr, .94, .94, .78);
	else
		cairo_set_source_rgb(cr, .15, .15, .15);
	cairo_rectangle(cr, 7, 7, 284, 128);
	cairo_fill(cr);
	cairo_set_line_width(cr, 1);
	cairo_set_source_rgb(cr, 32 / 255.0, 32 / 255.0, 32 / 255.0);
	cairo_move_to(cr, 7, 135);
	cairo_line_to(cr, 7, 7.5);
	cairo_line_to(cr, 291, 7.5);
	cairo_stroke(cr);
	cairo_set_source_rgb(cr, .75, .75, .75);
	cairo_move_to(cr, 291.5, 7);
	cairo_line_to(cr, 291.5, 135.5);
	cairo_line_to(cr, 7, 135.5);
	cairo_stroke(cr);
	// The bezel was drawn in 300 x 170 units through the scale matrix. The scale drawings multiply
	// by u themselves, so the matrix has to go or they would be scaled twice.
	cairo_identity_matrix(cr);
	cairo_rectangle(cr, 7 * w / 300.0, 7 * h / 170.0, 284 * w / 300.0, 128 * h / 170.0);
	// Holds labels, bands and arcs inside the window, off the bezel.
	cairo_clip(cr);
	char lf[32];
	snprintf(lf, sizeof lf, "Sans Bold %dpx", (int)std::nearbyint(10 * u));
	switch (type) {
	case NEEDLE_BBC:
	case NEEDLE_BBCM6: draw_bbc(cr, u, lf); break;
	case NEEDLE_EBU: draw_ebu(cr, u, lf); break;
	case NEEDLE_NOR: draw_nor(cr, u, lf); break;
	case NEEDLE_VU: draw_vu(cr, u); break;
	case NEEDLE_DIN: draw_din(cr, u); break;
	case NEEDLE_COR: draw_cor(cr, u); break;
	}
	cairo_destroy(cr);
	return s;
}

// Recomputes every position from ui->scale and replaces the cached face, fonts and footer. type,
// channels and footer_text must be set first.
void needle_layout(NeedleMeterGui* ui)
{
	// Screw and switch stop growing at twice their size: at a scale of 3 the dial is three times
	// as large, but the screw's radius is 12.5 * 2 = 25.
	const float s = ui->scale, k = std::min(s, 2.f);
	// Whole pixels, so that the face surface has exactly the panel's size.
	ui->panel_w = std::nearbyint(300 * s);
	ui->panel_h = std::nearbyint(170 * s);
	ui->clip_h = std::nearbyint(135 * s);
	ui->width = (int)(ui->panel_w * needle_panels(ui));
	ui->height = (int)ui->panel_h;
	ui->pivot_x = 149.5f * s;
	ui->pivot_y = 209.5f * s;
	ui->needle_length = 180 * s;
	ui->needle_inner = 72 * s;
	ui->screw_x = 150 * s;
	ui->screw_y = 153 * s;
	ui->screw_r = 12.5f * k;
	ui->screw_box[0] = ui->screw_x - ui->screw_r - 2;
	ui->screw_box[1] = ui->screw_y - ui->screw_r - 2;
	ui->screw_box[2] = ui->screw_box[3] = 25 * k + 4;
	ui->readout_box[0] = s * (150 + ui->screw_r);
	ui->readout_box[1] = 138 * s;
	ui->readout_box[2] = 150;
	ui->readout_box[3] = 30;
	// The half pixel puts the centre in the middle of a pixel, which keeps the one-pixel outlines
	// sharp.
	ui->switch_cx = std::floor(72 * s) + .5f;
	ui->switch_cy = std::floor(153 * s) + .5f;
	ui->switch_hw = std::floor(20 * k);
	ui->switch_hh = std::floor(10 * k);
	ui->switch_box[0] = ui->switch_cx - ui->switch_hw - 2;
	ui->switch_box[1] = ui->switch_cy - ui->switch_hh - 2;
	ui->switch_box[2] = 2 * ui->switch_hw + 4;
	ui->switch_box[3] = 2 * ui->switch_hh + 4;
	if (ui->face)
		cairo_surface_destroy(ui->face);
	ui->face = needle_draw_face(ui->type, (int)ui->panel_w, (int)ui->panel_h);
	if (ui->font_readout)
		pango_font_description_free(ui->font_readout);
	if (ui->font_small)
		pango_font_description_free(ui->font_small);
	char f[32];
	snprintf(f, sizeof f, "Sans %dpx", (int)std::nearbyint(10 * s));
	ui->font_readout = pango_font_description_from_string(f);
	snprintf(f, sizeof f, "Sans %dpx", (int)std::nearbyint(8 * s));
	ui->font_small = pango_font_description_from_string(f);
	if (ui->footer)
		cairo_surface_destroy(ui->footer);
	ui->footer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, ui->width), 12);
	cairo_t* cr = cairo_create(ui->footer);
	// SOURCE with a transparent colour clears the surface; OVER must be back before the text is
	// drawn.
	cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
	cairo_set_source_rgba(cr, 0, 0, 0, 0);
	cairo_paint(cr);
	cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
	PangoFontDescription* fd = pango_font_description_from_string("Sans 10px");
	const float grey[4] = {.3f, .3f, .3f, 1};
	nelkit_draw_text_aligned(cr, ui->footer_text, fd, 7, grey, ui->width - 2, 0, 0);
	pango_font_description_free(fd);
	cairo_destroy(cr);
	cairo_surface_flush(ui->footer);
}

namespace {

// True if the two areas share more than an edge; b holds x, y, width and height.
bool overlaps(const nelkit_rect* a, const double* b)
{
	return a->x < b[0] + b[2] && b[0] < a->x + a->width && a->y < b[1] + b[3] && b[1] < a->y + a->height;
}

void paint_face(NeedleMeterGui* ui, cairo_t* cr, double x)
{
	const int fw = cairo_image_surface_get_width(ui->face), fh = cairo_image_surface_get_height(ui->face);
	cairo_save(cr);
	cairo_scale(cr, ui->panel_w / fw, ui->panel_h / fh);
	// The offset is in face pixels because the scaling already applies.
	cairo_set_source_surface(cr, ui->face, fw * x / ui->panel_w, 0);
	cairo_rectangle(cr, fw * x / ui->panel_w, 0, fw, fh);
	cairo_fill(cr);
	cairo_restore(cr);
	// The footer spans all panels, hence x = 0, and is painted again for each panel because that
	// panel's face has just covered it.
	cairo_set_source_surface(cr, ui->footer, 0, ui->panel_h - 12);
	cairo_paint(cr);
}

void draw_needle(NeedleMeterGui* ui, cairo_t* cr, const float* c, float f, double x, double factor)
{
	cairo_save(cr);
	// The line starts at the pivot below the window; the clip hides that part and keeps the needle
	// inside its own panel.
	cairo_rectangle(cr, x, 0, ui->panel_w, ui->clip_h);
	cairo_clip(cr);
	// A value that is not finite shows the needle at rest while the lamp reports it.
	const double t = needle_angle(std::isfinite(f) ? f : 0.f);
	cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
	cairo_move_to(cr, x + ui->pivot_x, ui->pivot_y);
	cairo_line_to(cr, x + ui->pivot_x + ui->needle_length * sin(t), ui->pivot_y - ui->needle_length * cos(t));
	cairo_set_source_rgba(cr, c[0], c[1], c[2], c[3]);
	cairo_set_line_width(cr, std::max(ui->scale, 1.4f) * factor);
	cairo_stroke(cr);
	cairo_restore(cr);
}

void draw_lamp(NeedleMeterGui* ui, cairo_t* cr, double left, double top, const float* c)
{
	const float s = ui->scale;
	cairo_save(cr);
	nelkit_rounded_rectangle(cr, left, top, 60 * s, 20 * s, 4 * s);
	cairo_set_source_rgba(cr, c[0], c[1], c[2], c[3]);
	cairo_fill_preserve(cr);
	cairo_set_source_rgba(cr, .5, .5, .5, 1);
	cairo_set_line_width(cr, .75 * s);
	cairo_stroke(cr);
	nelkit_draw_text_aligned(cr, "NaN", ui->font_readout, 2, kWhite, left + 30 * s, top + 10 * s, 0);
	cairo_restore(cr);
}

bool needle_expose(nelkit_widget* w, cairo_t* cr, const nelkit_rect* area)
{
	NeedleMeterGui* ui = (NeedleMeterGui*)w->self;
	cairo_save(cr);
	cairo_rectangle(cr, area->x, area->y, area->width, area->height);
	cairo_clip(cr);
	cairo_set_source_rgb(cr, .55, .55, .55);
	cairo_set_line_width(cr, 6);
	cairo_rectangle(cr, 2.5, 2.5, ui->alloc_w - 5, ui->alloc_h - 5);
	cairo_stroke(cr);
	cairo_translate(cr, ui->xoff, ui->yoff);
	// The boxes from needle_layout are in panel coordinates, so the exposed area is shifted to
	// match them.
	const nelkit_rect a{area->x - ui->xoff, area->y - ui->yoff, area->width, area->height};
	const float s = ui->scale;
	const int T = (2 * ui->height) / 3;
	static const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1}, black[4] = {0, 0, 0, 1},
	                   yellow[4] = {.9f, .9f, 0, 1};
	if (ui->type == NEEDLE_COR) {
		paint_face(ui, cr, 0);
		draw_needle(ui, cr, kWhite, ui->fraction[0], 0, 2);
		cairo_restore(cr);
		return true;
	}
	if ((ui->type == NEEDLE_BBC && ui->channels == 2) || ui->type == NEEDLE_BBCM6) {
		paint_face(ui, cr, 0);
		// The lamps stand one above the other: at scale 1, T is 113, so they take 88 to 108 and
		// 110 to 130.
		if (ui->nan_lamp[0])
			draw_lamp(ui, cr, ui->panel_w / 2 - 30 * s, T - 25 * s, red);
		if (ui->nan_lamp[1])
			draw_lamp(ui, cr, ui->panel_w / 2 - 30 * s, T - 3 * s, green);
		if (ui->type == NEEDLE_BBC) {
			draw_needle(ui, cr, green, ui->fraction[1], 0, 2);
			// Channel 0 comes last and stays visible where the two needles meet.
			draw_needle(ui, cr, red, ui->fraction[0], 0, 2);
		} else {
			draw_needle(ui, cr, yellow, ui->fraction[1], 0, 2);
			draw_needle(ui, cr, kWhite, ui->fraction[0], 0, 2);
		}
	} else {
		for (int i = 0; i < ui->channels; ++i) {
			const double x = i * ui->panel_w;
			paint_face(ui, cr, x);
			if (ui->nan_lamp[i])
				draw_lamp(ui, cr, (i + .5) * ui->panel_w - 30 * s, T - 5 * s, red);
			draw_needle(ui, cr, ui->type == NEEDLE_VU ? black : kWhite, ui->fraction[i], x, 1.5);
		}
	}
	// The calibration is shown only while the screw is being dragged; needle_mouse_up sets both
	// fields back to -1.
	if ((ui->drag_x >= 0 || ui->drag_y >= 0) && overlaps(&a, ui->readout_box)) {
		char t[64];
		snprintf(t, sizeof t, readout_format(ui->type), readout_offset(ui->type) - ui->calibration);
		nelkit_draw_text_aligned(cr, t, ui->font_readout, 3, kWhite, ui->screw_x + ui->screw_r + 8, ui->screw_y, 0);
	}
	if (overlaps(&a, ui->screw_box)) {
		const float k = std::min(s, 2.f);
		cairo_save(cr);
		cairo_translate(cr, ui->screw_x, ui->screw_y);
		cairo_rotate(cr, ui->screw_angle);
		// Together with the two steps before it, this turns the picture about its own centre.
		cairo_translate(cr, -ui->screw_r, -ui->screw_r);
		cairo_scale(cr, k, k);
		cairo_set_source_surface(cr, ui->screw, 0, 0);
		cairo_rectangle(cr, 0, 0, 25, 25);
		cairo_fill(cr);
		cairo_restore(cr);
		cairo_arc(cr, ui->screw_x, ui->screw_y, ui->screw_r, 0, 2 * M_PI);
		cairo_set_source_rgba(cr, .2, .2, .2, .8);
		cairo_set_line_width(cr, 1);
		cairo_stroke(cr);
	}
	if (ui->type == NEEDLE_BBCM6 && overlaps(&a, ui->switch_box)) {
		const float k = std::min(s, 2.f);
		const double hw = ui->switch_hw, hh = ui->switch_hh;
		const int K = (int)std::floor(7 * k), Kh = (int)(2 * hh - 3);
		cairo_save(cr);
		cairo_translate(cr, ui->switch_cx - hw, ui->switch_cy - hh);
		cairo_rectangle(cr, 0, 0, 2 * hw, 2 * hh);
		cairo_clip(cr);
		cairo_set_source_rgba(cr, .7, .1, .1, .7);
		// With the boost on, the whole track is red; otherwise only the part behind the knob at
		// the left.
		if (ui->side_boost) {
			cairo_rectangle(cr, 0, 0, 2 * hw, 2 * hh);
			cairo_fill(cr);
		} else {
			cairo_rectangle(cr, 0, 0, K + 4, 2 * hh);
			cairo_fill(cr);
			cairo_set_source_rgba(cr, .1, .1, .1, .7);
			cairo_rectangle(cr, K + 4, 0, 2 * hw - K - 4, 2 * hh);
			cairo_fill(cr);
		}
		// The knob keeps 2 pixels from either end: at scale 1 the switch is 40 wide and the knob
		// 7, so it stands at 2 or at 31.
		const double kx = ui->side_boost ? (int)(2 * hw - 2) - K : 2;
		cairo_set_source_rgba(cr, 1, 0, 0, .7);
		cairo_rectangle(cr, kx, 1, K, Kh);
		cairo_fill(cr);
		cairo_set_line_width(cr, 1);
		cairo_set_source_rgba(cr, 1, .2, .2, 1);
		cairo_move_to(cr, kx, 1.5);
		cairo_line_to(cr, kx + K - .5, 1.5);
		cairo_line_to(cr, kx + K - .5, 1 + Kh);
		cairo_stroke(cr);
		cairo_set_source_rgba(cr, .5, 0, 0, 1);
		cairo_move_to(cr, kx + .5, 1);
		cairo_line_to(cr, kx + .5, Kh + .5);
		cairo_line_to(cr, kx + K, Kh + .5);
		cairo_stroke(cr);
		if (ui->side_boost)
			nelkit_draw_text_aligned(cr, "S+20", ui->font_small, 2, kWhite, hw - K / 2, hh, 0);
		cairo_set_source_rgba(cr, .2, .2, .2, .8);
		cairo_rectangle(cr, 0, 0, 2 * hw, 2 * hh);
		cairo_stroke(cr);
		cairo_set_line_width(cr, 1.5);
		cairo_set_source_rgba(cr, .1, .1, .1, .5);
		cairo_move_to(cr, 1, 0);
		cairo_line_to(cr, 1, 2 * hh - 1);
		cairo_move_to(cr, 0, 2 * hh - 1);
		cairo_line_to(cr, 2 * hw - 1, 2 * hh - 1);
		cairo_stroke(cr);
		cairo_restore(cr);
	}
	cairo_restore(cr);
	return true;
}

// Queues the area swept between two needle positions. It does not store the new fraction; the
// caller does that afterwards, as the old one is needed here.
void needle_update(NeedleMeterGui* ui, int c, float oldf, float newf)
{
	if (!std::isfinite(newf)) {
		if (!ui->nan_lamp[c]) {
			// The lamp latches: later finite values leave it on, and needle_mouse_down puts it
			// out.
			ui->nan_lamp[c] = true;
			queue_all(ui);
		}
		return;
	}
	if (!std::isfinite(oldf))
		oldf = 0;
	oldf = std::min(1.05f, std::max(0.f, oldf));
	newf = std::min(1.05f, std::max(0.f, newf));
	// Moves within one of 540 steps per sweep are not redrawn. At scale 1 a step is 180 * 1.5708 /
	// 540, about half a pixel at the tip.
	if (std::nearbyint(newf * 540) == std::nearbyint(oldf * 540))
		return;
	const double px0 = (ui->type == NEEDLE_BBC || ui->type == NEEDLE_BBCM6) ? 0 : c * ui->panel_w;
	const double s = ui->scale;
	double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
	for (float f : {oldf, newf}) {
		const double t = needle_angle(f);
		const double tx = px0 + ui->pivot_x + ui->needle_length * sin(t), ty = ui->pivot_y - ui->needle_length * cos(t);
		// The box need not reach the pivot. At scale 1 an upright needle is at y = 137.5 at this
		// radius, already below the window's edge at 135, and a tilted one is lower still.
		const double ix = px0 + ui->pivot_x + ui->needle_inner * sin(t), iy = ui->pivot_y - ui->needle_inner * cos(t);
		const double left = std::min(tx, ix) - 3 * s, top = std::min(ty, iy) - 3 * s;
		const double width = std::fabs(ui->needle_length * sin(t) - ui->needle_inner * sin(t)) + 6 * s;
		const double bottom = top + std::max(0.0, ui->clip_h - top) + 6 * s;
		x0 = std::min(x0, left);
		y0 = std::min(y0, top);
		x1 = std::max(x1, left + width);
		y1 = std::max(y1, bottom);
	}
	// Back from panel to widget coordinates, the reverse of the shift in needle_expose.
	nelkit_queue_tiny_area(ui->widget, (float)(x0 + ui->xoff), (float)(y0 + ui->yoff), (float)(x1 - x0),
	                       (float)(y1 - y0));
}

// Brings the window back to scale 1, which is 300 x 170 per panel. Without a view there is no
// window to ask.
void reset_size(NeedleMeterGui* ui)
{
	nelkit_gui* gui = ui->gui;
	if (!gui || !gui->view)
		return;
	gui->width = 300 * needle_panels(ui);
	gui->height = 170;
	nelkit_toplevel_relayout(gui, true, false);
	// The layout above already holds the default size, so it sees nothing
	// changed: the window is asked for that size here (its reshape also
	// ends the resize that holds drawing back).
	gui->resize_in_progress = gui->resize_toplevel = true;
	plugin_view_post_resize(gui->view);
}

nelkit_widget* needle_mouse_down(nelkit_widget* w, const nelkit_event* ev)
{
	NeedleMeterGui* ui = (NeedleMeterGui*)w->self;
	if (ev->state & 2) {
		reset_size(ui);
		return nullptr;
	}
	for (int c = 0; c < 2; ++c)
		if (ui->nan_lamp[c]) {
			// A click anywhere puts out the lamps and is then still tested against the switch and
			// the screw.
			ui->nan_lamp[c] = false;
			queue_all(ui);
		}
	const float x = (float)(ev->x - ui->xoff), y = (float)(ev->y - ui->yoff);
	if (ui->type == NEEDLE_BBCM6 && std::fabs(x - ui->switch_cx) < ui->switch_hw &&
	    std::fabs(y - ui->switch_cy) < ui->switch_hh) {
		// Only asks for the change: side_boost and the drawing follow when the value comes back
		// through needle_port_event.
		write_port(ui, 7, ui->side_boost ? 0.f : 1.f);
		return nullptr;
	}
	if (std::fabs(x - ui->screw_x) <= ui->screw_r && std::fabs(y - ui->screw_y) <= ui->screw_r) {
		if (ev->state & 1) {
			set_calibration(ui, default_calibration(ui->type));
			write_port(ui, 0, ui->calibration);
			queue_all(ui);
			return nullptr;
		}
		ui->drag_x = x;
		ui->drag_y = y;
		// needle_mouse_move works from this starting value and the total travel, so rounding does
		// not add up over a drag.
		ui->drag_calibration = ui->calibration;
		queue_all(ui);
		return w;
	}
	return nullptr;
}

nelkit_widget* needle_mouse_move(nelkit_widget* w, const nelkit_event* ev)
{
	NeedleMeterGui* ui = (NeedleMeterGui*)w->self;
	if (ui->drag_x < 0 || ui->drag_y < 0)
		return nullptr;
	const float x = (float)(ev->x - ui->xoff), y = (float)(ev->y - ui->yoff);
	const float travel = (x - ui->drag_x) + (ui->drag_y - y);
	// Right and up raise the value, by half a dB for every 5 pixels: 23 pixels give round(4.6) = 5
	// steps, so -18 becomes -15.5.
	float v = ui->drag_calibration + std::nearbyint(travel * 0.2f) * 0.5f;
	v = std::min(0.f, std::max(-30.f, v));
	write_port(ui, 0, v);
	set_calibration(ui, v);
	queue_all(ui);
	return w;
}

nelkit_widget* needle_mouse_up(nelkit_widget* w, const nelkit_event*)
{
	NeedleMeterGui* ui = (NeedleMeterGui*)w->self;
	// Ends the drag; the redraw removes the read-out. The last value was already written by the
	// final move.
	ui->drag_x = ui->drag_y = -1;
	queue_all(ui);
	return nullptr;
}

// The correlation meter has no screw, switch or lamp, so resetting the size is its only mouse
// action.
nelkit_widget* needle_cor_mouse_down(nelkit_widget* w, const nelkit_event* ev)
{
	if (ev->state & 2)
		reset_size((NeedleMeterGui*)w->self);
	return nullptr;
}

// Asks for three quarters of the default size, rounded down.
void needle_size_request(nelkit_widget* w, int* width, int* height)
{
	NeedleMeterGui* ui = (NeedleMeterGui*)w->self;
	*width = 225 * needle_panels(ui);
	*height = 127;
}

void needle_size_default(nelkit_widget* w, int* width, int* height)
{
	NeedleMeterGui* ui = (NeedleMeterGui*)w->self;
	*width = 300 * needle_panels(ui);
	*height = 170;
}

// Takes the whole size given, fits the largest scale between 0.5 and 3.5 that keeps the
// proportions, and centres the panels. Two panels in 1000 x 300 get min(1000 / 600, 300 / 170) =
// 1.667, so they measure 1000 x 283 with yoff at 8.
void needle_size_limit(nelkit_widget* w, int* width, int* height)
{
	NeedleMeterGui* ui = (NeedleMeterGui*)w->self;
	const int n = needle_panels(ui);
	ui->scale = std::min(3.5f, std::max(.5f, std::min(*width / (300.f * n), *height / 170.f)));
	// Has to run before the offsets, which use the width and height it sets.
	needle_layout(ui);
	ui->xoff = (*width - ui->width) / 2;
	ui->yoff = (*height - ui->height) / 2;
	ui->alloc_w = *width;
	ui->alloc_h = *height;
	w->area.width = *width;
	w->area.height = *height;
	queue_all(ui);
}

void* needle_setup(nelkit_gui* gui, LV2UI_Write_Function write, LV2UI_Controller controller, nelkit_widget** root,
                   const LV2_Feature* const*, const char* plugin_uri)
{
	NeedleMeterGui* ui = new (std::nothrow) NeedleMeterGui;
	if (!ui) {
		fprintf(stderr, "dezara.da2: out of memory.\n");
		return nullptr;
	}
	const size_t base = strlen(METERS_URI);
	bool found = false;
	if (plugin_uri && !strncmp(plugin_uri, METERS_URI, base))
		for (const Kind& k : kinds)
			if (!strcmp(plugin_uri + base, k.fragment)) {
				ui->type = k.type;
				ui->channels = k.channels;
				found = true;
			}
	if (!found) {
		delete ui;
		return nullptr;
	}
	ui->gui = gui;
	ui->write_function = write;
	ui->controller = controller;
	// A starting value until port 0 reports the real one; it needs the type for the screw's angle.
	set_calibration(ui, -18);
	// Must precede needle_layout, which renders this text into the footer.
	snprintf(ui->footer_text, sizeof ui->footer_text, "%s", gui ? gui->version_text : "");
	needle_layout(ui);
	ui->alloc_w = ui->width;
	ui->alloc_h = ui->height;
	ui->screw = make_screw();
	nelkit_widget* w = nelkit_widget_new(ui, "needle");
	w->top = gui;
	w->parent = w;
	w->expose = needle_expose;
	w->size_request = needle_size_request;
	w->size_limit = needle_size_limit;
	w->size_default = needle_size_default;
	if (ui->type == NEEDLE_COR) {
		w->mousedown = needle_cor_mouse_down;
	} else {
		w->mousedown = needle_mouse_down;
		w->mouseup = needle_mouse_up;
		w->mousemove = needle_mouse_move;
	}
	ui->widget = w;
	*root = w;
	return ui;
}

void needle_cleanup(void* p)
{
	NeedleMeterGui* ui = (NeedleMeterGui*)p;
	for (cairo_surface_t* s : {ui->footer, ui->face, ui->screw})
		if (s)
			cairo_surface_destroy(s);
	if (ui->font_readout)
		pango_font_description_free(ui->font_readout);
	if (ui->font_small)
		pango_font_description_free(ui->font_small);
	nelkit_widget_destroy(ui->widget);
	delete ui;
}

} // namespace

// Takes single floats on ports 0 to 7 and ignores the rest. Port 0 is the calibration, 3 and 6 are
// the two levels, and 7 is the switch.
void needle_port_event(void* p, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
	NeedleMeterGui* ui = (NeedleMeterGui*)p;
	if (format != 0 || port > 7 || size < sizeof(float) || !buffer)
		return;
	const float v = *(const float*)buffer;
	switch (port) {
	case 0:
		set_calibration(ui, v);
		queue_all(ui);
		break;
	case 3: {
		// A non-finite value must reach the lamp: the laws would clamp it.
		const float f = std::isfinite(v) ? needle_law(ui->type, v) : NAN;
		// Must come before the assignment, since it compares with the fraction last shown.
		needle_update(ui, 0, ui->fraction[0], f);
		ui->fraction[0] = f;
		break;
	}
	case 6: {
		const float f = std::isfinite(v) ? needle_law(ui->type, v) : NAN;
		needle_update(ui, 1, ui->fraction[1], f);
		ui->fraction[1] = f;
		break;
	}
	case 7:
		if (ui->type == NEEDLE_BBCM6) {
			// This is where the switch really changes, also after a click in this GUI.
			ui->side_boost = v > 0;
			queue_all(ui);
		}
		break;
	default: break;
	}
}

const nelkit_unit needle_unit = nelkit_unit_of(needle_setup, needle_port_event, needle_cleanup, nullptr, nullptr);

/*
 * Draws the tick marks and the labels of a meter scale into image patterns and paints them when a
 * scale widget is exposed. Both public expose handlers go through expose (), which looks the
 * pattern up by widget name, meter type and data types, and builds it anew when there is none or
 * the size differs. The tables give the dB values, deflection () turns a value into a fraction of
 * the height, and audio_row () turns that into a pixel row. Colours, fonts and the line-up level
 * are not in the cache key, so a change to them shows after meter_clear_pattern_cache (). The
 * caches have no lock and belong to the GUI thread.
 */
#include "strips/meters/velmor_meter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include <cairomm/context.h>
#include <gdkmm/general.h>
#include <gtkmm/widget.h>
#include <pangomm/layout.h>

#include "zedor2ezu/colors.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "strips/meters/level_meter.h"

ZELT::Signal<void ()> VelmorMeter::ResetAllPeakDisplays;
ZELT::Signal<void (VELMOR::Route*)> VelmorMeter::ResetRoutePeakDisplays;
ZELT::Signal<void (VELMOR::RouteGroup*)> VelmorMeter::ResetGroupPeakDisplays;
ZELT::Signal<void ()> VelmorMeter::RedrawMetrics;
ZELT::Signal<void (int, VELMOR::RouteGroup*, VELMOR::MeterType)> VelmorMeter::SetMeterTypeMulti;

using namespace VELMOR;

namespace {

/* ---- what a scale is made of */

bool
ends_with (std::string const& s, std::string const& e)
{
	// The length test must come first: without it the unsigned subtraction would wrap for a name
	// shorter than the suffix.
	return s.size () >= e.size () && s.compare (s.size () - e.size (), e.size (), e) == 0;
}

bool
starts_with (std::string const& s, std::string const& b)
{
	return s.size () >= b.size () && s.compare (0, b.size (), b) == 0;
}

enum Side { Alone, Left, Right };

Side
side_of (std::string const& name)
{
	// The match is on the exact suffix, capital included. The answer also decides which bit of
	// meter_clear_pattern_cache () drops the scale's patterns, so renaming a widget changes both
	// its look and its clearing.
	if (ends_with (name, "Left")) {
		return Left;
	}
	if (ends_with (name, "Right")) {
		return Right;
	}
	return Alone;
}

/* the families of meter types as their scales are drawn */
bool
is_k (MeterType t)
{
	return t == MeterK20 || t == MeterK14 || t == MeterK12;
}

bool
is_ppm (MeterType t)
{
	return t == MeterIEC1DIN || t == MeterIEC1NOR || t == MeterIEC2BBC || t == MeterIEC2EBU;
}

/* the +6 dB peak scale: Peak (+6dBFS), RMS + Peak and every value no other rule names */
bool
is_peak6 (MeterType t)
{
	return !is_k (t) && !is_ppm (t) && t != MeterVU && t != MeterPeak0dB;
}

int
types_mask (std::vector<DataType> const& types)
{
	// One bit for each data type, so the order and repeats of the list leave the cache key
	// unchanged. The modulo keeps the shift count below the width of the int.
	int m = 0;
	for (DataType const& t : types) {
		m |= 1 << (((int) t) % 32);
	}
	return m;
}

/* the colours of a scale beside a meter (or of no data type) */
void
set_scale_background (Gtk::Widget* w, Cairo::RefPtr<Cairo::Context> const& cr, MeterType t)
{
	// Stays null for the peak types, which have no background colour of their own here and take
	// the widget's active-state background instead.
	char const* name = nullptr;
	if (is_k (t)) {
		name = "meterstrip dpm bg";
	} else if (is_ppm (t)) {
		name = "meterstrip ppm bg";
	} else if (t == MeterVU) {
		name = "meterstrip vu bg";
	}
	if (name) {
		double r, g, b, a;
		Zedor2ezu::color_to_rgba (UIConfiguration::instance ().color (name), r, g, b, a);
		cr->set_source_rgb (r, g, b);
	} else {
		Gdk::Color const c = w->get_style ()->get_bg (Gtk::STATE_ACTIVE);
		cr->set_source_rgb (c.get_red_p (), c.get_green_p (), c.get_blue_p ());
	}
}

/* the whole W by H scale image in the scale's colours when `styled`, else
 * in the widget's own background */
void
fill_scale_background (Gtk::Widget* w, Cairo::RefPtr<Cairo::Context> const& cr, int W, int H, bool styled, MeterType t)
{
	cr->rectangle (0, 0, W, H);
	if (styled) {
		set_scale_background (w, cr, t);
	} else {
		Gdk::Color const c = w->get_style ()->get_bg (Gtk::STATE_NORMAL);
		cr->set_source_rgb (c.get_red_p (), c.get_green_p (), c.get_blue_p ());
	}
	cr->fill ();
}

Gdk::Color
scale_mark_color (MeterType t)
{
	// Unlike the background, the mark colour has a default: the K and the peak types share the dpm
	// foreground.
	char const* name = "meterstrip dpm fg";
	if (is_ppm (t)) {
		name = "meterstrip ppm fg";
	} else if (t == MeterVU) {
		name = "meterstrip vu fg";
	}
	double r, g, b, a;
	Zedor2ezu::color_to_rgba (UIConfiguration::instance ().color (name), r, g, b, a);
	Gdk::Color c;
	c.set_rgb_p (r, g, b);
	return c;
}

float
db_to_coeff (float x)
{
	// Values at or below the threshold, minus infinity among them, count as silence and give
	// exactly 0. Above it this is the usual amplitude ratio: -20 dB gives 0.1.
	return x > -318.8f ? powf (10.f, 0.05f * x) : 0.f;
}

/* the piecewise peak law, topping out at 100 at 0 dB or at 115 at +6 dB */
float
peak_law (float x, bool plus6)
{
	// Neighbouring segments meet at their break points, so a bar moves without jumps: at -60 dB
	// both formulas give 2.5, at -40 dB both give 15, at -20 dB both give 50. An edit to one
	// segment must keep its two ends in step with the others.
	if (x < -70.f) {
		return 0.f;
	} else if (x < -60.f) {
		return 0.25f * x + 17.5f;
	} else if (x < -50.f) {
		return 0.5f * x + 32.5f;
	} else if (x < -40.f) {
		return 0.75f * x + 45.f;
	} else if (x < -30.f) {
		return 1.5f * x + 75.f;
	} else if (x < -20.f) {
		return 2.f * x + 90.f;
	} else if (x < (plus6 ? 6.f : 0.f)) {
		return 2.5f * x + 100.f;
	}
	return plus6 ? 115.f : 100.f;
}

float
deflection (MeterType t, float x)
{
	// Gives the fraction of the height, at most 1, for a value in dBFS whatever the scale prints
	// beside it. Where a type has a straight part and a curved foot the two meet: K20 at -60 dB
	// gives 1 - 60/65, about 0.077, and the foot gives 7.6923 * 0.01, the same.
	switch (t) {
	case MeterK20:
		return x >= -60.f ? std::min (1.f, 1.f + x * 0.015384615f) : 7.6923075f * db_to_coeff (x + 20.f);
	case MeterK14:
		return x >= -54.f ? std::min (1.f, 1.f + x * 0.016949153f) : 8.474576f * db_to_coeff (x + 14.f);
	case MeterK12:
		return x >= -52.f ? std::min (1.f, 1.f + x * 0.01754386f) : 8.77193f * db_to_coeff (x + 12.f);
	case MeterIEC1DIN: {
		// The subtraction goes below zero for quiet input and above 1 near full scale, hence the
		// clamp on both sides: 0 dB comes to about 1.06 and is cut to 1, while -9 dB gives about
		// 0.777.
		float const g = powf (2.3676f * db_to_coeff (x), 0.25f) - 0.1803f;
		return std::max (0.f, std::min (1.f, g));
	}
	case MeterIEC1NOR:
		// Reaches 0 at -60 dB and 1 at -6 dB, so louder values all sit at the top.
		return x < -60.f ? 0.f : std::min (1.f, x * 0.018518519f + 1.1111112f);
	case MeterIEC2BBC:
	case MeterIEC2EBU:
		return x >= -30.f ? std::min (1.f, x * 0.035714287f + 1.1428572f) : 2.2587698f * db_to_coeff (x);
	case MeterVU:
		return std::min (1.f, 6.77165f * db_to_coeff (x));
	case MeterPeak0dB:
		return peak_law (x, false) * 0.01f;
	default:
		// The factor is 1/115, the top of the +6 dB law, so 0 dB stands at 100/115, about 0.87 of
		// the height.
		return peak_law (x, true) * 0.008695652f;
	}
}

/* the deflection of a mark, setting the cairo colour for it */
float
scale_deflection (Cairo::RefPtr<Cairo::Context> const& cr, Gdk::Color const& mark, uint32_t highlight, MeterType t, float x)
{
	float const d = deflection (t, x);
	bool hl = false;
	if (is_k (t)) {
		// Red begins 4 dB above the scale's own zero on each K type. On K14, -17 is green, -14
		// (labelled 0) is yellow and -10 is red. These colours are fixed, so the mark and
		// highlight arguments play no part for K scales.
		float const red = t == MeterK20 ? -16.f : t == MeterK14 ? -10.f : -8.f;
		float const zero = t == MeterK20 ? -20.f : t == MeterK14 ? -14.f : -12.f;
		if (x >= red) {
			cr->set_source_rgb (1, 0, 0);
		} else if (x >= zero) {
			cr->set_source_rgb (0.8, 0.8, 0);
		} else {
			cr->set_source_rgb (0, 1, 0);
		}
		return d;
	}
	switch (t) {
	case MeterIEC1DIN:
		// Exact float comparison works here because the marks come from whole-number literals in
		// the tables, which a float holds exactly.
		hl = x == -18.f || x == -15.f || x == -9.f;
		break;
	case MeterIEC1NOR:
	case MeterIEC2BBC:
	case MeterIEC2EBU:
		break;
	case MeterVU:
		// On the VU scale -20 is the mark labelled 0, so its zero and the marks above it are
		// highlighted.
		hl = x >= -20.f;
		break;
	default:
		hl = x >= 0.f || x == -9.f;
		break;
	}
	if (hl) {
		// The colour is unpacked with red in the top byte, then green and blue; the lowest byte is
		// left out.
		cr->set_source_rgb (((highlight >> 24) & 0xff) / 255.0, ((highlight >> 16) & 0xff) / 255.0, ((highlight >> 8) & 0xff) / 255.0);
	} else {
		cr->set_source_rgb (mark.get_red_p (), mark.get_green_p (), mark.get_blue_p ());
	}
	return d;
}

/* the row of an audio mark on a scale of height h (capped) */
int
audio_row (float d, int h)
{
	// Rows count down from the top, so a larger deflection gives a smaller row. With h 200, a
	// deflection of 0.5 gives row 100, and 1 would give row 0 but is held at row 1.
	int y = h - (int) floorf (d * h);
	return std::max (1, y);
}

int
midi_row (float v, int h)
{
	// The extra 1 keeps velocity 127 off row 0, and the minimum holds velocity 0 inside h. With h
	// 200, 127 gives row 1, 64 gives row 101 and 0 gives 201, cut to 200.
	return std::min (h, h - (int) floorf (h * v / 127.f) + 1);
}

float
line_up_tick ()
{
	// Both tick_map () and label_map () ask here, which keeps the tick and its label on the same
	// value.
	return (int) UIConfiguration::instance ().get_meter_line_up_level () == 0 ? -24.f : -25.f;
}

std::map<float, float>
tick_map (MeterType t)
{
	// Maps a dBFS value to the line width of its tick. The map sorts the ticks from quiet to loud,
	// and a value added twice would keep the width given last.
	std::map<float, float> m;
	auto add = [&m] (std::initializer_list<float> v, float w) {
		for (float x : v) {
			m[x] = w;
		}
	};
	switch (t) {
	case MeterK20:
		add ({ -60, -50, -40, -30, -26, -23, -20, -17, -14, -10, -5, 0 }, 1.0f);
		add ({ -16 }, 0.8f);
		break;
	case MeterK14:
		add ({ -54, -44, -34, -24, -20, -17, -14, -11, -8, -4, 0 }, 1.0f);
		add ({ -10 }, 0.8f);
		break;
	case MeterK12:
		add ({ -52, -42, -32, -22, -18, -15, -12, -9, -6, -3, 0 }, 1.0f);
		add ({ -8 }, 0.8f);
		break;
	case MeterIEC1DIN:
		add ({ -59, -49, -39, -29, -19, -14, -9, -4 }, 1.0f);
		add ({ -18, -15 }, 0.8f);
		add ({ -54, -34, -24, -13, -12, -11, -10, -8, -7, -6, -5, -3 }, 0.5f);
		break;
	case MeterIEC1NOR:
		add ({ -60, -54, -48, -42, -36, -30, -24, -18, -12, -9 }, 1.0f);
		add ({ -57, -51, -45, -39, -33, -27, -21, -15, -6 }, 0.5f);
		break;
	case MeterIEC2BBC:
		add ({ -30, -26, -22, -18, -14, -10, -6 }, 1.0f);
		break;
	case MeterIEC2EBU:
		add ({ -30, -26, -22, -18, -14, -10, -6 }, 1.0f);
		add ({ -9 }, 0.8f);
		add ({ -28, -24, -20, -16, -12, -8 }, 0.5f);
		break;
	case MeterVU:
		add ({ -40, -30, -27, -25, -23, -22, -21, -20, -19, -18, -17 }, 1.0f);
		add ({ -35, -26, -24, -20.5f, -19.5f }, 0.5f);
		break;
	default:
		// This list serves both peak types; the marks from 0 dB upwards are added below for the
		// scales that reach +6 dB.
		add ({ -50, -40, -30, line_up_tick (), -20, -18, -15, -10, -9, -5, -3 }, 1.0f);
		add ({ -60, -19, -17, -16, -14, -13, -12, -11, -8, -7, -6, -4, -2, -1 }, 0.5f);
		if (t != MeterPeak0dB) {
			add ({ 0, 3 }, 1.0f);
			add ({ 1, 2, 4, 5 }, 0.5f);
		}
		break;
	}
	return m;
}

std::map<float, std::string>
label_map (MeterType t, bool alone)
{
	// The key says where a label stands in dBFS, the text what is printed there, which is the
	// scale's own number. On K14, -24 prints "-10" because its zero is at -14; on DIN, -59 prints
	// "-50" because its zero is at -9. Each key is also a tick of the same type, while some ticks,
	// such as K20's -16, have no label.
	std::map<float, std::string> m;
	auto add = [&m] (std::initializer_list<std::pair<float, char const*>> v) {
		for (auto const& p : v) {
			m[p.first] = p.second;
		}
	};
	switch (t) {
	case MeterK20:
		add ({ { -60, "-40" }, { -50, "-30" }, { -40, "-20" }, { -30, "-10" }, { -26, "-6" }, { -23, "-3" }, { -20, " 0" }, { -17, "+3" }, { -14, "+6" }, { -10, "+10" }, { -5, "+15" }, { 0, "+20" } });
		break;
	case MeterK14:
		add ({ { -54, "-40" }, { -44, "-30" }, { -34, "-20" }, { -24, "-10" }, { -20, "-6" }, { -17, "-3" }, { -14, " 0" }, { -11, "+3" }, { -8, "+6" }, { -4, "+10" }, { 0, "+14" } });
		break;
	case MeterK12:
		add ({ { -52, "-40" }, { -42, "-30" }, { -32, "-20" }, { -22, "-10" }, { -18, "-6" }, { -15, "-3" }, { -12, " 0" }, { -9, "+3" }, { -6, "+6" }, { -3, "+9" }, { 0, "+12" } });
		break;
	case MeterIEC1DIN:
		add ({ { -59, "-50" }, { -39, "-30" }, { -29, "-20" }, { -19, "-10" }, { -14, "-5" }, { -9, "0" }, { -4, "+5" } });
		break;
	case MeterIEC1NOR:
		add ({ { -54, "-36" }, { -48, "-30" }, { -42, "-24" }, { -36, "-18" }, { -30, "-12" }, { -24, "-6" }, { -18, "TST" }, { -12, "+6" }, { -9, "+9" } });
		break;
	case MeterIEC2BBC:
		add ({ { -30, " 1 " }, { -26, " 2 " }, { -22, " 3 " }, { -18, " 4 " }, { -14, " 5 " }, { -10, " 6 " }, { -6, " 7 " } });
		break;
	case MeterIEC2EBU:
		add ({ { -30, "-12" }, { -26, "-8" }, { -22, "-4" }, { -18, "TST" }, { -14, "+4" }, { -10, "+8" }, { -6, "+12" } });
		break;
	case MeterVU:
		add ({ { -40, "-20" }, { -30, "-10" }, { -27, "-7" }, { -25, "-5" }, { -23, "-3" }, { -22, "-2" }, { -21, "-1" }, { -20, " 0" }, { -19, "+1" }, { -18, "+2" }, { -17, "+3" } });
		break;
	default:
		add ({ { -50, "-50" }, { -40, "-40" }, { -30, "-30" }, { -20, "-20" }, { -18, "-18" }, { -10, "-10" }, { -5, "-5" }, { -3, "-3" }, { 0, "+0" } });
		// The two extra labels appear when audio is the one data type of the scale; a scale shared
		// with another type goes without them.
		if (alone) {
			m[-15] = "-15";
			if (line_up_tick () == -24.f) {
				m[-24] = "-24";
			} else {
				m[-25] = "-25";
			}
		}
		if (t != MeterPeak0dB) {
			m[3] = "+3";
		}
		break;
	}
	return m;
}

char const*
unit_text (MeterType t)
{
	switch (t) {
	case MeterK20: return "K20";
	case MeterK14: return "K14";
	case MeterK12: return "K12";
	case MeterIEC1DIN: return "DIN";
	case MeterIEC1NOR: return "NOR";
	case MeterIEC2BBC: return "BBC";
	case MeterIEC2EBU: return "EBU";
	case MeterVU: return "VU";
	default: return "dBFS";
	}
}

/* ---- the two caches: one pattern for each scale (name, type, data types),
 * drawn again when the scale's size is not the pattern's */

struct Key {
	// The widget's name, not the widget itself, is in the key, so widgets of one name share a
	// pattern. If they differ in size, each expose replaces the pattern the other one left.
	std::string name;
	int type;
	int mask;
	bool operator< (Key const& o) const
	{
		// Compares name, then type, then mask. Each field of the key must take part, or scales
		// that differ in the missing one would share a pattern.
		if (name != o.name) {
			return name < o.name;
		}
		if (type != o.type) {
			return type < o.type;
		}
		return mask < o.mask;
	}
};

struct Entry {
	Cairo::RefPtr<Cairo::SurfacePattern> pattern;
	// The widget's size in pixels when the pattern was built, not the image's: the label image is
	// twice as large each way.
	int width;
	int height;
};

std::map<Key, Entry>&
tick_cache ()
{
	// Built at the first call, so it does not depend on the order in which statics of other
	// sources are set up.
	static std::map<Key, Entry> c;
	return c;
}

std::map<Key, Entry>&
metric_cache ()
{
	static std::map<Key, Entry> c;
	return c;
}

Cairo::RefPtr<Cairo::SurfacePattern>
build_tick_pattern (Gtk::Widget* w, MeterType type, std::vector<DataType> const& types, int W, int H)
{
	std::string const name = w->get_name ();
	Side const side = side_of (name);
	// Name examples: "BarLeft" gets a narrow zone bar and the theme colours, "MarkLeft" the same
	// bar in the widget's own style. A side scale with another beginning gets no bar, and a scale
	// standing alone gets one across its full width.
	bool const prefixed = side != Alone && (starts_with (name, "Bar") || starts_with (name, "Mark"));
	bool const styled = (side != Alone || types.empty ()) && !(side != Alone && starts_with (name, "Mark"));

	int B = 0, X = 0;
	if (side == Alone) {
		B = W;
	} else if (prefixed) {
		B = std::max (2, (int) rint (UIConfiguration::instance ().get_ui_scale () * 2.f));
		// The bar goes to the edge that faces the meter: the right edge of a left scale, the left
		// edge of a right one.
		X = side == Left ? W - B : 0;
	}

	Cairo::RefPtr<Cairo::ImageSurface> surface = Cairo::ImageSurface::create (Cairo::FORMAT_RGB24, std::max (W, 1), std::max (H, 1));
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (surface);
	fill_scale_background (w, cr, W, H, styled, type);

	// Taller widgets keep a scale of 1026 rows at their top, and the space below it shows just the
	// background.
	int const h = std::min (H, 1026);
	uint32_t const highlight = UIConfiguration::instance ().color ("meterbridge peaklabel");

	for (DataType const& dt : types) {
		Gdk::Color mark;
		if (types.size () > 1 && dt == DataType::MIDI) {
			mark = w->get_style ()->get_fg (Gtk::STATE_ACTIVE);
		} else if (styled) {
			mark = scale_mark_color (type);
		} else {
			mark = w->get_style ()->get_fg (Gtk::STATE_NORMAL);
		}

		std::map<float, float> points;
		if (dt == DataType::MIDI) {
			for (float v : { 0.f, 64.f, 100.f, 127.f }) {
				points[v] = 1.0f;
			}
			for (float v : { 16.f, 32.f, 48.f, 80.f, 96.f, 112.f }) {
				points[v] = 0.5f;
			}
		} else if (dt == DataType::AUDIO) {
			points = tick_map (type);
		}

		if (dt == DataType::AUDIO && B > 0 && (type == MeterIEC1DIN || type == MeterIEC1NOR || type == MeterVU)) {
			/* the zone bar: DIN's 0 dB to -9 dB, Nordic's top to -12 dB, VU's -17 to -20 */
			int top = 0, bottom = 0;
			if (type == MeterIEC1DIN) {
				// Example with h 200: 0 dB is clamped to 1 and gives row 1, -9 dB gives about
				// 0.777 and row 45, so the bar is 44 pixels high.
				top = audio_row (std::min (1.f, deflection (type, 0.f)), h);
				bottom = audio_row (std::min (1.f, deflection (type, -9.f)), h);
			} else if (type == MeterIEC1NOR) {
				top = 0;
				// The constant is the Nordic deflection at -12 dB, 1.1111 - 0.2222. It must follow
				// if that law changes.
				bottom = audio_row (0.8888889f, h);
			} else {
				top = audio_row (std::min (1.f, deflection (type, -17.f)), h);
				bottom = audio_row (std::min (1.f, deflection (type, -20.f)), h);
			}
			cr->set_source_rgba (0.75, 0, 0, 0.75);
			cr->rectangle (X, top + 0.5, B, bottom - top);
			// Filled before the marks are drawn, so the ticks lie on top of the bar.
			cr->fill ();
		}

		for (auto const& p : points) {
			cr->set_line_width (p.second);
			if (dt == DataType::AUDIO) {
				// Called for its side effect too: it sets the colour the stroke below uses.
				float const d = scale_deflection (cr, mark, highlight, type, p.first);
				int const y = audio_row (d, h);
				// The half pixel puts the line on the centre of a pixel row; on a whole number it
				// would blur over two rows.
				cr->move_to (0, y + 0.5);
				cr->line_to (W, y + 0.5);
				cr->stroke ();
			} else {
				cr->set_source_rgb (mark.get_red_p (), mark.get_green_p (), mark.get_blue_p ());
				cr->arc (W / 2.0, midi_row (p.first, h) + 0.5, 1.0, 0, 2 * M_PI);
				cr->fill ();
			}
		}
	}
	return Cairo::SurfacePattern::create (surface);
}

Cairo::RefPtr<Cairo::SurfacePattern>
build_metric_pattern (Gtk::Widget* w, MeterType type, std::vector<DataType> const& types, int W, int H)
{
	std::string const name = w->get_name ();
	Side const side = side_of (name);
	// A name beginning "Mark" makes no difference to the labels: beside a meter they take the
	// theme colours, whatever the name's beginning.
	bool const styled = side != Alone || types.empty ();
	int const h = std::min (H, 1026);

	// The image has twice the widget's size each way, and the scale set on the context lets the
	// code below work in widget pixels. expose () halves it again when painting, so the two
	// factors must change together.
	Cairo::RefPtr<Cairo::ImageSurface> surface = Cairo::ImageSurface::create (Cairo::FORMAT_RGB24, std::max (2 * W, 1), std::max (2 * H, 1));
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (surface);
	cr->scale (2.0, 2.0);

	Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (w->get_pango_context ());
	Pango::FontDescription font = UIConfiguration::instance ().get_small_monospace_font ();
	Pango::FontDescription audio_font (font), midi_font (font), unit_font (font);
	audio_font.set_weight (Pango::WEIGHT_NORMAL);
	audio_font.set_size (8 * PANGO_SCALE);
	midi_font.set_weight (Pango::WEIGHT_ULTRALIGHT);
	midi_font.set_stretch (Pango::STRETCH_ULTRA_CONDENSED);
	midi_font.set_size (7 * PANGO_SCALE);
	unit_font.set_weight (Pango::WEIGHT_ULTRALIGHT);
	unit_font.set_stretch (Pango::STRETCH_ULTRA_CONDENSED);
	unit_font.set_size (6 * PANGO_SCALE);

	fill_scale_background (w, cr, W, H, styled, type);
	cr->set_line_width (1.0);
	uint32_t const highlight = UIConfiguration::instance ().color ("meterbridge peaklabel");

	// Set by the audio pass and read by the MIDI pass, so with both types audio has to come first
	// in the list. It picks the set of velocities that goes with the audio scale; 0 means that
	// MIDI labels are left out and the unit is written instead.
	int m = 1;
	Gdk::Color last;
	bool have_last = false;
	for (DataType const& dt : types) {
		Gdk::Color c;
		if (types.size () > 1 && dt == DataType::MIDI) {
			if (m == 0) {
				// With audio and MIDI on a K, Nordic or VU scale, the MIDI labels are skipped
				// before they can change the colour kept for the unit.
				continue;
			}
			c = w->get_style ()->get_fg (Gtk::STATE_ACTIVE);
		} else if (styled) {
			c = scale_mark_color (type);
		} else {
			c = w->get_style ()->get_fg (Gtk::STATE_NORMAL);
		}
		last = c;
		have_last = true;

		std::map<float, std::string> labels;
		if (dt == DataType::AUDIO) {
			layout->set_font_description (audio_font);
			if (type == MeterPeak0dB) {
				m = 4;
			}
			labels = label_map (type, types.size () == 1);
			if (is_k (type) || type == MeterIEC1NOR || type == MeterVU) {
				m = 0;
			} else if (type == MeterIEC1DIN) {
				m = 2;
			} else if (type == MeterIEC2BBC || type == MeterIEC2EBU) {
				m = 3;
			}
		} else if (dt == DataType::MIDI) {
			layout->set_font_description (midi_font);
			/* a vector: a braced list assigned to an initializer_list would
			 * not outlive its statement */
			std::vector<int> set;
			if (types.size () == 1) {
				set = { 0, 16, 32, 48, 64, 80, 96, 100, 112, 127 };
			} else if (m == 2) {
				set = { 0, 16, 40, 64, 112, 127 };
			} else if (m == 3) {
				set = { 0, 16, 56, 72, 112, 127 };
			} else if (m == 4) {
				set = { 0, 16, 48, 84, 100 };
			} else {
				set = { 0, 24, 48, 72, 127 };
			}
			for (int v : set) {
				labels[(float) v] = std::to_string (v);
			}
		}

		for (auto const& l : labels) {
			int y;
			bool centred;
			if (dt == DataType::MIDI) {
				y = std::min (h, h - (int) lrintf (h * l.first / 127.f) + 1);
				centred = false;
				cr->set_source_rgb (c.get_red_p (), c.get_green_p (), c.get_blue_p ());
			} else {
				float const d = scale_deflection (cr, c, highlight, type, l.first);
				y = audio_row (d, h);
				cr->set_line_width (1.0);
				// A short notch at the edge facing the meter; a scale standing alone has it on the
				// left.
				if (side == Left) {
					cr->move_to (W - 1.5, y + 0.5);
					cr->line_to (W, y + 0.5);
				} else {
					cr->move_to (0, y + 0.5);
					cr->line_to (1.5, y + 0.5);
				}
				cr->stroke ();
				// Audio labels beside a meter are centred, while others, and the MIDI labels, end
				// 3 pixels from the right edge.
				centred = styled;
			}
			layout->set_text (l.second);
			int tw, th;
			layout->get_pixel_size (tw, th);
			// Centres the text on its row, then keeps it inside the scale. With h 200 and text 10
			// high, row 1 gives -5, raised to 0, and row 200 gives 194, cut to 190. If the text is
			// higher than the scale, the outer maximum wins and it starts at 0.
			int top = std::max (0, std::min (h - th, y - th / 2 - 1));
			double const left = centred ? (W - tw) / 2.0 : W - tw - 3;
			cr->move_to (left, top);
			cr->set_line_width (0.12);
			// A thin black outline goes under the letters so that they stand out from the
			// background; the text itself is painted after it.
			cr->set_source_rgb (0, 0, 0);
			layout->add_to_cairo_context (cr);
			cr->stroke_preserve ();
			cr->set_line_width (1.0);
			if (dt == DataType::MIDI) {
				cr->set_source_rgb (c.get_red_p (), c.get_green_p (), c.get_blue_p ());
			} else {
				// The outline left the context black, so the mark's colour is set again; the
				// returned deflection is not needed.
				scale_deflection (cr, c, highlight, type, l.first);
			}
			layout->show_in_cairo_context (cr);
			// The outline's path was preserved by the stroke. Without this it would still be there
			// for the next notch and be stroked again with it.
			cr->begin_new_path ();
		}
	}

	// The unit is written where it has room: on a scale of one data type, or where the MIDI labels
	// gave way to it.
	if (!types.empty () && (m == 0 || types.size () == 1)) {
		layout->set_font_description (unit_font);
		std::string text;
		if (types.front () == DataType::AUDIO) {
			text = unit_text (type);
		} else if (types.front () == DataType::MIDI) {
			text = "mid";
		}
		layout->set_text (text);
		if (!styled) {
			Gdk::Color const fg = w->get_style ()->get_fg (Gtk::STATE_ACTIVE);
			cr->set_source_rgb (fg.get_red_p (), fg.get_green_p (), fg.get_blue_p ());
		} else if (have_last) {
			cr->set_source_rgb (last.get_red_p (), last.get_green_p (), last.get_blue_p ());
		}
		int tw = 0, th = 0;
		if (!text.empty ()) {
			layout->get_pixel_size (tw, th);
		}
		// At the bottom, in the corner away from the meter on a side scale's own terms:
		// right-aligned on a left scale, otherwise from the left.
		cr->move_to (side == Left ? W - tw - 2 : 2, h - th - 0.5);
		layout->show_in_cairo_context (cr);
	}
	return Cairo::SurfacePattern::create (surface);
}

bool
expose (GdkEventExpose* ev, MeterType type, std::vector<DataType> const& types, Gtk::Widget* w, bool metrics)
{
	// A widget that is not realized has no window to draw on; the expose still counts as handled.
	if (!w || !w->get_window ()) {
		return true;
	}
	int const W = w->get_allocation ().get_width ();
	int const H = w->get_allocation ().get_height ();
	Key const k { w->get_name (), (int) type, types_mask (types) };
	std::map<Key, Entry>& cache = metrics ? metric_cache () : tick_cache ();
	auto i = cache.find (k);
	// One size is kept for each key, so a resize replaces the old pattern and the cache does not
	// grow with it.
	if (i == cache.end () || i->second.width != W || i->second.height != H) {
		Entry e;
		e.pattern = metrics ? build_metric_pattern (w, type, types, W, H) : build_tick_pattern (w, type, types, W, H);
		e.width = W;
		e.height = H;
		i = cache.insert_or_assign (k, e).first;
	}
	Cairo::RefPtr<Cairo::Context> cr = w->get_window ()->create_cairo_context ();
	// Without an event the whole widget is painted.
	if (ev) {
		cr->rectangle (ev->area.x, ev->area.y, ev->area.width, ev->area.height);
		cr->clip ();
	}
	// A widget without a window of its own draws on its parent's, where its corner is at its
	// allocation and not at 0, 0.
	int const x0 = w->get_has_window () ? 0 : w->get_allocation ().get_x ();
	int const y0 = w->get_has_window () ? 0 : w->get_allocation ().get_y ();
	cr->translate (x0, y0);
	if (metrics) {
		cr->scale (0.5, 0.5);
		cairo_set_antialias (cr->cobj (), CAIRO_ANTIALIAS_BEST);
		// The source must be set after the scaling, since cairo fixes a pattern to the
		// transformation in force at that moment. The rectangle of twice the size then covers W by
		// H on the screen.
		cr->set_source (i->second.pattern);
		cr->rectangle (0, 0, 2 * W, 2 * H);
	} else {
		cr->set_source (i->second.pattern);
		cr->rectangle (0, 0, W, H);
	}
	cr->fill ();
	return true;
}

} // namespace

float
VelmorMeter::scale_deflection (MeterType t, float db)
{
	return deflection (t, db);
}

std::vector<std::pair<float, float>>
VelmorMeter::tick_list (MeterType t)
{
	std::map<float, float> const m = tick_map (t);
	return std::vector<std::pair<float, float>> (m.begin (), m.end ());
}

std::vector<std::pair<float, std::string>>
VelmorMeter::label_list (MeterType t, bool alone)
{
	std::map<float, std::string> const m = label_map (t, alone);
	return std::vector<std::pair<float, std::string>> (m.begin (), m.end ());
}

size_t
VelmorMeter::pattern_cache_size ()
{
	return tick_cache ().size () + metric_cache ().size ();
}

bool
VelmorMeter::meter_expose_metrics (GdkEventExpose* ev, MeterType type, std::vector<DataType> const& types, Gtk::Widget* w)
{
	return expose (ev, type, types, w, true);
}

bool
VelmorMeter::meter_expose_ticks (GdkEventExpose* ev, MeterType type, std::vector<DataType> const& types, Gtk::Widget* w)
{
	return expose (ev, type, types, w, false);
}

void
VelmorMeter::meter_clear_pattern_cache (int which)
{
	// A mask of 3 drops both side scales and keeps those standing alone. The iterator is taken
	// from erase (), as the one just erased is no longer valid.
	for (std::map<Key, Entry>* c : { &metric_cache (), &tick_cache () }) {
		for (auto i = c->begin (); i != c->end ();) {
			int bit;
			switch (side_of (i->first.name)) {
			case Right: bit = 2; break;
			case Left: bit = 1; break;
			default: bit = 4; break;
			}
			i = (which & bit) ? c->erase (i) : std::next (i);
		}
	}
	// Emitted after both caches are done, and even if nothing was dropped, so listeners that
	// redraw at once build from the new settings.
	RedrawMetrics ();
}

std::vector<std::pair<float, float>>
VelmorMeter::scale_marks (VELMOR::MeterType type)
{
	// Unlike the keys of tick_map (), these are the numbers as the scale prints them, with the K
	// types' zero at 0.
	std::vector<float> db;
	switch (type) {
	case VELMOR::MeterK20: db = { 0, -4, -8, -12, -16, -20, -24, -28, -32, -36, -40 }; break;
	case VELMOR::MeterK14: db = { 0, -4, -8, -14, -20, -24, -28, -34, -40 }; break;
	case VELMOR::MeterK12: db = { 0, -4, -8, -12, -16, -20, -24, -28, -32, -40 }; break;
	case VELMOR::MeterVU: db = { 3, 0, -3, -5, -7, -10, -20 }; break;
	case VELMOR::MeterIEC1DIN: db = { 5, 0, -5, -10, -20, -30, -40, -50 }; break;
	case VELMOR::MeterIEC1NOR: db = { 12, 6, 0, -6, -12, -18, -24, -30, -36, -42 }; break;
	case VELMOR::MeterIEC2BBC:
	case VELMOR::MeterIEC2EBU: db = { 12, 8, 4, 0, -4, -8, -12 }; break;
	default: db = { 0, -3, -6, -9, -12, -18, -24, -30, -40, -50, -60 }; break;
	}
	UIConfiguration& ui (UIConfiguration::instance ());
	std::vector<std::pair<float, float>> r;
	for (float d : db) {
		float level, peak;
		float x = d;
		/* K meters and the broadcast meters label their own zero */
		switch (type) {
		// Turns the printed number into dBFS for the law: K20's -4 becomes -24.
		case VELMOR::MeterK20: x = d - 20; break;
		case VELMOR::MeterK14: x = d - 14; break;
		case VELMOR::MeterK12: x = d - 12; break;
		default: break;
		}
		MeterLaw::deflection (type, x, x, (int) ui.get_meter_line_up_level (), (int) ui.get_meter_line_up_din (), (int) ui.get_meter_vu_standard (), level, peak);
		// Pairs the printed number, not the shifted one, with its place; the peak result is needed
		// just to complete the call.
		r.push_back (std::make_pair (d, level));
	}
	return r;
}

std::vector<VelmorMeter::LabelRow>
VelmorMeter::label_rows (std::vector<std::pair<float, float>> const& marks, int height, int text_height)
{
	std::vector<LabelRow> rows;
	/* from the top of the scale down; each label is centred on its mark and
	 * kept inside the scale */
	std::vector<std::pair<float, float>> down (marks);
	// Sorted from the top down. The stable sort keeps the given order for marks at the same place,
	// so the earlier one gets the label.
	std::stable_sort (down.begin (), down.end (), [] (std::pair<float, float> const& a, std::pair<float, float> const& b) { return a.second > b.second; });
	double next_free = -INFINITY;
	for (auto const& m : down) {
		// Example with height 100 and text 10: a mark at 1.0 gives top 0 and the next free row 10;
		// one at 0.95 also gives 0 and is dropped; one at 0.8 gives 14.5 and is kept.
		double const y = std::floor ((height - 1) * (1.0 - m.second)) + 0.5;
		double const top = std::max (0.0, std::min ((double) height - text_height, y - text_height / 2.0));
		if (top < next_free) {
			// A dropped label leaves next_free alone, so it takes no room from those below it.
			continue;
		}
		rows.push_back (LabelRow { m.first, top });
		next_free = top + text_height;
	}
	return rows;
}


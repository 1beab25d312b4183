/* The meter scales beside every level meter, read back as pixels: tick marks
 * at the rows of each type's law in the type's colours, the zone bars by the
 * scale's name, an empty scale for no data type, the line-up tick moving
 * with its option; the pattern caches and their clearing by side; the label
 * scales' stubs on the meter's side, their highlight, and the unit label
 * where it belongs. */

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/offscreenwindow.h>

#include "velmor/session/session.h"

#include "text/control_names.h"
#include "config/ui_config.h"
#include "strips/meters/velmor_meter.h"

#include "strips_test_env.h"

using namespace VELMOR;
using namespace StripsTest;

namespace {

uint32_t
theme_rgb (char const* name)
{
	return UIConfiguration::instance ().color (name) >> 8;
}

bool
close_to (uint32_t a, uint32_t b, int tol = 6)
{
	for (int s : { 16, 8, 0 }) {
		if (std::abs ((int) ((a >> s) & 0xff) - (int) ((b >> s) & 0xff)) > tol) {
			return false;
		}
	}
	return true;
}

/* a colour of `alpha` drawn over `bg` */
uint32_t
over (double r, double g, double b, double alpha, uint32_t bg)
{
	auto ch = [&] (double c, int s) { return (uint32_t) lrint (255 * (c * alpha) + ((bg >> s) & 0xff) * (1 - alpha)); };
	return (ch (r, 16) << 16) | (ch (g, 8) << 8) | ch (b, 0);
}

/* the row an audio mark of `db` is drawn on, on a scale `h` high */
int
row_of (MeterType t, float db, int h)
{
	int const hh = std::min (h, 1026);
	return std::max (1, hh - (int) floorf (VelmorMeter::scale_deflection (t, db) * hh));
}

class MeterScaleTest : public SessionFixture
{
protected:
	void SetUp () override
	{
		SessionFixture::SetUp ();
		_box.reset (new Gtk::HBox (false, 4));
		_window->add (*_box);
		VelmorMeter::meter_clear_pattern_cache (7);
	}
	void TearDown () override
	{
		_areas.clear ();
		_window->remove ();
		_box.reset ();
		VelmorMeter::meter_clear_pattern_cache (7);
		SessionFixture::TearDown ();
	}

	/* a scale widget named `name`, drawn as ticks or labels for the type and
	 * data types; shown with the window */
	Gtk::DrawingArea& scale (std::string const& name, MeterType type, std::vector<DataType> types, int w, int h, bool labels = false)
	{
		std::unique_ptr<Gtk::DrawingArea> a (new Gtk::DrawingArea);
		a->set_name (name);
		a->set_size_request (w, h);
		Gtk::DrawingArea* ap = a.get ();
		a->signal_expose_event ().connect ([ap, type, types, labels] (GdkEventExpose* ev) {
			return labels ? VelmorMeter::meter_expose_metrics (ev, type, types, ap) : VelmorMeter::meter_expose_ticks (ev, type, types, ap);
		});
		_box->pack_start (*a, false, false);
		_areas.push_back (std::move (a));
		show_window_with (*ap);
		run_until ([ap, w, h] { return ap->get_width () == w && ap->get_height () == h; });
		return *ap;
	}

	std::unique_ptr<Gtk::HBox> _box;
	std::vector<std::unique_ptr<Gtk::DrawingArea>> _areas;
};

} // namespace

/* K20's marks at the rows of its law: red from -16 dB up, yellow from -20,
 * green below, over the theme's background of a scale beside a meter */
TEST_F (MeterScaleTest, TicksStandAtTheirRowsInTheirColours)
{
	int const W = 12, H = 400;
	Pixels const p = grab (scale ("K20TicksLeft", MeterK20, { DataType::AUDIO }, W, H));
	ASSERT_EQ (p.height, H);
	uint32_t const bg = theme_rgb ("meterstrip dpm bg");
	struct Mark {
		float db;
		uint32_t rgb;
	} const marks[] = { { 0, 0xff0000 }, { -10, 0xff0000 }, { -14, 0xff0000 }, { -17, 0xcccc00 }, { -20, 0xcccc00 }, { -30, 0x00ff00 }, { -50, 0x00ff00 } };
	for (Mark const& m : marks) {
		int const y = row_of (MeterK20, m.db, H);
		EXPECT_TRUE (close_to (p.at (W / 2, y), m.rgb)) << m.db << " dB at row " << y << ": " << std::hex << p.at (W / 2, y);
	}
	/* between the marks, the background */
	int const between = (row_of (MeterK20, -40, H) + row_of (MeterK20, -50, H)) / 2;
	EXPECT_TRUE (close_to (p.at (W / 2, between), bg)) << std::hex << p.at (W / 2, between) << " against " << bg;
}

/* audio ticks, then MIDI's as dots in the middle in the style's active
 * foreground, over them; without MIDI no dots */
TEST_F (MeterScaleTest, MidiTicksAreDotsOverTheAudioTicks)
{
	int const W = 12, H = 254;
	int const row64 = std::min (H, H - (int) floorf (H * 64.f / 127.f) + 1);
	/* no audio tick near there */
	for (auto const& t : VelmorMeter::tick_list (MeterK20)) {
		ASSERT_GT (std::abs (row_of (MeterK20, t.first, H) - row64), 2) << t.first;
	}
	uint32_t const bg = theme_rgb ("meterstrip dpm bg");
	for (bool midi : { true, false }) {
		SCOPED_TRACE (midi ? "audio and MIDI" : "audio");
		std::vector<DataType> types = { DataType::AUDIO };
		if (midi) {
			types.push_back (DataType::MIDI);
		}
		Gtk::DrawingArea& a = scale (midi ? "DotsLeft" : "NoDotsLeft", MeterK20, types, W, H);
		Pixels const p = grab (a);
		Gdk::Color const fg = a.get_style ()->get_fg (Gtk::STATE_ACTIVE);
		uint32_t const dot = (fg.get_red () >> 8) << 16 | (fg.get_green () >> 8) << 8 | (fg.get_blue () >> 8);
		/* a dot of radius 1 lights the pixels round its centre, not the edges */
		bool lit = false;
		for (int y = row64 - 1; y <= row64 + 1; ++y) {
			for (int x = W / 2 - 1; x <= W / 2; ++x) {
				lit = lit || !close_to (p.at (x, y), bg, 40);
			}
		}
		EXPECT_EQ (lit, midi);
		EXPECT_TRUE (close_to (p.at (0, row64), bg)) << "a dot, not a line";
		if (midi) {
			/* the brightest pixel of the dot leans to the dot colour */
			uint32_t best = bg;
			int best_d = -1;
			for (int y = row64 - 1; y <= row64 + 1; ++y) {
				for (int x = W / 2 - 1; x <= W / 2; ++x) {
					int d = 0;
					for (int sh : { 16, 8, 0 }) {
						d += std::abs ((int) ((p.at (x, y) >> sh) & 0xff) - (int) ((bg >> sh) & 0xff));
					}
					if (d > best_d) {
						best_d = d;
						best = p.at (x, y);
					}
				}
			}
			EXPECT_TRUE (close_to (best, dot, 80)) << std::hex << best << " against " << dot;
		}
	}
}

/* a scale taller than 1026 pixels draws its marks within the top 1026 rows
 * and leaves the rest its background (drawn off the screen, as tall as no
 * screen is) */
TEST_F (MeterScaleTest, ATallScaleKeepsItsMarksInTheTop1026Rows)
{
	int const W = 12, H = 2000;
	Gtk::OffscreenWindow off;
	Gtk::DrawingArea a;
	a.set_name ("TallTicksLeft");
	a.set_size_request (W, H);
	a.signal_expose_event ().connect ([&a] (GdkEventExpose* ev) { return VelmorMeter::meter_expose_ticks (ev, MeterK20, { DataType::AUDIO }, &a); });
	off.add (a);
	off.show_all ();
	ASSERT_TRUE (run_until ([&a, H] { return a.get_mapped () && a.get_height () == H; }));
	a.queue_draw ();
	drain ();
	gdk_window_process_all_updates ();
	drain ();
	Glib::RefPtr<Gdk::Pixbuf> pb = off.get_pixbuf ();
	ASSERT_TRUE (pb);
	ASSERT_GE (pb->get_height (), H);
	auto at = [&pb] (int x, int y) {
		guint8 const* q = pb->get_pixels () + y * pb->get_rowstride () + x * pb->get_n_channels ();
		return (uint32_t) (q[0] << 16 | q[1] << 8 | q[2]);
	};
	uint32_t const bg = theme_rgb ("meterstrip dpm bg");
	/* the lowest mark (-60 dB) and the top one (0 dB) within the capped height */
	EXPECT_TRUE (close_to (at (W / 2, row_of (MeterK20, -60, H)), 0x00ff00)) << std::hex << at (W / 2, row_of (MeterK20, -60, H));
	EXPECT_TRUE (close_to (at (W / 2, row_of (MeterK20, 0, H)), 0xff0000));
	EXPECT_LE (row_of (MeterK20, -60, H), 1026);
	int drawn_below = 0;
	for (int y = 1027; y < H; ++y) {
		drawn_below += !close_to (at (W / 2, y), bg);
	}
	EXPECT_EQ (drawn_below, 0);
}

/* the zone bar of DIN from 0 dB to -9 dB, by the scale's name: at the meter's
 * side with "Bar" (theme colours) or "Mark" (the widget's style), across
 * the whole width for a scale alone, none without a prefix */
TEST_F (MeterScaleTest, ZoneBarsFollowTheScalesName)
{
	int const W = 12, H = 400;
	int const top = row_of (MeterIEC1DIN, 0, H), bottom = row_of (MeterIEC1DIN, -9, H);
	ASSERT_GT (bottom - top, 10);
	/* a row inside the bar that no tick is drawn on */
	std::vector<int> tick_rows;
	for (auto const& t : VelmorMeter::tick_list (MeterIEC1DIN)) {
		tick_rows.push_back (row_of (MeterIEC1DIN, t.first, H));
	}
	int y = -1;
	for (int r = top + 2; r < bottom - 1; ++r) {
		bool clear = true;
		for (int t : tick_rows) {
			clear = clear && std::abs (t - r) > 1;
		}
		if (clear) {
			y = r;
			break;
		}
	}
	ASSERT_GT (y, 0) << "a row of the bar without a tick";

	struct Case {
		char const* name;
		bool at_left, at_right; /* the bar at column 0, at column W - 1 */
		bool styled;
	} const cases[] = {
		{ "BarDinLeft", false, true, true },
		{ "BarDinRight", true, false, true },
		{ "DinLeft", false, false, true },
		{ "MarkDinLeft", false, true, false },
		{ "BarDin", true, true, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.name);
		Gtk::DrawingArea& a = scale (c.name, MeterIEC1DIN, { DataType::AUDIO }, W, H);
		Pixels const p = grab (a);
		Gdk::Color const style_bg = a.get_style ()->get_bg (Gtk::STATE_NORMAL);
		uint32_t const bg = c.styled ? theme_rgb ("meterstrip ppm bg") : ((style_bg.get_red () >> 8) << 16 | (style_bg.get_green () >> 8) << 8 | (style_bg.get_blue () >> 8));
		uint32_t const bar = over (0.75, 0, 0, 0.75, bg);
		EXPECT_TRUE (close_to (p.at (0, y), c.at_left ? bar : bg)) << std::hex << p.at (0, y);
		EXPECT_TRUE (close_to (p.at (W - 1, y), c.at_right ? bar : bg)) << std::hex << p.at (W - 1, y);
		EXPECT_TRUE (close_to (p.at (W / 2, y), c.at_left && c.at_right ? bar : bg)) << std::hex << p.at (W / 2, y);
		/* outside the bar's span, the background at the edge */
		int const below = bottom + 3;
		bool on_tick = false;
		for (int t : tick_rows) {
			on_tick = on_tick || std::abs (t - below) <= 1;
		}
		if (!on_tick) {
			EXPECT_TRUE (close_to (p.at (W - 1, below), bg)) << std::hex << p.at (W - 1, below);
		}
	}
}

/* no data type: the scale is its type's background only, ticks and labels
 * alike */
TEST_F (MeterScaleTest, AScaleForNoDataTypeIsItsBackgroundOnly)
{
	for (bool labels : { false, true }) {
		SCOPED_TRACE (labels ? "labels" : "ticks");
		for (MeterType t : { MeterK20, MeterVU, MeterPeak }) {
			std::string const n = std::string (labels ? "EmptyLabels" : "EmptyTicks") + std::to_string ((int) t);
			Pixels const p = grab (scale (n, t, {}, 20, 200, labels));
			uint32_t const bg = p.at (0, 0);
			int differing = 0;
			for (uint32_t px : p.rgb) {
				differing += px != bg;
			}
			EXPECT_EQ (differing, 0) << "type " << t;
			if (t == MeterK20) {
				EXPECT_TRUE (close_to (bg, theme_rgb ("meterstrip dpm bg")));
			} else if (t == MeterVU) {
				EXPECT_TRUE (close_to (bg, theme_rgb ("meterstrip vu bg")));
			}
		}
	}
}

/* "Peak (0dBFS)" marks its line-up at -24 dB for the first line-up level
 * and at -25 dB for the others, once the caches are cleared */
TEST_F (MeterScaleTest, TheLineUpTickFollowsItsOption)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	MeterLineUp const saved = ui.get_meter_line_up_level ();
	int const W = 12, H = 600;
	int const r24 = row_of (MeterPeak0dB, -24, H), r25 = row_of (MeterPeak0dB, -25, H);
	ASSERT_GT (r25 - r24, 3);
	uint32_t const mark = theme_rgb ("meterstrip dpm fg");
	for (MeterLineUp l : { MeteringLineUp24, MeteringLineUp18, MeteringLineUp24 }) {
		SCOPED_TRACE ((int) l);
		ui.set_meter_line_up_level (l);
		VelmorMeter::meter_clear_pattern_cache (7);
		Gtk::DrawingArea& a = scale ("LineUpLeft", MeterPeak0dB, { DataType::AUDIO }, W, H);
		a.queue_draw ();
		Pixels const p = grab (a);
		bool const at24 = l == MeteringLineUp24;
		EXPECT_EQ (close_to (p.at (W / 2, r24), mark), at24) << std::hex << p.at (W / 2, r24);
		EXPECT_EQ (close_to (p.at (W / 2, r25), mark), !at24) << std::hex << p.at (W / 2, r25);
		_box->remove (a);
		_areas.pop_back ();
	}
	ui.set_meter_line_up_level (saved);
}

/* one pattern per name, type and data types; clearing takes the scales of
 * the sides asked for and always asks every scale to redraw. Two scales of
 * one key but different heights each show their own rows. */
TEST_F (MeterScaleTest, PatternCachesAndTheirClearing)
{
	int redraws = 0;
	ZELT::ScopedConnection c;
	VelmorMeter::RedrawMetrics.connect_same_thread (c, [&redraws] () { ++redraws; });
	ASSERT_EQ (VelmorMeter::pattern_cache_size (), 0u);
	scale ("CacheLeft", MeterK20, { DataType::AUDIO }, 10, 200);
	scale ("CacheRight", MeterK20, { DataType::AUDIO }, 10, 200);
	scale ("Cache", MeterK20, { DataType::AUDIO }, 10, 200);
	scale ("CacheLeft", MeterK20, { DataType::AUDIO }, 30, 200, true);
	ASSERT_EQ (VelmorMeter::pattern_cache_size (), 4u);
	/* the same key again (data types in another order count alike) */
	scale ("CacheRight", MeterK20, { DataType::AUDIO, DataType::AUDIO }, 10, 200);
	EXPECT_EQ (VelmorMeter::pattern_cache_size (), 4u);

	struct Step {
		int which;
		size_t left;
	} const steps[] = { { 4, 3 }, { 1, 1 }, { 4, 1 }, { 2, 0 } };
	for (Step const& s : steps) {
		SCOPED_TRACE (s.which);
		int const before = redraws;
		VelmorMeter::meter_clear_pattern_cache (s.which);
		EXPECT_EQ (VelmorMeter::pattern_cache_size (), s.left);
		EXPECT_EQ (redraws, before + 1);
	}

	/* a short and a tall scale of one key */
	Pixels const shorter = grab (scale ("TwinLeft", MeterK20, { DataType::AUDIO }, 10, 200));
	Pixels const taller = grab (scale ("TwinLeft", MeterK20, { DataType::AUDIO }, 10, 400));
	EXPECT_TRUE (close_to (shorter.at (5, row_of (MeterK20, -10, 200)), 0xff0000));
	EXPECT_TRUE (close_to (taller.at (5, row_of (MeterK20, -10, 400)), 0xff0000)) << "the tall scale's own row";
	EXPECT_TRUE (close_to (taller.at (5, row_of (MeterK20, -30, 400)), 0x00ff00));
}

/* the labels' stubs stand on the meter's side, DIN's "0" (-9 dB) in the
 * highlight colour and the others in the type's mark colour */
TEST_F (MeterScaleTest, LabelStubsStandOnTheMetersSide)
{
	int const W = 30, H = 400;
	uint32_t const hl = theme_rgb ("meterbridge peaklabel");
	uint32_t const mark = theme_rgb ("meterstrip ppm fg");
	int const r0 = row_of (MeterIEC1DIN, -9, H), r10 = row_of (MeterIEC1DIN, -19, H);
	for (char const* name : { "StubsLeft", "StubsRight" }) {
		SCOPED_TRACE (name);
		bool const left = std::string (name) == "StubsLeft";
		Pixels const p = grab (scale (name, MeterIEC1DIN, { DataType::AUDIO }, W, H, true));
		int const edge = left ? W - 1 : 0;
		int const far = left ? 0 : W - 1;
		EXPECT_TRUE (close_to (p.at (edge, r0), hl, 12)) << std::hex << p.at (edge, r0);
		EXPECT_TRUE (close_to (p.at (edge, r10), mark, 12)) << std::hex << p.at (edge, r10);
		EXPECT_FALSE (close_to (p.at (far, r0), hl, 12)) << "no stub on the far side";
	}
}

/* every type's labels, read from their stubs at the meter's edge of a label
 * scale standing alone beside its meter: a stub at each labelled level and
 * none half-way between two */
TEST_F (MeterScaleTest, EachTypeLabelsItsLevels)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	MeterLineUp const saved = ui.get_meter_line_up_level ();
	ui.set_meter_line_up_level (MeteringLineUp24);
	int const W = 30, H = 800;
	struct Case {
		MeterType type;
		std::vector<float> levels;
	} const cases[] = {
		{ MeterK20, { -60, -50, -40, -30, -26, -23, -20, -17, -14, -10, -5, 0 } },
		{ MeterK14, { -54, -44, -34, -24, -20, -17, -14, -11, -8, -4, 0 } },
		{ MeterK12, { -52, -42, -32, -22, -18, -15, -12, -9, -6, -3, 0 } },
		{ MeterIEC1DIN, { -59, -39, -29, -19, -14, -9, -4 } },
		{ MeterIEC1NOR, { -54, -48, -42, -36, -30, -24, -18, -12, -9 } },
		{ MeterIEC2BBC, { -30, -26, -22, -18, -14, -10, -6 } },
		{ MeterIEC2EBU, { -30, -26, -22, -18, -14, -10, -6 } },
		{ MeterVU, { -40, -30, -27, -25, -23, -22, -21, -20, -19, -18, -17 } },
		{ MeterPeak0dB, { -50, -40, -30, -24, -20, -18, -15, -10, -5, -3, 0 } },
		{ MeterPeak, { -50, -40, -30, -24, -20, -18, -15, -10, -5, -3, 0, 3 } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (ControlNames::meter_type_string (c.type));
		std::string const name = "Levels" + std::to_string ((int) c.type) + "Left";
		Pixels const p = grab (scale (name, c.type, { DataType::AUDIO }, W, H, true));
		/* the background: the most common colour of the edge column */
		std::map<uint32_t, int> counts;
		for (int y = 0; y < H; ++y) {
			++counts[p.at (W - 1, y)];
		}
		uint32_t bg = 0;
		int most = 0;
		for (auto const& k : counts) {
			if (k.second > most) {
				most = k.second;
				bg = k.first;
			}
		}
		std::vector<int> rows;
		for (float l : c.levels) {
			int const y = row_of (c.type, l, H);
			rows.push_back (y);
			EXPECT_FALSE (close_to (p.at (W - 1, y), bg, 16)) << "no stub at " << l << " dB (row " << y << ")";
		}
		std::sort (rows.begin (), rows.end ());
		for (size_t i = 1; i < rows.size (); ++i) {
			if (rows[i] - rows[i - 1] >= 6) {
				int const mid = (rows[i] + rows[i - 1]) / 2;
				EXPECT_TRUE (close_to (p.at (W - 1, mid), bg, 16)) << "a stub at row " << mid << " between two labels";
			}
		}
	}
	ui.set_meter_line_up_level (saved);
}

/* which labels a scale has, read from their stubs at the meter's edge:
 * "Peak (0dBFS)" alone also labels -15 dB and its line-up (-24 dB for the
 * first line-up level, -25 dB for the others); beside MIDI it labels
 * neither */
TEST_F (MeterScaleTest, ThePeakScalesLabelsByLineUpAndDataTypes)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	MeterLineUp const saved = ui.get_meter_line_up_level ();
	int const W = 30, H = 600;
	uint32_t const mark = theme_rgb ("meterstrip dpm fg");
	struct Case {
		char const* name;
		MeterLineUp lineup;
		std::vector<DataType> types;
		bool at15, at24, at25;
	} const cases[] = {
		{ "PeakAloneLeft", MeteringLineUp24, { DataType::AUDIO }, true, true, false },
		{ "PeakAloneOtherLeft", MeteringLineUp18, { DataType::AUDIO }, true, false, true },
		{ "PeakMidiLeft", MeteringLineUp24, { DataType::AUDIO, DataType::MIDI }, false, false, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.name);
		ui.set_meter_line_up_level (c.lineup);
		VelmorMeter::meter_clear_pattern_cache (7);
		Pixels const p = grab (scale (c.name, MeterPeak0dB, c.types, W, H, true));
		EXPECT_EQ (close_to (p.at (W - 1, row_of (MeterPeak0dB, -15, H)), mark, 12), c.at15);
		EXPECT_EQ (close_to (p.at (W - 1, row_of (MeterPeak0dB, -24, H)), mark, 12), c.at24);
		EXPECT_EQ (close_to (p.at (W - 1, row_of (MeterPeak0dB, -25, H)), mark, 12), c.at25);
		/* labelled either way */
		EXPECT_TRUE (close_to (p.at (W - 1, row_of (MeterPeak0dB, -18, H)), mark, 12));
	}
	ui.set_meter_line_up_level (saved);
}

/* MIDI's velocity labels beside audio ones, by what the audio type leaves
 * room for: set 2 after DIN (64 labelled), set 1 after the +6 dB peak types
 * (72, not 64), set 4 after "Peak (0dBFS)" (84, not 72), none after K20; alone,
 * its own set (64, not 72). Read right of the middle, where MIDI's labels
 * stand (right-aligned) and the audio ones (centred) do not reach. */
TEST_F (MeterScaleTest, MidiLabelSetsFollowTheAudioType)
{
	int const W = 40, H = 800;
	struct Case {
		char const* name;
		MeterType type;
		std::vector<DataType> types;
		std::vector<std::pair<int, bool>> velocities; /* labelled or not */
	} const cases[] = {
		{ "SetDinRight", MeterIEC1DIN, { DataType::AUDIO, DataType::MIDI }, { { 64, true }, { 72, false } } },
		{ "SetPeakRight", MeterPeak, { DataType::AUDIO, DataType::MIDI }, { { 64, false }, { 72, true } } },
		{ "SetPeak0Right", MeterPeak0dB, { DataType::AUDIO, DataType::MIDI }, { { 72, false }, { 84, true } } },
		{ "SetK20Right", MeterK20, { DataType::AUDIO, DataType::MIDI }, { { 64, false }, { 72, false } } },
		{ "SetAloneRight", MeterPeak, { DataType::MIDI }, { { 64, true }, { 72, false } } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.name);
		Pixels const p = grab (scale (c.name, c.type, c.types, W, H, true));
		uint32_t const bg = p.at (W - 1, H / 2 + 37);
		for (auto const& v : c.velocities) {
			int const y = std::min (H, H - (int) lrintf (H * v.first / 127.f) + 1);
			int drawn = 0;
			for (int r = std::max (0, y - 4); r <= std::min (H - 1, y + 4); ++r) {
				for (int x = W / 2 + 2; x < W - 1; ++x) {
					drawn += !close_to (p.at (x, r), bg, 24);
				}
			}
			EXPECT_EQ (drawn > 0, v.second) << "velocity " << v.first << " (row " << y << "): " << drawn << " pixels";
		}
	}
}

/* the unit label at the bottom: with one data type, or after a type whose
 * labels leave no room for MIDI's; never for no data type. (After DIN with
 * MIDI there is none either, but MIDI's "0" stands at the bottom there, as
 * wide as the display's font makes it.) */
TEST_F (MeterScaleTest, TheUnitLabelWhereItBelongs)
{
	int const W = 30, H = 400;
	struct Case {
		char const* name;
		MeterType type;
		std::vector<DataType> types;
		bool unit;
	} const cases[] = {
		{ "UnitK20Right", MeterK20, { DataType::AUDIO }, true },
		{ "UnitK20MidiRight", MeterK20, { DataType::AUDIO, DataType::MIDI }, true },
		{ "UnitMidiRight", MeterPeak, { DataType::MIDI }, true },
		{ "UnitNoneRight", MeterK20, {}, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.name);
		Pixels const p = grab (scale (c.name, c.type, c.types, W, H, true));
		std::map<uint32_t, int> counts;
		for (uint32_t px : p.rgb) {
			++counts[px];
		}
		uint32_t bg = 0;
		int most = 0;
		for (auto const& k : counts) {
			if (k.second > most) {
				most = k.second;
				bg = k.first;
			}
		}
		/* the unit label stands at x 2 of a scale right of its meter */
		int drawn = 0;
		for (int y = H - 7; y < H; ++y) {
			for (int x = 2; x < W / 3; ++x) {
				drawn += !close_to (p.at (x, y), bg, 24);
			}
		}
		EXPECT_EQ (drawn > 0, c.unit) << drawn << " pixels drawn";
	}
}

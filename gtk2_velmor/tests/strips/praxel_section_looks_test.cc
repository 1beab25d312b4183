/* What the console sections draw into their cached backgrounds: the legends
 * and scales (read back as the texts drawn and where), the signs and lines
 * (read back as pixels, with a theme whose lineart is white on a blue
 * panel and no textures), the narrow look without the background, the
 * collapsed titles and the surround section's automation modes. */

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>

#include <glib.h>
#include <libintl.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include "velmor/control/automation_control.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

#include "config/ui_config.h"
#include "text/i18n.h"
#include "mixer/sections/praxel_bus_section.h"
#include "mixer/sections/praxel_comp.h"
#include "mixer/sections/praxel_comp_qurn.h"
#include "mixer/sections/praxel_deesser.h"
#include "mixer/sections/praxel_denoiser.h"
#include "mixer/sections/praxel_eq_k7w.h"
#include "mixer/sections/praxel_eq_qurn.h"
#include "mixer/sections/praxel_gate.h"
#include "mixer/sections/praxel_gate_qurn.h"
#include "mixer/sections/praxel_k_meter.h"
#include "mixer/sections/praxel_monitor_strip.h"
#include "mixer/sections/praxel_srnd.h"
#include "mixer/sections/praxel_surround_master.h"
#include "mixer/sections/praxel_strip_fader.h"
#include "mixer/sections/praxel_strip_panner.h"
#include "strips/console/praxel_fader.h"
#include "strips/console/praxel_mode_selector.h"
#include "strips/console/praxel_toggles.h"
#include "strips/console/praxel_widget.h"

#include "../common/test_support.h"
#include "strips_test_env.h"

using namespace VELMOR;
using namespace StripsTest;

namespace {

typedef PraxelSection::DrawnLegend Legend;

class PraxelSectionLooksTest : public StripRowFixture
{
protected:
	void SetUp () override
	{
		StripRowFixture::SetUp ();
		UIConfiguration& ui (UIConfiguration::instance ());
		/* white line art on a blue panel, green borders, a red puddle, on
		 * black; no textures, lines and puddle opaque */
		for (int t = 1; t <= 11; ++t) {
			set_color (PraxelWidget::strip_color_name (t, "fill"), "alert:blue", 0x0000ffff);
			set_color (PraxelWidget::strip_color_name (t, "lineart"), "alert:violet", 0xffffffff);
			set_color (PraxelWidget::strip_color_name (t, "border"), "alert:green", 0x00ff00ff);
		}
		set_color ("praxel strip bg", "alert:orange", 0x000000ff);
		set_color ("praxel puddle: fill", "alert:red", 0xff0000ff);
		for (char const* m : { "strip texture alpha", "strip scratch alpha" }) {
			ui.set_modifier (m, "= alpha:0");
		}
		for (char const* m : { "strip border alpha", "strip puddle alpha" }) {
			ui.set_modifier (m, "= alpha:1");
		}
		_track = add_tracks (1)[0];
	}
	void TearDown () override
	{
		/* the theme as every other test has it */
		UIConfiguration::instance ().load_color_theme (false);
		SessionFixture::TearDown ();
	}
	/* the name (a colour or an alias) shows c, through the colour `base` */
	static void set_color (std::string const& name, std::string const& base, uint32_t c)
	{
		UIConfiguration& ui (UIConfiguration::instance ());
		ui.set_color (base, c);
		ui.set_alias (name, base);
		ui.set_color (name, c);
		ASSERT_EQ (ui.color (name), c) << name;
	}

	template <typename C>
	C& show (C* c)
	{
		_box->pack_start (*Gtk::manage (c), false, false);
		show_window_with (*c);
		return *c;
	}

	/* the section's background at the natural frame (104 × 267) */
	Cairo::RefPtr<Cairo::ImageSurface> draw (PraxelSectionCanvas& c, std::shared_ptr<Route> r)
	{
		c.bind (r, true);
		drain ();
		c.section ()->scale_strip_to (104, 267, true);
		Cairo::RefPtr<Cairo::ImageSurface> s = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, 104, 267);
		Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (s);
		c.section ()->render_bg (cr, false, false);
		s->flush ();
		return s;
	}

	static void rgb (Cairo::RefPtr<Cairo::ImageSurface> const& s, int x, int y, int& r, int& g, int& b)
	{
		uint32_t const p = *reinterpret_cast<uint32_t const*> (s->get_data () + y * s->get_stride () + 4 * x);
		r = (p >> 16) & 0xff;
		g = (p >> 8) & 0xff;
		b = p & 0xff;
	}
	/* pixels of white line art in the box [x0, x1] × [y0, y1] */
	static int ink (Cairo::RefPtr<Cairo::ImageSurface> const& s, int x0, int y0, int x1, int y1)
	{
		int n = 0;
		for (int y = y0; y <= y1; ++y) {
			for (int x = x0; x <= x1; ++x) {
				int r, g, b;
				rgb (s, x, y, r, g, b);
				n += r > 40 && g > 40;
			}
		}
		return n;
	}
	template <typename P>
	static int count (Cairo::RefPtr<Cairo::ImageSurface> const& s, int x0, int y0, int x1, int y1, P pred)
	{
		int n = 0;
		for (int y = y0; y <= y1; ++y) {
			for (int x = x0; x <= x1; ++x) {
				int r, g, b;
				rgb (s, x, y, r, g, b);
				n += pred (r, g, b);
			}
		}
		return n;
	}

	static Legend const* find (std::vector<Legend> const& l, std::string const& text)
	{
		auto i = std::find_if (l.begin (), l.end (), [&] (Legend const& d) { return d.text == text; });
		return i == l.end () ? nullptr : &*i;
	}
	static std::string texts (std::vector<Legend> const& l)
	{
		std::string t;
		for (Legend const& d : l) {
			t += "[" + d.text + "]";
		}
		return t;
	}

	struct Place {
		char const* text;
		double x;      /* left edge, right edge or centre, by `how` */
		double y;      /* top, bottom or centre, by `how` */
		char const* how; /* "lt" left/top, "rt" right/top, "ct" centred/top, "lb", "cb", "rc": right/centred, "cc" */
	};
	static bool at (Legend const& d, Place const& p)
	{
		bool ok = true;
		switch (p.how[0]) {
		case 'l': ok = d.x == floor (p.x); break;
		case 'r': ok = d.x + d.width == floor (p.x); break;
		case 'c': ok = d.x == floor (p.x - d.width / 2.0); break;
		}
		switch (p.how[1]) {
		case 't': ok = ok && d.y == floor (p.y); break;
		case 'b': ok = ok && d.y == floor (p.y - d.height); break;
		case 'c': ok = ok && d.y == floor (p.y - d.height / 2.0); break;
		}
		return ok;
	}
	/* each text is drawn at its place (a text drawn twice: once there) */
	static void expect_places (std::vector<Legend> const& l, std::vector<Place> const& places)
	{
		for (Place const& p : places) {
			std::string seen;
			bool found = false;
			for (Legend const& d : l) {
				if (d.text == p.text) {
					found = found || at (d, p);
					seen += " (" + std::to_string ((int) d.x) + ", " + std::to_string ((int) d.y) + ") " + std::to_string (d.width) + " x " + std::to_string (d.height);
				}
			}
			EXPECT_TRUE (found) << "\"" << p.text << "\" at " << p.x << ", " << p.y << " (" << p.how << "); drawn at:" << (seen.empty () ? " nowhere, among " + texts (l) : seen);
		}
	}
	static void expect_none (std::vector<Legend> const& l, std::vector<char const*> const& gone)
	{
		for (char const* t : gone) {
			EXPECT_EQ (find (l, t), nullptr) << t << " is not drawn";
		}
	}

	std::shared_ptr<Route> _track;
};

TEST_F (PraxelSectionLooksTest, QurnEqDrawsItsSignsBandNamesAndFilterNames)
{
	PraxelEQQurnCanvas& c = show (new PraxelEQQurnCanvas);
	Cairo::RefPtr<Cairo::ImageSurface> s = draw (c, _track);
	std::vector<Legend> const& l = c.section ()->drawn_legends ();
	expect_places (l, {
		{ "EQ", 54, 146, "lt" },
		{ "<span letter_spacing=\"-136\">FILTERS</span>", 4, 41, "lt" },
		{ "HF", 4, 60, "lt" }, { "HM", 4, 92, "lt" }, { "LM", 4, 151, "lt" }, { "LF", 4, 213, "lt" },
		{ "LP", 9, 20, "lb" }, { "HP", 85, 28, "lb" },
	});
	expect_none (l, { "HMF", "LMF", "FILTERS" });

	struct Mark {
		char const* what;
		int x0, y0, x1, y1;
	} const marks[] = {
		{ "narrow Q peak, high-mid", 15, 140, 20, 144 },
		{ "wide Q bell, high-mid", 41, 139, 48, 144 },
		{ "narrow Q peak, low-mid", 15, 198, 20, 202 },
		{ "wide Q bell, low-mid", 41, 197, 48, 202 },
		{ "low-pass sign", 41, 5, 46, 7 },
		{ "high-pass sign", 62, 18, 67, 20 },
		{ "fork stem", 30, 148, 45, 150 },
		{ "fork to the mode switch", 51, 144, 53, 148 },
		{ "fork to the in switch", 51, 151, 53, 156 },
	};
	for (Mark const& m : marks) {
		EXPECT_GT (ink (s, m.x0, m.y0, m.x1, m.y1), 0) << m.what;
	}
}

TEST_F (PraxelSectionLooksTest, QurnCompressorDrawsItsTitleUnitsAndReductionScale)
{
	PraxelCompQurnCanvas& c = show (new PraxelCompQurnCanvas);
	draw (c, _track);
	std::vector<Legend> const& l = c.section ()->drawn_legends ();
	/* the scale's offset at u = 1: s = 10, o = floor (8) - 1 */
	expect_places (l, {
		{ "COMPRESSOR", 50, 4, "ct" },
		{ "MIX", 29, 8 + 35, "cb" },
		{ "<span letter_spacing=\"-500\">RATIO</span>", 29, 8 + 82, "cb" },
		{ "<span letter_spacing=\"-512\"> THRESH</span>", 71, 8 + 115, "cb" },
		{ "<span letter_spacing=\"0\">dB</span>", 71, 145, "ct" },
		{ "<span letter_spacing=\"0\">REL</span>", 29, 8 + 147, "cb" },
		{ "s", 29, 177, "ct" },
		{ "20", 87, 8 + 175 + 7, "cb" },
		{ "14", 87, 8 + 185 + 7, "cb" },
		{ "10", 87, 8 + 195 + 7, "cb" },
		{ "6", 87, 8 + 205 + 7, "cb" },
		{ "3", 87, 8 + 215 + 7, "cb" },
	});
	expect_none (l, { "RELEASE", "GR", "RATIO", "THRESH" });
	PraxelCompQurn* q = static_cast<PraxelCompQurn*> (c.section ());
	EXPECT_EQ (q->fast_attack->text, "<span letter_spacing=\"-512\">FST ATTK</span>");
}

TEST_F (PraxelSectionLooksTest, GateDrawsItsLinesBracketAndBothScales)
{
	PraxelGateCanvas& c = show (new PraxelGateCanvas);
	Cairo::RefPtr<Cairo::ImageSurface> s = draw (c, _track);
	std::vector<Legend> const& l = c.section ()->drawn_legends ();
	/* step 7 at u = 1; the reduction scale's centres from floor (15 + 2.1) */
	expect_places (l, {
		{ " 0", 9, 5, "lt" }, { "15", 9, 24, "lt" }, { "30", 9, 43, "lt" }, { "45", 9, 63, "lt" }, { "60", 9, 83, "lt" },
		{ "-2", 97, 17, "rc" }, { "-6", 97, 17 + 17.5, "rc" }, { "24", 97, 17 + 35, "rc" },
		{ "Depth", 77, 82, "ct" }, { "Attk", 29, 135, "ct" }, { "Rels", 77, 128, "ct" },
	});
	expect_none (l, { "20", "40", "Filt" });

	struct Mark {
		char const* what;
		int x0, y0, x1, y1;
		bool inked;
	} const marks[] = {
		{ "polyline down the middle", 51, 160, 53, 180, true },
		{ "polyline along the bottom", 60, 222, 90, 224, true },
		{ "shape under the threshold", 10, 104, 40, 106, true },
		{ "shape under the release", 10, 150, 40, 152, true },
		{ "bracket of the mode knobs", 6, 195, 8, 210, true },
		{ "nothing where the shape used to be", 10, 99, 15, 101, false },
	};
	for (Mark const& m : marks) {
		EXPECT_EQ (ink (s, m.x0, m.y0, m.x1, m.y1) > 0, m.inked) << m.what;
	}
}

/* the reduction scale ends where the section's margin begins, whatever
 * its texts' widths; the master's legends move up with its shorter panel */
TEST_F (PraxelSectionLooksTest, OskerlCompressorPlacesItsScalesByTheirSize)
{
	PraxelCompCanvas& c = show (new PraxelCompCanvas);
	EXPECT_EQ (c.section ()->title (), "Oskerl Comp") << "the collapsed look's title names the style";
	draw (c, _track);
	/* X = floor (104 - 7); the centres from floor (15 + 2.1) by 17.5 */
	expect_places (c.section ()->drawn_legends (), {
		{ " 0", 9, 7, "lt" }, { "40", 9, 103, "lt" },
		{ "24", 97, 17, "rc" }, { "-6", 97, 17 + 17.5, "rc" }, { "-2", 97, 17 + 35, "rc" },
		{ "Ratio", 77, 104, "ct" }, { "Attk", 28, 165, "ct" }, { "Rels", 77, 154, "ct" }, { "Emph", 75, 203, "ct" }, { "Gain", 29, 211, "ct" },
	});
	draw (c, _session->master_out ());
	expect_places (c.section ()->drawn_legends (), {
		{ "Thresh", 27, 112 - 74, "ct" }, { "Ratio", 77, 104 - 74, "ct" }, { "Gain", 29, 211 - 74, "ct" },
	});
}

/* The fader section's reduction scales stand centred on their lamps' rows
 * (n = 7 at scale 1, rows 0.75 n high) and the DS and DN letters end on
 * their lamps, all by the text's measured height. */
TEST_F (PraxelSectionLooksTest, FaderScalesSitOnTheirLampRows)
{
	PraxelStripFaderCanvas& c = show (new PraxelStripFaderCanvas (false));
	draw (c, _track);
	double const row = 0.75 * 7 / 2;
	expect_places (c.section ()->drawn_legends (), {
		{ "Trim", 27, 60, "ct" }, { "Drive", 82, 59, "ct" }, { "RTA", 82, 237, "ct" },
		{ "Comp", 80, 120, "ct" }, { "Gate", 80, 134, "ct" },
		{ "24", 83, 78 + row, "lc" }, { "-6", 83, 78 + 17.5 + row, "lc" }, { "-2", 83, 78 + 35 + row, "lc" },
		{ "-2", 83, 151 + row, "lc" }, { "-6", 83, 151 + 17.5 + row, "lc" }, { "24", 83, 151 + 35 + row, "lc" },
		{ "DS", 83, 209, "lb" }, { "DN", 83, 219, "lb" },
	});
	/* the master has neither a gate row nor the lamps' letters */
	draw (c, _session->master_out ());
	std::vector<Legend> const& m = c.section ()->drawn_legends ();
	expect_none (m, { "Drive", "Gate", "DS", "DN" });
	EXPECT_EQ (std::count_if (m.begin (), m.end (), [] (Legend const& d) { return d.text == "24"; }), 1) << texts (m);
	expect_places (m, { { "RTA", 82, 237, "ct" }, { "24", 83, 78 + row, "lc" } });
}

/* While it lives, the program's texts are looked up in a catalogue of
 * the given translations, in a language of its own ("xx"); the language,
 * locale and catalogue folder the process had come back after. */
class ScopedCatalogue
{
public:
	explicit ScopedCatalogue (std::map<std::string, std::string> texts)
	{
		texts[""] = "Content-Type: text/plain; charset=UTF-8\n";
		const std::string folder = _dir.path + "/xx/LC_MESSAGES";
		g_mkdir_with_parents (folder.c_str (), 0700);
		std::ofstream (folder + "/" GTK_VELMOR_TEXT_DOMAIN ".mo", std::ios::binary) << mo_bytes (texts);
		const char* l = std::setlocale (LC_MESSAGES, nullptr);
		_locale = l ? l : "C";
		const char* lang = g_getenv ("LANGUAGE");
		_had_language = lang;
		_language = lang ? lang : "";
		const char* bound = bindtextdomain (GTK_VELMOR_TEXT_DOMAIN, nullptr);
		_bound = bound ? bound : "";
		/* a locale other than "C", which would ignore the language asked for */
		std::setlocale (LC_MESSAGES, "C.UTF-8");
		g_setenv ("LANGUAGE", "xx", 1);
		bindtextdomain (GTK_VELMOR_TEXT_DOMAIN, _dir.path.c_str ());
	}
	~ScopedCatalogue ()
	{
		if (_had_language) {
			g_setenv ("LANGUAGE", _language.c_str (), 1);
		} else {
			g_unsetenv ("LANGUAGE");
		}
		std::setlocale (LC_MESSAGES, _locale.c_str ());
		bindtextdomain (GTK_VELMOR_TEXT_DOMAIN, _bound.c_str ());
	}

private:
	/* a compiled catalogue: its header, the two tables of lengths and
	 * offsets (the texts in sorted order), no hash table, then the texts */
	static std::string mo_bytes (std::map<std::string, std::string> const& texts)
	{
		std::string out;
		auto u32 = [&out] (uint32_t v) {
			for (int i = 0; i < 4; ++i) {
				out.push_back ((char) ((v >> (8 * i)) & 0xff));
			}
		};
		const uint32_t n = texts.size (), originals = 28, translations = originals + 8 * n, strings = translations + 8 * n;
		std::string blob;
		std::vector<std::pair<uint32_t, uint32_t>> o, t;
		for (auto const& e : texts) {
			o.push_back ({ (uint32_t) e.first.size (), strings + (uint32_t) blob.size () });
			blob += e.first + '\0';
		}
		for (auto const& e : texts) {
			t.push_back ({ (uint32_t) e.second.size (), strings + (uint32_t) blob.size () });
			blob += e.second + '\0';
		}
		for (uint32_t v : { 0x950412deu, 0u, n, originals, translations, 0u, strings }) {
			u32 (v);
		}
		for (auto const& p : o) {
			u32 (p.first);
			u32 (p.second);
		}
		for (auto const& p : t) {
			u32 (p.first);
			u32 (p.second);
		}
		return out + blob;
	}

	/* the catalogue's folder, gone with everything in it after the rest */
	test_support::TempDir _dir { "praxel-catalogue" };
	std::string _locale, _language, _bound;
	bool _had_language;
};

/* The legends drawn on the sections' backgrounds are the console's own
 * marks and read the same in every language (a longer text would not fit
 * its place); what the program says in words, a tooltip, is translated. */
TEST_F (PraxelSectionLooksTest, BackgroundLegendsReadTheSameInEveryLanguage)
{
	ScopedCatalogue cat ({ { "Trim", "Pegelanpassung" }, { "RTA", "Analysator" }, { "Comp", "Kompressor" }, { "Limiter", "Begrenzer" }, { "Input Trim", "Eingangspegel" } });
	ASSERT_STREQ (_("Input Trim"), "Eingangspegel") << "the catalogue is used";

	PraxelStripFaderCanvas& f = show (new PraxelStripFaderCanvas (false));
	draw (f, _track);
	std::vector<Legend> const& fl = f.section ()->drawn_legends ();
	for (char const* t : { "Trim", "RTA", "Comp" }) {
		EXPECT_NE (find (fl, t), nullptr) << t << " in " << texts (fl);
	}
	expect_none (fl, { "Pegelanpassung", "Analysator", "Kompressor" });

	PraxelStripPannerCanvas& p = show (new PraxelStripPannerCanvas);
	p.bind (_session->master_out (), true);
	drain ();
	p.section ()->scale_strip_to (104, 42, true);
	Cairo::RefPtr<Cairo::ImageSurface> img = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, 104, 42);
	p.section ()->render_bg (Cairo::Context::create (img), false, false);
	std::vector<Legend> const& pl = p.section ()->drawn_legends ();
	EXPECT_NE (find (pl, "Limiter"), nullptr) << texts (pl);
	expect_none (pl, { "Begrenzer" });
}

/* The panner section is a short block: fat, its panel keeps the strip
 * colour down to its bottom edge (the taller sections darken there); on the
 * master its "Limiter" ends 3 units above the bottom, centred. */
TEST_F (PraxelSectionLooksTest, PannerKeepsItsColourFatAndCentresTheLimiterLegend)
{
	PraxelStripPannerCanvas& c = show (new PraxelStripPannerCanvas);
	struct Case {
		char const* name;
		bool fat;
		float s;
	} const cases[] = { { "thin", false, 1.f }, { "fat", true, 1.4f } };
	for (Case const& k : cases) {
		SCOPED_TRACE (k.name);
		c.set_fat (k.fat);
		c.bind (_track, true);
		drain ();
		int const W = (int) (104 * k.s), H = (int) (42 * k.s);
		c.section ()->scale_strip_to (W, H, true);
		Cairo::RefPtr<Cairo::ImageSurface> img = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, W, H);
		Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (img);
		c.section ()->render_bg (cr, false, false);
		img->flush ();
		/* the panel left of the pan knob, at its bottom and its top */
		int r, g, b;
		rgb (img, 9, H - 6, r, g, b);
		EXPECT_GT (b, 240) << "the panel's blue at the bottom, not darkened";
		rgb (img, 9, 6, r, g, b);
		EXPECT_GT (b, 240) << "and at the top";

		c.bind (_session->master_out (), true);
		drain ();
		c.section ()->scale_strip_to (W, H, true);
		c.section ()->render_bg (cr, false, false);
		std::vector<Legend> const& l = c.section ()->drawn_legends ();
		expect_places (l, { { "Limiter", W / 2.0, H - 3 * k.s, "cb" } });
	}
	c.set_fat (false);
}

TEST_F (PraxelSectionLooksTest, QurnGateDrawsItsTitleUnitsAndReductionScale)
{
	PraxelGateQurnCanvas& c = show (new PraxelGateQurnCanvas);
	draw (c, _track);
	std::vector<Legend> const& l = c.section ()->drawn_legends ();
	/* the scale's offset at u = 1: step 10, o = floor (8) - 1 */
	expect_places (l, {
		{ "GATE / EXPANDER", 50, 4, "ct" },
		{ "RANGE", 29, 43, "cb" },
		{ "<span letter_spacing=\"0\">dB</span>", 29, 65, "ct" },
		{ "<span letter_spacing=\"-512\"> THRESH</span>", 71, 75, "cb" },
		{ "<span letter_spacing=\"0\">dB</span>", 71, 97, "ct" },
		{ "<span letter_spacing=\"0\">REL</span>", 29, 107, "cb" },
		{ "s", 29, 129, "ct" },
		{ "<span letter_spacing=\"0\">HOLD</span>", 71, 139, "cb" },
		{ "s", 71, 161, "ct" },
		{ "20", 87, 183 + 7, "cb" }, { "14", 87, 193 + 7, "cb" }, { "10", 87, 203 + 7, "cb" }, { "6", 87, 213 + 7, "cb" }, { "3", 87, 223 + 7, "cb" },
	});
	expect_none (l, { "RELEASE", "THRESH", "HOLD" });
	EXPECT_EQ (static_cast<PraxelGateQurn*> (c.section ())->fast_attack->text, "<span letter_spacing=\"-512\">FST ATTK</span>");
	/* the lamp switches' lettering is set close, EXPAND's too */
	EXPECT_EQ (static_cast<PraxelGateQurn*> (c.section ())->expander->text, "<span letter_spacing=\"-500\">EXPAND</span>");
}

TEST_F (PraxelSectionLooksTest, DeEsserDrawsItsThresholdScaleAndSecondStroke)
{
	PraxelDeEsserCanvas& c = show (new PraxelDeEsserCanvas);
	Cairo::RefPtr<Cairo::ImageSurface> s = draw (c, _track);
	std::vector<Legend> const& l = c.section ()->drawn_legends ();
	std::vector<Place> places;
	char const* const marks[7] = { " 0", "-10", "-20", "-30", "-40", "-50", "-60" };
	float const p = 15.714287f;
	float centre = floorf (0.5f * p + 5);
	for (int k = 0; k < 7; ++k, centre += p) {
		places.push_back (Place { marks[k], 20, centre, "rc" });
	}
	/* T = 115; the reduction scale on y = floor (168 + 2.1) */
	places.push_back (Place { "High", 77, 115 + 15, "cb" });
	places.push_back (Place { "Ess", 25, 115 + 15, "cb" });
	places.push_back (Place { "Freq", 52, 115 + 23, "cb" });
	places.push_back (Place { "Depth", 52, 115 + 97, "cb" });
	places.push_back (Place { "Attk", 77, 75, "cb" });
	places.push_back (Place { "-2", 12, 170, "rc" });
	expect_places (l, places);
	EXPECT_EQ (std::count_if (l.begin (), l.end (), [] (Legend const& d) { return d.text == "-6"; }), 2) << "both sides of the reduction columns";
	EXPECT_GT (ink (s, 52, 113, 53, 121), 0) << "the stroke up from the frequency legend";
	EXPECT_GT (ink (s, 56, 88, 59, 90), 0) << "and its turn towards the attack knob";
}

TEST_F (PraxelSectionLooksTest, DenoiserDrawsItsThresholdScale)
{
	PraxelDenoiserCanvas& c = show (new PraxelDenoiserCanvas);
	draw (c, _track);
	std::vector<Legend> const& l = c.section ()->drawn_legends ();
	std::vector<Place> places;
	char const* const marks[7] = { "0", "-10", "-20", "-30", "-40", "-50", "-60" };
	/* sixteen steps of 7 over seven intervals, from floor (117 + 8) */
	double centre = 125;
	for (int k = 0; k < 7; ++k, centre += 16) {
		places.push_back (Place { marks[k], 34, centre, "rc" });
	}
	places.push_back (Place { "High", 77, 15, "cb" });
	places.push_back (Place { "Low", 25, 15, "cb" });
	places.push_back (Place { "Gain", 52, 111, "cc" });
	expect_places (l, places);
	Legend const* t = find (l, "Thresh");
	ASSERT_NE (t, nullptr);
	EXPECT_EQ (t->y, floor (8.5 - t->height / 2.0) + 228);
}

TEST_F (PraxelSectionLooksTest, SurroundDrawsItsElevationMarkerAndOffersTheAutomationModes)
{
	PraxelSrndCanvas& c = show (new PraxelSrndCanvas);
	Cairo::RefPtr<Cairo::ImageSurface> s = draw (c, _track);
	std::vector<Legend> const& l = c.section ()->drawn_legends ();
	expect_places (l, { { "Size", 104 - 38, 44, "rt" }, { "Trim", 15, 44, "lt" } });
	EXPECT_GT (ink (s, 69, 66, 72, 68), 0) << "the marker's faint fill";
	EXPECT_GT (count (s, 67, 62, 69, 72, [] (int r, int g, int b) { return r < 20 && g < 20 && b < 100; }), 0) << "its black outline";

	PraxelAutomationModeSelector* a = static_cast<PraxelSrnd*> (c.section ())->automation;
	std::shared_ptr<AutomationControl> gain = _track->gain_control ();
	a->set_auto_controllable (gain);
	drain ();
	EXPECT_EQ (a->mode_word (), "Man");
	struct Mode {
		AutoState state;
		char const* word;
	} const modes[] = { { Play, "Play" }, { Write, "Write" }, { Touch, "Touch" }, { Latch, "Latch" }, { Off, "Man" } };
	for (Mode const& m : modes) {
		gain->set_automation_state (m.state);
		drain ();
		EXPECT_EQ (a->mode_word (), m.word);
	}
}

TEST_F (PraxelSectionLooksTest, BusSectionTintsItsPanelAndMarksTracksPre)
{
	PraxelBusCanvas& c = show (new PraxelBusCanvas);
	auto red = [] (int r, int g, int b) { return r > 200 && g < 40 && b < 40; };
	auto green = [] (int r, int g, int b) { return g > 100 && r < 40 && b < 40; };

	Cairo::RefPtr<Cairo::ImageSurface> s = draw (c, _track);
	std::vector<Legend> const& l = c.section ()->drawn_legends ();
	EXPECT_GT (count (s, 3, 183, 6, 255, red), 0) << "the tinted panel of a track";
	EXPECT_GT (ink (s, 7, 89, 16, 91), 0) << "the divider at 90";
	EXPECT_GT (ink (s, 7, 173, 16, 175), 0) << "the divider at 174";
	expect_places (l, { { "Pre", 103, 1, "rt" } });
	EXPECT_EQ (count (s, 90, 0, 103, 3, green), 0) << "the border's top-right corner is cut away";
	EXPECT_GT (count (s, 10, 0, 60, 2, green), 0) << "the rest of the top border stays";
	expect_none (l, { "Low", "Drive" });

	s = draw (c, _session->master_out ());
	std::vector<Legend> const& m = c.section ()->drawn_legends ();
	expect_none (m, { "Pre" });
	EXPECT_EQ (count (s, 3, 183, 6, 255, red), 0) << "no tinted panel on the master";
	EXPECT_GT (count (s, 90, 0, 100, 2, green), 0) << "the master's border is whole";
	Legend const* d = find (m, "Drive");
	ASSERT_NE (d, nullptr);
	/* the lineart darkened to 0.7, opaque: its strokes are grey on the
	 * blue panel, never white blended into blue */
	int grey = 0, tinted = 0;
	for (int y = d->y; y < d->y + d->height; ++y) {
		for (int x = d->x; x < d->x + d->width; ++x) {
			int r, g, b;
			rgb (s, x, y, r, g, b);
			grey += r > 150 && b < 200;
			tinted += r > 150 && b > 240;
		}
	}
	EXPECT_GT (grey, 0);
	EXPECT_EQ (tinted, 0);
}

/* The K-meter's scratch texture marks every route while buttons are not
 * flat, the monitor strip's always, not only the numbered busses. */
TEST_F (PraxelSectionLooksTest, KMeterMonitorStripAndSmallFaderScratchEveryRoute)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	bool const flat = ui.get_flat_buttons ();
	struct Case {
		char const* name;
		PraxelSectionCanvas* canvas;
		int height;
		bool flat_buttons;
	} const cases[] = {
		{ "K-meter", &show (new Praxel_K_Canvas), 80, false },
		{ "monitor strip", &show (new PraxelMonitorStripCanvas), 146, true },
		{ "monitor strip, buttons not flat", &show (new PraxelMonitorStripCanvas), 146, false },
		{ "small fader", &show (new PraxelStripFaderCanvas (true)), 92, false },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.name);
		ui.set_flat_buttons (k.flat_buttons);
		k.canvas->bind (_track, true);
		drain ();
		auto frame = [&] (char const* scratch_alpha) {
			ui.set_modifier ("strip scratch alpha", scratch_alpha);
			Cairo::RefPtr<Cairo::ImageSurface> s = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, 104, k.height);
			Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (s);
			k.canvas->section ()->scale_strip_to (104, k.height, true);
			k.canvas->section ()->render_bg (cr, false, false);
			s->flush ();
			return s;
		};
		Cairo::RefPtr<Cairo::ImageSurface> const plain = frame ("= alpha:0");
		Cairo::RefPtr<Cairo::ImageSurface> const scratched = frame ("= alpha:1");
		int differ = 0;
		for (int y = 0; y < k.height; ++y) {
			differ += memcmp (plain->get_data () + y * plain->get_stride (), scratched->get_data () + y * scratched->get_stride (), 4 * 104) != 0;
		}
		EXPECT_GT (differ, 10) << "rows that the scratch texture changes on a track";
	}
	ui.set_flat_buttons (flat);
	EXPECT_TRUE (PraxelTextures::zp_scratch_texture ()) << "the program's scratch texture";
}

/* The monitor strip's volume readout is set in the console font (and so in
 * the surround master strip, which builds on it), as the surround master's
 * trim readout is, not in a label's big bold one. */
TEST_F (PraxelSectionLooksTest, ReadoutsAreInTheConsoleFont)
{
	PraxelMonitorStrip* monitor = show (new PraxelMonitorStripCanvas).monitor ();
	PraxelSurroundMaster* surround = show (new PraxelSurroundMasterCanvas).master ();
	std::string const console = ScreenSizer::GetFontDesc (1.0f).to_string ();
	ASSERT_NE (console, ScreenSizer::GetBigBoldFontDesc (1.0f).to_string ());
	struct Case {
		char const* name;
		PraxelLabel const* readout;
	} const cases[] = {
		{ "monitor strip volume", monitor->gain_readout },
		{ "surround master volume", surround->gain_readout },
		{ "surround master trim", surround->trim_readout },
	};
	for (Case const& k : cases) {
		EXPECT_EQ (k.readout->font.to_string (), console) << k.name;
	}
}

/* The EQs bind nothing on the master or a mix bus, yet their panel is the
 * same: the bell signs, brackets and band names are drawn there too. */
TEST_F (PraxelSectionLooksTest, EqualisersDrawTheirPanelOnRoutesTheyLeaveUnbound)
{
	std::shared_ptr<Route> const bus = _session->add_praxel_busses (1).front ();
	PraxelEQCanvas& k7w = show (new PraxelEQCanvas);
	PraxelEQQurnCanvas& qurn = show (new PraxelEQQurnCanvas);
	for (std::shared_ptr<Route> const& r : { _session->master_out (), bus }) {
		SCOPED_TRACE (r->name ());
		Cairo::RefPtr<Cairo::ImageSurface> s = draw (k7w, r);
		EXPECT_GT (ink (s, 82, 9, 93, 15), 4) << "the high band's bell sign";
		EXPECT_GT (ink (s, 8, 40, 14, 46), 1) << "the highest band's bracket";
		draw (qurn, r);
		expect_places (qurn.section ()->drawn_legends (), { { "HF", 4, 60, "lt" }, { "LF", 4, 213, "lt" }, { "EQ", 54, 146, "lt" } });
	}
}

/* On a mix bus, with buttons not flat, the scratch texture marks the
 * sections that carry it and leaves the others plain. */
TEST_F (PraxelSectionLooksTest, ScratchTextureMarksAMixBusWhereTheSectionCarriesIt)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	bool const flat = ui.get_flat_buttons ();
	ui.set_flat_buttons (false);
	std::shared_ptr<Route> const bus = _session->add_praxel_busses (1).front ();
	ASSERT_NE (bus->praxel_bus_number (), 0u);
	struct Case {
		char const* name;
		PraxelSectionCanvas* canvas;
		int height;
		bool scratched;
	} const cases[] = {
		{ "fader", &show (new PraxelStripFaderCanvas (false)), 267, true },
		{ "panner", &show (new PraxelStripPannerCanvas), 42, true },
		{ "Oskerl EQ", &show (new PraxelEQCanvas), 267, true },
		{ "Qurn EQ", &show (new PraxelEQQurnCanvas), 267, false },
		{ "Oskerl gate", &show (new PraxelGateCanvas), 267, true },
		{ "de-esser", &show (new PraxelDeEsserCanvas), 267, false },
		{ "denoiser", &show (new PraxelDenoiserCanvas), 267, false },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.name);
		k.canvas->bind (bus, true);
		drain ();
		auto frame = [&] (char const* scratch_alpha) {
			ui.set_modifier ("strip scratch alpha", scratch_alpha);
			Cairo::RefPtr<Cairo::ImageSurface> s = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, 104, k.height);
			Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (s);
			k.canvas->section ()->scale_strip_to (104, k.height, true);
			k.canvas->section ()->render_bg (cr, false, false);
			s->flush ();
			return s;
		};
		Cairo::RefPtr<Cairo::ImageSurface> const plain = frame ("= alpha:0");
		Cairo::RefPtr<Cairo::ImageSurface> const scratched = frame ("= alpha:1");
		int differ = 0;
		for (int y = 0; y < k.height; ++y) {
			differ += memcmp (plain->get_data () + y * plain->get_stride (), scratched->get_data () + y * scratched->get_stride (), 4 * 104) != 0;
		}
		if (k.scratched) {
			EXPECT_GT (differ, k.height / 4) << "rows the scratch texture changes";
		} else {
			EXPECT_EQ (differ, 0) << "rows the scratch texture changes";
		}
	}
	ui.set_flat_buttons (flat);
}

/* Sections without room for their legends show their widgets on the plain
 * strip colour; the collapsed looks are titled by their full names. */
TEST_F (PraxelSectionLooksTest, NarrowSectionsDropTheirBackgroundAndCollapsedTitlesAreFull)
{
	struct Case {
		char const* name;
		PraxelSectionCanvas* canvas;
		char const* title;
	} const cases[] = {
		{ "Qurn EQ", &show (new PraxelEQQurnCanvas), "Qurn EQ" },
		{ "Qurn comp", &show (new PraxelCompQurnCanvas), "Qurn Comp" },
		{ "gate", &show (new PraxelGateCanvas), "Oskerl Gate" },
		{ "Qurn gate", &show (new PraxelGateQurnCanvas), "Qurn Gate" },
		{ "de-esser", &show (new PraxelDeEsserCanvas), "De Esser" },
		{ "denoiser", &show (new PraxelDenoiserCanvas), "De Noiser" },
		{ "surround", &show (new PraxelSrndCanvas), "Atmos Surround Pan" },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.name);
		EXPECT_EQ (k.canvas->section ()->title (), k.title);
		k.canvas->bind (_track, true);
		drain ();
		PraxelSection* sec = k.canvas->section ();
		auto blue_in_frame = [&] (double w) {
			sec->scale_strip_to (w, 267, true);
			sec->render_bg_pattern ((int) w, 267, false);
			Cairo::RefPtr<Cairo::ImageSurface> s = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, 104, 267);
			Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (s);
			sec->render (VelmorCanvas::Rect (0, 0, 104, 267), cr);
			s->flush ();
			/* the panel's fill where no widget sits: the top-left corner inside the border */
			return count (s, 2, 14, 4, 18, [] (int r, int g, int b) { return (b > 200 || r > 200) && g < 40; });
		};
		EXPECT_GT (blue_in_frame (104), 0) << "a full-width section paints its background";
		EXPECT_EQ (blue_in_frame (93), 0) << "one 93 wide shows the plain strip colour";
	}
}

} // namespace

/* The console strip framework and knob: a knob on a section on its canvas,
 * bound to a real route control, turned by drags (plain, fine, reversed),
 * scrolls and double clicks sent through the canvas; its slate text; the
 * strip types, colour names and fonts; the section canvas's size and its
 * background cache. */

#include <cmath>
#include <cstdio>

#include <gtkmm/checkmenuitem.h>

#include "velmor/control/automation_control.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/pannable.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

#include "zedor2ezu/keyboard.h"

#include "config/ui_config.h"
#include "strips/console/praxel_knob.h"
#include "strips/console/praxel_strip.h"

#include "strips_test_env.h"

using namespace VELMOR;
using namespace StripsTest;
using Zedor2ezu::Keyboard;

namespace {

/* a section holding one knob 40 units big (or as big as asked) at (10, 10) */
template <typename K>
class KnobSection : public PraxelStrip
{
public:
	KnobSection (VelmorCanvas::Item* parent, std::function<std::shared_ptr<ZELT::Controllable> (std::shared_ptr<Route>)> get, double w, double h)
		: PraxelStrip (parent)
		, _get (get)
		, _w (w)
		, _h (h)
	{
		_strip_section = 99;
		knob = new K (this);
		add_widget (knob);
		knob->set_position (VelmorCanvas::Duple (10, 10));
	}
	void scale_strip_to (float w, float h, bool) override
	{
		set_size (VelmorCanvas::Rect (0, 0, w, h));
		knob->set_size (VelmorCanvas::Rect (0, 0, _w, _h));
	}
	void set_strip_route (std::shared_ptr<Route> r, bool f) override
	{
		PraxelStrip::set_strip_route (r, f);
		if (r) {
			knob->show ();
			knob->set_controllable (r, _get (r));
		}
	}
	void render_bg (Cairo::RefPtr<Cairo::Context> c, bool f, bool s) override { render_section_panel (c, f, s); }
	void strip_property_changed (ZELT::PropertyChange const&) override {}
	bool collapsed () const override { return _collapsed; }
	void fold (bool yn)
	{
		_collapsed = yn;
		CollapseChanged ();
	}

	K* knob;

private:
	std::function<std::shared_ptr<ZELT::Controllable> (std::shared_ptr<Route>)> _get;
	double _w, _h;
};

template <typename K>
class KnobCanvas : public PraxelStripCanvas
{
public:
	KnobCanvas (std::function<std::shared_ptr<ZELT::Controllable> (std::shared_ptr<Route>)> get, double w = 40, double h = 40)
		: _h (h)
	{
		_strip = section = new KnobSection<K> (root (), get, w, h);
	}
	float natural_height () const override { return (float) _h + 20.f; }
	KnobSection<K>* section;

private:
	double _h;
};

class PraxelKnobTest : public SessionFixture
{
protected:
	void SetUp () override
	{
		SessionFixture::SetUp ();
		UIConfiguration::instance ().set_praxel_strip_scale (1.0);
		_track = add_tracks (1)[0];
		PraxelMessageReflector::MMRSignalReflector.connect_same_thread (
		        _slate, [this] (ZELT::ID id, PraxelMessageReflector::MMRSignal m, std::string t) {
			        if (m == PraxelMessageReflector::SlateText && id == _track->id ()) {
				        _slate_text = t;
			        }
		        });
	}

	template <typename K>
	KnobCanvas<K>& canvas_for (std::function<std::shared_ptr<ZELT::Controllable> (std::shared_ptr<Route>)> get, double w = 40, double h = 40)
	{
		KnobCanvas<K>* c = Gtk::manage (new KnobCanvas<K> (get, w, h));
		_window->add (*c);
		show_window_with (*c);
		c->set_route (_track, false);
		drain ();
		return *c;
	}

	void TearDown () override
	{
		_slate.disconnect ();
		/* the sections hold their routes: they go first */
		drain ();
		_window.reset ();
		drain ();
		/* the session's routes go before the session does */
		_track.reset ();
		SessionFixture::TearDown ();
	}

	std::shared_ptr<AudioTrack> _track;
	ZELT::ScopedConnection _slate;
	std::string _slate_text;
};

std::shared_ptr<ZELT::Controllable>
trim (std::shared_ptr<Route> r)
{
	return r->trim_control ();
}

std::shared_ptr<ZELT::Controllable>
pan (std::shared_ptr<Route> r)
{
	return r->pan_azimuth_control ();
}

} // namespace

TEST_F (PraxelKnobTest, DragsScrollsAndDoubleClickTurnTheControl)
{
	KnobCanvas<PraxelKnob>& c = canvas_for<PraxelKnob> (trim);
	std::shared_ptr<ZELT::Controllable> t = _track->trim_control ();
	ASSERT_TRUE (t);
	t->set_interface (0.5, true, ZELT::Controllable::NoGroup);
	drain ();
	EXPECT_FLOAT_EQ (c.section->knob->display_value (), 0.5f) << "the knob follows the control";

	struct Drag {
		char const* what;
		double dy;      /* pointer moves by this (negative: up) */
		guint state;
		float change;   /* of the interface position */
	} const drags[] = {
		{ "40 pixels up", -40, 0, 0.1f },
		{ "40 pixels down", 40, 0, -0.1f },
		{ "40 pixels up, fine", -40, Keyboard::GainFineScaleModifier, 0.01f },
		{ "200 pixels up", -200, 0, 0.5f },
	};
	for (auto const& d : drags) {
		t->set_interface (0.3, true, ZELT::Controllable::NoGroup);
		drain ();
		float const before = t->get_interface (true);
		press (c, 1, 0, 30, 30);
		motion (c, 30, 30 + d.dy, GDK_BUTTON1_MASK | d.state);
		release (c, 1, d.state, 30, 30 + d.dy);
		drain ();
		EXPECT_NEAR (t->get_interface (true), std::min (1.f, before + d.change), 1e-3) << d.what;
		EXPECT_FALSE (c.section->knob->dragging ());
	}

	/* a drag downward never goes below 0 */
	t->set_interface (0.05, true, ZELT::Controllable::NoGroup);
	press (c, 1, 0, 30, 30);
	motion (c, 30, 230, GDK_BUTTON1_MASK);
	release (c, 1, 0, 30, 230);
	drain ();
	EXPECT_NEAR (t->get_interface (true), 0.f, 1e-6);

	/* scrolls: 0.02 a notch, 0.002 with fine, 0.0002 with fine and extra fine */
	struct Scroll {
		GdkScrollDirection dir;
		guint state;
		float change;
	} const scrolls[] = {
		{ GDK_SCROLL_UP, 0, 0.02f },
		{ GDK_SCROLL_DOWN, 0, -0.02f },
		{ GDK_SCROLL_UP, Keyboard::GainFineScaleModifier, 0.002f },
		{ GDK_SCROLL_UP, Keyboard::GainFineScaleModifier | Keyboard::GainExtraFineScaleModifier, 0.0002f },
		{ GDK_SCROLL_LEFT, 0, 0.f },
	};
	for (auto const& s : scrolls) {
		t->set_interface (0.5, true, ZELT::Controllable::NoGroup);
		float const before = t->get_interface (true);
		EXPECT_TRUE (scroll (c, s.dir, s.state, 30, 30));
		drain ();
		EXPECT_NEAR (t->get_interface (true), before + s.change, 2e-5) << "scroll " << (int) s.dir << " state " << s.state;
	}

	/* a double click goes back to the normal value; the slate shows it */
	t->set_interface (0.9, true, ZELT::Controllable::NoGroup);
	drain ();
	press (c, 1, 0, 30, 30, GDK_2BUTTON_PRESS);
	drain ();
	EXPECT_DOUBLE_EQ (t->get_value (), t->normal ());
	EXPECT_EQ (_slate_text, t->get_user_string ());
	EXPECT_NEAR (c.section->knob->display_value (), c.section->knob->normal_position (), 1e-6);
}

namespace {
/* the compressor's threshold pointer as the console strip builds it */
struct ThreshPointer : public PraxelThresh {
	ThreshPointer (VelmorCanvas::Item* p) : PraxelThresh (p, true) {}
};
} // namespace

/* The threshold pointer slides under the mouse: a drag moves it as far as the
 * pointer went (a tenth of that with the fine modifier), up to the ends of its
 * slot. */
TEST_F (PraxelKnobTest, TheThresholdPointerFollowsTheMouse)
{
	KnobCanvas<ThreshPointer>& c = canvas_for<ThreshPointer> (trim, 22, 110);
	std::shared_ptr<ZELT::Controllable> t = _track->trim_control ();
	ThreshPointer* p = c.section->knob;
	double const travel = p->pointer_travel ();
	ASSERT_GT (travel, 80) << "the slot of a 110 pixel high pointer";
	struct Drag {
		char const* what;
		double dy;      /* the mouse moves by this (negative: up) */
		guint state;
		double moved;   /* the pointer moves by this many pixels (up) */
	} const drags[] = {
		{ "40 pixels up", -40, 0, 40 },
		{ "30 pixels down", 30, 0, -30 },
		{ "40 pixels up, fine", -40, Keyboard::GainFineScaleModifier, 4 },
	};
	for (auto const& d : drags) {
		t->set_interface (0.5, false, ZELT::Controllable::NoGroup);
		drain ();
		double const before = t->get_interface (false);
		press (c, 1, 0, 20, 60);
		for (int step = 1; step <= 4; ++step) {
			motion (c, 20, 60 + d.dy * step / 4, GDK_BUTTON1_MASK | d.state);
		}
		release (c, 1, d.state, 20, 60 + d.dy);
		drain ();
		EXPECT_NEAR ((t->get_interface (false) - before) * travel, d.moved, 1.0) << d.what;
	}
	/* a drag past the slot's top leaves it at the top */
	t->set_interface (0.5, false, ZELT::Controllable::NoGroup);
	press (c, 1, 0, 20, 60);
	motion (c, 20, 60 - 2 * travel, GDK_BUTTON1_MASK);
	release (c, 1, 0, 20, 60 - 2 * travel);
	drain ();
	EXPECT_NEAR (t->get_interface (false), 1.0, 1e-6);
}

/* The pointer's slot casts a light edge down and to the right, rounded at
 * its corners as the slot is: at the slot's foot the light fades out at
 * the corner rather than ending in a square. */
TEST_F (PraxelKnobTest, TheThresholdSlotsLightEdgeIsRounded)
{
	/* (the buttons flat again after, however the test ends: later tests look at them) */
	struct Flat {
		bool was = UIConfiguration::instance ().get_flat_buttons ();
		~Flat () { UIConfiguration::instance ().set_flat_buttons (was); }
	} const flat;
	UIConfiguration::instance ().set_flat_buttons (false);
	KnobCanvas<ThreshPointer>& c = canvas_for<ThreshPointer> (trim, 20, 100);
	ThreshPointer* p = c.section->knob;
	Cairo::RefPtr<Cairo::ImageSurface> img = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, 60, 140);
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (img);
	cr->set_source_rgb (0, 0, 0);
	cr->paint ();
	p->render_bg (cr, true, false);
	img->flush ();
	auto light = [&] (int x, int y) { return (int) img->get_data ()[y * img->get_stride () + x * 4 + 2]; };
	/* at strip scale 1 the slot is 4 wide from the pointer's middle (x 20)
	 * and ends at y 104.5; its light edge is the column right of it, x 24,
	 * down to y 105.5 */
	int const edge = light (24, 60);
	ASSERT_GT (edge, 15) << "the light edge beside the slot";
	EXPECT_LT (light (24, 105), edge * 0.35) << "the light edge's foot is rounded off";
}

/* The pointer is a blunt end four units long sloping to its tip, over a
 * triangular shadow three units down and right; it points right with the
 * side flag and left without. Sampled at the foot of the slot (an unbound
 * pointer), at strip scale 1, in the pointer's own frame: its area starts
 * at a quarter of the width, 44 wide and 16.5 high here. */
TEST_F (PraxelKnobTest, TheThresholdPointerIsABluntArrowOverATriangularShadow)
{
	struct Flat {
		bool was = UIConfiguration::instance ().get_flat_buttons ();
		~Flat () { UIConfiguration::instance ().set_flat_buttons (was); }
	} const flat;
	UIConfiguration::instance ().set_flat_buttons (false);
	KnobCanvas<ThreshPointer>& c = canvas_for<ThreshPointer> (trim);
	struct Cell {
		int x, y;
	};
	struct Case {
		bool points_right;
		Cell past_blunt_end; /* beside the slope, where a longer flat top would be */
		Cell under_the_tip;  /* under the slope's lower half, where a blunt shadow would be */
		Cell body;
		Cell shadow;
	} const cases[] = {
		{ true, { 10, 0 }, { 12, 18 }, { 2, 8 }, { 6, 17 } },
		{ false, { 11, 0 }, { 12, 18 }, { 19, 8 }, { 23, 10 } },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.points_right ? "pointing right" : "pointing left");
		PraxelThresh p (c.section, k.points_right);
		p.set_position (VelmorCanvas::Duple (10, 10));
		p.set_size (VelmorCanvas::Rect (0, 0, 44, 160));
		ASSERT_EQ (p.display_value (), 0.f) << "unbound: at the foot of its slot";
		VelmorCanvas::Rect const wr = p.item_to_window (p.rect (), false);
		double const ox = wr.x0 + 44 / 4.0;
		double const oy = wr.y0 - 0.5 + 2 + p.pointer_travel ();
		ASSERT_EQ (ox, floor (ox));
		ASSERT_EQ (oy, floor (oy)) << "cells on whole pixels";
		Cairo::RefPtr<Cairo::ImageSurface> img = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, (int) wr.x1 + 10, (int) wr.y1 + 30);
		Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (img);
		p.render (wr, cr);
		img->flush ();
		auto alpha = [&] (Cell const& a) {
			return (int) img->get_data ()[((int) oy + a.y) * img->get_stride () + ((int) ox + a.x) * 4 + 3];
		};
		EXPECT_EQ (alpha (k.body), 255) << "the pointer's body";
		EXPECT_NEAR (alpha (k.shadow), 102, 20) << "its shadow, black at 0.4";
		EXPECT_EQ (alpha (k.past_blunt_end), 0) << "the flat end is four units long";
		EXPECT_EQ (alpha (k.under_the_tip), 0) << "the shadow is a triangle";
	}
}

TEST_F (PraxelKnobTest, ReversedKnobsAndSlateTexts)
{
	/* a pan knob: its slate text is the angle */
	KnobCanvas<PraxelPanKnob>& c = canvas_for<PraxelPanKnob> (pan);
	std::shared_ptr<ZELT::Controllable> p = _track->pan_azimuth_control ();
	ASSERT_TRUE (p) << "a mono track to a stereo master has a panner";
	p->set_value (0.25, ZELT::Controllable::NoGroup);
	drain ();
	press (c, 1, 0, 30, 30);
	drain ();
	EXPECT_EQ (_slate_text, "-45.0") << "a press shows the value";
	release (c, 1, 0, 30, 30);
	press (c, 1, 0, 30, 30, GDK_2BUTTON_PRESS);
	drain ();
	EXPECT_EQ (_slate_text, "0.0") << "centre after the reset";

	char buf[32];
	struct Text {
		PraxelKnob const* knob;
		float v;
		char const* text;
	};
	PraxelWidthKnob width (c.section);
	PraxelSendKnob send (c.section, 0);
	Text const texts[] = {
		{ &width, 1.f, "100%" }, { &width, 0.125f, "13%" }, { &width, 0.1f, "10%" }, { &width, 0.005f, "0%" },
		{ c.section->knob, 0.f, "-90.0" }, { c.section->knob, 1.f, "90.0" },
		{ &send, -6.02f, "-6.0" }, { &send, -120.f, "-120.0" },
	};
	for (auto const& t : texts) {
		buf[0] = '\0';
		t.knob->slate_conversion_func (buf, sizeof (buf), t.v);
		EXPECT_STREQ (buf, t.text) << t.v;
	}
}

TEST_F (PraxelKnobTest, KnobIsDrawnAtItsPosition)
{
	KnobCanvas<PraxelKnob>& c = canvas_for<PraxelKnob> (trim);
	std::shared_ptr<ZELT::Controllable> t = _track->trim_control ();
	t->set_interface (0.f, true, ZELT::Controllable::NoGroup);
	drain ();
	Pixels const low = grab (c);
	t->set_interface (1.f, true, ZELT::Controllable::NoGroup);
	drain ();
	Pixels const high = grab (c);
	ASSERT_EQ (low.width, high.width);
	/* the pointer swings from lower left to lower right of the knob's centre
	 * (30, 30): the pixels there change, the section's corners do not */
	int changed_left = 0, changed_right = 0;
	for (int y = 30; y < 50; ++y) {
		for (int x = 12; x < 30; ++x) {
			changed_left += low.at (x, y) != high.at (x, y);
		}
		for (int x = 31; x < 48; ++x) {
			changed_right += low.at (x, y) != high.at (x, y);
		}
	}
	EXPECT_GT (changed_left, 5);
	EXPECT_GT (changed_right, 5);
	EXPECT_EQ (low.at (2, low.height - 3), high.at (2, high.height - 3));
}

TEST_F (PraxelKnobTest, StripTypesColoursAndFonts)
{
	std::shared_ptr<Route> bus = add_bus ("B");
	struct Case {
		std::shared_ptr<Route> r;
		int type;
	} const cases[] = {
		{ _track, PraxelWidget::StripAudioTrack },
		{ bus, PraxelWidget::StripAudioBus },
		{ _session->master_out (), PraxelWidget::StripMaster },
		{ std::shared_ptr<Route> (), PraxelWidget::StripNone },
	};
	for (auto const& c : cases) {
		EXPECT_EQ (PraxelWidget::get_strip_type_from_route (c.r), c.type) << (c.r ? c.r->name () : "none");
	}
	EXPECT_EQ (PraxelWidget::strip_color_name (11, "fill"), "praxel strip vca section: fill");
	EXPECT_EQ (PraxelWidget::strip_color_name (0, "border"), "Coding Error, bad strip type: 0 subtype border");

	/* every strip type has its three element colours in the theme */
	for (int t = 1; t <= 11; ++t) {
		for (char const* e : { "fill", "lineart", "border" }) {
			bool failed = false;
			UIConfiguration::instance ().color (PraxelWidget::strip_color_name (t, e), &failed);
			EXPECT_FALSE (failed) << PraxelWidget::strip_color_name (t, e);
		}
	}

	UIConfiguration::instance ().set_praxel_strip_scale (1.0);
	float const ui = UIConfiguration::instance ().get_ui_scale ();
	EXPECT_EQ (ScreenSizer::font_pixels (1.0f), (int) floorf (ui * 10.f + 0.5f));
	EXPECT_EQ (ScreenSizer::GetFontDesc (1.0f).get_family (), "PraxelSans");
	EXPECT_EQ (ScreenSizer::GetBigBoldFontDesc (1.0f).get_weight (), Pango::WEIGHT_BOLD);

	EXPECT_FLOAT_EQ (ScreenSizer::suggested_scale (1080), 1.0f);
	EXPECT_NEAR (ScreenSizer::suggested_scale (900), 0.8197f, 1e-3);
	EXPECT_FLOAT_EQ (ScreenSizer::suggested_scale (800), 0.7f);

	/* the shared images the sections paint are shipped, and large enough
	 * for a wide strip: the scratch texture even when shifted for the
	 * sixteenth mix bus */
	ASSERT_TRUE (PraxelTextures::zp_strip_texture ());
	ASSERT_TRUE (PraxelTextures::zp_scratch_texture ());
	EXPECT_TRUE (PraxelTextures::zp_logo_texture ());
	EXPECT_TRUE (PraxelTextures::atmos_logo_texture ());
	double const wide = 104 * 1.4;
	EXPECT_GE (PraxelTextures::zp_strip_texture ()->get_width (), wide);
	EXPECT_GE (PraxelTextures::zp_strip_texture ()->get_height (), 1000);
	EXPECT_GE (PraxelTextures::zp_scratch_texture ()->get_width (), wide + 25 * 16);
	EXPECT_GE (PraxelTextures::zp_scratch_texture ()->get_height (), 1000 + 10 * 16);
}

TEST_F (PraxelKnobTest, CanvasSizeFollowsTheStripScaleAndCachesBackgrounds)
{
	KnobCanvas<PraxelKnob>& c = canvas_for<PraxelKnob> (trim);
	EXPECT_EQ (c.size_request ().width, 104);
	EXPECT_EQ (c.size_request ().height, 60);
	UIConfiguration::instance ().set_praxel_strip_scale (1.25);
	drain ();
	EXPECT_EQ (c.size_request ().width, 130);
	EXPECT_EQ (c.size_request ().height, 75);
	UIConfiguration::instance ().set_praxel_strip_scale (1.0);
	drain ();

	/* both backgrounds are cached at the allocated size; a section of the
	 * same kind shares them */
	int w = 0, h = 0;
	unsigned int const key = c.section->background_key (false);
	ASSERT_TRUE (PraxelStrip::has_cached_background (key, &w, &h));
	EXPECT_EQ (w, c.get_width ());
	EXPECT_EQ (h, c.get_height ());
	EXPECT_TRUE (PraxelStrip::has_cached_background (c.section->background_key (true)));
	EXPECT_EQ (key & 0xff0000u, 99u << 16);
	EXPECT_EQ ((key >> 8) & 0xffu, (unsigned) PraxelWidget::StripAudioTrack);

	/* selection flips only when it changes */
	c.set_selected (true);
	EXPECT_TRUE (c.section->_selected);
	EXPECT_TRUE (c.section->knob->_selected);

	/* a collapsed section is 20 units wide whatever its natural width; in
	 * fat mode folding re-applies the stored request, however often the
	 * mode was set */
	auto asked = [&c] () {
		int w = 0, h = 0;
		c.get_size_request (w, h);
		return std::make_pair (w, h);
	};
	UIConfiguration::instance ().set_praxel_strip_scale (1.25);
	drain ();
	for (int i = 0; i < 3; ++i) {
		c.set_fat (true);
	}
	EXPECT_TRUE (c.fat ());
	EXPECT_TRUE (c.section->knob->_fat);
	EXPECT_EQ (c.section->CollapseChanged.size (), 1u) << "one handler for any number of set_fat calls";
	c.section->fold (true);
	EXPECT_EQ (asked ().first, 25);
	EXPECT_EQ (asked ().second, 75) << "the height keeps natural height times scale";
	c.section->fold (false);
	EXPECT_EQ (asked ().first, 130);
	c.section->fold (true);
	c.set_size_request (200, 90);
	EXPECT_EQ (asked ().first, 25) << "an explicit request of a folded section";
	c.set_size_request (-1, 90);
	EXPECT_EQ (asked ().first, 25) << "a negative size makes no request";
	c.section->fold (false);
	EXPECT_EQ (asked ().first, 200);
	c.set_fat (false);
	UIConfiguration::instance ().set_praxel_strip_scale (1.0);
	drain ();
}

TEST_F (PraxelKnobTest, ConcentricKnobEditsTheSecondControlWithTertiary)
{
	/* a send knob's second control (the send pan) with its mode switch: a
	 * route's trim as the main control, its pan as the second one and its
	 * solo isolation standing in for the mode switch */
	KnobCanvas<PraxelKnob>& c = canvas_for<PraxelKnob> (trim);
	PraxelKnob* k = c.section->knob;
	std::shared_ptr<ZELT::Controllable> const t = _track->trim_control ();
	std::shared_ptr<AutomationControl> const p = _track->pan_azimuth_control ();
	std::shared_ptr<ZELT::Controllable> const mode = _track->solo_isolate_control ();
	ASSERT_TRUE (t && p && mode);
	k->set_concentric_controllables (mode, p);
	t->set_interface (0.5, true, ZELT::Controllable::NoGroup);
	p->set_interface (0.5, true, ZELT::Controllable::NoGroup);
	mode->set_value (0, ZELT::Controllable::NoGroup);
	drain ();

	/* a tertiary double click flips the mode and leaves the value */
	press (c, 1, Keyboard::TertiaryModifier, 30, 30, GDK_2BUTTON_PRESS);
	drain ();
	EXPECT_EQ (mode->get_value (), 1.0);
	EXPECT_FLOAT_EQ (t->get_interface (true), 0.5f);
	press (c, 1, Keyboard::TertiaryModifier, 30, 30, GDK_2BUTTON_PRESS);
	drain ();
	EXPECT_EQ (mode->get_value (), 0.0);

	/* a tertiary drag turns the second control; its touch ends at the
	 * release even when tertiary was let go first */
	p->set_automation_state (Touch);
	press (c, 1, Keyboard::TertiaryModifier, 30, 30);
	EXPECT_TRUE (p->alist ()->touching ());
	motion (c, 30, -10, GDK_BUTTON1_MASK | Keyboard::TertiaryModifier);
	EXPECT_NEAR (p->get_interface (true), 0.6, 1e-3);
	EXPECT_FLOAT_EQ (t->get_interface (true), 0.5f) << "the main control stays";
	char angle[16];
	snprintf (angle, sizeof (angle), "%2.1f", p->get_value () * 180.0 - 90.0);
	EXPECT_EQ (_slate_text, angle) << "the slate shows the send-pan angle";
	release (c, 1, 0, 30, -10);
	drain ();
	EXPECT_FALSE (p->alist ()->touching ());
	p->set_automation_state (Off);

	/* a plain drag turns the main control */
	press (c, 1, 0, 30, 30);
	motion (c, 30, -10, GDK_BUTTON1_MASK);
	release (c, 1, 0, 30, -10);
	drain ();
	EXPECT_NEAR (t->get_interface (true), 0.6, 1e-3);
	EXPECT_NEAR (p->get_interface (true), 0.6, 1e-3);

	/* the context menu chooses the mode */
	press (c, 3, 0, 30, 30);
	ASSERT_NE (k->send_mode_menu (), nullptr);
	k->send_mode_menu ()->popdown ();
	std::vector<Gtk::Widget*> const items = k->send_mode_menu ()->get_children ();
	Gtk::CheckMenuItem* send_pan = nullptr;
	for (Gtk::Widget* w : items) {
		Gtk::CheckMenuItem* ci = dynamic_cast<Gtk::CheckMenuItem*> (w);
		if (ci && ci->get_label ().find ("Send Pan (use ") == 0) {
			send_pan = ci;
		}
	}
	ASSERT_NE (send_pan, nullptr);
	EXPECT_FALSE (send_pan->get_active ());
	send_pan->activate ();
	drain ();
	EXPECT_EQ (mode->get_value (), 1.0);
	mode->set_value (0, ZELT::Controllable::NoGroup);
}

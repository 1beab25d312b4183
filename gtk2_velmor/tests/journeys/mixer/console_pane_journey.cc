/* The console pane below the mixer's strips on a 1600x1000 screen: a
 * track's strip clicked, the pane shows its EQ, compressor, gate, de-esser
 * and denoiser, each bypassed as it comes (the console's own defaults) and
 * each whole on the screen, its "In" switch at its foot included, without
 * a scroll; a click on each switch puts its section in. Turning the EQ's
 * high-band knobs, the pane's slate reads the frequency and the gain they
 * stand for, in kHz and dB (the knobs take positions, not values). The
 * gate, de-esser and denoiser draw the scales of their threshold faders
 * and reduction meters; the strip's fader section draws its reduction
 * scales on its lamps' rows. The compressor's threshold pointer follows the
 * mouse. */

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "journey.h"

#include "velmor/control/automation_control.h"
#include "velmor/mixer/route.h"

#include "config/ui_config.h"
#include "editing/properties/route_properties_box.h"
#include "editing/properties/selection_properties_box.h"
#include "mixer/sections/praxel_comp.h"
#include "mixer/sections/praxel_deesser.h"
#include "mixer/sections/praxel_denoiser.h"
#include "mixer/sections/praxel_eq_k7w.h"
#include "mixer/sections/praxel_gate.h"
#include "mixer/sections/praxel_section.h"
#include "mixer/sections/praxel_strip_fader.h"
#include "mixer/window/mixer_strip.h"
#include "mixer/window/mixer_ui.h"
#include "strips/console/praxel_spill_slate.h"
#include "strips/console/praxel_knob.h"
#include "strips/console/praxel_slate.h"
#include "strips/console/praxel_toggles.h"

using namespace journey;

namespace {

RoutePropertiesBox*
pane ()
{
	Mixer_UI* m = Mixer_UI::instance ();
	return m ? m->properties_box ().route_box () : nullptr;
}

/* the sections' in switches, with the console-strip number each switches */
struct Switch {
	char const* section;
	int id;
	PraxelToggle* (*in) (RoutePropertiesBox&);
	PraxelStripCanvas* (*canvas) (RoutePropertiesBox&);
};

Switch const switches[] = {
	{ "EQ", 0, [] (RoutePropertiesBox& b) { return static_cast<PraxelEQ*> (b.eq ()->strip ())->eq_in; }, [] (RoutePropertiesBox& b) -> PraxelStripCanvas* { return b.eq (); } },
	{ "compressor", 14, [] (RoutePropertiesBox& b) { return static_cast<PraxelComp*> (b.comp ()->strip ())->in; }, [] (RoutePropertiesBox& b) -> PraxelStripCanvas* { return b.comp (); } },
	{ "gate", 26, [] (RoutePropertiesBox& b) { return static_cast<PraxelGate*> (b.gate ()->strip ())->in; }, [] (RoutePropertiesBox& b) -> PraxelStripCanvas* { return b.gate (); } },
	{ "de-esser", 41, [] (RoutePropertiesBox& b) { return static_cast<PraxelDeEsser*> (b.deesser ()->strip ())->in; }, [] (RoutePropertiesBox& b) -> PraxelStripCanvas* { return b.deesser (); } },
	{ "denoiser", 51, [] (RoutePropertiesBox& b) { return static_cast<PraxelDenoiser*> (b.denoiser ()->strip ())->in; }, [] (RoutePropertiesBox& b) -> PraxelStripCanvas* { return b.denoiser (); } },
};

/* GUI thread: where a switch is on the screen (the part that shows), and
 * its whole size */
std::pair<Area, Area>
switch_on_screen (Switch const& s)
{
	RoutePropertiesBox* b = pane ();
	if (!b || !b->eq ()) {
		return {};
	}
	PraxelStripCanvas* c = s.canvas (*b);
	PraxelToggle* t = s.in (*b);
	if (!c || !t || !c->get_mapped () || !t->visible ()) {
		return {};
	}
	VelmorCanvas::Rect const r = t->item_to_window (t->rect (), false);
	Area const whole { (int) r.x0, (int) r.y0, (int) r.width (), (int) r.height () };
	return { on_screen (GTK_WIDGET (c->gobj ()), whole), whole };
}

/* GUI thread: where an EQ knob of the pane is on the screen */
Area
eq_knob (bool gain, int band)
{
	RoutePropertiesBox* b = pane ();
	if (!b || !b->eq () || !b->eq ()->get_mapped ()) {
		return Area ();
	}
	PraxelEQ* eq = static_cast<PraxelEQ*> (b->eq ()->strip ());
	PraxelKnob* k = gain ? eq->gain[band] : eq->freq[band];
	VelmorCanvas::Rect const r = k->item_to_window (k->rect (), false);
	return on_screen (GTK_WIDGET (b->eq ()->gobj ()), Area { (int) r.x0, (int) r.y0, (int) r.width (), (int) r.height () });
}

/* GUI thread: the text the pane's slate shows */
std::string
pane_slate_text ()
{
	RoutePropertiesBox* b = pane ();
	return b && b->slate () ? b->slate ()->section ()->slate ()->slate_text : std::string ();
}

/* GUI thread: whether the pane's section drew all these texts into its
 * background */
bool
drew (PraxelStripCanvas* (*canvas) (RoutePropertiesBox&), std::vector<std::string> const& texts)
{
	RoutePropertiesBox* b = pane ();
	PraxelStripCanvas* c = b && b->eq () ? canvas (*b) : nullptr;
	if (!c || !c->get_mapped ()) {
		return false;
	}
	std::vector<PraxelSection::DrawnLegend> const& l = static_cast<PraxelSection*> (c->strip ())->drawn_legends ();
	return std::all_of (texts.begin (), texts.end (), [&] (std::string const& t) {
		return std::any_of (l.begin (), l.end (), [&] (PraxelSection::DrawnLegend const& d) { return d.text == t; });
	});
}

/* GUI thread: whether the track's fader section in the mixer drew its
 * reduction scales centred on its lamps' rows (rows n = floor (7 s) apart,
 * 0.75 n high) and "DS" and "DN" ending on their lamps */
bool
fader_scales_on_their_rows (std::string const& track)
{
	MixerStrip* ms = mixer_strip_of (track);
	PraxelStripFaderCanvas* c = ms ? ms->fader_canvas () : nullptr;
	if (!c || !c->get_mapped ()) {
		return false;
	}
	float const s = (float) UIConfiguration::instance ().get_praxel_strip_scale ();
	int const n = (int) floorf (7 * s);
	std::vector<PraxelSection::DrawnLegend> const& l = static_cast<PraxelSection*> (c->strip ())->drawn_legends ();
	/* a text whose top is floor (y - k h), h its height */
	auto at = [&] (std::string const& text, double y, double k) {
		return std::any_of (l.begin (), l.end (), [&] (PraxelSection::DrawnLegend const& d) {
			return d.text == text && d.x == floor (83 * s) && d.y == floor (y - k * d.height);
		});
	};
	/* centred on a row starting at y: its top at y + (0.75 n - h) / 2 */
	auto on_row = [&] (std::string const& text, double y) { return at (text, y + 0.375 * n, 0.5); };
	double const comp = 78 * s, gate = 151 * s;
	return on_row ("24", comp) && on_row ("-6", comp + 2.5 * n) && on_row ("-2", comp + 5 * n)
	       && on_row ("-2", gate) && on_row ("-6", gate + 2.5 * n) && on_row ("24", gate + 5 * n)
	       && at ("DS", 209 * s, 1) && at ("DN", 219 * s, 1);
}

bool
ends_with (std::string const& s, std::string const& end)
{
	return s.size () > end.size () && s.compare (s.size () - end.size (), end.size (), end) == 0;
}

double
strip_value (std::string const& track, int id)
{
	std::shared_ptr<VELMOR::Route> r = route_named (track);
	std::shared_ptr<VELMOR::AutomationControl> c = r ? r->strip_control (id, 0) : std::shared_ptr<VELMOR::AutomationControl> ();
	return c ? c->get_value () : -1;
}

} // namespace

TEST (Journeys, TheConsolePaneShowsItsSectionsWholeAndTheirInSwitchesPutThemIn)
{
	JourneyHome home ("console-pane");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "desk"));
		std::string track;
		ASSERT_TRUE (add_audio_track (u, track));
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the track's strip", [&] { return u.gui ([&] { return mixer_strip_of (track) != nullptr; }); }));
		/* the strip's name selects it: the pane below shows the track */
		Area const name = u.gui ([&] {
			MixerStrip* s = mixer_strip_of (track);
			return s && s->slate_canvas () ? on_screen (GTK_WIDGET (s->slate_canvas ()->gobj ())) : Area ();
		});
		ASSERT_FALSE (name.empty ());
		u.click_point (name.centre ());
		ASSERT_TRUE (u.wait_until ("the pane showing the track", [&] { return u.gui ([&] { return pane () && pane ()->route () && pane ()->route ()->name () == track; }); }));

		for (Switch const& s : switches) {
			SCOPED_TRACE (s.section);
			EXPECT_EQ (0.0, u.gui ([&] { return strip_value (track, s.id); })) << "the console's sections come bypassed";
			std::pair<Area, Area> shown;
			ASSERT_TRUE (u.wait_until (std::string ("the ") + s.section + "'s In switch wholly on the screen", [&] {
				shown = u.gui ([&] { return switch_on_screen (s); });
				return !shown.second.empty () && shown.first.width == shown.second.width && shown.first.height == shown.second.height;
			}, 10000)) << "shown " << shown.first.width << "x" << shown.first.height << " of " << shown.second.width << "x" << shown.second.height
			           << " at " << shown.first.x << "," << shown.first.y;
			u.click_point (shown.first.centre ());
			EXPECT_TRUE (u.wait_until (std::string ("the ") + s.section + " in", [&] { return u.gui ([&] { return strip_value (track, s.id); }) > 0.5; }, 5000));
		}

		/* the dynamics sections' scales: threshold down each fader, gain
		 * reduction beside each reduction meter */
		struct Scales {
			char const* section;
			PraxelStripCanvas* (*canvas) (RoutePropertiesBox&);
			std::vector<std::string> texts;
		} const scales[] = {
			{ "gate", switches[2].canvas, { " 0", "15", "30", "45", "60", "-2", "-6", "24" } },
			{ "de-esser", switches[3].canvas, { " 0", "-10", "-30", "-60", "-2", "-6", "12" } },
			{ "denoiser", switches[4].canvas, { "0", "-10", "-30", "-60", "-2", "-9", "18" } },
		};
		for (Scales const& k : scales) {
			EXPECT_TRUE (u.wait_until (std::string ("the ") + k.section + "'s scales drawn", [&] { return u.gui ([&] { return drew (k.canvas, k.texts); }); }, 5000));
		}
		EXPECT_TRUE (u.wait_until ("the fader section's reduction scales on their lamps' rows", [&] { return u.gui ([&] { return fader_scales_on_their_rows (track); }); }, 5000));

		/* the high band's knobs, turned up: the slate reads kHz, then dB */
		struct Turn {
			bool gain;
			char const* unit;
		} const turns[] = { { false, " kHz" }, { true, " dB" } };
		for (Turn const& t : turns) {
			Area const k = u.gui ([&] { return eq_knob (t.gain, 3); });
			ASSERT_FALSE (k.empty ());
			u.drag_points (k.centre (), Point { k.centre ().x, k.centre ().y - 30 });
			EXPECT_TRUE (u.wait_until (std::string ("the slate reading") + t.unit, [&] { return ends_with (u.gui ([] { return pane_slate_text (); }), t.unit); }, 5000))
			        << "the slate reads \"" << u.gui ([] { return pane_slate_text (); }) << "\"";
		}
		ASSERT_TRUE (save_with_the_keys (u));
	};
	EXPECT_TRUE (run_program (home, { "-N", "desk" }, steps));
}

namespace {

/* GUI thread: the compressor's threshold pointer in the pane */
PraxelThresh*
threshold_pointer ()
{
	RoutePropertiesBox* b = pane ();
	if (!b || !b->comp () || !b->comp ()->get_mapped ()) {
		return nullptr;
	}
	PraxelThresh* t = static_cast<PraxelComp*> (b->comp ()->strip ())->threshold;
	return t && t->visible () ? t : nullptr;
}

/* GUI thread: where the middle of the threshold pointer is drawn on the
 * screen (its slot runs from 2 units below the item's top over the pointer's
 * travel; the pointer is 0.375 of the item's width high) */
Point
threshold_pointer_middle ()
{
	RoutePropertiesBox* b = pane ();
	PraxelThresh* t = threshold_pointer ();
	if (!t) {
		return Point { -1, -1 };
	}
	VelmorCanvas::Rect const r = t->item_to_window (t->rect (), false);
	double const w = r.width (), h = r.height ();
	double const travel = t->pointer_travel ();
	double const unit = (h - 0.375 * w - travel) / 4;
	double const v = std::max (0.0, std::min (1.0, (double) t->display_value ()));
	double const y = r.y0 + 2 * unit + (1 - v) * travel + 0.1875 * w;
	Area const a = on_screen (GTK_WIDGET (b->comp ()->gobj ()), Area { (int) (r.x0 + w / 2), (int) y, 1, 1 });
	return Point { a.x, a.y };
}

/* the compressor's threshold of the track, on its control's 0..1 scale */
double
threshold_position (std::string const& track)
{
	std::shared_ptr<VELMOR::Route> r = route_named (track);
	std::shared_ptr<VELMOR::AutomationControl> c = r ? r->strip_control (16, 0) : std::shared_ptr<VELMOR::AutomationControl> ();
	return c ? c->get_interface (false) : -1;
}

} // namespace

/* The compressor's threshold pointer in the console pane under the mouse:
 * dragged down past the foot of its slot it stays at the foot; then dragged
 * 83 pixels up it rises as far as the mouse went, the threshold by 83 pixels
 * of the pointer's travel (the whole of it where the slot is shorter), and
 * the pointer is under the mouse where it let go. */
TEST (Journeys, DesktopTheCompressorsThresholdPointerFollowsTheMouse)
{
	JourneyHome home ("threshold");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "desk"));
		ASSERT_TRUE (the_splash_gone (u));
		std::string track;
		ASSERT_TRUE (add_audio_track (u, track));
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the track's strip", [&] { return u.gui ([&] { return mixer_strip_of (track) != nullptr; }); }));
		Area const name = u.gui ([&] {
			MixerStrip* s = mixer_strip_of (track);
			return s && s->slate_canvas () ? on_screen (GTK_WIDGET (s->slate_canvas ()->gobj ())) : Area ();
		});
		ASSERT_FALSE (name.empty ());
		u.click_point (name.centre ());
		ASSERT_TRUE (u.wait_until ("the pane showing the track", [&] { return u.gui ([&] { return pane () && pane ()->route () && pane ()->route ()->name () == track; }); }));
		/* where the pane, laid out, leaves the pointer (two looks agree) */
		Point at { -1, -1 }, before { -2, -2 };
		ASSERT_TRUE (u.wait_until ("the threshold pointer on the screen", [&] {
			before = at;
			at = u.gui ([] { return threshold_pointer_middle (); });
			return at.x >= 0 && at.x == before.x && at.y == before.y;
		}, 10000));

		/* down past the foot of the slot */
		double const travel = u.gui ([] { return threshold_pointer ()->pointer_travel (); });
		ASSERT_GT (travel, 20) << "the pointer's slot";
		u.drag_points (at, Point { at.x, at.y + (int) travel + 40 });
		ASSERT_TRUE (u.wait_until ("the threshold at the foot", [&] { return u.gui ([&] { return threshold_position (track); }) < 1e-3; }, 5000))
		        << "at " << u.gui ([&] { return threshold_position (track); });

		/* 83 pixels up */
		ASSERT_TRUE (u.wait_until ("the pointer drawn at the foot", [&] {
			at = u.gui ([] { return threshold_pointer_middle (); });
			return u.gui ([] { return threshold_pointer ()->display_value (); }) < 1e-3;
		}));
		Point const to { at.x, at.y - 83 };
		u.drag_points (at, to);
		double const expected = std::min (1.0, 83.0 / travel);
		ASSERT_TRUE (u.wait_until ("the threshold moved", [&] { return u.gui ([&] { return threshold_position (track); }) > 1e-3; }, 5000));
		EXPECT_NEAR (expected, u.gui ([&] { return threshold_position (track); }), 1.5 / travel) << "83 pixels of a travel of " << travel;
		if (83.0 < travel) {
			Point const now = u.gui ([] { return threshold_pointer_middle (); });
			EXPECT_LE (std::abs (now.y - to.y), 2) << "the pointer drawn at " << now.y << ", the mouse let go at " << to.y;
		}
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/threshold-pointer.png");
		ASSERT_TRUE (save_with_the_keys (u));
	};
	EXPECT_TRUE (run_program (home, { "-N", "desk" }, steps));
}

/* A mixer of more strips than the screen holds. The EQs switched on at the
 * first strip's switcher, the strips pane paged to its end with its scroll
 * bar: the last track's strip, never in view before, shows its EQ drawn
 * whole, and a drag on its low band's gain knob turns that track's EQ, not
 * another's. */

#include <string>

#include <gtkmm/adjustment.h>
#include <gtkmm/scrollbar.h>
#include <gtkmm/scrolledwindow.h>

#include "journey.h"

#include "velmor/control/automation_control.h"
#include "velmor/mixer/route.h"

#include "mixer/sections/praxel_eq_k7w.h"
#include "mixer/window/mixer_strip.h"
#include "mixer/window/mixer_ui.h"
#include "strips/console/praxel_knob.h"
#include "strips/console/praxel_switcher.h"

using namespace journey;

namespace {

int const tracks = 24;

std::string
last_track ()
{
	return "Audio " + std::to_string (tracks);
}

/* GUI thread: where a canvas item of a strip's section is on the screen */
template <typename W>
Area
item_on_screen (Gtk::Widget& canvas, W& item)
{
	VelmorCanvas::Rect const r = item.item_to_window (item.rect (), false);
	return on_screen (GTK_WIDGET (canvas.gobj ()), Area { (int) r.x0, (int) r.y0, (int) r.width (), (int) r.height () });
}

/* GUI thread: the EQ switch of a strip's switcher */
Area
eq_switch_of (std::string const& track)
{
	MixerStrip* s = mixer_strip_of (track);
	if (!s || !s->switcher_canvas () || !s->switcher_canvas ()->get_mapped ()) {
		return Area ();
	}
	for (PraxelSwitcherWidget* w : s->switcher_canvas ()->section ()->switches) {
		if (w && w->label () == "EQ" && w->visible ()) {
			return item_on_screen (*s->switcher_canvas (), *w);
		}
	}
	return Area ();
}

/* GUI thread: the strip's EQ section, once made and mapped */
PraxelEQCanvas*
eq_of (std::string const& track)
{
	MixerStrip* s = mixer_strip_of (track);
	if (!s || !s->sections_made ()) {
		return nullptr;
	}
	PraxelEQCanvas* eq = s->eq_canvas ();
	return eq && eq->get_mapped () && eq->get_visible () ? eq : nullptr;
}

/* GUI thread: the strip wholly inside the strips pane's view */
bool
strip_in_view (std::string const& track)
{
	MixerStrip* s = mixer_strip_of (track);
	Gtk::Adjustment* a = Mixer_UI::instance ()->strip_scroller ().get_hadjustment ();
	if (!s || !a) {
		return false;
	}
	Gtk::Allocation const al = s->get_allocation ();
	return al.get_x () >= a->get_value () && al.get_x () + al.get_width () <= a->get_value () + a->get_page_size ();
}

} // namespace

TEST (Journeys, AStripScrolledIntoViewShowsItsEQAndTurnsItsOwnTrack)
{
	JourneyHome home ("longmix");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "wide"));
		ASSERT_TRUE (add_audio_tracks (u, tracks));
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the first strip", [&] { return u.gui ([] { return mixer_strip_of ("Audio 1") && mixer_strip_of ("Audio 1")->get_mapped (); }); }));
		/* the whole strips: the properties pane below them goes */
		ASSERT_TRUE (u.click (Look::action ("Mixer/ToggleMixerProps").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the whole strips", [&] { return u.gui ([] { return !mixer_strip_of ("Audio 1")->compact () && !eq_switch_of ("Audio 1").empty (); }); }));
		ASSERT_FALSE (u.gui ([] { return strip_in_view (last_track ()); })) << "the strips fit the screen";

		/* the EQs on, from the first strip's switcher */
		u.click_point (eq_switch_of ("Audio 1").centre ());
		ASSERT_TRUE (u.wait_until ("the first strip's EQ", [&] { return u.gui ([] { return eq_of ("Audio 1") != nullptr; }); }));

		/* the scroll bar's slider dragged to the bar's end */
		Area const bar = u.gui ([] {
			Gtk::HScrollbar* b = Mixer_UI::instance ()->strip_scroller ().get_hscrollbar ();
			return b ? on_screen (GTK_WIDGET (b->gobj ())) : Area ();
		});
		ASSERT_FALSE (bar.empty ()) << "the strips pane's scroll bar";
		double const slider = u.gui ([] {
			Gtk::Adjustment* a = Mixer_UI::instance ()->strip_scroller ().get_hadjustment ();
			return (a->get_value () + a->get_page_size () / 2) / a->get_upper ();
		});
		u.drag_points (bar.at (slider, 0.5), Point { bar.x + bar.width + 100, bar.centre ().y });
		ASSERT_TRUE (u.wait_until ("the last strip in view with its EQ", [&] { return u.gui ([] { return strip_in_view (last_track ()) && eq_of (last_track ()) != nullptr; }); }));

		/* drawn: the EQ's knobs and legends, wholly on the screen */
		Area const eq_area = u.gui ([] { return on_screen (GTK_WIDGET (eq_of (last_track ())->gobj ())); });
		Area const whole = u.gui ([] {
			PraxelEQCanvas* eq = eq_of (last_track ());
			return Area { 0, 0, eq->get_width (), eq->get_height () };
		});
		ASSERT_FALSE (eq_area.empty ());
		EXPECT_EQ (eq_area.width, whole.width) << "the EQ wholly on the screen";
		EXPECT_EQ (eq_area.height, whole.height);
		EXPECT_TRUE (u.wait_until ("the last strip's EQ drawn", [&] { return u.drawn_fraction (eq_area) > 0.05; }, 5000))
		        << "drawn " << u.drawn_fraction (eq_area);

		/* its low band's gain knob turns its own track's EQ */
		auto gain = [] (std::string const& track) {
			return route_named (track)->strip_control (2, 0)->get_value ();
		};
		double const was = u.gui ([&] { return gain (last_track ()); });
		double const other = u.gui ([&] { return gain ("Audio 1"); });
		Area const knob = u.gui ([] {
			PraxelEQCanvas* eq = eq_of (last_track ());
			PraxelKnob* k = eq->eq ()->gain[0];
			return k->controllable () == route_named (last_track ())->strip_control (2, 0) ? item_on_screen (*eq, *k) : Area ();
		});
		ASSERT_FALSE (knob.empty ()) << "the knob bound to the track's low band gain";
		u.drag_points (knob.centre (), Point { knob.centre ().x, knob.centre ().y - 30 });
		EXPECT_TRUE (u.wait_until ("the last track's low band turned", [&] { return u.gui ([&] { return gain (last_track ()); }) != was; }, 5000));
		EXPECT_EQ (u.gui ([&] { return gain ("Audio 1"); }), other) << "only its own track";
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "wide" }, steps));
}

/* The Mix page in the main window on a 1600x1000 desktop (these journeys
 * run under a window manager too, as "<journey>.Openbox"): the bottom rows
 * of every track's strip (its group button, its VCA row and its output
 * button) stand whole in the window, or the strips pane scrolls down to
 * them, with the page's bottom pane (the selected strip's console) shown and
 * with it hidden. The window kept within the screen cut the strips at its
 * bottom edge, and with the bottom pane shown the strips ran on under it. */

#include <algorithm>
#include <string>

#include <gtkmm/scrollbar.h>
#include <gtkmm/scrolledwindow.h>

#include "common_steps.h"
#include "journey.h"

#include "velmor/mixer/route.h"

#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "editing/properties/route_properties_box.h"
#include "editing/properties/selection_properties_box.h"
#include "mixer/window/mixer_strip.h"
#include "mixer/window/mixer_ui.h"
#include "routing/io_button.h"
#include "strips/console/praxel_spill_slate.h"
#include "strips/route/control_slave_ui.h"
#include "windows/work_area.h"

using namespace journey;

namespace {

std::string
text (Area const& a)
{
	return std::to_string (a.x) + "," + std::to_string (a.y) + " " + std::to_string (a.width) + "x" + std::to_string (a.height);
}

/* GUI thread: whether the bottom rows of the named track's strip show whole
 * on the screen, or lie in reach of the strips pane's scroll bar; `why`
 * tells where they are */
bool
bottom_rows_reachable (std::string const& track, std::string& why)
{
	MixerStrip* s = mixer_strip_of (track);
	Mixer_UI* m = Mixer_UI::instance ();
	if (!s || !s->get_mapped () || !m) {
		why = "no strip of " + track + " shown";
		return false;
	}
	Gtk::Window& w = VELMOR_UI::theVelmorUI->main_window_ref ();
	Gdk::Rectangle const work = WorkArea::of (w);
	/* what shows of the strips: the pane's view, within the window, within the work area */
	Gtk::ScrolledWindow* in = nullptr;
	for (Gtk::Widget* p = s->get_parent (); p && !in; p = p->get_parent ()) {
		in = dynamic_cast<Gtk::ScrolledWindow*> (p);
	}
	if (!in) {
		why = "the strip of " + track + " is in no pane";
		return false;
	}
	Gtk::ScrolledWindow& sw = *in;
	Gtk::Widget* view = sw.get_child ();
	Area const pane = on_screen (view ? view->gobj () : GTK_WIDGET (sw.gobj ()));
	Area const window = on_screen (GTK_WIDGET (w.gobj ()));
	int const bottom = std::min ({ pane.y + pane.height, window.y + window.height, work.get_y () + work.get_height () });
	Gtk::Adjustment* down = sw.get_vadjustment ();
	int const hidden_below = down ? (int) (down->get_upper () - down->get_value () - down->get_page_size ()) : 0;
	bool const bar = sw.get_vscrollbar () && sw.get_vscrollbar ()->get_mapped ();
	int const page_bottom = bottom;
	struct Row {
		char const* name;
		Gtk::Widget* widget;
	} const rows[] = {
		{ "group button", &s->group_button () },
		{ "VCA row", &s->control_slave_ui () },
		{ "output button", &s->output_button () },
	};
	why = "the pane shows " + text (pane) + " in the window " + text (window) + " (work area bottom " + std::to_string (work.get_y () + work.get_height ()) +
	      "), " + std::to_string (hidden_below) + " pixels scrolled below, scroll bar " + (bar ? "shown" : "not shown") + ";";
	bool ok = true;
	auto reach = [&] (std::string const& name, Gtk::Widget& wd) {
		/* (on the screen, but of its whole height: what the pane's page shows of it is less) */
		Area a = on_screen (GTK_WIDGET (wd.gobj ()));
		a.height = wd.get_allocation ().get_height ();
		int const below = a.y + a.height - page_bottom;
		why += " " + name + " at " + text (a);
		if (a.height < wd.size_request ().height) {
			why += " (squeezed from " + std::to_string (wd.size_request ().height) + ")";
			ok = false;
		}
		if (below > 0 && !(bar && hidden_below >= below)) {
			why += " (cut)";
			ok = false;
		}
	};
	reach ("the strip", *s);
	for (Row const& r : rows) {
		if (r.widget && r.widget->get_mapped ()) {
			reach (r.name, *r.widget);
		}
	}
	return ok;
}

/* GUI thread: whether the bottom pane, where it is shown, lies in the window
 * with the height it asks for (a few rows; more of it scrolls) */
bool
bottom_pane_whole (std::string& why)
{
	Mixer_UI* m = Mixer_UI::instance ();
	Gtk::Widget& pane = m->properties_row ();
	Gtk::Window& w = VELMOR_UI::theVelmorUI->main_window_ref ();
	Gtk::Allocation const a = pane.get_allocation ();
	int x = 0, y = 0;
	pane.translate_coordinates (w, 0, 0, x, y);
	why = "the bottom pane has " + std::to_string (a.get_height ()) + " pixels of the " + std::to_string (pane.size_request ().height) + " it asks for, at " +
	      std::to_string (y) + " in a window " + std::to_string (w.get_allocation ().get_height ()) + " pixels high";
	return pane.get_mapped () && a.get_height () >= pane.size_request ().height && y + a.get_height () <= w.get_allocation ().get_height ();
}

} // namespace

TEST (Journeys, DesktopTheMixPagesStripsShowTheirBottomRowsOrScrollToThem)
{
	JourneyHome home ("desktop-mix-page");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (the_splash_gone (u));
		ASSERT_TRUE (add_audio_tracks (u, 4));
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the tracks' strips", [&] { return u.gui ([] { MixerStrip* s = mixer_strip_of ("Audio 4"); return s && s->get_mapped (); }); }));
		/* a track's strip selected: the bottom pane shows its console */
		/* (under a window manager the first press on the page can go to
		 * giving the window the focus, and the strips may still be moving
		 * into their places: the click is made again, where the name is then) */
		auto selected = [&] {
			return u.gui ([] { RoutePropertiesBox* b = Mixer_UI::instance ()->properties_box ().route_box (); return b && b->route () && b->route ()->name () == "Audio 1"; });
		};
		for (int click = 0; click < 3 && !selected (); ++click) {
			Area const name = u.gui ([] {
				MixerStrip* s = mixer_strip_of ("Audio 1");
				return s && s->slate_canvas () && s->slate_canvas ()->get_mapped () ? on_screen (GTK_WIDGET (s->slate_canvas ()->gobj ())) : Area ();
			});
			ASSERT_FALSE (name.empty ());
			u.click_point (name.centre ());
			u.wait_until ("the bottom pane showing the track", selected, 5000);
		}
		ASSERT_TRUE (selected ()) << "the strip's name clicked did not select it; the bottom pane shows " << u.gui ([] {
			RoutePropertiesBox* b = Mixer_UI::instance ()->properties_box ().route_box ();
			return b && b->route () ? b->route ()->name () : std::string ("no track");
		});
		/* strips larger than these fit (the user's strip scale, as the preferences set it) */
		u.gui ([] { UIConfiguration::instance ().set_praxel_strip_scale (1.95); });
		ASSERT_TRUE (u.wait_until ("the strips at their new scale", [&] {
			return u.gui ([] { MixerStrip* s = mixer_strip_of ("Audio 1"); return s && s->size_request ().width >= (int) (104 * 1.95) - 1; });
		}));
		for (bool const bottom_pane : { true, false }) {
			SCOPED_TRACE (bottom_pane ? "with the bottom pane" : "without the bottom pane");
			bool const shown = u.gui ([] { return Mixer_UI::instance ()->properties_pane_shown (); });
			if (shown != bottom_pane) {
				ASSERT_TRUE (u.click (Look::text ("Btm").in_main_window ()));
				ASSERT_TRUE (u.wait_until ("the bottom pane switched", [&] { return u.gui ([] { return Mixer_UI::instance ()->properties_pane_shown (); }) == bottom_pane; }));
			}
			if (bottom_pane) {
				std::string why;
				EXPECT_TRUE (u.wait_until ("the bottom pane whole", [&] { return u.gui ([&] { return bottom_pane_whole (why); }); }, 3000)) << why;
			}
			for (char const* track : { "Audio 1", "Audio 4", "Praxel 1", "Praxel 6" }) {
				SCOPED_TRACE (track);
				std::string why;
				EXPECT_TRUE (u.wait_until ("the strip's bottom rows in reach", [&] { return u.gui ([&] { return bottom_rows_reachable (track, why); }); }, 3000)) << why;
			}
			u.save_screen (std::string (PRAXEL_BUILD_DIR "/tests/journey-screens/desktop-mix-page-") + (bottom_pane ? "bottom-pane" : "strips") + ".png");
		}
		u.gui ([] { UIConfiguration::instance ().set_praxel_strip_scale (1.95); });
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
}

/* The mixer tab in the program: a session the program makes gets the
 * console's twelve mix busses, and the mixer page shows the mixer with a
 * strip for each of them and for the master; in the main window at the
 * sizes it opens with, every strip of such a session is whole; the page's
 * "Right" switch shows and hides the mixer's sidebar; the clicks on the
 * empty strip area that open the add dialog. */

#include <gdk/gdk.h>
#include <gdk/gdkkeysyms.h>
#include <glibmm/miscutils.h>
#include <algorithm>
#include <functional>

#include <gtkmm/adjustment.h>
#include <gtkmm/menu.h>
#include <gtkmm/scrolledwindow.h>
#include <gtest/gtest.h>

#include "velmor/mixer/route.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"
#include "velmor/mixer/core_selection.h"

#include "zelt/xml.h"

#include "widgets/tabbable.h"
#include "widgets/velmor_button.h"
#include "zedor2ezu/actions.h"

#include "program/actions.h"

#include "app/ui/velmor_ui.h"
#include "dialogs/routes/add_route_dialog.h"
#include "editing/context/selection.h"
#include "editing/editor/public_editor.h"
#include "editing/rows/route_time_axis_view.h"
#include "mixer/window/mixer_group_tabs.h"
#include "mixer/window/mixer_strip.h"
#include "strips/meters/gain_meter.h"
#include "mixer/sections/praxel_strip_fader.h"
#include "routing/io_button.h"
#include "mixer/window/mixer_ui.h"
#include "editing/context/route_processor_selection.h"
#include "plugins/processors/processor_box.h"
#include "text/i18n.h"
#include "editing/properties/route_properties_box.h"
#include "editing/properties/selection_properties_box.h"

#include "../common/program_fixture.h"
#include "../common/widget_events.h"
#include "../common/x_pointer.h"

namespace {

std::string home;
VELMOR_UI* app = nullptr;

class MixerProgram : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (program_fixture::make_home ("praxel-mixer-program", home));
		/* the console processors of the build tree and the engine's test
		 * instruments, and no other plug-ins */
		setenv ("LADSPA_PATH", PRAXEL_BUILD_DIR "/plugins/ladspa", 1);
		setenv ("LV2_PATH", PRAXEL_BUILD_DIR "/plugins/lv2:" PRAXEL_BUILD_DIR "/libs/velmor/test-lv2", 1);
		ASSERT_TRUE (program_fixture::start_program ("praxel-mixer-program-test", app));
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (home); }

protected:
	/* a new session of the program's own, stereo master, in the folder
	 * NAME of the test home; none when the program could not make it */
	static VELMOR::Session* new_session (std::string const& name)
	{
		VELMOR::BusProfile bp;
		bp.master_out_channels = 2;
		if (app->build_session (Glib::build_filename (home, name), name, "", bp, true, false, Temporal::AudioTime) != 0) {
			return nullptr;
		}
		return app->session ();
	}

	/* one stereo audio track of that name in session S; none when the
	 * engine did not make exactly one */
	static std::shared_ptr<VELMOR::AudioTrack> add_track (VELMOR::Session* s, std::string const& name)
	{
		std::list<std::shared_ptr<VELMOR::AudioTrack>> made = s->new_audio_track (1, 2, nullptr, 1, name, VELMOR::PresentationInfo::max_order, VELMOR::Normal, true);
		return made.size () == 1 ? made.front () : std::shared_ptr<VELMOR::AudioTrack> ();
	}

	/* the mixer's page, shown where it lives now */
	static VelmorWidgets::Tabbable* show_mixer_page ()
	{
		VelmorWidgets::Tabbable* page = app->tabbable_by_name ("mixer");
		if (page) {
			app->show_tabbable (page);
		}
		return page;
	}
};

} // namespace

TEST_F (MixerProgram, ANewSessionGetsTheMixBussesAndTheMixerShowsThem)
{
	VELMOR::Session* s = new_session ("console");
	ASSERT_TRUE (s);
	for (uint32_t n = 0; n < VELMOR::Session::max_praxel_busses; ++n) {
		EXPECT_TRUE (s->get_praxel (n)) << "mix bus " << n + 1;
	}
	Mixer_UI* m = Mixer_UI::instance ();
	EXPECT_EQ (m->session (), s) << "the program hands the session to the mixer";
	EXPECT_TRUE (program_fixture::wait_for ([&] { return m->strips ().size () == VELMOR::Session::max_praxel_busses + 1; }, 5000));
	EXPECT_NE (m->strip_by_route (s->master_out ()), nullptr);
	EXPECT_NE (m->strip_by_route (s->get_praxel (11)), nullptr);
	/* the mixer page holds the mixer */
	EXPECT_NE (m->contents ().get_parent (), nullptr);
	app->unload_session (false, true);
	EXPECT_EQ (m->session (), nullptr);
	EXPECT_TRUE (m->strips ().empty ());
}

namespace {

/* The main window made `h` high the way a window manager or the user does
 * it, whatever height the window asks for. */
bool
force_main_window_size (int w, int h)
{
	Gtk::Window& win = app->main_window_ref ();
	gdk_window_resize (win.get_window ()->gobj (), w, h);
	/* the window keeps the width its contents need */
	return program_fixture::wait_for ([&] { return win.get_allocation ().get_height () == h && win.get_allocation ().get_width () >= w; }, 5000);
}

/* The work area a window manager with a panel announces (_NET_WORKAREA),
 * `h` high from the top of the screen; 0 takes the announcement back. */
void
announce_work_area_height (int h)
{
	GdkWindow* root = gdk_get_default_root_window ();
	GdkAtom const prop = gdk_atom_intern_static_string ("_NET_WORKAREA");
	if (h <= 0) {
		gdk_property_delete (root, prop);
	} else {
		/* 32-bit items go as longs */
		long const area[4] = { 0, 0, gdk_screen_width (), h };
		gdk_property_change (root, prop, gdk_atom_intern_static_string ("CARDINAL"), 32, GDK_PROP_MODE_REPLACE, reinterpret_cast<guchar const*> (area), 4);
	}
	gdk_flush ();
}

/* the bottom of `w` lies inside the visible page of `sw` and `sw` does not
 * scroll up and down */
::testing::AssertionResult
whole_in (Gtk::Widget& w, Gtk::ScrolledWindow& sw)
{
	Gtk::Adjustment* v = sw.get_vadjustment ();
	if (v->get_upper () > v->get_page_size ()) {
		return ::testing::AssertionFailure () << "the pane scrolls: " << v->get_upper () << " in a page of " << v->get_page_size ();
	}
	int x, y;
	if (!w.translate_coordinates (sw, 0, 0, x, y)) {
		return ::testing::AssertionFailure () << "not in the pane";
	}
	if (y + w.get_allocation ().get_height () > sw.get_allocation ().get_height ()) {
		return ::testing::AssertionFailure () << "ends at " << y + w.get_allocation ().get_height () << " below the pane's " << sw.get_allocation ().get_height ();
	}
	return ::testing::AssertionSuccess ();
}

} // namespace

/* A session of mix busses only, in the main window at the size it opens
 * with on a 1600 by 1000 screen and at the full screen: whichever section
 * is shown, each mix bus strip gives up the room it can spare and stays
 * whole, its bottom buttons in view and no pane scrolling. */
TEST_F (MixerProgram, MixBusStripsOfABusOnlySessionFitTheMainWindow)
{
	VELMOR::Session* s = new_session ("busses");
	ASSERT_TRUE (s);
	Mixer_UI* m = Mixer_UI::instance ();
	ASSERT_TRUE (show_mixer_page ());
	ASSERT_TRUE (program_fixture::wait_for ([&] { return m->strips ().size () == VELMOR::Session::max_praxel_busses + 1 && m->praxel_scroller ().get_mapped (); }, 5000));
	struct Size {
		int w, h;
	} const sizes[] = { { 1440, 900 }, { 1600, 1000 } };
	Glib::RefPtr<Gtk::ToggleAction> props = ActionManager::get_toggle_action ("Mixer", "ToggleMixerProps", false);
	ASSERT_TRUE (props);
	/* the properties pane shows below the strips at first, on the page's
	 * bottom side with the page's "Btm" switch on */
	ASSERT_TRUE (props->get_active ());
	VelmorWidgets::Tabbable* page = app->tabbable_by_name ("mixer");
	ASSERT_TRUE (page);
	EXPECT_TRUE (page->att_bottom_visible ());
	EXPECT_TRUE (page->bottom_attachment_button.get_active ());
	EXPECT_TRUE (m->properties_pane_shown ());
	ASSERT_TRUE (force_main_window_size (sizes[1].w, sizes[1].h));
	EXPECT_TRUE (program_fixture::wait_for ([&] { return m->properties_box ().get_mapped (); }, 2000)) << "the pane is on the screen";
	/* beside it the mix busses' strips are compact, the master's too */
	EXPECT_TRUE (m->strip_by_route (s->get_praxel (0))->compact ());
	EXPECT_TRUE (m->strip_by_route (s->master_out ())->compact ());
	/* a mix bus with a plug-in whose controls the pane shows */
	VELMOR::PluginInfoPtr info = VELMOR::PluginManager::instance ().find_plugin (VELMOR::LADSPA, "9339");
	ASSERT_TRUE (info);
	ASSERT_EQ (s->get_praxel (0)->add_processor (std::shared_ptr<VELMOR::Processor> (new VELMOR::PluginInsert (*s, info->load (*s))), VELMOR::PreFader), 0);
	s->selection ().select_stripable_and_maybe_group (s->get_praxel (0), VELMOR::SelectionSet, false, true);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return m->properties_box ().get_mapped () && m->properties_row ().size_request ().height >= 60; }, 5000))
	        << "the pane asks for " << m->properties_row ().size_request ().height;
	/* at both sizes the window fits the screen with the pane shown: the
	 * pane gets the height it asks for, the master's output button and
	 * every mix bus strip's fader are in view */
	for (Size const& z : sizes) {
		SCOPED_TRACE (testing::Message () << z.w << "x" << z.h << " with the pane");
		ASSERT_TRUE (force_main_window_size (z.w, z.h));
		program_fixture::iterate_for (200);
		EXPECT_LE (app->main_window_ref ().size_request ().height, z.h) << "the window asks for more than the screen";
		Gtk::Widget& pane = m->properties_row ();
		int pw = 0, ph = 0;
		pane.get_size_request (pw, ph);
		EXPECT_GE (pane.get_allocation ().get_height (), ph) << "the pane's room";
		Gtk::Widget& out = m->strip_by_route (s->master_out ())->output_button ();
		int x, y;
		ASSERT_TRUE (out.get_mapped ()) << "the master's output button shows";
		ASSERT_TRUE (out.translate_coordinates (app->main_window_ref (), 0, 0, x, y));
		EXPECT_LE (y + out.get_allocation ().get_height (), z.h) << "the master's output button";
		int px, py;
		ASSERT_TRUE (pane.translate_coordinates (app->main_window_ref (), 0, 0, px, py));
		EXPECT_LE (y + out.get_allocation ().get_height (), py) << "the master's column ends above the pane";
		/* the pane holds the route's console strip; the divider gives it
		 * the strip's height where the strips leave the room (the larger
		 * screen), and more than it asks for at least */
		RoutePropertiesBox* rb = m->properties_box ().route_box ();
		ASSERT_TRUE (rb && rb->fader () && rb->slate ());
		EXPECT_TRUE (program_fixture::wait_for ([&] { return rb->fader ()->get_mapped () && pane.get_allocation ().get_height () > ph; }, 2000)) << "the pane has " << pane.get_allocation ().get_height ();
		if (z.h == 1000) {
			EXPECT_TRUE (program_fixture::wait_for ([&] { return whole_in (*rb->fader (), dynamic_cast<Gtk::ScrolledWindow&> (pane)); }, 2000)) << whole_in (*rb->fader (), dynamic_cast<Gtk::ScrolledWindow&> (pane));
		}
		for (uint32_t n = 0; n < VELMOR::Session::max_praxel_busses; ++n) {
			MixerStrip* ms = m->strip_by_route (s->get_praxel (n));
			ASSERT_NE (ms, nullptr);
			ASSERT_NE (ms->fader_canvas (), nullptr);
			EXPECT_TRUE (whole_in (*ms->fader_canvas (), m->praxel_scroller ())) << ms->name ();
		}
	}
	/* the page hides its side (as its saved state may), and the action follows */
	page->showhide_att_bottom (false);
	EXPECT_FALSE (page->att_bottom_visible ());
	EXPECT_FALSE (props->get_active ());
	EXPECT_FALSE (m->properties_pane_shown ());
	props->set_active (true);
	EXPECT_TRUE (page->att_bottom_visible ()) << "the action shows the page's side again";
	/* whole strips, without the pane */
	props->set_active (false);
	int const sections[] = { Mixer_UI::ElemComp, Mixer_UI::ElemBus, Mixer_UI::ElemCtrl };
	for (Size const& z : sizes) {
		ASSERT_TRUE (force_main_window_size (z.w, z.h)) << z.w << "x" << z.h;
		for (int e : sections) {
			SCOPED_TRACE (testing::Message () << z.w << "x" << z.h << " section " << e);
			m->switch_strip_elem (e, true, false);
			program_fixture::iterate_for (200);
			ASSERT_TRUE (program_fixture::wait_for ([&] { return app->main_window_ref ().get_allocation ().get_height () == z.h; }, 2000));
			EXPECT_TRUE (m->visible_elements () & (uint64_t (1) << e)) << "the section asked for shows";
			for (uint32_t n = 0; n < VELMOR::Session::max_praxel_busses; ++n) {
				MixerStrip* ms = m->strip_by_route (s->get_praxel (n));
				ASSERT_NE (ms, nullptr);
				/* a mix bus has no group button: its meter point button ends the row */
				EXPECT_TRUE (whole_in (ms->gain_meter ().meter_point_button_widget (), m->praxel_scroller ())) << ms->name ();
				/* the gain and peak row under the fader shows where it fits
				 * (the larger screen), and gives way only where it does not */
				Gtk::Adjustment* v = m->praxel_scroller ().get_vadjustment ();
				if (ms->gain_peak_row_spared ()) {
					EXPECT_GT (v->get_upper () + ms->gain_peak_table ().size_request ().height, v->get_page_size ()) << ms->name () << ": it would fit";
					EXPECT_FALSE (ms->gain_peak_table ().get_visible ());
				} else {
					EXPECT_TRUE (ms->gain_peak_table ().get_mapped ()) << ms->name ();
				}
				if (z.h == 1000) {
					EXPECT_FALSE (ms->gain_peak_row_spared ()) << ms->name ();
				}
			}
			/* the master's column does not scroll: its group button is in the window */
			Gtk::Widget& g = m->strip_by_route (s->master_out ())->group_button ();
			int x, y;
			ASSERT_TRUE (g.translate_coordinates (app->main_window_ref (), 0, 0, x, y));
			EXPECT_LE (y + g.get_allocation ().get_height (), z.h);
		}
	}
	app->unload_session (false, true);
}

/* A main window shorter than the master's column asks for (a 1440x900
 * screen under a window manager leaves it less than the 900 pixels): the
 * column does not scroll, so the master's gain and peak row gives way, its
 * processor list keeps its row and its bottom buttons stay in the window;
 * the row comes back with the room. */
TEST_F (MixerProgram, AShortWindowLeavesTheMasterItsProcessorList)
{
	VELMOR::Session* s = new_session ("short");
	ASSERT_TRUE (s);
	Mixer_UI* m = Mixer_UI::instance ();
	ASSERT_TRUE (show_mixer_page ());
	ASSERT_TRUE (program_fixture::wait_for ([&] { return m->strip_by_route (s->master_out ()) && m->praxel_scroller ().get_mapped (); }, 5000));
	Glib::RefPtr<Gtk::ToggleAction> props = ActionManager::get_toggle_action ("Mixer", "ToggleMixerProps", false);
	ASSERT_TRUE (props);
	props->set_active (false);
	ASSERT_TRUE (force_main_window_size (1600, 1000));
	MixerStrip* master = m->strip_by_route (s->master_out ());
	ASSERT_FALSE (master->compact ());
	ASSERT_TRUE (program_fixture::wait_for ([&] { return master->gain_peak_table ().get_mapped (); }, 2000)) << "the row shows where there is room";
	Gtk::Window& win = app->main_window_ref ();
	int const asked = win.size_request ().height;
	int const row = master->gain_peak_table ().size_request ().height;
	ASSERT_GT (row, 10);
	/* a screen with less room than the window asks for, by less than the row */
	int const h = asked - row / 2;
	announce_work_area_height (h);
	ASSERT_TRUE (force_main_window_size (1600, h));
	EXPECT_TRUE (program_fixture::wait_for ([&] { return master->gain_peak_row_spared (); }, 2000)) << "a window of " << h << " for the " << asked << " it asks";
	program_fixture::iterate_for (200);
	EXPECT_FALSE (master->gain_peak_table ().get_visible ());
	Gtk::Widget& place = master->processor_box_place ();
	int pw = 0, ph = 0;
	place.get_size_request (pw, ph);
	EXPECT_GE (place.get_allocation ().get_height (), std::max (ph, place.size_request ().height)) << "the processor list's room";
	for (Gtk::Widget* w : { static_cast<Gtk::Widget*> (&master->group_button ()), static_cast<Gtk::Widget*> (&master->output_button ()) }) {
		int x, y;
		ASSERT_TRUE (w->get_mapped ());
		ASSERT_TRUE (w->translate_coordinates (win, 0, 0, x, y));
		EXPECT_LE (y + w->get_allocation ().get_height (), h) << "a bottom button of the master";
	}
	/* the room back, the row back */
	announce_work_area_height (0);
	ASSERT_TRUE (force_main_window_size (1600, 1000));
	EXPECT_TRUE (program_fixture::wait_for ([&] { return !master->gain_peak_row_spared () && master->gain_peak_table ().get_mapped (); }, 2000));
	props->set_active (true);
	app->unload_session (false, true);
}

namespace {

/* a press and release of button 1 in the middle of a shown widget */
void
click_centre (Gtk::Widget& w)
{
	Gtk::Allocation const a = w.get_allocation ();
	for (GdkEventType type : { GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE }) {
		GdkEventButton ev = {};
		ev.type = type;
		ev.window = w.get_window ()->gobj ();
		ev.send_event = TRUE;
		ev.time = GDK_CURRENT_TIME;
		ev.x = a.get_width () / 2.0 + (gtk_widget_get_has_window (w.gobj ()) ? 0 : a.get_x ());
		ev.y = a.get_height () / 2.0 + (gtk_widget_get_has_window (w.gobj ()) ? 0 : a.get_y ());
		ev.button = 1;
		ev.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
		ev.device = gdk_device_get_core_pointer ();
		gtk_widget_event (w.gobj (), (GdkEvent*) &ev);
	}
}

} // namespace

TEST_F (MixerProgram, TheRightSwitchShowsAndHidesTheSidebar)
{
	ASSERT_TRUE (new_session ("sidebar"));
	Mixer_UI* m = Mixer_UI::instance ();
	VelmorWidgets::Tabbable* page = show_mixer_page ();
	ASSERT_TRUE (page);
	Glib::RefPtr<Gtk::ToggleAction> list = ActionManager::get_toggle_action ("Mixer", "ToggleMixerList", false);
	ASSERT_TRUE (list);
	list->set_active (true);

	/* the sidebar is the page's right side, and the page's "Right" switch is the action */
	EXPECT_TRUE (m->sidebar ().is_ancestor (page->content_att_right));
	EXPECT_TRUE (page->right_attachment_button.get_related_action () == list);
	EXPECT_TRUE (page->right_attachment_button.is_sensitive ());
	EXPECT_EQ (list->get_tooltip (), "Show/Hide Right Panel");
	ASSERT_TRUE (program_fixture::wait_for ([&] { return m->sidebar ().get_mapped () && page->right_attachment_button.get_mapped (); }, 5000));
	EXPECT_TRUE (page->att_right_visible ());
	EXPECT_TRUE (page->right_attachment_button.get_active ());

	/* a click on the switch closes the side, and the saved state says so */
	click_centre (page->right_attachment_button);
	program_fixture::iterate_for (50);
	EXPECT_FALSE (list->get_active ());
	EXPECT_FALSE (page->att_right_visible ());
	EXPECT_FALSE (m->sidebar ().get_mapped ());
	EXPECT_FALSE (page->right_attachment_button.get_active ());
	bool shown = true;
	XMLNode& closed = m->get_state ();
	EXPECT_TRUE (closed.get_property ("show-mixer-list", shown));
	EXPECT_FALSE (shown);

	/* another click opens it again */
	click_centre (page->right_attachment_button);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return m->sidebar ().get_mapped (); }, 5000));
	EXPECT_TRUE (list->get_active ());
	EXPECT_TRUE (page->att_right_visible ());

	/* closing the page's side clears the action, and a saved closed state reopens closed */
	page->showhide_att_right (false);
	EXPECT_FALSE (list->get_active ());
	page->showhide_att_right (true);
	EXPECT_TRUE (list->get_active ());
	m->set_state (closed, 0);
	delete &closed;
	EXPECT_FALSE (list->get_active ());
	EXPECT_FALSE (page->att_right_visible ());
	list->set_active (true);
	app->unload_session (false, true);
}

/* The mixer's own window, made: the keyboard goes to the strips' scroller
 * (asked again, nothing moves it); shown: the group tabs stay as the
 * session has them, every strip's width is applied again and the keyboard
 * is on the empty strip area. Full screen is for that window only: in the
 * tabs the toggle leaves the main window alone. Runs before the tests that
 * make the window. */
TEST_F (MixerProgram, TheMixersOwnWindowTakesTheKeyboardAndAloneGoesFullScreen)
{
	VELMOR::Session* s = new_session ("ownfocus");
	ASSERT_TRUE (s);
	std::shared_ptr<VELMOR::AudioTrack> track = add_track (s, "Keys");
	ASSERT_TRUE (track);
	Mixer_UI* m = Mixer_UI::instance ();
	VelmorWidgets::Tabbable* page = app->tabbable_by_name ("mixer");
	ASSERT_TRUE (page);
	ASSERT_FALSE (page->get (false)) << "the own window exists already";
	app->show_tabbable (page);
	MixerStrip* strip = nullptr;
	ASSERT_TRUE (program_fixture::wait_for ([&] { return (strip = m->strip_by_route (track)) && strip->has_width (); }, 5000));
	Glib::RefPtr<Gtk::ToggleAction> maximal = ActionManager::get_toggle_action (X_("Common"), X_("ToggleMaximalMixer"), false);
	ASSERT_TRUE (maximal);
	ASSERT_FALSE (maximal->get_active ());

	/* in the tabs */
	maximal->set_active (true);
	EXPECT_FALSE (m->maximised ()) << "the tabbed mixer went full screen";
	maximal->set_active (false);

	s->config.set_show_group_tabs (false);
	program_fixture::iterate_for (50);
	ASSERT_TRUE (m->group_tabs ());
	ASSERT_FALSE (m->group_tabs ()->get_visible ());

	Gtk::Window* own = page->use_own_window (true);
	ASSERT_TRUE (own);
	EXPECT_EQ (&m->strip_scroller (), own->get_focus ()) << "the new window's keyboard";
	own->unset_focus ();
	EXPECT_EQ (own, page->use_own_window (true));
	EXPECT_EQ (nullptr, own->get_focus ()) << "the window set up again";

	int widths = 0;
	sigc::connection counting = strip->StripWidthChanged.connect ([&widths] () { ++widths; });
	page->show_window ();
	counting.disconnect ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return page->window_visible (); }, 5000));
	EXPECT_EQ (&m->strip_pane_filler (), own->get_focus ());
	EXPECT_FALSE (m->group_tabs ()->get_visible ()) << "showing the window showed the group tabs";
	EXPECT_EQ (1, widths) << "the strip's width applied again";

	/* full screen, once, and back */
	maximal->set_active (true);
	EXPECT_TRUE (m->maximised ());
	m->maximise_mixer_space ();
	EXPECT_TRUE (m->maximised ());
	maximal->set_active (false);
	EXPECT_FALSE (m->maximised ());
	m->restore_mixer_space ();
	EXPECT_FALSE (m->maximised ());

	/* back in the tabs the window stays made, and the toggle does nothing */
	page->attach ();
	program_fixture::iterate_for (100);
	maximal->set_active (true);
	EXPECT_FALSE (m->maximised ());
	maximal->set_active (false);
	s->config.set_show_group_tabs (true);
	app->unload_session (false, true);
}

/* The mixer's tab dragged out of the main window and dropped onto the
 * desktop: its window shows as the mixer's window always does (the group
 * tabs stay as the session has them, every strip's width is applied
 * again, the keyboard is on the empty strip area), where it was dropped. */
TEST_F (MixerProgram, TheMixersTabDroppedOnTheDesktopShowsItsWindowAsTheMixerDoes)
{
	VELMOR::Session* s = new_session ("dropped");
	ASSERT_TRUE (s);
	std::shared_ptr<VELMOR::AudioTrack> track = add_track (s, "Drums");
	ASSERT_TRUE (track);
	Mixer_UI* m = Mixer_UI::instance ();
	VelmorWidgets::Tabbable* page = show_mixer_page ();
	ASSERT_TRUE (page);
	ASSERT_TRUE (page->tabbed ());
	MixerStrip* strip = nullptr;
	ASSERT_TRUE (program_fixture::wait_for ([&] { return (strip = m->strip_by_route (track)) && strip->has_width (); }, 5000));
	s->config.set_show_group_tabs (false);
	program_fixture::iterate_for (50);
	ASSERT_TRUE (m->group_tabs ());
	ASSERT_FALSE (m->group_tabs ()->get_visible ());

	int widths = 0;
	sigc::connection counting = strip->StripWidthChanged.connect ([&widths] () { ++widths; });
	app->tab_window_root_drop (app->tabs ().gobj (), GTK_WIDGET (page->contents ().gobj ()), 60, 40, nullptr);
	counting.disconnect ();
	Gtk::Window* own = page->get (false);
	ASSERT_TRUE (own);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return page->window_visible () && own->get_mapped (); }, 5000));
	EXPECT_FALSE (page->tabbed ());
	EXPECT_FALSE (m->group_tabs ()->get_visible ()) << "the drop showed the group tabs";
	EXPECT_EQ (1, widths) << "the strip's width applied again";
	EXPECT_EQ (&m->strip_pane_filler (), own->get_focus ());
	EXPECT_TRUE (program_fixture::wait_for ([own] {
		int x = -1, y = -1;
		own->get_position (x, y);
		return x == 60 && y == 40;
	}, 5000));

	page->attach ();
	program_fixture::iterate_for (100);
	s->config.set_show_group_tabs (true);
	app->unload_session (false, true);
}

/* The mixer's state says whether the mixer page's window was up
 * ("show-mixer"); a session bound with that state brings the window back;
 * a state without the key (an older session's) leaves the flag alone. */
TEST_F (MixerProgram, TheMixerStateKeepsWhetherItsWindowWasUp)
{
	VELMOR::Session* s = new_session ("showmixer");
	ASSERT_TRUE (s);
	Mixer_UI* m = Mixer_UI::instance ();
	VelmorWidgets::Tabbable* page = app->tabbable_by_name ("mixer");
	ASSERT_TRUE (page);
	auto shown_in = [] (XMLNode const& n, bool& v) { return n.get_property ("show-mixer", v); };

	page->detach ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return page->window_visible (); }, 5000));
	XMLNode& up = m->get_state ();
	bool v = false;
	EXPECT_TRUE (shown_in (up, v));
	EXPECT_TRUE (v) << "the window is up";

	page->make_invisible ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return !page->window_visible (); }, 5000));
	XMLNode& down = m->get_state ();
	v = true;
	EXPECT_TRUE (shown_in (down, v));
	EXPECT_FALSE (v) << "the window was closed";

	/* a state without the key: no change */
	m->set_state (XMLNode ("Mixer"), 0);
	EXPECT_FALSE (page->Zedor2ezu::WindowProxy::visible ());
	/* an older session's, with the flag in the page's own node only */
	XMLNode older ("Mixer");
	XMLNode* own = older.add_child ("Window");
	own->set_property ("name", page->name ());
	own->set_property ("visible", true);
	m->set_state (older, 0);
	EXPECT_TRUE (page->Zedor2ezu::WindowProxy::visible ());
	/* without the key again, now with the flag up: it stays up */
	m->set_state (XMLNode ("Mixer"), 0);
	EXPECT_TRUE (page->Zedor2ezu::WindowProxy::visible ()) << "a state without the key lowered the flag";
	m->set_state (down, 0);
	EXPECT_FALSE (page->Zedor2ezu::WindowProxy::visible ());
	delete &down;

	/* the session saved with the window up, bound again: the window comes up */
	s->add_instant_xml (up, false);
	delete &up;
	m->set_session (nullptr);
	m->set_session (s);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return page->window_visible (); }, 5000)) << "the mixer's window came back";

	page->attach ();
	app->unload_session (false, true);
}

/* Fanning an instrument out adds its busses with the editor's row layout
 * held off until the last of them is made; then the editor shows a row for
 * each. */
TEST_F (MixerProgram, FanOutHoldsTheEditorsRowLayoutUntilItsRoutesAreMade)
{
	VELMOR::Session* s = new_session ("fanout");
	ASSERT_TRUE (s);
	VELMOR::PluginManager::instance ().refresh (true);
	VELMOR::PluginInfoPtr info = VELMOR::PluginManager::instance ().find_plugin (VELMOR::LV2, "urn:peer-audio:lv2:drums");
	ASSERT_TRUE (info) << "the test drum box";
	VELMOR::RouteList rl = s->new_audio_route (1, 2, nullptr, 1, "Drums", VELMOR::PresentationInfo::AudioBus, VELMOR::PresentationInfo::max_order);
	ASSERT_EQ (rl.size (), 1u);
	std::shared_ptr<VELMOR::Route> drums = rl.front ();
	drums->set_strict_io (false);
	ASSERT_EQ (drums->add_processor (std::make_shared<VELMOR::PluginInsert> (*s, info->load (*s)), VELMOR::PreFader), 0);
	drums->output ()->ensure_io (VELMOR::ChanCount (VELMOR::DataType::AUDIO, 4), false, this);
	program_fixture::iterate_for (100);
	PublicEditor* e = PublicEditor::instance ();
	ASSERT_TRUE (e);

	std::vector<bool> held;
	ZELT::ScopedConnection added;
	s->RouteAdded.connect_same_thread (added, [&held, e] (VELMOR::RouteList&) { held.push_back (e->track_list_suspended ()); });
	Mixer_UI::instance ()->fan_out (drums, true, false);
	added.disconnect ();
	EXPECT_EQ (held, std::vector<bool> (2, true)) << "one new bus per port group, each made while the rows wait";
	EXPECT_FALSE (e->track_list_suspended ());
	for (char const* name : { "Kick (Drums)", "Snare (Drums)" }) {
		SCOPED_TRACE (name);
		std::shared_ptr<VELMOR::Route> bus = s->route_by_name (name);
		ASSERT_TRUE (bus);
		EXPECT_TRUE (program_fixture::wait_for ([&] {
			StripableTimeAxisView* row = e->get_stripable_time_axis_by_id (bus->id ());
			return row && !row->hidden ();
		}, 5000)) << "the editor shows its row";
	}
	app->unload_session (false, true);
}

/* A track's route operations menu in the program offers "Duplicate..." and
 * "Remove" (they act on the editor's selected tracks: opening the menu makes the track's row
 * the editor's selection); the master's has no "Remove" */
TEST_F (MixerProgram, RouteOperationsMenuRemovesThroughTheEditorsSelection)
{
	VELMOR::Session* s = new_session ("remove");
	ASSERT_TRUE (s);
	std::list<std::shared_ptr<VELMOR::AudioTrack>> tracks = s->new_audio_track (1, 2, nullptr, 2, "Take", VELMOR::PresentationInfo::max_order, VELMOR::Normal, true);
	ASSERT_EQ (tracks.size (), 2u);
	program_fixture::iterate_for (100);
	Mixer_UI* m = Mixer_UI::instance ();
	auto labels = [] (Gtk::Menu* menu) {
		std::vector<std::string> v;
		for (Gtk::MenuItem& i : menu->items ()) {
			Gtk::Label* l = dynamic_cast<Gtk::Label*> (i.get_child ());
			if (l) {
				v.push_back (l->get_text ());
			}
		}
		return v;
	};
	MixerStrip* second = nullptr;
	ASSERT_TRUE (program_fixture::wait_for ([&] { return (second = m->strip_by_route (tracks.back ())) != nullptr; }, 5000));
	PublicEditor* e = PublicEditor::instance ();
	ASSERT_TRUE (e);
	/* tracks added beside others start selected: the other track's row
	 * alone is selected before the menu is opened */
	StripableTimeAxisView* first = e->get_stripable_time_axis_by_id (tracks.front ()->id ());
	ASSERT_TRUE (first);
	e->get_selection ().set (first);
	std::vector<std::string> const items = labels (second->build_route_ops_menu ());
	ASSERT_GE (items.size (), 2u);
	EXPECT_EQ (items.back (), "Remove") << ::testing::PrintToString (items);
	EXPECT_EQ (items[items.size () - 2], "Duplicate...") << ::testing::PrintToString (items);
	StripableTimeAxisView* row = e->get_stripable_time_axis_by_id (tracks.back ()->id ());
	ASSERT_TRUE (row);
	EXPECT_TRUE (e->get_selection ().selected (row)) << "the row the menu is for";
	EXPECT_EQ (e->get_selection ().tracks.size (), 1u);
	MixerStrip* master = m->strip_by_route (s->master_out ());
	ASSERT_TRUE (master);
	std::vector<std::string> const mitems = labels (master->build_route_ops_menu ());
	EXPECT_EQ (std::find (mitems.begin (), mitems.end (), "Remove"), mitems.end ());
	app->unload_session (false, true);
}

namespace {

/* the add dialog for tracks, busses and VCAs, when it is on the screen */
AddRouteDialog*
add_route_dialog_shown ()
{
	AddRouteDialog* found = nullptr;
	GList* tops = gtk_window_list_toplevels ();
	for (GList* l = tops; l; l = l->next) {
		AddRouteDialog* d = dynamic_cast<AddRouteDialog*> (Glib::wrap (GTK_WINDOW (l->data), false));
		if (d && d->get_visible ()) {
			found = d;
		}
	}
	g_list_free (tops);
	return found;
}

} // namespace

/* The empty area beside the strips asks for new tracks, busses or VCAs on
 * the release of a context click, or on a double click, made with the
 * pointer over it; the context click's press alone, or a single click, asks
 * nothing. */
TEST_F (MixerProgram, AContextClickOnTheEmptyStripAreaAsksForNewChannels)
{
	ASSERT_TRUE (ServerPointer::available ());
	ASSERT_TRUE (new_session ("addclick"));
	Mixer_UI* m = Mixer_UI::instance ();
	ASSERT_TRUE (show_mixer_page ());
	Gtk::Widget& filler = m->strip_pane_filler ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return filler.get_mapped () && filler.get_width () > 10; }, 5000));
	ASSERT_EQ (add_route_dialog_shown (), nullptr);

	struct Click {
		char const* what;
		std::function<void ()> make;
		bool asks;
	} const clicks[] = {
		{ "single click", [] () { ServerPointer::click (1); }, false },
		{ "context press", [] () { ServerPointer::button (3, true); }, false },
		{ "context release", [] () { ServerPointer::button (3, false); }, true },
		{ "double click", [] () { ServerPointer::click (1, 2); }, true },
	};
	for (Click const& c : clicks) {
		SCOPED_TRACE (c.what);
		/* the dialog may have opened over the area: the pointer goes back each time */
		ASSERT_TRUE (ServerPointer::move_to (filler, filler.get_width () / 2, 20));
		c.make ();
		if (c.asks) {
			EXPECT_TRUE (program_fixture::wait_for ([] { return add_route_dialog_shown () != nullptr; }, 3000));
			if (AddRouteDialog* d = add_route_dialog_shown ()) {
				d->hide ();
			}
			program_fixture::iterate_for (100);
		} else {
			program_fixture::iterate_for (300);
			EXPECT_EQ (add_route_dialog_shown (), nullptr);
		}
	}
	app->unload_session (false, true);
}

/* The program's Escape (pressed wherever: the editor's Escape too) leaves
 * no mixer strip and no processor of a mixer strip selected. */
TEST_F (MixerProgram, EscapeClearsTheMixersStripAndProcessorSelections)
{
	VELMOR::Session* s = new_session ("escape");
	ASSERT_TRUE (s);
	std::shared_ptr<VELMOR::AudioTrack> track = add_track (s, "Vox");
	ASSERT_TRUE (track);
	VELMOR::PluginInfoPtr eq = VELMOR::PluginManager::instance ().find_plugin (VELMOR::LV2, "urn:praxel:lv2/lv2/vq-eq/mono");
	ASSERT_TRUE (eq);
	std::shared_ptr<VELMOR::PluginInsert> pi (new VELMOR::PluginInsert (*s, eq->load (*s)));
	ASSERT_EQ (track->add_processor (pi, VELMOR::PreFader), 0);
	Mixer_UI* m = Mixer_UI::instance ();
	MixerStrip* strip = nullptr;
	ASSERT_TRUE (program_fixture::wait_for ([&] { return (strip = m->strip_by_route (track)) != nullptr; }, 5000));
	ProcessorBox* box = strip->processor_box ();
	ASSERT_TRUE (box);
	std::vector<std::shared_ptr<VELMOR::Processor>> selected;
	ASSERT_TRUE (program_fixture::wait_for ([&] {
		box->select_all_processors ();
		selected.clear ();
		box->get_selected_processors (selected);
		return !selected.empty ();
	}, 5000));
	s->selection ().select_stripable_and_maybe_group (track, VELMOR::SelectionSet);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return !m->strip_selection ().empty (); }, 5000));

	ActionManager::get_action (X_("Main"), X_("Escape"))->activate ();
	program_fixture::iterate_for (50);
	selected.clear ();
	box->get_selected_processors (selected);
	EXPECT_TRUE (selected.empty ()) << "a processor stays selected";
	EXPECT_TRUE (m->strip_selection ().empty ()) << "a strip stays selected";
	app->unload_session (false, true);
}

/* The mixer in a window of its own: the window is the mixer's by its name
 * and title, and the mixer's keys work there ("s" solos the selected
 * strips). */
TEST_F (MixerProgram, TheMixersOwnWindowTakesTheMixersKeys)
{
	VELMOR::Session* s = new_session ("ownwindow");
	ASSERT_TRUE (s);
	std::shared_ptr<VELMOR::AudioTrack> vox = add_track (s, "Vox");
	ASSERT_TRUE (vox);
	Mixer_UI* m = Mixer_UI::instance ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return m->strip_by_route (vox) != nullptr; }, 5000));
	VelmorWidgets::Tabbable* page = app->tabbable_by_name ("mixer");
	ASSERT_TRUE (page);

	page->detach ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return page->window_visible (); }, 5000));
	Gtk::Window* own = page->get (false);
	ASSERT_TRUE (own);
	EXPECT_EQ (own->get_name (), "MixerWindow");
	std::string const title = own->get_title ();
	EXPECT_NE (title.find (_("Mixer")), std::string::npos) << title;
	EXPECT_NE (title.find (Glib::get_application_name ()), std::string::npos) << title;

	s->selection ().select_stripable_and_maybe_group (vox, VELMOR::SelectionSet);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return !m->strip_selection ().empty (); }, 5000));
	ASSERT_LT (vox->solo_control ()->get_value (), 0.5);
	ASSERT_TRUE (own->get_window ());
	/* the key as it comes where no text entry holds the keyboard */
	own->unset_focus ();
	for (GdkEventType type : { GDK_KEY_PRESS, GDK_KEY_RELEASE }) {
		GdkEvent* ev = gdk_event_new (type);
		ev->key.window = GDK_WINDOW (g_object_ref (own->get_window ()->gobj ()));
		ev->key.send_event = TRUE;
		ev->key.time = GDK_CURRENT_TIME;
		ev->key.state = 0;
		ev->key.keyval = GDK_KEY_s;
		ev->key.hardware_keycode = test_support::keycode_of (GDK_KEY_s);
		gtk_main_do_event (ev);
		gdk_event_free (ev);
	}
	EXPECT_TRUE (program_fixture::wait_for ([&] { return vox->solo_control ()->get_value () > 0.5; }, 3000)) << "the key did not reach the mixer's bindings";

	page->attach ();
	program_fixture::iterate_for (100);
	app->unload_session (false, true);
}

/* The mixer's page shown again, its tab hidden and shown, moved into its
 * own window and back: each time the strips show their sections again as
 * the mixer has them, also where the page keeps its height. */
TEST_F (MixerProgram, TheMixerPagesChangesOfStateHaveTheStripsShowTheirSectionsAgain)
{
	VELMOR::Session* s = new_session ("pagestate");
	ASSERT_TRUE (s);
	std::shared_ptr<VELMOR::AudioTrack> track = add_track (s, "Keys");
	ASSERT_TRUE (track);
	Mixer_UI* m = Mixer_UI::instance ();
	VelmorWidgets::Tabbable* page = show_mixer_page ();
	ASSERT_TRUE (page);
	MixerStrip* strip = nullptr;
	ASSERT_TRUE (program_fixture::wait_for ([&] { return (strip = m->strip_by_route (track)) && strip->has_width () && strip->get_mapped (); }, 5000));
	program_fixture::iterate_for (100);
	Gtk::Widget& place = strip->processor_box_place ();
	ASSERT_TRUE (place.get_visible ());

	struct Case {
		char const* what;
		std::function<void ()> change;
	} const cases[] = {
		{ "shown again where it is", [&] { page->make_visible (); } },
		{ "its tab hidden and shown", [&] {
			 page->hide_tab ();
			 page->show_tab ();
		 } },
		{ "into its own window", [&] { page->detach (); } },
		{ "back into the tabs", [&] { page->attach (); } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		/* the processors' place hidden behind the mixer's back */
		place.hide ();
		program_fixture::iterate_for (50);
		ASSERT_FALSE (place.get_visible ()) << "something else showed it again";
		c.change ();
		EXPECT_TRUE (program_fixture::wait_for ([&] { return place.get_visible (); }, 3000));
	}
	ASSERT_TRUE (page->tabbed ());
	app->unload_session (false, true);
}

/* With a surround master "Export Immersive (ADM)" can be used; once the
 * session is closed there is nothing to export. */
TEST_F (MixerProgram, ClosingASessionWithASurroundMasterLeavesNothingToExport)
{
	VELMOR::Session* s = new_session ("immersive");
	ASSERT_TRUE (s);
	Glib::RefPtr<Gtk::Action> action = ActionManager::get_action (X_("Main"), X_("SurroundExport"), false);
	ASSERT_TRUE (action);
	EXPECT_FALSE (action->get_sensitive ()) << "no surround master";
	s->add_surround_master ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return action->get_sensitive (); }, 5000)) << "the surround master came";
	app->unload_session (false, true);
	program_fixture::iterate_for (50);
	ASSERT_FALSE (app->session ());
	EXPECT_FALSE (action->get_sensitive ());
}

/* The editor's selection of all tracks leaves the mixer's strips where
 * they are; one track chosen scrolls its strip into view. */
TEST_F (MixerProgram, TheEditorsSelectionOfAllTracksDoesNotScrollTheMixer)
{
	VELMOR::Session* s = new_session ("selectall");
	ASSERT_TRUE (s);
	std::list<std::shared_ptr<VELMOR::AudioTrack>> made = s->new_audio_track (1, 2, nullptr, 30, "T", VELMOR::PresentationInfo::max_order, VELMOR::Normal, true);
	ASSERT_EQ (made.size (), 30u);
	std::vector<std::shared_ptr<VELMOR::AudioTrack>> t (made.begin (), made.end ());
	Mixer_UI* m = Mixer_UI::instance ();
	VelmorWidgets::Tabbable* page = show_mixer_page ();
	ASSERT_TRUE (page);
	Gtk::ScrolledWindow& sw = m->strip_scroller ();
	Gtk::Adjustment& h = *sw.get_hadjustment ();
	ASSERT_TRUE (program_fixture::wait_for ([&] {
		MixerStrip* last = m->strip_by_route (t.back ());
		return last && last->has_width () && h.get_upper () - h.get_page_size () > 4 * last->get_allocation ().get_width ();
	}, 5000)) << "the strips do not overflow the pane";
	/* a track selected first: what a selection shows (the properties
	 * below the strips) is there before the strips are measured */
	s->selection ().select_stripable_and_maybe_group (t.front (), VELMOR::SelectionSet, false, false);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return m->strip_selection ().axes ().size () == 1; }, 5000));
	program_fixture::iterate_for (200);
	/* the strip's place in the row of strips against the part shown */
	auto whole = [&] (MixerStrip* ms) {
		int x = 0, y = 0;
		return ms->translate_coordinates (*ms->get_parent (), 0, 0, x, y) && x >= h.get_value ()
		       && x + ms->get_allocation ().get_width () <= h.get_value () + h.get_page_size ();
	};
	/* the strip a selection of all would scroll to (the first of the
	 * mixer's selected strips) out of view */
	MixerStrip* first = nullptr;
	for (std::shared_ptr<VELMOR::AudioTrack> const& r : t) {
		MixerStrip* ms = m->strip_by_route (r);
		ASSERT_TRUE (ms);
		if (!first || static_cast<AxisView*> (ms) < static_cast<AxisView*> (first)) {
			first = ms;
		}
	}
	h.set_value (h.get_lower ());
	program_fixture::iterate_for (50);
	if (whole (first)) {
		h.set_value (h.get_upper () - h.get_page_size ());
		program_fixture::iterate_for (50);
	}
	ASSERT_FALSE (whole (first));
	double const at = h.get_value ();

	ActionManager::get_action (X_("Common"), X_("select-all-tracks"))->activate ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return m->strip_selection ().axes ().size () == t.size (); }, 5000));
	program_fixture::iterate_for (100);
	ASSERT_EQ (*m->strip_selection ().axes ().begin (), static_cast<AxisView*> (first));
	EXPECT_EQ (h.get_value (), at) << "the mixer scrolled to the first selected strip";

	/* one track chosen: its strip comes into view */
	s->selection ().select_stripable_and_maybe_group (first->route (), VELMOR::SelectionSet, false, false);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return m->strip_selection ().axes ().size () == 1 && whole (first); }, 5000));
	app->unload_session (false, true);
}

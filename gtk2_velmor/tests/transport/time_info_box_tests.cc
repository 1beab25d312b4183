/* The time info box follows what the editor has selected as the mouse mode
 * has it: the time selection, the selected regions (and their changes) or
 * nothing; a group of clocks changes its mode together; the punch clocks
 * follow the punch range and no other location. */

#include <gtest/gtest.h>

#include <gtkmm/menu.h>
#include <gtkmm/window.h>

#include "zelt/properties.h"

#include "velmor/media/audioregion.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/import_status.h"
#include "velmor/mixer/track.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "zedor2ezu/actions.h"

#include "velmor/control/automation_list.h"
#include "velmor/control/controls.h"

#include "editing/automation/automation_line.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/automation/control_point.h"
#include "editing/context/editing.h"
#include "editing/editor/public_editor.h"
#include "editing/context/region_selection.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "shared_widgets/audio_clock.h"
#include "transport/time_info_box.h"

#include "../common/program_fixture.h"
#include "transport_test_env.h"

using program_fixture::iterate_for;
using program_fixture::wait_for;
using Temporal::timepos_t;
using Temporal::timecnt_t;

namespace {

VELMOR::Session* session () { return transport_test::session (); }

VELMOR::samplepos_t
shown (AudioClock* c)
{
	return AudioClock::sample_count (c->last_when ());
}

VELMOR::samplecnt_t
shown_length (AudioClock* c)
{
	return c->current_duration ().samples ();
}

} // namespace

TEST (TimeInfoBoxTest, ClocksFollowTheSelectionAsTheMouseModeHasIt)
{
	PublicEditor* ed = PublicEditor::instance ();
	ASSERT_TRUE (ed);
	/* a track with one region from 1 s to 3 s */
	VELMOR::AudioTrackList tl = session ()->new_audio_track (1, 1, 0, 1, "info", VELMOR::PresentationInfo::max_order);
	ASSERT_EQ (tl.size (), 1u);
	std::shared_ptr<VELMOR::AudioTrack> t = tl.front ();
	const std::string path = transport_test::home () + "/info.wav";
	ASSERT_EQ (system (("sox -n -r 48000 -c 1 -b 16 '" + path + "' synth 4 sine 440 vol 0.5").c_str ()), 0);
	VELMOR::ImportStatus st;
	st.paths.push_back (path);
	session ()->import_files (st);
	ASSERT_EQ (st.sources.size (), 1u) << st.error;
	VELMOR::SourceList sl = st.sources;
	ZELT::PropertyList plist;
	plist.add (VELMOR::Properties::length, timecnt_t (48000 * 2));
	plist.add (VELMOR::Properties::name, std::string ("info region"));
	std::shared_ptr<VELMOR::Region> r = VELMOR::RegionFactory::create (sl, plist, true);
	t->playlist ()->add_region (r, timepos_t (48000));

	Gtk::Window w;
	TimeInfoBox box ("InfoTest", true);
	w.add (box);
	w.show_all ();
	box.set_session (session ());
	Selection& sel = ed->get_selection ();
	sel.clear ();

	/* range mode, a time selection from 2 s to 5 s */
	ed->set_mouse_mode (Editing::MouseRange, true);
	sel.set (timepos_t (48000 * 2), timepos_t (48000 * 5));
	EXPECT_FALSE (box.start_clock ()->off ());
	EXPECT_EQ (shown (box.start_clock ()), 48000 * 2);
	EXPECT_EQ (shown (box.end_clock ()), 48000 * 5 - 1);
	EXPECT_EQ (shown_length (box.length_clock ()), 48000 * 3);

	/* draw, cut, stretch, grid and content modes show nothing */
	for (Editing::MouseMode m : { Editing::MouseDraw, Editing::MouseCut, Editing::MouseTimeFX, Editing::MouseGrid, Editing::MouseContent }) {
		ed->set_mouse_mode (m, true);
		EXPECT_TRUE (box.start_clock ()->off ()) << (int) m;
		EXPECT_TRUE (box.length_clock ()->off ()) << (int) m;
	}

	/* object mode with the region selected: its extent, following its changes */
	ed->set_mouse_mode (Editing::MouseObject, true);
	iterate_for (50);
	RegionSelection views;
	ASSERT_TRUE (wait_for ([&] { views.clear (); ed->get_regionviews_by_id (r->id (), views); return !views.empty (); }, 3000));
	sel.set (views.front ());
	EXPECT_FALSE (box.start_clock ()->off ());
	EXPECT_EQ (shown (box.start_clock ()), 48000);
	EXPECT_EQ (shown (box.end_clock ()), 48000 * 3 - 1);
	EXPECT_EQ (shown_length (box.length_clock ()), 48000 * 2);
	r->set_position (timepos_t (48000 * 2));
	EXPECT_TRUE (wait_for ([&] { iterate_for (10); return shown (box.start_clock ()) == 48000 * 2; }, 3000)) << shown (box.start_clock ());
	EXPECT_EQ (shown (box.end_clock ()), 48000 * 4 - 1);

	/* range mode shows the time selection (the editor's selection holds
	 * regions or ranges, not both) */
	sel.set (timepos_t (48000 * 2), timepos_t (48000 * 5));
	ed->set_mouse_mode (Editing::MouseRange, true);
	EXPECT_EQ (shown (box.start_clock ()), 48000 * 2);
	EXPECT_EQ (shown_length (box.length_clock ()), 48000 * 3);
	/* range mode without a time selection: entering the range tool clears
	 * the selected objects, and selecting a region takes the object tool
	 * back, so the range tool shows no region whatever the object-range
	 * toggle says */
	Glib::RefPtr<Gtk::ToggleAction> object_range = ActionManager::get_toggle_action ("Editor", "set-mouse-mode-object-range", false);
	ASSERT_TRUE (object_range);
	const bool object_range_was = object_range->get_active ();
	for (bool toggle : { false, true }) {
		SCOPED_TRACE (toggle ? "toggle on" : "toggle off");
		object_range->set_active (toggle);
		ed->set_mouse_mode (Editing::MouseObject, true);
		sel.set (views.front ());
		box.selection_changed ();
		EXPECT_FALSE (box.start_clock ()->off ()) << "the object tool shows the region";
		EXPECT_EQ (shown (box.start_clock ()), 48000 * 2);
		EXPECT_EQ (shown (box.end_clock ()), 48000 * 4 - 1);
		ed->set_mouse_mode (Editing::MouseRange, true);
		EXPECT_TRUE (sel.regions.empty ());
		box.selection_changed ();
		EXPECT_TRUE (box.start_clock ()->off ());
	}
	/* the region shown again, for the clicks below */
	ed->set_mouse_mode (Editing::MouseObject, true);
	sel.set (views.front ());
	box.selection_changed ();
	ASSERT_FALSE (box.start_clock ()->off ());

	/* a left click on the start clock locates there; another button, or a
	 * switched-off clock, does nothing */
	auto release_on = [] (AudioClock* c, guint button) {
		GdkEventButton ev = {};
		ev.type = GDK_BUTTON_RELEASE;
		ev.window = c->get_window () ? c->get_window ()->gobj () : nullptr;
		ev.send_event = TRUE;
		ev.button = button;
		gtk_widget_event (GTK_WIDGET (c->gobj ()), (GdkEvent*) &ev);
	};
	session ()->request_locate (0);
	ASSERT_TRUE (wait_for ([&] { iterate_for (5); return session ()->transport_sample () == 0; }, 3000));
	release_on (box.start_clock (), 3);
	iterate_for (100);
	EXPECT_EQ (session ()->transport_sample (), 0) << "a right click located";
	/* (the right click popped the clock's own menu up) */
	for (Gtk::Window* win : Gtk::Window::list_toplevels ()) {
		if (Gtk::Menu* menu = dynamic_cast<Gtk::Menu*> (win->get_child ())) {
			menu->popdown ();
		}
	}
	release_on (box.start_clock (), 1);
	EXPECT_TRUE (wait_for ([&] { iterate_for (5); return session ()->transport_sample () == 48000 * 2; }, 3000)) << session ()->transport_sample ();
	sel.clear ();
	ed->set_mouse_mode (Editing::MouseDraw, true);
	ASSERT_TRUE (box.start_clock ()->off ());
	session ()->request_locate (0);
	ASSERT_TRUE (wait_for ([&] { iterate_for (5); return session ()->transport_sample () == 0; }, 3000));
	release_on (box.start_clock (), 1);
	iterate_for (100);
	EXPECT_EQ (session ()->transport_sample (), 0) << "a switched-off clock located";
	object_range->set_active (object_range_was);
	sel.set (timepos_t (48000 * 2), timepos_t (48000 * 5));
	ed->set_mouse_mode (Editing::MouseRange, true);

	/* a group of clocks changes mode together, without looping */
	box.start_clock ()->set_mode (AudioClock::BBT);
	EXPECT_EQ (box.end_clock ()->mode (), AudioClock::BBT);
	EXPECT_EQ (box.length_clock ()->mode (), AudioClock::BBT);
	box.start_clock ()->set_mode (AudioClock::Samples);

	sel.clear ();
	t->playlist ()->clear ();
}

/* In object mode with automation points selected (and no region), the
 * clocks show the points' extent: the earliest point's position, the
 * latest's less one sample, and the distance between them; one point has a
 * length of 0. A change of the point selection alone refreshes them. */
TEST (TimeInfoBoxTest, SelectedAutomationPointsGiveTheirExtent)
{
	PublicEditor* ed = PublicEditor::instance ();
	ASSERT_TRUE (ed);
	VELMOR::AudioTrackList tl = session ()->new_audio_track (1, 1, 0, 1, "points", VELMOR::PresentationInfo::max_order);
	ASSERT_EQ (tl.size (), 1u);
	std::shared_ptr<VELMOR::AudioTrack> t = tl.front ();
	std::shared_ptr<VELMOR::AutomationList> list = t->gain_control ()->alist ();
	list->clear ();
	list->add (timepos_t (48000 / 2), 0.5, false, false);
	list->add (timepos_t (48000 * 2), 0.25, false, false);
	list->add (timepos_t (48000 * 3), 0.75, false, false);
	RouteTimeAxisView* row = nullptr;
	ASSERT_TRUE (wait_for ([&] { iterate_for (5); row = dynamic_cast<RouteTimeAxisView*> (ed->time_axis_view_from_stripable (t)); return row != nullptr; }, 3000));
	std::shared_ptr<AutomationTimeAxisView> atv = row->gain_automation_row ();
	ASSERT_TRUE (atv);
	row->show_gain_automation (true);
	ASSERT_TRUE (wait_for ([&] { iterate_for (5); return !atv->hidden () && atv->line () && atv->line ()->npoints () == 3; }, 3000));

	Gtk::Window w;
	TimeInfoBox box ("PointsTest", false);
	w.add (box);
	w.show_all ();
	box.set_session (session ());
	Selection& sel = ed->get_selection ();
	sel.clear ();
	ed->set_mouse_mode (Editing::MouseObject, true);
	EXPECT_TRUE (box.start_clock ()->off ());

	struct Case {
		std::vector<int> points;
		VELMOR::samplepos_t start, end;
		VELMOR::samplecnt_t length;
	};
	for (Case const& c : { Case { { 1 }, 48000 * 2, 48000 * 2 - 1, 0 },
	                       Case { { 0, 2 }, 48000 / 2, 48000 * 3 - 1, 48000 * 3 - 48000 / 2 },
	                       Case { { 2, 0, 1 }, 48000 / 2, 48000 * 3 - 1, 48000 * 3 - 48000 / 2 } }) {
		SCOPED_TRACE (c.points.size ());
		sel.clear_points ();
		for (int i : c.points) {
			sel.add (atv->line ()->nth ((uint32_t) i));
		}
		EXPECT_FALSE (box.start_clock ()->off ());
		EXPECT_EQ (shown (box.start_clock ()), c.start);
		EXPECT_EQ (shown (box.end_clock ()), c.end);
		EXPECT_EQ (shown_length (box.length_clock ()), c.length);
	}
	/* the points are shown in object mode only */
	ed->set_mouse_mode (Editing::MouseDraw, true);
	EXPECT_TRUE (box.start_clock ()->off ());
	ed->set_mouse_mode (Editing::MouseObject, true);
	EXPECT_FALSE (box.start_clock ()->off ());
	sel.clear ();
	EXPECT_TRUE (box.start_clock ()->off ());
	row->show_gain_automation (false);
	list->clear ();
	session ()->remove_route (t);
}

TEST (TimeInfoBoxTest, PunchClocksFollowThePunchRangeOnly)
{
	Gtk::Window w;
	TimeInfoBox box ("PunchTest", true);
	w.add (box);
	w.show_all ();
	VELMOR::Locations* locs = session ()->locations ();
	if (VELMOR::Location* old = locs->auto_punch_location ()) {
		locs->remove (old);
	}
	box.set_session (session ());
	EXPECT_TRUE (box.punch_start_clock ()->off ());
	VELMOR::Location* punch = new VELMOR::Location (*session (), timepos_t (48000), timepos_t (48000 * 2), "Punch", VELMOR::Location::IsAutoPunch);
	locs->add (punch);
	ASSERT_TRUE (wait_for ([&] { iterate_for (10); return !box.punch_start_clock ()->off (); }, 3000));
	EXPECT_EQ (shown (box.punch_start_clock ()), 48000);
	EXPECT_EQ (shown (box.punch_end_clock ()), 48000 * 2);
	/* moving a marker leaves the punch clocks alone */
	VELMOR::Location* mark = new VELMOR::Location (*session (), timepos_t (48000 * 7), timepos_t (48000 * 7), "m", VELMOR::Location::IsMark);
	locs->add (mark);
	mark->set_start (timepos_t (48000 * 8));
	iterate_for (50);
	EXPECT_EQ (shown (box.punch_start_clock ()), 48000);
	/* moving the punch range's start moves its clock */
	punch->set_start (timepos_t (48000 / 2));
	EXPECT_TRUE (wait_for ([&] { iterate_for (10); return shown (box.punch_start_clock ()) == 24000; }, 3000)) << shown (box.punch_start_clock ());
	locs->remove (mark);
}

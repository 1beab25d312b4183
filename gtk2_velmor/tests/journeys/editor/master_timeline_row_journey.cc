/* The master bus on the editor's timeline, in a new session: its row is
 * there with a mute button and none for recording, soloing or playlists;
 * its fader lane is shown from its "A" button's menu, the draw tool clicks
 * a point into it; a track added from the Track menu comes below the
 * master's row; and the session saved with the keys holds the point in the
 * master's fader automation. */

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor_steps.h"
#include "journey.h"

#include "zelt/xml.h"

#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

#include "editing/automation/automation_time_axis_view.h"
#include "editing/editor/editor.h"
#include "editing/rows/route_time_axis_view.h"

using namespace journey;

namespace {

/* GUI thread: the master bus's row on the timeline (null while none) */
RouteTimeAxisView*
master_row ()
{
	Editor* e = program_editor ();
	std::shared_ptr<VELMOR::Route> master = program_session () ? program_session ()->master_out () : nullptr;
	return e && master ? dynamic_cast<RouteTimeAxisView*> (e->axis_view_by_stripable (master)) : nullptr;
}

std::shared_ptr<AutomationTimeAxisView>
master_fader_lane ()
{
	RouteTimeAxisView* row = master_row ();
	return row ? row->gain_automation_row () : std::shared_ptr<AutomationTimeAxisView> ();
}

/* GUI thread: what the master's header shows */
struct Header {
	bool row = false, mute = false, solo = false, record = false, playlist = false, automation = false;
};

bool
mapped (Gtk::Widget* w)
{
	return w && w->get_mapped ();
}

Header
master_header ()
{
	Header h;
	RouteTimeAxisView* row = master_row ();
	if (!row) {
		return h;
	}
	h.row = row->get_controls_table ().get_mapped ();
	h.mute = mapped (row->mute_button);
	h.solo = mapped (row->solo_button);
	h.record = mapped (row->rec_enable_button);
	h.playlist = mapped (&row->playlist_button);
	h.automation = mapped (&row->automation_button);
	return h;
}

/* GUI thread: the times of the master's fader events, in samples */
std::vector<samplepos_t>
master_fader_times ()
{
	std::vector<samplepos_t> out;
	if (RouteTimeAxisView* row = master_row ()) {
		for (auto const* e : *row->route ()->gain_control ()->alist ()) {
			out.push_back (e->when.samples ());
		}
	}
	return out;
}

/* GUI thread: a time a third of the way across the visible timeline */
samplepos_t
a_third_across ()
{
	Editor* e = program_editor ();
	GtkWidget* c = editor_canvas ();
	return e && c ? e->leftmost_sample () + (samplepos_t) (c->allocation.width / 3) * e->get_current_zoom () : -1;
}

/* the saved session's route named `name`, as the text of its element
 * alone; empty when the file does not read or holds no such route */
std::string
saved_route (std::string const& saved_path, std::string const& name)
{
	XMLTree tree;
	if (!tree.read (saved_path) || !tree.root ()) {
		return std::string ();
	}
	XMLNode const* routes = tree.root ()->child ("Routes");
	if (!routes) {
		return std::string ();
	}
	for (XMLNode const* r : routes->children ("Route")) {
		std::string n;
		if (r->get_property ("name", n) && n == name) {
			return XMLTree (new XMLNode (*r)).write_buffer ();
		}
	}
	return std::string ();
}

} // namespace

TEST (Journeys, TheMastersRowOnTheTimelineTakesFaderAutomation)
{
	JourneyHome home ("master-timeline");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const saved_path = home.home () + "/mtl/mtl.praxel";
	samplepos_t drawn_at = -1;

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "mtl"));
		ASSERT_TRUE (the_splash_gone (u));
		ASSERT_TRUE (u.click (Look::action ("Common/show-editor").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the master's row on the timeline", [&] { return u.gui ([] { return master_header ().row; }); }));
		Header const h = u.gui ([] { return master_header (); });
		EXPECT_TRUE (h.mute) << "no mute button on the master's row";
		EXPECT_TRUE (h.automation) << "no automation button on the master's row";
		EXPECT_FALSE (h.solo) << "a solo button on the master's row";
		EXPECT_FALSE (h.record) << "a record button on the master's row";
		EXPECT_FALSE (h.playlist) << "a playlist button on the master's row";

		/* its fader lane, from its "A" button's menu */
		Area const a_button = u.gui ([] { return master_row () ? on_screen (GTK_WIDGET (master_row ()->automation_button.gobj ())) : Area (); });
		ASSERT_FALSE (a_button.empty ());
		u.click_point (a_button.centre ());
		ASSERT_TRUE (u.popup_entry ({ "Fader" }));
		ASSERT_TRUE (u.wait_until ("the master's fader lane", [&] { return u.gui ([] { return lane_area (master_fader_lane ()); }).height > 30; }));
		EXPECT_TRUE (u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/editor-master-timeline-row.png"));

		/* a point clicked in with the draw tool (the first comes with one
		 * at the start holding its value) */
		ASSERT_TRUE (u.click (Look::tooltip ("Draw Mode (draw and edit gain/notes/automation)").in_main_window ()));
		drawn_at = u.gui ([] { return a_third_across (); });
		ASSERT_GT (drawn_at, 0);
		Point const p = u.gui ([&] { return lane_point (master_fader_lane (), drawn_at, 0.7); });
		ASSERT_GE (p.x, 0) << "the lane's point is not on the screen";
		u.move_pointer (Point { p.x + 1, p.y });
		u.move_pointer (p);
		u.click_point (p);
		const samplepos_t pixel = u.gui ([] { return (samplepos_t) program_editor ()->get_current_zoom (); });
		ASSERT_TRUE (u.wait_until ("the point drawn on the master's lane", [&] {
			std::vector<samplepos_t> const t = u.gui ([] { return master_fader_times (); });
			return std::any_of (t.begin (), t.end (), [&] (samplepos_t e) { return std::llabs (e - drawn_at) <= 2 * pixel; });
		}, 5000)) << u.gui ([] { return master_fader_times (); }).size () << " events";

		/* a new track goes below the master's row */
		ASSERT_TRUE (u.click (Look::tooltip ("Grab Mode (select/move objects)").in_main_window ()));
		ASSERT_TRUE (u.menu ({ "Track", "Add New Track, Bus, VCA or Foldback..." }));
		ASSERT_TRUE (u.click (Look::text ("Add and Close").in ("Add Track/Bus/VCA")));
		ASSERT_TRUE (u.wait_until ("the new track's row", [&] { return u.gui ([] { return first_track_row () && first_track_row ()->get_controls_table ().get_mapped (); }); }));
		EXPECT_TRUE (u.gui ([] {
			Area const m = on_screen (GTK_WIDGET (master_row ()->get_controls_table ().gobj ()));
			Area const t = on_screen (GTK_WIDGET (first_track_row ()->get_controls_table ().gobj ()));
			return m.y + m.height <= t.y;
		})) << "the new track's row is not below the master's";
		EXPECT_TRUE (u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/editor-master-row-and-track.png"));

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "mtl" }, steps));

	std::string const master = saved_route (saved_path, "Master");
	ASSERT_FALSE (master.empty ()) << "no master bus saved";
	std::vector<std::pair<samplepos_t, double>> const saved = saved_fader_events (master);
	ASSERT_FALSE (saved.empty ()) << "no fader automation saved for the master bus";
	EXPECT_TRUE (std::any_of (saved.begin (), saved.end (), [&] (std::pair<samplepos_t, double> const& e) { return std::llabs (e.first - drawn_at) <= 2000; }))
	        << "the drawn point is not saved";
}

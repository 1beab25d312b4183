/* Undo from the "Editor" menu as a user finds it there: before any edit its
 * "Undo" and "Redo" cannot be picked; an imported region dragged later makes
 * the menu read "Undo (region drag)"; picking it puts the region back and
 * the menu offers "Redo (region drag)", which moves it again, and undo once
 * more. Ctrl+S: the saved session holds the region where it started. */

#include <glib/gstdio.h>

#include <regex>

#include "../../common/test_support.h"
#include "editor_steps.h"
#include "journey.h"

#include "velmor/media/region.h"
#include "velmor/session/session.h"

#include <gtkmm/label.h>
#include <gtkmm/menuitem.h>

#include "zedor2ezu/actions.h"

#include "canvas/canvas.h"
#include "editing/editor/editor.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"

using namespace journey;

namespace {

struct Placed {
	long long start = -1;
	Area area;
};

/* GUI thread: the region of the track "tone" and where its view is */
Placed
the_region ()
{
	Placed p;
	RouteTimeAxisView* row = editor_row ("tone");
	if (!row || !row->view () || row->view ()->region_views ().empty ()) {
		return p;
	}
	RegionView* rv = row->view ()->region_views ().front ();
	p.start = rv->region ()->position ().samples ();
	p.area = region_view_area (rv);
	return p;
}

/* GUI thread: the label and sensitivity of an entry of the Edit menu, as
 * its menu item shows them */
struct Entry {
	bool found = false;
	std::string label;
	bool sensitive = false;
};

Entry
edit_menu_entry (char const* action)
{
	Entry e;
	Gtk::Widget* w = ActionManager::get_widget (std::string ("/Main/Edit/") + action);
	Gtk::MenuItem* item = dynamic_cast<Gtk::MenuItem*> (w);
	if (!item || !item->get_child ()) {
		return e;
	}
	if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (item->get_child ())) {
		e.found = true;
		e.label = l->get_text ();
		e.sensitive = item->is_sensitive ();
	}
	return e;
}

} // namespace

TEST (Journeys, UndoAndRedoFromTheEditMenuNameTheStep)
{
	JourneyHome home ("undo");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (tone_in_media (home));

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "undo"));
		/* a new session: nothing to undo or redo */
		ASSERT_TRUE (u.wait_until ("Undo greyed", [&] {
			Entry const e = u.gui ([] { return edit_menu_entry ("undo"); });
			return e.found && e.label == "Undo" && !e.sensitive;
		}));
		Entry const redo = u.gui ([] { return edit_menu_entry ("redo"); });
		EXPECT_EQ ("Redo", redo.label);
		EXPECT_FALSE (redo.sensitive);

		ASSERT_TRUE (import_files (u, "media", { "tone.wav" }));
		ASSERT_TRUE (u.wait_until ("the region", [&] { return u.gui ([] { return the_region (); }).start >= 0; }));
		ASSERT_TRUE (u.click (Look::tooltip ("Zoom to Session").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the region across the timeline", [&] { return u.gui ([] { return the_region (); }).area.width > 400; }));
		Placed const before = u.gui ([] { return the_region (); });
		ASSERT_EQ (0, before.start);

		/* the region dragged 80 pixels later */
		Point const from = before.area.at (0.3, 0.7);
		u.drag_points (from, Point { from.x + 80, from.y });
		ASSERT_TRUE (u.wait_until ("the region moved", [&] { return u.gui ([] { return the_region (); }).start > 0; }, 5000));
		long long const moved = u.gui ([] { return the_region (); }).start;

		/* the menu names the step, and undoes it */
		ASSERT_TRUE (u.menu ({ "Editor", "Undo (region drag)" }));
		ASSERT_TRUE (u.wait_until ("the region back", [&] { return u.gui ([] { return the_region (); }).start == 0; }, 5000));
		ASSERT_TRUE (u.menu ({ "Editor", "Redo (region drag)" }));
		ASSERT_TRUE (u.wait_until ("the region moved again", [&] { return u.gui ([] { return the_region (); }).start == moved; }, 5000));
		ASSERT_TRUE (u.menu ({ "Editor", "Undo (region drag)" }));
		ASSERT_TRUE (u.wait_until ("the region back again", [&] { return u.gui ([] { return the_region (); }).start == 0; }, 5000));
		ASSERT_TRUE (u.wait_until ("Redo offered", [&] {
			Entry const e = u.gui ([] { return edit_menu_entry ("redo"); });
			return e.label == "Redo (region drag)" && e.sensitive;
		}));

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/undo-menu.png"));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "undo" }, steps));

	/* the saved session: the track's region where it was before the drag */
	std::string const saved = test_support::read_file (home.home () + "/undo/undo.praxel");
	std::smatch m;
	ASSERT_TRUE (std::regex_search (saved, m, std::regex ("<Playlist [^>]*name=\"tone\"[^>]*>"))) << "no playlist of the track saved";
	const size_t pl = (size_t) m.position (0);
	const size_t pl_end = saved.find ("</Playlist>", pl);
	std::string const playlist = saved.substr (pl, pl_end == std::string::npos ? std::string::npos : pl_end - pl);
	ASSERT_TRUE (std::regex_search (playlist, m, std::regex ("<Region [^>]*position=\"([ab])(-?[0-9]+)\""))) << "no region in the saved playlist";
	EXPECT_EQ ("0", m[2].str ()) << "the saved region is not where the drag was undone to";
}

/* A marker's name on the "Location Markers" bar belongs to the marker: a
 * click on it selects that marker, a double click opens that marker's
 * editor, and neither adds a mark where the name is drawn; Cancel in the
 * editor leaves the marker as it was. */

#include <string>
#include <vector>

#include <gtkmm/entry.h>

#include "common_steps.h"
#include "editor_steps.h"
#include "journey.h"

#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "editing/context/selection.h"
#include "editing/editor/editor.h"
#include "editing/markers/velmor_marker.h"

using namespace journey;

namespace {

/* GUI thread: the names of the session's plain marks */
std::vector<std::string>
mark_names ()
{
	std::vector<std::string> names;
	for (VELMOR::Location* l : program_session ()->locations ()->list ()) {
		if (l->is_mark () && !l->is_section () && !l->is_cue_marker ()) {
			names.push_back (l->name ());
		}
	}
	return names;
}

/* GUI thread: whether the start marker of the location `name` is the one
 * selected marker */
bool
only_selected_marker_is (std::string const& name)
{
	Editor* e = program_editor ();
	MarkerSelection const& sel = e->get_selection ().markers;
	if (sel.size () != 1) {
		return false;
	}
	bool is_start = false;
	VELMOR::Location* l = e->find_location_from_marker (sel.front (), is_start);
	return l && l->name () == name;
}

} // namespace

TEST (Journeys, AClickOnAMarkersNameActsOnThatMarkerAndAddsNoMark)
{
	JourneyHome home ("marker-name");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "marker-name"));
		/* a mark added with a click on the bar */
		Area const bar = u.area_of (Look::text ("Location Markers").in_main_window ());
		ASSERT_FALSE (bar.empty ()) << "the Location Markers bar is not shown";
		int const y = bar.y + bar.height / 2;
		u.click_point (Point { u.gui ([] { return timeline_x (2 * 48000); }), y });
		ASSERT_TRUE (u.wait_until ("one mark", [&] { return u.gui ([] { return mark_names (); }).size () == 1; }, 5000));
		std::string const name = u.gui ([] { return mark_names (); }).front ();
		u.click_point (Point { u.gui ([] { return timeline_x (6 * 48000); }), y });
		ASSERT_TRUE (u.wait_until ("the first mark no longer selected", [&] { return u.gui ([&] { return !only_selected_marker_is (name); }); }, 5000));
		ASSERT_TRUE (u.wait_until ("two marks", [&] { return u.gui ([] { return mark_names (); }).size () == 2; }, 5000));

		/* a click on the first mark's name selects it */
		Point const label = u.gui ([&] { return marker_label (name); });
		ASSERT_GE (label.x, 0) << "the mark's name is not drawn";
		u.click_point (label);
		ASSERT_TRUE (u.wait_until ("the clicked mark selected", [&] { return u.gui ([&] { return only_selected_marker_is (name); }); }, 5000))
		        << "marks now: " << u.gui ([] { return mark_names (); }).size ();
		EXPECT_EQ (2u, u.gui ([] { return mark_names (); }).size ()) << "a click on a mark's name added a mark";

		/* a double click on it opens that mark's editor; Cancel keeps all */
		u.click_point (u.gui ([&] { return marker_label (name); }), 1, 2);
		ASSERT_TRUE (u.wait_for_window ("Edit Marker"));
		EXPECT_EQ (name, u.text_of (Look::of<Gtk::Entry> ().in ("Edit Marker"))) << "the editor is not the clicked mark's";
		ASSERT_TRUE (u.click (Look::text ("Cancel").in ("Edit Marker")));
		ASSERT_TRUE (u.wait_for_window_gone ("Edit Marker"));
		EXPECT_EQ (2u, u.gui ([] { return mark_names (); }).size ()) << "a double click on a mark's name added a mark";
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "marker-name" }, steps));
}

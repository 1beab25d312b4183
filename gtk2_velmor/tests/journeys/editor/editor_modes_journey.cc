/* The editor's modes as a user sets them from the menus and the toolbar:
 * the edit point and the ripple mode from Editor > "Edit Point", what a
 * click on a marker does from Editor > "Marker Interaction" (it locates to
 * the marker once that is chosen), and the zoom presets of the toolbar's
 * "Zoom" button. The choices are kept: the editor's in the session, the
 * edit and ripple modes in the user's configuration. */

#include "../../common/test_support.h"
#include "journey.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "canvas/canvas.h"
#include "editing/editor/public_editor.h"

using namespace journey;

namespace {


long long
playhead ()
{
	return program_session () ? (long long) program_session ()->transport_sample () : -1;
}

/* the value of `attr` in the first element `element` of an XML text */
std::string
attribute (std::string const& xml, std::string const& element, std::string const& attr)
{
	size_t const e = xml.find ("<" + element + " ");
	return e == std::string::npos ? std::string () : attribute_at (xml, e, attr);
}

} // namespace

TEST (Journeys, EditPointRippleMarkerClickAndZoomPresetsFromTheirMenus)
{
	JourneyHome home ("modes");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "modes"));
		Area const canvas = u.gui ([] { return on_screen (GTK_WIDGET (PublicEditor::instance ()->get_canvas ()->gobj ())); });
		ASSERT_FALSE (canvas.empty ());

		/* the edit point, the edit mode and the ripple mode */
		ASSERT_TRUE (u.menu ({ "Editor", "Edit Point", "Playhead" }));
		ASSERT_TRUE (u.menu ({ "Editor", "Edit Point", "Ripple" }));
		ASSERT_TRUE (u.menu ({ "Editor", "Edit Point", "All" }));
		ASSERT_TRUE (u.wait_until ("ripple editing of all tracks", [&] {
			return u.gui ([] { return VELMOR::Config->get_edit_mode () == VELMOR::Ripple && VELMOR::Config->get_ripple_mode () == VELMOR::RippleAll; });
		}));
		/* the toolbar's edit mode button says so */
		ASSERT_TRUE (u.wait_for (Look::text ("Ripple").in_main_window ()));

		/* a marker where the playhead was put by a click on the first ruler */
		u.click_point (Point { canvas.x + canvas.width * 3 / 10, canvas.y + 6 });
		ASSERT_TRUE (u.wait_until ("the playhead moved", [&] { return u.gui (playhead) > 0; }));
		long long const marked = u.gui (playhead);
		ASSERT_TRUE (u.click (Look::text ("Marker+").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("a marker at the playhead", [&] {
			return u.gui ([&] {
				for (VELMOR::Location* l : program_session ()->locations ()->list ()) {
					if (l->is_mark () && l->start ().samples () == marked) {
						return true;
					}
				}
				return false;
			});
		}));
		/* the playhead elsewhere */
		u.click_point (Point { canvas.x + canvas.width * 7 / 10, canvas.y + 6 });
		ASSERT_TRUE (u.wait_until ("the playhead moved on", [&] { return u.gui (playhead) > marked; }));

		/* a click on the marker: by default it only selects it */
		std::string const name = u.gui ([&] {
			for (VELMOR::Location* l : program_session ()->locations ()->list ()) {
				if (l->is_mark () && l->start ().samples () == marked) {
					return l->name ();
				}
			}
			return std::string ();
		});
		Point const on_marker = u.gui ([&] { return marker_grip (name); });
		ASSERT_GE (on_marker.x, 0) << "the marker is not on the screen";
		long long const elsewhere = u.gui (playhead);
		u.click_point (on_marker);
		ASSERT_FALSE (u.wait_until ("the playhead staying", [&] { return u.gui (playhead) != elsewhere; }, 1000))
		        << "a click on a marker located while clicks were to select only";
		/* chosen to locate: the same click moves the playhead to it */
		ASSERT_TRUE (u.menu ({ "Editor", "Marker Interaction", "Locate to Marker on Click" }));
		u.click_point (on_marker);
		ASSERT_TRUE (u.wait_until ("the playhead at the marker", [&] { return u.gui (playhead) == marked; }))
		        << "the playhead is at " << u.gui (playhead) << ", the marker at " << marked;

		/* a zoom preset: ten seconds across the editor */
		ASSERT_TRUE (u.click (Look::tooltip ("Zoom to Time Scale").in_main_window ()));
		ASSERT_TRUE (u.popup_entry ({ "Zoom to 10 sec" }));
		long long const rate = u.gui ([] { return (long long) program_session ()->sample_rate (); });
		ASSERT_TRUE (u.wait_until ("ten seconds across the editor", [&] {
			long long const page = u.gui ([] { return (long long) PublicEditor::instance ()->current_page_samples (); });
			return std::llabs (page - 10 * rate) <= rate / 2;
		})) << "the editor shows " << u.gui ([] { return (long long) PublicEditor::instance ()->current_page_samples (); }) << " samples";

		ASSERT_TRUE (save_with_the_keys_by_title (u));
		ASSERT_TRUE (u.quit ());
	};
	std::string output;
	RunOptions options;
	options.output = &output;
	EXPECT_TRUE (run_program (home, { "-N", "modes" }, steps, options));
	/* every colour the windows ask the theme for is in it */
	for (size_t at = output.find ("Color "); at != std::string::npos; at = output.find ("Color ", at + 1)) {
		std::string const line = output.substr (at, output.find ('\n', at) - at);
		EXPECT_EQ (line.find (" not found"), std::string::npos) << line;
	}

	/* the editor's choices are kept with the session, the modes with the user */
	std::string const instant = test_support::read_file (home.home () + "/modes/instant.xml");
	EXPECT_EQ (attribute (instant, "Editor", "edit-point"), "EditAtPlayhead") << instant.substr (0, 400);
	EXPECT_EQ (attribute (instant, "Editor", "marker-click-behavior"), "MarkerClickLocate");
	std::string const config = test_support::read_file (home.program_config () + "/config");
	EXPECT_NE (config.find ("name=\"edit-mode\" value=\"Ripple\""), std::string::npos) << ::testing::PrintToString (files_in (home.program_config (), ""));
	EXPECT_NE (config.find ("name=\"ripple-mode\" value=\"RippleAll\""), std::string::npos);
}

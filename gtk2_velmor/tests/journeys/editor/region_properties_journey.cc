/* A region's properties as a user opens and edits them: a double click on
 * an imported region opens its properties window; a position typed into
 * its position clock and Enter moves the region there, one undo step that
 * the saved session holds; Ctrl+Z in the editor moves it back. */

#include <algorithm>
#include <regex>

#include <glib/gstdio.h>

#include "../../common/test_support.h"
#include "editor_steps.h"
#include "journey.h"

#include "temporal/timeline.h"

#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "editing/editor/editor.h"
#include "editing/properties/region_editor.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"
#include "shared_widgets/audio_clock.h"

using namespace journey;

namespace {

long long
position ()
{
	RegionView* rv = only_region_view ();
	return rv ? (long long) rv->region ()->position ().samples () : -1;
}

/* GUI thread: where the properties window's position clock is */
Area
position_clock_area ()
{
	RegionView* rv = only_region_view ();
	if (!rv || !rv->region_editor_window ()) {
		return Area {};
	}
	return on_screen (GTK_WIDGET (rv->region_editor_window ()->region_editor ().position_clock ().gobj ()));
}

/* The position part of the saved length of the region in the session's
 * playlists (not the whole-file region of the import). */
std::string
saved_position (std::string const& session_file)
{
	std::string text = test_support::read_file (session_file);
	size_t const from = text.find ("<Playlists>");
	size_t const to = text.find ("</Playlists>");
	if (from == std::string::npos || to == std::string::npos) {
		return std::string ();
	}
	text = text.substr (from, to - from);
	std::regex const region ("<Region [^>]*whole-file=\"0\"[^>]*>");
	std::smatch m;
	if (!std::regex_search (text, m, region)) {
		return std::string ();
	}
	std::string const node = m.str ();
	std::smatch l;
	if (!std::regex_search (node, l, std::regex (" length=\"[^@\"]*@([^\"]*)\""))) {
		return std::string ();
	}
	return l[1];
}

} // namespace

TEST (Journeys, RegionPropertiesMoveARegionWithUndo)
{
	JourneyHome home ("regionprops");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const media = home.media ();
	ASSERT_TRUE (write_stereo_tone (media + "/tone.wav", 2.0, 440, 0.5, 0.5));
	std::string const session_file = home.home () + "/props/props.praxel";

	long long const rate = 48000;
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "props"));
		ASSERT_TRUE (import_files (u, "media", { "tone.wav" }));
		ASSERT_TRUE (u.wait_until ("the region", [&] { return u.gui ([] { return only_region_view () != nullptr; }); }));
		ASSERT_TRUE (u.click (Look::tooltip ("Zoom to Session").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the region across the timeline", [&] { return u.gui ([] { return region_view_area (only_region_view ()); }).width > 400; }));
		ASSERT_EQ (0, u.gui ([] { return position (); }));

		/* a double click opens its properties */
		u.click_point (u.gui ([] { return region_view_area (only_region_view ()); }).at (0.4, 0.7), 1, 2);
		ASSERT_TRUE (u.wait_for_window ("Region Properties"));
		ASSERT_TRUE (u.wait_until ("the position clock", [&] { return !u.gui ([] { return position_clock_area (); }).empty (); }));
		std::vector<std::string> const texts = shown_texts (u, "Region Properties");
		for (char const* caption : { "Position", "End", "Length", "Sync point (relative to region)", "Sync point (absolute)", "File start", "Region Effects" }) {
			EXPECT_TRUE (std::find (texts.begin (), texts.end (), caption) != texts.end ()) << caption << " is not shown";
		}
		u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/region-properties.png");

		/* 1.5 seconds typed into the position clock (minutes and seconds,
		 * digits filling from the right), then Enter */
		size_t const depth = u.gui ([] { return (size_t) program_session ()->undo_depth (); });
		u.click_point (u.gui ([] { return position_clock_area (); }).centre ());
		ASSERT_TRUE (u.type ("1500", "Region Properties"));
		ASSERT_TRUE (u.key ("Return", "Region Properties"));
		ASSERT_TRUE (u.wait_until ("the region moved", [&] { return u.gui ([] { return position (); }) == rate * 3 / 2; }, 5000))
		        << "at " << u.gui ([] { return position (); });
		EXPECT_EQ (depth + 1, u.gui ([] { return (size_t) program_session ()->undo_depth (); })) << "the move is not one undo step";
		EXPECT_EQ ("change region start position", u.gui ([] { return program_session ()->next_undo (); }));
		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.wait_until ("saved", [&] { return saved_position (session_file) == Temporal::timepos_t (rate * 3 / 2).str (); }, 5000))
		        << saved_position (session_file);

		/* Ctrl+Z in the editor moves it back */
		ASSERT_TRUE (u.key ("<Control>z"));
		ASSERT_TRUE (u.wait_until ("the region back", [&] { return u.gui ([] { return position (); }) == 0; }, 5000));
		/* the clock follows */
		ASSERT_TRUE (u.wait_until ("the clock back", [&] {
			return u.gui ([] { return only_region_view ()->region_editor_window ()->region_editor ().position_clock ().last_when ().samples (); }) == 0;
		}, 5000));
		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "props" }, steps));
	EXPECT_EQ (Temporal::timepos_t (0).str (), saved_position (session_file)) << "the saved session does not hold the region back at the start";
}

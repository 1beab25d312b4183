/* A track removed while the cue page shows it: two tracks added for the cue
 * page, the Cues tab, the first strip's name slate clicked (which selects
 * its track), Track > "Remove Selected Track(s)" and the confirmation. The strip
 * leaves the page at once and no view keeps the track; Ctrl+S saves the
 * session with the other track only. */

#include <gtkmm/spinbutton.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

#include "pages/cues/trigger_strip.h"
#include "strips/console/praxel_spill_slate.h"
#include "pages/trigger_page.h"

using namespace journey;

namespace {

/* GUI thread: the names of the tracks of the cue page's strips, left to
 * right; "?" for a strip whose track is gone */
std::vector<std::string>
strip_names ()
{
	std::vector<std::string> names;
	if (cue_page ()) {
		for (TriggerStrip* s : cue_page ()->shown_strips ()) {
			names.push_back (s->route () ? s->route ()->name () : std::string ("?"));
		}
	}
	return names;
}

/* whether the saved session text has a route named `name` */
bool
saved_route (std::string const& saved, std::string const& name)
{
	for (size_t i = saved.find ("<Route "); i != std::string::npos; i = saved.find ("<Route ", i + 1)) {
		const std::string tag = saved.substr (i, saved.find ('>', i) - i);
		if (tag.find (" name=\"" + name + "\"") != std::string::npos) {
			return true;
		}
	}
	return false;
}

} // namespace

TEST (Journeys, ARemovedTracksStripLeavesTheCuePage)
{
	JourneyHome home ("cuestrip");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	/* the names the add-track dialog gives (the steps run in the program's
	 * process: what they find stays there) */
	std::string const first = "Audio 1", second = "Audio 2";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "strip"));

		/* two tracks for the cue page, from the add-track dialog */
		ASSERT_TRUE (add_cue_page_tracks (u, 2, false));

		ASSERT_TRUE (u.menu ({ "Window", "Show Cues" }));
		ASSERT_TRUE (u.wait_until ("two strips on the cue page", [&] {
			return u.gui ([] {
				return strip_names ().size () == 2 && cue_page ()->shown_strips ().front ()->slate ().get_mapped ();
			});
		}));
		ASSERT_EQ (u.gui ([] { return strip_names (); }), (std::vector<std::string> { first, second }));

		/* a click on the first strip's name (its slate) selects its track; the
		 * Track menu removes it */
		Area const name = u.gui ([] { return on_screen (GTK_WIDGET (cue_page ()->shown_strips ().front ()->slate ().gobj ())); });
		ASSERT_FALSE (name.empty ()) << "the first strip's name is not on the screen";
		u.click_point (name.centre ());
		ASSERT_TRUE (u.wait_until ("the first track selected", [&] {
			return u.gui ([&] { return program_session ()->route_by_name (first) && program_session ()->route_by_name (first)->is_selected (); });
		}));
		ASSERT_TRUE (u.menu ({ "Track", "Remove Selected Track(s)" }));
		ASSERT_TRUE (u.click (Look::text ("Yes, remove it.")));

		ASSERT_TRUE (u.wait_until ("the first strip gone from the page", [&] {
			return u.gui ([&] { return strip_names () == std::vector<std::string> { second }; });
		}, 10000)) << "strips: " << testing::PrintToString (u.gui ([] { return strip_names (); }));
		ASSERT_TRUE (u.wait_until ("the remaining strip where the first was", [&] {
			return u.gui ([] {
				TriggerStrip* s = cue_page ()->shown_strips ().front ();
				return s->get_mapped () && s->get_allocation ().get_x () < 200;
			});
		}));
		ASSERT_TRUE (u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/cue-page-strip-removed.png"));

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "strip" }, steps));

	const std::string saved = test_support::read_file (home.home () + "/strip/strip.praxel");
	EXPECT_FALSE (saved_route (saved, first)) << "the removed track is in the saved session";
	EXPECT_TRUE (saved_route (saved, second)) << "the other track is not in the saved session";
}

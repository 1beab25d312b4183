/* Arming from the recording page as a user does: two new tracks, the
 * Recorder tab's "All" arms both and Ctrl+S keeps them armed in the session
 * file; "None" disarms both, and saved again the file says so. */

#include <functional>
#include <string>
#include <vector>

#include "zelt/xml.h"

#include "velmor/control/controls.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "common_steps.h"
#include "journey.h"

using namespace journey;

namespace {

/* the saved "rec-enable" values of the routes of a session file, in file order */
std::vector<std::string>
saved_arm_values (std::string const& file)
{
	std::vector<std::string> values;
	XMLTree tree;
	if (!tree.read (file)) {
		return values;
	}
	std::function<void (XMLNode const&)> walk = [&] (XMLNode const& n) {
		std::string p, v;
		if (n.name () == "Controllable" && n.get_property ("parameter", p) && p == "rec-enable" && n.get_property ("value", v)) {
			values.push_back (v);
		}
		for (XMLNode const* c : n.children ()) {
			walk (*c);
		}
	};
	walk (*tree.root ());
	return values;
}

bool
all_are (std::vector<std::string> const& v, double want)
{
	if (v.empty ()) {
		return false;
	}
	for (std::string const& s : v) {
		if (std::stod (s) != want) {
			return false;
		}
	}
	return true;
}

} // namespace

TEST (Journeys, TheRecorderTabsAllAndNoneArmEveryTrackAndTheSessionKeepsIt)
{
	JourneyHome home ("armall");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const file = home.home () + "/takes/takes.praxel";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "takes"));
		ASSERT_TRUE (add_audio_tracks (u, 2));
		ASSERT_TRUE (u.menu ({ "Window", "Show Recorder" }));
		Look const all = Look::text ("All").in_main_window ();
		Look const none = Look::text ("None").in_main_window ();
		ASSERT_TRUE (u.wait_for (all));

		ASSERT_TRUE (u.click (all));
		ASSERT_TRUE (u.wait_until ("both tracks armed", [&] { return u.gui ([] { return std::make_pair ((int) armed_tracks ().size (), track_count ()); }) == std::make_pair (2, 2); }));
		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.wait_until ("the session saved with both armed", [&] {
			std::vector<std::string> const v = saved_arm_values (file);
			return v.size () == 2 && all_are (v, 1);
		}));

		ASSERT_TRUE (u.click (none));
		ASSERT_TRUE (u.wait_until ("both tracks disarmed", [&] { return u.gui ([] { return std::make_pair ((int) armed_tracks ().size (), track_count ()); }) == std::make_pair (0, 2); }));
		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.wait_until ("the session saved with none armed", [&] {
			std::vector<std::string> const v = saved_arm_values (file);
			return v.size () == 2 && all_are (v, 0);
		}));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "takes" }, steps));
}

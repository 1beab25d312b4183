/* A plug-in parameter put in Write from its lane and left alone while the
 * transport rolls, as a user writes a still stretch: an EQ on the tone's
 * track, its parameter's lane shown from the "A" button's menu and put in
 * Write with the lane's selector, the transport rolled for a second and
 * stopped with the space bar, the session saved. Nobody moved the
 * parameter, yet the rolling transport wrote its value all along the roll:
 * the saved session holds its list (in Touch, as a write pass leaves it)
 * with the parameter's value from where the roll began to where it
 * stopped. */

#include <sstream>

#include "temporal/timeline.h"
#include "velmor/control/automation_control.h"
#include "velmor/session/session.h"

#include "editing/rows/route_time_axis_view.h"

#include "../../common/test_support.h"
#include "editor_steps.h"
#include "journey.h"

using namespace journey;

namespace {

char const* const geq = "urn:praxel:lv2/lv2/vq-eq/mono";

/* the points of the saved lists in Touch, one list per entry */
std::vector<std::vector<std::pair<long long, double>>>
saved_touch_lists (std::string const& xml)
{
	std::vector<std::vector<std::pair<long long, double>>> out;
	for (std::string::size_type at = xml.find ("<AutomationList "); at != std::string::npos; at = xml.find ("<AutomationList ", at + 1)) {
		if (attribute_at (xml, at, "state") != "Touch") {
			continue;
		}
		out.push_back ({});
		std::string::size_type const ev = xml.find ("<events>", at);
		std::string::size_type const end = xml.find ("</events>", at);
		if (ev == std::string::npos || end == std::string::npos || end < ev || end > xml.find ("</AutomationList>", at)) {
			continue;
		}
		std::istringstream lines (xml.substr (ev + 8, end - ev - 8));
		std::string when;
		double value;
		while (lines >> when >> value) {
			Temporal::timepos_t t;
			if (t.string_to (when)) {
				out.back ().push_back (std::make_pair ((long long) t.samples (), value));
			}
		}
	}
	return out;
}

} // namespace

TEST (Journeys, APluginParameterLeftAloneInWriteIsWrittenAlongTheRoll)
{
	JourneyHome home ("held-write");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (write_stereo_tone (home.media () + "/tone.wav", 20.0, 440, 0.25, 0.25));

	long long began = 0, ended = 0;
	double value = 0;
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "held"));
		ASSERT_TRUE (import_files (u, "media", { "tone.wav" }));
		ASSERT_TRUE (u.wait_until ("the tone's row", [&] { return u.gui ([] { return editor_row ("tone") != nullptr; }); }));
		ASSERT_TRUE (u.gui ([] { return put_lv2_plugin_on ("tone", geq); })) << "no EQ put on the track";
		ASSERT_TRUE (u.wait_until ("the EQ's parameters in the automation menu", [&] { return u.gui ([] { return (bool) first_plugin_parameter ("tone").control; }); }));
		value = u.gui ([] { return first_plugin_parameter ("tone").control->get_value (); });

		/* its lane from the "A" button's menu, put in Write with its selector */
		ASSERT_TRUE (put_plugin_parameter_lane_in (u, "tone", VELMOR::Write));

		/* a second of the roll, the parameter left alone */
		ASSERT_TRUE (u.key ("space"));
		ASSERT_TRUE (u.wait_until ("the transport rolling", [&] { return u.gui ([] { return program_session ()->transport_rolling (); }); }, 5000));
		began = u.gui ([] { return (long long) program_session ()->audible_sample (); });
		ASSERT_TRUE (u.wait_until ("a second rolled", [&] { return u.gui ([] { return (long long) program_session ()->audible_sample (); }) > began + 48000; }, 10000));
		ASSERT_TRUE (u.key ("space"));
		ASSERT_TRUE (u.wait_until ("the transport stopped", [&] { return !u.gui ([] { return program_session ()->transport_rolling (); }); }, 5000));
		ended = u.gui ([] { return (long long) program_session ()->audible_sample (); });
		ASSERT_TRUE (u.wait_until ("the write pass over", [&] {
			return u.gui ([] { return first_plugin_parameter ("tone").control->automation_state () == VELMOR::Touch; });
		}));
		ASSERT_TRUE (save_with_the_keys_by_title (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "held" }, steps));

	auto const lists = saved_touch_lists (test_support::read_file (home.home () + "/held/held.praxel"));
	ASSERT_EQ (1u, lists.size ()) << "one list in Touch: the parameter's";
	auto const& points = lists.front ();
	ASSERT_GE (points.size (), 2u) << "the roll wrote the parameter's value";
	for (auto const& pt : points) {
		EXPECT_NEAR (pt.second, value, 1e-3) << "at " << pt.first;
	}
	/* from about where the roll began to about where it stopped (a sample
	 * each 30 ms: a tenth of a second of slack either side) */
	EXPECT_LE (points.front ().first, began + 4800);
	EXPECT_GE (points.back ().first, ended - 4800);
}

/* A plug-in that delays its signal, on one of two tracks that play the same
 * burst at the same time: while it runs the program makes up for its delay,
 * and once the user bypasses it with its entry's LED the exported mix still
 * has the two bursts together, where they are on the timeline (the bypassed
 * track played early by the plug-in's delay, its burst before the other's). */

#include <cmath>

#include <glibmm/fileutils.h>
#include <gtkmm/button.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "velmor/mixer/route.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/session/session.h"


using namespace journey;

namespace {

char const* const compressor = "VQ-LC Lookahead Compressor (Stereo)";

/* the first sample of a channel above a level, -1 when none is */
long long
first_above (std::vector<float> const& samples, float level)
{
	for (size_t i = 0; i < samples.size (); ++i) {
		if (std::fabs (samples[i]) > level) {
			return (long long) i;
		}
	}
	return -1;
}

} // namespace

TEST (Journeys, ABypassedLatentPluginLeavesItsTrackAlignedInTheExportedMix)
{
	JourneyHome home ("pdc");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const media = home.media ();
	/* a second of silence, 10 ms of 1 kHz at a quarter of full scale, a second of silence */
	for (char const* name : { "burst_a.wav", "burst_b.wav" }) {
		std::string const out = tool ("sox -n -r 48000 -c 2 -b 24 '" + media + "/" + name + "' synth 0.01 sine 1000 vol 0.25 pad 1 1 2>&1");
		ASSERT_TRUE (Glib::file_test (media + "/" + name, Glib::FILE_TEST_EXISTS)) << out;
	}
	std::string const export_dir = home.home () + "/pdc/export";
	long long const burst_at = 48000;

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "pdc"));
		ASSERT_TRUE (import_files (u, "media", { "burst_a.wav", "burst_b.wav" }));
		ASSERT_TRUE (u.wait_until ("both tracks", [&] { return u.gui ([] { return route_named ("burst_a") && route_named ("burst_b"); }); }));

		/* the compressor on the first, through the plug-in selector */
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the track's strip", [&] { return !u.gui ([] { return processor_list_of ("burst_a"); }).empty (); }));
		ASSERT_TRUE (processor_list_menu (u, "burst_a", "New Plugin"));
		ASSERT_TRUE (u.popup_entry ({ "New Plugin", "Plugin Selector..." }));
		ASSERT_TRUE (insert_from_plugin_selector (u, "Lookahead", compressor));
		ASSERT_TRUE (u.wait_until ("the compressor delaying its track", [&] {
			return u.gui ([] { return plugin_on ("burst_a", compressor) && plugin_on ("burst_a", compressor)->effective_latency () > 0; });
		}, 10000));
		ASSERT_TRUE (u.wait_until ("the compressor's LED", [&] { return !u.gui ([] { return plugin_led_of ("burst_a", compressor); }).empty (); }));

		/* bypassed with its LED */
		u.click_point (u.gui ([] { return plugin_led_of ("burst_a", compressor); }).centre ());
		ASSERT_TRUE (u.wait_until ("the compressor bypassed", [&] { return u.gui ([] { return !plugin_on ("burst_a", compressor)->active (); }); }, 5000));

		ASSERT_TRUE (u.menu ({ "Session", "Export", "Export to Audio File(s)..." }));
		ASSERT_TRUE (u.wait_for (Look::text ("Analyze Exported Audio").in ("Export")));
		ASSERT_TRUE (u.click (Look::text ("Export").is<Gtk::Button> ().in ("Export")));
		ASSERT_TRUE (u.wait_until ("the exported file", [&] { return !wav_files_in (export_dir).empty (); }, 60000));
		ASSERT_TRUE (u.wait_until ("the export dialog closed", [&] { return !u.shows (Look::text ("Analyze Exported Audio")); }, 60000));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "pdc" }, steps));
	ASSERT_FALSE (::testing::Test::HasFailure ());

	/* both bursts at a second, together: one burst of twice the level */
	std::vector<std::string> const files = wav_files_in (export_dir);
	ASSERT_EQ (files.size (), 1u);
	for (int channel = 0; channel < 2; ++channel) {
		std::vector<float> const mix = channel_samples (files.front (), channel);
		ASSERT_GT (mix.size (), (size_t) (2 * burst_at)) << "channel " << channel;
		/* (the sine starts at zero: its first sample above an eighth comes a few in) */
		long long const onset = first_above (mix, 0.125f);
		EXPECT_NEAR ((double) onset, (double) burst_at, 8.0) << "channel " << channel << ": the mix begins to sound " << (burst_at - onset) << " samples early";
		double peak = 0;
		for (float s : mix) {
			peak = std::max (peak, (double) std::fabs (s));
		}
		EXPECT_NEAR (peak, 0.5, 0.03) << "channel " << channel << ": the bursts do not add up";
	}
}

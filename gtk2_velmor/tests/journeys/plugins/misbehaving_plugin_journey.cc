/* Plug-ins that misbehave, as a user meets them.
 *
 * One that crashes while it is started, in a session: opening the session
 * takes the program down. The next start names the plug-in and offers safe
 * mode; in safe mode the session opens with no plug-in started, and saving it
 * writes the plug-in back as it was. Inserted from the selector afterwards,
 * the plug-in is named, not started again, and the program goes on. */

#include <algorithm>
#include <cmath>
#include <csignal>

#include "../../common/test_support.h"
#include "journey.h"

#include <gtkmm/entry.h>
#include <gtkmm/treeview.h>

#include "zelt/xml.h"

#include "velmor/backend/audioengine.h"
#include "velmor/mixer/meter.h"
#include "velmor/mixer/route.h"
#include "velmor/plugins/plugin.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"

using namespace journey;

namespace {

std::string const misbehaving = PRAXEL_MISBEHAVING_PLUGINS;

/* the saved session's insert of the plug-in with this id, as text ("" without) */
std::string
saved_insert (std::string const& file, std::string const& id)
{
	XMLTree tree (file);
	if (!tree.root () || !tree.root ()->child ("Routes")) {
		return std::string ();
	}
	for (auto const* r : tree.root ()->child ("Routes")->children ("Route")) {
		for (auto const* p : r->children ("Processor")) {
			std::string uid;
			if (p->get_property ("unique-id", uid) && uid == id) {
				XMLTree t;
				t.set_root (new XMLNode (*p));
				return t.write_buffer ();
			}
		}
	}
	return std::string ();
}

/* the saved session's "Slow Run" insert named as the plug-in that crashes as
 * it starts (which no run could have saved) */
bool
make_it_the_crashing_one (std::string const& file)
{
	XMLTree tree (file);
	if (!tree.root () || !tree.root ()->child ("Routes")) {
		return false;
	}
	for (auto const* r : tree.root ()->child ("Routes")->children ("Route")) {
		for (auto* p : r->children ("Processor")) {
			std::string uid;
			if (p->get_property ("unique-id", uid) && uid == "4351") {
				p->set_property ("unique-id", std::string ("4350"));
				return VELMOR::write_file_atomically (file, tree.write_buffer ());
			}
		}
	}
	return false;
}

/* a new audio track (its name in `track`), and the plug-in `name` chosen for
 * it in the plug-in selector, "Insert Plugin(s)" pressed */
::testing::AssertionResult
insert_on_a_new_track (User& u, std::string& track, std::string const& name)
{
	std::string const selector = "Plugin Selector";
	::testing::AssertionResult r = add_audio_track (u, track);
	if (r) {
		r = open_strip_menu (u, track);
	}
	if (r) {
		r = u.popup_entry ({ "New Plugin", "Plugin Selector..." });
	}
	if (r) {
		r = u.wait_for_window (selector);
	}
	if (r) {
		r = u.fill (Look::of<Gtk::Entry> ().in (selector), name);
	}
	if (r) {
		r = u.click_row (Look::of<Gtk::TreeView> ().in (selector), name, 2);
	}
	return r ? u.click (Look::text ("Insert Plugin(s)").in (selector)) : r;
}

} // namespace

TEST (Journeys, APluginThatCrashesAsItStartsIsNamedAndItsSessionOpensInSafeMode)
{
	LADSPAPathAs ladspa (misbehaving + "/ladspa");
	JourneyHome home ("crashing-plugin");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const folder = home.home () + "/crashing";
	std::string const file = folder + "/crashing.praxel";

	/* a session with a plug-in on its track, saved */
	Steps const making = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "crashing"));
		std::string track;
		ASSERT_TRUE (insert_on_a_new_track (u, track, "Slow Run"));
		ASSERT_TRUE (u.wait_until ("the plug-in on the track", [&] { return u.gui ([&] { return plugin_on (track, "Slow Run") != nullptr; }); }));
		ASSERT_TRUE (u.wait_for_window_gone ("Plugin Selector"));
		ASSERT_TRUE (save_with_the_keys_by_title (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "crashing" }, making));
	ASSERT_TRUE (make_it_the_crashing_one (file));
	std::string const before = saved_insert (file, "4350");
	ASSERT_FALSE (before.empty ());

	/* opening it takes the program down: the plug-in crashes as it starts */
	RunOptions crashed;
	crashed.expected_signal = SIGSEGV;
	ASSERT_TRUE (run_program (home, { folder }, [] (User&) {}, crashed));

	/* the next start names it and offers safe mode: the session opens, and
	 * saving it keeps the plug-in as it was */
	Steps const safe = [&] (User& u) {
		ASSERT_TRUE (u.wait_for_window ("Plugin Crashed"));
		std::string texts;
		EXPECT_TRUE (u.gui ([&] { return message_showing ("\"Crash At Start\"", &texts) != nullptr; })) << texts;
		ASSERT_TRUE (u.click (Look::text ("Open in Safe Mode").in ("Plugin Crashed")));
		ASSERT_TRUE (title_starts_with (u, "crashing"));
		EXPECT_TRUE (u.gui ([] { return program_session ()->unknown_processors ().empty (); })) << "nothing is missing";
		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.wait_until ("the session saved", [&] { return !u.gui ([] { return program_session ()->dirty (); }); }));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { folder }, safe));
	EXPECT_EQ (saved_insert (file, "4350"), before) << "safe mode changed the saved plug-in";

	/* it is not asked again; inserted from the selector, the plug-in is named
	 * and not started, and the program goes on */
	Steps const again = [&] (User& u) {
		/* the session holds it: it is listed as one that cannot be had here, with why */
		ASSERT_TRUE (u.wait_for_window ("Missing Plugins"));
		std::vector<std::string> const listed = shown_texts (u, "Missing Plugins");
		EXPECT_TRUE (std::any_of (listed.begin (), listed.end (), [] (std::string const& t) { return t.find ("crashed the program") != std::string::npos; }));
		ASSERT_TRUE (u.click (Look::text ("OK").in ("Missing Plugins")));
		ASSERT_TRUE (title_starts_with (u, "crashing"));
		EXPECT_FALSE (u.gui ([] { return message_showing ("went down while it was starting") != nullptr; })) << "told once";
		std::string track;
		ASSERT_TRUE (insert_on_a_new_track (u, track, "Crash At Start"));
		ASSERT_TRUE (u.wait_for_window ("Plugin Error"));
		std::vector<std::string> const error = shown_texts (u, "Plugin Error");
		EXPECT_TRUE (std::any_of (error.begin (), error.end (), [] (std::string const& t) {
			return t.find ("Crash At Start") != std::string::npos && t.find ("crashed the program") != std::string::npos;
		})) << "the error names the plug-in and why it is not started";
		ASSERT_TRUE (u.click (Look::text ("OK").in ("Plugin Error")));
		ASSERT_TRUE (u.click (Look::text ("Close").in ("Plugin Selector")));
		ASSERT_TRUE (save_with_the_keys_by_title (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { folder }, again));
}

namespace {

/* GUI thread: the engine's period, in milliseconds */
double
period_ms ()
{
	VELMOR::AudioEngine* e = VELMOR::AudioEngine::instance ();
	return e && e->sample_rate () ? 1000.0 * e->samples_per_cycle () / e->sample_rate () : 0;
}

/* GUI thread: the value of the input control `label` of a track's insert (-1 without) */
double
control_of (std::shared_ptr<VELMOR::PluginInsert> const& pi, std::string const& label)
{
	std::shared_ptr<VELMOR::Plugin> const p = pi ? pi->plugin () : std::shared_ptr<VELMOR::Plugin> ();
	for (uint32_t i = 0; p && i < p->parameter_count (); ++i) {
		if (p->parameter_is_control (i) && p->parameter_is_input (i) && p->parameter_name (i) == label) {
			return p->get_parameter (i);
		}
	}
	return -1;
}

/* whether a label under `w` holds `text` */
bool
says (GtkWidget* w, std::string const& text)
{
	if (GTK_IS_LABEL (w) && std::string (gtk_label_get_text (GTK_LABEL (w))).find (text) != std::string::npos) {
		return true;
	}
	bool found = false;
	if (GTK_IS_CONTAINER (w)) {
		GList* kids = gtk_container_get_children (GTK_CONTAINER (w));
		for (GList* k = kids; k && !found; k = k->next) {
			found = says (GTK_WIDGET (k->data), text);
		}
		g_list_free (kids);
	}
	return found;
}

/* GUI thread: how many shown messages say `text` */
int
messages_saying (std::string const& text)
{
	int n = 0;
	for (GtkWidget* t : shown_toplevels ()) {
		n += GTK_IS_MESSAGE_DIALOG (t) && says (t, text);
	}
	return n;
}

/* the transport rolled with the space bar, and a second of it played */
::testing::AssertionResult
roll_a_second (User& u)
{
	::testing::AssertionResult r = u.key ("space");
	if (r) {
		r = u.wait_until ("the transport rolling", [&] { return u.gui ([] { return program_session ()->transport_rolling (); }); }, 5000);
	}
	if (!r) {
		return r;
	}
	long long const at = u.gui ([] { return (long long) program_session ()->transport_sample (); });
	return u.wait_until ("a second of playback", [&] { return u.gui ([] { return (long long) program_session ()->transport_sample (); }) > at + 48000; }, 15000);
}

} // namespace

/* A plug-in slower than the audio period on a track ("Slow Run", which takes
 * 50 ms a run by default): the engine overruns at every cycle, and Ctrl+S
 * still saves within a reasonable wait, a whole file that holds the plug-in. */
TEST (Journeys, ASessionWithAPluginSlowerThanThePeriodSavesWithCtrlS)
{
	LADSPAPathAs ladspa (misbehaving + "/ladspa");
	JourneyHome home ("slow-plugin");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const file = home.home () + "/slow/slow.praxel";
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "slow"));
		std::string track;
		ASSERT_TRUE (insert_on_a_new_track (u, track, "Slow Run"));
		ASSERT_TRUE (u.wait_until ("the plug-in on the track", [&] { return u.gui ([&] { return plugin_on (track, "Slow Run") != nullptr; }); }));
		ASSERT_TRUE (u.wait_for_window_gone ("Plugin Selector"));
		double const run_ms = u.gui ([&] { return control_of (plugin_on (track, "Slow Run"), "run time (ms)"); });
		double const period = u.gui ([] { return period_ms (); });
		ASSERT_GT (run_ms, period) << "the plug-in is not slower than the period";
		/* (a generous wait: it is whether the save comes at all that counts) */
		ASSERT_TRUE (save_with_the_keys (u, 30000));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "slow" }, steps));
	XMLTree tree;
	ASSERT_TRUE (tree.read (file)) << "the saved file does not read";
	EXPECT_FALSE (saved_insert (file, "4351").empty ()) << "the saved session has no \"Slow Run\"";
	std::string const text = test_support::read_file (file);
	EXPECT_NE (text.find ("</Session>"), std::string::npos) << "the file ends before the session does";
}

/* A plug-in that puts out NaN on a track while the session plays ("Bad
 * Numbers"): the user is told its name once, the track's meter does not
 * read full scale, and nothing of it reaches the sound card (no NaN or
 * infinity on the outputs). */
TEST (Journeys, APluginThatPutsOutNaNIsNamedOnceAndSilencedWhilePlaying)
{
	LADSPAPathAs ladspa (misbehaving + "/ladspa");
	JourneyHome home ("bad-numbers");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const told = "puts out samples that are not numbers";
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "badnumbers"));
		u.play_into_input (0, 1000, 0.5f);
		u.play_into_input (1, 1000, 0.5f);
		std::string track;
		ASSERT_TRUE (insert_on_a_new_track (u, track, "Bad Numbers"));
		ASSERT_TRUE (u.wait_until ("the plug-in on the track", [&] { return u.gui ([&] { return plugin_on (track, "Bad Numbers") != nullptr; }); }));
		ASSERT_TRUE (u.wait_for_window_gone ("Plugin Selector"));
		/* the strip's meter reads its output, after the plug-in (a point its
		 * meter button sets) */
		u.gui ([&] { route_named (track)->set_meter_point (VELMOR::MeterOutput); return 0; });
		ASSERT_TRUE (roll_a_second (u));
		ASSERT_TRUE (u.wait_until ("the plug-in named", [&] { return u.gui ([&] { return message_showing (told) != nullptr; }); }, 10000));
		std::string texts;
		EXPECT_TRUE (u.gui ([&] { return message_showing ("\"Bad Numbers\" on \"" + track + "\"", &texts) != nullptr; })) << texts;
		/* a second more of playback: the outputs, the meter, and told once */
		u.playback_rms (0);
		u.playback_rms (1);
		u.playback_peak (0);
		u.playback_peak (1);
		long long const at = u.gui ([] { return (long long) program_session ()->transport_sample (); });
		ASSERT_TRUE (u.wait_until ("a second more", [&] { return u.gui ([] { return (long long) program_session ()->transport_sample (); }) > at + 48000; }, 15000));
		for (unsigned ch : { 0u, 1u }) {
			SCOPED_TRACE (ch);
			float const rms = u.playback_rms (ch), peak = u.playback_peak (ch);
			EXPECT_TRUE (std::isfinite (rms) && std::isfinite (peak)) << "not a number on the sound card's output: rms " << rms << ", peak " << peak;
			EXPECT_LT (peak, 1e-3f) << "the sound card's output carries something of it";
		}
		float const meter = u.gui ([&] { return route_named (track)->peak_meter ()->meter_level (0, VELMOR::MeterPeak); });
		EXPECT_FALSE (std::isnan (meter));
		EXPECT_LT (meter, -60.f) << "the strip's meter reads a level";
		EXPECT_EQ (u.gui ([&] { return messages_saying (told); }), 1) << "told more than once";
		ASSERT_TRUE (u.key ("space"));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "badnumbers" }, steps));
}

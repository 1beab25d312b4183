/* The program under a session manager (the NSM protocol; a manager of the
 * journeys' own in place of nsmd, naming this machine by its host name as
 * nsmd does): it announces itself under the name the manager can start it
 * by again, opens the place the manager gives it on the user's JACK server,
 * reports its unsaved changes and their saving, keeps imported files in the
 * session, and reopens what it saved in the next run, the track's plug-in
 * with it (the plug-ins are known under the manager as at any start). When the manager's
 * start cannot go on (a manager on another machine, no JACK server), the
 * program says why, leaves no splash behind, and ends. */

#include "../../common/test_support.h"
#include "common_steps.h"
#include "editor_steps.h"
#include "journey.h"
#include "session_manager.h"

#include <gtk/gtk.h>

#include "app/startup/splash.h"

#include "velmor/plugins/plugin_manager.h"

#include "sound_server.h"

using namespace journey;

namespace {

::testing::AssertionResult
manager_got (User& u, SessionManager& nsm, std::string const& what, int times = 1)
{
	return u.wait_until ("the session manager hearing \"" + what + "\"" + (times > 1 ? " " + std::to_string (times) + " times" : ""),
	                     [&] { return nsm.count (what) >= times; }, 20000);
}

/* the program's failure message up (its texts in `texts`), with no splash beside it */
::testing::AssertionResult
says_it_cannot_go_on (User& u, std::string& texts)
{
	if (auto r = u.wait_until ("the message that the program cannot continue", [&] {
		    return u.gui ([&] { return message_showing ("cannot continue", &texts) != nullptr; });
	    }, 30000); !r) {
		return r;
	}
	if (u.gui ([] { return Splash::exists () && Splash::instance ()->is_visible (); })) {
		return ::testing::AssertionFailure () << "the splash is still up beside the message";
	}
	return ::testing::AssertionSuccess ();
}

} // namespace

TEST (Journeys, UnderASessionManagerTheSessionOpensSavesAndReopens)
{
	std::string const unavailable = VelmorTest::SoundServer::unavailable ();
	if (!unavailable.empty ()) {
		GTEST_SKIP () << unavailable;
	}
	LV2PathAs lv2 (PRAXEL_TEST_LV2_DIR); /* the plug-in tests' LV2 bundles beside the program's own */
	JourneyHome home ("nsm");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (write_stereo_tone (home.media () + "/tone.wav", 1.0, 440, 0.5, 0.5));
	VelmorTest::SoundServer server (home.path ("server"));
	std::string why;
	ASSERT_TRUE (server.start (48000, 1024, why)) << why;
	SessionManager nsm (home.path ("nsm-sessions"), "Gig");
	ASSERT_TRUE (nsm.ok ());
	RunOptions options;
	options.environment = { { "NSM_URL", nsm.url () } };

	/* the steps run in the program's process: the track's name is told through a file */
	std::string const track_file = home.path ("track");
	Steps const first = [&] (User& u) {
		std::string track;
		ASSERT_TRUE (manager_got (u, nsm, "/reply /nsm/client/open"));
		EXPECT_FALSE (nsm.got ("/error /nsm/client/open")) << nsm.error_about ("/nsm/client/open");
		ASSERT_TRUE (title_starts_with (u, "Praxel"));
		EXPECT_TRUE (the_splash_gone (u));

		/* under the manager, imported files are copied into the session: the box is ticked and stays so */
		ASSERT_TRUE (pick_in_the_import_window (u, "tone.wav"));
		Look const copy = Look::text ("Copy audio files to session").in ("Add Existing Media");
		ASSERT_TRUE (u.wait_for (copy));
		EXPECT_TRUE (u.gui ([&] { return checked (copy); })) << "copying is compulsory under a session manager";
		EXPECT_TRUE (u.gui ([&] { GtkWidget* w = copy.find (); return w && !gtk_widget_is_sensitive (w); })) << "the user cannot untick it";
		ASSERT_TRUE (u.close_window ("Add Existing Media"));

		/* unsaved work: the manager hears it, saves, and hears it is saved */
		int const dirty = nsm.count ("/nsm/client/is_dirty");
		ASSERT_TRUE (add_audio_track (u, track));
		test_support::write_file (track_file, track);
		/* the plug-ins on offer were looked for at the start, as without a
		 * manager: the plug-in lists hold them (the plug-in selector's) */
		EXPECT_TRUE (u.gui ([] {
			for (VELMOR::PluginInfoPtr const& p : VELMOR::PluginManager::instance ().lv2_plugin_info ()) {
				if (p->unique_id == "urn:praxel:test:ext-gain") {
					return true;
				}
			}
			return false;
		})) << "no LV2 plug-ins known under the session manager";
		ASSERT_TRUE (u.gui ([&] { return put_lv2_plugin_on (track, "urn:praxel:test:ext-gain"); }));
		ASSERT_TRUE (manager_got (u, nsm, "/nsm/client/is_dirty", dirty + 1));
		int const clean = nsm.count ("/nsm/client/is_clean");
		nsm.save ();
		ASSERT_TRUE (manager_got (u, nsm, "/reply /nsm/client/save"));
		ASSERT_TRUE (manager_got (u, nsm, "/nsm/client/is_clean", clean + 1));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, {}, first, options));
	std::string const track = test_support::read_file (track_file);
	ASSERT_FALSE (track.empty ());

	/* the manager can start the program again by the name it was given */
	EXPECT_EQ (nsm.process_name (), "praxel");
	EXPECT_EQ (test_support::read_file (nsm.project_folder () + "/session.nsm"), "Praxel:praxel:" + nsm.client_id () + "\n");
	std::string const state = test_support::read_file (nsm.client_path () + "/Praxel.praxel");
	ASSERT_NE (state.find ("<Route"), std::string::npos) << "the manager's save saved the session in its place";
	EXPECT_NE (state.find ("name=\"" + track + "\""), std::string::npos) << track;
	EXPECT_NE (state.find ("unique-id=\"urn:praxel:test:ext-gain\""), std::string::npos) << "the track's plug-in is not saved";

	/* the next run: the same place, reopened with what was saved */
	int const opens = nsm.count ("/reply /nsm/client/open");
	Steps const again = [&] (User& u) {
		ASSERT_TRUE (manager_got (u, nsm, "/reply /nsm/client/open", opens + 1));
		ASSERT_TRUE (title_starts_with (u, "Praxel"));
		EXPECT_TRUE (u.wait_for (Look::text (track).in_main_window ()));
		/* its plug-in came back with it, no plug-in missing */
		EXPECT_TRUE (u.wait_until ("the track's plug-in", [&] { return u.gui ([&] { return plugin_on (track, "Ext Gain") != nullptr; }); }));
		EXPECT_FALSE (u.gui ([] {
			bool shown = false;
			GList* top = gtk_window_list_toplevels ();
			for (GList* w = top; w; w = w->next) {
				char const* t = gtk_window_get_title (GTK_WINDOW (w->data));
				shown = shown || (t && std::string (t) == "Missing Plugins" && gtk_widget_get_mapped (GTK_WIDGET (w->data)));
			}
			g_list_free (top);
			return shown;
		})) << "a plug-in was missing";
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, {}, again, options));
}

TEST (Journeys, ASessionManagerStartThatCannotGoOnSaysWhyAndEnds)
{
	JourneyHome home ("nsm-fail");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	/* a manager on another machine could open and overwrite sessions here: refused
	 * before anything is sent to it */
	RunOptions elsewhere;
	elsewhere.environment = { { "NSM_URL", "osc.udp://192.0.2.7:17771/" } };
	Steps const refused = [&] (User& u) {
		std::string texts;
		ASSERT_TRUE (says_it_cannot_go_on (u, texts));
		EXPECT_NE (texts.find ("192.0.2.7"), std::string::npos) << texts;
		EXPECT_NE (texts.find ("is not this machine"), std::string::npos) << texts;
		ASSERT_TRUE (u.click (Look::text ("OK").kind (GTK_TYPE_BUTTON)));
		ASSERT_TRUE (u.wait_for_exit ());
	};
	EXPECT_TRUE (run_program (home, {}, refused, elsewhere));

	/* no JACK server for the manager's session: the manager is answered with
	 * the reason, and so is the user */
	SessionManager nsm (home.path ("nsm-sessions"), "Gig");
	ASSERT_TRUE (nsm.ok ());
	RunOptions no_server;
	no_server.environment = { { "NSM_URL", nsm.url () },
		                      { "JACK_DEFAULT_SERVER", "praxel-journey-no-server-" + std::to_string (getpid ()) },
		                      { "JACK_NO_START_SERVER", "1" } };
	Steps const no_jack = [&] (User& u) {
		ASSERT_TRUE (manager_got (u, nsm, "/error /nsm/client/open"));
		EXPECT_NE (nsm.error_about ("/nsm/client/open").find ("cannot connect to the JACK server"), std::string::npos)
		    << nsm.error_about ("/nsm/client/open");
		std::string texts;
		ASSERT_TRUE (says_it_cannot_go_on (u, texts));
		EXPECT_NE (texts.find ("cannot connect to the JACK server"), std::string::npos) << texts;
		ASSERT_TRUE (u.click (Look::text ("OK").kind (GTK_TYPE_BUTTON)));
		ASSERT_TRUE (u.wait_for_exit ());
	};
	EXPECT_TRUE (run_program (home, {}, no_jack, no_server));
	EXPECT_FALSE (g_file_test (nsm.client_path ().c_str (), G_FILE_TEST_EXISTS)) << "no session was made without an engine";
}

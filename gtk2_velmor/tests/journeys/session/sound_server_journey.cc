/* The user's sound server stopped or frozen under the program: the program joins the
 * user's JACK server from the Audio/MIDI Setup ("JACK", its default server,
 * Start: "Running"); the server is stopped as the system stops it; the
 * program says "The audio backend was shutdown because: ..." and the window
 * no longer says "Running". The server is jackd2's, and PipeWire's under
 * PipeWire's JACK library (as `pw-jack` starts the program: the journey runs
 * again there as "<journey>.PipeWire"). */

#include <algorithm>
#include <chrono>
#include <csignal>
#include <dlfcn.h>
#include <mutex>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtk/gtk.h>
#include <gtkmm/messagedialog.h>

#include "common_steps.h"
#include "journey.h"

#include "../../common/test_support.h"

#include "velmor/backend/audioengine.h"
#include "velmor/backend/port.h"
#include "velmor/backend/port_set.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "dialogs/engine/engine_dialog.h"

#include <jack/jack.h>

#include "jackd_slot.h"
#include "sound_server.h"

using namespace journey;

namespace {

/* GUI thread: what the message windows on the screen say (their main text) */
std::vector<std::string>
messages_shown ()
{
	std::vector<std::string> out;
	GList* top = gtk_window_list_toplevels ();
	for (GList* w = top; w; w = w->next) {
		if (GTK_IS_MESSAGE_DIALOG (w->data) && gtk_widget_get_mapped (GTK_WIDGET (w->data))) {
			gchar* text = nullptr;
			g_object_get (w->data, "text", &text, nullptr);
			out.push_back (text ? text : "");
			g_free (text);
		}
	}
	g_list_free (top);
	return out;
}

/* GUI thread: what the program's log window shows (empty while it is not shown) */
std::string
log_shown ()
{
	std::string out;
	GList* top = gtk_window_list_toplevels ();
	for (GList* w = top; w; w = w->next) {
		GtkWidget* t = GTK_WIDGET (w->data);
		char const* title = GTK_IS_WINDOW (t) ? gtk_window_get_title (GTK_WINDOW (t)) : nullptr;
		if (!title || std::string (title).find ("Log") == std::string::npos || !gtk_widget_get_mapped (t)) {
			continue;
		}
		std::vector<GtkWidget*> todo { t };
		while (!todo.empty ()) {
			GtkWidget* c = todo.back ();
			todo.pop_back ();
			if (GTK_IS_TEXT_VIEW (c)) {
				GtkTextBuffer* b = gtk_text_view_get_buffer (GTK_TEXT_VIEW (c));
				GtkTextIter from, to;
				gtk_text_buffer_get_bounds (b, &from, &to);
				gchar* text = gtk_text_buffer_get_text (b, &from, &to, FALSE);
				out += text ? text : "";
				g_free (text);
			} else if (GTK_IS_CONTAINER (c)) {
				GList* kids = gtk_container_get_children (GTK_CONTAINER (c));
				for (GList* k = kids; k; k = k->next) {
					todo.push_back (GTK_WIDGET (k->data));
				}
				g_list_free (kids);
			}
		}
	}
	g_list_free (top);
	return out;
}

/* GUI thread: the places of the session's dropout markers */
std::vector<long long>
dropout_marks ()
{
	std::vector<long long> at;
	for (VELMOR::Location* l : program_session ()->locations ()->list_copy ()) {
		if (l->is_xrun ()) {
			at.push_back ((long long) l->start_sample ());
		}
	}
	std::sort (at.begin (), at.end ());
	return at;
}

/* GUI thread: the first message window's text that holds `text` (that
 * starts with it, with `at_start`), empty while none shows one */
std::string
message_with (std::string const& text, bool at_start)
{
	for (std::string const& m : messages_shown ()) {
		if (at_start ? m.compare (0, text.size (), text) == 0 : m.find (text) != std::string::npos) {
			return m;
		}
	}
	return std::string ();
}

/* A user's machine for a journey (one who has run the program before) with
 * the user's own server on it, started at 48 kHz before the program. */
struct UserServer {
	JourneyHome home;
	VelmorTest::SoundServer server;
	std::string why; /* why the server did not start */
	bool started = false;

	explicit UserServer (std::string const& name)
		: home (name)
		, server (home.path ("server"))
	{
		if (home.ok ()) {
			home.mark_not_first_run ();
			started = server.start (48000, 1024, why);
		}
	}
};

/* Sends a frozen server on as the journey ends, whatever stopped it, so that
 * it can be stopped in its turn. */
struct GoesOnAtTheEnd {
	pid_t pid;
	~GoesOnAtTheEnd () { kill (pid, SIGCONT); }
};

/* the program's arguments: a client name no other test program's client has
 * (jackd_slot.h), as "-c" gives it */
std::vector<std::string>
arguments ()
{
	return { "-N", "song", "-c", jackd_slot::client_name ("praxel") };
}

/* One audio track added, armed from its header's button and recording from
 * the transport's buttons; `start`: where the take began. */
::testing::AssertionResult
a_take_under_way (User& u, long long& start)
{
	::testing::AssertionResult r = add_audio_tracks (u, 1);
	Look const header = Look::named ("AudioTrackControlsBase*").in_main_window ();
	if (r) {
		r = u.wait_for (header);
	}
	if (r) {
		r = u.click (Look::named ("record enable button").within (header));
	}
	if (r) {
		r = u.wait_until ("the track armed", [&] { return !u.gui ([] { return armed_tracks (); }).empty (); }, 10000);
	}
	if (r) {
		r = record_with_the_buttons (u);
	}
	start = u.gui ([] { return (long long) program_session ()->transport_sample (); });
	return r;
}

/* A dropout mark within a second of `at` (it may take the butler a while),
 * and no two marks at one place. */
::testing::AssertionResult
one_mark_at (User& u, long long at)
{
	std::vector<long long> marks;
	::testing::AssertionResult r = u.wait_until ("a mark at the freeze", [&] {
		marks = u.gui ([] { return dropout_marks (); });
		return std::any_of (marks.begin (), marks.end (), [&] (long long m) { return m >= at - 48000 && m <= at + 48000; });
	}, 20000);
	if (!r) {
		return r << " (" << marks.size () << " marks)";
	}
	if (std::adjacent_find (marks.begin (), marks.end ()) != marks.end ()) {
		return ::testing::AssertionFailure () << "two marks at one dropout";
	}
	return r;
}

} // namespace

/* The user's sound server freezes (stopped, SIGSTOP) under the running
 * program, and the user quits: the program ends within the quit's wait all
 * the same, without a word from the server. */
TEST (Journeys, QuittingWhileTheSoundServerIsFrozenEnds)
{
	std::string const unavailable = VelmorTest::SoundServer::unavailable ();
	if (!unavailable.empty ()) {
		GTEST_SKIP () << unavailable;
	}
	UserServer machine ("frozen-server-quit");
	JourneyHome& home = machine.home;
	VelmorTest::SoundServer& server = machine.server;
	ASSERT_TRUE (home.ok ());
	ASSERT_TRUE (machine.started) << machine.why;
	GoesOnAtTheEnd const go_on { server.pid () };

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (start_the_engine_on_jack (u));
		ASSERT_EQ (kill (server.pid (), SIGSTOP), 0);
		/* Ctrl+Q, and the program is gone within the quit's wait */
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, arguments (), steps));
}

/* The engine started on a frozen server: after a while the program says the
 * server did not answer, the Audio/MIDI Setup still offers Start, and once
 * the server goes on a Start joins it. */
TEST (Journeys, StartingOnAFrozenSoundServerSaysItDidNotAnswer)
{
	std::string const unavailable = VelmorTest::SoundServer::unavailable ();
	if (!unavailable.empty ()) {
		GTEST_SKIP () << unavailable;
	}
	UserServer machine ("frozen-server-start");
	JourneyHome& home = machine.home;
	VelmorTest::SoundServer& server = machine.server;
	ASSERT_TRUE (home.ok ());
	ASSERT_TRUE (machine.started) << machine.why;
	GoesOnAtTheEnd const go_on { server.pid () };

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (choose_jack_in_the_setup (u));
		ASSERT_EQ (kill (server.pid (), SIGSTOP), 0);
		ASSERT_TRUE (u.click (Look::text ("Start").in ("Audio/MIDI Setup")));
		std::string told;
		ASSERT_TRUE (u.wait_until ("the program saying the server did not answer", [&] {
			told = u.gui ([] { return message_with ("did not answer", false); });
			return !told.empty ();
		}, 40000));
		ASSERT_TRUE (u.click (Look::text ("OK").within (Look::of<Gtk::MessageDialog> ())));
		ASSERT_TRUE (u.wait_for_gone (Look::text (told)));
		EXPECT_FALSE (u.gui ([] { return VELMOR::AudioEngine::instance ()->running (); }));
		EXPECT_TRUE (u.shows (Look::text ("Start").in ("Audio/MIDI Setup")));

		/* the server goes on: Start joins it */
		kill (server.pid (), SIGCONT);
		ASSERT_TRUE (u.click (Look::text ("Start").in ("Audio/MIDI Setup")));
		EXPECT_TRUE (u.wait_for (Look::text ("Running").in ("Audio/MIDI Setup"), 30000));
		EXPECT_TRUE (u.gui ([] { return VELMOR::AudioEngine::instance ()->running (); }));
	};
	EXPECT_TRUE (run_program (home, arguments (), steps));
}

/* The user's sound server freezes for a few seconds during a take and goes
 * on without a word: the session marks the dropout where the take lacks
 * those seconds, Ctrl+S saves the mark and the take's dropout, and the log
 * says how long the server ran no cycle. */
TEST (Journeys, ASoundServerFrozenDuringATakeIsMarkedAndLogged)
{
	std::string const unavailable = VelmorTest::SoundServer::unavailable ();
	if (!unavailable.empty ()) {
		GTEST_SKIP () << unavailable;
	}
	UserServer machine ("frozen-server-take");
	JourneyHome& home = machine.home;
	VelmorTest::SoundServer& server = machine.server;
	ASSERT_TRUE (home.ok ());
	ASSERT_TRUE (machine.started) << machine.why;
	GoesOnAtTheEnd const go_on { server.pid () };

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (start_the_engine_on_jack (u));
		ASSERT_TRUE (u.close_window ("Audio/MIDI Setup"));
		long long start = 0;
		ASSERT_TRUE (a_take_under_way (u, start));
		ASSERT_TRUE (u.wait_until ("a second of recording", [&] {
			return u.gui ([] { return (long long) program_session ()->transport_sample (); }) > start + 48000;
		}, 20000));

		/* frozen for three seconds, while the transport stands */
		ASSERT_EQ (kill (server.pid (), SIGSTOP), 0);
		long long const frozen_at = u.gui ([] { return (long long) program_session ()->transport_sample (); });
		auto const froze = std::chrono::steady_clock::now ();
		ASSERT_TRUE (u.wait_until ("three seconds of the server frozen", [&] { return std::chrono::steady_clock::now () - froze > std::chrono::seconds (3); }, 10000));
		kill (server.pid (), SIGCONT);
		ASSERT_TRUE (u.wait_until ("another second of recording", [&] {
			return u.gui ([] { return (long long) program_session ()->transport_sample (); }) > frozen_at + 48000;
		}, 30000));
		ASSERT_TRUE (u.click (Look::action ("Transport/Stop").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the transport stopped", [&] { return u.gui ([] { return program_session ()->transport_stopped (); }); }, 20000));

		/* a mark where the take lacks the stretch, none twice */
		ASSERT_TRUE (one_mark_at (u, frozen_at));

		/* the log says how long */
		ASSERT_TRUE (u.click (Look::action ("Editor/toggle-log-window")));
		std::string log;
		EXPECT_TRUE (u.wait_until ("the log saying the server ran no cycle", [&] {
			log = u.gui ([] { return log_shown (); });
			return log.find ("ran no cycle for") != std::string::npos;
		}, 20000)) << log;

		ASSERT_TRUE (save_with_the_keys (u, 20000));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, arguments (), steps));
	std::string const saved = test_support::read_file (home.home () + "/song/song.praxel");
	EXPECT_NE (std::string::npos, saved.find ("IsXrun")) << "no dropout mark saved";
	size_t const xruns = saved.find ("<Xruns>");
	ASSERT_NE (std::string::npos, xruns) << "the dropout is not saved with the take";
	EXPECT_NE (std::string::npos, saved.find ("<Xrun position=\"", xruns));
}

/* The user's sound server freezes for ten seconds during a take, longer than
 * the program waits for it: the program says the server did not answer and
 * the engine stopped, the take up to the freeze is a region, the place it was
 * cut is marked, and once the server goes on a Start in the Audio/MIDI Setup
 * joins it again; Ctrl+S saves the take and the mark. */
TEST (Journeys, ASoundServerFrozenLongDuringATakeKeepsTheTakeAndSaysSo)
{
	std::string const unavailable = VelmorTest::SoundServer::unavailable ();
	if (!unavailable.empty ()) {
		GTEST_SKIP () << unavailable;
	}
	UserServer machine ("long-frozen-server-take");
	JourneyHome& home = machine.home;
	VelmorTest::SoundServer& server = machine.server;
	ASSERT_TRUE (home.ok ());
	ASSERT_TRUE (machine.started) << machine.why;
	GoesOnAtTheEnd const go_on { server.pid () };

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (start_the_engine_on_jack (u));
		ASSERT_TRUE (u.close_window ("Audio/MIDI Setup"));
		long long start = 0;
		ASSERT_TRUE (a_take_under_way (u, start));
		ASSERT_TRUE (u.wait_until ("two seconds of recording", [&] {
			return u.gui ([] { return (long long) program_session ()->transport_sample (); }) > start + 96000;
		}, 20000));

		/* frozen for ten seconds: the program says so meanwhile */
		ASSERT_EQ (kill (server.pid (), SIGSTOP), 0);
		long long const frozen_at = u.gui ([] { return (long long) program_session ()->transport_sample (); });
		auto const froze = std::chrono::steady_clock::now ();
		std::string const told_start = "The audio backend was shutdown because:\n\n";
		std::string told;
		EXPECT_TRUE (u.wait_until ("the program saying the server did not answer", [&] {
			told = u.gui ([&] { return message_with (told_start, true); });
			return !told.empty ();
		}, 10000));
		EXPECT_NE (std::string::npos, told.find ("did not answer")) << told;
		ASSERT_TRUE (u.wait_until ("ten seconds of the server frozen", [&] { return std::chrono::steady_clock::now () - froze > std::chrono::seconds (10); }, 20000));
		kill (server.pid (), SIGCONT);
		ASSERT_FALSE (told.empty ());
		ASSERT_TRUE (u.click (Look::text ("OK").within (Look::of<Gtk::MessageDialog> ())));
		ASSERT_TRUE (u.wait_for_gone (Look::text (told)));
		EXPECT_FALSE (u.gui ([] { return VELMOR::AudioEngine::instance ()->running (); }));
		ASSERT_TRUE (u.wait_until ("the transport stopped", [&] { return u.gui ([] { return program_session ()->transport_stopped (); }); }, 20000));

		/* the take up to the freeze, and a mark where it was cut */
		long long take = -1;
		ASSERT_TRUE (u.wait_until ("the take in the track", [&] {
			take = u.gui ([] {
				for (auto const& r : *program_session ()->get_routes ()) {
					std::shared_ptr<VELMOR::Track> t = std::dynamic_pointer_cast<VELMOR::Track> (r);
					if (t && t->playlist () && t->playlist ()->n_regions () == 1) {
						return (long long) t->playlist ()->region_list ().front ()->length_samples ();
					}
				}
				return -1LL;
			});
			return take >= 0;
		}, 20000));
		EXPECT_GE (take, frozen_at - start - 48000);
		EXPECT_LE (take, frozen_at - start + 48000);
		EXPECT_TRUE (one_mark_at (u, frozen_at));

		/* the server runs on: Start joins it again */
		ASSERT_TRUE (u.menu ({ "Window", "Audio/MIDI Setup" }));
		ASSERT_TRUE (u.wait_for_window ("Audio/MIDI Setup"));
		ASSERT_TRUE (u.click (Look::text ("Start").in ("Audio/MIDI Setup")));
		EXPECT_TRUE (u.wait_for (Look::text ("Running").in ("Audio/MIDI Setup"), 30000));
		EXPECT_TRUE (u.gui ([] { return VELMOR::AudioEngine::instance ()->running (); }));

		ASSERT_TRUE (save_with_the_keys (u, 20000));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, arguments (), steps));
	std::string const state = home.home () + "/song/song.praxel";
	EXPECT_NE (std::string::npos, test_support::read_file (state).find ("IsXrun")) << "no dropout mark saved";
	std::vector<long long> const takes = saved_take_lengths (state);
	/* the two seconds and more before the freeze */
	ASSERT_EQ (takes.size (), 1u);
	EXPECT_GE (takes.front (), 96000);
}

TEST (Journeys, TheSoundServerStoppedUnderTheProgramIsToldAndTheEngineStops)
{
	std::string const unavailable = VelmorTest::SoundServer::unavailable ();
	if (!unavailable.empty ()) {
		GTEST_SKIP () << unavailable;
	}
	/* the user's server, running before the program starts */
	UserServer machine ("sound-server");
	JourneyHome& home = machine.home;
	VelmorTest::SoundServer& server = machine.server;
	ASSERT_TRUE (home.ok ());
	ASSERT_TRUE (machine.started) << machine.why;

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (start_the_engine_on_jack (u));
		ASSERT_TRUE (u.wait_for (Look::text ("Stop").in ("Audio/MIDI Setup")));

		/* the system stops the server under the running program */
		server.stop ();
		std::string const told_start = "The audio backend was shutdown because:\n\n";
		std::string told;
		ASSERT_TRUE (u.wait_until ("the program saying the audio backend was shut down", [&] {
			told = u.gui ([&] { return message_with (told_start, true); });
			return !told.empty ();
		}, 30000));
		/* why: the server's own words, or that it has gone */
		EXPECT_GT (told.size (), told_start.size ()) << told;
		EXPECT_TRUE (u.wait_for_gone (Look::text ("Running").in ("Audio/MIDI Setup")));
		EXPECT_TRUE (u.wait_for (Look::text ("Start").in ("Audio/MIDI Setup")));
		EXPECT_FALSE (u.gui ([] { return VELMOR::AudioEngine::instance ()->running (); }));
		EXPECT_EQ (1, u.count (Look::text (told))) << "told more than once";
		ASSERT_TRUE (u.click (Look::text ("OK").within (Look::of<Gtk::MessageDialog> ())));
		ASSERT_TRUE (u.wait_for_gone (Look::text (told)));
		EXPECT_FALSE (u.shows (Look::text ("Running").in ("Audio/MIDI Setup")));
	};
	EXPECT_TRUE (run_program (home, arguments (), steps));
}

/* JACK's library keeps the shutdown notice it gives, so that a journey can
 * give it as PipeWire's library does on an error of its own while the server
 * runs on (seen with dozens of other programs joining): the program's process
 * runs this journey binary, so its JACK backend registers here first. */
namespace {
std::mutex notice_lock;
JackShutdownCallback plain_notice = nullptr;
void* plain_arg = nullptr;
} // namespace

extern "C" void
jack_on_shutdown (jack_client_t* c, JackShutdownCallback cb, void* arg)
{
	typedef void (*On) (jack_client_t*, JackShutdownCallback, void*);
	static const On library = (On) dlsym (RTLD_NEXT, "jack_on_shutdown");
	{
		std::lock_guard<std::mutex> lm (notice_lock);
		plain_notice = cb;
		plain_arg = arg;
	}
	library (c, cb, arg);
}

/* Other programs join the user's server in numbers while the program runs on
 * it (36 plug-in hosts, six at a time, each connecting to the program's
 * master bus, and going again), and the library then says the server has
 * gone while it runs on, as PipeWire's does: the program looks, finds the
 * server there and keeps playing on it; the user sees no shutdown message,
 * the status bar keeps the rate, and the log says what the library said. */
TEST (Journeys, OtherProgramsJoiningTheSoundServerLeaveTheProgramPlaying)
{
	std::string const unavailable = VelmorTest::SoundServer::unavailable ();
	if (!unavailable.empty ()) {
		GTEST_SKIP () << unavailable;
	}
	UserServer machine ("crowd");
	JourneyHome& home = machine.home;
	VelmorTest::SoundServer& server = machine.server;
	ASSERT_TRUE (home.ok ());
	ASSERT_TRUE (machine.started) << machine.why;
	bool const pipewire = VelmorTest::SoundServer::library_kind () == VelmorTest::SoundServer::PipeWire;

	std::string const told_start = "The audio backend was shutdown because:";
	auto shut_down_told = [&] (User& u) { return !u.gui ([&] { return message_with (told_start, true); }).empty (); };
	auto engine_runs = [&] (User& u, std::string const& what) -> ::testing::AssertionResult {
		VELMOR::AudioEngine* e = VELMOR::AudioEngine::instance ();
		if (!u.gui ([e] { return e->running (); })) {
			return ::testing::AssertionFailure () << "the engine stopped " << what;
		}
		/* the status bar's rate, the label that opens the Audio/MIDI Setup */
		std::string const rate = u.gui ([] {
			GtkWidget* w = Look::tooltip ("Double click to show audio/midi setup.").in_main_window ().find ();
			return w ? widget_text (w) : std::string ();
		});
		if (rate.find ("Audio:") == std::string::npos || rate.find ("none") != std::string::npos) {
			return ::testing::AssertionFailure () << "the status bar says \"" << rate << "\" " << what;
		}
		VELMOR::samplecnt_t const done = e->processed_samples ();
		return u.wait_until ("the engine's cycles going on " + what, [e, done] { return e->processed_samples () > done + 48000; }, 20000);
	};

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (start_the_engine_on_jack (u));
		ASSERT_TRUE (u.close_window ("Audio/MIDI Setup"));
		std::string const client = u.gui ([] { return VELMOR::AudioEngine::instance ()->my_name (); });
		std::string const master_in = u.gui ([] { return program_session ()->master_out ()->input ()->ports ().port (0)->name (); });
		ASSERT_FALSE (master_in.empty ());
		ASSERT_TRUE (u.click (Look::action ("Transport/Roll").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("playing", [&] { return u.gui ([] { return program_session ()->transport_rolling (); }); }));

		int const n = 36, at_once = 6;
		int started = 0, failed = 0;
		std::vector<pid_t> live;
		while (started < n || !live.empty ()) {
			while (started < n && (int) live.size () < at_once) {
				std::string const name = jackd_slot::client_name ("host" + std::to_string (started));
				std::string const ms = std::to_string (300 + 100 * (started % at_once));
				pid_t const p = fork ();
				if (p == 0) {
					execl (PRAXEL_TEST_OTHER_JACK_CLIENT, "other_jack_client", name.c_str (), ms.c_str (), master_in.c_str (), (char*) 0);
					_exit (127);
				}
				ASSERT_GT (p, 0);
				live.push_back (p);
				++started;
			}
			/* only the hosts started here are waited for: the program's own children are its own */
			ASSERT_TRUE (u.wait_until ("one of the other programs going", [&] {
				for (auto i = live.begin (); i != live.end (); ++i) {
					int st = 0;
					if (waitpid (*i, &st, WNOHANG) == *i) {
						failed += !WIFEXITED (st) || WEXITSTATUS (st) != 0;
						live.erase (i);
						return true;
					}
				}
				return false;
			}, 30000));
		}
		EXPECT_EQ (failed, 0) << "of the other programs could not join the server";
		EXPECT_FALSE (shut_down_told (u));
		ASSERT_TRUE (engine_runs (u, "with the other programs"));
		EXPECT_EQ (u.gui ([] { return VELMOR::AudioEngine::instance ()->my_name (); }), client);

		if (pipewire) {
			/* the library says the server has gone, from a thread of its own */
			ASSERT_TRUE (plain_notice);
			std::thread ([] { plain_notice (plain_arg); }).join ();
			ASSERT_TRUE (u.click (Look::action ("Editor/toggle-log-window")));
			auto runs_on = [&] { return u.gui ([] { return log_shown (); }).find ("run on") != std::string::npos; };
			ASSERT_TRUE (u.wait_until ("the program answering the library's notice", [&] { return runs_on () || shut_down_told (u); }, 30000));
			ASSERT_FALSE (shut_down_told (u)) << "the notice was taken on trust: the program shut its engine down";
			EXPECT_TRUE (runs_on ()) << "the log says what the library said, and that the server runs on";
			ASSERT_TRUE (engine_runs (u, "after the library's notice"));
			EXPECT_TRUE (u.gui ([] { return program_session ()->transport_rolling (); })) << "still playing";
		}
		ASSERT_TRUE (u.click (Look::action ("Transport/Stop").in_main_window ()));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, arguments (), steps));
}

/* AAF files opened from the session dialog: at start-up, with no session and
 * no engine yet, and later from Session > Open with a session loaded. Each
 * becomes a saved session folder with a track per AAF track, the audio
 * extracted from the file, and the markers; the editor shows the tracks. */

#include <gtkmm/filechooserwidget.h>

#include "../../common/test_support.h"
#include "aaf/aaf_ids.h"
#include "aaf_writer.h"
#include "app/startup/splash.h"
#include "journey.h"

using namespace journey;
using namespace AAFTest;

namespace {

/* Two tracks of embedded audio, a marker and a range. */
Composition
composition (std::string const& prefix)
{
	Composition c;
	c.name = prefix;
	for (int i = 0; i < 2; ++i) {
		Essence e;
		e.name = prefix + " take " + std::to_string (i + 1);
		e.frames = 96000;
		e.sample = test_signal (24, (unsigned) i + 1);
		c.essences.push_back (e);
	}
	Track a;
	a.name = prefix + " Vox";
	a.number = 1;
	a.items = { Item::filler (48000), Item::clip (0, 48000, 1000) };
	Track b;
	b.name = prefix + " Gtr";
	b.number = 2;
	b.items = { Item::clip (1, 24000), Item::transition (4800, AAF::InterpolationDef::Linear), Item::clip (1, 24000, 40000) };
	c.tracks = { a, b };
	c.markers = { { 24000, 0, prefix + " Verse", { 48000, 1 } }, { 72000, 24000, prefix + " Chorus", { 48000, 1 } } };
	return c;
}

/* The main window shows the session and its editor page. */
::testing::AssertionResult
shows_session (User& u, std::string const& name)
{
	return u.wait_until ("the main window showing the session \"" + name + "\"", [&] {
		std::string const t = u.main_window_title ();
		return t.compare (0, name.size (), name) == 0 && u.shows (Look::text ("Edit").in_main_window ());
	});
}

/* The session dialog's "open" page: the file's path typed into its chooser, then Open. */
::testing::AssertionResult
open_in_session_dialog (User& u, std::string const& dialog, std::string const& file)
{
	if (auto r = u.click (Look::text ("OPEN").in (dialog)); !r) {
		return r;
	}
	if (auto r = type_into_file_chooser (u, dialog, file); !r) {
		return r;
	}
	return u.click (Look::text ("Open").in (dialog).kind (GTK_TYPE_BUTTON));
}

/* what a session folder made from composition `c` holds */
void
expect_session (std::string const& folder, std::string const& name, Composition const& c)
{
	SCOPED_TRACE (folder);
	const std::string state = test_support::read_file (folder + "/" + name + ".praxel");
	ASSERT_FALSE (state.empty ()) << "no saved session in " << folder;
	for (Track const& t : c.tracks) {
		EXPECT_NE (state.find ("name=\"" + t.name + "\""), std::string::npos) << "no track " << t.name;
	}
	for (Marker const& m : c.markers) {
		EXPECT_NE (state.find ("name=\"" + m.name + "\""), std::string::npos) << "no marker " << m.name;
	}
	/* the audio came out of the AAF file into the session: a file per essence */
	std::string out;
	FILE* p = popen (("ls '" + folder + "/interchange/" + name + "/audiofiles'").c_str (), "r");
	char buf[4096];
	size_t n;
	while (p && (n = fread (buf, 1, sizeof (buf), p)) > 0) {
		out.append (buf, n);
	}
	if (p) {
		pclose (p);
	}
	for (Essence const& e : c.essences) {
		EXPECT_NE (out.find (e.name), std::string::npos) << "no audio of " << e.name << " in " << out;
	}
}

} // namespace

TEST (Journeys, AAFFilesBecomeSessionsAtStartUpAndFromSessionOpen)
{
	JourneyHome home ("aaf");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	g_mkdir_with_parents (home.path ("media").c_str (), 0755);
	const Composition first = composition ("Alpha");
	const Composition second = composition ("Beta");
	const std::string first_file = home.path ("media/alpha mix.aaf");
	const std::string second_file = home.path ("media/beta mix.aaf");
	ASSERT_TRUE (write_aaf (first, first_file));
	ASSERT_TRUE (write_aaf (second, second_file));

	Steps const steps = [&] (User& u) {
		/* no session yet: the session dialog comes first */
		ASSERT_TRUE (u.wait_until ("the session dialog", [&] { return u.window_shown ("Session Setup") || u.window_shown ("Recent Sessions"); }));
		const std::string dialog = u.window_shown ("Session Setup") ? "Session Setup" : "Recent Sessions";
		ASSERT_TRUE (open_in_session_dialog (u, dialog, first_file));
		ASSERT_TRUE (u.wait_for_window_gone (dialog));
		ASSERT_TRUE (shows_session (u, "alpha mix"));
		for (Track const& t : first.tracks) {
			EXPECT_TRUE (u.wait_for (Look::text (t.name).in_main_window ())) << "the editor does not show " << t.name;
		}

		/* and again from Session > Open, with that session open */
		ASSERT_TRUE (u.menu ({ "Session", "Open..." }));
		ASSERT_TRUE (u.wait_for_window ("Recent Sessions"));
		ASSERT_TRUE (open_in_session_dialog (u, "Recent Sessions", second_file));
		ASSERT_TRUE (u.wait_for_window_gone ("Recent Sessions"));
		ASSERT_TRUE (shows_session (u, "beta mix"));
		for (Track const& t : second.tracks) {
			EXPECT_TRUE (u.wait_for (Look::text (t.name).in_main_window ())) << "the editor does not show " << t.name;
		}
		EXPECT_FALSE (u.shows (Look::text (first.tracks.front ().name).in_main_window ()));
		/* the splash of the session's set-up goes, as after any session opened */
		EXPECT_TRUE (u.wait_until ("the splash gone", [&] { return u.gui ([] { return !Splash::exists () || !Splash::instance ()->is_visible (); }); }));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, {}, steps));
	expect_session (home.home () + "/alpha mix", "alpha mix", first);
	expect_session (home.home () + "/beta mix", "beta mix", second);
}

/* AAF files of other writers: one the reader refuses, picked at start-up,
 * is answered with a message that says why, not only that it failed; one
 * whose clips' fade types are stored in one byte (as pyaaf2 writes the
 * model's UInt8 enumerations) opens from Session > Open as any other. */
TEST (Journeys, AAFFromAnotherWriterOpensAndARefusedOneSaysWhy)
{
	JourneyHome home ("aafother");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	g_mkdir_with_parents (home.path ("media").c_str (), 0755);
	Composition other = composition ("Gamma");
	other.enum_bytes = 1;
	other.tracks[0].items[1].own_fade_in = 3000;
	other.tracks[0].items[1].own_fade_type = 1;
	Composition broken = composition ("Delta");
	broken.enum_bytes = 3;
	broken.tracks[0].items[1].own_fade_in = 4800;
	const std::string other_file = home.path ("media/gamma mix.aaf");
	const std::string broken_file = home.path ("media/delta mix.aaf");
	ASSERT_TRUE (write_aaf (other, other_file));
	ASSERT_TRUE (write_aaf (broken, broken_file));

	Steps const refused = [&] (User& u) {
		ASSERT_TRUE (u.wait_until ("the session dialog", [&] { return u.window_shown ("Session Setup") || u.window_shown ("Recent Sessions"); }));
		const std::string dialog = u.window_shown ("Session Setup") ? "Session Setup" : "Recent Sessions";
		/* the message names the reader's reason */
		ASSERT_TRUE (open_in_session_dialog (u, dialog, broken_file));
		std::string texts;
		ASSERT_TRUE (u.wait_until ("the failure message", [&] { return u.gui ([&] { return message_showing ("Extracting", &texts) != nullptr; }); }));
		EXPECT_NE (texts.find ("with 3 bytes"), std::string::npos) << "the message says why:\n" << texts;
		EXPECT_NE (texts.find ("delta mix.aaf"), std::string::npos) << "and of which file:\n" << texts;
		ASSERT_TRUE (u.click (Look::text ("OK").kind (GTK_TYPE_BUTTON)));
		ASSERT_TRUE (u.wait_until ("the message gone", [&] { return u.gui ([&] { return message_showing ("Extracting") == nullptr; }); }));
		/* the session dialog is still up for another choice */
		EXPECT_TRUE (u.window_shown (dialog));
		ASSERT_TRUE (u.click (Look::text ("Quit").in (dialog)));
		ASSERT_TRUE (u.wait_for_exit ());
	};
	EXPECT_TRUE (run_program (home, {}, refused));
	EXPECT_FALSE (g_file_test ((home.home () + "/delta mix").c_str (), G_FILE_TEST_EXISTS)) << "no half-made session is left";

	/* the other writer's file opens, from Session > Open */
	Steps const opened = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "first"));
		ASSERT_TRUE (u.menu ({ "Session", "Open..." }));
		ASSERT_TRUE (u.wait_for_window ("Recent Sessions"));
		ASSERT_TRUE (open_in_session_dialog (u, "Recent Sessions", other_file));
		ASSERT_TRUE (u.wait_for_window_gone ("Recent Sessions"));
		ASSERT_TRUE (shows_session (u, "gamma mix"));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "first" }, opened));
	expect_session (home.home () + "/gamma mix", "gamma mix", other);
	/* the clip's own fade, its type stored in one byte, came in as the region's fade in */
	const std::string state = test_support::read_file (home.home () + "/gamma mix/gamma mix.praxel");
	bool fade = false;
	for (size_t at = state.find ("fade-in=\""); at != std::string::npos; at = state.find ("fade-in=\"", at + 1)) {
		size_t const end = state.find ('"', at + 9);
		fade = fade || (end != std::string::npos && state.substr (at + 9, end - at - 9).find (" 3000") != std::string::npos);
	}
	EXPECT_TRUE (fade) << "no region with the clip's fade in of 3000 samples";
}

/* An AAF file's path typed (a key at a time) into the start-up session
 * dialog's Open page and opened at once imports as one opened after a wait
 * does: on a new user's first start too, whose dialog comes up on its New
 * page (a new session is what a first start asks for, but a file chosen on
 * the Open page is the user's choice). */
TEST (Journeys, AnAAFPathTypedAndOpenedAtOnceImports)
{
	struct Start {
		char const* what;
		bool first_run;
	} const starts[] = { { "a first start", true }, { "a later start", false } };
	for (Start const& start : starts) {
		SCOPED_TRACE (start.what);
		JourneyHome home ("aaf-typed");
		ASSERT_TRUE (home.ok ());
		if (!start.first_run) {
			home.mark_not_first_run ();
		}
		g_mkdir_with_parents (home.path ("media").c_str (), 0755);
		const Composition c = composition ("Gamma");
		const std::string file = home.path ("media/gamma mix.aaf");
		ASSERT_TRUE (write_aaf (c, file));

		Steps const steps = [&] (User& u) {
			if (start.first_run) {
				ASSERT_TRUE (u.wait_for_window ("Praxel", 30000));
				ASSERT_TRUE (u.click (Look::text ("Apply").kind (GTK_TYPE_BUTTON)));
			}
			ASSERT_TRUE (u.wait_until ("the session dialog", [&] { return u.window_shown ("Session Setup") || u.window_shown ("Recent Sessions"); }, 30000));
			const std::string dialog = u.window_shown ("Session Setup") ? "Session Setup" : "Recent Sessions";
			ASSERT_TRUE (u.click (Look::text ("OPEN").in (dialog)));
			ASSERT_TRUE (u.wait_for (Look::of<Gtk::FileChooserWidget> ().in (dialog)));
			ASSERT_TRUE (u.type (file, dialog));
			/* Open as soon as it takes a click: the chooser lists each folder
			 * of the path as it is typed for its completions, and a folder of
			 * thousands of entries (a busy /tmp) on a loaded machine holds
			 * the button back for longer than a look usually waits */
			Look const open = Look::text ("Open").in (dialog).kind (GTK_TYPE_BUTTON);
			ASSERT_TRUE (u.wait_until ("\"Open\" taking a click", [&] {
				return u.gui ([&] {
					GtkWidget* w = open.find ();
					return w && GTK_WIDGET_IS_SENSITIVE (w);
				});
			}, 45000));
			ASSERT_TRUE (u.click (open));
			ASSERT_TRUE (u.wait_for_window_gone (dialog, 30000));
			ASSERT_TRUE (shows_session (u, "gamma mix"));
			for (Track const& t : c.tracks) {
				EXPECT_TRUE (u.wait_for (Look::text (t.name).in_main_window ())) << "the editor does not show " << t.name;
			}
			ASSERT_TRUE (u.quit ());
		};
		/* (both starts within the journey's two minutes) */
		RunOptions o;
		o.limit_s = 58;
		EXPECT_TRUE (run_program (home, {}, steps, o));
		expect_session (home.home () + "/gamma mix", "gamma mix", c);
	}
}

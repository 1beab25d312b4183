/* "Missing File": its texts and the order of its choices; the chosen folder
 * added to the search path of the file's type once only, or made the folder
 * to look in for a file given by its full path; each choice's answer, and a
 * dialog closed by its window answering "stop loading". */

#include <functional>
#include <sstream>

#include <unistd.h>


#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>

#include "velmor/config/session_configuration.h"
#include "velmor/media/session_media.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "dialogs/session/missing_file_dialog.h"

#include "../common/test_support.h"
#include "dialogs_test_env.h"

using namespace test_support;

namespace {

std::vector<Gtk::Widget*>
widgets_in_order (Gtk::Widget& w)
{
	std::vector<Gtk::Widget*> out;
	std::function<void (Gtk::Widget&)> walk = [&] (Gtk::Widget& x) {
		out.push_back (&x);
		// A button or a folder chooser is listed itself, but its inner widgets are not. The
		// chooser needs its own test because in GTK 2 it is a box and not a Gtk::Button.
		if (dynamic_cast<Gtk::Button*> (&x) || dynamic_cast<Gtk::FileChooserButton*> (&x)) {
			return;
		}
		if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&x)) {
			for (Gtk::Widget* k : c->get_children ()) {
				walk (*k);
			}
		}
	};
	walk (w);
	return out;
}

/* the folder chosen, as the chooser reads it back (it answers late) */
::testing::AssertionResult
choose (MissingFileDialog& d, std::string const& folder)
{
	d.folder_chooser ().set_current_folder (folder);
	// Callers assert on the result before they ask the dialog for its action; with the chooser
	// still on another folder, the checks that follow would say nothing. On a timeout the message
	// names both folders.
	if (!run_main_loop_until ([&] { return d.folder_chooser ().get_filename () == folder; }, 5000)) {
		return ::testing::AssertionFailure () << "the chooser shows " << d.folder_chooser ().get_filename () << ", not " << folder;
	}
	return ::testing::AssertionSuccess ();
}

// Gives each test a fresh set of folders and puts the shared session's two search paths back
// afterwards, so the tests can set them freely and run in any order.
class MissingFile : public ::testing::Test
{
protected:
	void SetUp () override
	{
		dialogs_test::Program& p = dialogs_test::program ();
		ASSERT_TRUE (p.app && p.session);
		session = p.session;
		dir = make_temp_dir ("praxel-missing-file-");
		// The fourth name contains a colon, which is also what separates the entries of a search
		// path. It serves below as the path of the type not under test, which has to stay the same
		// to the character.
		for (char const* f : { "a", "b", "c", "d:e" }) {
			ASSERT_EQ (g_mkdir (Glib::build_filename (dir, f).c_str (), 0755), 0);
		}
		audio = session->config.get_audio_search_path ();
		midi = session->config.get_midi_search_path ();
	}
	void TearDown () override
	{
		// TearDown runs even when an assertion in SetUp failed, and then the session can still be
		// null.
		if (session) {
			session->config.set_audio_search_path (audio);
			session->config.set_midi_search_path (midi);
			// A folder set by one test would otherwise still be there in the next, which may
			// expect an empty one.
			session->media ().set_missing_file_replacement ("");
		}
		remove_tree (dir);
	}
	std::string folder (char const* f) const { return Glib::build_filename (dir, f); }

	VELMOR::Session* session = nullptr;
	std::string dir, audio, midi;
};

} // namespace

TEST_F (MissingFile, TextsAndTheOrderOfTheChoices)
{
	session->config.set_audio_search_path (folder ("a") + ":" + folder ("b"));
	MissingFileDialog d (&dialogs_test::program ().app->main_window_ref (), session, "take <1> & co.wav", VELMOR::DataType::AUDIO);
	EXPECT_EQ (d.get_title (), "Missing File");
	EXPECT_TRUE (d.get_modal ());
	EXPECT_EQ (d.property_window_position ().get_value (), Gtk::WIN_POS_CENTER);

	Gtk::Button* done = dynamic_cast<Gtk::Button*> (d.get_widget_for_response (Gtk::RESPONSE_OK));
	ASSERT_TRUE (done);
	EXPECT_EQ (done->get_label (), "Done");
	// "Done" is the only button, so the load is stopped by a choice or by closing the window, not
	// by a second button.
	EXPECT_EQ (d.get_action_area ()->get_children ().size (), 1u);
	d.show ();
	EXPECT_TRUE (done->has_default ());

	/* the markup shows the name as written and the folders searched as a
	 * fixed-width list, one a line */
	std::string const text = d.message ().get_text ();
	// A search backwards that may only begin at position 0 tests whether the text starts with
	// these words.
	EXPECT_EQ (text.rfind ("Praxel cannot find the audio file\n\ntake <1> & co.wav\n\nin any of these folders:\n\n", 0), 0u) << text;
	// get_text gives the text as shown and get_label the markup behind it. The name must be plain
	// in the first and escaped in the second: an unescaped "<1>" would not be valid markup.
	std::string const label = d.message ().get_label ();
	EXPECT_NE (label.find ("<tt>"), std::string::npos) << label;
	EXPECT_NE (text.find (folder ("a") + "\n" + folder ("b") + "\n"), std::string::npos) << text;
	EXPECT_NE (label.find ("<i>take &lt;1&gt; &amp; co.wav</i>"), std::string::npos) << label;

	EXPECT_TRUE (d.add_chosen_choice ().get_active ()) << "the first choice is not chosen at first";
	std::vector<Gtk::Widget*> const order = widgets_in_order (*d.get_vbox ());
	// Position in the order of the walk. A widget that is not in the list gets order.size (),
	// which is past any real position.
	auto at = [&] (Gtk::Widget& w) { return std::find (order.begin (), order.end (), &w) - order.begin (); };
	EXPECT_LT (at (d.message ()), at (d.add_chosen_choice ()));
	EXPECT_LT (at (d.add_chosen_choice ()), at (d.skip_button ()));
	EXPECT_LT (at (d.skip_button ()), at (d.skip_all_choice ()));
	EXPECT_LT (at (d.skip_all_choice ()), at (d.stop_choice ()));
	EXPECT_LT (at (d.stop_choice ()), at (d.folder_chooser ()));
	Gtk::Label* prompt = nullptr;
	for (Gtk::Widget* w : order) {
		if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (w)) {
			if (l->get_text () == "Click to choose an additional folder") {
				prompt = l;
			}
		}
	}
	ASSERT_TRUE (prompt);
	// Sharing a parent shows that the prompt sits right beside the chooser and not somewhere else
	// in the dialog.
	EXPECT_EQ (prompt->get_parent (), d.folder_chooser ().get_parent ());
	EXPECT_EQ (d.folder_chooser ().get_title (), "Select a folder to search");
	EXPECT_FALSE (d.folder_chooser ().get_create_folders ());

	/* the type's word */
	MissingFileDialog m (nullptr, session, "notes.mid", VELMOR::DataType::MIDI);
	EXPECT_EQ (m.message ().get_text ().rfind ("Praxel cannot find the MIDI file\n", 0), 0u) << m.message ().get_text ();
}

/* Folders searched by a relative path (a session opened by one, or a
 * relative entry of the search path) are listed where they are: absolute,
 * without "." and ".." steps. */
TEST_F (MissingFile, RelativeSearchFoldersAreShownAbsolute)
{
	std::string const cwd = Glib::get_current_dir ();
	// Relative entries are resolved against the working directory, so it is changed before any
	// dialog is made. It belongs to the whole process, which is why it is put back at the end.
	ASSERT_EQ (chdir (dir.c_str ()), 0);
	struct Case {
		char const* entry;
		std::string shown;
	} const cases[] = {
		{ "a", folder ("a") },
		{ "./b/../c", folder ("c") },
		{ "c/", folder ("c") },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.entry);
		session->config.set_audio_search_path (c.entry);
		MissingFileDialog d (nullptr, session, "lost.wav", VELMOR::DataType::AUDIO);
		std::string const text = d.message ().get_text ();
		// The line breaks on both sides make this a match of a whole line: for the entry "c/", a
		// folder shown with its slash at the end would not pass.
		EXPECT_NE (text.find ("\n" + c.shown + "\n"), std::string::npos) << text;
		std::string::size_type const list = text.find ("in any of these folders:\n\n");
		ASSERT_NE (list, std::string::npos);
		// 26 is the length of the heading just found: 24 characters and two line breaks. What
		// follows is the list of folders.
		std::istringstream lines (text.substr (list + 26));
		for (std::string line; std::getline (lines, line);) {
			// Tabs before a folder are skipped and lines with nothing else are passed over. Each
			// other line must be absolute, not only the one for this case's entry.
			size_t const start = line.find_first_not_of ('\t');
			if (start != std::string::npos) {
				EXPECT_TRUE (Glib::path_is_absolute (line.substr (start))) << line;
			}
		}
	}
	ASSERT_EQ (chdir (cwd.c_str ()), 0);
}

TEST_F (MissingFile, TheChosenFolderJoinsTheSearchPathOfTheTypeOnce)
{
	struct Case {
		VELMOR::DataType type;
		std::vector<char const*> before;
		char const* chosen;
		std::vector<char const*> after;
	} const cases[] = {
		{ VELMOR::DataType::AUDIO, { "a", "b" }, "b", { "a", "b" } },
		{ VELMOR::DataType::AUDIO, { "a", "b" }, "c", { "a", "b", "c" } },
		{ VELMOR::DataType::AUDIO, {}, "c", { "c" } },
		{ VELMOR::DataType::MIDI, { "a" }, "a", { "a" } },
		{ VELMOR::DataType::MIDI, {}, "b", { "b" } },
	};
	// Builds a search path from folder names: "a" and "b" give the two full paths with one colon
	// between them, and no names give an empty string.
	auto joined = [&] (std::vector<char const*> const& fs) {
		std::string s;
		for (char const* f : fs) {
			s += (s.empty () ? "" : ":") + folder (f);
		}
		return s;
	};
	for (Case const& c : cases) {
		bool const midi = c.type == VELMOR::DataType::MIDI;
		SCOPED_TRACE (std::string (midi ? "MIDI " : "audio ") + joined (c.before) + " + " + c.chosen);
		session->config.set_audio_search_path (midi ? folder ("d:e") : joined (c.before));
		session->config.set_midi_search_path (midi ? joined (c.before) : folder ("d:e"));
		// Read back from the configuration, so the later comparison is with what it really holds
		// for the other type.
		std::string const other = midi ? session->config.get_audio_search_path () : session->config.get_midi_search_path ();

		MissingFileDialog d (nullptr, session, midi ? "notes.mid" : "take.wav", c.type);
		ASSERT_TRUE (choose (d, folder (c.chosen)));
		int announced = 0;
		ZELT::ScopedConnection conn;
		// Connected only after both paths are set, so the count covers what get_action changes and
		// not the preparation. The connection is declared after the counter and therefore ends
		// before it.
		session->config.ParameterChanged.connect_same_thread (conn, [&] (std::string const& k) {
			announced += k == (midi ? "midi-search-path" : "audio-search-path");
		});
		EXPECT_EQ (d.get_action (), 0);
		EXPECT_EQ (midi ? session->config.get_midi_search_path () : session->config.get_audio_search_path (), joined (c.after));
		EXPECT_EQ (midi ? session->config.get_audio_search_path () : session->config.get_midi_search_path (), other) << "the other type's path changed";
		// A folder already on the path changes nothing and announces nothing: "a", "b" plus "b"
		// stays at two entries. Adding "c" makes three and is announced once.
		EXPECT_EQ (announced, c.before.size () == c.after.size () ? 0 : 1);
		// The file was given by its name alone, so the folder goes to the search path and no
		// replacement folder is set.
		EXPECT_EQ (session->media ().missing_file_replacement (), "");
	}
}

TEST_F (MissingFile, AFileGivenByItsFullPathSetsTheFolderToLookInAndLeavesThePath)
{
	session->config.set_audio_search_path (folder ("a"));
	MissingFileDialog d (nullptr, session, "/old/disk/take.wav", VELMOR::DataType::AUDIO);
	ASSERT_TRUE (choose (d, folder ("c")));
	// The answer is the same 0 as for a bare file name; only the place where the folder is stored
	// differs.
	EXPECT_EQ (d.get_action (), 0);
	EXPECT_EQ (session->config.get_audio_search_path (), folder ("a"));
	EXPECT_EQ (session->media ().missing_file_replacement (), folder ("c"));
}

/* the program's handler: "Done" gives the choice's answer; the window's
 * close button stops the load whatever is chosen */
TEST_F (MissingFile, EachChoiceAnswersAndClosingStopsTheLoad)
{
	VELMOR_UI* app = dialogs_test::program ().app;
	struct Case {
		std::function<Gtk::RadioButton& (MissingFileDialog&)> choice;
		bool close;
		int answer;
	} const cases[] = {
		{ [] (MissingFileDialog& d) -> Gtk::RadioButton& { return d.skip_button (); }, false, -1 },
		{ [] (MissingFileDialog& d) -> Gtk::RadioButton& { return d.skip_all_choice (); }, false, 3 },
		{ [] (MissingFileDialog& d) -> Gtk::RadioButton& { return d.stop_choice (); }, false, 1 },
		{ [] (MissingFileDialog& d) -> Gtk::RadioButton& { return d.add_chosen_choice (); }, false, 0 },
		{ [] (MissingFileDialog& d) -> Gtk::RadioButton& { return d.add_chosen_choice (); }, true, 1 },
		{ [] (MissingFileDialog& d) -> Gtk::RadioButton& { return d.skip_button (); }, true, 1 },
	};
	// The last two cases close the window with different choices active and expect the same 1, so
	// the choice has no say there.
	for (size_t i = 0; i < sizeof (cases) / sizeof (cases[0]); ++i) {
		Case const& c = cases[i];
		SCOPED_TRACE (i);
		bool acted = false;
		// missing_file returns only when its dialog has been answered, so the answer has to come
		// from inside the main loop: this timer looks for the visible dialog every 20 ms and acts
		// on it once.
		sigc::connection poll = Glib::signal_timeout ().connect (
		        [&] {
			        MissingFileDialog* d = find_toplevel<MissingFileDialog> ([] (MissingFileDialog* w) { return w->get_visible (); });
			        if (!d || acted) {
				        // Keeps the timer going until the dialog has appeared, and ends it if the
				        // dialog has already been answered.
				        return !acted;
			        }
			        acted = true;
			        c.choice (*d).set_active (true);
			        if (c.close) {
				        GdkEvent* ev = gdk_event_new (GDK_DELETE);
				        // gdk_event_free drops a reference to the event's window, so the event is
				        // given one of its own; without it the dialog's window would lose a
				        // reference it still needs.
				        ev->any.window = GDK_WINDOW (g_object_ref (d->get_window ()->gobj ()));
				        ev->any.send_event = TRUE;
				        gtk_main_do_event (ev);
				        gdk_event_free (ev);
			        } else {
				        Gtk::Button* done = dynamic_cast<Gtk::Button*> (d->get_widget_for_response (Gtk::RESPONSE_OK));
				        done->clicked ();
			        }
			        return false;
		        },
		        20);
		EXPECT_EQ (app->missing_file (session, "lost.wav", VELMOR::DataType::AUDIO), c.answer);
		// The timer uses `acted` and `c` by reference. If the call came back without a dialog it
		// would still be running, so it is stopped before they go out of scope.
		poll.disconnect ();
		// Proves that the answer came from a dialog this test operated, and not from a handler
		// that never showed one.
		EXPECT_TRUE (acted);
	}
}

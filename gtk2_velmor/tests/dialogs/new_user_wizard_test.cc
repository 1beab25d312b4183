/* The first-run window: its texts and one Apply button; each folder chooser
 * stores its folder in its key at once; Apply (pressed or activated from the
 * keyboard) saves the configuration, writes the run's marker and answers OK
 * through the wizard's own signal; closing answers CLOSE and leaves the
 * marker absent; `required` follows the marker. */

#include <functional>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>

#include "zelt/file_utils.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/util/filesystem_paths.h"

#include "program/program.h"
#include "config/ui_config.h"
#include "dialogs/session/new_user_wizard.h"

#include "../common/test_support.h"
#include "dialogs_test_env.h"

using namespace test_support;

namespace {

std::vector<Gtk::Label*>
labels_in (Gtk::Widget& w)
{
	std::vector<Gtk::Label*> out;
	std::function<void (Gtk::Widget&)> walk = [&] (Gtk::Widget& x) {
		if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (&x)) {
			out.push_back (l);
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

Gtk::Label*
label_showing (Gtk::Widget& w, std::string const& text)
{
	for (Gtk::Label* l : labels_in (w)) {
		if (l->get_text () == text) {
			return l;
		}
	}
	return nullptr;
}

class NewUserWizardTest : public ::testing::Test
{
protected:
	void SetUp () override
	{
		ASSERT_TRUE (dialogs_test::program ().app);
		marker = VELMOR::been_here_before_path (-1);
		had_marker = Glib::file_test (marker, Glib::FILE_TEST_EXISTS);
		session_dir = VELMOR::Config->get_default_session_parent_dir ();
		clip_dir = VELMOR::Config->get_clip_library_dir ();
		dir = make_temp_dir ("praxel-new-user-");
		for (char const* f : { "songs", "samples" }) {
			ASSERT_EQ (g_mkdir (Glib::build_filename (dir, f).c_str (), 0755), 0);
		}
		::unlink (marker.c_str ());
	}
	void TearDown () override
	{
		VELMOR::Config->set_default_session_parent_dir (session_dir);
		VELMOR::Config->set_clip_library_dir (clip_dir);
		VELMOR::Config->save_state ();
		if (had_marker) {
			write_file (marker, "");
		} else {
			::unlink (marker.c_str ());
		}
		remove_tree (dir);
	}
	::testing::AssertionResult choose (Gtk::FileChooserButton& c, std::string const& folder)
	{
		/* as the chooser's dialog hands over the folder the user opened */
		c.select_filename (folder);
		if (!run_main_loop_until ([&] { return c.get_filename () == folder; }, 5000)) {
			return ::testing::AssertionFailure () << "the chooser shows " << c.get_filename ();
		}
		return ::testing::AssertionSuccess ();
	}
	std::string marker, session_dir, clip_dir, dir;
	bool had_marker = false;
};

} // namespace

TEST_F (NewUserWizardTest, RequiredFollowsTheMarkerAndResetsTheRedrawOption)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	bool const before = ui.get_use_cocoa_invalidation ();
	/* a first run sets it to this system's default: off, there being no Cocoa here */
	ui.set_use_cocoa_invalidation (true);
	EXPECT_TRUE (NewUserWizard::required ());
	EXPECT_FALSE (ui.get_use_cocoa_invalidation ()) << "a first run left the macOS redraw option on";
	write_file (marker, "");
	ui.set_use_cocoa_invalidation (true);
	EXPECT_FALSE (NewUserWizard::required ());
	EXPECT_TRUE (ui.get_use_cocoa_invalidation ()) << "a later run changed the redraw option";
	ui.set_use_cocoa_invalidation (before);
}

TEST_F (NewUserWizardTest, TextsAndTheOneApplyButton)
{
	NewUserWizard w;
	EXPECT_EQ (w.get_title (), "Praxel");
	EXPECT_TRUE (w.get_modal ());
	EXPECT_FALSE (w.get_resizable ());
	EXPECT_FALSE (w.get_has_separator ());
	std::vector<Gtk::Widget*> const buttons = w.get_action_area ()->get_children ();
	ASSERT_EQ (buttons.size (), 1u);
	EXPECT_EQ (buttons[0], w.get_widget_for_response (Gtk::RESPONSE_APPLY));
	EXPECT_EQ (Gtk::Window::get_default_icon_list ().size (), 4u) << "the program's icons are not the windows' icons";

	EXPECT_TRUE (label_showing (*w.get_vbox (), "Welcome to Praxel.\n\nThere are a few things that need to be \nconfigured before you start using the program.\n\n"
	                                              "If you're not sure, use the defaults. These \nsettings can be changed later in preferences."));
	Gtk::Label* more = label_showing (*w.get_vbox (), "Learn more in the manual.");
	ASSERT_TRUE (more);
	EXPECT_NE (more->get_label ().find ("<a href=\"" PROGRAM_MANUAL_URL), std::string::npos) << more->get_label ();

	/* each row: its label right of the chooser's, the chooser's title and
	 * the folder it starts in */
	struct Row {
		char const* label;
		Gtk::FileChooserButton& chooser;
		char const* title;
		std::string start;
	} const rows[] = {
		{ "Default session location:", w.session_folder_chooser (), "Default Session Location", ZELT::poor_mans_glob (session_dir) },
		{ "Default sample location:", w.sample_library_chooser (), "Default sample library location", VELMOR::clip_library_dir (true) },
	};
	for (Row const& r : rows) {
		SCOPED_TRACE (r.label);
		Gtk::Label* l = label_showing (*w.get_vbox (), r.label);
		ASSERT_TRUE (l);
		EXPECT_EQ (l->get_parent (), r.chooser.get_parent ());
		EXPECT_FLOAT_EQ (l->property_xalign ().get_value (), 1.0f);
		EXPECT_EQ (r.chooser.get_title (), r.title);
		EXPECT_EQ (r.chooser.Gtk::FileChooser::get_action (), Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER);
		EXPECT_TRUE (run_main_loop_until ([&] { return r.chooser.get_current_folder () == r.start; }, 5000)) << r.chooser.get_current_folder ();
	}
}

TEST_F (NewUserWizardTest, EachChooserStoresItsFolderAtOnceAndApplySavesIt)
{
	struct Case {
		char const* key;
		char const* folder;
		std::function<Gtk::FileChooserButton& (NewUserWizard&)> chooser;
		std::function<std::string ()> stored;
	} const cases[] = {
		{ "default-session-parent-dir", "songs", [] (NewUserWizard& w) -> Gtk::FileChooserButton& { return w.session_folder_chooser (); },
		  [] { return VELMOR::Config->get_default_session_parent_dir (); } },
		{ "clip-library-dir", "samples", [] (NewUserWizard& w) -> Gtk::FileChooserButton& { return w.sample_library_chooser (); },
		  [] { return VELMOR::Config->get_clip_library_dir (); } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.key);
		::unlink (marker.c_str ());
		NewUserWizard w;
		w.show ();
		/* the chooser's own start is no choice of the user's */
		run_main_loop_until ([&] { return !c.chooser (w).get_filename ().empty (); }, 5000);
		VELMOR::Config->set_default_session_parent_dir (w.session_folder_chooser ().get_filename ());
		std::vector<int> answers;
		w.signal_response ().connect ([&] (int r) { answers.push_back (r); });
		int toolkit_answers = 0;
		w.Gtk::Dialog::signal_response ().connect ([&] (int) { ++toolkit_answers; });

		std::string const folder = Glib::build_filename (dir, c.folder);
		ASSERT_TRUE (choose (c.chooser (w), folder));
		EXPECT_TRUE (run_main_loop_until ([&] { return c.stored () == folder; }, 5000)) << c.stored ();
		EXPECT_TRUE (w.config_modified ());
		EXPECT_FALSE (exists (marker)) << "the marker came before Apply";

		/* a press on Apply, as the pointer gives it */
		Gtk::Button* apply = dynamic_cast<Gtk::Button*> (w.get_widget_for_response (Gtk::RESPONSE_APPLY));
		ASSERT_TRUE (apply);
		ASSERT_TRUE (run_main_loop_until ([&] { return (bool) apply->get_window (); }, 5000));
		EXPECT_TRUE (send_pointer (*apply, GDK_BUTTON_PRESS, 5, 5));
		EXPECT_EQ (answers, std::vector<int> { Gtk::RESPONSE_OK });
		EXPECT_EQ (toolkit_answers, 0) << "the toolkit dialog answered too";
		EXPECT_TRUE (exists (marker));
		EXPECT_FALSE (NewUserWizard::required ());
		std::string const saved = read_file (VELMOR::Config->user_config_file ());
		EXPECT_NE (saved.find ("name=\"" + std::string (c.key) + "\" value=\"" + folder + "\""), std::string::npos) << saved;
	}
}

TEST_F (NewUserWizardTest, ApplyFromTheKeyboardAndClosing)
{
	struct Case {
		bool close;
		int answer;
		bool marked;
	} const cases[] = { { false, Gtk::RESPONSE_OK, true }, { true, Gtk::RESPONSE_CLOSE, false } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.close);
		::unlink (marker.c_str ());
		NewUserWizard w;
		w.show ();
		std::vector<int> answers;
		w.signal_response ().connect ([&] (int r) { answers.push_back (r); });
		if (c.close) {
			ASSERT_TRUE (run_main_loop_until ([&] { return (bool) w.get_window (); }, 5000));
			GdkEvent* ev = gdk_event_new (GDK_DELETE);
			ev->any.window = GDK_WINDOW (g_object_ref (w.get_window ()->gobj ()));
			ev->any.send_event = TRUE;
			gtk_main_do_event (ev);
			gdk_event_free (ev);
		} else {
			/* Return on the focused button: it is pressed, then clicked */
			w.get_widget_for_response (Gtk::RESPONSE_APPLY)->activate ();
		}
		EXPECT_TRUE (run_main_loop_until ([&] { return !answers.empty (); }, 5000));
		EXPECT_EQ (answers, std::vector<int> { c.answer });
		EXPECT_EQ (exists (marker), c.marked);
		EXPECT_EQ (NewUserWizard::required (), !c.marked);
	}
}

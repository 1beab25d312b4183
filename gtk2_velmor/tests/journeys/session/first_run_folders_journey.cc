/* A new user's first start without a session: the first-run window's two
 * folder choosers pick where sessions go and where the sample library is;
 * Apply saves them, the new session is made in the chosen folder, and the
 * next start reads both folders back and asks no more. */

#include <gtkmm/filechooserbutton.h>
#include <gtkmm/filechooserwidget.h>
#include <gtkmm/treeview.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "velmor/config/rc_configuration.h"

using namespace journey;

namespace {

/* A folder chosen in a folder chooser button of the first-run window: its
 * list's "Other..." opens the chooser titled `title`, the folder's path is
 * typed into it and "Open" takes it. */
::testing::AssertionResult
choose_folder (User& u, std::string const& title, std::string const& folder)
{
	/* GUI thread: the chooser button whose dialog bears the title */
	auto button = [title] () -> GtkWidget* {
		for (GtkWidget* w : Look::of<Gtk::FileChooserButton> ().find_all ()) {
			if (title == gtk_file_chooser_button_get_title (GTK_FILE_CHOOSER_BUTTON (w))) {
				return w;
			}
		}
		return nullptr;
	};
	Area at;
	if (auto r = u.wait_until ("the chooser of \"" + title + "\"", [&] {
		    at = u.gui ([&] { GtkWidget* b = button (); return b ? on_screen (b) : Area (); });
		    return !at.empty ();
	    });
	    !r) {
		return r;
	}
	u.click_point (at.centre ());
	/* the list's last entry, "Other...": its items show their texts in
	 * cell views, so it is found by its place */
	Area other;
	if (auto r = u.wait_until ("the chooser's list with \"Other...\" at its end", [&] {
		    other = u.gui ([] {
			    Area last;
			    for (GtkWidget* w : Look::of_type (GTK_TYPE_MENU_ITEM).find_all ()) {
				    Area const a = on_screen (w);
				    if (GTK_IS_MENU (gtk_widget_get_parent (w)) && !a.empty () && (last.empty () || a.y > last.y)) {
					    last = a;
				    }
			    }
			    return last;
		    });
		    return !other.empty ();
	    });
	    !r) {
		return r;
	}
	u.click_point (other.centre ());
	if (auto r = type_into_file_chooser (u, title, folder); !r) {
		return r;
	}
	if (auto r = u.click (Look::text ("Open").in (title).kind (GTK_TYPE_BUTTON)); !r) {
		return r;
	}
	if (auto r = u.wait_for_window_gone (title); !r) {
		return r;
	}
	return u.wait_until ("the chooser button on \"" + folder + "\"", [&] {
		return u.gui ([&] {
			GtkWidget* b = button ();
			gchar* f = b ? gtk_file_chooser_get_filename (GTK_FILE_CHOOSER (b)) : nullptr;
			bool const on = f && folder == f;
			g_free (f);
			return on;
		});
	});
}

} // namespace

TEST (Journeys, TheFirstRunWindowsFoldersTakeTheNewSessionAndTheSampleLibraryAndAreKept)
{
	JourneyHome home ("first-folders");
	ASSERT_TRUE (home.ok ());
	std::string const songs = home.home () + "/Songs";
	std::string const samples = home.home () + "/Samples";
	ASSERT_EQ (g_mkdir (songs.c_str (), 0755), 0);
	ASSERT_EQ (g_mkdir (samples.c_str (), 0755), 0);

	Steps const first_start = [&] (User& u) {
		ASSERT_TRUE (u.wait_for (Look::text ("Default session location:")));
		ASSERT_TRUE (u.window_shown ("Praxel"));
		EXPECT_TRUE (u.shows (Look::text ("Learn more in the manual.")));
		EXPECT_TRUE (u.shows (Look::text ("Default sample location:")));
		EXPECT_FALSE (u.window_shown ("Session Setup")) << "the session dialog came with the first-run window";

		ASSERT_TRUE (choose_folder (u, "Default Session Location", songs));
		ASSERT_TRUE (choose_folder (u, "Default sample library location", samples));
		EXPECT_EQ (u.gui ([] { return VELMOR::Config->get_clip_library_dir (); }), samples) << "the sample folder was not stored when chosen";
		ASSERT_TRUE (u.click (Look::text ("Apply").kind (GTK_TYPE_BUTTON)));

		/* the new session goes into the chosen folder */
		ASSERT_TRUE (u.wait_for (Look::text ("Session name:").in ("Session Setup")));
		EXPECT_FALSE (u.shows (Look::text ("Default session location:"))) << "the first-run window stayed";
		ASSERT_TRUE (u.type ("song\n", "Session Setup"));
		ASSERT_TRUE (u.wait_for_window_gone ("Session Setup"));
		ASSERT_TRUE (u.wait_until ("the session \"song\"", [&] { return u.main_window_title ().compare (0, 4, "song") == 0; }));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, {}, first_start));
	EXPECT_TRUE (test_support::exists (songs + "/song/song.praxel")) << "the session was not made in the chosen folder";
	EXPECT_FALSE (test_support::exists (home.home () + "/song")) << "the session was made in the home folder";
	std::string const config = test_support::read_file (home.program_config () + "/config");
	EXPECT_EQ (saved_option (config, "default-session-parent-dir"), songs);
	EXPECT_EQ (saved_option (config, "clip-library-dir"), samples);
	EXPECT_TRUE (test_support::exists (home.first_run_marker ())) << "the first run was not noted";
	ASSERT_FALSE (::testing::Test::HasFailure ());

	/* the next start asks nothing and reads both folders back */
	Steps const second_start = [&] (User& u) {
		ASSERT_TRUE (u.wait_for_window ("Recent Sessions"));
		EXPECT_FALSE (u.shows (Look::text ("Default session location:"))) << "the first-run window came again";
		EXPECT_EQ (u.gui ([] { return VELMOR::Config->get_default_session_parent_dir (); }), songs);
		EXPECT_EQ (u.gui ([] { return VELMOR::Config->get_clip_library_dir (); }), samples);
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in ("Recent Sessions"), "song", 2));
		ASSERT_TRUE (u.wait_for_window_gone ("Recent Sessions"));
		ASSERT_TRUE (u.wait_until ("the session \"song\"", [&] { return u.main_window_title ().compare (0, 4, "song") == 0; }));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, {}, second_start));
}

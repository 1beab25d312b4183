/* Importing by typing, as an engineer who knows where the takes are: in
 * Editor > "Import Audio/MIDI files...", a folder's name typed into the
 * chooser's location entry and Return opens that folder; a file's name
 * typed there and "Import" imports that file, though no row of the list
 * was clicked (and not the file the list happens to show first). */

#include <glib/gstdio.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/treeview.h>

#include "journey.h"

#include "import/sound_file_omega.h"

using namespace journey;

TEST (Journeys, TypedFolderOpensOnReturnAndTypedFileImports)
{
	JourneyHome home ("typed-import");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const takes = home.media () + "/takes";
	ASSERT_EQ (0, g_mkdir_with_parents (takes.c_str (), 0755));
	/* the folder's first file, 3 s, and the one typed, 1.5 s */
	ASSERT_TRUE (write_stereo_tone (takes + "/a_room.wav", 3.0, 220, 0.5, 0.5));
	ASSERT_TRUE (write_stereo_tone (takes + "/vox.wav", 1.5, 440, 0.5, 0.5));
	std::string const dialog = "Add Existing Media";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "typed"));
		ASSERT_TRUE (u.menu ({ "Editor", "Import Audio/MIDI files..." }));
		ASSERT_TRUE (u.wait_for_window (dialog));
		/* from the home folder, typed relative to it (a path typed from
		 * "/" has the entry list the whole of a busy /tmp for completions) */
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in (dialog), "home"));
		ASSERT_TRUE (u.wait_until ("the chooser in the home folder", [&] {
			return u.gui ([&] { return import_window () && import_window ()->chooser.get_current_folder () == home.home (); });
		}));
		ASSERT_TRUE (u.key ("<Control>l", dialog));
		ASSERT_TRUE (u.wait_until ("the location entry has the keys", [&] {
			return u.gui ([&] {
				SoundFileOmega* w = import_window ();
				Gtk::Widget* f = w ? w->get_focus () : nullptr;
				return f && dynamic_cast<Gtk::Entry*> (f) && f->is_ancestor (w->chooser);
			});
		}));

		/* the folder, key by key, and Return */
		ASSERT_TRUE (u.type ("media/takes", dialog));
		ASSERT_TRUE (u.key ("Return", dialog));
		ASSERT_TRUE (u.wait_until ("the chooser in the typed folder", [&] {
			return u.gui ([&] { return import_window ()->chooser.get_current_folder () == takes; });
		}));
		/* the file, key by key over what the entry holds, and "Import" */
		ASSERT_TRUE (import_a_typed_file (u, "vox.wav", 2, 1));
		ASSERT_TRUE (u.key ("Escape", dialog));
		ASSERT_TRUE (u.wait_for_window_gone (dialog));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "typed" }, steps));

	/* in the saved session: one region, the typed file's length, its name */
	std::string const state_file = home.home () + "/typed/typed.praxel";
	EXPECT_TRUE (saved_only_regions_of (state_file, 72000, "vox", "a_room"));
}

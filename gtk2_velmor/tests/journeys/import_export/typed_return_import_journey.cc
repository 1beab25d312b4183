/* A file's name typed into the import window's location and Return: the
 * file is imported as a track named after it ("keys" for keys.wav, with a
 * number only where a track has the name), the window says so and the typed
 * name leaves the entry (so that "Import" does not bring it in again), and
 * the file is then among the chooser's "Recently Used". */

#include <algorithm>

#include <glib/gstdio.h>
#include <gtkmm/button.h>
#include <gtkmm/treeview.h>

#include "journey.h"

#include "velmor/mixer/route.h"

#include "import/sound_file_omega.h"

using namespace journey;

TEST (Journeys, AFileTypedAndReturnImportsItVisiblyOnceAsATrackOfItsName)
{
	JourneyHome home ("typed-return");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const takes = write_two_takes (home, "keys.wav");
	ASSERT_FALSE (takes.empty ());
	/* another take of that name, elsewhere */
	std::string const alt = home.home () + "/alt";
	ASSERT_EQ (0, g_mkdir_with_parents (alt.c_str (), 0755));
	ASSERT_TRUE (write_stereo_tone (alt + "/keys.wav", 1.0, 330, 0.5, 0.5));
	std::string const dialog = "Add Existing Media";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "typed"));
		ASSERT_TRUE (the_splash_gone (u));
		ASSERT_TRUE (u.menu ({ "Editor", "Import Audio/MIDI files..." }));
		ASSERT_TRUE (u.wait_for_window (dialog));
		/* the folder, typed, and Return */
		ASSERT_TRUE (open_a_typed_folder (u, "~/media/takes/", takes));

		/* the file's name over what the entry holds, and Return */
		ASSERT_TRUE (u.key ("<Control>a", dialog));
		ASSERT_TRUE (u.type ("keys.wav", dialog));
		ASSERT_TRUE (u.wait_until ("the entry holding the name", [&] { return u.gui ([] { return import_location_typed (); }) == "keys.wav"; }));
		ASSERT_TRUE (u.key ("Return", dialog));
		ASSERT_TRUE (u.wait_until ("a track for the typed file", [&] { return u.gui ([] { return tracks_with_playlists ().size () == 1u; }); }, 30000));
		/* seen: the window says what came in, and the name went */
		ASSERT_TRUE (u.wait_for (Look::text ("Imported keys.wav").in (dialog)));
		u.save_screen (home.path ("imported.png"));
		EXPECT_TRUE (u.gui ([] { return import_location_typed () == "" || import_location_typed () == "(no entry)"; })) << u.gui ([] { return import_location_typed (); });
		EXPECT_FALSE (u.gui ([] { return import_window ()->get_action_sensitive (); })) << "Import would bring the file in again";
		EXPECT_TRUE (u.gui ([] { return (bool) route_named ("keys"); })) << "the track is not named after the file";

		/* "Recently Used" lists it */
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in (dialog), "Recently Used"));
		EXPECT_TRUE (u.wait_until ("the imported file among the recently used", [&] {
			return u.gui ([&] {
				Gtk::TreeView* v = import_window () ? import_window ()->file_list_view () : nullptr;
				if (!v || !v->get_model ()) {
					return false;
				}
				for (Gtk::TreeModel::Row const& r : v->get_model ()->children ()) {
					for (int c = 0; c < (int) v->get_model ()->get_n_columns (); ++c) {
						if (v->get_model ()->get_column_type (c) == G_TYPE_STRING) {
							Glib::ustring t;
							r.get_value (c, t);
							if (t == "keys.wav") {
								return true;
							}
						}
					}
				}
				return false;
			});
		}));
		u.save_screen (home.path ("recently-used.png"));
		ASSERT_TRUE (u.key ("Escape", dialog));
		ASSERT_TRUE (u.wait_for_window_gone (dialog));

		/* the other keys.wav: its track is numbered as tracks are, the
		 * name being taken */
		ASSERT_TRUE (import_files (u, "alt", { "keys.wav" }));
		ASSERT_TRUE (u.wait_until ("a track for the other file", [&] { return u.gui ([] { return tracks_with_playlists ().size () == 2u; }); }, 30000));
		EXPECT_TRUE (u.gui ([] { return (bool) route_named ("keys 1"); })) << "the second track is not \"keys 1\"";
		if (u.window_shown (dialog)) {
			ASSERT_TRUE (u.key ("Escape", dialog));
			ASSERT_TRUE (u.wait_for_window_gone (dialog));
		}
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "typed" }, steps));

	/* the typed file imported once: its region, 1.5 s, and the other's */
	std::string const state_file = home.home () + "/typed/typed.praxel";
	std::vector<long long> lengths;
	for (std::string const& l : saved_region_lengths (state_file)) {
		lengths.push_back (samples_of (l));
	}
	std::sort (lengths.begin (), lengths.end ());
	EXPECT_EQ ((std::vector<long long> { 48000, 72000 }), lengths);
}

/* A folder of clips kept from the cue page's clip picker: the Cues tab,
 * the picker's folder dropdown, "Other...", the folder's path typed into
 * "Select clip folder", "Add": the picker lists the folder (its sub-folder
 * before its clip) and its name in the dropdown; a double click on the
 * sub-folder lists that below "..". The program quits: its configuration
 * keeps the folder in the sample library path. */

#include <algorithm>

#include <glib/gstdio.h>
#include <gtkmm/filechooserwidget.h>
#include <gtkmm/treeview.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "pages/cues/trigger_clip_picker.h"
#include "pages/trigger_page.h"

using namespace journey;

namespace {

/* GUI thread: the screen area of the picker's top row named `name` */
Area
picker_row (std::string const& name)
{
	TriggerPage* p = cue_page ();
	if (!p || !p->clip_picker ().view ().get_mapped ()) {
		return Area ();
	}
	TriggerClipPicker& cp = p->clip_picker ();
	std::vector<std::string> const names = cp.listed_names ();
	const auto at = std::find (names.begin (), names.end (), name);
	if (at == names.end ()) {
		return Area ();
	}
	return row_on_screen (cp.view (), Gtk::TreePath (std::to_string (at - names.begin ())));
}

} // namespace

TEST (Journeys, KeepAClipFolderWithOtherInTheCuePagesClipPicker)
{
	JourneyHome home ("clip-folder");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	const std::string loops = home.home () + "/loops";
	ASSERT_EQ (0, g_mkdir_with_parents ((loops + "/drums").c_str (), 0755));
	ASSERT_TRUE (write_stereo_tone (loops + "/bass.wav", 1.0, 110, 0.5, 0.5));
	ASSERT_TRUE (write_stereo_tone (loops + "/drums/kick.wav", 0.5, 60, 0.5, 0.5));

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "clips"));
		ASSERT_TRUE (u.menu ({ "Window", "Show Cues" }));
		ASSERT_TRUE (u.wait_until ("the clip picker", [&] {
			return u.gui ([] { return cue_page () && cue_page ()->clip_picker ().folder_dropdown ().get_mapped (); });
		}));

		/* the folder dropdown: "Other..." */
		Area const dd = u.gui ([] { return on_screen (GTK_WIDGET (cue_page ()->clip_picker ().folder_dropdown ().gobj ())); });
		ASSERT_FALSE (dd.empty ());
		u.click_point (dd.centre ());
		ASSERT_TRUE (u.popup_entry ({ "Other..." }));
		std::string const dialog = "Select clip folder";
		ASSERT_TRUE (u.wait_for_window (dialog));
		ASSERT_TRUE (u.wait_for (Look::of<Gtk::FileChooserWidget> ().in (dialog)));

		/* the path pasted whole: typed a key at a time, the chooser would list
		 * every folder on the way (/tmp too) for its completions */
		ASSERT_TRUE (type_into_file_chooser (u, dialog, loops));
		EXPECT_EQ (loops, u.gui ([] { return cue_page ()->clip_picker ().folder_chooser ().get_filename (); }));
		ASSERT_TRUE (u.click (Look::text ("Add").in (dialog).kind (GTK_TYPE_BUTTON)));
		ASSERT_TRUE (u.wait_for_window_gone (dialog));

		/* listed: the sub-folder, then the clip; the folder in the dropdown */
		ASSERT_TRUE (u.wait_until ("the folder listed", [&] {
			return u.gui ([&] { return cue_page ()->clip_picker ().folder () == loops && !cue_page ()->clip_picker ().listing (); });
		}));
		EXPECT_EQ ((std::vector<std::string> { "drums", "bass.wav" }), u.gui ([] { return cue_page ()->clip_picker ().listed_names (); }));
		EXPECT_EQ ("loops", u.gui ([] { return cue_page ()->clip_picker ().folder_dropdown ().get_text (); }));
		ASSERT_TRUE (u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/clip-picker-folder.png"));

		/* the sub-folder, double-clicked */
		Area const drums = u.gui ([] { return picker_row ("drums"); });
		ASSERT_FALSE (drums.empty ());
		u.click_point (drums.centre (), 1, 2);
		ASSERT_TRUE (u.wait_until ("the sub-folder listed below \"..\"", [&] {
			return u.gui ([] { return cue_page ()->clip_picker ().listed_names (); }) == std::vector<std::string> { "..", "kick.wav" };
		}));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "clips" }, steps));

	/* the program's configuration keeps the folder */
	std::string kept;
	for (std::string const& f : files_in (home.program_config (), "")) {
		const std::string text = test_support::read_file (f);
		if (text.find ("sample-lib-path") != std::string::npos) {
			kept = text;
		}
	}
	EXPECT_NE (std::string::npos, kept.find (loops)) << "the sample library path was not kept";
}

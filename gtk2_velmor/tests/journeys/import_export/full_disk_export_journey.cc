/* Exports onto a disk that is already full, as a user meets them: from the
 * Export dialog and from Quick Audio Export. Each says that it failed and
 * why, in a window over the dialog it tells of (not in a corner of the
 * screen over the menu bar), and leaves no file in the export folder, not
 * even an empty one; once the disk has room the same export writes its
 * file. */

#include <gtkmm/button.h>

#include "journey.h"

using namespace journey;

namespace {

/* GUI thread: whether the message window that shows `text` is there; if
 * so, where it is (empty until it is mapped) and where the window it
 * belongs to (is transient for) is; `parent` is empty when it belongs to
 * none */
bool
message_showing_at (std::string const& text, Area& message, Area& parent)
{
	GtkWidget* t = message_showing (text);
	if (!t) {
		return false;
	}
	message = on_screen (t);
	GtkWindow* p = gtk_window_get_transient_for (GTK_WINDOW (t));
	parent = p ? on_screen (GTK_WIDGET (p)) : Area ();
	return true;
}

/* Waits for the message window that shows `text` to stand where it stays:
 * mapped (a window manager places it as it maps it) and at the same place
 * at two looks running. */
::testing::AssertionResult
wait_for_message_placed (User& u, std::string const& what, std::string const& text, Area& message, Area& parent)
{
	Area last;
	return u.wait_until (
	    what,
	    [&] {
		    Area const before = last;
		    bool const there = u.gui ([&] { return message_showing_at (text, message, parent); });
		    last = message;
		    return there && !message.empty () && before.x == message.x && before.y == message.y && before.width == message.width
		           && before.height == message.height;
	    },
	    60000);
}

/* GUI thread: the texts of the message window that shows `text` */
std::string
message_texts (std::string const& text)
{
	std::string all;
	message_showing (text, &all);
	return all;
}

bool
inside (Area const& a, Point p)
{
	return p.x >= a.x && p.x < a.x + a.width && p.y >= a.y && p.y < a.y + a.height;
}

} // namespace

TEST (Journeys, AnExportOntoAFullDiskSaysWhyOverItsDialogAndLeavesNoFile)
{
	JourneyHome home ("full-export");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (write_stereo_tone (home.media () + "/tone.wav", 2.0, 440, 0.5, 0.25));
	RunOptions options;
	options.small_disk = home.path ("disk");
	options.small_disk_kb = 8 * 1024;
	options.limit_s = 120;
	std::string const disk = options.small_disk;
	std::string const exports = disk + "/song/export";
	std::string const aborted = "Export has been aborted due to an error!";

	Steps const steps = [&] (User& u) {
		std::string const no_space = full_disk_reason ();
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (import_files (u, "media", { "tone.wav" }));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_GT (fill_disk (disk), 0);

		/* the Export dialog */
		ASSERT_TRUE (u.menu ({ "Session", "Export", "Export to Audio File(s)..." }));
		ASSERT_TRUE (u.wait_for (Look::text ("Analyze Exported Audio").in ("Export")));
		ASSERT_TRUE (u.click (Look::text ("Export").is<Gtk::Button> ().in ("Export")));
		Area message, parent;
		ASSERT_TRUE (wait_for_message_placed (u, "the message that the export failed", aborted, message, parent));
		u.save_screen (home.path ("export-failed.png"));
		std::string said = u.gui ([&] { return message_texts (aborted); });
		EXPECT_NE (said.find (no_space), std::string::npos) << "the message does not say why: " << said;
		Area const dialog = u.area_of (Look::text ("Analyze Exported Audio").in ("Export"));
		EXPECT_FALSE (parent.empty ()) << "the message belongs to no window";
		EXPECT_TRUE (inside (parent, dialog.centre ())) << "the message belongs to another window than the export dialog";
		EXPECT_TRUE (inside (parent, message.centre ())) << "the message is at " << message.x << "," << message.y << ", not over its dialog at "
		                                                  << parent.x << "," << parent.y << " (" << parent.width << "x" << parent.height << ")";
		ASSERT_TRUE (u.click (Look::text ("OK").within (Look::of_type (GTK_TYPE_MESSAGE_DIALOG))));
		ASSERT_TRUE (u.wait_until ("the message closed", [&] { return !u.gui ([&] { return message_showing_at (aborted, message, parent); }); }));
		EXPECT_EQ (files_in (exports, ""), std::vector<std::string> ()) << "the failed export left a file";
		/* (the dialog's run ends with its export) */
		ASSERT_TRUE (u.wait_for_gone (Look::text ("Analyze Exported Audio")));

		/* Quick Audio Export: its message comes where its dialog was */
		ASSERT_TRUE (u.menu ({ "Session", "Export", "Quick Audio Export..." }));
		ASSERT_TRUE (u.wait_for_window ("Quick Audio Export"));
		Area const quick = u.gui ([] {
			for (GtkWidget* t : shown_toplevels ()) {
				char const* title = gtk_window_get_title (GTK_WINDOW (t));
				if (title && std::string (title) == "Quick Audio Export") {
					return on_screen (t);
				}
			}
			return Area ();
		});
		ASSERT_FALSE (quick.empty ());
		ASSERT_TRUE (u.click (Look::text ("Export").is<Gtk::Button> ().in ("Quick Audio Export")));
		ASSERT_TRUE (wait_for_message_placed (u, "the message that the quick export failed", aborted, message, parent));
		said = u.gui ([&] { return message_texts (aborted); });
		EXPECT_NE (said.find (no_space), std::string::npos) << "the message does not say why: " << said;
		EXPECT_TRUE (inside (quick, message.centre ())) << "the message is at " << message.x << "," << message.y << ", not where its dialog was at "
		                                                 << quick.x << "," << quick.y << " (" << quick.width << "x" << quick.height << ")";
		ASSERT_TRUE (u.click (Look::text ("OK").within (Look::of_type (GTK_TYPE_MESSAGE_DIALOG))));
		ASSERT_TRUE (u.wait_until ("the message closed", [&] { return !u.gui ([&] { return message_showing_at (aborted, message, parent); }); }));
		EXPECT_EQ (files_in (exports, ""), std::vector<std::string> ()) << "the failed quick export left a file";

		/* room again: the quick export writes its file */
		free_disk (disk);
		ASSERT_TRUE (u.menu ({ "Session", "Export", "Quick Audio Export..." }));
		ASSERT_TRUE (u.wait_for_window ("Quick Audio Export"));
		ASSERT_TRUE (u.click (Look::text ("Export").is<Gtk::Button> ().in ("Quick Audio Export")));
		ASSERT_TRUE (u.wait_for_window_gone ("Quick Audio Export", 60000));
		std::vector<std::string> const written = wav_files_in (exports);
		ASSERT_EQ (written.size (), 1u);
		SoundFile const out = SoundFile::read (written.front ());
		EXPECT_TRUE (out.ok);
		EXPECT_EQ (out.frames, 2LL * out.rate);
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", disk + "/song" }, steps, options));
}

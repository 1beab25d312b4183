/* A MIDI region exported into a folder that refuses writes, as a user meets
 * it: a message over the export dialog says that the export failed and why,
 * the dialog stays for another try and leaves no file; once the folder takes
 * writes again, the same Save writes the MIDI file and the dialog goes. */

#include <gtkmm/button.h>

#include "../../common/test_support.h"
#include "editor_steps.h"
#include "journey.h"
#include "midi_steps.h"

#include "editing/context/selection.h"
#include "editing/editor/editor.h"

using namespace journey;

namespace {

std::string const export_title = "Export MIDI: ";
std::string const aborted = "Export has been aborted due to an error!";

/* GUI thread: the texts of the message window that shows `text`, the
 * title of the window it belongs to (is transient for), whether it stands
 * over that window, shown, and where it is (empty until it is mapped) */
std::string
message_texts (std::string const& text, std::string& parent, bool& over_it, Area& where)
{
	std::string all;
	GtkWidget* t = message_showing (text, &all);
	if (!t) {
		return std::string ();
	}
	GtkWindow* p = gtk_window_get_transient_for (GTK_WINDOW (t));
	char const* title = p ? gtk_window_get_title (p) : nullptr;
	parent = title ? title : "";
	Area const m = on_screen (t);
	where = m;
	Area const d = p && gtk_widget_get_visible (GTK_WIDGET (p)) ? on_screen (GTK_WIDGET (p)) : Area ();
	Point const c = m.centre ();
	over_it = !d.empty () && c.x >= d.x && c.x < d.x + d.width && c.y >= d.y && c.y < d.y + d.height;
	return all;
}

} // namespace

TEST (Journeys, AMidiRegionExportThatCannotBeWrittenSaysWhyAndKeepsItsDialog)
{
	JourneyHome home ("midi-export");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	RunOptions options;
	options.small_disk = home.path ("disk");
	std::string const disk = options.small_disk;
	std::string const exports = disk + "/song/export";
	std::string const file = exports + "/keys.mid";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		Point from;
		ASSERT_TRUE (draw_a_midi_region (u, "Keys", from));
		ASSERT_TRUE (u.key ("g"));
		ASSERT_TRUE (u.wait_until ("the grab tool", [&] { return u.gui ([] { return program_editor ()->current_mouse_mode () == Editing::MouseObject; }); }));
		u.click_point (Point { from.x + 200, from.y });
		ASSERT_TRUE (u.wait_until ("the region selected", [&] { return u.gui ([] { return !program_editor ()->get_selection ().regions.empty (); }); }));

		g_mkdir_with_parents (exports.c_str (), 0755);
		ASSERT_TRUE (make_read_only (exports)) << "the export folder could not be made read-only";
		ASSERT_TRUE (u.menu ({ "Region", "Edit", "Export..." }));
		ASSERT_TRUE (u.wait_for_window (export_title));
		ASSERT_TRUE (type_into_file_chooser (u, export_title, file));
		ASSERT_TRUE (u.click (Look::text ("Save").is<Gtk::Button> ().in (export_title)));

		std::string parent, said;
		bool over_it = false;
		/* read where the message stands once it stays there: mapped (a
		 * window manager places it as it maps it) and at the same place at
		 * two looks running */
		Area where, last;
		ASSERT_TRUE (u.wait_until ("the message that the export failed", [&] {
			Area const before = last;
			said = u.gui ([&] { return message_texts (aborted, parent, over_it, where); });
			last = where;
			return !said.empty () && !where.empty () && before.x == where.x && before.y == where.y && before.width == where.width
			       && before.height == where.height;
		}, 30000));
		u.save_screen (home.path ("midi-export-failed.png"));
		EXPECT_NE (said.find (read_only_reason ()), std::string::npos) << "the message does not say why: " << said;
		EXPECT_EQ (parent.compare (0, export_title.size (), export_title), 0) << "the message belongs to \"" << parent << "\", not to the export dialog";
		EXPECT_TRUE (over_it) << "the message is not over the export dialog, shown";
		ASSERT_TRUE (u.click (Look::text ("OK").within (Look::of_type (GTK_TYPE_MESSAGE_DIALOG))));
		ASSERT_TRUE (u.wait_until ("the message closed", [&] { return u.gui ([&] { return message_texts (aborted, parent, over_it, where).empty (); }); }));
		EXPECT_TRUE (u.window_shown (export_title)) << "the export dialog went with its failed export";
		EXPECT_EQ (files_in (exports, ""), std::vector<std::string> ()) << "the failed export left a file";

		/* writable again: the same Save writes the file */
		make_writable_again (exports);
		ASSERT_TRUE (u.click (Look::text ("Save").is<Gtk::Button> ().in (export_title)));
		ASSERT_TRUE (u.wait_for_window_gone (export_title));
		EXPECT_EQ (test_support::read_file (file).compare (0, 4, "MThd"), 0) << file << " is no MIDI file";
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", disk + "/song" }, steps, options));
}

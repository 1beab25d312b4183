/* The MIDI list editor as a user opens it: a MIDI track, a region drawn on
 * its row with the draw tool and a note clicked into it; the grab tool, the
 * region's context menu, whose submenu shows the audio commands greyed out,
 * and "List Editor..." in it, low down the screen. The list editor comes up
 * whole on the screen, its one row the note; a velocity typed into the
 * row's "Vel" cell is the note's velocity, Ctrl+Z in the list takes it
 * back. */

#include <gtkmm/entry.h>
#include <gtkmm/treeview.h>

#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"

#include "editing/editor/editor.h"

#include "editor_steps.h"
#include "journey.h"
#include "midi_steps.h"

using namespace journey;

namespace {

/* GUI thread: the velocity of the only note of the region on "Keys" (-1
 * while it does not hold one note) */
int
only_note_velocity ()
{
	std::shared_ptr<VELMOR::MidiRegion> r = midi_region_on ("Keys");
	std::shared_ptr<VELMOR::MidiModel> m = r ? r->model () : std::shared_ptr<VELMOR::MidiModel> ();
	if (!m || m->notes ().size () != 1) {
		return -1;
	}
	return (*m->notes ().begin ())->velocity ();
}

} // namespace

TEST (Journeys, TheMidiListEditorOpensWholeAndEditsTheNote)
{
	JourneyHome home ("midi-list");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		Point from;
		ASSERT_TRUE (draw_a_midi_region (u, "Keys", from));
		/* the draw tool's click in the region: a note */
		u.click_point (Point { from.x + 100, from.y });
		ASSERT_TRUE (u.wait_until ("a note in the region", [&] { return u.gui ([] { return only_note_velocity (); }) >= 0; }));
		int const drawn_velocity = u.gui ([] { return only_note_velocity (); });

		ASSERT_TRUE (u.key ("g"));
		ASSERT_TRUE (u.wait_until ("the grab tool", [&] { return u.gui ([] { return program_editor ()->current_mouse_mode () == Editing::MouseObject; }); }));
		std::string const name = u.gui ([] { return midi_region_on ("Keys")->name (); });
		u.click_point (Point { from.x + 250, from.y }, 3);
		ASSERT_TRUE (u.popup_entry ({ name }));
		/* the audio commands of the region's submenu are greyed out, as in the
		 * Region menu: on a MIDI region they would do nothing */
		for (const char* audio_only : { "Loudness Analysis...", "Spectral Analysis...", "Strip Silence...", "Pitch Shift..." }) {
			ASSERT_TRUE (u.wait_for (Look::text (audio_only))) << audio_only;
			EXPECT_FALSE (u.gui ([&] { return (bool) gtk_widget_is_sensitive (Look::text (audio_only).find ()); })) << audio_only;
		}
		ASSERT_TRUE (u.popup_entry ({ "List Editor..." }));
		ASSERT_TRUE (u.wait_for_window (name));
		std::string frame;
		EXPECT_TRUE (u.wait_until ("the list editor whole on the screen", [&] { return u.gui ([&] { return wholly_on_screen (name, frame); }); })) << frame;
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/midi-list-editor.png");

		/* the row's "Vel" cell clicked, Return edits it */
		Look const list = Look::of<Gtk::TreeView> ().in (name);
		ASSERT_TRUE (u.wait_for (list));
		Area const vel = u.gui ([&] {
			Gtk::TreeView* tv = Glib::wrap (GTK_TREE_VIEW (list.find ()));
			return tv->get_model ()->children ().size () == 1 ? cell_on_screen (*tv, Gtk::TreePath ("0"), 4) : Area ();
		});
		ASSERT_FALSE (vel.empty ()) << "the list does not show the note's row";
		u.click_point (vel.centre ());
		ASSERT_TRUE (u.wait_until ("the note's row selected", [&] {
			return u.gui ([&] { return Glib::wrap (GTK_TREE_VIEW (list.find ()))->get_selection ()->count_selected_rows () == 1; });
		}));
		ASSERT_TRUE (u.key ("Return", name));
		ASSERT_TRUE (u.wait_for (Look::of<Gtk::Entry> ().in (name)));
		ASSERT_TRUE (u.key ("<Control>a", name));
		ASSERT_TRUE (u.type ("100", name));
		ASSERT_TRUE (u.key ("Return", name));
		EXPECT_TRUE (u.wait_until ("the note at velocity 100", [&] { return u.gui ([] { return only_note_velocity (); }) == 100; }));
		ASSERT_TRUE (u.key ("<Control>z", name));
		EXPECT_TRUE (u.wait_until ("the note back at its velocity", [&] { return u.gui ([] { return only_note_velocity (); }) == drawn_velocity; }));

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
}

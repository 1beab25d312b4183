/* The piano roll's keyboard as a user reads it: a MIDI track, a region drawn
 * on its row with the draw tool, the grab tool and a double click on the
 * region open the piano-roll window. Beside each note row, the key the
 * screen shows is that note's: white for B3, C4, D4, E4 and F4, black for
 * C#4 and D#4, the keys in line with the rows below the window's rulers. */

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "canvas/canvas.h"

#include "config/ui_config.h"
#include "editing/editor/editor.h"
#include "editing/midi/piano_roll_header.h"
#include "midi/pianoroll.h"
#include "midi/pianoroll_window.h"

#include "editor_steps.h"
#include "journey.h"
#include "midi_steps.h"

using namespace journey;

TEST (Journeys, ThePianorollKeysLieBesideTheirNoteRows)
{
	JourneyHome home ("pianoroll-keys");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		Point from;
		ASSERT_TRUE (draw_a_midi_region (u, "Keys", from));
		ASSERT_TRUE (open_in_the_pianoroll (u, Point { from.x + 100, from.y }));
		ASSERT_TRUE (pianoroll_shows (u, "Keys"));
		/* the pointer away from the keys, which light up under it */
		u.move_pointer (Point { 1590, 990 });

		/* the middle of a key's column, across from the middle of its note row */
		int const key_x = u.gui ([] {
			Pianoroll& pr (program_editor ()->pianoroll_window ()->pianoroll ());
			Area const c = on_screen (GTK_WIDGET (pr.get_canvas ()->gobj ()));
			return c.x + (int) (pr.keyboard ()->scroomer_size () + 10 * UIConfiguration::instance ().get_ui_scale ());
		});
		uint32_t const white = u.gui ([] { return UIConfiguration::instance ().color ("piano key white") >> 8; });
		uint32_t const black = u.gui ([] { return UIConfiguration::instance ().color ("piano key black") >> 8; });
		struct Key {
			int pitch;
			bool white;
		};
		const Key keys[] = { { 59, true }, { 60, true }, { 61, false }, { 62, true }, { 63, false }, { 64, true }, { 65, true } };
		std::string seen;
		EXPECT_TRUE (u.wait_until ("each note row's own key beside it", [&] {
			seen.clear ();
			bool all = true;
			for (Key const& k : keys) {
				Point const row = u.gui ([&] { return on_pianoroll (Temporal::timepos_t (), k.pitch); });
				GdkPixbuf* pb = u.grab (Area { key_x, row.y, 1, 1 });
				if (!pb) {
					return false;
				}
				const guchar* p = gdk_pixbuf_get_pixels (pb);
				const uint32_t c = ((uint32_t) p[0] << 16) | ((uint32_t) p[1] << 8) | p[2];
				g_object_unref (pb);
				const bool right = c == (k.white ? white : black);
				all = all && right;
				seen += std::to_string (k.pitch) + (right ? " right" : " wrong") + "; ";
			}
			return all;
		})) << seen;
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/pianoroll-keys.png");

		ASSERT_TRUE (u.key ("<Control>w", "Pianoroll: "));
		ASSERT_TRUE (u.wait_for_window_gone ("Pianoroll: "));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
}

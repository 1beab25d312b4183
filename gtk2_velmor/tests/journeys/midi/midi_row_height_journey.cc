/* A MIDI track's row made taller as a user does it: a MIDI track from the
 * add-track dialog, the row header's context menu "Height" > "Largest". The
 * keyboard beside the lane shows, and on the screen its column holds white
 * and black keys, one after the other down the row; Ctrl+S and quit. */

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtkmm/treeview.h>

#include "config/ui_config.h"
#include "editing/editor/editor.h"
#include "editing/midi/midi_stream_view.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/midi/piano_roll_header.h"

#include "common_steps.h"
#include "journey.h"
#include "midi_steps.h"

using namespace journey;

TEST (Journeys, ATallerMidiRowShowsItsKeyboardsKeys)
{
	JourneyHome home ("midi-row-height");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (add_midi_track (u));

		Area keys;
		ASSERT_TRUE (make_the_first_midi_row_largest (u, keys));
		int const column = u.gui ([] { return (int) (first_midi_row ()->piano_roll_header ()->scroomer_size () + 10 * UIConfiguration::instance ().get_ui_scale ()); });
		uint32_t const white = u.gui ([] { return UIConfiguration::instance ().color ("piano key white") >> 8; });
		uint32_t const black = u.gui ([] { return UIConfiguration::instance ().color ("piano key black") >> 8; });
		ASSERT_LT (column, keys.width);

		/* the keys down their column, as the screen shows them */
		int whites = 0, blacks = 0, changes = 0;
		ASSERT_TRUE (u.wait_until ("white and black keys on the screen", [&] {
			GdkPixbuf* pb = u.grab (keys);
			if (!pb) {
				return false;
			}
			const int n = gdk_pixbuf_get_n_channels (pb);
			const int stride = gdk_pixbuf_get_rowstride (pb);
			const guchar* px = gdk_pixbuf_get_pixels (pb);
			whites = blacks = changes = 0;
			uint32_t last = 0;
			for (int y = 0; y < gdk_pixbuf_get_height (pb); ++y) {
				const guchar* p = px + y * stride + column * n;
				const uint32_t c = ((uint32_t) p[0] << 16) | ((uint32_t) p[1] << 8) | p[2];
				whites += c == white;
				blacks += c == black;
				changes += y > 0 && c != last;
				last = c;
			}
			g_object_unref (pb);
			return whites > 0 && blacks > 0 && changes >= 12;
		})) << whites << " white, " << blacks << " black pixels, " << changes << " changes";
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
}

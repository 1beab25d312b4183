/* A clip edited below the cue grid, as a user gets there: a track for the
 * cue page and a WAV imported onto a track of its own, the Cues tab, its
 * sidebar's "Regions" page chosen, the region dragged from that list onto
 * the cue track's slot A, slot A clicked: its clip shows in the audio clip
 * editor below the grid, its waveform drawn; the page detached into a
 * window of its own shows the same properties and editor, no MIDI clip's.
 * Saved with Ctrl+S, slot A holds the clip in the session file.
 *
 * Its contents slipped: the clip's start trimmed by its shading's edge,
 * then the waveform dragged right with the slip-contents modifier: the clip
 * plays from earlier in its file, as long as before; Ctrl+S: the slot's
 * clip starts that much earlier in the file, its length kept. */

#include <cstdlib>

#include <glib/gstdio.h>
#include <gtkmm/treeview.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "velmor/cues/trigger.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "app/shell/keyboard.h"
#include "app/ui/velmor_ui.h"
#include "canvas/canvas.h"
#include "canvas/rectangle.h"

#include "midi/audio_clip_editor.h"
#include "midi/start_boundary_rect.h"
#include "pages/cues/trigger_clip_picker.h"
#include "pages/cues/trigger_entry.h"
#include "pages/cues/trigger_strip.h"
#include "pages/trigger_page.h"

using namespace journey;

namespace {

/* once the session "clips" is up: a track for the cue page, "tone.wav"
 * (two seconds) imported onto a track of its own, the Cues tab, its
 * sidebar's "Regions" page, the region dragged onto slot A, slot A clicked:
 * its clip in the audio clip editor below the grid */
void
tone_clip_in_the_editor (User& u)
{
	ASSERT_TRUE (title_starts_with (u, "clips"));

	/* a track for the cue page, from the add-track dialog */
	ASSERT_TRUE (add_cue_page_tracks (u, 1, false));
	/* a WAV on a track of its own: its region */
	ASSERT_TRUE (import_files (u, "media", { "tone.wav" }));

	/* the Cues tab: the cue track's strip */
	ASSERT_TRUE (show_the_cue_strip (u));

	/* the sidebar's "Regions" page, from its second selector */
	Area const pager = u.gui ([] { return on_screen (GTK_WIDGET (cue_page ()->sidebar_pager (2).gobj ())); });
	ASSERT_FALSE (pager.empty ()) << "the sidebar's selectors are not on the screen";
	u.click_point (pager.centre ());
	ASSERT_TRUE (u.popup_entry ({ "Regions" }));
	ASSERT_TRUE (u.wait_until ("the region in the Regions list", [&] { return !u.gui ([] { return cue_region_row ("tone"); }).empty (); }));
	EXPECT_EQ (u.gui ([] { return cue_page ()->sidebar_pager (1).get_text (); }), "Regions");

	/* the region dragged from its row onto slot A */
	Area const row = u.gui ([] { return cue_region_row ("tone"); });
	Area const slot = u.gui ([] { return slot_on_screen (first_strip_slot (0)); });
	ASSERT_FALSE (slot.empty ()) << "slot A is not on the screen";
	u.drag_points (row.centre (), slot.centre ());
	ASSERT_TRUE (u.wait_until ("slot A holds the region's clip", [&] {
		return u.gui ([] { VELMOR::TriggerPtr t = first_strip_slot (0)->trigger (); return t && t->has_data (); });
	}));
	long long const two_seconds = 2 * (long long) u.gui ([] { return program_session ()->sample_rate (); });
	EXPECT_EQ (u.gui ([] { return first_strip_slot (0)->trigger ()->data_length (); }), two_seconds);

	/* slot A clicked by its name: its clip in the audio clip editor below the grid */
	Point const name = u.gui ([] {
		TriggerEntry* e = first_strip_slot (0);
		Area const a = slot_on_screen (e);
		return a.centre ();
	});
	u.click_point (name);
	ASSERT_TRUE (u.wait_until ("the audio clip editor below the grid", [&] {
		return u.gui ([] {
			TriggerPage* p = cue_page ();
			return p->shown_editor () == (CueEditor*) &p->audio_editor () && p->audio_editor ().contents ().get_mapped ()
			       && p->audio_editor ().region () && p->audio_editor ().region () == first_strip_slot (0)->trigger ()->region ();
		});
	}));
}

} // namespace

TEST (Journeys, DragARegionFromTheCuePagesListOntoASlotAndEditItBelowTheGrid)
{
	JourneyHome home ("cue-editor");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const media = home.media ();
	ASSERT_TRUE (write_stereo_tone (media + "/tone.wav", 2.0, 440, 0.5, 0.5));

	Steps const steps = [&] (User& u) {
		ASSERT_NO_FATAL_FAILURE (tone_clip_in_the_editor (u));
		bool const below = u.gui ([] {
			Area const grid = slot_on_screen (first_strip_slot (0));
			Area const ed = on_screen (GTK_WIDGET (cue_page ()->audio_editor ().contents ().gobj ()));
			return ed.y >= grid.y + grid.height && ed.width > 200 && ed.height > 60;
		});
		EXPECT_TRUE (below) << "the clip editor is not below the grid";
		/* its waveform drawn on its canvas */
		Area const canvas = u.gui ([] { return on_screen (GTK_WIDGET (cue_page ()->audio_editor ().get_canvas_viewport ()->gobj ())); });
		ASSERT_FALSE (canvas.empty ());
		ASSERT_TRUE (u.wait_until ("the clip's waveform drawn", [&] { return u.drawn_fraction (canvas) > 0.05; }, 5000))
		        << "drawn: " << u.drawn_fraction (canvas);
		ASSERT_TRUE (u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/cue-clip-editor.png"));

		/* the page in a window of its own shows what its tab showed: the
		 * audio clip's properties and editor, no MIDI clip's properties,
		 * no MIDI file's facts under the picker */
		ASSERT_TRUE (u.menu ({ "Window", "Detach", "Cues" }));
		ASSERT_TRUE (u.wait_until ("the cue page in its own window", [&] {
			return u.gui ([] { Gtk::Window* w = cue_page ()->get (false); return w && w->get_mapped () && cue_page ()->contents ().get_mapped (); });
		}, 5000));
		ASSERT_TRUE (u.wait_until ("the audio clip's properties and editor there", [&] {
			return u.gui ([] { return cue_page ()->audio_trigger_box ().get_mapped () && cue_page ()->audio_editor ().contents ().get_mapped (); });
		}));
		EXPECT_FALSE (u.gui ([] { return cue_page ()->midi_trigger_box ().get_visible (); })) << "a MIDI clip's properties for an audio slot";
		EXPECT_FALSE (u.gui ([] { return cue_page ()->clip_picker ().midi_table ().get_visible (); })) << "MIDI file facts with no file chosen";
		ASSERT_TRUE (u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/cue-page-own-window.png"));

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "clips" }, steps));

	/* slot A of the cue track holds the clip in the saved session */
	const std::string saved = test_support::read_file (home.home () + "/clips/clips.praxel");
	const size_t slot = saved.find ("<Trigger index=\"0\"");
	ASSERT_NE (slot, std::string::npos) << "no slot A in the session";
	const size_t end = saved.find (">", slot);
	const std::string node = saved.substr (slot, end - slot);
	EXPECT_NE (node.find ("tone"), std::string::npos) << node;
	/* two seconds of the session's rate (the steps ran in a process of their own) */
	const size_t rate_at = saved.find ("sample-rate=\"");
	ASSERT_NE (rate_at, std::string::npos);
	const long long two_seconds = 2 * atoll (saved.c_str () + rate_at + 13);
	ASSERT_GT (two_seconds, 0);
	EXPECT_NE (node.find (" length=\"" + std::to_string (two_seconds) + "\""), std::string::npos) << node;
}

TEST (Journeys, SlipAnAudioClipsContentsInTheClipEditorBelowTheGrid)
{
	JourneyHome home ("cue-slip");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (write_stereo_tone (home.media () + "/tone.wav", 2.0, 440, 0.5, 0.5));

	Steps const steps = [&] (User& u) {
		/* (the steps run in the program's process: what they read stays there) */
		long long trimmed_start = 0, slipped_start = 0, length = 0;
		ASSERT_NO_FATAL_FAILURE (tone_clip_in_the_editor (u));
		AudioClipEditor& (*editor) () = [] () -> AudioClipEditor& { return cue_page ()->audio_editor (); };
		auto on_canvas = [editor] (double x, double y) {
			AudioClipEditor& e = editor ();
			return on_screen (GTK_WIDGET (e.get_canvas ()->gobj ()), Area { (int) (x - e.horizontal_adjustment.get_value ()), (int) y, 1, 1 }).centre ();
		};
		/* the start trimmed: the shading's edge dragged a quarter of the source in */
		Point const edge = u.gui ([&] { AudioClipEditor& e = editor (); return on_canvas (e.clip_start_x () + 1, e.timebar_height () + 30); });
		Point const quarter = u.gui ([&] { AudioClipEditor& e = editor (); return on_canvas (e.source_end_x () / 4, e.timebar_height () + 30); });
		u.drag_points (edge, quarter);
		ASSERT_TRUE (u.wait_until ("the clip's start trimmed", [&] { return u.gui ([&] { return editor ().region ()->start ().samples (); }) > 0; }));
		trimmed_start = u.gui ([&] { return (long long) editor ().region ()->start ().samples (); });
		length = u.gui ([&] { return (long long) editor ().region ()->length ().samples (); });

		/* the waveform, inside the clip, dragged right with the slip modifier
		 * (the clip ends where its file does: only earlier contents fit) */
		ASSERT_EQ (u.gui ([] { return VelmorKeyboard::slip_contents_modifier (); }), (uint32_t) (GDK_CONTROL_MASK | GDK_SHIFT_MASK));
		Point const from = u.gui ([&] { AudioClipEditor& e = editor (); return on_canvas ((e.clip_start_x () + e.clip_end_x ()) / 2, e.timebar_height () + 40); });
		u.drag_points (from, Point { from.x + 100, from.y }, 1, "<Control><Shift>");
		ASSERT_TRUE (u.wait_until ("the contents slid", [&] { return u.gui ([&] { return (long long) editor ().region ()->start ().samples (); }) < trimmed_start; }));
		slipped_start = u.gui ([&] { return (long long) editor ().region ()->start ().samples (); });
		EXPECT_EQ (u.gui ([&] { return (long long) editor ().region ()->length ().samples (); }), length) << "the clip changed its length";
		long long const spp = u.gui ([&] { return (long long) editor ().samples_per_pixel (); });
		EXPECT_NEAR ((double) (trimmed_start - slipped_start), 100.0 * spp, 12.0 * spp);
		/* the shading follows the clip */
		EXPECT_NEAR (u.gui ([&] { return editor ().start_line ()->x1 (); }), u.gui ([&] { return editor ().clip_start_x (); }), 0.5);
		ASSERT_TRUE (u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/cue-clip-slipped.png"));

		ASSERT_TRUE (save_with_the_keys (u));
		/* slot A's clip in the saved session: from where the slip left it, as long */
		const std::string saved = test_support::read_file (home.home () + "/clips/clips.praxel");
		const size_t slot = saved.find ("<Trigger index=\"0\"");
		ASSERT_NE (slot, std::string::npos) << "no slot A in the session";
		const std::string node = saved.substr (slot, saved.find (">", slot) - slot);
		EXPECT_NE (node.find (" offset=\"" + std::to_string (slipped_start) + "\""), std::string::npos) << node;
		EXPECT_NE (node.find (" length=\"" + std::to_string (length) + "\""), std::string::npos) << node;
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "clips" }, steps));
}

/* The selected slot's properties as a user sets them: a track added for the
 * cue page, a clip of the library dragged onto slot A; a click on slot A's
 * name selects it and shows its properties below the grid; a click on
 * their "Legato" lamp lights it, "Gate" is chosen from the launch style's
 * dropdown and "1/4" from the launch quantisation's. Ctrl+S saves: slot A
 * holds the clip with legato on, the launch style Gate (2) and a
 * quantisation of one beat. */

#include <glib/gstdio.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "velmor/cues/trigger.h"

#include "pages/cues/slot_properties_box.h"
#include "pages/cues/trigger_clip_picker.h"
#include "pages/cues/trigger_entry.h"
#include "pages/trigger_page.h"

using namespace journey;

TEST (Journeys, TheSlotsPropertiesLampsAndDropdownsSetTheSavedSlot)
{
	JourneyHome home ("slotprops");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_EQ (g_mkdir_with_parents ((home.program_data () + "/Clips").c_str (), 0755), 0);
	const std::string clip = (home.program_data () + "/Clips/riff.wav");
	ASSERT_TRUE (write_stereo_tone (clip, 2.0, 330, 0.5, 0.5));

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "props"));
		ASSERT_TRUE (add_cue_page_tracks (u, 1, true));
		ASSERT_TRUE (u.menu ({ "Window", "Show Cues" }));
		ASSERT_TRUE (u.wait_until ("the strip", [&] { return u.gui ([] { return slot_shown (first_strip_slot (0)); }); }));
		ASSERT_TRUE (list_the_clip_library (u));
		ASSERT_TRUE (u.wait_until ("the clip in the picker", [&] {
			return u.gui ([&] { return cue_page ()->clip_picker ().listed_files () == std::vector<std::string> { clip }; });
		}));
		ASSERT_TRUE (drag_the_first_picked_clip_onto_slot (u, 0));
		ASSERT_TRUE (u.wait_until ("slot A holds the clip", [&] { return u.gui ([] { return held_clip (first_strip_slot (0)); }) == "riff"; }));

		/* a click on the slot's name: its properties below the grid */
		Area const a = u.gui ([] { return slot_on_screen (first_strip_slot (0)); });
		ASSERT_FALSE (a.empty ());
		u.click_point (a.centre ());
		ASSERT_TRUE (u.wait_until ("the slot's properties", [&] {
			return u.gui ([] { return cue_page ()->slot_properties ().get_mapped () && cue_page ()->slot_properties ().trigger () == first_strip_slot (0)->trigger (); });
		}));

		ASSERT_TRUE (u.click (Look::text ("Legato").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("legato on, its lamp lit", [&] {
			return u.gui ([] { return first_strip_slot (0)->trigger ()->legato () && cue_page ()->slot_properties ().legato_button ().get_active (); });
		}));
		ASSERT_TRUE (u.click (Look::tooltip ("Set the behavior of this clip's launch button").in_main_window ()));
		ASSERT_TRUE (u.popup_entry ({ "Gate" }));
		ASSERT_TRUE (u.wait_until ("the launch style Gate", [&] {
			return u.gui ([] { return first_strip_slot (0)->trigger ()->launch_style () == VELMOR::Trigger::Gate; });
		}));
		ASSERT_TRUE (u.click (Look::tooltip ("Clip will wait until the timeline passes this boundary before it triggers").in_main_window ()));
		ASSERT_TRUE (u.popup_entry ({ "1/4" }));
		ASSERT_TRUE (u.wait_until ("a quantisation of a beat, shown", [&] {
			return u.gui ([] {
				return first_strip_slot (0)->trigger ()->quantization () == Temporal::BBT_Offset (0, 1, 0) && cue_page ()->slot_properties ().quantize_dropdown ().get_text () == "1/4";
			});
		}));
		ASSERT_TRUE (u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/slot-properties.png"));

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "props" }, steps));

	const std::string saved = test_support::read_file (home.home () + "/props/props.praxel");
	std::vector<std::string> const named = saved_triggers_named (saved, "riff");
	ASSERT_EQ (named.size (), 1u);
	EXPECT_EQ (attribute_at (named[0], 0, "legato"), "1") << named[0];
	EXPECT_EQ (attribute_at (named[0], 0, "launch-style"), "2") << named[0];
	EXPECT_EQ (attribute_at (named[0], 0, "quantization-bars"), "0") << named[0];
	EXPECT_EQ (attribute_at (named[0], 0, "quantization-beats"), "1") << named[0];
	EXPECT_EQ (attribute_at (named[0], 0, "quantization-ticks"), "0") << named[0];
}

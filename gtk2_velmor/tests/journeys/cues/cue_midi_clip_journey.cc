/* A MIDI clip in a cue slot, as a user gets there: a MIDI track for the
 * cue page, a MIDI file of three rising notes imported, the Cues tab, its
 * "Regions" page, the region dragged onto the cue track's slot A, slot A
 * clicked: its notes in the piano roll below the grid.
 *
 * In the piano roll: a click
 * on the keyboard's key of the middle note selects the notes of that pitch,
 * Delete removes them, Ctrl+S: the clip's file in the session holds the
 * first and last note only. With the piano roll shown the main window
 * stays within the screen's 1600 pixels.
 *
 * Its patches: "MIDI Patches" opens the clip patch window with the tab of
 * the one channel the clip uses; "Override Patch Changes" and a program's
 * button give the clip that program; Ctrl+S: the slot holds it in the
 * session file.
 *
 * An empty slot: slot A of a new MIDI track clicked, a note drawn in the
 * empty piano roll below the grid makes the slot a clip of 32 beats with
 * that note; the colour dropdown's "Channel" colours it by channel;
 * Ctrl+S: the slot's clip file holds the note at the beat drawn.
 *
 * A recording into an empty slot: the cue strip's record button (the
 * page's bottom pane put away meanwhile) and the piano roll's arm slot A,
 * the transport rolls; two notes played on the
 * virtual keyboard are drawn in the piano roll while the slot still
 * records; stopped, the slot holds a clip of them, shown in the piano roll;
 * Ctrl+S: the clip's file holds them. */

#include <algorithm>

#include <glib/gstdio.h>
#include <gtkmm/treeview.h>

#include "../../common/test_support.h"
#include "journey.h"
#include "midi_steps.h"

#include "velmor/control/automation_types.h"
#include "velmor/backend/port.h"
#include "velmor/cues/trigger.h"
#include "velmor/media/midi_region.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"

#include "app/ui/velmor_ui.h"
#include "editing/notes/note_base.h"
#include "midi/patch_change_tab.h"
#include "midi/patch_change_trigger_window.h"
#include "midi/pianoroll.h"
#include "midi/pianoroll_automation_lane.h"
#include "midi/pianoroll_midi_background.h"
#include "midi/pianoroll_midi_view.h"
#include "pages/cues/trigger_entry.h"
#include "pages/cues/trigger_strip.h"
#include "pages/trigger_page.h"

using namespace journey;

namespace {

/* GUI thread: the pitches of the notes the piano roll has selected */
std::vector<int>
selected_pitches ()
{
	std::vector<int> v;
	if (PianorollMidiView* mv = cue_page ()->midi_editor ().active_view ()) {
		for (NoteBase* n : mv->selection ()) {
			v.push_back (n->note ()->note ());
		}
	}
	std::sort (v.begin (), v.end ());
	return v;
}

void
show_cues (User& u)
{
	ASSERT_TRUE (show_the_cue_strip (u));
}

/* GUI thread: the middle of slot A's name, where a click selects it */
Point
slot_a_name ()
{
	TriggerEntry* e = first_strip_slot (0);
	Area const a = slot_on_screen (e);
	return a.centre ();
}

/* once the session "clips" is up: the MIDI track for the cue page,
 * "rising.mid" imported and dragged onto its slot A, slot A clicked: the
 * piano roll shows the clip's three notes */
void
midi_clip_in_slot_a (User& u)
{
	ASSERT_TRUE (title_starts_with (u, "clips"));
	ASSERT_TRUE (midi_file_in_the_first_cue_slot (u, "rising.mid", 3));
}

} // namespace

TEST (Journeys, SelectAPitchOnThePianorollsKeyboardBelowTheCueGridDeleteItAndSave)
{
	JourneyHome home ("cue-pianoroll");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (write_midi_notes (home.media () + "/rising.mid", 3, 60, 100));

	Steps const steps = [&] (User& u) {
		ASSERT_NO_FATAL_FAILURE (midi_clip_in_slot_a (u));

		/* the keyboard's key of the middle note, at the right of its column */
		Point const key = u.gui ([] {
			Pianoroll& pr = cue_page ()->midi_editor ();
			PianorollMidiBackground& bg = pr.background ();
			const int y = (int) (pr.timebar_height () + bg.note_to_y (61) + bg.note_height () / 2);
			const int x = (int) pr.header_width () - 4;
			Area const a = on_screen (GTK_WIDGET (pr.get_canvas ()->gobj ()), Area { x, y, 1, 1 });
			return a.centre ();
		});
		u.click_point (key);
		ASSERT_TRUE (u.wait_until ("the notes of the key's pitch selected", [&] { return u.gui ([] { return selected_pitches (); }) == std::vector<int> { 61 }; }));
		ASSERT_TRUE (u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/cue-pianoroll-pitch.png"));
		/* the piano roll's toolbar scrolls: the window stays on the screen */
		EXPECT_LE (u.gui ([] { return VELMOR_UI::theVelmorUI->main_window_ref ().get_width (); }), 1600);
		ASSERT_TRUE (u.key ("Delete"));
		ASSERT_TRUE (u.wait_until ("two notes left", [&] {
			return u.gui ([] { PianorollMidiView* v = cue_page ()->midi_editor ().active_view (); return v && v->events ().size () == 2; });
		}));

		/* the inspector from "<", a bender lane from the "A" menu */
		Area const insp = u.gui ([] { return on_screen (GTK_WIDGET (cue_page ()->midi_editor ().inspector_button ().gobj ())); });
		ASSERT_FALSE (insp.empty ());
		u.click_point (insp.centre ());
		ASSERT_TRUE (u.wait_until ("the inspector beside the canvas", [&] { return u.gui ([] { return cue_page ()->midi_editor ().inspector_visible (); }); }));
		Area const lanes = u.gui ([] { return on_screen (GTK_WIDGET (cue_page ()->midi_editor ().automation_button ().gobj ())); });
		ASSERT_FALSE (lanes.empty ());
		u.click_point (lanes.centre ());
		ASSERT_TRUE (u.popup_entry ({ "Bender" }));
		ASSERT_TRUE (u.wait_until ("the bender lane", [&] {
			return u.gui ([] { return cue_page ()->midi_editor ().automation_lane (Noktal::Parameter (VELMOR::MidiPitchBenderAutomation)) != nullptr; });
		}));
		ASSERT_TRUE (u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/cue-pianoroll-tools.png"));
		EXPECT_LE (u.gui ([] { return VELMOR_UI::theVelmorUI->main_window_ref ().get_width (); }), 1600);

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "clips" }, steps));

	/* the clip's own file: the first and the last note */
	std::vector<std::string> const mids = files_in (home.home () + "/clips", ".mid");
	bool found = false;
	for (std::string const& m : mids) {
		std::vector<std::pair<uint64_t, int>> n = note_ons (m);
		std::vector<int> pitches;
		for (auto const& e : n) {
			pitches.push_back (e.second);
		}
		found = found || pitches == std::vector<int> { 60, 62 };
	}
	EXPECT_TRUE (found) << mids.size () << " MIDI files in the session, none with the edited clip";
}

TEST (Journeys, GiveAMidiClipAPatchOfItsOwnInTheClipPatchWindowAndSave)
{
	JourneyHome home ("cue-patches");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (write_midi_notes (home.media () + "/rising.mid", 3, 60, 100));

	Steps const steps = [&] (User& u) {
		ASSERT_NO_FATAL_FAILURE (midi_clip_in_slot_a (u));

		ASSERT_TRUE (u.click (Look::text ("MIDI Patches").in_main_window ()));
		ASSERT_TRUE (u.wait_for_window ("Select Patch for"));
		/* the clip plays on channel 1 only: that tab alone, and current */
		ASSERT_TRUE (u.wait_until ("only the tab of channel 1", [&] {
			return u.gui ([] {
				PatchChangeTriggerWindow* w = cue_page ()->slot_properties ().patch_window ();
				if (!w || w->notebook ().get_current_page () != 0 || !w->tab (0).get_mapped ()) {
					return false;
				}
				for (int c = 1; c < 16; ++c) {
					if (w->tab (c).get_visible ()) {
						return false;
					}
				}
				return true;
			});
		}));
		ASSERT_TRUE (u.click (Look::text ("Override Patch Changes").in ("Select Patch for")));
		ASSERT_TRUE (u.wait_until ("the program grid open for choosing", [&] {
			return u.gui ([] { return cue_page ()->slot_properties ().patch_window ()->tab (0).program_table ().is_sensitive (); });
		}));
		/* the sixth program's button */
		Area const pgm = u.gui ([] { return on_screen (GTK_WIDGET (cue_page ()->slot_properties ().patch_window ()->tab (0).program_button (5).gobj ())); });
		ASSERT_FALSE (pgm.empty ());
		u.click_point (pgm.centre ());
		ASSERT_TRUE (u.wait_until ("the sixth program lit", [&] {
			return u.gui ([] { return cue_page ()->slot_properties ().patch_window ()->tab (0).program_button (5).get_active (); });
		}));
		ASSERT_TRUE (u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/cue-clip-patches.png"));

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "clips" }, steps));

	/* slot A keeps the patch of channel 1: program 6 (5 inside) of bank 1 (0) */
	const std::string saved = test_support::read_file (home.home () + "/clips/clips.praxel");
	const size_t slot = saved.find ("<Trigger index=\"0\"");
	ASSERT_NE (slot, std::string::npos) << "no slot A in the session";
	const size_t end = saved.find ("</Trigger>", slot);
	const std::string node = saved.substr (slot, end - slot);
	EXPECT_NE (node.find ("<PatchChange channel=\"0\" program=\"5\" bank=\"0\""), std::string::npos) << node;
}

TEST (Journeys, DrawANoteIntoAnEmptyCueSlotsPianorollAndSave)
{
	JourneyHome home ("cue-draw-clip");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "clips"));
		ASSERT_TRUE (add_midi_track_for_cues (u));
		ASSERT_NO_FATAL_FAILURE (show_cues (u));

		/* slot A, empty: the piano roll below the grid shows no clip */
		u.click_point (u.gui ([] { return slot_a_name (); }));
		ASSERT_TRUE (u.wait_until ("the empty piano roll below the grid", [&] {
			return u.gui ([] {
				TriggerPage* p = cue_page ();
				return p->shown_editor () == (CueEditor*) &p->midi_editor () && p->midi_editor ().contents ().get_mapped ()
				       && p->midi_editor ().get_canvas ()->get_height () > 100 && !p->midi_editor ().midi_region ();
			});
		}));
		ASSERT_TRUE (take_the_pianorolls_draw_tool (u, [] () -> Pianoroll& { return cue_page ()->midi_editor (); }));

		/* a click on middle C at the third beat */
		Point const at = u.gui ([] {
			Pianoroll& pr = cue_page ()->midi_editor ();
			PianorollMidiBackground& bg = pr.background ();
			const double x = pr.time_to_canvas_x (Temporal::timepos_t (Temporal::Beats (2, 0))) - pr.horizontal_adjustment.get_value ();
			const double y = pr.timebar_height () + bg.note_to_y (60) + bg.note_height () / 2;
			return on_screen (GTK_WIDGET (pr.get_canvas ()->gobj ()), Area { (int) x, (int) y, 1, 1 }).centre ();
		});
		u.move_pointer (at);
		u.click_point (at);
		ASSERT_TRUE (u.wait_until ("slot A a clip with the note", [&] {
			return u.gui ([] {
				VELMOR::TriggerPtr t = first_strip_slot (0)->trigger ();
				PianorollMidiView* v = cue_page ()->midi_editor ().active_view ();
				return t && t->has_data () && v && v->events ().size () == 1;
			});
		}));
		EXPECT_EQ (61440, u.gui ([] { return cue_page ()->midi_editor ().midi_region ()->length ().beats ().to_ticks (); }));

		/* coloured by channel, from the colour dropdown */
		Area const colours = u.gui ([] { return on_screen (GTK_WIDGET (cue_page ()->midi_editor ().color_mode_dropdown ().gobj ())); });
		ASSERT_FALSE (colours.empty ());
		u.click_point (colours.centre ());
		ASSERT_TRUE (u.popup_entry ({ "Channel" }));
		ASSERT_TRUE (u.wait_until ("notes coloured by channel", [&] {
			return u.gui ([] { return cue_page ()->midi_editor ().color_mode () == VELMOR::ChannelColors; });
		}));
		ASSERT_TRUE (u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/cue-draw-clip.png"));

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "clips" }, steps));

	/* slot A in the session, with a clip file holding middle C on the third beat */
	const std::string saved = test_support::read_file (home.home () + "/clips/clips.praxel");
	const size_t slot = saved.find ("<Trigger index=\"0\"");
	ASSERT_NE (slot, std::string::npos) << "no slot A in the session";
	std::vector<std::string> const mids = files_in (home.home () + "/clips", ".mid");
	bool found = false;
	for (std::string const& m : mids) {
		found = found || note_ons (m) == std::vector<std::pair<uint64_t, int>> { { 2 * 1920, 60 } };
	}
	EXPECT_TRUE (found) << mids.size () << " MIDI files in the session, none with the note drawn";
}

TEST (Journeys, AClipRecordingIntoAnEmptySlotDrawsItsNotesAsTheyCome)
{
	JourneyHome home ("cue-record-midi");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	auto box = [] {
		TriggerPage* p = cue_page ();
		std::vector<TriggerStrip*> const strips = p ? p->shown_strips () : std::vector<TriggerStrip*> ();
		std::shared_ptr<VELMOR::Track> t = strips.empty () ? std::shared_ptr<VELMOR::Track> () : strips.front ()->track ();
		return t ? t->triggerbox () : std::shared_ptr<VELMOR::TriggerBox> ();
	};
	/* the notes the piano roll draws for the recording (none without a view) */
	auto drawn = [] {
		PianorollMidiView* v = cue_page ()->midi_editor ().recording_view ();
		return v ? (int) v->events ().size () : -1;
	};

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "clips"));
		ASSERT_TRUE (add_midi_track_for_cues (u));
		ASSERT_NO_FATAL_FAILURE (show_cues (u));
		/* (the track played by the virtual keyboard, as its input connection would) */
		ASSERT_TRUE (u.gui ([&] {
			std::shared_ptr<VELMOR::TriggerBox> b = box ();
			std::shared_ptr<VELMOR::Track> t = cue_page ()->shown_strips ().front ()->track ();
			VELMOR::Session* s = program_session ();
			if (!b || !s->vkbd_output_port ()) {
				return false;
			}
			t->input ()->disconnect (nullptr);
			return t->input ()->midi (0)->connect (s->vkbd_output_port ()->name ()) == 0;
		}));
		/* the strip's record button, with the page's bottom pane put away
		 * for the room (the strip shows its buttons only when the page has
		 * it), then the pane back */
		auto strip_rec = [] { return on_screen (GTK_WIDGET (cue_page ()->shown_strips ().front ()->cue_record_button ().gobj ())); };
		ASSERT_TRUE (u.click (Look::text ("Btm").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the strip's record button on the screen", [&] { Area const a = u.gui (strip_rec); return a.width > 4 && a.height > 4; }));
		u.click_point (u.gui (strip_rec).centre ());
		ASSERT_TRUE (u.wait_until ("the box record-enabled", [&] { return u.gui ([&] { return box ()->record_enabled () == VELMOR::TriggerBox::Enabled; }); }));
		ASSERT_TRUE (u.click (Look::text ("Btm").in_main_window ()));

		/* slot A, empty, in the piano roll below the grid */
		u.click_point (u.gui ([] { return slot_a_name (); }));
		ASSERT_TRUE (u.wait_until ("the empty piano roll below the grid", [&] {
			return u.gui ([] {
				TriggerPage* p = cue_page ();
				return p->shown_editor () == (CueEditor*) &p->midi_editor () && p->midi_editor ().contents ().get_mapped ()
				       && p->midi_editor ().rec_button ().get_sensitive () && !p->midi_editor ().midi_region ();
			});
		}));
		/* the piano roll's record button: slot A armed */
		u.click_point (u.gui ([] { return on_screen (GTK_WIDGET (cue_page ()->midi_editor ().rec_button ().gobj ())); }).centre ());
		ASSERT_TRUE (u.wait_until ("slot A armed", [&] { return u.gui ([&] { return box ()->trigger (0)->armed (); }); }));
		ASSERT_TRUE (u.menu ({ "Window", "Virtual Keyboard" }));
		std::string const vk = "Virtual MIDI Keyboard";
		ASSERT_TRUE (u.wait_for_window (vk));

		ASSERT_TRUE (u.key ("space"));
		ASSERT_TRUE (u.wait_until ("slot A recording", [&] { return u.gui ([&] { return box ()->record_enabled () == VELMOR::TriggerBox::Recording; }); }, 10000));
		/* "a" and "d": C and E of octave 4 on the keyboard's layout */
		ASSERT_TRUE (u.key ("a", vk));
		ASSERT_TRUE (u.wait_until ("C drawn while recording", [&] { return u.gui (drawn) == 1; }, 5000)) << u.gui (drawn) << " notes drawn";
		ASSERT_TRUE (u.key ("d", vk));
		ASSERT_TRUE (u.wait_until ("E drawn while recording", [&] { return u.gui (drawn) == 2; }, 5000)) << u.gui (drawn) << " notes drawn";
		EXPECT_EQ (u.gui ([&] { return box ()->record_enabled (); }), VELMOR::TriggerBox::Recording) << "drawn only once the recording ended";
		EXPECT_FALSE (u.gui ([&] { return box ()->trigger (0)->has_data (); })) << "slot A had its clip already";
		/* on the screen, where the canvas shows them */
		EXPECT_TRUE (u.gui ([] {
			int shown = 0;
			for (auto const& e : cue_page ()->midi_editor ().recording_view ()->events ()) {
				shown += e.second->item ()->visible () ? 1 : 0;
			}
			return shown;
		}) == 2);
		ASSERT_TRUE (u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/cue-record-midi-live.png"));

		/* stopped: the clip, with both notes */
		ASSERT_TRUE (u.key ("space"));
		ASSERT_TRUE (u.wait_until ("slot A a clip", [&] { return u.gui ([&] { return box ()->trigger (0)->has_data () && !box ()->trigger (0)->armed (); }); }, 10000));
		ASSERT_TRUE (u.wait_until ("the clip in the piano roll", [&] {
			return u.gui ([] { PianorollMidiView* v = cue_page ()->midi_editor ().active_view (); return v && v->events ().size () == 2; });
		}, 10000));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "clips" }, steps));

	std::vector<std::string> const mids = files_in (home.home () + "/clips", ".mid");
	bool found = false;
	for (std::string const& m : mids) {
		std::vector<std::pair<uint64_t, int>> const ons = note_ons (m);
		found = found || (ons.size () == 2 && ons[0].second == 60 && ons[1].second == 64);
	}
	EXPECT_TRUE (found) << mids.size () << " MIDI files in the session, none with C and E";
}

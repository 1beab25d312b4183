/* Notes in the piano roll as a user draws them: a MIDI track, a region
 * drawn on its row with the draw tool, the grab tool and a double click on
 * the region open the piano-roll window on it; a click of the draw tool on
 * its canvas at the second beat on middle C makes a note there; the
 * content tool's key "e", a click on the note and Up move it a semitone;
 * the window is closed with Ctrl+W, the session saved with Ctrl+S: the
 * MIDI file of the region holds the note at that beat and pitch. */

#include <cmath>
#include <sstream>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "temporal/beats.h"

#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/playlist.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "canvas/container.h"

#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "editing/editor/editor.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"
#include "editing/automation/automation_line.h"
#include "editing/automation/control_point.h"
#include "editing/context/selection.h"
#include "canvas/rectangle.h"
#include "velmor/control/automation_list.h"
#include "velmor/control/automation_types.h"
#include "midi/pianoroll.h"
#include "midi/pianoroll_automation_lane.h"
#include "editing/notes/hit.h"
#include "midi/pianoroll_midi_background.h"
#include "midi/pianoroll_midi_view.h"
#include "midi/pianoroll_window.h"

#include "../../common/test_support.h"
#include "editor_steps.h"
#include "journey.h"
#include "midi_steps.h"
#include "sound_file.h"
#include "user.h"

using namespace journey;

TEST (Journeys, DrawANoteInThePianoroll)
{
	JourneyHome home ("pianoroll");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	std::string const told = home.path ("region");
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		/* a region drawn on a MIDI track's row; the grab tool and a double
		 * click on the region */
		Point from;
		ASSERT_TRUE (draw_a_midi_region (u, "Keys", from));
		ASSERT_TRUE (open_in_the_pianoroll (u, Point { from.x + 100, from.y }));
		ASSERT_TRUE (pianoroll_shows (u, "Keys"));

		/* the first whole beat a beat past the region's start, and where that
		 * lies in the region's source */
		long long source_ticks = -1;
		Temporal::timepos_t const beat_2 = u.gui ([&] {
			std::shared_ptr<VELMOR::MidiRegion> r = midi_region_on ("Keys");
			const Temporal::Beats p = r->position ().beats ();
			const Temporal::Beats b (p.get_beats () + (p.get_ticks () ? 2 : 1), 0);
			source_ticks = (b - p + r->start ().beats ()).to_ticks ();
			return Temporal::timepos_t (b);
		});
		/* the piano roll opens with the content tool: a click on empty space
		 * (a fifth above, where the draw tool goes next) draws nothing, as the
		 * one note and one step found after the draw tool's click show */
		Point const empty = u.gui ([&] { return on_pianoroll (beat_2, 67); });
		u.move_pointer (empty);
		u.click_point (empty);
		/* a click of the draw tool, chosen on the toolbar: middle C on a beat */
		ASSERT_TRUE (take_the_pianorolls_draw_tool (u, [] () -> Pianoroll& { return program_editor ()->pianoroll_window ()->pianoroll (); }));
		Point const at = u.gui ([&] { return on_pianoroll (beat_2, 60); });
		ASSERT_GE (at.x, 0);
		u.move_pointer (at);
		u.click_point (at);
		ASSERT_TRUE (u.wait_until ("a note in the region", [&] {
			return u.gui ([] {
				std::shared_ptr<VELMOR::MidiModel> m = midi_region_on ("Keys")->model ();
				return m && m->notes ().size () == 1;
			});
		}));
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/pianoroll-note.png");
		/* the piano roll's own history has the step, the session's not */
		ASSERT_TRUE (u.gui ([] { return program_editor ()->pianoroll_window ()->pianoroll ().undo_history ().undo_depth () == 1; }));

		/* the editor's keys work in the piano roll: "e" the content tool, the
		 * note clicked, Up (a key of the MIDI set) a semitone higher */
		auto only_pitch = [&u] {
			return u.gui ([] {
				std::shared_ptr<VELMOR::MidiModel> m = midi_region_on ("Keys")->model ();
				return m && m->notes ().size () == 1 ? (int) (*m->notes ().begin ())->note () : -1;
			});
		};
		ASSERT_EQ (60, only_pitch ());
		ASSERT_TRUE (u.key ("e", "Pianoroll: "));
		ASSERT_TRUE (u.wait_until ("the content tool", [&] {
			return u.gui ([] { return program_editor ()->pianoroll_window ()->pianoroll ().current_mouse_mode () == Editing::MouseContent; });
		}));
		Point const note = u.gui ([&] { return on_pianoroll (beat_2, 60); });
		u.click_point (Point { note.x + 3, note.y });
		ASSERT_TRUE (u.key ("Up", "Pianoroll: "));
		ASSERT_TRUE (u.wait_until ("the note a semitone up", [&] { return only_pitch () == 61; }));
		EXPECT_EQ (2u, u.gui ([] { return program_editor ()->pianoroll_window ()->pianoroll ().undo_history ().undo_depth (); }));

		/* closed; saved */
		ASSERT_TRUE (u.key ("<Control>w", "Pianoroll: "));
		ASSERT_TRUE (u.wait_for_window_gone ("Pianoroll: "));
		test_support::write_file (told, std::to_string (source_ticks));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));

	long long source_ticks = -1;
	std::istringstream (test_support::read_file (told)) >> source_ticks;
	ASSERT_GE (source_ticks, 0) << "the steps did not get to the note";
	std::vector<std::string> const mids = files_in (home.home () + "/song", ".mid");
	std::vector<std::pair<uint64_t, int>> const notes = last_note_ons (mids);
	/* middle C's semitone above at the beat clicked, in the file's ticks */
	const std::vector<std::pair<uint64_t, int>> want = { { (uint64_t) source_ticks, 61 } };
	EXPECT_EQ (want, notes) << mids.size () << " MIDI files";
}

/* Drum notes in the piano roll: the note-mode button of the piano-roll
 * window switches it to "Percussive"; a click of the draw tool then draws a
 * hit (a note a tick long) that the canvas shows as a hit, and the saved
 * MIDI file holds it at the beat clicked. */
TEST (Journeys, DrawAHitInThePianorollsPercussiveMode)
{
	JourneyHome home ("pianoroll-hits");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	std::string const told = home.path ("region");
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		Point from;
		ASSERT_TRUE (draw_a_midi_region (u, "Keys", from));
		ASSERT_TRUE (open_in_the_pianoroll (u, Point { from.x + 100, from.y }));
		ASSERT_TRUE (pianoroll_shows (u, "Keys"));
		auto roll = [] () -> Pianoroll& { return program_editor ()->pianoroll_window ()->pianoroll (); };
		ASSERT_TRUE (u.gui ([&] { return roll ().note_mode () == VELMOR::Sustained; }));

		ASSERT_TRUE (u.click (Look::tooltip ("Toggle between drum and regular note drawing").in ("Pianoroll: ")));
		ASSERT_TRUE (u.wait_until ("the piano roll in percussive mode", [&] {
			return u.gui ([&] { return roll ().note_mode () == VELMOR::Percussive && roll ().note_mode_button.get_active (); });
		}));
		ASSERT_TRUE (take_the_pianorolls_draw_tool (u, roll));

		long long source_ticks = -1;
		Temporal::timepos_t const beat_2 = u.gui ([&] {
			std::shared_ptr<VELMOR::MidiRegion> r = midi_region_on ("Keys");
			const Temporal::Beats p = r->position ().beats ();
			const Temporal::Beats b (p.get_beats () + (p.get_ticks () ? 2 : 1), 0);
			source_ticks = (b - p + r->start ().beats ()).to_ticks ();
			return Temporal::timepos_t (b);
		});
		Point const at = u.gui ([&] { return on_pianoroll (beat_2, 60); });
		ASSERT_GE (at.x, 0);
		u.move_pointer (at);
		u.click_point (at);
		ASSERT_TRUE (u.wait_until ("a hit in the region", [&] {
			return u.gui ([] {
				std::shared_ptr<VELMOR::MidiModel> m = midi_region_on ("Keys")->model ();
				return m && m->notes ().size () == 1;
			});
		}));
		EXPECT_TRUE (u.gui ([] {
			auto lock = midi_region_on ("Keys")->model ()->read_lock ();
			return (*midi_region_on ("Keys")->model ()->notes ().begin ())->length () == Temporal::Beats::ticks (1);
		})) << "a tick long";
		EXPECT_TRUE (u.gui ([&] {
			PianorollMidiView* v = roll ().active_view ();
			if (!v || v->events ().size () != 1) {
				return false;
			}
			return dynamic_cast<Hit*> (v->events ().begin ()->second) != nullptr;
		})) << "drawn as a hit";
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/pianoroll-hit.png");

		ASSERT_TRUE (u.key ("<Control>w", "Pianoroll: "));
		ASSERT_TRUE (u.wait_for_window_gone ("Pianoroll: "));
		test_support::write_file (told, std::to_string (source_ticks));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));

	long long source_ticks = -1;
	std::istringstream (test_support::read_file (told)) >> source_ticks;
	ASSERT_GE (source_ticks, 0) << "the steps did not get to the hit";
	std::vector<std::string> const mids = files_in (home.home () + "/song", ".mid");
	const std::vector<std::pair<uint64_t, int>> want = { { (uint64_t) source_ticks, 60 } };
	EXPECT_EQ (want, last_note_ons (mids)) << mids.size () << " MIDI files";
}

/* A controller lane's points as a user edits them in the piano roll: the
 * "A" button's "Pressure" gives the lane; three clicks of the draw tool
 * put points on it at beats 2, 3 and 5 of the region; the point at beat 5
 * is dragged up; with the content tool ("e") a band swept over the lane
 * from before beat 2 to past beat 3 selects those two points, which Delete
 * removes (after an Escape has let them go once, drawn unselected again, and
 * the band taken them back). Saved, the region's MIDI file holds the pressure at beat 5,
 * raised, and none at beats 2 and 3. */
TEST (Journeys, DragAndSweepAControllerLanesPointsInThePianoroll)
{
	JourneyHome home ("pianoroll-lane");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	std::string const told = home.path ("ticks");
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		Point from;
		ASSERT_TRUE (draw_a_midi_region (u, "Keys", from));
		ASSERT_TRUE (open_in_the_pianoroll (u, Point { from.x + 100, from.y }));
		ASSERT_TRUE (pianoroll_shows (u, "Keys"));
		auto roll = [] () -> Pianoroll& { return program_editor ()->pianoroll_window ()->pianoroll (); };
		const Noktal::Parameter pressure (VELMOR::MidiChannelPressureAutomation, 0, 0);

		ASSERT_TRUE (u.click (Look::tooltip ("Select visible MIDI automation").in ("Pianoroll: ")));
		ASSERT_TRUE (u.popup_entry ({ "Pressure" }));
		ASSERT_TRUE (u.wait_until ("the pressure lane", [&] {
			return u.gui ([&] { return roll ().automation_lane (pressure) && roll ().active_view () && roll ().active_view ()->automation_line (pressure); });
		}));

		/* the region's first whole beats, and where they lie in its source */
		Temporal::Beats first;
		Temporal::Beats start_in_source;
		u.gui ([&] {
			std::shared_ptr<VELMOR::MidiRegion> r = midi_region_on ("Keys");
			const Temporal::Beats p = r->position ().beats ();
			first = Temporal::Beats (p.get_beats () + (p.get_ticks () ? 1 : 0), 0);
			start_in_source = r->start ().beats () - p;
		});
		auto beat = [&] (int n) { return first + Temporal::Beats (n, 0); };
		/* the screen point of a beat at a height of the lane (1 its top) */
		auto on_lane = [&] (Temporal::Beats const& b, double up) {
			return u.gui ([&] {
				Pianoroll& pr (roll ());
				Pianoroll::AutomationLane* l = pr.automation_lane (pressure);
				VelmorCanvas::Rectangle* band = pr.active_view ()->automation_band (pressure);
				const double y = band->item_to_canvas (VelmorCanvas::Duple (0, l->y () + l->height () * (1 - up))).y;
				const double x = pr.time_to_canvas_x (Temporal::timepos_t (b)) - pr.horizontal_adjustment.get_value ();
				Area const c = on_screen (GTK_WIDGET (pr.get_canvas ()->gobj ()));
				return Point { c.x + (int) x, c.y + (int) y };
			});
		};
		auto points = [&] { return u.gui ([&] { return roll ().active_view ()->automation_line (pressure)->the_list ()->size (); }); };

		ASSERT_TRUE (take_the_pianorolls_draw_tool (u, roll));
		for (int n : { 1, 2, 4 }) {
			const size_t had = points ();
			Point const at = on_lane (beat (n), 0.5);
			u.move_pointer (at);
			u.click_point (at);
			ASSERT_TRUE (u.wait_until ("a point on the lane", [&] { return points () > had; })) << n;
		}
		const size_t drawn = points ();

		/* the point at the region's fifth beat dragged up: the lane under
		 * the pointer shows its points */
		u.move_pointer (on_lane (beat (3), 0.2));
		ASSERT_TRUE (u.wait_until ("the lane's points shown", [&] {
			return u.gui ([&] {
				std::shared_ptr<AutomationLine> line = roll ().active_view ()->automation_line (pressure);
				for (uint32_t i = 0; i < line->npoints (); ++i) {
					ControlPoint* cp = line->nth (i);
					if (cp && cp->model () && line->session_position (cp->model ()->when) == Temporal::timepos_t (beat (4))) {
						return cp->item () && cp->item ()->visible ();
					}
				}
				return false;
			});
		}));
		Point const p5 = u.gui ([&] {
			std::shared_ptr<AutomationLine> line = roll ().active_view ()->automation_line (pressure);
			for (uint32_t i = 0; i < line->npoints (); ++i) {
				ControlPoint* cp = line->nth (i);
				if (cp && cp->model () && line->session_position (cp->model ()->when) == Temporal::timepos_t (beat (4))) {
					/* where the line draws it (its square shows once the pointer is there) */
					const VelmorCanvas::Duple at = line->canvas_group ()->item_to_canvas (VelmorCanvas::Duple (cp->get_x (), cp->get_y ()));
					Area const c = on_screen (GTK_WIDGET (roll ().get_canvas ()->gobj ()));
					return Point { c.x + (int) std::lround (at.x), c.y + (int) std::lround (at.y) };
				}
			}
			return Point { -1, -1 };
		});
		ASSERT_GE (p5.x, 0) << "the point at the fifth beat";
		u.move_pointer (p5);
		ASSERT_TRUE (u.wait_until ("the point under the pointer", [&] {
			return u.gui ([&] {
				Area const c = on_screen (GTK_WIDGET (roll ().get_canvas ()->gobj ()));
				return roll ().control_point_at (p5.x - c.x, p5.y - c.y) != nullptr;
			});
		}));
		u.drag_points (p5, Point { p5.x, p5.y - 25 });
		ASSERT_TRUE (u.wait_until ("the point dragged up", [&] {
			return u.gui ([&] { return roll ().undo_history ().next_undo () == "automation event move"; });
		})) << u.gui ([&] { return roll ().undo_history ().next_undo (); }) << " " << points () << " " << drawn << " at " << p5.x << "," << p5.y;
		EXPECT_EQ (drawn, points ()) << "moved, not drawn";

		/* the content tool; a band over the points at beats 2 and 3 */
		ASSERT_TRUE (u.key ("e", "Pianoroll: "));
		ASSERT_TRUE (u.wait_until ("the content tool", [&] { return u.gui ([&] { return roll ().current_mouse_mode () == Editing::MouseContent; }); }));
		u.drag_points (on_lane (beat (1) - Temporal::Beats (0, 960), 0.97), on_lane (beat (2) + Temporal::Beats (0, 960), 0.03));
		ASSERT_TRUE (u.wait_until ("two points selected", [&] { return u.gui ([&] { return roll ().get_selection ().points.size () == 2; }); }));
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/pianoroll-lane-band.png");
		/* the squares drawn in the selected colour, or not */
		auto squares_selected = [&] () {
			return u.gui ([&] {
				std::shared_ptr<AutomationLine> line = roll ().active_view ()->automation_line (pressure);
				const uint32_t sel = UIConfiguration::instance ().color ("control point selected fill");
				int n = 0;
				for (uint32_t i = 0; i < line->npoints (); ++i) {
					ControlPoint* cp = line->nth (i);
					n += (cp && cp->item () && cp->item ()->fill_color () == sel) ? 1 : 0;
				}
				return n;
			});
		};
		EXPECT_EQ (2, squares_selected ());
		/* Escape (deselect all) lets them go, and they look it */
		ASSERT_TRUE (u.key ("Escape", "Pianoroll: "));
		ASSERT_TRUE (u.wait_until ("no point selected", [&] { return u.gui ([&] { return roll ().get_selection ().points.empty (); }); }));
		EXPECT_TRUE (u.wait_until ("no square in the selected colour", [&] { return squares_selected () == 0; }));
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/pianoroll-lane-escaped.png");
		/* swept again for the Delete */
		u.drag_points (on_lane (beat (1) - Temporal::Beats (0, 960), 0.97), on_lane (beat (2) + Temporal::Beats (0, 960), 0.03));
		ASSERT_TRUE (u.wait_until ("two points selected again", [&] { return u.gui ([&] { return roll ().get_selection ().points.size () == 2; }); }));
		ASSERT_TRUE (u.key ("Delete", "Pianoroll: "));
		ASSERT_TRUE (u.wait_until ("the two points deleted", [&] { return points () == drawn - 2; }));

		test_support::write_file (told, std::to_string ((beat (1) + start_in_source).to_ticks ()) + " " + std::to_string ((beat (2) + start_in_source).to_ticks ()) + " "
		                                    + std::to_string ((beat (4) + start_in_source).to_ticks ()));
		ASSERT_TRUE (u.key ("<Control>w", "Pianoroll: "));
		ASSERT_TRUE (u.wait_for_window_gone ("Pianoroll: "));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));

	long long t2 = -1, t3 = -1, t5 = -1;
	std::istringstream (test_support::read_file (told)) >> t2 >> t3 >> t5;
	ASSERT_GE (t5, 0) << "the steps did not get to the band";
	std::vector<std::pair<uint64_t, int>> pressures;
	for (std::string const& f : files_in (home.home () + "/song", ".mid")) {
		std::vector<std::pair<uint64_t, int>> p = channel_pressures (f);
		if (!p.empty ()) {
			pressures = p;
		}
	}
	ASSERT_FALSE (pressures.empty ()) << "no pressure saved";
	int at5 = -1;
	for (auto const& p : pressures) {
		EXPECT_NE ((uint64_t) t2, p.first) << "swept and deleted";
		EXPECT_NE ((uint64_t) t3, p.first) << "swept and deleted";
		if (p.first == (uint64_t) t5) {
			at5 = p.second;
		}
	}
	EXPECT_GT (at5, 70) << "half up (64) dragged higher";
}

/* A note drawn in the piano roll and held past the canvas's right edge
 * scrolls the view on while the button is held (the "autoscroll-editor"
 * preference is on by default) and stops when it is let go; the note
 * starts where the press was and reaches past what was in view at the
 * press, and the saved MIDI file holds it at the beat pressed. */
TEST (Journeys, ANoteDrawnPastThePianorollsRightEdgeScrollsTheView)
{
	JourneyHome home ("pianoroll-autoscroll");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	std::string const told = home.path ("region");
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		Point from;
		ASSERT_TRUE (draw_a_midi_region (u, "Keys", from));
		ASSERT_TRUE (open_in_the_pianoroll (u, Point { from.x + 100, from.y }));
		ASSERT_TRUE (pianoroll_shows (u, "Keys"));
		auto roll = [] () -> Pianoroll& { return program_editor ()->pianoroll_window ()->pianoroll (); };
		ASSERT_TRUE (take_the_pianorolls_draw_tool (u, roll));

		long long source_ticks = -1;
		Temporal::timepos_t const beat_2 = u.gui ([&] {
			std::shared_ptr<VELMOR::MidiRegion> r = midi_region_on ("Keys");
			const Temporal::Beats p = r->position ().beats ();
			const Temporal::Beats b (p.get_beats () + (p.get_ticks () ? 2 : 1), 0);
			source_ticks = (b - p + r->start ().beats ()).to_ticks ();
			return Temporal::timepos_t (b);
		});
		Point const at = u.gui ([&] { return on_pianoroll (beat_2, 60); });
		ASSERT_GE (at.x, 0);
		/* a few pixels inside the canvas's right edge */
		Point const edge = u.gui ([&] {
			Area const c = on_screen (GTK_WIDGET (roll ().get_canvas ()->gobj ()));
			return Point { c.x + c.width - 3, at.y };
		});
		const samplepos_t left = u.gui ([&] { return roll ().leftmost_sample (); });
		/* the canvas's right edge at the press, where on_pianoroll measures */
		const double right = u.gui ([&] { return roll ().horizontal_adjustment.get_value () + roll ().get_canvas ()->get_allocation ().get_width (); });
		u.move_pointer (at);
		u.press_and_move (at, edge);
		ASSERT_TRUE (u.wait_until ("the piano roll scrolling on", [&] {
			return u.gui ([&] { return roll ().autoscroll_active () && roll ().leftmost_sample () > left + 2 * roll ().samples_per_pixel (); });
		}));
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/pianoroll-autoscroll.png");
		u.release_button ();
		ASSERT_TRUE (u.wait_until ("the scrolling over", [&] { return u.gui ([&] { return !roll ().autoscroll_active (); }); }));
		const samplepos_t stopped = u.gui ([&] { return roll ().leftmost_sample (); });
		ASSERT_TRUE (u.wait_until ("a note in the region", [&] {
			return u.gui ([] {
				std::shared_ptr<VELMOR::MidiModel> m = midi_region_on ("Keys")->model ();
				return m && m->notes ().size () == 1;
			});
		}));
		EXPECT_EQ (stopped, u.gui ([&] { return roll ().leftmost_sample (); })) << "still scrolling after the release";
		/* the note's end past what the view showed at the press */
		const double end = u.gui ([&] {
			std::shared_ptr<VELMOR::MidiRegion> r = midi_region_on ("Keys");
			std::shared_ptr<VELMOR::MidiModel> m = r->model ();
			return roll ().time_to_canvas_x (r->source_beats_to_absolute_time ((*m->notes ().begin ())->end_time ()));
		});
		EXPECT_GT (end, right) << "the note reaches past the first view";

		ASSERT_TRUE (u.key ("<Control>w", "Pianoroll: "));
		ASSERT_TRUE (u.wait_for_window_gone ("Pianoroll: "));
		test_support::write_file (told, std::to_string (source_ticks));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));

	long long source_ticks = -1;
	std::istringstream (test_support::read_file (told)) >> source_ticks;
	ASSERT_GE (source_ticks, 0) << "the steps did not get to the note";
	std::vector<std::string> const mids = files_in (home.home () + "/song", ".mid");
	const std::vector<std::pair<uint64_t, int>> want = { { (uint64_t) source_ticks, 60 } };
	EXPECT_EQ (want, last_note_ons (mids)) << mids.size () << " MIDI files";
}

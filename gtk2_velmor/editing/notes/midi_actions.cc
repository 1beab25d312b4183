/* The editing context's note commands: each action runs a note operation
 * on the note views of the MIDI regions in the selection. */

#include <vector>

#include "zelt/compose.h"

#include "zedor2ezu/menu_groups.h"

#include "program/actions.h"
#include "text/i18n.h"
#include "editing/context/editing_context.h"
#include "editing/midi/midi_region_view.h"
#include "editing/notes/note_diff.h"
#include "editing/notes/midi_view.h"
#include "editing/context/region_selection.h"
#include "editing/context/selection.h"

// Runs one note operation over the selection, which is read when the action fires. With no MIDI
// region selected the list is empty and op is not called. Nothing here opens an undo command, so
// recording the change is left to the operation itself, once per view.
void
EditingContext::midi_action (std::function<void (MidiView&)> const& op)
{
	/* taken first, as a note operation may change the selection it came
	 * from; of several views showing the same notes only the first acts, or
	 * a transposition over two copies of a clip moved its notes twice */
	std::vector<MidiView*> views = midiviews_from_region_selection (get_selection ().regions);
	if (views.size () > 1) {
		views = filter_to_unique_midi_region_views (views);
	}
	// These are plain pointers held for the whole loop, so op must not destroy a view that is
	// still to be visited.
	for (MidiView* mv : views) {
		op (*mv);
	}
}

// Does not go through midi_action, because the additions in several views have to share one undo
// step. The second argument given to each view tells the cases apart: true only between the begin
// and commit below, false where the view works without a command opened here.
void
EditingContext::add_semitone_interval (int semitones)
{
	const std::vector<MidiView*> views = midiviews_from_region_selection (get_selection ().regions);
	if (views.empty ()) {
		return;
	}
	if (views.size () == 1) {
		views.front ()->add_semitone_interval (semitones, false);
		return;
	}
	/* one undo step for them all (nothing is kept when none adds a note) */
	NoteEditHistory history (note_edit_history ());
	// Without a usable history no command can be opened, so the interval is still added, view by
	// view, with the same false as for a single view.
	if (!history.valid ()) {
		for (MidiView* v : views) {
			v->add_semitone_interval (semitones, false);
		}
		return;
	}
	// Has to come before the first call with true. With 7 semitones the step is named "Add note
	// interval of 7 semitones", in the translated wording.
	history.begin_reversible_command (ZELT::string_compose (_("Add note interval of %1 semitones"), semitones));
	for (MidiView* v : views) {
		v->add_semitone_interval (semitones, true);
	}
	history.commit_reversible_command ();
}

// Makes the note actions usable after registration or disable_midi_bindings left them insensitive.
// A null group is passed over, so the call does nothing then. Only notes_group is touched here,
// not chords_group.
void
EditingContext::enable_midi_bindings ()
{
	if (notes_group) {
		notes_group->set_sensitive (true);
	}
}

void
EditingContext::disable_midi_bindings ()
{
	if (notes_group) {
		notes_group->set_sensitive (false);
	}
}

// Builds the Notes action group and fills it, partly by single calls and partly from tables of
// flags. Each action keeps a bare pointer to this context, so the context has to outlive the use
// of the actions it registers.
void
EditingContext::register_midi_actions (Zedor2ezu::Bindings* bindings, std::string const& prefix)
{
	// Created first, since both helpers below register into it. The prefix changes only the
	// group's name, which is plain Notes when the prefix is empty; the action names inside stay
	// the same.
	notes_group = ActionManager::create_action_group (bindings, prefix + X_("Notes"));
	typedef std::function<void (MidiView&)> Op;
	// The action captures op by value, as the parameter is gone by the time it fires. The views
	// are looked up at that moment too, so an action follows the current selection.
	auto note = [this] (char const* name, char const* label, Op op) {
		ActionManager::register_action (notes_group, name, label, [this, op] () { midi_action (op); });
	};
	auto interval = [this] (char const* name, char const* label, int semitones) {
		ActionManager::register_action (notes_group, name, label, [this, semitones] () { add_semitone_interval (semitones); });
	};
	using Temporal::Beats;

	note ("clear-selection", _("Clear Note Selection"), [] (MidiView& v) { v.clear_selection (); });
	note ("invert-selection", _("Invert Note Selection"), [] (MidiView& v) { v.invert_selection (); });
	note ("extend-selection", _("Extend Note Selection"), [] (MidiView& v) { v.extend_selection (); });
	note ("duplicate-selection", _("Duplicate Note Selection"), [] (MidiView& v) { v.duplicate_selection (); });

	interval ("add-interval-m2", _("Add minor 2nd (1 semitone)"), 1);
	interval ("add-interval-M2", _("Add major 2nd (2 semitones)"), 2);
	interval ("add-interval-m3", _("Add minor 3rd (3 semitones)"), 3);
	interval ("add-interval-M3", _("Add major 3rd (4 semitones)"), 4);
	interval ("add-interval-P4", _("Add perfect 4th (5 semitones)"), 5);
	interval ("add-interval-A4", _("Add tritone (6 semitones)"), 6);
	interval ("add-interval-P5", _("Add perfect 5th (7 semitones)"), 7);
	interval ("add-interval-m6", _("Add minor 6th (8 semitones)"), 8);
	interval ("add-interval-M6", _("Add major 6th (9 semitones)"), 9);
	interval ("add-interval-M7", _("Add minor 7th (10 semitones)"), 10);
	interval ("add-interval-m7", _("Add major 7th (11 semitones)"), 11);
	interval ("add-interval-P8", _("Add octave (12 semitones)"), 12);

	// One row per length command. In every row exactly one of start and end is set, naming the
	// edge that moves.
	struct Length {
		char const* name;
		char const* label;
		// The flag shorter speaks of the note's length, not of the direction in time: moving a
		// start earlier lengthens the note and has false, moving an end earlier shortens it and
		// has true.
		bool fine, shorter, start, end;
	};
	// N_ only marks a label for translation; the lookup itself is done by _ in the loop below, as
	// the static table is filled just once.
	static const Length lengths[] = {
		{ "move-starts-earlier-fine", N_("Move Note Start Earlier (fine)"), true, false, true, false },
		{ "move-starts-earlier", N_("Move Note Start Earlier"), false, false, true, false },
		{ "move-ends-later-fine", N_("Move Note Ends Later (fine)"), true, false, false, true },
		{ "move-ends-later", N_("Move Note Ends Later"), false, false, false, true },
		{ "move-starts-later-fine", N_("Move Note Start Later (fine)"), true, true, true, false },
		{ "move-starts-later", N_("Move Note Start Later"), false, true, true, false },
		{ "move-ends-earlier-fine", N_("Move Note Ends Earlier (fine)"), true, true, false, true },
		{ "move-ends-earlier", N_("Move Note Ends Earlier"), false, true, false, true },
	};
	for (Length const& l : lengths) {
		// The closure keeps its own copy of the row; a reference to c would dangle once this pass
		// of the loop is over.
		const Length c = l;
		note (l.name, _(l.label), [c] (MidiView& v) { v.change_note_lengths (c.fine, c.shorter, Beats (), c.start, c.end); });
	}

	// An alt- action runs the same operation as its plain twin under a second name, so a change to
	// one has to be made to the other too.
	note ("select-all", _("Select All"), [] (MidiView& v) { v.select_all_notes (); });
	note ("alt-select-all", _("Select All (alternate)"), [] (MidiView& v) { v.select_all_notes (); });
	note ("select-next", _("Select Next"), [] (MidiView& v) { v.goto_next_note (false); });
	note ("alt-select-next", _("Select Next (alternate)"), [] (MidiView& v) { v.goto_next_note (false); });
	note ("select-previous", _("Select Previous"), [] (MidiView& v) { v.goto_previous_note (false); });
	note ("alt-select-previous", _("Select Previous (alternate)"), [] (MidiView& v) { v.goto_previous_note (false); });
	note ("add-select-next", _("Add Next to Selection"), [] (MidiView& v) { v.goto_next_note (true); });
	note ("alt-add-select-next", _("Add Next to Selection (alternate)"), [] (MidiView& v) { v.goto_next_note (true); });
	note ("add-select-previous", _("Add Previous to Selection"), [] (MidiView& v) { v.goto_previous_note (true); });
	note ("alt-add-select-previous", _("Add Previous to Selection (alternate)"), [] (MidiView& v) { v.goto_previous_note (true); });

	struct Velocity {
		char const* name;
		char const* label;
		// Rows are filled by position, and swapping two of these flags would still compile, so a
		// change of order here has to be carried into the table.
		bool up, fine, smush, together;
	};
	// The 16 rows cover every combination of the four flags. For example,
	// increase-velocity-fine-together ends up as change_velocities (true, true, false, true).
	static const Velocity velocities[] = {
		{ "increase-velocity", N_("Increase Velocity"), true, false, false, false },
		{ "increase-velocity-fine", N_("Increase Velocity (fine)"), true, true, false, false },
		{ "increase-velocity-smush", N_("Increase Velocity (allow mush)"), true, false, true, false },
		{ "increase-velocity-together", N_("Increase Velocity (non-relative)"), true, false, false, true },
		{ "increase-velocity-fine-smush", N_("Increase Velocity (fine, allow mush)"), true, true, true, false },
		{ "increase-velocity-fine-together", N_("Increase Velocity (fine, non-relative)"), true, true, false, true },
		{ "increase-velocity-smush-together", N_("Increase Velocity (maintain ratios, allow mush)"), true, false, true, true },
		{ "increase-velocity-fine-smush-together", N_("Increase Velocity (fine, allow mush, non-relative)"), true, true, true, true },
		{ "decrease-velocity", N_("Decrease Velocity"), false, false, false, false },
		{ "decrease-velocity-fine", N_("Decrease Velocity (fine)"), false, true, false, false },
		{ "decrease-velocity-smush", N_("Decrease Velocity (allow mush)"), false, false, true, false },
		{ "decrease-velocity-together", N_("Decrease Velocity (non-relative)"), false, false, false, true },
		{ "decrease-velocity-fine-smush", N_("Decrease Velocity (fine, allow mush)"), false, true, true, false },
		{ "decrease-velocity-fine-together", N_("Decrease Velocity (fine, non-relative)"), false, true, false, true },
		{ "decrease-velocity-smush-together", N_("Decrease Velocity (maintain ratios, allow mush)"), false, false, true, true },
		{ "decrease-velocity-fine-smush-together", N_("Decrease Velocity (fine, allow mush, non-relative)"), false, true, true, true },
	};
	for (Velocity const& vel : velocities) {
		const Velocity c = vel;
		note (vel.name, _(vel.label), [c] (MidiView& v) { v.change_velocities (c.up, c.fine, c.smush, c.together); });
	}

	note ("duplicate-notes", _("Duplicate Notes"), [] (MidiView& v) { v._duplicate_notes (1); });
	note ("multi-duplicate-notes", _("Multi-Duplicate Notes"), [] (MidiView& v) { v.multi_duplicate_notes (); });

	struct Transpose {
		char const* name;
		char const* label;
		bool up, fine, smush;
	};
	/* the two "semitone, allow mush" commands move by an octave, as their octave twins */
	static const Transpose transposes[] = {
		{ "transpose-up-octave", N_("Transpose Up (octave)"), true, false, false },
		{ "transpose-up-octave-smush", N_("Transpose Up (octave, allow mush)"), true, false, true },
		{ "transpose-up-semitone", N_("Transpose Up (semitone)"), true, true, false },
		{ "transpose-up-semitone-smush", N_("Transpose Up (semitone, allow mush)"), true, false, true },
		{ "transpose-down-octave", N_("Transpose Down (octave)"), false, false, false },
		{ "transpose-down-octave-smush", N_("Transpose Down (octave, allow mush)"), false, false, true },
		{ "transpose-down-semitone", N_("Transpose Down (semitone)"), false, true, false },
		{ "transpose-down-semitone-smush", N_("Transpose Down (semitone, allow mush)"), false, false, true },
	};
	for (Transpose const& t : transposes) {
		const Transpose c = t;
		note (t.name, _(t.label), [c] (MidiView& v) { v.transpose (c.up, c.fine, c.smush); });
	}

	// The first argument is true for later, the second true for a quarter of the grid, so (false,
	// true) is a quarter grid earlier.
	note ("nudge-later", _("Nudge Notes Later (grid)"), [] (MidiView& v) { v.nudge_notes (true, false); });
	note ("nudge-later-fine", _("Nudge Notes Later (1/4 grid)"), [] (MidiView& v) { v.nudge_notes (true, true); });
	note ("nudge-earlier", _("Nudge Notes Earlier (grid)"), [] (MidiView& v) { v.nudge_notes (false, false); });
	note ("nudge-earlier-fine", _("Nudge Notes Earlier (1/4 grid)"), [] (MidiView& v) { v.nudge_notes (false, true); });
	note ("split-notes-grid", _("Split Selected Notes on grid boundaries"), [] (MidiView& v) { v.split_notes_grid (); });
	note ("split-notes-more", _("Split Selected Notes into more pieces"), [] (MidiView& v) { v.split_notes_more (); });
	note ("split-notes-less", _("Split Selected Notes into less pieces"), [] (MidiView& v) { v.split_notes_less (); });
	note ("join-notes", _("Join Selected Notes"), [] (MidiView& v) { v.join_notes (); });
	note ("strum-forward", _("Strum Notes Forward"), [] (MidiView& v) { v.strum_notes_forward (); });
	note ("strum-backward", _("Strum Notes Backward"), [] (MidiView& v) { v.strum_notes_backward (); });
	note ("edit-channels", _("Edit Note Channels"), [] (MidiView& v) { v.channel_edit (); });
	note ("edit-velocities", _("Edit Note Velocities"), [] (MidiView& v) { v.velocity_edit (); });
	note ("quantize-selected-notes", _("Quantize Selected Notes"), [] (MidiView& v) { v.quantize_selected_notes (); });

	/* usable only where they apply */
	notes_group->set_sensitive (false);

	register_chord_actions (bindings, prefix);
	/* a private copy stays out of the menus (see register_common_actions) */
	if (!prefix.empty () && !serves_shared_actions ()) {
		// Reached only with a prefix and when this context does not serve the shared actions; with
		// an empty prefix this step is skipped for both groups.
		ActionManager::keep_out_of_menus (notes_group);
		ActionManager::keep_out_of_menus (chords_group);
	}
}

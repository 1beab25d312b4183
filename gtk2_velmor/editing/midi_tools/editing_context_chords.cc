/* The chord a note-drawing tool adds with each new note: the program's list
 * of chord names and the "Chords" radio actions that choose one of them. */

#include <cstdio>

#include "zedor2ezu/actions.h"

#include "program/actions.h"
#include "text/i18n.h"
#include "editing/context/editing_context.h"

/* the repeated names are entries of their own: each has its own action */
std::vector<std::string> EditingContext::_chord_name_list = {
	"maj", "min", "sus4", "sus2", "dim", "aug", "maj7", "7", "min7", "min6", "min7b5", "dim7", "sus2/7", "sus4/7",
	"maj7#5", "dom9", "9", "min9", "add9", "min/9", "maj6", "min6", "maj6/9", "sus2/7", "sus4/7", "gtr5maj", "gtr5min",
};

ZELT::Signal<void ()> EditingContext::ChordsChanged;

void
EditingContext::change_chord_list (size_t index, std::string const& name)
{
	if (index >= _chord_name_list.size ()) {
		return;
	}
	_chord_name_list[index] = name;
	ChordsChanged ();
}

void
EditingContext::draw_chord_chosen (int index)
{
	if (index < 0) {
		_current_chord.clear ();
		return;
	}
	Glib::RefPtr<Gtk::RadioAction> act = draw_chord_action (index);
	/* deactivations are ignored: the action that becomes active says */
	if (!act || !act->get_active () || (size_t) index >= _chord_name_list.size ()) {
		return;
	}
	_current_chord = _chord_name_list[index];
	instant_save ();
}

void
EditingContext::chord_list_changed ()
{
	/* the entry whose action is on may have been given another chord */
	for (size_t k = 0; k < chord_actions.size () && k < _chord_name_list.size (); ++k) {
		if (chord_actions[k] && chord_actions[k]->get_active ()) {
			if (_current_chord != _chord_name_list[k]) {
				_current_chord = _chord_name_list[k];
				instant_save ();
			}
			return;
		}
	}
}

Glib::RefPtr<Gtk::RadioAction>
EditingContext::draw_chord_action (int index) const
{
	if (index < 0 || (size_t) index >= chord_actions.size ()) {
		return Glib::RefPtr<Gtk::RadioAction> ();
	}
	return chord_actions[index];
}

void
EditingContext::register_chord_actions (Zedor2ezu::Bindings* bindings, std::string const& prefix)
{
	chords_group = ActionManager::create_action_group (bindings, prefix + X_("Chords"));
	ChordsChanged.connect_same_thread (_chord_list_connection, [this] () { chord_list_changed (); });
	chord_actions.resize (n_chord_actions);
	Gtk::RadioAction::Group group;
	/* the handler runs on activation and deactivation; only turning "No
	 * Chord" on drops the chord */
	no_draw_chord_action = ActionManager::register_radio_action (chords_group, group, X_("no-draw-chord"), _("No Chord"), [this] () {
		if (no_draw_chord_action && no_draw_chord_action->get_active ()) {
			draw_chord_chosen (-1);
		}
	});
	for (int k = 0; k < n_chord_actions; ++k) {
		char name[32];
		char label[32];
		snprintf (name, sizeof (name), "draw-chord-%d", k);
		snprintf (label, sizeof (label), "Draw Chord #%d", k + 1);
		chord_actions[k] = ActionManager::register_radio_action (chords_group, group, name, label, [this, k] () { draw_chord_chosen (k); });
	}
}

#pragma once

/* The properties of the selected notes of one MIDI view: channel, pitch,
 * velocity, start and length. A property on which the notes agree is shown
 * and applied as that of a single note; one on which they disagree is
 * applied only when its "Set selected notes to this ..." button is ticked.
 * The owner shows the dialog (not modal), calls `done` with the response and
 * deletes it; the notes are changed as one undo step "edit note". */

#include <set>
#include <vector>

#include <gtkmm/adjustment.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/spinbutton.h>

#include "noktal/types.h"

#include "windows/velmor_dialog.h"
#include "shared_widgets/audio_clock.h"

class MidiView;
class NoteBase;

// Made with new by the editing context's edit_notes (one per request); GUI
// thread only. Nothing reaches the notes before done () is called with the
// accept response.
class EditNoteDialog : public VelmorDialog
{
public:
	/* `notes` must not be empty; the first is an arbitrary one of them, from
	 * which the dialog takes its initial values */
	EditNoteDialog (Gtk::Window* parent, MidiView* view, std::set<NoteBase*> const& notes);
	// Stops listening for the view's destruction if the view is still alive.
	~EditNoteDialog () override;

	/* applies the dialog on the accept response; any other does nothing */
	// Nothing is done once the view is gone or none of the notes is drawn any more.
	// Only properties that really change are written; when none does the note
	// diff is abandoned, so no empty undo step is left. The edited notes are
	// selected again afterwards.
	void done (int response);

	// The widgets, for tests. Channels are shown from 1 to 16.
	Gtk::SpinButton& channel_spinner () { return _channel; }
	Gtk::SpinButton& pitch_spinner () { return _pitch; }
	Gtk::SpinButton& velocity_spinner () { return _velocity; }
	AudioClock& time_clock () { return _time_clock; }
	AudioClock& length_clock () { return _length_clock; }
	// The "Set selected notes to this ..." buttons: insensitive where the notes
	// agree, in which case the property is always applied.
	Gtk::CheckButton& channel_all () { return _channel_all; }
	Gtk::CheckButton& pitch_all () { return _pitch_all; }
	Gtk::CheckButton& velocity_all () { return _velocity_all; }
	Gtk::CheckButton& time_all () { return _time_all; }
	Gtk::CheckButton& length_all () { return _length_all; }

private:
	// The view's destroy notification: clears _view so `done` does nothing.
	static void* view_gone (void*);
	/* the notes still drawn, found again by their ids: a note's item may
	 * have been redrawn while the dialog was open */
	std::vector<NoteBase*> current_notes () const;

	MidiView* _view; /* null once the view is destroyed */
	std::set<NoteBase*> _notes;
	std::vector<Noktal::event_id_t> _ids; /* of _notes, in their order */
	Gtk::Adjustment _channel_adjustment;
	Gtk::SpinButton _channel;
	Gtk::CheckButton _channel_all;
	Gtk::Adjustment _pitch_adjustment;
	Gtk::SpinButton _pitch;
	Gtk::CheckButton _pitch_all;
	Gtk::Adjustment _velocity_adjustment;
	Gtk::SpinButton _velocity;
	Gtk::CheckButton _velocity_all;
	AudioClock _time_clock;
	Gtk::CheckButton _time_all;
	AudioClock _length_clock;
	Gtk::CheckButton _length_all;
};

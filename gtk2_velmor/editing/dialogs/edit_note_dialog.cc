/*
 * Shows five note properties with a button each, and writes the accepted values back to the notes
 * as one note diff. The constructor fills the widgets from one note, enables a button where the
 * notes differ, and keeps the notes' ids. When the dialog is accepted, done looks the notes up
 * again by id, changes those whose value differs, and applies or abandons the diff. The view may
 * be destroyed in the meantime, so its destroy notification clears the pointer that done and the
 * destructor test.
 */
#include "editing/dialogs/edit_note_dialog.h"

#include <list>

#include <gtkmm/label.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "noktal/note.h"
#include "temporal/timeline.h"
#include "velmor/media/midi_region.h"

#include "zedor2ezu/utils.h"

#include "text/i18n.h"
#include "editing/context/editing_context.h"
#include "editing/notes/midi_view.h"
#include "editing/notes/note_base.h"

using Temporal::Beats;
using Temporal::timecnt_t;
using Temporal::timepos_t;

namespace {

// Note times count from the start of the source, while the time clock shows a position on the
// timeline; this is the offset between them, used in both directions. With the source at beat 16,
// a note at 2 is shown at 18, and entering 19 stores 3. Without a region the offset is zero in
// beat time.
Temporal::timepos_t
source_position_of (MidiView const& v)
{
	std::shared_ptr<VELMOR::MidiRegion> r = v.midi_region ();
	return r ? r->source_position () : timepos_t (Temporal::BeatTime);
}

} // namespace

EditNoteDialog::EditNoteDialog (Gtk::Window* parent, MidiView* view, std::set<NoteBase*> const& notes)
	: VelmorDialog (_("Note"), false, false)
	, _view (view)
	, _notes (notes)
	, _channel_adjustment (1, 1, 16, 1, 2, 0)
	, _channel (_channel_adjustment, 0, 0)
	, _channel_all (_("Set selected notes to this channel"), false)
	, _pitch_adjustment (60, 0, 127, 1, 10, 0)
	, _pitch (_pitch_adjustment, 0, 0)
	, _pitch_all (_("Set selected notes to this pitch"), false)
	, _velocity_adjustment (100, 0, 127, 1, 10, 0)
	, _velocity (_velocity_adjustment, 0, 0)
	, _velocity_all (_("Set selected notes to this velocity"), false)
	, _time_clock (X_("notetime"), true, "", true, false, false, false, false)
	, _time_all (_("Set selected notes to this time"), false)
	, _length_clock (X_("notelength"), true, "", true, false, true, false, false)
	, _length_all (_("Set selected notes to this length"), false)
{
	if (parent) {
		set_transient_for (*parent);
		set_position (Gtk::WIN_POS_CENTER_ON_PARENT);
	}

	Gtk::Table* t = Gtk::manage (new Gtk::Table (5, 3, false));
	t->set_row_spacings (6);
	t->set_col_spacings (6);
	const Gtk::AttachOptions ef = Gtk::EXPAND | Gtk::FILL;
	struct Row {
		char const* label;
		Gtk::Widget* value;
		Gtk::CheckButton* all;
	};
	const Row rows[] = {
		{ _("Channel"), &_channel, &_channel_all },
		{ _("Pitch"), &_pitch, &_pitch_all },
		{ _("Velocity"), &_velocity, &_velocity_all },
		{ _("Time"), &_time_clock, &_time_all },
		{ _("Length"), &_length_clock, &_length_all },
	};
	int r = 0;
	for (Row const& row : rows) {
		t->attach (*Zedor2ezu::left_aligned_label (row.label), 0, 1, r, r + 1, ef, ef, 0, 0);
		t->attach (*row.value, 1, 2, r, r + 1, ef, ef, 0, 0);
		t->attach (*row.all, 2, 3, r, r + 1, ef, ef, 0, 0);
		++r;
	}

	NoteBase* first = _notes.empty () ? nullptr : *_notes.begin ();
	VELMOR::Session* s = _view ? _view->editing_context ().session () : nullptr;
	_time_clock.set_session (s);
	_time_clock.set_mode (AudioClock::BBT);
	_length_clock.set_session (s);
	_length_clock.set_mode (AudioClock::BBT);

	if (first && _view) {
		MidiView::NoteType const& n = *first->note ();
		// Notes store channels from 0, the spinner counts from 1: a stored 9 shows as 10, and done
		// subtracts the 1 again.
		_channel.set_value (n.channel () + 1);
		_pitch.set_value (n.note ());
		_velocity.set_value (n.velocity ());
		_time_clock.set (source_position_of (*_view) + timecnt_t (n.time ()), true);
		_length_clock.set_duration (timecnt_t (n.length (), timepos_t (Beats ())), true);
	}

	/* a button is offered only where the notes disagree */
	for (Gtk::CheckButton* b : { &_channel_all, &_pitch_all, &_velocity_all, &_time_all, &_length_all }) {
		// All buttons start disabled and the loop below only enables them, so a single note leaves
		// all five disabled and each property is applied directly.
		b->set_sensitive (false);
	}
	if (first) {
		MidiView::NoteType const& f = *first->note ();
		for (NoteBase* nb : _notes) {
			MidiView::NoteType const& n = *nb->note ();
			if (n.channel () != f.channel ()) {
				_channel_all.set_sensitive (true);
			}
			if (n.note () != f.note ()) {
				_pitch_all.set_sensitive (true);
			}
			if (n.velocity () != f.velocity ()) {
				_velocity_all.set_sensitive (true);
			}
			if (n.time () != f.time ()) {
				_time_all.set_sensitive (true);
			}
			if (n.length () != f.length ()) {
				_length_all.set_sensitive (true);
			}
		}
	}

	for (NoteBase* nb : _notes) {
		// Only the ids are used after construction, because the NoteBase pointers may no longer be
		// valid when done runs.
		_ids.push_back (nb->note ()->id ());
	}
	if (_view) {
		/* a view deleted while the dialog is open (its region removed)
		 * leaves nothing to apply */
		_view->add_destroy_notify_callback (this, &EditNoteDialog::view_gone);
	}

	get_vbox ()->pack_start (*t, true, true);
	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (Gtk::Stock::APPLY, Gtk::RESPONSE_ACCEPT);
	set_default_response (Gtk::RESPONSE_ACCEPT);
	show_all_children ();
}

EditNoteDialog::~EditNoteDialog ()
{
	// Unregisters the callback, which would otherwise be called with a pointer to a deleted
	// dialog.
	if (_view) {
		_view->remove_destroy_notify_callback (this);
	}
}

void*
EditNoteDialog::view_gone (void* data)
{
	// The data is the dialog that registered itself in the constructor.
	static_cast<EditNoteDialog*> (data)->_view = nullptr;
	return nullptr;
}

std::vector<NoteBase*>
EditNoteDialog::current_notes () const
{
	std::vector<NoteBase*> notes;
	for (Noktal::event_id_t id : _ids) {
		// A note that is no longer drawn is skipped, so the result can be shorter than the ids or
		// empty. The view is used unchecked here, so the caller must have tested it.
		if (NoteBase* nb = _view->find_canvas_note (id)) {
			notes.push_back (nb);
		}
	}
	return notes;
}

void
EditNoteDialog::done (int response)
{
	if (response != Gtk::RESPONSE_ACCEPT || !_view) {
		return;
	}
	const std::vector<NoteBase*> notes = current_notes ();
	if (notes.empty ()) {
		return;
	}
	// Takes in text typed into a spinner but not yet committed, which reading the value alone
	// would miss.
	_channel.update ();
	_pitch.update ();
	_velocity.update ();

	// From here on the diff is open, and each path below ends it by applying or abandoning it.
	_view->start_note_diff_command (X_("edit note"), true);

	/* a property is applied where the notes agreed on it, or where its
	 * button is ticked */
	auto applies = [] (Gtk::CheckButton const& b) { return !b.is_sensitive () || b.get_active (); };
	bool changed = false;

	// For notes with pitches 60 and 64 and a common velocity of 100, the pitch button is enabled:
	// left unticked, both keep their pitch. The velocity button is disabled, so entering 90
	// changes both notes.
	if (applies (_channel_all)) {
		const int c = _channel.get_value_as_int ();
		for (NoteBase* nb : notes) {
			if (nb->note ()->channel () + 1 != c) {
				_view->change_note_channel (nb, (int8_t) (c - 1));
				changed = true;
			}
		}
	}
	if (applies (_pitch_all)) {
		const int p = _pitch.get_value_as_int ();
		for (NoteBase* nb : notes) {
			if (nb->note ()->note () != p) {
				_view->change_note_note (nb, (int8_t) p);
				changed = true;
			}
		}
	}
	if (applies (_velocity_all)) {
		const int v = _velocity.get_value_as_int ();
		for (NoteBase* nb : notes) {
			if (nb->note ()->velocity () != v) {
				_view->change_note_velocity (nb, (int8_t) v);
				changed = true;
			}
		}
	}
	// Converts the clock's timeline position back to beats from the source start, the unit in
	// which notes store their time.
	const Beats start = source_position_of (*_view).distance (_time_clock.last_when ()).beats ();
	if (applies (_time_all)) {
		for (NoteBase* nb : notes) {
			if (nb->note ()->time () != start) {
				_view->change_note_time (nb, start);
				changed = true;
			}
		}
	}
	if (applies (_length_all)) {
		// Measured from position zero, the same origin with which the constructor set the clock.
		const Beats length = _length_clock.current_duration (timepos_t ()).beats ();
		for (NoteBase* nb : notes) {
			if (nb->note ()->length () != length) {
				_view->change_note_length (nb, length);
				changed = true;
			}
		}
	}

	/* the ids before the command is applied: the views of changed notes
	 * are redrawn */
	std::list<Noktal::event_id_t> ids;
	for (NoteBase* nb : notes) {
		ids.push_back (nb->note ()->id ());
	}

	if (changed) {
		_view->apply_note_diff (false, false);
	} else {
		// Every note already had the entered values, so the open diff is dropped.
		_view->abort_note_diff ();
	}
	_view->select_notes (ids, true);
}

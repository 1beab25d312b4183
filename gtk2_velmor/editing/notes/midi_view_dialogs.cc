/* The note view's dialogs: the channel and velocity of the selected notes,
 * the patch change of a flag, and the region's note list window. */

#include <glibmm/main.h>
#include <gtkmm/stock.h>

#include "velmor/media/midi_region.h"
#include "velmor/mixer/instrument_info.h"
#include "velmor/mixer/track.h"

#include "text/i18n.h"
#include "zelt/failed_constructor.h"

#include "editing/midi_tools/midi_channel_selector.h"
#include "editing/midi_tools/midi_list_editor.h"
#include "editing/midi_tools/midi_velocity_dialog.h"
#include "editing/context/editing_context.h"
#include "editing/notes/midi_view.h"
#include "editing/notes/note_base.h"
#include "editing/notes/patch_change.h"
#include "editing/midi_tools/patch_change_dialog.h"

namespace {

/* the selection's first note in time (then by pitch): what the dialogs start from */
NoteBase*
first_selected (std::set<NoteBase*> const& sel)
{
	NoteBase* first = 0;
	for (NoteBase* n : sel) {
		// Ties in time go to the lower pitch: of notes 60 and 64 on the same beat, 60 wins, in
		// whatever order the pointer-keyed set walks them.
		if (!first || n->note ()->time () < first->note ()->time () ||
		    (n->note ()->time () == first->note ()->time () && n->note ()->note () < first->note ()->note ())) {
			first = n;
		}
	}
	return first;
}

} // namespace

void
MidiView::channel_edit ()
{
	NoteBase* first = first_selected (_selection);
	if (!first) {
		return;
	}
	MidiChannelDialog d (first->note ()->channel () & 0xf);
	if (d.run () != Gtk::RESPONSE_OK) {
		return;
	}
	const uint8_t ch = d.active_channel ();
	// Cancelling has already returned, so a diff is opened only once there is a value to write.
	start_note_diff_command (_("channel edit"));
	for (NoteBase* n : _selection) {
		note_diff_add_change (n, VELMOR::MidiModel::NoteDiffCommand::Channel, ch);
	}
	apply_note_diff ();
	/* a view of one channel goes where the notes went */
	if (_visible_channel >= 0 && _visible_channel != ch) {
		set_visible_channel (ch, false);
	}
}

void
MidiView::show_list_editor ()
{
	if (!_midi_track || !_midi_region) {
		return;
	}
	// The window is built on first use and kept, so later calls just raise it. If the constructor
	// throws, _list_editor stays null and the next call tries again.
	if (!_list_editor) {
		try {
			_list_editor = new MidiListEditor (_editing_context.session (), _midi_region, _midi_track);
		} catch (failed_constructor const&) {
			return;
		}
	}
	_list_editor->present ();
}

void
MidiView::velocity_edit ()
{
	NoteBase* first = first_selected (_selection);
	if (!first) {
		return;
	}
	MidiVelocityDialog d (first->note ()->velocity ());
	if (d.run () != Gtk::RESPONSE_OK) {
		return;
	}
	const uint8_t vel = d.velocity ();
	start_note_diff_command (_("velocity edit"));
	for (NoteBase* n : _selection) {
		note_diff_add_change (n, VELMOR::MidiModel::NoteDiffCommand::Velocity, vel);
	}
	apply_note_diff ();
}

void
MidiView::edit_patch_change (PatchChange* pc)
{
	if (!pc || !_midi_region || !_midi_track) {
		return;
	}
	/* the flag goes when the patch change is changed or deleted: keep its patch */
	std::shared_ptr<Noktal::PatchChange<TimeType>> old = pc->patch ();
	PatchChangeDialog d (_editing_context.session (), *old, _midi_track->instrument_info (), Gtk::StockID (Gtk::Stock::APPLY), true, true,
	                     std::static_pointer_cast<VELMOR::Region> (_midi_region));
	const int r = d.run ();
	switch (r) {
	case Gtk::RESPONSE_ACCEPT:
		change_patch_change (old, d.patch ());
		break;
	// Reject is the dialog's delete answer; closing or cancelling lands in default and changes
	// nothing.
	case Gtk::RESPONSE_REJECT:
		delete_patch_change (pc);
		break;
	default:
		break;
	}
}

// Puts the dialog off until the main loop is idle, so the caller returns before run () blocks.
void
MidiView::edit_patch_change_later (std::shared_ptr<Noktal::PatchChange<TimeType>> const& p)
{
	// Only a weak pointer waits in the queue: if the patch change is gone by then, lock () gives
	// null and nothing opens.
	std::weak_ptr<Noktal::PatchChange<TimeType>> wp (p);
	// track_obj ties the slot to this view, so destroying the view drops the pending call instead
	// of leaving it with a dangling this.
	Glib::signal_idle ().connect (sigc::track_obj ([this, wp] () {
		if (std::shared_ptr<Noktal::PatchChange<TimeType>> p = wp.lock ()) {
			// This shared pointer keeps the flag alive while the dialog runs.
			if (std::shared_ptr<PatchChange> pc = find_canvas_patch_change (p)) {
				edit_patch_change (pc.get ());
			}
		}
		// False makes the idle call run once; true would open the dialog again and again.
		return false;
	}, *this));
}

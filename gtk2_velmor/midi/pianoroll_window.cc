/*
 * Puts a Pianoroll in a top-level window and forwards the region calls to it, swapping the
 * arguments from track, region to region, track. The session is set before the contents are packed
 * and shown. Only set_region() changes the title afterwards.
 */
#include "zelt/compose.h"

#include "velmor/media/midi_region.h"
#include "velmor/mixer/track.h"

#include "text/i18n.h"

#include "midi/pianoroll.h"
#include "midi/pianoroll_window.h"

PianorollWindow::PianorollWindow (std::string const& name, VELMOR::Session& s)
	: VelmorWindow (ZELT::string_compose (X_("%1 - %2"), PROGRAM_NAME, name))
	, _box (false, 0)
	, _pianoroll (new Pianoroll (name, true, false, false))
{
	_pianoroll->set_session (&s);
	set_default_size (1270, 700);
	_box.pack_start (_pianoroll->contents (), true, true, 0);
	// Only the contents and the box are shown here; the window itself stays hidden until its user
	// shows it.
	_pianoroll->contents ().show_all ();
	add (_box);
	_box.show ();
}

PianorollWindow::~PianorollWindow ()
{
}

void
PianorollWindow::set_show_source (bool yn)
{
	_pianoroll->set_show_source (yn);
}

void
PianorollWindow::add_region (std::shared_ptr<VELMOR::MidiTrack> t, std::shared_ptr<VELMOR::MidiRegion> r)
{
	_pianoroll->add_region (r, t);
}

void
PianorollWindow::set_region (std::shared_ptr<VELMOR::MidiTrack> t, std::shared_ptr<VELMOR::MidiRegion> r)
{
	// Without a region the track is ignored and the title loses its region name.
	if (!r) {
		_pianoroll->remove_regions ();
		set_title (ZELT::string_compose (_("%1 Pianoroll"), PROGRAM_NAME));
		return;
	}
	// Added before it is made the edited one, so that set_region() is given a region the piano
	// roll already holds.
	_pianoroll->add_region (r, t);
	_pianoroll->set_region (r);
	set_title (ZELT::string_compose (_("%1 Pianoroll: %2"), PROGRAM_NAME, r->name ()));
}

void
PianorollWindow::replace_region (std::shared_ptr<VELMOR::MidiTrack> t, std::shared_ptr<VELMOR::MidiRegion> r)
{
	_pianoroll->replace_region (r, t);
}

void
PianorollWindow::remove_regions ()
{
	_pianoroll->remove_regions ();
}

bool
PianorollWindow::on_key_press_event (GdkEventKey* ev)
{
	/* the piano roll's own commands (undo, delete, tools) first */
	if (_pianoroll->key_press (ev)) {
		return true;
	}
	return VelmorWindow::on_key_press_event (ev);
}

bool
PianorollWindow::on_delete_event (GdkEventAny*)
{
	hide ();
	// True stops GTK's default handling, which would destroy the window along with its widgets.
	return true;
}

/*
 * Keeps one lollipop for each note of the view and hands presses on them, or on the lane's base,
 * to the editing context. After a change of notes, model_changed() drops stale lollipops, adds the
 * missing ones and lays the lane out again. Lollipops already in _lollis are kept, so a repeated
 * call adds no duplicates.
 */
#include "canvas/lollipop.h"
#include "canvas/rectangle.h"

#include "config/ui_config.h"

#include "editing/context/editing_context.h"
#include "editing/notes/midi_view.h"
#include "editing/notes/note_base.h"
#include "midi/pianoroll_velocity_display.h"

PianorollVelocityDisplay::PianorollVelocityDisplay (EditingContext& ec, MidiViewBackground& bg, MidiView& mv, VelmorCanvas::Rectangle& base)
	: VelocityDisplay (ec, bg, mv, base, _lollis, UIConfiguration::instance ().color ("midi note velocity text"))
{
}

PianorollVelocityDisplay::~PianorollVelocityDisplay ()
{
	// Done here because _lollis is a member of this class and is gone before the base destructor
	// runs.
	VelocityDisplay::clear ();
}

bool
PianorollVelocityDisplay::lollevent (GdkEvent* ev, GhostEvent* gev)
{
	return _editing_context.canvas_velocity_event (ev, gev->item);
}

bool
PianorollVelocityDisplay::base_event (GdkEvent* ev)
{
	/* the lane of a region not edited takes no line nor band: they pass on */
	if (!sensitive ()) {
		return false;
	}
	return _editing_context.canvas_velocity_base_event (ev, &_base);
}

void
PianorollVelocityDisplay::set_colors ()
{
	for (auto const& e : _lollis) {
		// An entry without a note has no colour to take and keeps its last one.
		if (e.second->note && e.second->note->note ()) {
			e.second->item->set_fill_color (e.second->note->base_color ());
		}
	}
}

void
PianorollVelocityDisplay::model_changed ()
{
	drop_gone_notes ();
	for (auto const& e : _view.events ()) {
		if (!_lollis.count (e.second)) {
			add_note (e.second);
		}
	}
	redisplay ();
}

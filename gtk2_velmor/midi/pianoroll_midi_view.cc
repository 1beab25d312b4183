#include <algorithm>

#include "velmor/media/midi_region.h"

#include "canvas/container.h"
#include "canvas/rectangle.h"

#include "config/ui_config.h"

#include "editing/context/editing_context.h"
#include "midi/pianoroll_midi_background.h"
#include "midi/pianoroll_midi_view.h"
#include "midi/pianoroll_velocity_display.h"

PianorollViewGroup::PianorollViewGroup (VelmorCanvas::Container& parent)
	: _group (new VelmorCanvas::Container (&parent))
{
	_group->set_name ("pianoroll region group");
}

PianorollViewGroup::~PianorollViewGroup ()
{
	delete _group;
}

PianorollMidiView::PianorollMidiView (std::shared_ptr<VELMOR::MidiTrack> mt, VelmorCanvas::Container& parent, EditingContext& ec,
                                      PianorollMidiBackground& bg)
	: PianorollViewGroup (parent)
	, MidiView (mt, *_group, ec, bg)
	, _band (new VelmorCanvas::Rectangle (_group))
	, _velocity_base (new VelmorCanvas::Rectangle (_group))
	, _velocity (nullptr)
	, _velocity_lane_height (0)
{
	_band->set_name ("pianoroll region band");
	_band->set_outline (false);
	_band->set_fill_color (UIConfiguration::instance ().color_mod ("midi track base", "midi track base"));
	_band->lower_to_bottom ();
	_group->Event.connect (sigc::mem_fun (*this, &PianorollMidiView::band_event));
	set_on_timeline (true);

	UIConfiguration& ui (UIConfiguration::instance ());
	_velocity_base->set_name ("pianoroll velocity lane");
	_velocity_base->set_fill_color (ui.color_mod ("ghost track base", "ghost track midi fill"));
	_velocity_base->set_outline_color (ui.color ("track separator"));
	_velocity_base->set_outline_what (VelmorCanvas::Rectangle::TOP);
	_velocity_base->hide ();
	_velocity = new PianorollVelocityDisplay (ec, bg, *this, *_velocity_base);
}

PianorollMidiView::~PianorollMidiView ()
{
	/* the lollipops go while their notes are there */
	delete _velocity;
	_velocity = nullptr;
}

void
PianorollMidiView::set_velocity_lane_height (double h)
{
	if (h == _velocity_lane_height) {
		return;
	}
	_velocity_lane_height = h;
	reposition ();
}

void
PianorollMidiView::clear_ghost_events ()
{
	if (_velocity) {
		_velocity->clear ();
	}
}

void
PianorollMidiView::ghosts_model_changed ()
{
	if (_velocity) {
		_velocity->model_changed ();
	}
}

void
PianorollMidiView::ghosts_view_changed ()
{
	if (_velocity) {
		_velocity->redisplay ();
	}
}

void
PianorollMidiView::ghost_remove_note (NoteBase* nb)
{
	if (_velocity) {
		_velocity->remove_note (nb);
	}
}

void
PianorollMidiView::ghost_add_note (NoteBase* nb)
{
	if (_velocity) {
		_velocity->add_note (nb);
	}
}

void
PianorollMidiView::ghost_sync_selection (NoteBase* nb)
{
	if (_velocity) {
		_velocity->note_selected (nb);
	}
}

VelmorCanvas::Item*
PianorollMidiView::drag_group () const
{
	return _group;
}

void
PianorollMidiView::set_region (std::shared_ptr<VELMOR::MidiRegion> r)
{
	MidiView::set_region (r);
	reposition ();
}

void
PianorollMidiView::region_resized (ZELT::PropertyChange const& what)
{
	MidiView::region_resized (what);
	reposition ();
}

void
PianorollMidiView::reposition ()
{
	std::shared_ptr<VELMOR::MidiRegion> r = midi_region ();
	if (!r) {
		_band->hide ();
		_velocity_base->hide ();
		return;
	}
	Temporal::TempoMapScope scope (_editing_context);
	const double x = _editing_context.time_to_pixel (r->position ());
	const double w = std::max (1.0, _editing_context.duration_to_pixels (r->length ()));
	_group->set_position (VelmorCanvas::Duple (x, 0));
	_band->set (VelmorCanvas::Rect (0, 0, w, _background.height ()));
	_band->show ();
	if (_velocity_lane_height > 0) {
		_velocity_base->set (VelmorCanvas::Rect (0, _background.height (), w, _background.height () + _velocity_lane_height));
		_velocity_base->show ();
	} else {
		_velocity_base->hide ();
	}
	view_changed ();
	if (_velocity) {
		_velocity->redisplay ();
	}
}

bool
PianorollMidiView::band_event (GdkEvent* ev)
{
	Temporal::TempoMapScope scope (_editing_context);
	if (midi_canvas_group_event (ev)) {
		if (ev->type == GDK_LEAVE_NOTIFY) {
			leave_notify (&ev->crossing);
		}
		return ev->type != GDK_ENTER_NOTIFY && ev->type != GDK_LEAVE_NOTIFY;
	}
	return false;
}

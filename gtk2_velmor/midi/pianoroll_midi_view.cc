#include <algorithm>

#include "velmor/media/midi_region.h"

#include "canvas/container.h"
#include "canvas/rectangle.h"

#include "config/ui_config.h"

#include "editing/context/editing_context.h"
#include "midi/pianoroll_midi_background.h"
#include "midi/pianoroll_midi_view.h"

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
{
	_band->set_name ("pianoroll region band");
	_band->set_outline (false);
	_band->set_fill_color (UIConfiguration::instance ().color_mod ("midi track base", "midi track base"));
	_band->lower_to_bottom ();
	_group->Event.connect (sigc::mem_fun (*this, &PianorollMidiView::band_event));
	set_on_timeline (true);
}

PianorollMidiView::~PianorollMidiView ()
{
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
		return;
	}
	Temporal::TempoMapScope scope (_editing_context);
	const double x = _editing_context.time_to_pixel (r->position ());
	const double w = std::max (1.0, _editing_context.duration_to_pixels (r->length ()));
	_group->set_position (VelmorCanvas::Duple (x, 0));
	_band->set (VelmorCanvas::Rect (0, 0, w, _background.height ()));
	_band->show ();
	view_changed ();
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

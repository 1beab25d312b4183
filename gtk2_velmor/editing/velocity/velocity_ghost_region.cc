#include <algorithm>
#include <vector>

#include "canvas/lollipop.h"
#include "canvas/rectangle.h"

#include "config/ui_config.h"

#include "editing/context/editing_context.h"
#include "editing/midi/midi_region_view.h"
#include "editing/midi/midi_stream_view.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/notes/note_base.h"
#include "editing/rows/time_axis_view.h"
#include "editing/velocity/velocity_ghost_region.h"

namespace {

MidiViewBackground&
background_of (MidiRegionView& mrv, TimeAxisView& source_tv)
{
	/* the note range and colour mode of the region's own lane */
	if (MidiTimeAxisView* mtv = dynamic_cast<MidiTimeAxisView*> (&source_tv)) {
		if (MidiStreamView* msv = mtv->midi_view ()) {
			return *msv;
		}
	}
	return mrv.midi_context ();
}

/* The view's note items in the order of their notes (time, then note
 * number and channel): lollipops made in this order stack the same way
 * every time, whatever the order of the view's table. */
std::vector<NoteBase*>
in_note_order (MidiView::Events const& events)
{
	std::vector<NoteBase*> v;
	v.reserve (events.size ());
	for (auto const& e : events) {
		v.push_back (e.second);
	}
	std::stable_sort (v.begin (), v.end (), [] (NoteBase const* a, NoteBase const* b) {
		NoteBase::NoteType const* na = a->note ().get ();
		NoteBase::NoteType const* nb = b->note ().get ();
		if (!na || !nb) {
			return na && !nb;
		}
		if (na->time () != nb->time ()) {
			return na->time () < nb->time ();
		}
		if (na->note () != nb->note ()) {
			return na->note () < nb->note ();
		}
		return na->channel () < nb->channel ();
	});
	return v;
}

} // namespace

VelocityGhostRegion::VelocityGhostRegion (MidiRegionView& mrv, TimeAxisView& tv, TimeAxisView& source_tv, double initial_pos)
	: MidiGhostRegion (mrv, tv, source_tv, initial_pos, NoBars ())
	, VelocityDisplay (mrv.editing_context (), background_of (mrv, source_tv), mrv, *base_rect, _lollis,
	                   UIConfiguration::instance ().color ("ghost track midi outline"))
{
	set_colors ();
	if (dormant ()) {
		_stale = true;
	} else {
		for (NoteBase* nb : in_note_order (mrv.events ())) {
			VelocityDisplay::add_note (nb);
		}
	}
}

VelocityGhostRegion::~VelocityGhostRegion ()
{
	/* the lollipops are children of the base the ghost's group takes with it;
	 * they go first, while their display is whole */
	VelocityDisplay::clear ();
}

void
VelocityGhostRegion::set_colors ()
{
	base_rect->set_fill_color (UIConfiguration::instance ().color_mod ("ghost track base", "ghost track midi fill"));
	for (auto& e : _lollis) {
		if (e.second->note && e.second->note->note ()) {
			e.second->item->set_fill_color (e.second->note->base_color ());
		}
	}
	show_selected ();
}

void
VelocityGhostRegion::set_selected (bool yn)
{
	if (yn == _selected) {
		return;
	}
	MidiGhostRegion::set_selected (yn);
	show_selected ();
}

void
VelocityGhostRegion::show_selected ()
{
	if (_selected) {
		base_rect->set_outline_color (UIConfiguration::instance ().color ("selected region base"));
		base_rect->set_outline_all ();
		base_rect->set_outline (true);
	} else {
		base_rect->set_outline (false);
	}
}

void
VelocityGhostRegion::add_note (NoteBase* nb)
{
	if (dormant ()) {
		_stale = true;
		return;
	}
	VelocityDisplay::add_note (nb);
}

void
VelocityGhostRegion::remove_note (NoteBase* nb)
{
	VelocityDisplay::remove_note (nb);
}

void
VelocityGhostRegion::note_selected (NoteBase* nb)
{
	if (dormant ()) {
		_stale = true;
		return;
	}
	VelocityDisplay::note_selected (nb);
}

void
VelocityGhostRegion::clear_events ()
{
	VelocityDisplay::clear ();
}

void
VelocityGhostRegion::view_changed ()
{
	if (dormant ()) {
		_stale = true;
		return;
	}
	redisplay ();
	laid_out ();
}

void
VelocityGhostRegion::model_changed ()
{
	if (dormant ()) {
		VelocityDisplay::clear ();
		_stale = true;
		return;
	}
	/* lollipops of items the view no longer has go; new items get one;
	 * the lane is redrawn once for all of them */
	base_rect->block_change_notifications ();
	drop_gone_notes ();
	for (NoteBase* nb : in_note_order (_mrv.events ())) {
		if (!_lollis.count (nb)) {
			VelocityDisplay::add_note (nb);
		}
	}
	for (auto& e : _lollis) {
		update_ghost_event (e.second);
		/* not raised one by one: that would cost a pass over the lollipops each */
		outline (*e.second);
		if (e.first->note () && _view.note_in_region_time_range (e.first->note ())) {
			e.second->item->show ();
		} else {
			e.second->item->hide ();
		}
	}
	base_rect->unblock_change_notifications (true);
}

bool
VelocityGhostRegion::base_event (GdkEvent* ev)
{
	return _editing_context.canvas_velocity_base_event (ev, base_rect);
}

bool
VelocityGhostRegion::lollevent (GdkEvent* ev, GhostEvent* gev)
{
	return _editing_context.canvas_velocity_event (ev, gev->item);
}

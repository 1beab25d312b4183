#include <algorithm>
#include <cmath>

#include "canvas/container.h"
#include "canvas/polygon.h"
#include "canvas/rectangle.h"

#include "config/ui_config.h"

#include "editing/notes/hit.h"
#include "editing/midi/midi_ghost_region.h"
#include "editing/midi/midi_region_view.h"
#include "editing/midi/midi_view_background.h"
#include "editing/notes/note.h"
#include "editing/notes/note_base.h"
#include "editing/notes/note_items.h"
#include "editing/rows/time_axis_view.h"

using namespace VelmorCanvas;

MidiGhostRegion::MidiGhostRegion (MidiRegionView& mrv, TimeAxisView& tv, TimeAxisView& source_tv, double initial_pos)
	: GhostRegion (mrv, tv.ghost_display (), tv, source_tv, initial_pos)
	, _mrv (mrv)
{
	for (auto const& e : mrv.events ()) {
		add_note (e.second);
	}
}

MidiGhostRegion::MidiGhostRegion (MidiRegionView& mrv, TimeAxisView& tv, TimeAxisView& source_tv, double initial_pos, NoBars)
	: GhostRegion (mrv, tv.ghost_display (), tv, source_tv, initial_pos)
	, _mrv (mrv)
{
}

MidiGhostRegion::~MidiGhostRegion ()
{
	/* the items are children of the group the base class deletes */
	_events.clear ();
}

Item*
MidiGhostRegion::event_item (NoteBase* n) const
{
	auto i = _events.find (n);
	return i == _events.end () ? nullptr : i->second;
}

bool
MidiGhostRegion::dormant () const
{
	return trackview.hidden ();
}

void
MidiGhostRegion::wake ()
{
	if (_stale && !dormant ()) {
		_stale = false;
		model_changed ();
	}
}

void
MidiGhostRegion::add_note (NoteBase* n)
{
	if (dormant ()) {
		_stale = true;
		return;
	}
	if (!n || _events.count (n)) {
		return;
	}
	Item* item;
	if (dynamic_cast<Hit*> (n)) {
		Polygon* p = new Polygon (group);
		p->set_outline (true);
		item = p;
	} else {
		Rectangle* r = new Rectangle (group);
		r->set_outline (true);
		item = r;
	}
	item->set_ignore_events (true);
	_events[n] = item;
	update_note (n, item);
	color_event (n, item);
}

void
MidiGhostRegion::remove_note (NoteBase* n)
{
	erase_note_item (_events, n);
}

void
MidiGhostRegion::note_selected (NoteBase* n)
{
	if (dormant ()) {
		_stale = true;
		return;
	}
	if (Item* item = event_item (n)) {
		color_event (n, item);
	}
}

void
MidiGhostRegion::clear_events ()
{
	for (auto& e : _events) {
		delete e.second;
	}
	_events.clear ();
}

void
MidiGhostRegion::laid_out ()
{
	_laid_out_at = parent_rv.get_samples_per_pixel ();
}

void
MidiGhostRegion::view_changed ()
{
	if (dormant ()) {
		_stale = true;
		return;
	}
	for (auto& e : _events) {
		update_note (e.first, e.second);
	}
	laid_out ();
}

void
MidiGhostRegion::model_changed ()
{
	if (dormant ()) {
		/* the bars go now; they come back when the row is shown */
		clear_events ();
		_stale = true;
		return;
	}
	/* bars of items the view no longer has go; items it gained get one */
	std::map<NoteBase*, bool> live;
	for (auto const& e : _mrv.events ()) {
		live[e.second] = true;
	}
	erase_items_of_notes_gone (_events, live);
	for (auto const& l : live) {
		if (!_events.count (l.first)) {
			add_note (l.first);
		}
	}
	view_changed ();
}

void
MidiGhostRegion::set_samples_per_pixel (double spp)
{
	GhostRegion::set_samples_per_pixel (spp);
	/* the region view, following a zoom, lays its ghosts out with its
	 * notes: only a ghost it did not reach then is laid out here */
	if (_stale || _laid_out_at != spp) {
		view_changed ();
	}
}

void
MidiGhostRegion::set_height ()
{
	GhostRegion::set_height ();
	view_changed ();
}

void
MidiGhostRegion::set_colors ()
{
	GhostRegion::set_colors ();
	for (auto& e : _events) {
		color_event (e.first, e.second);
	}
}

void
MidiGhostRegion::update_note (NoteBase* n, Item* item)
{
	if (!n->note () || !n->item () || !n->item ()->visible ()) {
		/* notes outside the region's time or the visible range */
		item->hide ();
		return;
	}
	MidiViewBackground& bg = _mrv.midi_context ();
	const int lowest = bg.lowest_visible_note ();
	const int highest = std::max<int> (bg.highest_visible_note (), lowest);
	const int pitch = n->note ()->note ();
	if (pitch < lowest || pitch > highest) {
		item->hide ();
		return;
	}
	/* a ghost is a sketch of the notes, not their rows: each note's top
	 * edge sits at its pitch's share of the lane, one pixel short of the
	 * next pitch so neighbours stay apart, hits centred on that edge */
	const double lane = trackview.current_height ();
	const int range = highest - lowest + 1;
	const double y = lane - lane * (pitch - lowest + 1) / range;
	const double h = std::max (std::floor (lane / range - 1.0), 1.0);
	if (Rectangle* r = dynamic_cast<Rectangle*> (item)) {
		r->set (Rect (n->x0 (), y, std::max (n->x1 (), n->x0 () + 1.0), y + h));
	} else if (Polygon* p = dynamic_cast<Polygon*> (item)) {
		const double cx = (n->x0 () + n->x1 ()) / 2.0;
		const double d = h / 2.0;
		Points pts;
		pts.push_back (Duple (cx - d, y));
		pts.push_back (Duple (cx, y - d));
		pts.push_back (Duple (cx + d, y));
		pts.push_back (Duple (cx, y + d));
		p->set (pts);
	}
	item->show ();
}

void
MidiGhostRegion::color_event (NoteBase* n, Item* item)
{
	UIConfiguration& ui = UIConfiguration::instance ();
	/* the note's own colour, lighter behind the lane's line */
	const Color fill = n->note () ? ui.color_mod (n->base_color (), "ghost track midi fill") : ui.color ("ghost track midi fill");
	const Color outline = n->selected () ? NoteBase::selected_outline () : ui.color ("ghost track midi outline");
	if (Fill* f = dynamic_cast<Fill*> (item)) {
		f->set_fill_color (fill);
	}
	if (Outline* o = dynamic_cast<Outline*> (item)) {
		o->set_outline_color (outline);
	}
}

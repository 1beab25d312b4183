/*
 * Shows one MIDI region in the piano roll, with its notes, its velocity display and one line for
 * each open controller lane. Everything hangs from one canvas group placed at the region's start,
 * so x counts from there, and reposition() is the single place that lays it all out after a change
 * of region, size or lanes. The _lanes map ties a parameter to the shared lane header and to this
 * view's own band, group and line. Pointer events come in through band_event() for the notes and
 * lane_band_event() for the lanes; both may start or feed a drag, and a plain click on a lane ends
 * in add_automation_event(), which records undo.
 */
#include <algorithm>
#include <cmath>

#include "noktal/control.h"
#include "zelt/history_owner.h"

#include "velmor/control/automation_list.h"
#include "velmor/control/event_type_map.h"
#include "velmor/media/midi_automation_list_binder.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/mixer/track.h"
#include "zedor2ezu/colors.h"

#include "canvas/canvas.h"
#include "canvas/container.h"
#include "canvas/poly_line.h"
#include "canvas/rectangle.h"

#include "config/ui_config.h"

#include "text/i18n.h"
#include "editing/automation/automation_line.h"
#include "editing/automation/control_point.h"
#include "text/control_value_format.h"
#include "editing/context/editing_context.h"
#include "editing/context/selection.h"
#include "editing/drags/automation_draw_drag.h"
#include "editing/drags/drag_manager.h"
#include "editing/drags/line_drag.h"
#include "editing/drags/midi_rubberband_select_drag.h"
#include "editing/drags/verbose_cursor.h"
#include "editing/midi/mergeable_line.h"
#include "velmor/control/automation_control.h"
#include "midi/pianoroll_automation_lane.h"
#include "midi/pianoroll_midi_background.h"
#include "zedor2ezu/keyboard.h"
#include "midi/pianoroll_midi_view.h"
#include "midi/pianoroll_velocity_display.h"

PianorollViewGroup::PianorollViewGroup (VelmorCanvas::Container& parent)
	: _group (new VelmorCanvas::Container (&parent))
{
	_group->set_name ("pianoroll region group");
}

PianorollViewGroup::~PianorollViewGroup ()
{
	// MidiView is built on this group, so this base has to be constructed before it and is
	// therefore destroyed after it.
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
	// The band is the region's backdrop; at the bottom of the group it can't cover the notes or
	// lanes.
	_band->lower_to_bottom ();
	_group->Event.connect (sigc::mem_fun (*this, &PianorollMidiView::band_event));
	set_on_timeline (true);

	UIConfiguration& ui (UIConfiguration::instance ());
	_velocity_base->set_name ("pianoroll velocity lane");
	_velocity_base->set_fill_color (ui.color_mod ("ghost track base", "ghost track midi fill"));
	_velocity_base->set_outline_color (ui.color ("track separator"));
	_velocity_base->set_outline_what (VelmorCanvas::Rectangle::TOP);
	_velocity_base->hide ();
	// Made last, as it is handed this view and the base rectangle, which must both be set up by
	// then. Until this line _velocity is null.
	_velocity = new PianorollVelocityDisplay (ec, bg, *this, *_velocity_base);
}

PianorollMidiView::~PianorollMidiView ()
{
	// Each line goes before the group it draws in, and the plain pointer to the hovered line is
	// cleared first so that it can't outlive its target. A velocity lane holds null in all three
	// places, which reset() and delete accept.
	for (auto& l : _lanes) {
		_line_under_pointer = nullptr;
		l.second.line.reset ();
		delete l.second.group;
		delete l.second.band;
	}
	_lanes.clear ();
	/* the lollipops go while their notes are there */
	delete _velocity;
	_velocity = nullptr;
}

bool
PianorollMidiView::scroll (GdkEventScroll* ev)
{
	DragManager* dm = _editing_context.drags ();
	// Scrolling or zooming in mid-drag would shift the canvas under the pointer, so the wheel is
	// left alone until the drag ends.
	if (dm && dm->active ()) {
		return false;
	}
	const bool sideways = Zedor2ezu::Keyboard::modifier_state_equals (ev->state, Zedor2ezu::Keyboard::ScrollHorizontalModifier);
	const bool zoom = Zedor2ezu::Keyboard::modifier_state_equals (ev->state, Zedor2ezu::Keyboard::PrimaryModifier);
	switch (ev->direction) {
	case GDK_SCROLL_DOWN:
	case GDK_SCROLL_UP: {
		const bool down = ev->direction == GDK_SCROLL_DOWN;
		// Sideways is tested before zoom, and both before the notes get the event. Down means
		// right, or true for the zoom step.
		if (sideways) {
			if (down) {
				_editing_context.scroll_right_step ();
			} else {
				_editing_context.scroll_left_step ();
			}
			return true;
		}
		if (zoom) {
			_editing_context.temporal_zoom_step_mouse_focus (down);
			return true;
		}
		// Unless the wheel is set to edit velocities, the background gets the first chance to
		// scroll the note rows; MidiView sees the event only if the background declines it.
		if (!UIConfiguration::instance ().get_scroll_velocity_editing () && _background.scroll (ev)) {
			return true;
		}
		return MidiView::scroll (ev);
	}
	default:
		return MidiView::scroll (ev);
	}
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
	// _velocity is null until the constructor's last step and again once the destructor has
	// deleted it, so this and the forwarding methods below test it first.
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
	// The base takes the region first, because reposition() reads it back through midi_region().
	MidiView::set_region (r);
	reposition ();
}

void
PianorollMidiView::region_resized (ZELT::PropertyChange const& what)
{
	MidiView::region_resized (what);
	reposition ();
}

// Lays out the whole view from the region's position and length, the zoom and the lanes' present
// places. Without a region it hides both backdrops and leaves the rest as it was. It has to run
// again whenever one of these inputs changes, since nothing here is worked out on demand.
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
	// A very short region, or a far zoom, still gets a band one pixel wide.
	const double w = std::max (1.0, _editing_context.duration_to_pixels (r->length ()));
	_group->set_position (VelmorCanvas::Duple (x, 0));
	_band->set (VelmorCanvas::Rect (0, 0, w, _background.height ()));
	_band->show ();
	Noktal::Parameter vp (VELMOR::MidiVelocityAutomation);
	std::map<Noktal::Parameter, ShownLane>::const_iterator vl = _lanes.find (vp);
	// The velocity backdrop has two possible places. An open velocity lane with some height
	// decides it; failing that, and only with no lanes open at all, it sits right below the notes
	// at the height given to set_velocity_lane_height(). With only controller lanes open it is
	// hidden.
	if (vl != _lanes.end () && vl->second.lane->height () > 0) {
		Pianoroll::AutomationLane const& l (*vl->second.lane);
		_velocity_base->set (VelmorCanvas::Rect (0, l.y (), w, l.y () + l.height ()));
		_velocity_base->show ();
	} else if (_lanes.empty () && _velocity_lane_height > 0) {
		_velocity_base->set (VelmorCanvas::Rect (0, _background.height (), w, _background.height () + _velocity_lane_height));
		_velocity_base->show ();
	} else {
		_velocity_base->hide ();
	}
	place_lanes (w);
	view_changed ();
	if (_velocity) {
		// Redrawn last, when the backdrop it was built on has its new place and size.
		_velocity->redisplay ();
	}
}

bool
PianorollMidiView::band_event (GdkEvent* event)
{
	/* a region shown but not edited takes no edits: its events go on to
	 * the piano roll, which hands a drag's motion to the view edited */
	if (!sensitive ()) {
		return false;
	}
	Temporal::TempoMapScope scope (_editing_context);
	/* the middle button works the points as the first does, and the drags
	 * that grab this group (a band or a line over a lane) take its motion
	 * and release as the first's, as they were started (a delete click is
	 * taken as it comes) */
	const bool delete_click = (event->type == GDK_BUTTON_PRESS || event->type == GDK_BUTTON_RELEASE) && Zedor2ezu::Keyboard::is_delete_event (&event->button);
	GdkEvent first = delete_click ? *event : Pianoroll::as_first_button (event);
	Pianoroll* pr = dynamic_cast<Pianoroll*> (&_editing_context);
	/* a lane's point under the pointer: its cursor, until the pointer
	 * leaves it (for what it enters next to choose its own) */
	if (pr && event->type == GDK_MOTION_NOTIFY && !(_editing_context.drags () && _editing_context.drags ()->active ())) {
		// Hover is tracked only while no drag runs, so a drag keeps the cursor it began with. A
		// point found here may belong to another view's line, hence the owns_line() test.
		ControlPoint* cp = pr->control_point_at (event->motion.x, event->motion.y);
		AutomationLine* l = cp ? cp->line () : nullptr;
		if (l && l->sensitive () && owns_line (l)) {
			line_under_pointer (l, cp);
		}
	} else if (event->type == GDK_LEAVE_NOTIFY && _point_under_pointer) {
		line_under_pointer (nullptr);
	}
	/* a controller point's press is the point's, not the note tools' */
	if (pr) {
		if (pr->control_point_button (&first)) {
			return true;
		}
	}
	DragManager* drags = _editing_context.drags ();
	// Outside a drag the note tools see the event as it came, so a middle press remains a middle
	// press for them. Only a running drag gets the copy turned into the first button.
	GdkEvent* ev = drags && drags->active () ? &first : event;
	if (midi_canvas_group_event (ev)) {
		if (ev->type == GDK_LEAVE_NOTIFY) {
			leave_notify (&ev->crossing);
		}
		// Enter and leave are reported as not handled even when they were used, so they can still
		// reach others.
		return ev->type != GDK_ENTER_NOTIFY && ev->type != GDK_LEAVE_NOTIFY;
	}
	return false;
}

/* ---- controller lanes */

std::shared_ptr<VELMOR::AutomationList>
PianorollMidiView::region_list (Noktal::Parameter const& p, bool create) const
{
	// The result is null when region, model, control or a list of the right type is missing. With
	// create set, the model is asked to make a control it lacks; without it, the call only looks.
	std::shared_ptr<VELMOR::MidiRegion> r = midi_region ();
	std::shared_ptr<VELMOR::MidiModel> m = r ? r->model () : std::shared_ptr<VELMOR::MidiModel> ();
	if (!m) {
		return std::shared_ptr<VELMOR::AutomationList> ();
	}
	std::shared_ptr<Noktal::Control> c = m->control (p, create);
	return c ? std::dynamic_pointer_cast<VELMOR::AutomationList> (c->list ()) : std::shared_ptr<VELMOR::AutomationList> ();
}

namespace {

/* the line of a region's own list: its times count from the source's start,
 * its undo records find the list through the source */
class PianorollLaneLine : public AutomationLine
{
public:
	PianorollLaneLine (std::string const& name, VelmorCanvas::Container& parent, std::shared_ptr<VELMOR::AutomationList> list,
	                   std::shared_ptr<VELMOR::MidiRegion> r, Noktal::Parameter const& p)
		: AutomationLine (name, nullptr, parent, list)
		, _region (r)
		, _parameter (p)
	{
	}
	// Without a region the origin is time zero.
	Temporal::timepos_t get_origin () const override { return _region ? _region->source_position () : Temporal::timepos_t (); }
	ZELT::MementoCommandBinder<VELMOR::AutomationList>* memento_command_binder () override
	{
		std::shared_ptr<VELMOR::MidiSource> src = _region ? _region->midi_source (0) : std::shared_ptr<VELMOR::MidiSource> ();
		// With no source to look the list up through, the base class's binder has to do.
		if (!src) {
			return AutomationLine::memento_command_binder ();
		}
		return new VELMOR::MidiAutomationListBinder (src, _parameter);
	}

private:
	std::shared_ptr<VELMOR::MidiRegion> _region;
	Noktal::Parameter _parameter;
};

} // namespace

void
PianorollMidiView::add_automation_lane (Noktal::Parameter const& p, Pianoroll::AutomationLane* lane)
{
	// A second lane for the same parameter is ignored; replacing the entry would lose the band and
	// group it points to, which are plain pointers.
	if (!lane || _lanes.find (p) != _lanes.end ()) {
		return;
	}
	// A velocity entry keeps only the lane: band, group and line stay null. Code that walks _lanes
	// therefore has to test them before use.
	ShownLane sl { lane, nullptr, nullptr, std::shared_ptr<AutomationLine> () };
	if (p.type () != VELMOR::MidiVelocityAutomation) {
		/* the band over the region's extent takes the clicks that add points */
		sl.band = new VelmorCanvas::Rectangle (_group);
		sl.band->set_name ("pianoroll lane band");
		sl.band->set_outline (false);
		sl.band->set_fill (false);
		sl.band->Event.connect ([this, p] (GdkEvent* ev) { return lane_band_event (ev, p); });
		// The cast stores the address of the LineMerger part, which can differ from this in a
		// class with several bases.
		sl.band->set_data ("linemerger", static_cast<LineMerger*> (this));
		sl.group = new VelmorCanvas::Container (_group);
		sl.group->set_name ("pianoroll lane line");
		// The list is asked for with create set, so a controller without events still gets a line
		// to add points to.
		if (std::shared_ptr<VELMOR::AutomationList> list = region_list (p, true)) {
			sl.line.reset (new PianorollLaneLine (VELMOR::EventTypeMap::instance ().to_symbol (p), *sl.group, list, midi_region (), p));
			sl.line->set_visibility (AutomationLine::Line);
			color_lane_line (*sl.line);
		}
	}
	_lanes[p] = sl;
	reposition ();
}

// Records which line and point the pointer is on, and sets highlight and cursor to match. A null
// line clears the point as well, so a point is never held without a line. Repeated motion over the
// same pair returns early and leaves colours and cursor alone.
void
PianorollMidiView::line_under_pointer (AutomationLine* line, ControlPoint* point)
{
	if (!line) {
		point = nullptr;
	}
	if (line == _line_under_pointer && point == _point_under_pointer) {
		return;
	}
	CueEditor* ce = dynamic_cast<CueEditor*> (&_editing_context);
	// One variable holds the saved colour for whichever line is lit, so the old line must get its
	// colour back before the new line's colour overwrites it.
	if (line != _line_under_pointer) {
		if (_line_under_pointer && _line_under_pointer->line_item ()) {
			_line_under_pointer->line_item ()->set_outline_color (_line_color_before);
		}
		_line_under_pointer = line;
		if (line && line->line_item ()) {
			/* the line a press would take stands out */
			_line_color_before = line->line_item ()->outline_color ();
			line->line_item ()->set_outline_color (UIConfiguration::instance ().color ("entered automation line"));
		}
	}
	if (_point_under_pointer && point != _point_under_pointer) {
		/* off the point: no value stays beside the pointer (a drag keeps
		 * its own until it ends) */
		DragManager* dm = _editing_context.drags ();
		VerboseCursor* vc = dm ? dm->existing_verbose_cursor () : nullptr;
		if (vc && !dm->active ()) {
			vc->hide ();
		}
	}
	_point_under_pointer = point;
	// Highlight and state work in any editing context; only a CueEditor has the cursor calls
	// below.
	if (!ce) {
		return;
	}
	/* over a point its own cursor, over the line the line's */
	if (point) {
		ce->item_entered (ControlPointItem);
	} else if (line && line->line_item ()) {
		ce->item_entered (EditorAutomationLineItem);
	} else {
		ce->item_left ();
	}
}

// Compares addresses only. The argument must not be null, because a velocity lane's entry has a
// null line and would match it.
bool
PianorollMidiView::owns_line (AutomationLine const* l) const
{
	for (auto const& sl : _lanes) {
		if (sl.second.line.get () == l) {
			return true;
		}
	}
	return false;
}

uint32_t
PianorollMidiView::line_color_for (Noktal::Parameter const& p) const
{
	UIConfiguration& ui (UIConfiguration::instance ());
	switch (p.type ()) {
	case VELMOR::MidiCCAutomation:
		// Only controllers 1 and 11 have colours of their own here; the others leave the switch
		// and share the fixed fallback with unlisted types.
		if (p.id () == 1) {
			return ui.color ("pianoroll: insensitive modulation line");
		}
		if (p.id () == 11) {
			return ui.color ("pianoroll: insensitive expression line");
		}
		break;
	case VELMOR::MidiPitchBenderAutomation:
		return ui.color ("pianoroll: insensitive bender line");
	case VELMOR::MidiChannelPressureAutomation:
		return ui.color ("pianoroll: insensitive pressure line");
	default:
		break;
	}
	return 0xff0000ff;
}

void
PianorollMidiView::color_lane_line (AutomationLine& l) const
{
	/* the track's colour; a fifth as strong on a view that is not edited */
	std::shared_ptr<VELMOR::MidiTrack> t = midi_track ();
	const uint32_t c = t ? t->presentation_info ().color () : UIConfiguration::instance ().color ("automation line");
	l.set_sensitive_line_color (c);
	l.set_insensitive_line_color (Zedor2ezu::change_alpha (c, 0.2));
	if (l.sensitive () != sensitive ()) {
		l.set_sensitive (sensitive ());
	} else {
		l.set_line_color ("automation line");
	}
}

void
PianorollMidiView::set_sensitive (bool yn)
{
	/* (the line gets its own colour back before it is recoloured) */
	line_under_pointer (nullptr);
	MidiView::set_sensitive (yn);
	for (auto const& l : _lanes) {
		if (l.second.line) {
			l.second.line->set_sensitive (yn);
		}
	}
	if (_velocity) {
		_velocity->set_sensitive (yn);
	}
}

// Collects the points of p's line that lie within a time span and a height span, the height given
// as a fraction of the lane. Both ends count: for beats 4 to 8 and fractions 0.25 to 0.5, a point
// at beat 8 and 0.5 is taken. A parameter without a line, such as velocity, adds nothing.
void
PianorollMidiView::get_selectables (Noktal::Parameter const& p, Temporal::timepos_t const& start, Temporal::timepos_t const& end, double lower,
                                    double upper, std::list<Selectable*>& results, bool) const
{
	std::map<Noktal::Parameter, ShownLane>::const_iterator i = _lanes.find (p);
	if (i == _lanes.end () || !i->second.line) {
		return;
	}
	AutomationLine& line (*i->second.line);
	for (uint32_t n = 0; n < line.npoints (); ++n) {
		ControlPoint* cp = line.nth (n);
		if (!cp || !cp->model ()) {
			continue;
		}
		/* the list counts from the source's start, the band from time zero */
		const Temporal::timepos_t when = line.session_position (cp->model ()->when);
		if (when < start || when > end) {
			continue;
		}
		// The point's y is turned into a fraction, so the test doesn't depend on the lane's height
		// in pixels.
		const double f = line.fraction_of_y (cp->get_y ());
		if (f < lower || f > upper) {
			continue;
		}
		results.push_back (cp);
	}
}

bool
PianorollMidiView::automation_rb_click (GdkEvent* e, Temporal::timepos_t const& when, Noktal::Parameter const& p)
{
	std::map<Noktal::Parameter, ShownLane>::const_iterator l = _lanes.find (p);
	if (l == _lanes.end () || !l->second.band || !l->second.line) {
		return false;
	}
	double ex = 0, ey = 0;
	gdk_event_get_coords (e, &ex, &ey);
	// Canvas position becomes band position, whose y is still measured in the view's group, so the
	// lane's own y is subtracted below. For a lane at 300 and 100 high, a click at 325 gives 1 -
	// 25 / 100 = 0.75; a lane without height gives 0.
	const double y = l->second.band->canvas_to_item (VelmorCanvas::Duple (ex, ey)).y;
	const double h = l->second.lane->height ();
	add_automation_event (p, when, h > 0 ? 1.0 - (y - l->second.lane->y ()) / h : 0);
	return false;
}

void
PianorollMidiView::color_handler ()
{
	MidiView::color_handler ();
	for (auto const& l : _lanes) {
		if (l.second.line) {
			color_lane_line (*l.second.line);
		}
	}
}

void
PianorollMidiView::point_selection_changed ()
{
	for (auto const& l : _lanes) {
		if (l.second.line) {
			l.second.line->set_selected_points (_editing_context.get_selection ().points);
		}
	}
}

// Gives the views a selection gesture applies to: all of them when the policy edits all regions,
// otherwise this one alone.
std::vector<PianorollMidiView*>
PianorollMidiView::selection_views ()
{
	Pianoroll* pr = dynamic_cast<Pianoroll*> (&editing_context ());
	if (pr && pr->editing_policy () == Pianoroll::AllRegions) {
		return pr->views ();
	}
	return std::vector<PianorollMidiView*> (1, this);
}

bool
PianorollMidiView::update_drag_selection (Temporal::timepos_t const& start, Temporal::timepos_t const& end, double y0, double y1, bool extend, bool in_progress)
{
	bool any = false;
	for (PianorollMidiView* v : selection_views ()) {
		// The qualified call runs the base version on each view; a plain call would come back here
		// and recurse without end. The call also stands before "|| any" on purpose, since the
		// other way round a first hit would skip the remaining views.
		any = v->MidiView::update_drag_selection (start, end, y0, y1, extend, in_progress) || any;
	}
	return any;
}

void
PianorollMidiView::update_vertical_drag_selection (double y0, double y1, bool extend)
{
	for (PianorollMidiView* v : selection_views ()) {
		// Qualified for the same reason as in update_drag_selection().
		v->MidiView::update_vertical_drag_selection (y0, y1, extend);
	}
}

bool
PianorollMidiView::select_notes_by_velocity (Temporal::timepos_t const& start, Temporal::timepos_t const& end, int low, int high, bool extend)
{
	bool any = false;
	for (PianorollMidiView* v : selection_views ()) {
		any = v->MidiView::select_notes_by_velocity (start, end, low, high, extend) || any;
	}
	return any;
}

void
PianorollMidiView::remove_automation_lane (Noktal::Parameter const& p, Pianoroll::AutomationLane*)
{
	std::map<Noktal::Parameter, ShownLane>::iterator i = _lanes.find (p);
	if (i == _lanes.end ()) {
		return;
	}
	_line_under_pointer = nullptr;
	// Line before group, as in the destructor, because the line's items live in the group. The
	// entry itself goes last, while the iterator is still needed.
	i->second.line.reset ();
	delete i->second.group;
	delete i->second.band;
	_lanes.erase (i);
	// A closed lane can't stay the active one; an empty parameter takes its place.
	if (_active_automation == p) {
		_active_automation = Noktal::Parameter ();
	}
	reposition ();
}

// Fits each lane's band, group and line to the lane's present y and height; w is the region's
// width in pixels. Lanes are shared by the views, so their place is read from the lane and never
// stored here.
void
PianorollMidiView::place_lanes (double w)
{
	const double spp = _editing_context.get_current_zoom ();
	std::shared_ptr<VELMOR::MidiRegion> r = midi_region ();
	for (auto& l : _lanes) {
		ShownLane& sl (l.second);
		const double y = sl.lane->y ();
		const double h = sl.lane->height ();
		if (sl.band) {
			sl.band->set (VelmorCanvas::Rect (0, y, w, y + h));
		}
		if (sl.group) {
			// With the group moved to the lane's top, the line's own y starts at 0.
			sl.group->set_position (VelmorCanvas::Duple (0, y));
		}
		if (sl.line && r) {
			sl.line->set_samples_per_pixel (spp);
			sl.line->set_height ((uint32_t) std::max (0.0, h - 1));
			// The list counts in source beats, so the line is told where in the source the region
			// starts. For a region that begins two beats into its source the offset is two beats.
			sl.line->set_offset (Temporal::timepos_t (r->absolute_time_to_source_beats (r->position ())));
			sl.line->set_maximum_time (Temporal::timepos_t (r->length ().beats ()));
			// Comes last, once zoom, height, offset and length are all set.
			sl.line->reset ();
		}
	}
}

void
PianorollMidiView::clear_automation_lane (Noktal::Parameter const& p)
{
	if (p.type () == VELMOR::MidiVelocityAutomation) {
		return;
	}
	std::shared_ptr<VELMOR::AutomationList> list = region_list (p, false);
	std::map<Noktal::Parameter, ShownLane>::const_iterator i = _lanes.find (p);
	if (!list || list->empty () || i == _lanes.end () || !i->second.line) {
		return;
	}
	// The state has to be taken while the points are still there; it is the "before" half of the
	// undo command.
	XMLNode* before = &list->get_state ();
	list->clear ();
	ZELT::HistoryOwner* h = _editing_context.history ();
	if (!h) {
		// No command takes the saved state over on this path, so it is freed here.
		delete before;
		return;
	}
	h->begin_reversible_command (_("Clear automation"));
	h->add_command (i->second.line->memento_command (before, &list->get_state ()));
	h->commit_reversible_command ();
}

void
PianorollMidiView::set_active_automation (Noktal::Parameter const& p)
{
	if (p == _active_automation) {
		return;
	}
	std::map<Noktal::Parameter, ShownLane>::const_iterator i = _lanes.find (_active_automation);
	// The old line is told it was left before the new one is told it was entered. Either may have
	// no line, as with velocity or an empty parameter, and is then skipped.
	if (i != _lanes.end () && i->second.line) {
		i->second.line->track_exited ();
	}
	_active_automation = p;
	i = _lanes.find (p);
	if (i != _lanes.end () && i->second.line) {
		i->second.line->track_entered ();
	}
}

void
PianorollMidiView::swap_automation_channel (int channel)
{
	std::map<Noktal::Parameter, ShownLane> old;
	// Emptying _lanes into a local map lets the loop refill it without changing the map it walks.
	old.swap (_lanes);
	for (auto& l : old) {
		Noktal::Parameter p (l.first.type (), (uint8_t) channel, l.first.id ());
		if (l.first.type () == VELMOR::MidiVelocityAutomation || l.first.channel () == channel) {
			_lanes[l.first] = l.second;
			continue;
		}
		Pianoroll::AutomationLane* lane = l.second.lane;
		_line_under_pointer = nullptr;
		l.second.line.reset ();
		delete l.second.group;
		delete l.second.band;
		/* the lane keeps its header: the view shows the other channel's line in it */
		ShownLane sl { lane, nullptr, nullptr, std::shared_ptr<AutomationLine> () };
		_lanes[l.first] = sl;
		std::map<Noktal::Parameter, ShownLane>::iterator n = _lanes.find (l.first);
		n->second.band = new VelmorCanvas::Rectangle (_group);
		n->second.band->set_outline (false);
		n->second.band->set_fill (false);
		// The handler outlives this loop, so it captures its own copy of the key.
		const Noktal::Parameter key = l.first;
		n->second.band->Event.connect ([this, key] (GdkEvent* ev) { return lane_band_event (ev, key); });
		n->second.group = new VelmorCanvas::Container (_group);
		if (std::shared_ptr<VELMOR::AutomationList> list = region_list (p, true)) {
			n->second.line.reset (new PianorollLaneLine (VELMOR::EventTypeMap::instance ().to_symbol (p), *n->second.group, list, midi_region (), p));
			n->second.line->set_visibility (AutomationLine::Line);
			color_lane_line (*n->second.line);
		}
	}
	reposition ();
}

// Adds one point at a timeline position and a height fraction, 1 being the lane's top, and records
// it for undo. It refuses when the lane has no line, when there is no region, or while the list is
// in a write pass.
bool
PianorollMidiView::add_automation_event (Noktal::Parameter const& p, Temporal::timepos_t const& when, double fraction)
{
	std::map<Noktal::Parameter, ShownLane>::const_iterator i = _lanes.find (p);
	std::shared_ptr<VELMOR::MidiRegion> r = midi_region ();
	if (i == _lanes.end () || !i->second.line || !r) {
		return false;
	}
	std::shared_ptr<VELMOR::AutomationList> list = i->second.line->the_list ();
	if (!list || list->in_write_pass ()) {
		return false;
	}
	Temporal::TempoMapScope scope (_editing_context);
	Temporal::timepos_t at (when);
	_editing_context.snap_to (at);
	// Clamped after snapping, because the snap itself can carry the time outside the region.
	at = std::max (r->position (), std::min (at, r->end ()));
	// From here on the time is in source beats, as the list keeps it; the position passed in was
	// on the timeline.
	const Temporal::timepos_t model_time (r->absolute_time_to_source_beats (at));
	const double f = std::max (0.0, std::min (1.0, fraction));
	const double value = new_point_value (i->second.line->desc (), f, i->second.line->view_to_model_fraction (f));
	XMLNode* before = &list->get_state ();
	if (!list->editor_add (model_time, value, false)) {
		// The list took no point, so there is nothing to undo and the saved state is dropped.
		delete before;
		return false;
	}
	ZELT::HistoryOwner* h = _editing_context.history ();
	if (!h) {
		delete before;
		return false;
	}
	h->begin_reversible_command (_("add controller event"));
	h->add_command (i->second.line->memento_command (before, &list->get_state ()));
	h->commit_reversible_command ();
	return true;
}

// Takes no argument, so the lane is found through _merge_parameter, which lane_band_event() sets
// just before it starts a drawing drag. The result is a new object for the caller, or null when
// lane, line or region is missing.
MergeableLine*
PianorollMidiView::make_merger ()
{
	std::map<Noktal::Parameter, ShownLane>::const_iterator i = _lanes.find (_merge_parameter);
	std::shared_ptr<VELMOR::MidiRegion> r = midi_region ();
	if (i == _lanes.end () || !i->second.line || !r) {
		return nullptr;
	}
	std::shared_ptr<VELMOR::AutomationControl> c = std::dynamic_pointer_cast<VELMOR::AutomationControl> (r->model ()->control (_merge_parameter, true));
	/* drawn on the timeline, kept in the source's beats as the list is */
	std::weak_ptr<VELMOR::MidiRegion> wr (r);
	// The converter holds the region weakly, so a merger doesn't keep it alive. If the region has
	// gone, the time is returned unchanged.
	return new MergeableLine (i->second.line, c, [wr] (Temporal::timepos_t const& t) {
		std::shared_ptr<VELMOR::MidiRegion> region = wr.lock ();
		return region ? Temporal::timepos_t (region->absolute_time_to_source_beats (t)) : t;
	});
}

// Handles the events of one lane's band in a fixed order: hover, then enter and leave, then
// presses on a point, then a running drag, and only then new presses and releases of the first
// button. Moving a step changes who gets the event; a point, for example, must be asked before the
// band starts a drag over it. Returning false lets the event go on to what lies below.
bool
PianorollMidiView::lane_band_event (GdkEvent* event, Noktal::Parameter p)
{
	/* the middle button works on the lanes as the first does (a delete
	 * click is taken as it comes, whichever button makes it) */
	const bool delete_click = (event->type == GDK_BUTTON_PRESS || event->type == GDK_BUTTON_RELEASE) && Zedor2ezu::Keyboard::is_delete_event (&event->button);
	GdkEvent first = delete_click ? *event : Pianoroll::as_first_button (event);
	GdkEvent* ev = &first;
	/* the band lies over the piano roll's lane: the pointer entering or
	 * leaving it is the lane's, which shows its points while under it */
	if (ev->type == GDK_LEAVE_NOTIFY) {
		line_under_pointer (nullptr);
	}
	if (ev->type == GDK_MOTION_NOTIFY && sensitive () && !(_editing_context.drags () && _editing_context.drags ()->active ())) {
		std::map<Noktal::Parameter, ShownLane>::const_iterator i = _lanes.find (p);
		AutomationLine* l = i != _lanes.end () ? i->second.line.get () : nullptr;
		Pianoroll* pr = dynamic_cast<Pianoroll*> (&_editing_context);
		ControlPoint* cp = pr && l && l->sensitive () ? pr->control_point_at (ev->motion.x, ev->motion.y) : nullptr;
		/* (a point of another line is not this lane's) */
		if (cp && cp->line () != l) {
			cp = nullptr;
		}
		// The line lights up when the pointer is on one of its points or close to one of its
		// segments, which is also where a press in content mode would grab it.
		line_under_pointer (l && l->sensitive () && (cp || near_line (*l, ev->motion.x, ev->motion.y)) ? l : nullptr, cp);
	}
	if (ev->type == GDK_ENTER_NOTIFY || ev->type == GDK_LEAVE_NOTIFY) {
		std::map<Noktal::Parameter, ShownLane>::const_iterator i = _lanes.find (p);
		if (ev->type == GDK_LEAVE_NOTIFY && i != _lanes.end () && i->second.band) {
			/* onto a point or the line drawn over the band: still on the lane */
			VelmorCanvas::Rectangle* band = i->second.band;
			const VelmorCanvas::Rect r = band->item_to_canvas (band->get ());
			// Crossing events carry window coordinates, so both band and pointer are brought to
			// canvas coordinates before they are compared.
			const VelmorCanvas::Duple at = _editing_context.get_canvas ()->window_to_canvas (VelmorCanvas::Duple (ev->crossing.x, ev->crossing.y));
			if (r.contains (at)) {
				return false;
			}
		}
		if (Pianoroll* pr = dynamic_cast<Pianoroll*> (&_editing_context)) {
			pr->automation_group_event (ev, p);
		}
		return false;
	}
	/* a point drawn over the band takes its own presses, as on the notes */
	if (sensitive () && (ev->type == GDK_BUTTON_PRESS || ev->type == GDK_BUTTON_RELEASE)) {
		if (Pianoroll* pr = dynamic_cast<Pianoroll*> (&_editing_context)) {
			if (pr->control_point_button (ev)) {
				return true;
			}
		}
	}
	DragManager* drags = _editing_context.drags ();
	// Comes before the sensitive() test, so a drag started elsewhere keeps getting its motion and
	// release while the pointer crosses a band of a view that isn't edited.
	if (drags && drags->active ()) {
		Temporal::TempoMapScope scope (_editing_context);
		if (ev->type == GDK_MOTION_NOTIFY) {
			return drags->motion_handler (ev, false);
		}
		if (ev->type == GDK_BUTTON_RELEASE) {
			drags->end_grab (ev);
			return true;
		}
	}
	/* a view not edited leaves its lanes to what lies below */
	if (!sensitive ()) {
		return false;
	}
	if (ev->type == GDK_BUTTON_PRESS && ev->button.button == 1 && _editing_context.current_mouse_mode () == Editing::MouseContent) {
		std::map<Noktal::Parameter, ShownLane>::const_iterator i = _lanes.find (p);
		if (i == _lanes.end () || !i->second.band || !drags || drags->active ()) {
			// The press is used up although nothing starts, so it doesn't fall through to what
			// lies below.
			return true;
		}
		Temporal::TempoMapScope scope (_editing_context);
		/* on the line: its segment up or down; elsewhere a band over the
		 * lane's points. A click without moving adds a point. */
		if (std::shared_ptr<AutomationLine> line = i->second.line) {
			if (near_line (*line, ev->button.x, ev->button.y)) {
				LineDrag* d = new LineDrag (_editing_context, line->line_item (), line.get (),
				                            [this, p] (GdkEvent* e, Temporal::timepos_t const& when, double) { automation_rb_click (e, when, p); });
				if (d->setup (ev)) {
					drags->set (d, ev);
					return true;
				}
				// A drag that fails its setup was never handed to the drag manager, so it is
				// deleted here; the press then starts a rubber band instead.
				delete d;
			}
		}
		drags->set (new MidiRubberbandSelectDrag (_editing_context, *this,
		                                          [this, p] (GdkEvent* e, Temporal::timepos_t const& when) { return automation_rb_click (e, when, p); }),
		            ev);
		return true;
	}
	if (ev->type == GDK_BUTTON_PRESS && ev->button.button == 1) {
		std::map<Noktal::Parameter, ShownLane>::const_iterator i = _lanes.find (p);
		if (_editing_context.current_mouse_mode () == Editing::MouseDraw && i != _lanes.end () && i->second.band && i->second.line
		    && _editing_context.drags () && !_editing_context.drags ()->active ()) {
			/* the draw tool draws a line; a click without moving adds a point */
			_merge_parameter = p;
			Pianoroll::AutomationLane* lane = i->second.lane;
			auto click = [this, p, lane] (GdkEvent* e, Temporal::timepos_t const& when) {
				double ex = 0, ey = 0;
				gdk_event_get_coords (e, &ex, &ey);
				// The click may run later than this press, so the lane is looked up again by
				// parameter, and the captured lane pointer is used only if the entry is still
				// there.
				std::map<Noktal::Parameter, ShownLane>::const_iterator l = _lanes.find (p);
				if (l == _lanes.end () || !l->second.band) {
					return false;
				}
				const double y = l->second.band->canvas_to_item (VelmorCanvas::Duple (ex, ey)).y;
				const double h = lane->height ();
				add_automation_event (p, when, h > 0 ? 1.0 - (y - lane->y ()) / h : 0);
				return true;
			};
			Temporal::TempoMapScope scope (_editing_context);
			/* the band starts at the region's start: the line's columns are
			 * measured from there */
			_editing_context.drags ()->set (new AutomationDrawDrag (_editing_context, nullptr, *i->second.band, true, Temporal::BeatTime, click), ev);
		}
		// In other modes a first-button press on the band does nothing but is still used up.
		return true;
	}
	if (ev->type != GDK_BUTTON_RELEASE || ev->button.button != 1) {
		return false;
	}
	std::map<Noktal::Parameter, ShownLane>::const_iterator i = _lanes.find (p);
	if (i == _lanes.end () || !i->second.band) {
		return false;
	}
	const VelmorCanvas::Duple at = i->second.band->canvas_to_item (VelmorCanvas::Duple (ev->button.x, ev->button.y));
	std::shared_ptr<VELMOR::MidiRegion> r = midi_region ();
	if (!r) {
		return false;
	}
	Temporal::TempoMapScope scope (_editing_context);
	// The band starts at the region's start, so its x is added to the region's position. At 100
	// samples to the pixel, x 50 is 5000 samples into the region; a negative x counts as the
	// start.
	const Temporal::timepos_t when (r->position ().samples () + _editing_context.pixel_to_sample (std::max (0.0, at.x)));
	const double h = i->second.lane->height ();
	const double fraction = h > 0 ? 1.0 - (at.y - i->second.lane->y ()) / h : 0;
	add_automation_event (p, when, fraction);
	return true;
}

bool
PianorollMidiView::near_line (AutomationLine& line, double wx, double wy) const
{
	/* within a few pixels of the segment under the pointer */
	const VelmorCanvas::Duple at = line.canvas_group ()->window_to_item (VelmorCanvas::Duple (wx, wy));
	uint32_t before = 0, after = 0;
	// Without two neighbouring points there is no segment to be near.
	if (!line.control_points_adjacent (std::floor (at.x * _editing_context.get_current_zoom ()), before, after)) {
		return false;
	}
	ControlPoint* b = line.nth (before);
	ControlPoint* a = line.nth (after);
	if (!a || !b) {
		return false;
	}
	const double xb = b->get_x (), yb = b->get_y ();
	const double xa = a->get_x (), ya = a->get_y ();
	// Height of the segment at the pointer's x. Between points (10, 40) and (30, 20), x 15 gives
	// 40 + 5 * -20 / 20 = 35, so at UI scale 1 a pointer y from 31 to 39 is near. Points at the
	// same x would divide by zero, so the first one's y is used.
	const double y = xa > xb ? yb + (at.x - xb) * (ya - yb) / (xa - xb) : yb;
	return std::fabs (y - at.y) <= 4.0 * UIConfiguration::instance ().get_ui_scale ();
}

std::shared_ptr<AutomationLine>
PianorollMidiView::automation_line (Noktal::Parameter const& p) const
{
	std::map<Noktal::Parameter, ShownLane>::const_iterator i = _lanes.find (p);
	// Null has two meanings here: no lane is open for p, or the lane has no line, as with
	// velocity.
	return i == _lanes.end () ? std::shared_ptr<AutomationLine> () : i->second.line;
}

VelmorCanvas::Rectangle*
PianorollMidiView::automation_band (Noktal::Parameter const& p) const
{
	std::map<Noktal::Parameter, ShownLane>::const_iterator i = _lanes.find (p);
	// Null for a velocity lane too, as it gets no band of its own. The view keeps ownership, and
	// the pointer is good only until the lane is removed or rebuilt for another channel.
	return i == _lanes.end () ? nullptr : i->second.band;
}

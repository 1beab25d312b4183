/*
 * Shows one parameter's automation list of a MIDI region as a line inside the region's box in an
 * automation lane, and turns presses there into points. The list counts beats from the source's
 * start, so timeline positions pass through absolute_time_to_source_beats before they reach it.
 * The line is built in the constructor when a list is given, otherwise by the first added point,
 * paste or drawn line; until then it is null and the methods check for that. Presses are sorted by
 * mouse mode: draw mode starts a drag whose click ends in add_automation_event, other tools go to
 * the editor.
 */
#include <algorithm>
#include <cmath>

#include "zelt/memento_command.h"

#include "noktal/control.h"

#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/control/event_type_map.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "canvas/container.h"
#include "canvas/rectangle.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "text/control_value_format.h"
#include "editing/rows/route_time_axis_view.h"
#include "text/control_value_format.h"
#include "editing/drags/automation_draw_drag.h"
#include "editing/automation/automation_region_view.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/automation/control_point.h"
#include "editing/drags/drag_manager.h"
#include "editing/context/editing.h"
#include "editing/midi/mergeable_line.h"
#include "editing/midi/midi_automation_line.h"
#include "editing/editor/editor.h"
#include "editing/editor/public_editor.h"

using namespace Temporal;
using VelmorCanvas::Duple;

AutomationRegionView::AutomationRegionView (VelmorCanvas::Container* parent, AutomationTimeAxisView& lane, std::shared_ptr<VELMOR::Region> r,
                                            Noktal::Parameter const& p, std::shared_ptr<VELMOR::AutomationList> list, double spp, uint32_t basic_color)
	: RegionView (parent, lane, r, spp, basic_color, false, TimeAxisViewItem::Visibility (TimeAxisViewItem::ShowFrame))
	, _param (p)
{
	// The qualified call places the item without going through this class's own set_position,
	// which also updates the line; there is no line yet.
	TimeAxisViewItem::set_position (r->position (), this, 0);
	if (list) {
		create_line (list);
	}
	get_canvas_group ()->raise_to_top ();
	get_canvas_group ()->Event.connect (sigc::mem_fun (*this, &AutomationRegionView::canvas_group_event));
	_mouse_mode_connection = lane.editor ().MouseModeChanged.connect (sigc::mem_fun (*this, &AutomationRegionView::mouse_mode_changed));
}

AutomationRegionView::~AutomationRegionView ()
{
	// Set first, so that canvas events arriving during the teardown return at once. The signal
	// goes out while the line still exists, and the line is dropped last.
	in_destructor = true;
	RegionViewGoingAway (this); /* EMIT SIGNAL */
	_mouse_mode_connection.disconnect ();
	_line.reset ();
}

AutomationTimeAxisView&
AutomationRegionView::lane () const
{
	// The constructor takes an AutomationTimeAxisView, so the track view held by the base is one
	// and the cast needs no check.
	return static_cast<AutomationTimeAxisView&> (trackview);
}

std::shared_ptr<VELMOR::MidiRegion>
AutomationRegionView::midi_region () const
{
	return std::dynamic_pointer_cast<VELMOR::MidiRegion> (_region);
}

// Looks the list up in the model on each call instead of keeping it. Gives null for a region that
// is not MIDI, has no model or no such control, or whose control holds another kind of list;
// callers must test for that.
std::shared_ptr<VELMOR::AutomationList>
AutomationRegionView::region_list () const
{
	std::shared_ptr<VELMOR::MidiRegion> mr = midi_region ();
	std::shared_ptr<VELMOR::MidiModel> m = mr ? mr->model () : std::shared_ptr<VELMOR::MidiModel> ();
	if (!m) {
		return std::shared_ptr<VELMOR::AutomationList> ();
	}
	std::shared_ptr<Noktal::Control> c = m->control (_param, true);
	return c ? std::dynamic_pointer_cast<VELMOR::AutomationList> (c->list ()) : std::shared_ptr<VELMOR::AutomationList> ();
}

void
AutomationRegionView::init ()
{
	disable_display ();
	enable_display (false);
	RegionView::init ();
	// At least one pixel wide, however far the zoom is out: 200 samples at 512 samples per pixel
	// are 0.39, which rounds to 0 and becomes 1.
	reset_width_dependent_items (std::max (1.0, std::round (_region->length ().samples () / samples_per_pixel)));
	set_height (trackview.current_height ());
	set_colors ();
	if (VelmorCanvas::Rectangle* f = get_canvas_frame ()) {
		// The cast selects the LineMerger base, whose address may differ from the view's own. Code
		// that reads "linemerger" back must take it as a LineMerger pointer, not as a view.
		f->set_data ("linemerger", static_cast<LineMerger*> (this));
	}
}

// Builds a fresh line for the list and replaces any line held before, so pointers to the old line
// or its points must not be kept across this call. A null list leaves the present line alone.
void
AutomationRegionView::create_line (std::shared_ptr<VELMOR::AutomationList> list)
{
	if (!list) {
		return;
	}
	VelmorCanvas::Container* parent = get_canvas_group ();
	const std::string name = VELMOR::EventTypeMap::instance ().to_symbol (list->parameter ());
	_line.reset (new MidiAutomationLine (name, trackview, *this, *parent, list, midi_region (), _param));
	// Same formula as in set_height; keep the two equal, or the line jumps at the next resize. The
	// clamp to 0 matters because a negative number must not reach the unsigned cast.
	_line->set_height ((uint32_t) std::max (0.0, std::round (trackview.current_height () - 2.5 - NAME_HIGHLIGHT_SIZE)));
	_line->set_samples_per_pixel (samples_per_pixel);
	/* the points show while the pointer is in the lane */
	_line->set_visibility (AutomationLine::Line);
	update_line_extent ();
}

void
AutomationRegionView::update_line_extent ()
{
	if (!_line) {
		return;
	}
	/* the part of the source's list that the region plays, in beats */
	const Beats start = _region->absolute_time_to_source_beats (_region->position ());
	// The offset is a list time and the maximum is a length, not an end. A region of 4 beats that
	// starts 2 beats into its source gets offset 2 and maximum 4, and so shows list times 2 to 6.
	_line->set_offset (timepos_t (start));
	_line->set_maximum_time (timepos_t (_region->length ().beats ()));
}

bool
AutomationRegionView::canvas_group_event (GdkEvent* ev)
{
	if (in_destructor) {
		return false;
	}
	switch (ev->type) {
	// Crossings return false even though they are used here, so that other handlers still get
	// them.
	case GDK_ENTER_NOTIFY:
		entered ();
		return false;
	case GDK_LEAVE_NOTIFY:
		exited ();
		return false;
	case GDK_BUTTON_PRESS:
		break;
	default:
		return false;
	}
	if (ev->button.button != 1) {
		return false;
	}
	const bool plain = !(ev->button.state & (GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK));
	PublicEditor& ed = trackview.editor ();
	const Editing::MouseMode mode = ed.effective_mouse_mode ();
	// With Shift, Control or Alt held, a press counts in the object and content modes alone; a
	// Shift press in draw or cut mode is left unhandled.
	if (!plain && mode != Editing::MouseObject && mode != Editing::MouseContent) {
		return false;
	}
	if (mode == Editing::MouseCut) {
		/* the cut tool splits the track's region here, as on the track's own lane */
		Editor* e = dynamic_cast<Editor*> (&ed);
		return e && e->button_press_handler (get_canvas_group (), ev, AutomationTrackItem, 0, &trackview, 0);
	}
	if (mode != Editing::MouseObject && mode != Editing::MouseDraw && mode != Editing::MouseContent) {
		return false;
	}
	VelmorCanvas::Rectangle* frame = get_canvas_frame ();
	if (_line && frame) {
		/* a press on (or next to) a point is the point's: the editor drags it */
		const Duple p = _line->canvas_group ()->window_to_item (Duple (ev->button.x, ev->button.y));
		for (uint32_t i = 0; i < _line->npoints (); ++i) {
			ControlPoint* cp = _line->nth (i);
			// The catch area is a square reaching 6 pixels to each side, whatever size the point
			// is drawn: a point at x 100 takes presses from 94 to 106. As this runs before the
			// draw branch, drawing cannot start on top of an existing point.
			if (std::fabs (cp->get_x () - p.x) <= 6.0 && std::fabs (cp->get_y () - p.y) <= 6.0) {
				return false;
			}
		}
	}
	if (mode == Editing::MouseDraw) {
		if (!frame) {
			return false;
		}
		/* a line drawn by hand goes into the region's list; a click adds a point */
		GdkEvent press = *ev;
		// The press is captured by value because the callback may run after this handler has
		// returned, when ev is no longer valid. The view itself is captured by pointer and has to
		// outlive the drag.
		ed.drags ()->set (new AutomationDrawDrag (ed, 0, *frame, false, AudioTime,
		                                          [this, press] (GdkEvent*, timepos_t const&) {
			                                          return add_automation_event (&press);
		                                          }),
		                  ev);
		return true;
	}
	/* the grab and content tools press on the region as on any other: the
	 * content tool sweeps a band over the points, the grab tool leaves
	 * the region where it is; neither adds a point */
	Editor* e = dynamic_cast<Editor*> (&ed);
	return e && e->button_press_handler (get_canvas_group (), ev, RegionItem, this, &trackview, 0);
}

bool
AutomationRegionView::add_automation_event (GdkEvent const* ev)
{
	double x = 0, y = 0;
	if (!gdk_event_get_coords (ev, &x, &y)) {
		return false;
	}
	/* x on the timeline, y from the lane's top */
	const Duple p = trackview.canvas_display ()->window_to_item (Duple (x, y));
	const double ly = std::max (0.0, std::min (p.y, height () - NAME_HIGHLIGHT_SIZE));
	// Pixels times samples per pixel, cut to a whole sample and never before zero: x 10.5 at a
	// zoom of 101 is 1060.5 and gives sample 1060.
	const timepos_t when ((samplepos_t) std::max (0.0, std::trunc (p.x * trackview.editor ().get_current_zoom ())));
	return add_automation_event (when, ly, false);
}

// Adds one point at a timeline position and a height in the lane, as an undo step of its own.
// Returns false when there is no list, the list is in a write pass or it refuses the point; true
// means the point is in the list.
bool
AutomationRegionView::add_automation_event (timepos_t const& when, double y, bool with_guard_points)
{
	std::shared_ptr<VELMOR::AutomationList> list = region_list ();
	if (!list) {
		return false;
	}
	// The model may hand out another list than the one the line was built on. The line is rebuilt
	// then, because the value mapping and the undo record below come from the line and must belong
	// to the list being changed.
	if (!_line || _line->the_list () != list) {
		create_line (list);
	}
	PublicEditor& ed = trackview.editor ();
	/* the grid applies on the timeline; the list counts beats from the source's start */
	timepos_t at (when);
	ed.snap_to (at);
	// The grid can pull the time out in front of the region: with a region from sample 48000, a
	// press at 48100 that snaps to 47900 is put at 48000.
	if (at < _region->position ()) {
		at = _region->position ();
	}
	const timepos_t model_time (_region->absolute_time_to_source_beats (at));

	// y may reach a little below the line's own height, since the line is 2.5 pixels shorter than
	// the area presses are clamped to; the fraction is therefore limited again.
	const double fraction = std::max (0.0, std::min (1.0, _line->fraction_of_y (y)));
	double value = _line->view_to_model_fraction (fraction);
	// The height gives a first value, which may be replaced. In a list with points and the on-lane
	// option set, the point takes the list's present value there, so the curve keeps its level: a
	// press high up where the list reads 40 starts from 40. new_point_value then settles the value
	// from this and the fraction.
	if (!list->empty ()) {
		if (UIConfiguration::instance ().get_new_automation_points_on_lane ()) {
			value = list->eval (model_time);
		}
	} else if (std::shared_ptr<VELMOR::Route> rt = std::dynamic_pointer_cast<VELMOR::Route> (lane ().stripable ())) {
		/* the first point of a region starts at the track's value */
		if (std::shared_ptr<VELMOR::AutomationControl> tc = rt->automation_control (_param)) {
			value = tc->get_value ();
		}
	}
	value = new_point_value (_line->desc (), fraction, value);

	// Tested before the state is taken, so there is no snapshot to free on this return.
	if (list->in_write_pass ()) {
		return false;
	}
	// The snapshot belongs to this method until memento_command takes it over. A path that makes
	// no command must delete it, and it has to be taken before editor_add or undo would restore
	// the new point too.
	XMLNode* before = &list->get_state ();
	if (!list->editor_add (model_time, value, with_guard_points)) {
		delete before;
		return false;
	}
	/* a point drawn in Manual is meant to be heard */
	if (list->automation_state () == VELMOR::Off) {
		lane ().set_automation_state (VELMOR::Play);
	}
	VELMOR::Session* s = ed.session ();
	if (!s) {
		delete before;
		return true;
	}
	/* the track's control is the one the user touches */
	if (std::shared_ptr<VELMOR::Route> rt = std::dynamic_pointer_cast<VELMOR::Route> (lane ().stripable ())) {
		AutomationLine::point_added_to (s, rt->automation_control (_param));
	}
	s->begin_reversible_command (_("add automation event"));
	s->add_command (_line->memento_command (before, &list->get_state ()));
	s->commit_reversible_command ();
	s->set_dirty ();
	return true;
}

// Pastes the source list at a snapped timeline position. Unlike add_automation_event it neither
// begins nor commits a reversible command, so the caller must have one open.
bool
AutomationRegionView::paste (timepos_t const& pos, unsigned, float, std::shared_ptr<const VELMOR::AutomationList> src)
{
	std::shared_ptr<VELMOR::AutomationList> list = _line ? _line->the_list () : region_list ();
	if (!list || !src) {
		return false;
	}
	VELMOR::Session* s = trackview.editor ().session ();
	// While the transport rolls and the list is being written, a paste would mix with the values
	// coming in, so it is refused.
	if (s && s->transport_rolling () && list->automation_write ()) {
		return false;
	}
	if (!_line) {
		create_line (list);
	}
	timepos_t at (pos);
	trackview.editor ().snap_to (at);
	const timepos_t model_time (_region->absolute_time_to_source_beats (at));
	XMLNode* before = &list->get_state ();
	if (!list->paste (*src, model_time)) {
		/* nothing came in (an empty source): no step for the history */
		delete before;
		return false;
	}
	if (s) {
		s->add_command (_line->memento_command (before, &list->get_state ()));
	} else {
		delete before;
	}
	return true;
}

void
AutomationRegionView::set_height (double h)
{
	RegionView::set_height (h);
	if (_line) {
		_line->set_height ((uint32_t) std::max (0.0, std::round (h - 2.5 - NAME_HIGHLIGHT_SIZE)));
	}
}

bool
AutomationRegionView::set_position (timepos_t const& pos, void* src, double* delta)
{
	if (_line) {
		// For a region measured in audio time the length in beats depends on the tempo where it
		// lies: 2 seconds are 4 beats at 120 BPM but 2 beats at 60.
		_line->set_maximum_time (timepos_t (_region->length ().beats ()));
	}
	return RegionView::set_position (pos, src, delta);
}

void
AutomationRegionView::reset_width_dependent_items (double pixel_width)
{
	RegionView::reset_width_dependent_items (pixel_width);
	if (_line) {
		_line->set_samples_per_pixel (samples_per_pixel);
		_line->reset ();
	}
}

void
AutomationRegionView::region_resized (ZELT::PropertyChange const& what)
{
	RegionView::region_resized (what);
	// Start and length decide which part of the list is shown; other property changes leave the
	// line's extent as it is.
	if (_line && (what.contains (VELMOR::Properties::start) || what.contains (VELMOR::Properties::length))) {
		update_line_extent ();
	}
}

void
AutomationRegionView::tempo_map_changed ()
{
	if (_line) {
		_line->tempo_map_changed ();
	}
	// The same beats may now lie on other samples, so the box is placed and sized again.
	// set_position also gives the line its length in beats anew.
	set_position (_region->position (), 0);
	set_duration (_region->length (), 0);
}

void
AutomationRegionView::entered ()
{
	if (_line) {
		_line->track_entered ();
	}
}

void
AutomationRegionView::exited ()
{
	if (_line) {
		_line->track_exited ();
	}
}

void
AutomationRegionView::set_selected (bool yn)
{
	/* a controller's view comes to the front; selection is the MIDI lane's business */
	if (yn && _param.type () == VELMOR::MidiCCAutomation) {
		get_canvas_group ()->raise_to_top ();
	}
}

uint32_t
AutomationRegionView::get_fill_color () const
{
	/* the items' own theme colour: a region's lane shows its regions in the
	 * theme's colour whatever colours the tracks have */
	static const std::string fill_color_name ("time axis view item base");
	UIConfiguration& ui = UIConfiguration::instance ();
	std::string mod = fill_color_name;
	// State picks the modifier and selection picks the colour, independently. Dragging wins over
	// internal editing: a selected region being dragged takes "selected region base" with
	// "dragging region".
	if (_dragging) {
		mod = "dragging region";
	} else if (trackview.editor ().internal_editing ()) {
		mod = "editable region";
	}
	return ui.color_mod (selected () ? std::string ("selected region base") : fill_color_name, mod);
}

void
AutomationRegionView::mouse_mode_changed ()
{
	// The fill depends on internal_editing(), which can change with the mouse mode.
	set_frame_color ();
}

timepos_t
AutomationRegionView::drawn_time_filter (timepos_t const& t) const
{
	return timepos_t (_region->absolute_time_to_source_beats (t));
}

// Returns a new object that the caller must delete, or null when the region has no list. The
// filter turns drawn timeline positions into list beats and calls back into this view, so the
// merger must not outlive it.
MergeableLine*
AutomationRegionView::make_merger ()
{
	if (!_line) {
		std::shared_ptr<VELMOR::AutomationList> list = region_list ();
		if (!list) {
			return 0;
		}
		create_line (list);
	}
	return new MergeableLine (_line, std::shared_ptr<VELMOR::AutomationControl> (),
	                          [this] (timepos_t const& t) { return drawn_time_filter (t); });
}

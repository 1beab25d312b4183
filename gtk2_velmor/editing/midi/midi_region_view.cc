/*
 * Joins the timeline's region view and the note view into one object for a MIDI region: most
 * overrides hand a change to both bases, and the rest answer the note view's requests from the
 * editor, the row or the track. The ordinary constructors only build the two bases; init must
 * follow to bind the region, connect the signals and turn the display on. Canvas events come in at
 * canvas_group_event, which chooses between the note view and the installed region handler by the
 * mouse mode. Both halves draw under the same canvas group.
 */
#include <cmath>

#include "zelt/event_loop.h"

#include "zedor2ezu/keyboard.h"

#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/mixer/track.h"

#include "canvas/container.h"

#include "velmor/config/rc_configuration.h"
#include "config/ui_config.h"

#include "editing/automation/automation_time_axis_view.h"
#include "editing/context/editing_context.h"
#include "editing/context/paste_context.h"
#include "editing/midi/midi_region_view.h"
#include "editing/midi/midi_stream_view.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/notes/note_base.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"

using namespace VelmorCanvas;

namespace {

MidiViewBackground&
background_of (RouteTimeAxisView& tv)
{
	/* a MIDI region view is only ever made by a MIDI lane */
	return *dynamic_cast<MidiStreamView*> (tv.view ());
}

// Gives an empty pointer when the row's stripable is not a MIDI track; connect_to_diskstream tests
// for that.
std::shared_ptr<VELMOR::MidiTrack>
midi_track_of (RouteTimeAxisView& tv)
{
	return std::dynamic_pointer_cast<VELMOR::MidiTrack> (tv.stripable ());
}

} // namespace

// RegionView has to be built first, because the group handed to MidiView is the one it creates.
// init is left to the caller, as MidiStreamView::create_region_view does right after construction.
MidiRegionView::MidiRegionView (Container* parent, EditingContext& ec, RouteTimeAxisView& tv, std::shared_ptr<VELMOR::MidiRegion> r,
                                double spp, uint32_t basic_color)
	: RegionView (parent, tv, r, spp, basic_color)
	, MidiView (midi_track_of (tv), *group, ec, background_of (tv))
{
}

MidiRegionView::MidiRegionView (Container* parent, EditingContext& ec, RouteTimeAxisView& tv, std::shared_ptr<VELMOR::MidiRegion> r,
                                double spp, uint32_t basic_color, bool recording, TimeAxisViewItem::Visibility vis)
	: RegionView (parent, tv, r, spp, basic_color, recording, vis)
	, MidiView (midi_track_of (tv), *group, ec, background_of (tv))
{
}

// The new group hangs beside that of `other`, under the same parent, so both share coordinates.
// Unlike the other constructors this one runs init itself, so a caller must not run it again.
MidiRegionView::MidiRegionView (MidiRegionView const& other, std::shared_ptr<VELMOR::MidiRegion> r)
	: RegionView (static_cast<Container*> (other.get_canvas_group ()->parent ()), other.trackview, r, other.samples_per_pixel, other.fill_color)
	, MidiView (midi_track_of (static_cast<RouteTimeAxisView&> (other.trackview)), *group, other._editing_context,
	            background_of (static_cast<RouteTimeAxisView&> (other.trackview)))
{
	init ();
}

MidiRegionView::~MidiRegionView ()
{
	// Set before anything else, so that canvas_group_event turns away events that arrive during
	// the teardown.
	in_destructor = true;
	RegionViewGoingAway (this); /* EMIT SIGNAL */
	/* the ghosts forget the note items before the note view deletes them */
	clear_ghost_events ();
}

void
MidiRegionView::init ()
{
	// Paired with enable_display at the end: nothing is shown while region, model, size and
	// colours are only partly set.
	disable_display ();
	RegionView::init ();
	_note_group->set_name ("note group for " + get_item_name ());
	MidiView::set_region (std::dynamic_pointer_cast<VELMOR::MidiRegion> (_region));

	region_muted ();
	region_sync_changed ();
	// Both bounds are reported as changed, and the call goes through this class's own
	// region_resized, so frame and notes are both laid out from them.
	ZELT::PropertyChange bounds;
	bounds.add (VELMOR::Properties::start);
	bounds.add (VELMOR::Properties::length);
	region_resized (bounds);
	set_colors ();
	reset_width_dependent_items (_pixel_width);

	_note_group->raise_to_top ();

	/* the engine's options too: the first bank's number is one of them */
	if (VELMOR::Config) {
		VELMOR::Config->ParameterChanged.connect (_config_connections, ZELT::invalidator (static_cast<MidiView&> (*this)),
		                                          [this] (std::string key) {
			                                          /* (only that one: the others are the interface's, told to the views
			                                           * by the interface's own configuration) */
			                                          if (key == "display-first-midi-bank-as-zero") {
				                                          parameter_changed (key);
			                                          }
		                                          },
		                                          ZELT::EventLoop::get_event_loop_for_thread ());
	}
	connect_to_diskstream ();
	enable_display (true);
}

void
MidiRegionView::connect_to_diskstream ()
{
	std::shared_ptr<VELMOR::MidiTrack> mt = MidiView::midi_track ();
	if (!mt) {
		return;
	}
	// Dropping the old connection first lets this run again without the same recorded data being
	// handled twice.
	_rv_connections.drop_connections ();
	mt->DataRecorded.connect (_rv_connections, ZELT::invalidator (static_cast<MidiView&> (*this)),
	                          [this] (std::weak_ptr<VELMOR::MidiSource> w) { data_recorded (w); }, ZELT::EventLoop::get_event_loop_for_thread ());
}

// Swaps the model and then repeats the parts of init that depend on the region's state. The resize
// is the qualified RegionView one, so only the frame half hears of the bounds here.
void
MidiRegionView::set_model (std::shared_ptr<VELMOR::MidiModel> m)
{
	MidiView::set_model (m);
	region_muted ();
	region_sync_changed ();
	ZELT::PropertyChange bounds;
	bounds.add (VELMOR::Properties::start);
	bounds.add (VELMOR::Properties::length);
	RegionView::region_resized (bounds);
	region_locked ();
	set_colors ();
	reset_width_dependent_items (_pixel_width);
}

void
MidiRegionView::set_selected (bool yn)
{
	if (!yn) {
		clear_selection_internal ();
	}
	RegionView::set_selected (yn);
}

void
MidiRegionView::set_height (double h)
{
	MidiView::set_height (h);
	RegionView::set_height (h);
}

double
MidiRegionView::height () const
{
	return TimeAxisViewItem::height ();
}

int
MidiRegionView::midi_height () const
{
	// The cast drops the fraction: an item 60.7 pixels high with a 14 pixel band would leave 44.
	return (int) (TimeAxisViewItem::height () - TimeAxisViewItem::NAME_HIGHLIGHT_SIZE - 2);
}

void
MidiRegionView::reset_width_dependent_items (double pixel_width)
{
	MidiView::reset_width_dependent_items (pixel_width);
	RegionView::reset_width_dependent_items (pixel_width);
}

void
MidiRegionView::region_resized (ZELT::PropertyChange const& what)
{
	RegionView::region_resized (what);
	MidiView::region_resized (what);
}

void
MidiRegionView::color_handler ()
{
	set_colors ();
	MidiView::color_handler ();
}

void
MidiRegionView::mouse_mode_changed ()
{
	set_frame_color ();
	MidiView::mouse_mode_changed ();
}

void
MidiRegionView::tempo_map_changed ()
{
	RegionView::tempo_map_changed ();
	// Notes are redrawn only while the display is on; the frame half has followed the map in
	// either case.
	if (display_is_enabled ()) {
		view_changed ();
	}
}

void
MidiRegionView::redisplay (bool view_only)
{
	MidiView::redisplay (view_only);
}

void
MidiRegionView::parameter_changed (std::string const& key)
{
	/* (the colours and the frame's gradient) */
	RegionView::parameter_changed (key);
	if (key == "display-first-midi-bank-as-zero") {
		if (display_is_enabled ()) {
			view_changed ();
		}
	} else if (key == "default-midi-note-color-mode") {
		color_handler ();
	}
}

std::string
MidiRegionView::get_modifier_name () const
{
	// Dragging outranks the other states. Transparency counts only when layers are not stacked,
	// but muting counts in both layouts: a transparent, unmuted region on a stacked row gets an
	// empty name, and its colour stays unmodified.
	if (dragging ()) {
		return "dragging region";
	}
	const bool stacked = trackview.layer_display () == (int) StreamView::Stacked;
	if ((!_region->opaque () && !stacked) || _region->muted ()) {
		return _editing_context.internal_editing () ? "editable region" : "transparent region base";
	}
	return std::string ();
}

uint32_t
MidiRegionView::get_fill_color () const
{
	UIConfiguration& ui (UIConfiguration::instance ());
	uint32_t c;
	const Editing::MouseMode mm = _editing_context.effective_mouse_mode ();
	// In the draw and content modes a selected region falls through to the ordinary colours. With
	// track colouring on, for instance, it is filled with fill_color there and with the selected
	// colour in the other modes.
	if (selected () && mm != Editing::MouseDraw && mm != Editing::MouseContent) {
		c = ui.color ("selected region base");
	} else if (ui.get_color_regions_using_track_color () || (ui.get_show_name_highlight () && !name_fits_height ())) {
		/* the region's own colour (its track's); and on a view too low for
		 * its name band, which then does not show it */
		c = fill_color;
	} else {
		c = ui.color ("time axis view item base");
	}
	// Applied last, so the state's modifier also alters the selected colour.
	const std::string mod = get_modifier_name ();
	if (!mod.empty ()) {
		c = ui.color_mod (c, mod);
	}
	return c;
}

VelmorCanvas::Item*
MidiRegionView::drag_group () const
{
	return group;
}

void
MidiRegionView::select_self (bool add)
{
	if (add) {
		_editing_context.get_selection ().add (this);
	} else {
		_editing_context.get_selection ().set (this);
	}
}

void
MidiRegionView::unselect_self ()
{
	_editing_context.get_selection ().remove (this);
}

void
MidiRegionView::select_self_uniquely ()
{
	_editing_context.get_selection ().set (this);
}

void
MidiRegionView::begin_drag_edit (std::string const&)
{
	/* editing the notes of a region makes it the region worked on */
	if (!selected ()) {
		// This replaces the editor's selection. The test above keeps a selection of several
		// regions whole when this one already belongs to it.
		select_self (false);
	}
}

bool
MidiRegionView::post_paste (Temporal::timepos_t const& pos, ::Selection const& clipboard, PasteContext& ctx)
{
	/* the clipboard's controller data goes to the track's controller lanes */
	bool pasted = false;
	for (std::shared_ptr<TimeAxisView> const& child : trackview.get_child_list ()) {
		if (AutomationTimeAxisView* atv = dynamic_cast<AutomationTimeAxisView*> (child.get ())) {
			// The paste stands left of the ||, so each automation lane gets its data even after an
			// earlier one succeeded; the other way round, the first success would skip the rest.
			pasted = atv->paste (pos, clipboard, ctx) || pasted;
		}
	}
	return pasted;
}

void
MidiRegionView::trim_front_ending ()
{
	/* a front trim can reach before the source's start; the region starts at it again */
	if (_midi_region && _midi_region->start ().is_negative ()) {
		_midi_region->fix_negative_start ();
	}
}

void
MidiRegionView::set_visibility_note_range (MidiViewBackground::VisibleNoteRange r, bool from_selection)
{
	if (MidiTimeAxisView* mtv = dynamic_cast<MidiTimeAxisView*> (&trackview)) {
		mtv->set_visibility_note_range (r, from_selection);
	}
}

VELMOR::InstrumentInfo*
MidiRegionView::instrument_info () const
{
	// The address returned is that of the route's own object, so the caller must not delete it.
	if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (&trackview)) {
		if (rtv->route ()) {
			return &rtv->route ()->instrument_info ();
		}
	}
	return nullptr;
}

MidiStreamView*
MidiRegionView::midi_stream_view () const
{
	return dynamic_cast<MidiStreamView*> (&_background);
}

bool
MidiRegionView::region_event (GdkEvent* ev)
{
	return _region_event_handler ? _region_event_handler (ev) : false;
}

bool
MidiRegionView::canvas_group_event (GdkEvent* ev)
{
	// A view that is still recording takes no events in any mouse mode.
	if (in_destructor || _recording) {
		return false;
	}
	if (!_editing_context.internal_editing ()) {
		return region_event (ev);
	}
	if (midi_canvas_group_event (ev)) {
		// Crossings go on to the region handler even when the note view took them, and a leave
		// also clears the hover state here. A button press the note view takes ends at once with
		// true.
		if (ev->type == GDK_LEAVE_NOTIFY) {
			leave_notify (&ev->crossing);
		}
		if (ev->type != GDK_ENTER_NOTIFY && ev->type != GDK_LEAVE_NOTIFY) {
			return true;
		}
	}
	return region_event (ev);
}

bool
MidiRegionView::motion (GdkEventMotion* ev)
{
	// The note view's answer is ignored, so the region handler sees each motion and decides the
	// result.
	MidiView::motion (ev);
	return region_event ((GdkEvent*) ev);
}

bool
MidiRegionView::enter_notify (GdkEventCrossing* ev)
{
	// _entered changes only after the internal step, here and in leave_notify, so code run by that
	// step still sees the former state. False lets the crossing travel on.
	enter_internal (ev->state);
	_entered = true;
	return false;
}

bool
MidiRegionView::leave_notify (GdkEventCrossing*)
{
	leave_internal ();
	_entered = false;
	return false;
}

void
MidiRegionView::enter_internal (uint32_t state)
{
	MidiView::enter_internal (state);
}

void
MidiRegionView::leave_internal ()
{
	MidiView::leave_internal ();
	// Forgotten on leaving, so that no later step takes the note for the one under the pointer.
	_entered_note = nullptr;
}

bool
MidiRegionView::scroll (GdkEventScroll* ev)
{
	using Zedor2ezu::Keyboard;
	if (_editing_context.drag_active () || !selected ()) {
		return false;
	}
	// Scrolling with exactly one of these modifiers is declined, which leaves it to other
	// handlers.
	if (Keyboard::modifier_state_equals (ev->state, Keyboard::PrimaryModifier)
	    || Keyboard::modifier_state_equals (ev->state, Keyboard::ScrollHorizontalModifier)) {
		return false;
	}
	UIConfiguration& ui (UIConfiguration::instance ());
	// With notes selected and the option on, the wheel goes straight to their velocities.
	// Otherwise the background is asked first, and velocities get the event only if it declines.
	if (_selection.empty () || !ui.get_scroll_velocity_editing ()) {
		if (_background.scroll (ev)) {
			return true;
		}
	}
	return scroll_velocities (ev);
}

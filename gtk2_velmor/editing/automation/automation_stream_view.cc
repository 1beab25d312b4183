/*
 * Keeps one AutomationRegionView for each MIDI region of the track's playlist and passes the
 * lane's questions and edits on to their lines. A redisplay marks the present views invalid, then
 * sends the playlist through add_region_view_internal, which marks a known view valid again or
 * makes a new one; layer_regions then drops the rest. The lane-wide calls work on the result of
 * get_lines, which leaves out views without a line. While it is empty, the automation state lives
 * in _state_without_regions.
 */
#include <algorithm>

#include "zelt/compose.h"
#include "zelt/transmitter.h"

#include "noktal/control.h"

#include "velmor/control/automation_list.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/playlist.h"
#include "velmor/mixer/track.h"

#include "canvas/container.h"
#include "canvas/rectangle.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "editing/automation/automation_line.h"
#include "editing/automation/automation_region_view.h"
#include "editing/automation/automation_stream_view.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/rows/route_time_axis_view.h"

// The lane's parent must be a RouteTimeAxisView, because the cast is dereferenced at once; the
// lane makes the same test before it creates this object.
AutomationStreamView::AutomationStreamView (AutomationTimeAxisView& lane)
	: StreamView (*dynamic_cast<RouteTimeAxisView*> (lane.get_parent ()), new VelmorCanvas::Container (lane.canvas_display ()))
	, _lane (lane)
	, _state_without_regions (VELMOR::Off)
{
	/* presses between the regions are the lane's own */
	canvas_rect->set_ignore_events (true);
	/* the regions in the track's colour, as in the track's own lane */
	region_color = _trackview.color ();
	// At least 10 pixels: a lane height of 4 gives 10, one of 60 stays 60.
	set_height (std::max (10.0, (double) lane.current_height ()));
	_canvas_group->set_name (ZELT::string_compose ("SV canvas group auto %1", lane.name ()));
	canvas_rect->set_name (ZELT::string_compose ("SV canvas rectangle auto %1", lane.name ()));
	/* (the background follows theme changes through ViewBackground) */
	color_handler ();
}

AutomationStreamView::~AutomationStreamView ()
{
	undisplay_track ();
}

void
AutomationStreamView::redisplay_track ()
{
	/* nothing is drawn until every region has been looked at once */
	std::vector<RegionView*> held (_region_views.begin (), _region_views.end ());
	// add_region_view_internal sets the flag again for regions still in the playlist, so what
	// stays invalid is what layer_regions may remove.
	for (RegionView* rv : held) {
		rv->set_valid (false);
		rv->disable_display ();
	}
	std::shared_ptr<VELMOR::Track> t = _trackview.track ();
	if (t && t->playlist ()) {
		for (std::shared_ptr<VELMOR::Region> const& r : t->playlist ()->region_list ()) {
			add_region_view (r);
		}
	}
	/* which also lets the views of regions no longer there go */
	layer_regions ();
	// Only views from before the redisplay had their display disabled, so only they are enabled
	// again. Some pointers in `held` may be dangling by now; they are compared, never
	// dereferenced.
	for (RegionView* rv : _region_views) {
		if (std::find (held.begin (), held.end (), rv) != held.end ()) {
			rv->enable_display (false);
		}
	}
}

RegionView*
AutomationStreamView::add_region_view_internal (std::shared_ptr<VELMOR::Region> r, bool, bool)
{
	std::shared_ptr<VELMOR::MidiRegion> mr = std::dynamic_pointer_cast<VELMOR::MidiRegion> (r);
	if (!mr) {
		return nullptr;
	}
	std::shared_ptr<VELMOR::MidiModel> m = mr->model ();
	// A model without a control for the parameter is no error: `list` stays null and the view is
	// still made. A control whose list is no AutomationList is one, and gets no view.
	std::shared_ptr<Noktal::Control> c = m ? m->control (_lane.parameter ()) : std::shared_ptr<Noktal::Control> ();
	std::shared_ptr<VELMOR::AutomationList> list;
	if (c) {
		list = std::dynamic_pointer_cast<VELMOR::AutomationList> (c->list ());
		if (!list) {
			ZELT::error << _("unable to display automation region for control without list") << endmsg;
			return nullptr;
		}
	}
	for (RegionView* rv : _region_views) {
		if (rv->region () == r) {
			AutomationRegionView* arv = static_cast<AutomationRegionView*> (rv);
			// The line is rebuilt only when the region now has a different list object; a null
			// list leaves the old line in place.
			if (list && (!arv->line () || arv->line ()->the_list () != list)) {
				arv->create_line (list);
			}
			rv->set_valid (true);
			// Null here means that no new view was made, not that the region has none.
			return nullptr;
		}
	}
	AutomationRegionView* arv = new AutomationRegionView (_canvas_group, _lane, r, _lane.parameter (), list, _samples_per_pixel, region_color);
	// init() is virtual, so it is called once the object is fully constructed.
	arv->init ();
	_region_views.push_front (arv);
	// The slot is stored in the region's own signal; a shared pointer captured there would keep
	// the region alive.
	std::weak_ptr<VELMOR::Region> wr (r);
	r->DropReferences.connect (*this, ZELT::invalidator (static_cast<StreamView&> (*this)), [this, wr] () { remove_region_view (wr); },
	                           ZELT::EventLoop::get_event_loop_for_thread ());
	RegionViewAdded (arv); /* EMIT SIGNAL */
	return arv;
}

std::list<std::shared_ptr<AutomationLine>>
AutomationStreamView::get_lines () const
{
	// The shared pointers keep each line alive while the caller walks the list, even if a view
	// replaces its line meanwhile.
	std::list<std::shared_ptr<AutomationLine>> lines;
	for (RegionView* rv : _region_views) {
		if (AutomationRegionView* arv = dynamic_cast<AutomationRegionView*> (rv)) {
			if (arv->line ()) {
				lines.push_back (arv->line ());
			}
		}
	}
	return lines;
}

VELMOR::AutoState
AutomationStreamView::automation_state () const
{
	// Returns in the first pass, so the first line speaks for all of them.
	for (std::shared_ptr<AutomationLine> const& l : get_lines ()) {
		return l->the_list ()->automation_state ();
	}
	return _state_without_regions;
}

void
AutomationStreamView::set_automation_state (VELMOR::AutoState st)
{
	// With no line to carry it, the state is stored for automation_state() to report; otherwise
	// each list gets it and the stored value is left alone.
	const std::list<std::shared_ptr<AutomationLine>> lines = get_lines ();
	if (lines.empty ()) {
		_state_without_regions = st;
		return;
	}
	for (std::shared_ptr<AutomationLine> const& l : lines) {
		l->the_list ()->set_automation_state (st);
	}
}

Noktal::ControlList::InterpolationStyle
AutomationStreamView::interpolation () const
{
	for (std::shared_ptr<AutomationLine> const& l : get_lines ()) {
		return l->the_list ()->interpolation ();
	}
	return Noktal::ControlList::Linear;
}

// Without lines nothing is stored, unlike the automation state, and interpolation() goes on
// answering Linear.
void
AutomationStreamView::set_interpolation (Noktal::ControlList::InterpolationStyle st)
{
	for (std::shared_ptr<AutomationLine> const& l : get_lines ()) {
		l->the_list ()->set_interpolation (st);
	}
}

bool
AutomationStreamView::has_automation () const
{
	for (std::shared_ptr<AutomationLine> const& l : get_lines ()) {
		if (l->npoints () > 0) {
			return true;
		}
	}
	return false;
}

void
AutomationStreamView::clear ()
{
	for (std::shared_ptr<AutomationLine> const& l : get_lines ()) {
		l->clear ();
	}
}

void
AutomationStreamView::get_region_selectables (Temporal::timepos_t const& start, Temporal::timepos_t const& end, double top, double bottom,
                                              std::list<Selectable*>& results) const
{
	for (RegionView* rv : _region_views) {
		AutomationRegionView* arv = dynamic_cast<AutomationRegionView*> (rv);
		if (arv && arv->line ()) {
			// The times are session positions; collect_points converts each point's source time
			// through its line before comparing.
			_lane.collect_points (*arv->line (), start, end, top, bottom, results);
		}
	}
}

AutomationRegionView*
AutomationStreamView::region_view_at (Temporal::timepos_t const& pos) const
{
	/* the last region starting at or before pos; a position at a region's end is still its */
	std::vector<RegionView*> v (_region_views.begin (), _region_views.end ());
	// After sorting, the last view that passes the test below has the latest start at or before
	// pos. The stable sort keeps list order among equal starts, so the later one in the list wins.
	std::stable_sort (v.begin (), v.end (), [] (RegionView* a, RegionView* b) { return a->region ()->position () < b->region ()->position (); });
	RegionView* target = 0;
	for (RegionView* rv : v) {
		if (!(pos < rv->region ()->position ())) {
			target = rv;
		}
	}
	// With regions from 0 to 10 and from 10 to 20, position 10 finds the second, 20 still finds
	// the second, and 25 finds none.
	if (!target || target->region ()->end_position () < pos) {
		return 0;
	}
	return dynamic_cast<AutomationRegionView*> (target);
}

bool
AutomationStreamView::paste (Temporal::timepos_t const& pos, unsigned paste_count, float times, std::shared_ptr<const VELMOR::AutomationList> list)
{
	AutomationRegionView* arv = region_view_at (pos);
	return arv && arv->paste (pos, paste_count, times, list);
}

// Called from the constructor too, where a virtual call runs this class's version and not that of
// a derived class.
void
AutomationStreamView::color_handler ()
{
	UIConfiguration& ui = UIConfiguration::instance ();
	RouteTimeAxisView& rtv = _trackview;
	if (rtv.is_midi_track ()) {
		canvas_rect->set_fill_color (ui.color_mod ("midi track base", "midi track base"));
	} else {
		canvas_rect->set_fill_color (ui.color ("midi bus base"));
	}
}

/*
 * Ties an automation line to a region, so that it moves and resizes with it. Both constructors end
 * in init (), which fixes the line's length and listens to the region; region_changed () then
 * rebuilds the points or adjusts the length. The end of an edit passes through enable_automation
 * (), which reaches the effect's control by a weak pointer and does nothing when there is none.
 */
#include "zelt/event_loop.h"

#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/media/region.h"

#include "canvas/container.h"

#include "editing/regions/region_fx_line.h"
#include "editing/regions/region_view.h"

namespace {

std::shared_ptr<VELMOR::AutomationList>
list_of (std::shared_ptr<VELMOR::AutomationControl> const& c)
{
	return c ? c->alist () : std::shared_ptr<VELMOR::AutomationList> ();
}

} // namespace

RegionFxLine::RegionFxLine (std::string const& name, RegionView& rv, VelmorCanvas::Container& parent,
                            std::shared_ptr<VELMOR::AutomationList> list, VELMOR::ParameterDescriptor const& desc)
	: EditorAutomationLine (name, &rv.get_time_axis_view (), parent, list, desc)
	, _rv (rv)
{
	init ();
}

RegionFxLine::RegionFxLine (std::string const& name, RegionView& rv, VelmorCanvas::Container& parent,
                            std::shared_ptr<VELMOR::AutomationControl> control)
	: EditorAutomationLine (name, &rv.get_time_axis_view (), parent, list_of (control), control->desc ())
	, _rv (rv)
	, _fx_control (control)
{
	init ();
}

RegionFxLine::~RegionFxLine ()
{
}

void
RegionFxLine::init ()
{
	/* the ends of a region's line stay at the region's ends */
	set_sliding_ends (false);
	// Delivered through the event loop of the thread that builds the line, since the handler
	// changes canvas items.
	_rv.region ()->PropertyChanged.connect (_region_connection, ZELT::invalidator (*this),
	                                        [this] (ZELT::PropertyChange const& what) { region_changed (what); },
	                                        ZELT::EventLoop::get_event_loop_for_thread ());
	canvas_group ()->raise_to_top ();
	canvas_group ()->set_y_position (2);
	// A length, not an end position: for a region at 48000 that is 96000 long the limit is 96000,
	// and get_origin () supplies the 48000.
	set_maximum_time (Temporal::timepos_t (_rv.region ()->length ()));
}

Temporal::timepos_t
RegionFxLine::get_origin () const
{
	return _rv.region ()->position ();
}

void
RegionFxLine::region_changed (ZELT::PropertyChange const& what)
{
	if (what.contains (VELMOR::Properties::start) || what.contains (VELMOR::Properties::length)) {
		reset ();
	}
	// A new start shifts the contents under the line but leaves its length, so the limit stays.
	if (what.contains (VELMOR::Properties::length)) {
		set_maximum_time (Temporal::timepos_t (_rv.region ()->length ()));
	}
}

void
RegionFxLine::enable_automation ()
{
	if (std::shared_ptr<VELMOR::AutomationControl> c = _fx_control.lock ()) {
		c->set_automation_state (VELMOR::Play);
	}
}

void
RegionFxLine::end_drag (bool with_push)
{
	// Done before the base class finishes the drag, so that a control that still exists is already
	// in Play by then.
	enable_automation ();
	EditorAutomationLine::end_drag (with_push);
}

void
RegionFxLine::end_draw_merge ()
{
	enable_automation ();
}

bool
RegionFxLine::value_without_points (double& v) const
{
	std::shared_ptr<VELMOR::AutomationControl> c = _fx_control.lock ();
	// With no control left, v is not written and the caller has to go by the false.
	if (!c) {
		return false;
	}
	v = c->get_value ();
	return true;
}

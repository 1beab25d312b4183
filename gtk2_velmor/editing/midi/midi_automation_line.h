#pragma once

/* The line of a MIDI region's own controller list (in beat time from the
 * start of the region's source): its times count from the source's start
 * on the timeline, and its undo records find the list through the source. */

#include <memory>

#include "noktal/parameter.h"

#include "editing/automation/automation_line.h"

namespace VELMOR {
class MidiRegion;
}
class RegionView;

/* Made and owned by the region's view in a controller lane. */
class MidiAutomationLine : public EditorAutomationLine
{
public:
	MidiAutomationLine (std::string const& name, TimeAxisView& tv, RegionView& rv, VelmorCanvas::Container& parent,
	                    std::shared_ptr<VELMOR::AutomationList>, std::shared_ptr<VELMOR::MidiRegion>, Noktal::Parameter const&);

	Temporal::timepos_t get_origin () const override;
	ZELT::MementoCommandBinder<VELMOR::AutomationList>* memento_command_binder () override;
	/* a controller's value by the name the instrument gives it, when it names them */
	std::string get_verbose_cursor_string (double fraction) const override;

	RegionView& region_view () const { return _region_view; }
	std::shared_ptr<VELMOR::MidiRegion> region () const { return _region; }
	Noktal::Parameter const& parameter () const { return _parameter; }

private:
	RegionView& _region_view;
	std::shared_ptr<VELMOR::MidiRegion> _region;
	Noktal::Parameter _parameter;
};

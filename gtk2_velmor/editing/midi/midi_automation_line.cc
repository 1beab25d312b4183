#include "velmor/media/midi_automation_list_binder.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"

#include "editing/midi/midi_automation_line.h"

MidiAutomationLine::MidiAutomationLine (std::string const& name, TimeAxisView& tv, RegionView& rv, VelmorCanvas::Container& parent,
                                        std::shared_ptr<VELMOR::AutomationList> list, std::shared_ptr<VELMOR::MidiRegion> region,
                                        Noktal::Parameter const& p)
	: EditorAutomationLine (name, &tv, parent, list)
	, _region_view (rv)
	, _region (region)
	, _parameter (p)
{
}

Temporal::timepos_t
MidiAutomationLine::get_origin () const
{
	return _region ? _region->source_position () : Temporal::timepos_t ();
}

ZELT::MementoCommandBinder<VELMOR::AutomationList>*
MidiAutomationLine::memento_command_binder ()
{
	std::shared_ptr<VELMOR::MidiSource> src = _region ? _region->midi_source (0) : std::shared_ptr<VELMOR::MidiSource> ();
	if (!src) {
		return AutomationLine::memento_command_binder ();
	}
	return new VELMOR::MidiAutomationListBinder (src, _parameter);
}

/*
 * Adapts the general automation line to a list that belongs to a MIDI region. The region supplies
 * the time origin and the source through which undo finds the list, while the region view leads to
 * the track whose instrument may name controller values. Where one of these is lacking, the code
 * falls back to a zero origin or to the base class.
 */
#include <algorithm>
#include <cmath>

#include "velmor/control/automation_types.h"
#include "velmor/media/midi_automation_list_binder.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/mixer/instrument_info.h"
#include "velmor/mixer/route.h"

#include "midipp/midnam_patch.h"

#include "editing/midi/midi_time_axis_view.h"
#include "editing/regions/region_view.h"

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
	// The binder is given the source and the parameter, not the list itself. With no region or no
	// source the base class's binder is used.
	std::shared_ptr<VELMOR::MidiSource> src = _region ? _region->midi_source (0) : std::shared_ptr<VELMOR::MidiSource> ();
	if (!src) {
		return AutomationLine::memento_command_binder ();
	}
	return new VELMOR::MidiAutomationListBinder (src, _parameter);
}

std::string
MidiAutomationLine::get_verbose_cursor_string (double fraction) const
{
	if ((VELMOR::AutomationType) _parameter.type () == VELMOR::MidiCCAutomation) {
		/* the region's controller lane sits under the track's own row */
		TimeAxisView* tv = &_region_view.get_time_axis_view ();
		// The row itself is tried first, then its parent, one level up and no further.
		MidiTimeAxisView* mtv = dynamic_cast<MidiTimeAxisView*> (tv);
		if (!mtv && tv->get_parent ()) {
			mtv = dynamic_cast<MidiTimeAxisView*> (tv->get_parent ());
		}
		std::shared_ptr<VELMOR::Route> route = mtv ? std::dynamic_pointer_cast<VELMOR::Route> (mtv->stripable ()) : std::shared_ptr<VELMOR::Route> ();
		if (route) {
			std::shared_ptr<MIDI::Name::ValueNameList const> names = route->instrument_info ().value_name_list_by_control (mtv->get_preferred_midi_channel (), _parameter.id ());
			if (names) {
				// The fraction is scaled to 0-127 and rounded down: 0.5 gives 63.5 and so 63, and
				// 1.0 gives 127. Clamping keeps the cast from seeing a negative number.
				const uint16_t v = (uint16_t) std::min (127.0, std::max (0.0, std::floor (fraction * 127.0)));
				/* the name of the largest named value at or below v */
				const std::string name = names->value_name (v);
				if (!name.empty ()) {
					return name;
				}
			}
		}
	}
	// Reached for other parameter types, and when the track, its route, the name list or a name
	// for the value is not found.
	return AutomationLine::get_verbose_cursor_string (fraction);
}

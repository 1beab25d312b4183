/* The editing context's piano-roll window: made on the first
 * pianoroll_edit, then fed with the selected MIDI regions. */

#include <set>
#include <vector>

#include "temporal/tempo_map.h"

#include "velmor/media/midi_region.h"
#include "velmor/mixer/track.h"

#include "text/i18n.h"

#include "editing/context/editing_context.h"
#include "editing/context/selection.h"
#include "editing/midi/midi_region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "midi/pianoroll_window.h"

void
EditingContext::pianoroll_edit ()
{
	// The window is built from the session, so without one there is nothing to open.
	if (!_session) {
		return;
	}
	if (!_pianoroll_window) {
		_pianoroll_window = new PianorollWindow (_("Pianoroll Window"), *_session);
	}
	_pianoroll_window->set_show_source (false);
	// Runs after the window exists, because the call returns at once without it; later calls reuse
	// the same window and only refill it.
	pianoroll_follow_region_selection ();
	_pianoroll_window->show_all ();
	_pianoroll_window->present ();
}

void
EditingContext::pianoroll_follow_region_selection ()
{
	if (!_pianoroll_window || selection->regions.empty ()) {
		return;
	}
	// Emptied before the selection is examined, so a selection without MIDI regions leaves the
	// window cleared.
	_pianoroll_window->remove_regions ();

	// Held until the function returns: the positions below are turned into beats, which depends on
	// the tempo map in force.
	Temporal::TempoMapScope scope (*this);
	std::vector<MidiRegionView*> views;
	// Ordered, so its first element is the earliest start. With regions at beats 4, 4 and 8, only
	// the two at 4 go to the window.
	std::set<Temporal::Beats> starts;
	for (RegionView* rv : selection->regions) {
		if (MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rv)) {
			views.push_back (mrv);
			starts.insert (mrv->region ()->position ().beats ());
		}
	}
	if (views.empty ()) {
		return;
	}
	/* regions starting together are shown together: those that start first */
	const Temporal::Beats first = *starts.begin ();

	std::shared_ptr<VELMOR::MidiTrack> first_track;
	std::shared_ptr<VELMOR::MidiRegion> first_region;
	for (MidiRegionView* v : views) {
		if (v->region ()->position ().beats () != first) {
			continue;
		}
		RouteTimeAxisView* row = dynamic_cast<RouteTimeAxisView*> (&v->get_time_axis_view ());
		std::shared_ptr<VELMOR::MidiTrack> t = row ? std::dynamic_pointer_cast<VELMOR::MidiTrack> (row->stripable ()) : nullptr;
		std::shared_ptr<VELMOR::MidiRegion> r = std::dynamic_pointer_cast<VELMOR::MidiRegion> (v->region ());
		if (!t || !r) {
			continue;
		}
		// The first usable region is kept back for set_region at the end, and the others starting
		// with it are added as they are met.
		if (!first_region) {
			first_track = t;
			first_region = r;
		} else {
			_pianoroll_window->add_region (t, r);
		}
	}
	_pianoroll_window->set_region (first_track, first_region);
}

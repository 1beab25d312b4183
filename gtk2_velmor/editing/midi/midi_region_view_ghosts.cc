/* The ghosts of a MIDI region view: its notes drawn on the other rows of
 * its track, kept in step with the note view's items. */

#include "canvas/container.h"

#include "velmor/control/automation_types.h"

#include "editing/automation/automation_time_axis_view.h"
#include "editing/midi/midi_ghost_region.h"
#include "editing/midi/midi_region_view.h"
#include "editing/rows/time_axis_view.h"
#include "editing/velocity/velocity_ghost_region.h"

GhostRegion*
MidiRegionView::add_ghost (TimeAxisView& tv)
{
	/* the region's own row shows the notes themselves */
	if (&tv == &trackview || !tv.ghost_display ()) {
		return nullptr;
	}
	/* the note-velocity lane shows one lollipop per note */
	MidiGhostRegion* g;
	AutomationTimeAxisView* atv = dynamic_cast<AutomationTimeAxisView*> (&tv);
	if (atv && atv->parameter ().type () == VELMOR::MidiVelocityAutomation && atv->parameter ().id () == 0 && atv->parameter ().channel () == 0) {
		g = new VelocityGhostRegion (*this, tv, trackview, get_canvas_group ()->position ().x);
	} else {
		g = new MidiGhostRegion (*this, tv, trackview, get_canvas_group ()->position ().x);
	}
	g->set_duration (_pixel_width);
	/* a lane shown while the region is selected starts out knowing it */
	g->set_selected (selected ());
	ghosts.push_back (g);
	return g;
}

void
MidiRegionView::clear_ghost_events ()
{
	for (GhostRegion* g : ghosts) {
		if (MidiGhostRegion* m = dynamic_cast<MidiGhostRegion*> (g)) {
			m->clear_events ();
		}
	}
}

void
MidiRegionView::ghosts_model_changed ()
{
	for (GhostRegion* g : ghosts) {
		if (MidiGhostRegion* m = dynamic_cast<MidiGhostRegion*> (g)) {
			m->model_changed ();
		}
	}
}

void
MidiRegionView::ghosts_view_changed ()
{
	for (GhostRegion* g : ghosts) {
		if (MidiGhostRegion* m = dynamic_cast<MidiGhostRegion*> (g)) {
			m->view_changed ();
		}
	}
}

void
MidiRegionView::ghost_remove_note (NoteBase* n)
{
	for (GhostRegion* g : ghosts) {
		if (MidiGhostRegion* m = dynamic_cast<MidiGhostRegion*> (g)) {
			m->remove_note (n);
		}
	}
}

void
MidiRegionView::ghost_add_note (NoteBase* n)
{
	for (GhostRegion* g : ghosts) {
		if (MidiGhostRegion* m = dynamic_cast<MidiGhostRegion*> (g)) {
			m->add_note (n);
		}
	}
}

void
MidiRegionView::ghost_sync_selection (NoteBase* n)
{
	for (GhostRegion* g : ghosts) {
		if (MidiGhostRegion* m = dynamic_cast<MidiGhostRegion*> (g)) {
			m->note_selected (n);
		}
	}
}

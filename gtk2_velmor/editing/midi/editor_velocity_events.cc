/* Presses on a MIDI track's velocity lane: on a lollipop its drag, on the
 * lane's base (inside a region's ghost) a drawn line with the draw tool or
 * a band that selects notes by velocity with the object and content tools.
 * Motion and release reach the drag through the grabbed item. */

#include "canvas/item.h"
#include "canvas/rectangle.h"

#include "editing/drags/drag_manager.h"
#include "editing/editor/editor.h"
#include "editing/midi/midi_view.h"
#include "editing/drags/velocity_drags.h"
#include "editing/midi/velocity_ghost_region.h"

namespace {

bool
continue_drag (DragManager* drags, GdkEvent* ev)
{
	switch (ev->type) {
	case GDK_MOTION_NOTIFY:
		return drags->active () && drags->motion_handler (ev, false);
	case GDK_BUTTON_RELEASE:
		if (!drags->active ()) {
			return false;
		}
		drags->end_grab (ev);
		return true;
	default:
		return false;
	}
}

} // namespace

bool
Editor::canvas_velocity_event (GdkEvent* ev, VelmorCanvas::Item* item)
{
	if (ev->type != GDK_BUTTON_PRESS) {
		return continue_drag (_drags, ev);
	}
	if (ev->button.button != 1 || _drags->active () || !item) {
		return false;
	}
	switch (effective_mouse_mode ()) {
	case Editing::MouseObject:
	case Editing::MouseContent:
	case Editing::MouseDraw:
		_drags->set (new LollipopDrag (*this, item), ev);
		return true;
	default:
		return false;
	}
}

bool
Editor::canvas_velocity_base_event (GdkEvent* ev, VelmorCanvas::Item* item)
{
	if (ev->type != GDK_BUTTON_PRESS) {
		return continue_drag (_drags, ev);
	}
	if (ev->button.button != 1 || _drags->active () || !item) {
		return false;
	}
	VelocityDisplay* display = static_cast<VelocityDisplay*> (item->get_data ("velocitydisplay"));
	if (!display) {
		return false;
	}
	/* a click without a drag clears the notes' selection */
	MidiView* view = &display->midi_view ();
	auto click = [view] (GdkEvent*, Temporal::timepos_t const&) {
		view->clear_note_selection ();
		return true;
	};
	switch (effective_mouse_mode ()) {
	case Editing::MouseDraw:
		if (VelocityGhostRegion* vg = dynamic_cast<VelocityGhostRegion*> (display)) {
			_drags->set (new VelocityLineDrag (*this, *vg->base_item (), true, Temporal::BeatTime), ev);
			return true;
		}
		return false;
	case Editing::MouseObject:
	case Editing::MouseContent:
		_drags->set (new MidiLollipopsSelectDrag (*this, item, click), ev);
		return true;
	default:
		return false;
	}
}

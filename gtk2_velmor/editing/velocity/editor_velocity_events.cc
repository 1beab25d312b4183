/* Presses on a velocity lane (a MIDI track's, inside a region's ghost, or
 * a piano roll's): on a lollipop its drag, on the lane's base a drawn line
 * with the draw tool or a band that selects notes by velocity with the
 * object and content tools. Motion and release reach the drag through the
 * grabbed item. Every editing context handles them alike. */

#include "canvas/item.h"
#include "canvas/rectangle.h"

#include "editing/drags/drag_manager.h"
#include "editing/editor/editor.h"
#include "editing/notes/midi_view.h"
#include "editing/drags/velocity_drags.h"
#include "editing/velocity/velocity_ghost_region.h"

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
	return EditingContext::canvas_velocity_event (ev, item);
}

bool
Editor::canvas_velocity_base_event (GdkEvent* ev, VelmorCanvas::Item* item)
{
	return EditingContext::canvas_velocity_base_event (ev, item);
}

bool
EditingContext::canvas_velocity_event (GdkEvent* ev, VelmorCanvas::Item* item)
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
EditingContext::canvas_velocity_base_event (GdkEvent* ev, VelmorCanvas::Item* item)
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
		_drags->set (new VelocityLineDrag (*this, display->base (), true, Temporal::BeatTime), ev);
		return true;
	case Editing::MouseObject:
	case Editing::MouseContent:
		/* the band is drawn in the context's band group */
		if (get_trackview_group ()) {
			_drags->set (new MidiLollipopsSelectDrag (*this, item, click), ev);
			return true;
		}
		return false;
	default:
		return false;
	}
}

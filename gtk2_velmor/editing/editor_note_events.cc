/* Events on the note items of the editor's note views: a button-1 press on
 * a note starts the note drag, or the resize drag when the note is wide
 * enough and the pointer is near one of its ends; the motion and release of
 * the grabbed note feed and end the drag. */

#include "canvas/item.h"

#include "editing/drag_manager.h"
#include "editing/editor.h"
#include "editing/note_base.h"
#include "editing/note_drag.h"
#include "editing/note_resize_drag.h"

bool
Editor::canvas_note_event (GdkEvent* ev, VelmorCanvas::Item* item)
{
	if (!internal_editing () || !item) {
		return false;
	}
	NoteBase* note = static_cast<NoteBase*> (item->get_data ("notebase"));
	if (!note) {
		return false;
	}
	switch (ev->type) {
	case GDK_BUTTON_PRESS:
		if (ev->button.button != 1 || _drags->active ()) {
			return false;
		}
		if (note->big_enough_to_trim () && note->mouse_near_ends ()) {
			_drags->set (new NoteResizeDrag (*this, item), ev);
		} else {
			_drags->set (new NoteDrag (*this, item), ev);
		}
		return true;
	case GDK_MOTION_NOTIFY:
		return _drags->active () && _drags->motion_handler (ev, false);
	case GDK_BUTTON_RELEASE:
		if (!_drags->active ()) {
			return false;
		}
		_drags->end_grab (ev);
		return true;
	default:
		return false;
	}
}

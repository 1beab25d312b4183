/*
 * Stores a toggle while the editor's track list is suspended; with no editor it is just stored.
 */
#include "editing/editor/public_editor.h"

#include "preferences/options/route_display_bool_option.h"

void
RouteDisplayBoolOption::toggled ()
{
	if (_filling) {
		return;
	}
	PublicEditor* e = PublicEditor::instance ();
	if (e) {
		e->enter_track_list_suspension ();
	}
	BoolOption::toggled ();
	if (e) {
		e->leave_track_list_suspension ();
	}
}

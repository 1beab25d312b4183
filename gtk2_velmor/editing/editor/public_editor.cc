#include "config/i18n.h"

#include "editing/editor/public_editor.h"

PublicEditor* PublicEditor::_instance = nullptr;
int PublicEditor::zeltid_dragged_dt = 2;

PublicEditor::PublicEditor ()
	: EditingContext (X_("Editor"))
	, _suspend_route_redisplay_counter (0)
{
	_instance = this;
}

PublicEditor::~PublicEditor ()
{
	if (_instance == this) {
		_instance = nullptr;
	}
}

void
PublicEditor::enter_track_list_suspension ()
{
	if (_suspend_route_redisplay_counter.fetch_add (1) == 0) {
		suspend_route_redisplay ();
	}
}

void
PublicEditor::leave_track_list_suspension ()
{
	if (_suspend_route_redisplay_counter.fetch_sub (1) == 1) {
		resume_route_redisplay ();
	}
}

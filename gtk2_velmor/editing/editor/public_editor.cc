/*
 * Keeps the pointer to the one editor and turns nested track-list suspensions into a single
 * suspend and resume, by acting just on the counter's steps from 0 to 1 and back.
 */
#include "text/i18n.h"

#include "editing/editor/public_editor.h"
#include "strips/route/route_ui.h"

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
	region_action_map.clear ();
	region_actions.reset ();
	editor_menu_actions.reset ();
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
	// `fetch_sub` gives the count before the change: of two nested holders the first to leave sees
	// 2, the last 1.
	if (_suspend_route_redisplay_counter.fetch_sub (1) == 1) {
		resume_route_redisplay ();
	}
}

void
PublicEditor::mapped_select_playlist_matching (RouteUI& controls, std::weak_ptr<VELMOR::Playlist> playlist)
{
	controls.select_playlist_matching (playlist);
}

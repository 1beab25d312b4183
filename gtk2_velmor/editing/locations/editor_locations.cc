/*
 * Puts a managed LocationUI into a scroller, which deletes it along with itself, and hands the
 * session and the saved state on to it; the list's content is not handled here.
 */
#include "editing/locations/editor_locations.h"

EditorLocations::EditorLocations (Editor& e)
	: EditorComponent (e)
	, _location_list (Gtk::manage (new LocationUI ("EditorLocations")))
{
	_scroller.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
	_scroller.add (*_location_list);
}

EditorLocations::~EditorLocations ()
{
}

void
EditorLocations::set_session (VELMOR::Session* s)
{
	SessionHandlePtr::set_session (s);
	if (s) {
		_location_list->set_session (s);
	}
}

XMLNode*
EditorLocations::get_state () const
{
	return _location_list->get_state ();
}

int
EditorLocations::set_state (XMLNode const& node)
{
	return _location_list->set_state (node);
}

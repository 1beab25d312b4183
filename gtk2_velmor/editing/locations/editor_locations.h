#pragma once

/* The editor's "Ranges & Marks" page: the locations list in the side pane,
 * scrolling sideways (its marker and range lists scroll on their own). Its
 * clock mode is kept with the editor's state as "EditorLocations". */

#include <gtkmm/scrolledwindow.h>

#include "velmor/session/session_handle.h"

#include "editing/editor/editor_component.h"
#include "editing/locations/location_ui.h"

class XMLNode;

/* Made by the editor with its side pane ("Marks") and deleted with the
 * editor. */
class EditorLocations : public EditorComponent, public VELMOR::SessionHandlePtr
{
public:
	explicit EditorLocations (Editor&);
	~EditorLocations () override;

	void set_session (VELMOR::Session*) override;
	Gtk::Widget& widget () { return _scroller; }
	LocationUI& location_list () { return *_location_list; }

	XMLNode* get_state () const;
	int set_state (XMLNode const&);

private:
	Gtk::ScrolledWindow _scroller;
	LocationUI* _location_list;
};

#pragma once

/* The pop-up menu that puts tracks and busses into a route group, takes
 * them out, makes a new group for them or edits their common group.
 * GUI thread only. */

#include <list>
#include <memory>
#include <set>

#include <gtkmm/menu.h>
#include <gtkmm/radiomenuitem.h>

#include "zelt/properties.h"

#include "velmor/session/session_handle.h"

namespace VELMOR {
class Route;
class RouteGroup;
}
class RouteGroupDialog;

/* Made by the mixer strip's and the editor row's group buttons on first use
 * and kept by the view; built again (build) for each pop-up. It owns its menu
 * and the default properties of the groups it makes. A new group joins the
 * session only on the dialog's OK (it is deleted on Cancel); a choice from
 * the menu changes the routes' group at once. */
class RouteGroupMenu : public VELMOR::SessionHandlePtr
{
public:
	/* takes ownership of the properties */
	RouteGroupMenu (VELMOR::Session*, ZELT::PropertyList*);
	~RouteGroupMenu ();

	/* Makes the menu anew for these routes (routes gone by then are
	 * skipped): "New Group...", "Edit Group..." when they share one
	 * group, "No Group" and a radio item per group of the session, the
	 * routes' common group checked, every item inconsistent when they are
	 * in several. */
	void build (std::list<std::weak_ptr<VELMOR::Route>> const&);
	Gtk::Menu* menu () const { return _menu; }
	/* Takes the menu off the widget it was popped over; the destructor
	 * does it too. */
	void detach ();

	/* what the items run (public for the callers' keyboard shortcuts) */
	void new_group ();
	void edit_group (VELMOR::RouteGroup*);
	/* Puts every route of the menu into `group` (null: out of its group),
	 * at once; does nothing for an item being unchecked or while the menu
	 * is built. */
	void set_group (Gtk::RadioMenuItem*, VELMOR::RouteGroup*);

private:
	void add_item (VELMOR::RouteGroup*, std::set<VELMOR::RouteGroup*> const&, Gtk::RadioMenuItem::Group*);
	void new_group_dialog_finished (int, RouteGroupDialog*);

	Gtk::Menu* _menu;
	ZELT::PropertyList* _default_properties;
	bool _inhibit_group_selected;
	std::list<std::weak_ptr<VELMOR::Route>> _subject;
};

#pragma once

/* MixerGroupList: the route groups' page of the mixer's sidebar. One row
 * per route group of the session in its order: "Show" (a hidden group hides
 * its strips) and the name, edited in place; rows dragged to a new place
 * reorder the session's groups, context clicks open the group menu of the
 * mixer's group tabs. It owns the page's widgets; the groups stay the
 * session's. Made and used by `Mixer_UI`, GUI thread only. */

#include <map>

#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>

namespace VELMOR {
class RouteGroup;
}

class Mixer_UI;

/* One for the mixer's life, made by Mixer_UI::build_window while the mixer is
 * built; filled again (refill) whenever the session's route groups change. */
class MixerGroupList
{
public:
	explicit MixerGroupList (Mixer_UI&);

	Gtk::Widget& page () { return _scroller; }
	Gtk::TreeView& view () { return _list; }

	/* the rows again from the session's groups (none without a session); a
	 * group without a name is listed "unnamed" with its name being edited;
	 * a group hidden or shown since the last fill (by its dialog, a script,
	 * another window) hides or shows its strips */
	void refill ();
	/* empties the list (the session goes) */
	void clear ()
	{
		_model->clear ();
		_hidden.clear ();
	}
	/* after a drag of rows: the session takes the list's order once the
	 * view is done with its model */
	void row_deleted ();
	bool button_press (GdkEventButton*);
	void activate_all ();
	void disable_all ();
	/* removes the group of the selected row from the session */
	void remove_selected ();
	/* shows or hides a group and the strips of its routes */
	void set_shown (VELMOR::RouteGroup*, bool);

private:
	Mixer_UI& _mixer;
	/* A row: its "Show" box, its name, the group it stands for (owned by
	 * the session). */
	struct Columns : public Gtk::TreeModelColumnRecord {
		Columns ()
		{
			add (shown);
			add (label);
			add (group);
		}
		Gtk::TreeModelColumn<bool> shown;
		Gtk::TreeModelColumn<std::string> label;
		Gtk::TreeModelColumn<VELMOR::RouteGroup*> group;
	};
	Columns _columns;
	Glib::RefPtr<Gtk::ListStore> _model;
	Gtk::TreeView _list;
	Gtk::ScrolledWindow _scroller;
	/* (while the list is filled again, or many strips come at once, the
	 * mixer's group_rebuild_in_progress () holds: its row changes are not
	 * the user's) */
	/* each group's hidden flag at the last fill */
	std::map<VELMOR::RouteGroup*, bool> _hidden;
};

#pragma once

/* The "Track & Bus Groups" page of the editor's side pane: one row per
 * route group of the session, in the session's order, with the group's tab
 * colour, its name and a check box per shared property. A click on a box
 * flips that property on the group, a click on the colour asks for a new
 * one, the name is edited in place, "+" makes a group through the group
 * tabs' dialog, "-" removes the selected one, and a right click opens the
 * group tabs' menu. The rows follow the groups; a group's hidden property
 * shows or hides the editor rows of its tracks. Nothing here is undone:
 * groups change in the engine directly, as they do from the group tabs.
 * GUI thread only. */

#include <memory>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/colorselection.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>

#include "zelt/properties.h"
#include "zelt/signals.h"

#include "velmor/session/session_handle.h"

#include "editing/editor/editor_component.h"

namespace VELMOR {
class RouteGroup;
}

/* Made by the editor with its side pane ("Groups") and deleted with the
 * editor. */
class EditorRouteGroups : public EditorComponent, public VELMOR::SessionHandlePtr
{
public:
	explicit EditorRouteGroups (Editor&);
	~EditorRouteGroups () override;

	void set_session (VELMOR::Session*) override;

	Gtk::Widget& widget () { return _box; }
	Gtk::TreeView& view () { return _display; }
	Gtk::Button& add_button () { return _add_button; }
	Gtk::Button& remove_button () { return _remove_button; }
	/* the colour chooser the colour column opens: made when first asked
	 * for, then kept for the page's life */
	Gtk::ColorSelectionDialog& colour_dialog ();

	/* One row per group: its colour, name, the visible and shared-property boxes,
	 * whether it is on, and the group itself. */
	struct Columns : public Gtk::TreeModel::ColumnRecord {
		Columns ()
		{
			add (colour);
			add (group_name);
			add (visible);
			add (share_gain);
			add (relative_gain);
			add (share_mute);
			add (share_solo);
			add (share_rec);
			add (share_monitoring);
			add (share_selection);
			add (share_active);
			add (enabled);
			add (row_group);
		}
		Gtk::TreeModelColumn<Gdk::Color> colour;
		Gtk::TreeModelColumn<std::string> group_name;
		Gtk::TreeModelColumn<bool> visible;
		Gtk::TreeModelColumn<bool> share_gain;
		Gtk::TreeModelColumn<bool> relative_gain;
		Gtk::TreeModelColumn<bool> share_mute;
		Gtk::TreeModelColumn<bool> share_solo;
		Gtk::TreeModelColumn<bool> share_rec;
		Gtk::TreeModelColumn<bool> share_monitoring;
		Gtk::TreeModelColumn<bool> share_selection;
		Gtk::TreeModelColumn<bool> share_active;
		Gtk::TreeModelColumn<bool> enabled;
		/* the session owns its groups; a row's group is looked up among
		 * them before it is used (see group_of) */
		Gtk::TreeModelColumn<VELMOR::RouteGroup*> row_group;
	};
	Columns const& columns () const { return _columns; }
	Glib::RefPtr<Gtk::ListStore> model () const { return _model; }

	/* the rows, made again from the session's groups */
	void groups_changed ();
	/* a row for a new group (its name opened for editing when empty) */
	void add (VELMOR::RouteGroup*);
	/* the row of the group follows it; its tracks' rows are shown or hidden */
	void property_changed (VELMOR::RouteGroup*);

	void row_change (Gtk::TreeModel::Path const&, Gtk::TreeModel::iterator const&);
	void row_deleted (Gtk::TreeModel::Path const&);
	void name_edit (std::string const& path, std::string const& new_text);
	bool button_press_event (GdkEventButton*);
	void run_new_group_dialog ();
	void button_clicked ();
	void remove_selected ();
	void clear ();

private:
	Columns _columns;
	Glib::RefPtr<Gtk::ListStore> _model;
	Gtk::TreeView _display;
	Gtk::ScrolledWindow _scroller;
	Gtk::VBox _box;
	Gtk::HBox _button_row;
	Gtk::Button _add_button;
	Gtk::Button _remove_button;
	std::unique_ptr<Gtk::ColorSelectionDialog> _colour_dialog;
	bool _row_change_guard = false;
	bool _rebuild_guard = false;
	ZELT::ScopedConnectionList _property_connections;

	/* the row's group while it is still one of the session's */
	VELMOR::RouteGroup* group_of (Gtk::TreeModel::Row const&) const;
	void fill_row (Gtk::TreeModel::Row&, VELMOR::RouteGroup*);
	void mark_tabs_dirty ();
};

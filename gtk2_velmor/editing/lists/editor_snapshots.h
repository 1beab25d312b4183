#pragma once

/* The snapshot page of the editor's side pane: the session's saved states,
 * the current one marked, each with its state file's date. A double click
 * on another snapshot loads it once confirmed; a right click offers to
 * remove or rename one. */

#include <string>

#include <gtkmm/liststore.h>
#include <gtkmm/menu.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>
#include <sigc++/trackable.h>

#include "velmor/session/session_handle.h"

/* Made by the editor with its side pane ("Snapshots") and deleted with the
 * editor. The table follows the session's saves (a new session's first
 * state file is written after the editor took it). */
class EditorSnapshots : public VELMOR::SessionHandlePtr, public sigc::trackable
{
public:
	EditorSnapshots ();

	void set_session (VELMOR::Session*) override;
	/* refills the table from the session's saved states */
	void redisplay ();

	Gtk::Widget& widget () { return _scroller; }
	Gtk::TreeView& view () { return _display; }
	Gtk::Menu& context_menu () { return _menu; }

	/* One row per saved state: the current-state mark, the name shown, the
	 * state's own name and its file's date. */
	struct Columns : public Gtk::TreeModel::ColumnRecord {
		Columns ()
		{
			add (current);
			add (display_name);
			add (snapshot_name);
			add (modified);
		}
		Gtk::TreeModelColumn<std::string> current;
		Gtk::TreeModelColumn<std::string> display_name;
		Gtk::TreeModelColumn<std::string> snapshot_name;
		Gtk::TreeModelColumn<std::string> modified;
	};
	Columns const& columns () const { return _columns; }
	Glib::RefPtr<Gtk::ListStore> model () const { return _model; }

	bool button_press (GdkEventButton*);
	void popup_context_menu (int button, int32_t time, std::string const& snapshot);
	/* ask, then remove or rename the snapshot's state */
	void remove (std::string const& snapshot);
	void rename (std::string const& snapshot);
	/* the changes themselves, without asking: false, with the reason in
	 * `why`, when the session refused (the table is refilled either way) */
	bool remove_snapshot (std::string const& snapshot, std::string& why);
	bool rename_snapshot (std::string const& snapshot, std::string const& new_name, std::string& why);

private:
	Gtk::ScrolledWindow _scroller;
	Columns _columns;
	Glib::RefPtr<Gtk::ListStore> _model;
	Gtk::TreeView _display;
	Gtk::Menu _menu;
};

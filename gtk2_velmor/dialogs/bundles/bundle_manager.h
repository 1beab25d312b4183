#pragma once

/* "Bundle Manager": the session's user bundles, to create ("New"), edit and
 * delete; a bundle's new name shows in the list as soon as the engine tells
 * it. Built for the session loaded when it is first shown. */

#include <functional>
#include <memory>

#include <gtkmm/button.h>
#include <gtkmm/liststore.h>
#include <gtkmm/treeview.h>

#include "zelt/signals.h"

#include "velmor/backend/bundle.h"

#include "windows/velmor_dialog.h"

// Made by the main window's window manager (only while a session is loaded);
// GUI thread only. Bundle changes reach it through the GUI loop.
class BundleManager : public VelmorDialog
{
public:
	BundleManager (VELMOR::Session*);

	// a row for a user bundle (other bundles are not listed), following its name
	void add_bundle (std::shared_ptr<VELMOR::Bundle>);

	/* for tests: the list, and the editor that the buttons run (by default
	 * modally, until it is closed) */
	Gtk::TreeView& bundle_list () { return _tree_view; }
	Gtk::Button& edit_button () { return edit_button_; }
	Gtk::Button& delete_button () { return delete_button_; }
	Gtk::Button& new_button () { return *new_button_; }
	std::function<void (std::shared_ptr<VELMOR::UserBundle>)> run_editor;

	// a new bundle ("Bundle", one audio channel) added to the session, then edited
	void new_clicked ();
	void edit_clicked ();
	// the selected bundle leaves the session (no question, no undo step)
	void delete_clicked ();

private:
	void set_button_sensitivity ();
	void row_activated (Gtk::TreeModel::Path const&, Gtk::TreeViewColumn*);
	void bundle_changed (VELMOR::Bundle::Change, std::weak_ptr<VELMOR::UserBundle>);
	// run_editor when set, else a modal bundle editor
	void edit (std::shared_ptr<VELMOR::UserBundle>);

	// A user bundle per row, by name.
	struct ModelColumns : public Gtk::TreeModel::ColumnRecord {
		ModelColumns ()
		{
			add (name);
			add (bundle);
		}
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::shared_ptr<VELMOR::UserBundle>> bundle;
	};

	Gtk::TreeView _tree_view;
	Glib::RefPtr<Gtk::ListStore> _list_model;
	ModelColumns _list_model_columns;
	Gtk::Button edit_button_;
	Gtk::Button delete_button_;
	Gtk::Button* new_button_;
	ZELT::ScopedConnectionList _bundle_connections;
};

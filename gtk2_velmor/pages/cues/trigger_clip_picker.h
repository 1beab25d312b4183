#pragma once

/* The sidebar's "Clips" page: the clip library and the user's clip
 * folders, and the sound and MIDI files of the chosen one, which are
 * dragged from here onto cue slots (as file URIs). A folder shows the name
 * its ".daw-meta.xml" gives it, or its own. */

#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>

#include "velmor/session/session_handle.h"

class TriggerClipPicker : public Gtk::VBox, public VELMOR::SessionHandlePtr
{
public:
	TriggerClipPicker ();

	void set_session (VELMOR::Session*) override;

	/* Lists the folders again, and the files of the chosen one. */
	void refill ();
	/* The folder whose files are listed. */
	void list_folder (std::string const& dir);
	std::string const& folder () const { return _folder; }
	/* the files listed, in order */
	std::vector<std::string> listed_files () const;
	Gtk::TreeView& view () { return _view; }

	/* The name a folder shows: from its ".daw-meta.xml" (read as plain XML,
	 * no network, no entities, at most a small size), else its base name. */
	static std::string folder_display_name (std::string const& dir);
	/* The biggest ".daw-meta.xml" read. */
	static const size_t max_meta_size = 64 * 1024;

private:
	struct Columns : public Gtk::TreeModel::ColumnRecord {
		Columns () { add (name); add (path); }
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::string> path;
	};
	Columns _columns;
	Gtk::ComboBoxText _folders;
	std::vector<std::string> _folder_paths;
	Glib::RefPtr<Gtk::ListStore> _model;
	Gtk::TreeView _view;
	Gtk::ScrolledWindow _scroller;
	std::string _folder;
	bool _filling = false;

	void folder_chosen ();
	void drag_data_get (Glib::RefPtr<Gdk::DragContext> const&, Gtk::SelectionData&, guint, guint);
};

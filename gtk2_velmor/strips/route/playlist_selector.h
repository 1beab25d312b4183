#pragma once

/* The playlist dialog of a track view: the session's playlists to choose
 * from, and in the plain mode whether the choice reaches the track and its
 * group, the record-armed tracks or all tracks. Copy, share and steal modes
 * give the track a copy of the chosen playlist, the playlist itself, or take
 * it over. */

#include <memory>

#include <gtkmm/box.h>
#include <gtkmm/treestore.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/treeview.h>

#include "widgets/velmor_button.h"

#include "zelt/signals.h"

#include "windows/velmor_dialog.h"

namespace VELMOR {
class Playlist;
}
class RouteUI;

// Made by a track view's playlist commands and kept (hidden) for reuse; GUI
// thread only. It hides itself when the track goes.
class PlaylistSelector : public VelmorDialog
{
public:
	enum plMode {
		plSelect,
		plCopy,
		plShare,
		plSteal,
	};

	PlaylistSelector ();
	/* points the dialog at a track's controls and a mode, and lists */
	// (the view must outlive the dialog's use of it)
	void prepare (RouteUI*, plMode);
	/* the track's playlists (plSelect), or every playlist of its data type by
	 * home track and those of no track under "Imported"; the one in use selected */
	void redisplay ();
	/* the playlists listed, in the dialog's order */
	std::vector<std::shared_ptr<VELMOR::Playlist>> const& listed () const { return _listed; }
	// what picking a row does: in the plain mode the tracks of the scope switch
	// to the matching playlist; copy, share and steal change this track alone,
	// as one undo step (none when nothing changed). A playlist of another data
	// type is ignored.
	void choose (std::shared_ptr<VELMOR::Playlist>);
	Gtk::RadioButton& scope_rec_armed () { return _rec_armed; }
	Gtk::RadioButton& scope_all () { return _all; }
	VelmorWidgets::VelmorButton& new_playlists_button () { return _new_button; }
	VelmorWidgets::VelmorButton& copy_playlists_button () { return _copy_button; }
	/* new (copy: copied) playlists for the tracks of the scope */
	void new_playlists (bool copy);

	// playlists without a group first, then by id
	static bool order (std::shared_ptr<VELMOR::Playlist> const&, std::shared_ptr<VELMOR::Playlist> const&);

	Glib::RefPtr<Gtk::TreeStore> model () { return _model; }
	Gtk::TreeView& tree () { return _view_list; }

protected:
	// up and down move in the list; other keys go to the main window's bindings
	bool on_key_press_event (GdkEventKey*) override;

private:
	void selection_changed ();
	RouteUI* _view;
	plMode _mode;
	Gtk::RadioButton _this_group;
	Gtk::RadioButton _rec_armed;
	Gtk::RadioButton _all;
	VelmorWidgets::VelmorButton _new_button;
	VelmorWidgets::VelmorButton _copy_button;
	// A playlist per row under its group's row: its name, the group's
	// name, and its place in the list of playlists shown.
	struct Columns : public Gtk::TreeModel::ColumnRecord {
		Columns () { add (name); add (pgroup); add (index); }
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::string> pgroup;
		Gtk::TreeModelColumn<int> index; /* in _listed; -1 for a group row */
	} _columns;
	Glib::RefPtr<Gtk::TreeStore> _model;
	Gtk::HBox* _scope_row;
	Gtk::HBox* _button_row;
	// set while the list is refilled: the selection chooses nothing
	bool _ignore;
	ZELT::ScopedConnectionList _track_connections;
	ZELT::ScopedConnectionList _playlist_connections;
	Gtk::TreeView _view_list;
	std::vector<std::shared_ptr<VELMOR::Playlist>> _listed;
};

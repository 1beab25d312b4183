#pragma once

/* The playlist dialog of a track view: the session's playlists to choose
 * from, and in the plain mode whether the choice reaches the track and its
 * group, the record-armed tracks or all tracks. Copy, share and steal modes
 * give the track a copy of the chosen playlist, the playlist itself, or take
 * it over. */

#include <memory>

#include <gtkmm/liststore.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/treeview.h>

#include "widgets/velmor_button.h"

#include "config/velmor_dialog.h"

namespace VELMOR {
class Playlist;
}
class RouteUI;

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
	void prepare (RouteUI*, plMode);
	/* the playlists listed, in the dialog's order */
	std::vector<std::shared_ptr<VELMOR::Playlist>> const& listed () const { return _listed; }
	void choose (std::shared_ptr<VELMOR::Playlist>);
	Gtk::RadioButton& scope_rec_armed () { return _rec_armed; }
	Gtk::RadioButton& scope_all () { return _all; }
	VelmorWidgets::VelmorButton& new_playlists_button () { return _new_button; }
	VelmorWidgets::VelmorButton& copy_playlists_button () { return _copy_button; }
	/* new (copy: copied) playlists for the tracks of the scope */
	void new_playlists (bool copy);

	static bool order (std::shared_ptr<VELMOR::Playlist> const&, std::shared_ptr<VELMOR::Playlist> const&);

private:
	void chosen ();
	RouteUI* _view;
	plMode _mode;
	Gtk::RadioButton _this_group;
	Gtk::RadioButton _rec_armed;
	Gtk::RadioButton _all;
	VelmorWidgets::VelmorButton _new_button;
	VelmorWidgets::VelmorButton _copy_button;
	struct Columns : public Gtk::TreeModel::ColumnRecord {
		Columns () { add (name); add (index); }
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<int> index;
	} _columns;
	Glib::RefPtr<Gtk::ListStore> _model;
	Gtk::TreeView _view_list;
	std::vector<std::shared_ptr<VELMOR::Playlist>> _listed;
};

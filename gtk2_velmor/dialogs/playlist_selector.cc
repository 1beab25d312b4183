/*
 * Lists the session's playlists and applies the chosen one to a track or to a scope of tracks.
 * prepare () must run first: it sets the view and mode and fills both _listed and the rows, which
 * refer to each other by index. An OK answer or a double click leads through chosen () to choose
 * (), which either hands the switch to the views of the scope or changes one track and records the
 * undo step itself.
 */
#include "dialogs/playlist_selector.h"

#include <algorithm>

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stock.h>

#include "zelt/compose.h"
#include "zelt/memento_command.h"

#include "velmor/media/playlist.h"
#include "velmor/media/playlist_factory.h"
#include "velmor/media/session_playlists.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "config/i18n.h"
#include "editing/editor/editor.h"
#include "strips/route/route_ui.h"

using namespace VELMOR;

bool
PlaylistSelector::order (std::shared_ptr<Playlist> const& a, std::shared_ptr<Playlist> const& b)
{
	// Playlists without a group id come before those with one, and within each half the ids
	// decide. Comparing ids alone when both sides agree keeps this a strict ordering, which
	// std::sort needs.
	bool const ga = !a->pgroup_id ().empty ();
	bool const gb = !b->pgroup_id ().empty ();
	if (ga != gb) {
		return !ga;
	}
	return a->id () < b->id ();
}

PlaylistSelector::PlaylistSelector ()
	: VelmorDialog (_("Playlists"), false, false)
	, _view (0)
	, _mode (plSelect)
	, _this_group (_("Only this track/group"))
	, _rec_armed (_("Rec-armed tracks"))
	, _all (_("ALL tracks"))
	, _new_button (_("New Playlist(s)"))
	, _copy_button (_("Copy Playlist(s)"))
{
	Gtk::RadioButton::Group g = _this_group.get_group ();
	_rec_armed.set_group (g);
	_all.set_group (g);
	Gtk::HBox* scope = Gtk::manage (new Gtk::HBox (false, 6));
	scope->pack_start (_this_group, false, false);
	scope->pack_start (_rec_armed, false, false);
	scope->pack_start (_all, false, false);
	_model = Gtk::ListStore::create (_columns);
	_view_list.set_model (_model);
	_view_list.append_column (_("Playlist"), _columns.name);
	_view_list.set_headers_visible (false);
	Gtk::ScrolledWindow* sw = Gtk::manage (new Gtk::ScrolledWindow);
	sw->add (_view_list);
	sw->set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
	sw->set_size_request (300, 250);
	/* new (or copied) playlists for the tracks of the scope, named by the editor's prompt */
	_new_button.set_name (X_("generic button"));
	_copy_button.set_name (X_("generic button"));
	_new_button.signal_clicked.connect ([this] () { new_playlists (false); });
	_copy_button.signal_clicked.connect ([this] () { new_playlists (true); });
	Gtk::HBox* buttons = Gtk::manage (new Gtk::HBox (false, 6));
	buttons->pack_start (_new_button, true, true);
	buttons->pack_start (_copy_button, true, true);
	get_vbox ()->pack_start (*sw, true, true);
	get_vbox ()->pack_start (*scope, false, false);
	get_vbox ()->pack_start (*buttons, false, false);
	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
	signal_response ().connect ([this] (int r) {
		if (r == Gtk::RESPONSE_OK) {
			chosen ();
		}
		hide ();
	});
	_view_list.signal_row_activated ().connect ([this] (Gtk::TreeModel::Path const&, Gtk::TreeViewColumn*) { response (Gtk::RESPONSE_OK); });
	show_all_children ();
}

void
PlaylistSelector::prepare (RouteUI* view, plMode mode)
{
	_view = view;
	_mode = mode;
	std::shared_ptr<Track> t = view ? view->track () : std::shared_ptr<Track> ();
	// Indexed by the mode, so the order has to follow plMode: plCopy is 1 and gives "Copy a
	// Playlist for: %1".
	char const* const titles[] = { "Select a Playlist for: %1", "Copy a Playlist for: %1", "Share a Playlist for: %1", "Steal a Playlist for: %1" };
	set_title (ZELT::string_compose (_(titles[mode]), t ? t->name () : std::string ()));
	_this_group.get_parent ()->set_visible (mode == plSelect);
	_listed.clear ();
	_model->clear ();
	if (!_session) {
		return;
	}
	// The shared pointers in _listed keep the playlists alive until the next prepare (). Sorting
	// comes before the rows are made, because each row stores its position in the sorted list and
	// chosen () reads the playlist back from there.
	_session->playlists ()->foreach ([this] (std::shared_ptr<Playlist> p) { _listed.push_back (p); });
	std::sort (_listed.begin (), _listed.end (), order);
	for (size_t i = 0; i < _listed.size (); ++i) {
		Gtk::TreeModel::Row row = *_model->append ();
		row[_columns.name] = _listed[i]->name ();
		row[_columns.index] = (int) i;
	}
}

void
PlaylistSelector::chosen ()
{
	Gtk::TreeModel::iterator i = _view_list.get_selection ()->get_selected ();
	if (!i) {
		return;
	}
	int const n = (*i)[_columns.index];
	if (n >= 0 && (size_t) n < _listed.size ()) {
		choose (_listed[n]);
	}
}

void
PlaylistSelector::choose (std::shared_ptr<Playlist> pl)
{
	if (!_view || !pl || !_session) {
		return;
	}
	std::shared_ptr<Track> t = _view->track ();
	if (_mode == plSelect) {
		/* each track of the scope switches, and records its own switch (once) */
		std::weak_ptr<Playlist> wpl (pl);
		sigc::slot<void, RouteUI&> const sl = [wpl] (RouteUI& v) { v.select_playlist_matching (wpl); };
		Editor* ed = dynamic_cast<Editor*> (PublicEditor::instance ());
		// Without an Editor the view maps over its own group, and the rec-armed and all-tracks
		// buttons have no effect on the choice.
		if (!ed) {
			_view->map_over_group ([wpl] (RouteUI& v) { v.select_playlist_matching (wpl); });
		} else if (_all.get_active ()) {
			ed->mapover_all_routes (sl);
		} else if (_rec_armed.get_active ()) {
			ed->mapover_armed_routes (sl);
		} else {
			ed->mapover_grouped_routes (sl, _view, VELMOR::Properties::group_select.property_id);
		}
		return;
	}
	if (!t) {
		return;
	}
	// The other modes work on this view's track alone: its playlist state is copied before and
	// after the change, so that undo can put the earlier one back.
	XMLNode* before = new XMLNode (t->playlist_state ());
	if (_mode == plCopy) {
		// Choosing "Drums" gives the track a new playlist "Drums.1". The last argument of
		// use_playlist () is true for copy and steal and false for share.
		std::shared_ptr<Playlist> copy = PlaylistFactory::create (pl, pl->name () + ".1");
		t->use_playlist (copy->data_type (), copy, true);
	} else {
		t->use_playlist (pl->data_type (), pl, _mode == plSteal);
	}
	XMLNode* after = new XMLNode (t->playlist_state ());
	// The nodes are compared by content, not by address. Equal states leave no undo step, and the
	// two copies are then deleted here instead of going to the command.
	if (*before == *after) {
		delete before;
		delete after;
		return;
	}
	_session->begin_reversible_command (ZELT::string_compose (_("Switch Playlist for track %1"), t->name ()));
	_session->add_command (new ZELT::MementoCommand<Track> (*t, before, after));
	_session->commit_reversible_command ();
}

void
PlaylistSelector::new_playlists (bool copy)
{
	Editor* ed = dynamic_cast<Editor*> (PublicEditor::instance ());
	// With no Editor the all and rec-armed scopes fall through to the view's group.
	if (_all.get_active () && ed) {
		ed->new_playlists_for_all_tracks (copy);
	} else if (_rec_armed.get_active () && ed) {
		ed->new_playlists_for_armed_tracks (copy);
	} else if (_view) {
		_view->new_playlists_for_group (copy);
	}
	/* the list shows what was made */
	if (_view) {
		prepare (_view, _mode);
	}
}

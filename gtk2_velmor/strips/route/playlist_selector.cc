/*
 * Fills a dialog with a track's playlists and acts on the row picked. prepare() stores the view
 * and mode, then redisplay() rebuilds the tree and _listed together; a row's index column leads
 * selection_changed() back to the playlist it hands to choose(). In plSelect mode the switch is
 * spread over the scope set by the radio buttons, while the other modes change one track and
 * record an undo step. Track and playlist signals call redisplay() again through the GUI loop, so
 * _ignore keeps the rebuild from being taken for a user's choice.
 */
#include "strips/route/playlist_selector.h"

#include <algorithm>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/box.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/table.h>
#include <gtkmm/stock.h>

#include "zelt/compose.h"
#include "zelt/memento_command.h"

#include "velmor/media/playlist.h"
#include "velmor/media/playlist_factory.h"
#include "velmor/media/session_playlists.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "event_loop/gui_loop.h"
#include "app_hooks/gui_shell.h"
#include "text/i18n.h"
#include "utils/utils.h"
#include "editing/editor/editor.h"
#include "strips/route/route_ui.h"

using namespace VELMOR;

// Strict ordering for std::sort: a playlist with an empty group id precedes one with a group, and
// ids decide within each kind. With id 7 in a group and id 9 in none, ga is true and gb false, so
// 9 is listed before 7.
bool
PlaylistSelector::order (std::shared_ptr<Playlist> const& a, std::shared_ptr<Playlist> const& b)
{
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
	, _ignore (false)
{
	Gtk::Widget::set_name (X_("PlaylistSelectorWindow"));
	add_events (Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK);
	set_size_request (500, 250);

	// Joining the group of _this_group leaves that button active, so the scope starts as the track
	// and its group.
	Gtk::RadioButton::Group g = _this_group.get_group ();
	_rec_armed.set_group (g);
	_all.set_group (g);
	Gtk::HBox* radios = Gtk::manage (new Gtk::HBox (false, 4));
	radios->set_border_width (2);
	radios->pack_start (_this_group);
	radios->pack_start (_rec_armed);
	radios->pack_start (_all);
	Gtk::Frame* radio_frame = Gtk::manage (new Gtk::Frame);
	radio_frame->add (*radios);
	_scope_row = Gtk::manage (new Gtk::HBox);
	_scope_row->pack_start (*Gtk::manage (new Gtk::Label (_("Scope: "))));
	_scope_row->pack_start (*radio_frame);

	_model = Gtk::TreeStore::create (_columns);
	_view_list.set_model (_model);
	_view_list.append_column (_("Name"), _columns.name);
	_view_list.append_column (_("Group ID"), _columns.pgroup);
	// With fixed sizing the name column is not measured from its rows; it takes the spare width
	// and keeps at least 250 pixels.
	_view_list.get_column (0)->set_sizing (Gtk::TREE_VIEW_COLUMN_FIXED);
	_view_list.get_column (0)->set_expand (true);
	_view_list.get_column (0)->set_min_width (250);
	_view_list.set_headers_visible (true);
	Gtk::ScrolledWindow* sw = Gtk::manage (new Gtk::ScrolledWindow);
	sw->add (_view_list);
	sw->set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
	Gtk::Frame* list_frame = Gtk::manage (new Gtk::Frame);
	list_frame->add (*sw);

	/* new (or copied) playlists for the tracks of the scope, named by the editor's prompt */
	_new_button.set_name (X_("generic button"));
	_copy_button.set_name (X_("generic button"));
	_new_button.signal_clicked.connect ([this] () { new_playlists (false); });
	_copy_button.signal_clicked.connect ([this] () { new_playlists (true); });
	_button_row = Gtk::manage (new Gtk::HBox (false, 6));
	_button_row->pack_start (_new_button, true, true);
	_button_row->pack_start (_copy_button, true, true);

	Gtk::Table* t = Gtk::manage (new Gtk::Table (1, 1));
	t->set_border_width (6);
	t->attach (*list_frame, 0, 2, 0, 1, Gtk::EXPAND | Gtk::FILL, Gtk::EXPAND | Gtk::FILL, 0, 4);
	t->attach (*_scope_row, 0, 2, 1, 2, Gtk::EXPAND | Gtk::FILL, Gtk::SHRINK, 0, 6);
	t->attach (*_button_row, 0, 2, 2, 3, Gtk::EXPAND | Gtk::FILL, Gtk::SHRINK, 0, 0);
	get_vbox ()->pack_start (*t, true, true, 0);

	/* a row chosen is acted on at once */
	_view_list.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &PlaylistSelector::selection_changed));
	// Everything is shown once here; redisplay() later hides the scope and button rows for the
	// modes that don't use them, so a later show_all would bring them back.
	get_vbox ()->show_all ();
}

bool
PlaylistSelector::on_key_press_event (GdkEventKey* ev)
{
	if (ev->keyval == GDK_KEY_Up || ev->keyval == GDK_KEY_Down) {
		return VelmorDialog::on_key_press_event (ev);
	}
	// main_window is tested before it is called, as it may not be set; the relay then gets a null
	// window.
	Gtk::Window* main = GUIShell::main_window ? GUIShell::main_window () : nullptr;
	return VELMOR_UI_UTILS::relay_key_press (ev, main);
}

void
PlaylistSelector::prepare (RouteUI* view, plMode mode)
{
	_mode = mode;
	// Connections are remade only for a different view. Preparing the same view again keeps them
	// and just lists anew, so one track change doesn't cause several rebuilds.
	if (view != _view) {
		_view = view;
		_track_connections.drop_connections ();
		// A null view, or one without a track, leaves the dialog with no track connections.
		if (std::shared_ptr<Track> t = view ? view->track () : std::shared_ptr<Track> ()) {
			t->PlaylistChanged.connect (_track_connections, ZELT::invalidator (*this), [this] () { redisplay (); }, gui_loop ());
			t->DropReferences.connect (_track_connections, ZELT::invalidator (*this), [this] () { hide (); }, gui_loop ());
		}
	}
	redisplay ();
}

// Rebuilds the whole list from the session. Rows and _listed must be filled in step, since a row
// stores its playlist's position there. Without a view it returns before touching the old
// contents.
void
PlaylistSelector::redisplay ()
{
	if (!_view) {
		return;
	}
	_scope_row->set_visible (_mode == plSelect);
	_button_row->set_visible (_mode == plSelect);
	std::shared_ptr<Track> const this_track = _view->track ();
	// Indexed by plMode, so the titles must stay in the order of the enum: plShare is 2 and gives
	// "Share a Playlist for: %1". N_ only marks the strings, and _() translates the one used.
	char const* const titles[] = { N_("Select a Playlist for: %1"), N_("Copy a Playlist for: %1"), N_("Share a Playlist for: %1"), N_("Steal a Playlist for: %1") };
	set_title (ZELT::string_compose (_(titles[_mode]), _view->route () ? _view->route ()->name () : std::string ()));

	_listed.clear ();
	// Clearing the model can change the selection, which must not reach choose() while _listed is
	// already empty.
	_ignore = true;
	_model->clear ();
	_ignore = false;
	// The loop below connects to the playlists anew; without this drop, handlers would pile up
	// with each rebuild.
	_playlist_connections.drop_connections ();
	if (!_session) {
		return;
	}

	/* the playlists of the track's data type by home track */
	bool const midi = _view->is_midi_track ();
	std::map<ZELT::ID, std::vector<std::shared_ptr<Playlist>>> by_track;
	_session->playlists ()->foreach ([&] (std::shared_ptr<Playlist> p) {
		// The test is MIDI or not MIDI: for a view that isn't a MIDI track, playlists of any other
		// type pass.
		if (p->frozen () || (p->data_type () == DataType::MIDI) != midi) {
			return;
		}
		by_track[p->orig_track_id ()].push_back (p);
	});

	// Iterators of a TreeStore stay valid as rows are added, so the current row can be remembered
	// here and selected at the end.
	Gtk::TreeModel::iterator current;
	auto fill = [&] (Gtk::TreeModel::Row row, std::shared_ptr<Playlist> const& p) {
		row[_columns.name] = p->name ();
		row[_columns.pgroup] = p->pgroup_id ();
		// The index is taken before the push: the first playlist gets 0 and is then stored at
		// _listed[0].
		row[_columns.index] = (int) _listed.size ();
		_listed.push_back (p);
		if (this_track && this_track->playlist () == p) {
			current = row;
		}
	};

	for (auto& e : by_track) {
		// An id that finds no route, or a route that isn't a track, gives a null home; its
		// playlists go under "unassigned" in the grouped modes and are left out in plSelect.
		std::shared_ptr<Track> home = std::dynamic_pointer_cast<Track> (_session->route_by_id (e.first));
		std::string const label = (home && !home->name ().empty ()) ? home->name () : std::string (_("unassigned"));
		Gtk::TreeModel::iterator group;
		if (_mode != plSelect) {
			// Prepending puts the home tracks in descending order of id, while "Imported" is
			// appended below and so comes last.
			group = _model->prepend ();
			(*group)[_columns.name] = label;
			(*group)[_columns.index] = -1;
		}
		std::vector<std::shared_ptr<Playlist>> sorted = e.second;
		std::sort (sorted.begin (), sorted.end (), order);
		for (auto const& p : sorted) {
			// Connected before the mode is looked at, so in plSelect a change to another track's
			// playlist also rebuilds the list.
			p->PropertyChanged.connect (_playlist_connections, ZELT::invalidator (*this), [this] (ZELT::PropertyChange const&) { redisplay (); }, gui_loop ());
			if (_mode == plSelect) {
				if (home && home == this_track) {
					fill (*_model->append (), p);
				}
			} else {
				fill (*_model->append (group->children ()), p);
			}
		}
	}

	if (_mode != plSelect) {
		std::list<std::shared_ptr<Playlist>> unassigned;
		_session->playlists ()->unassigned (unassigned);
		if (!unassigned.empty ()) {
			Gtk::TreeModel::iterator imported = _model->append ();
			(*imported)[_columns.name] = std::string (_("Imported"));
			(*imported)[_columns.index] = -1;
			for (auto const& p : unassigned) {
				fill (*_model->append (imported->children ()), p);
			}
		}
	}

	if (current) {
		/* shown as chosen, without acting on it */
		bool const was = _ignore;
		_ignore = true;
		// GTK doesn't select a row under a collapsed parent, so the parents are expanded first. In
		// plSelect the rows are at top level and the loop doesn't run.
		for (Gtk::TreeModel::iterator up = current->parent (); up; up = up->parent ()) {
			_view_list.expand_row (_model->get_path (up), false);
		}
		_view_list.get_selection ()->select (current);
		_ignore = was;
	}
}

void
PlaylistSelector::selection_changed ()
{
	if (_ignore) {
		return;
	}
	Gtk::TreeModel::iterator i = _view_list.get_selection ()->get_selected ();
	if (!i || !_view) {
		return;
	}
	int const n = (*i)[_columns.index];
	// The sign is tested before the cast, because -1 from a group row would become a huge size_t.
	if (n >= 0 && (size_t) n < _listed.size ()) {
		choose (_listed[n]);
	}
}

// Takes the playlist by value: a rebuild during the switch clears _listed, and this reference
// keeps the playlist alive until the call is done.
void
PlaylistSelector::choose (std::shared_ptr<Playlist> pl)
{
	if (!_view || !pl || !_session) {
		return;
	}
	std::shared_ptr<Track> t = _view->track ();
	/* a track takes playlists of its own data type only */
	if ((_view->is_audio_track () && pl->data_type () != DataType::AUDIO) || (_view->is_midi_track () && pl->data_type () != DataType::MIDI)) {
		return;
	}
	if (_mode == plSelect) {
		/* each track of the scope switches, and records its own switch (once) */
		std::weak_ptr<Playlist> wpl (pl);
		Editor* ed = dynamic_cast<Editor*> (PublicEditor::instance ());
		// The slot holds a weak pointer, so it doesn't keep the playlist alive by itself. It is
		// built before ed is tested, but ed is not used until the slot runs.
		sigc::slot<void, RouteUI&> const sl = [ed, wpl] (RouteUI& v) { ed->mapped_select_playlist_matching (v, wpl); };
		if (!ed) {
			// Without an editor the radio buttons are not consulted, and the switch goes over the
			// view's own group.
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
	// A view without a track passes the data type test above, as it is neither audio nor MIDI, and
	// stops here.
	if (!t) {
		return;
	}
	// The state has to be saved before use_playlist() changes it, or there would be nothing to
	// undo to.
	XMLNode* before = new XMLNode (t->playlist_state ());
	if (_mode == plCopy) {
		// The copy's name is the old one with ".1" added, so "Bass.1" gives "Bass.1.1".
		std::shared_ptr<Playlist> copy = PlaylistFactory::create (pl, pl->name () + ".1");
		t->use_playlist (copy->data_type (), copy, true);
	} else {
		// The last argument is true for steal and false for share; the copy above passes true as
		// well.
		t->use_playlist (pl->data_type (), pl, _mode == plSteal);
	}
	XMLNode* after = new XMLNode (t->playlist_state ());
	// Compares the contents of the two states, not the pointers. Equal states are deleted here,
	// since no command will hold them.
	if (*before == *after) {
		delete before;
		delete after;
		return;
	}
	_session->begin_reversible_command (ZELT::string_compose (_("Switch Playlist for track %1"), t->name ()));
	_session->add_command (new ZELT::MementoCommand<Track> (*t, before, after));
	_session->commit_reversible_command ();
}

// Both wide scopes need the editor. Without one they fall through to the view's group, and without
// a view nothing is made.
void
PlaylistSelector::new_playlists (bool copy)
{
	Editor* ed = dynamic_cast<Editor*> (PublicEditor::instance ());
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

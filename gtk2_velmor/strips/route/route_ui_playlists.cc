/* RouteUI: the playlist (takes) menu and the playlist operations of a track
 * view. Playlists of grouped tracks belong together through a shared
 * playlist-group identifier and names "track.group.take". Busses have no
 * playlists: every operation does nothing for them. */

#include "strips/route/route_ui.h"

#include <algorithm>
#include <set>

#include <gtkmm/menuitem.h>
#include <gtkmm/radiomenuitem.h>
#include <gtkmm/separatormenuitem.h>
#include <gtkmm/stock.h>

#include "zelt/compose.h"
#include "zelt/memento_command.h"

#include "velmor/media/playlist.h"
#include "velmor/media/session_playlists.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "widgets/dialogs.h"

#include "text/i18n.h"
#include "strips/route/playlist_selector.h"
#include "editing/editor/public_editor.h"

using namespace VELMOR;

namespace {

// Hands the comparison to PlaylistSelector::order, so that std::sort in build_playlist_menu lists
// the playlists by that class's rule and no second ordering has to be kept here.
bool
playlist_order (std::shared_ptr<Playlist> const& a, std::shared_ptr<Playlist> const& b)
{
	return PlaylistSelector::order (a, b);
}

/* The playlist name of one track's take in a group: "track.group.take",
 * made unique in the session (a playlist may keep its own name). */
std::string
group_take_name (Session& s, std::string const& track, RouteGroup const* g, std::string const& take, Playlist const* self = 0)
{
	// With track "Bass", group "Rhythm" and take "Take.2" this gives "Bass.Rhythm.Take.2"; with a
	// null group it gives "Bass.Take.2".
	std::string n = g ? track + "." + g->name () + "." + take : track + "." + take;
	std::shared_ptr<Playlist> other = s.playlists ()->by_name (n);
	// A playlist that already bears the wanted name is no clash with itself. Without the test on
	// self, a rename that leaves the name as it is would bump it needlessly.
	if (other && other.get () != self) {
		n = Playlist::bump_name (n, s);
	}
	return n;
}

} // namespace

// Gives the route's group only while that group shares its selection property. A route in a group
// with the property switched off counts as ungrouped, so the operations below then touch this
// track alone.
RouteGroup*
RouteUI::playlist_group () const
{
	RouteGroup* g = _route ? _route->route_group () : 0;
	return (g && g->enabled_property (VELMOR::Properties::group_select.property_id)) ? g : 0;
}

// Builds the menu afresh from the session's current playlists; a former menu is deleted first, and
// its managed items go with it. Without a track or a session the old menu, if any, is left as it
// was.
void
RouteUI::build_playlist_menu ()
{
	std::shared_ptr<Track> tr = track ();
	if (!tr || !_session) {
		return;
	}
	delete playlist_menu;
	playlist_menu = new Gtk::Menu;
	playlist_menu->set_name ("VelmorContextMenu");

	std::vector<std::shared_ptr<Playlist>> pls = _session->playlists ()->playlists_for_track (tr);
	std::sort (pls.begin (), pls.end (), playlist_order);
	Gtk::RadioMenuItem::Group group;
	for (auto const& pl : pls) {
		Gtk::RadioMenuItem* item = Gtk::manage (new Gtk::RadioMenuItem (group, pl->name ()));
		// The current playlist is marked before this item's handler is connected, so marking it
		// does not itself switch playlists.
		if (tr->playlist () && tr->playlist ()->id () == pl->id ()) {
			item->set_active (true);
		}
		// The handler holds a weak pointer, so an open or forgotten menu does not keep a removed
		// playlist alive; select_playlist_matching does nothing once the pointer has expired.
		std::weak_ptr<Playlist> w (pl);
		item->signal_toggled ().connect ([this, item, w] () { use_playlist (item, w); });
		playlist_menu->append (*item);
	}

	auto add = [this] (Gtk::Menu* m, std::string const& text, std::function<void ()> act) {
		Gtk::MenuItem* i = Gtk::manage (new Gtk::MenuItem (text));
		i->signal_activate ().connect (act);
		m->append (*i);
	};
	auto sep = [this] () { playlist_menu->append (*Gtk::manage (new Gtk::SeparatorMenuItem)); };

	// Read once, for the labels only. The operations ask playlist_group again when they run, so
	// what they cover follows the group's state at that moment, not at the time the menu was
	// built.
	bool const grouped = playlist_group () != 0;
	sep ();
	add (playlist_menu, _("Select ..."), [this] () { show_playlist_selector (); });
	sep ();
	add (playlist_menu, _("Rename..."), [this] () { rename_current_playlist (); });
	sep ();
	add (playlist_menu, grouped ? _("New Playlist (for group)") : _("New Playlist..."), [this] () { new_playlists_for_group (false); });
	add (playlist_menu, grouped ? _("Copy Playlist (for group)") : _("Copy Playlist..."), [this] () { new_playlists_for_group (true); });
	sep ();
	add (playlist_menu, grouped ? _("Clear Current (for group)") : _("Clear Current"), [this] () { clear_playlists_for_group (); });
	sep ();
	Gtk::Menu* advanced = Gtk::manage (new Gtk::Menu);
	advanced->set_name ("VelmorContextMenu");
	add (advanced, _("Copy from ..."), [this] () { show_playlist_copy_selector (); });
	add (advanced, _("Share with ..."), [this] () { show_playlist_share_selector (); });
	add (advanced, _("Steal from ..."), [this] () { show_playlist_steal_selector (); });
	Gtk::MenuItem* adv = Gtk::manage (new Gtk::MenuItem (_("Advanced")));
	adv->set_submenu (*advanced);
	playlist_menu->append (*adv);
	playlist_menu->show_all ();
}

// The list lives in a function-local static, made on first use and shared by the whole class. It
// holds plain pointers: a view must be out of the list before it is destroyed, or map_over_group
// would follow a dangling one.
std::list<RouteUI*>&
RouteUI::all_views ()
{
	static std::list<RouteUI*> v;
	return v;
}

// Calls f on this view first, then once for each other route of the playlist group that has a view
// in all_views. Busses of the group are visited too, so f must cope with a view that has no track.
void
RouteUI::map_over_group (std::function<void (RouteUI&)> f)
{
	f (*this);
	RouteGroup* g = playlist_group ();
	if (!g) {
		return;
	}
	/* one view per route: the first view of each other member */
	std::set<VELMOR::Route*> done;
	// This view's route counts as done from the start; otherwise a second view of the same route
	// would have the operation applied twice.
	done.insert (_route.get ());
	for (RouteUI* v : all_views ()) {
		// The insertion stands last in the condition on purpose: it runs only for members of the
		// group, and its result is false when an earlier view of the same route has been served.
		if (v != this && v->_route && v->_route->route_group () == g && done.insert (v->_route.get ()).second) {
			f (*v);
		}
	}
}

void
RouteUI::use_playlist (Gtk::RadioMenuItem* item, std::weak_ptr<Playlist> w)
{
	// The radio item being switched off emits "toggled" as well. While the menu is built, marking
	// a later item also switches off the first one, whose handler is already connected; this test
	// makes both cases harmless.
	if (item && !item->get_active ()) {
		return;
	}
	map_over_group ([w] (RouteUI& v) { v.select_playlist_matching (w); });
}

// Finds the playlist of this track that corresponds to the chosen one and switches to it. It tries
// in turn the chosen playlist itself if it began on this track, then the member of the same
// playlist group, then a match by name. Frozen tracks are left alone.
void
RouteUI::select_playlist_matching (std::weak_ptr<Playlist> w)
{
	std::shared_ptr<Track> tr = track ();
	std::shared_ptr<Playlist> pl = w.lock ();
	if (!tr || !pl || !_session || tr->freeze_state () == Track::Frozen) {
		return;
	}
	if (tr->playlist () == pl) {
		return;
	}
	// The state must be copied before the switch, since undo returns to it. The copy is deleted
	// here on the paths that make no command; otherwise it is handed to the MementoCommand.
	XMLNode* before = new XMLNode (tr->playlist_state ());

	std::shared_ptr<Playlist> use;
	if (pl->orig_track_id () == tr->id ()) {
		// The lookup is part of the condition, so a playlist group without a member for this track
		// falls through to the match by name.
		use = pl;
	} else if (!pl->pgroup_id ().empty () && (use = _session->playlists ()->for_pgroup (pl->pgroup_id (), tr->id ()))) {
		/* the take of the same group-wide operation */
	} else {
		// Example: for group "Drums" the separator is ".Drums.". In "Kick.Drums.Take.2" it is
		// found at 4 and is 7 long, so the take starts at 11 and is "Take.2"; on track "Snare" the
		// name sought is then "Snare.Drums.Take.2".
		std::string const gs = "." + (tr->route_group () ? tr->route_group ()->name () : std::string ()) + ".";
		std::string const n = pl->name ();
		std::string::size_type const p = n.find (gs);
		if (p != std::string::npos) {
			std::string const take = n.substr (p + gs.size ());
			use = _session->playlists ()->by_name (tr->name () + gs + take);
		}
	}
	// A group member without a counterpart keeps its present playlist, and no undo step is made
	// for it.
	if (!use) {
		delete before;
		return;
	}
	tr->use_playlist (use->data_type (), use, true);
	XMLNode* after = new XMLNode (tr->playlist_state ());
	if (*before == *after) {
		delete before;
		delete after;
		return;
	}
	// Each track that changes gets a reversible command of its own, since this runs once per view.
	_session->begin_reversible_command (ZELT::string_compose (_("Switch Playlist for track %1"), tr->name ()));
	_session->add_command (new ZELT::MementoCommand<Track> (*tr, before, after));
	_session->commit_reversible_command ();
}

// Gives this track a new or copied playlist with the given name and playlist-group identifier, and
// records both the playlist's properties and the track's switch in one undo step.
void
RouteUI::use_new_playlist (std::string name, std::string group_id, std::vector<std::shared_ptr<Playlist>> const&, bool copy)
{
	std::shared_ptr<Track> tr = track ();
	if (!tr || !tr->playlist () || !_session) {
		return;
	}
	XMLNode* before = new XMLNode (tr->playlist_state ());
	if (copy) {
		tr->use_copy_playlist ();
	} else {
		tr->use_new_playlist (tr->playlist ()->data_type ());
	}
	// Fetched again because the call above has replaced the track's playlist; the name and
	// identifier must go to the new one, not the old.
	std::shared_ptr<Playlist> pl = tr->playlist ();
	// Changes pending from the creation are dropped, so that the difference recorded below starts
	// from here and covers the naming.
	pl->clear_changes ();
	pl->clear_owned_changes ();
	pl->set_name (name);
	pl->set_pgroup_id (group_id);
	// Announced by hand after both the name and the identifier are set, so listeners find the two
	// in place.
	pl->PropertyChanged (ZELT::PropertyChange (VELMOR::Properties::name));
	XMLNode* after = new XMLNode (tr->playlist_state ());
	if (*before == *after) {
		delete before;
		delete after;
		return;
	}
	_session->begin_reversible_command (ZELT::string_compose (_("New Playlist for track %1"), tr->name ()));
	pl->rdiff_and_add_command (_session);
	_session->add_command (new ZELT::MementoCommand<Track> (*tr, before, after));
	_session->commit_reversible_command ();
}

void
RouteUI::new_playlists_for_group (bool copy)
{
	std::shared_ptr<Track> tr = track ();
	if (!tr || !tr->playlist () || !_session) {
		return;
	}
	/* in a group the name given is the take's: each track's playlist is
	 * called "track.group.take", so that names stay unique in the session
	 * and the takes of one group match by name */
	RouteGroup* const g = playlist_group ();
	SessionPlaylists& pls = *_session->playlists ();
	// Only this track's full name is tested. For track "Kick" in group "Drums", the take "Take.1"
	// is looked up as "Kick.Drums.Take.1"; clashes on the other tracks are settled later by
	// group_take_name.
	auto in_use = [&] (std::string const& take) {
		return (bool) pls.by_name (g ? tr->name () + "." + g->name () + "." + take : take);
	};
	auto free_take = [&] (std::string take) {
		// Bumps at least once, then goes on until the full name is free too: bump_name is given
		// only the take and knows nothing of the track and group put before it.
		do {
			take = Playlist::bump_name (take, *_session);
		} while (in_use (take));
		return take;
	};

	VelmorWidgets::Prompter prompter (true);
	prompter.set_title (copy ? _("Copy Playlist for this track/group") : _("New Playlist for this track/group"));
	prompter.set_prompt (_("Name for new playlist:"));
	prompter.add_button (Gtk::Stock::NEW, Gtk::RESPONSE_ACCEPT);
	std::string name = "Take.1";
	if (in_use (name)) {
		name = free_take (name);
	}
	prompter.set_initial_text (name);
	prompter.show_all ();
	for (;;) {
		if (prompter.run () != Gtk::RESPONSE_ACCEPT) {
			return;
		}
		prompter.get_result (name);
		if (name.empty ()) {
			continue;
		}
		// The proposed name is only put into the entry. The loop runs again, so the user still has
		// to accept it, and an edited name is checked afresh.
		if (in_use (name)) {
			prompter.set_prompt (_("That name is already in use.  Use this instead?"));
			prompter.set_initial_text (free_take (name));
			continue;
		}
		break;
	}
	prompter.hide ();
	// Made once, before the tracks are visited, so that the new playlists share one identifier. By
	// it select_playlist_matching later finds the take belonging to each track.
	std::string const gid = Playlist::generate_pgroup_id ();
	std::vector<std::shared_ptr<Playlist>> const none;
	map_over_group ([&] (RouteUI& v) {
		std::string const own = (g && v.track ()) ? group_take_name (*_session, v.track ()->name (), g, name) : name;
		v.use_new_playlist (own, gid, none, copy);
	});
}

// Must run between begin_reversible_command and commit_reversible_command, as it adds its change
// to the open command; clear_playlists_for_group provides both.
void
RouteUI::clear_playlist ()
{
	std::shared_ptr<Track> tr = track ();
	if (!tr || !tr->playlist () || !_session) {
		return;
	}
	std::shared_ptr<Playlist> pl = tr->playlist ();
	// Older pending changes are dropped first, so that the recorded difference holds what clear
	// removes.
	pl->clear_changes ();
	pl->clear_owned_changes ();
	pl->clear ();
	pl->rdiff_and_add_command (_session);
}

void
RouteUI::clear_playlists_for_group ()
{
	if (!_session || !track ()) {
		return;
	}
	// One command spans the whole group, so a single undo brings back the contents of every
	// cleared playlist.
	_session->begin_reversible_command (_("clear playlists"));
	map_over_group ([] (RouteUI& v) { v.clear_playlist (); });
	_session->commit_reversible_command ();
}

void
RouteUI::rename_current_playlist ()
{
	std::shared_ptr<Track> tr = track ();
	if (!tr || !tr->playlist () || !_session) {
		return;
	}
	std::shared_ptr<Playlist> pl = tr->playlist ();
	VelmorWidgets::Prompter prompter (true, true);
	prompter.set_title (_("Rename Playlist"));
	prompter.set_prompt (_("New name for playlist:"));
	prompter.add_button (_("Rename"), Gtk::RESPONSE_ACCEPT);
	prompter.set_initial_text (pl->name ());
	prompter.set_response_sensitive (Gtk::RESPONSE_ACCEPT, false);
	prompter.show_all ();
	std::string name;
	for (;;) {
		if (prompter.run () != Gtk::RESPONSE_ACCEPT) {
			return;
		}
		prompter.get_result (name, true);
		if (name.empty ()) {
			continue;
		}
		if (_session->playlists ()->by_name (name)) {
			prompter.set_prompt (_("That name is already in use.  Use this instead?"));
			prompter.set_initial_text (Playlist::bump_name (name, *_session));
			continue;
		}
		break;
	}
	prompter.hide ();
	// Collected before any name changes.
	std::vector<std::shared_ptr<Playlist>> group = _session->playlists ()->playlists_for_pgroup (pl->pgroup_id ());
	if (pl->pgroup_id ().empty () || group.empty ()) {
		/* a playlist of no playlist group is its own group */
		group.assign (1, pl);
	}
	/* the other takes of the group follow with names of their own tracks:
	 * "track.group.take", the take being the new name less this track's
	 * "track.group." */
	RouteGroup* const g = _route->route_group ();
	std::string take = name;
	// Example: on track "Kick" in group "Drums" the prefix is "Kick.Drums.". The name
	// "Kick.Drums.Verse" yields the take "Verse"; plain "Verse" lacks the prefix and is the take
	// as it stands. The name must be longer than the prefix, so the take is never cut down to
	// nothing.
	std::string const mine = tr->name () + "." + (g ? g->name () + "." : std::string ());
	if (take.size () > mine.size () && take.compare (0, mine.size (), mine) == 0) {
		take = take.substr (mine.size ());
	}
	// This playlist gets the typed name unaltered, even when it lacks the track and group prefix.
	pl->set_name (name);
	for (auto const& p : group) {
		if (p == pl) {
			continue;
		}
		std::shared_ptr<Route> const owner = _session->route_by_id (p->orig_track_id ());
		// The owner is the route the playlist began on: a take that began on "Snare" becomes
		// "Snare.Drums.Verse". If no route has that identifier any more, the typed name is bumped
		// instead.
		if (owner) {
			p->set_name (group_take_name (*_session, owner->name (), g, take, p.get ()));
		} else {
			p->set_name (Playlist::bump_name (name, *_session));
		}
	}
}

void
RouteUI::show_playlist_selector_in (int mode)
{
	if (!track ()) {
		return;
	}
	// The cast of a null pointer is null, so this one test also covers the first use. The selector
	// is then kept and serves the four modes in turn; prepare sets view and mode before each
	// showing.
	PlaylistSelector* ps = dynamic_cast<PlaylistSelector*> (playlist_selector);
	if (!ps) {
		ps = new PlaylistSelector;
		playlist_selector = ps;
		ps->set_session (_session);
	}
	ps->prepare (this, PlaylistSelector::plMode (mode));
	ps->show ();
}

void
RouteUI::show_playlist_selector ()
{
	show_playlist_selector_in (PlaylistSelector::plSelect);
}

void
RouteUI::show_playlist_copy_selector ()
{
	show_playlist_selector_in (PlaylistSelector::plCopy);
}

void
RouteUI::show_playlist_share_selector ()
{
	show_playlist_selector_in (PlaylistSelector::plShare);
}

void
RouteUI::show_playlist_steal_selector ()
{
	show_playlist_selector_in (PlaylistSelector::plSteal);
}

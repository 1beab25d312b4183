/*
 * Keeps the session's playlists in one list behind a mutex and finds them by name, id, group,
 * track or use. Work that changes playlists or runs a caller's function goes over a snapshot from
 * all(), so the lock is free meanwhile. Saving writes the used playlists as direct children of one
 * node and the unused ones inside a nested node; loading reads that same layout and passes each
 * playlist through add(), so listeners hear of it as of any new one.
 */
#include <algorithm>

#include "zelt/xml.h"

#include "velmor/media/audio_playlist.h"
#include "velmor/media/playlist_factory.h"
#include "velmor/media/playlist.h"
#include "velmor/session/session.h"
#include "velmor/media/session_playlists.h"
#include "velmor/mixer/track.h"

using namespace VELMOR;

SessionPlaylists::SessionPlaylists (Session& s)
	: _session (s)
{
}

SessionPlaylists::~SessionPlaylists ()
{
	clear ();
}

bool
SessionPlaylists::add (std::shared_ptr<Playlist> pl)
{
	{
		std::lock_guard<std::mutex> lm (_lock);
		// Compares pointers, so two playlists with equal names or ids can both be in the list.
		if (std::find (_playlists.begin (), _playlists.end (), pl) != _playlists.end ()) {
			return false;
		}
		_playlists.push_back (pl);
	}
	// Emitted after the lock is released: the mutex is not recursive, and a handler that called
	// back into this class would otherwise deadlock.
	PlaylistAdded (pl);
	return true;
}

void
SessionPlaylists::remove (std::shared_ptr<Playlist> pl)
{
	{
		std::lock_guard<std::mutex> lm (_lock);
		auto i = std::find (_playlists.begin (), _playlists.end (), pl);
		if (i == _playlists.end ()) {
			// A playlist that is not in the list raises no signal.
			return;
		}
		_playlists.erase (i);
	}
	PlaylistRemoved (pl);
}

void
SessionPlaylists::clear ()
{
	// The list is emptied under the lock and the references dropped outside it. A callback that
	// calls remove() meanwhile finds nothing and returns, and no PlaylistRemoved is emitted for
	// these playlists.
	std::list<std::shared_ptr<Playlist>> gone;
	{
		std::lock_guard<std::mutex> lm (_lock);
		gone.swap (_playlists);
	}
	for (auto const& p : gone) {
		p->drop_references ();
	}
}

std::shared_ptr<Playlist>
SessionPlaylists::by_name (std::string const& name) const
{
	std::lock_guard<std::mutex> lm (_lock);
	for (auto const& p : _playlists) {
		// With duplicate names the one added first wins.
		if (p->name () == name) {
			return p;
		}
	}
	return std::shared_ptr<Playlist> ();
}

std::shared_ptr<Playlist>
SessionPlaylists::by_id (ZELT::ID const& id) const
{
	std::lock_guard<std::mutex> lm (_lock);
	for (auto const& p : _playlists) {
		if (p->id () == id) {
			return p;
		}
	}
	return std::shared_ptr<Playlist> ();
}

std::shared_ptr<Playlist>
SessionPlaylists::for_pgroup (std::string const& pgroup, ZELT::ID const& tid) const
{
	// Without this test an empty name would match playlists that have no group.
	if (pgroup.empty ()) {
		return std::shared_ptr<Playlist> ();
	}
	std::lock_guard<std::mutex> lm (_lock);
	for (auto const& p : _playlists) {
		if (p->pgroup_id () == pgroup && (p->orig_track_id () == tid || p->shared_with (tid))) {
			return p;
		}
	}
	return std::shared_ptr<Playlist> ();
}

std::vector<std::shared_ptr<Playlist>>
SessionPlaylists::playlists_for_pgroup (std::string const& pgroup) const
{
	std::vector<std::shared_ptr<Playlist>> ret;
	if (pgroup.empty ()) {
		return ret;
	}
	std::lock_guard<std::mutex> lm (_lock);
	for (auto const& p : _playlists) {
		if (p->pgroup_id () == pgroup) {
			ret.push_back (p);
		}
	}
	return ret;
}

std::vector<std::shared_ptr<Playlist>>
SessionPlaylists::playlists_for_track (std::shared_ptr<Track> tr) const
{
	std::vector<std::shared_ptr<Playlist>> ret;
	if (!tr) {
		return ret;
	}
	std::lock_guard<std::mutex> lm (_lock);
	for (auto const& p : _playlists) {
		// The last test also takes in the track's current playlist when it was neither made for
		// the track nor shared with it.
		if (p->orig_track_id () == tr->id () || p->shared_with (tr->id ()) || p == tr->playlist ()) {
			ret.push_back (p);
		}
	}
	return ret;
}

std::vector<std::shared_ptr<Playlist>>
SessionPlaylists::get_used () const
{
	std::vector<std::shared_ptr<Playlist>> ret;
	std::lock_guard<std::mutex> lm (_lock);
	for (auto const& p : _playlists) {
		if (p->used ()) {
			ret.push_back (p);
		}
	}
	return ret;
}

std::vector<std::shared_ptr<Playlist>>
SessionPlaylists::get_unused () const
{
	std::vector<std::shared_ptr<Playlist>> ret;
	std::lock_guard<std::mutex> lm (_lock);
	for (auto const& p : _playlists) {
		if (!p->used ()) {
			ret.push_back (p);
		}
	}
	return ret;
}

std::vector<std::shared_ptr<Playlist>>
SessionPlaylists::all () const
{
	std::lock_guard<std::mutex> lm (_lock);
	return std::vector<std::shared_ptr<Playlist>> (_playlists.begin (), _playlists.end ());
}

void
SessionPlaylists::get (std::vector<std::shared_ptr<Playlist>>& v) const
{
	std::vector<std::shared_ptr<Playlist>> a = all ();
	// Appends, keeping what the caller already has in the vector.
	v.insert (v.end (), a.begin (), a.end ());
}

void
SessionPlaylists::unassigned (std::list<std::shared_ptr<Playlist>>& list) const
{
	// Fetched before locking, so the session is not called with the lock held.
	std::shared_ptr<RouteList const> routes = _session.get_routes ();
	std::lock_guard<std::mutex> lm (_lock);
	for (auto const& p : _playlists) {
		if (p->hidden ()) {
			continue;
		}
		bool found = false;
		for (auto const& r : *routes) {
			// Compared with all routes, not just tracks; one match by origin or by sharing keeps
			// the playlist off the list.
			if (r->id () == p->orig_track_id () || p->shared_with (r->id ())) {
				found = true;
				break;
			}
		}
		if (!found) {
			list.push_back (p);
		}
	}
}

uint32_t
SessionPlaylists::n_playlists () const
{
	std::lock_guard<std::mutex> lm (_lock);
	return (uint32_t) _playlists.size ();
}

uint32_t
SessionPlaylists::source_use_count (std::shared_ptr<const Source> src) const
{
	// Counts playlists, not regions: one that uses the source three times adds 1.
	uint32_t n = 0;
	for (auto const& p : all ()) {
		if (p->uses_source (src)) {
			++n;
		}
	}
	return n;
}

void
SessionPlaylists::foreach (std::function<void (std::shared_ptr<Playlist>)> fn) const
{
	// The snapshot holds shared pointers, so `fn` may add or remove playlists without upsetting
	// the loop or losing the one it was given.
	for (auto const& p : all ()) {
		fn (p);
	}
}

void
SessionPlaylists::destroy_region (std::shared_ptr<Region> r)
{
	for (auto const& p : all ()) {
		p->remove_region (r);
	}
}

XMLNode&
SessionPlaylists::get_state (bool full, bool only_used, std::set<ZELT::ID> const& leave_out) const
{
	// Allocated here and returned by reference, so the caller has to dispose of it.
	XMLNode* node = new XMLNode ("Playlists");
	XMLNode* unused = new XMLNode ("UnusedPlaylists");
	for (auto const& p : all ()) {
		if (p->hidden () || leave_out.count (p->orig_track_id ())) {
			continue;
		}
		if (p->used ()) {
			node->add_child_nocopy (p->state (full));
		} else if (!only_used) {
			unused->add_child_nocopy (p->state (full));
		}
	}
	// Added even when empty, as with only_used.
	node->add_child_nocopy (*unused);
	return *node;
}

int
SessionPlaylists::load (XMLNode const& node, int version)
{
	for (auto const* c : node.children ("Playlist")) {
		std::shared_ptr<Playlist> pl = PlaylistFactory::create (_session, *c, false, false);
		if (!pl) {
			// Stops at the first failure; the playlists added before it stay in the list.
			return -1;
		}
		add (pl);
	}
	// The nested node is optional: a state without it loads successfully.
	if (XMLNode* u = node.child ("UnusedPlaylists")) {
		return load_unused (*u, version);
	}
	return 0;
}

int
SessionPlaylists::load_unused (XMLNode const& node, int)
{
	for (auto const* c : node.children ("Playlist")) {
		// Differs from the call in load() only in the last argument, true for unused playlists.
		std::shared_ptr<Playlist> pl = PlaylistFactory::create (_session, *c, false, true);
		if (!pl) {
			return -1;
		}
		add (pl);
	}
	return 0;
}

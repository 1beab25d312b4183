#pragma once

#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "zelt/id.h"
#include "zelt/signals.h"

#include "velmor/process/data_type.h"

class XMLNode;

namespace VELMOR {

class Playlist;
class Region;
class Session;
class Source;
class Track;

/* Every playlist of a session, used by a track or not.
 * Owned by the session's media layer; holds every playlist by shared pointer.
 * Any thread (under its own lock); the signals come in the calling thread. */
class SessionPlaylists
{
public:
	SessionPlaylists (Session&);
	~SessionPlaylists ();

	/* false when it is there already; remove and clear drop the session's hold */
	bool add (std::shared_ptr<Playlist>);
	void remove (std::shared_ptr<Playlist>);
	void clear ();

	/* null when there is none */
	std::shared_ptr<Playlist> by_name (std::string const&) const;
	std::shared_ptr<Playlist> by_id (ZELT::ID const&) const;
	/* the playlist of the take group `pgroup` that belongs to the track `tid` */
	std::shared_ptr<Playlist> for_pgroup (std::string const& pgroup, ZELT::ID const& tid) const;
	std::vector<std::shared_ptr<Playlist>> playlists_for_pgroup (std::string const& pgroup) const;
	/* the playlists made for the track or shared with it */
	std::vector<std::shared_ptr<Playlist>> playlists_for_track (std::shared_ptr<Track>) const;
	/* the playlists a track uses now, those none uses, and all */
	std::vector<std::shared_ptr<Playlist>> get_used () const;
	std::vector<std::shared_ptr<Playlist>> get_unused () const;
	std::vector<std::shared_ptr<Playlist>> all () const;
	void get (std::vector<std::shared_ptr<Playlist>>&) const;
	/* playlists whose track is gone */
	void unassigned (std::list<std::shared_ptr<Playlist>>& list) const;
	uint32_t n_playlists () const;
	/* how many playlists have a region of the source */
	uint32_t source_use_count (std::shared_ptr<const Source>) const;
	void foreach (std::function<void (std::shared_ptr<Playlist>)>) const;
	/* takes a region out of every playlist */
	void destroy_region (std::shared_ptr<Region>);

	/* `leave_out`: the ids of tracks whose playlists are not saved */
	XMLNode& get_state (bool full, bool only_used, std::set<ZELT::ID> const& leave_out = std::set<ZELT::ID> ()) const;
	/* the playlists of the saved state (and the unused ones); 0 on success */
	int load (XMLNode const&, int version);
	int load_unused (XMLNode const&, int version);

	ZELT::Signal<void (std::shared_ptr<Playlist>)> PlaylistAdded;
	ZELT::Signal<void (std::shared_ptr<Playlist>)> PlaylistRemoved;

private:
	Session& _session;
	mutable std::mutex _lock;
	std::list<std::shared_ptr<Playlist>> _playlists;
};

} /* namespace VELMOR */

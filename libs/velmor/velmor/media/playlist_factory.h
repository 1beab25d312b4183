#pragma once

#include <memory>
#include <string>

#include "zelt/signals.h"
#include "velmor/media/playlist.h"

namespace VELMOR {

/* Makes the playlist of the right kind (audio or MIDI) from state, a data type or another playlist. */
class PlaylistFactory
{
public:
	/* from saved state; a new empty one; a copy; a copy of part of another. Each new
	 * playlist is announced by PlaylistCreated (unless hidden) for the session to keep */
	static std::shared_ptr<Playlist> create (Session&, XMLNode const&, bool hidden = false, bool unused = false);
	static std::shared_ptr<Playlist> create (DataType, Session&, std::string const& name, bool hidden = false);
	static std::shared_ptr<Playlist> create (std::shared_ptr<const Playlist>, std::string const& name, bool hidden = false);
	static std::shared_ptr<Playlist> create (std::shared_ptr<const Playlist>, Temporal::timepos_t const& start, Temporal::timecnt_t const& cnt, std::string const& name, bool hidden = false);

	static ZELT::Signal<void (std::shared_ptr<Playlist>, bool)> PlaylistCreated;
};

} /* namespace VELMOR */

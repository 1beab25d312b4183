/*
 * Builds audio or MIDI playlists and hands them out as the base type. Each overload picks the
 * concrete class, has playlists made from a node or from another playlist claim their regions, and
 * then emits PlaylistCreated unless the playlist is hidden. That order matters: handlers run
 * inside create, before the caller gets the pointer. A null return means that no playlist was
 * made, and nothing is announced then.
 */
#include "velmor/media/playlist_factory.h"

#include "zelt/failed_constructor.h"
#include "zelt/xml.h"

#include "velmor/session/session.h"
#include "velmor/media/audio_playlist.h"
#include "velmor/media/midi_playlist.h"

using namespace VELMOR;
using namespace Temporal;

ZELT::Signal<void (std::shared_ptr<Playlist>, bool)> PlaylistFactory::PlaylistCreated;

std::shared_ptr<Playlist>
PlaylistFactory::create (Session& s, XMLNode const& node, bool hidden, bool unused)
{
	// Stays "audio" when the node has no type property; whatever does not compare equal to MIDI is
	// built as audio too.
	std::string type = "audio";
	node.get_property ("type", type);
	std::shared_ptr<Playlist> pl;
	try {
		if (DataType (type) == DataType::MIDI) {
			pl.reset (new MidiPlaylist (s, node, hidden));
		} else {
			pl.reset (new AudioPlaylist (s, node, hidden));
		}
	} catch (failed_constructor&) {
		// The constructor threw before reset could take the object, so pl is still null here.
		return pl;
	}
	pl->claim_regions ();
	if (!hidden) {
		PlaylistCreated (pl, unused);
	}
	return pl;
}

std::shared_ptr<Playlist>
PlaylistFactory::create (DataType type, Session& s, std::string const& name, bool hidden)
{
	std::shared_ptr<Playlist> pl;
	if (type == DataType::MIDI) {
		pl.reset (new MidiPlaylist (s, name, hidden));
	} else {
		pl.reset (new AudioPlaylist (s, name, hidden));
	}
	// No claim_regions call as in the other overloads: a playlist made from just a name starts
	// without regions.
	if (!hidden) {
		PlaylistCreated (pl, false);
	}
	return pl;
}

std::shared_ptr<Playlist>
PlaylistFactory::create (std::shared_ptr<const Playlist> old, std::string const& name, bool hidden)
{
	std::shared_ptr<Playlist> pl;
	if (std::shared_ptr<const AudioPlaylist> ap = std::dynamic_pointer_cast<const AudioPlaylist> (old)) {
		pl.reset (new AudioPlaylist (ap, name, hidden));
	} else if (std::shared_ptr<const MidiPlaylist> mp = std::dynamic_pointer_cast<const MidiPlaylist> (old)) {
		pl.reset (new MidiPlaylist (mp, name, hidden));
	}
	// Null when old is null or of neither kind.
	if (pl) {
		pl->claim_regions ();
		if (!hidden) {
			PlaylistCreated (pl, false);
		}
	}
	return pl;
}

std::shared_ptr<Playlist>
PlaylistFactory::create (std::shared_ptr<const Playlist> old, timepos_t const& start, timecnt_t const& cnt, std::string const& name, bool hidden)
{
	std::shared_ptr<Playlist> pl;
	if (std::shared_ptr<const AudioPlaylist> ap = std::dynamic_pointer_cast<const AudioPlaylist> (old)) {
		pl.reset (new AudioPlaylist (ap, start, cnt, name, hidden));
	} else if (std::shared_ptr<const MidiPlaylist> mp = std::dynamic_pointer_cast<const MidiPlaylist> (old)) {
		pl.reset (new MidiPlaylist (mp, start, cnt, name, hidden));
	}
	if (pl) {
		pl->claim_regions ();
		if (!hidden) {
			PlaylistCreated (pl, false);
		}
	}
	return pl;
}

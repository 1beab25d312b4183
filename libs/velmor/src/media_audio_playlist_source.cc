/*
 * Lets one channel of a playlist be read as an audio source, over a stretch that starts at an
 * offset in the playlist and has a given length. read_unlocked() turns positions in the source
 * into positions in the playlist. get_state() nests the playlist's own state beside channel,
 * offset and length, and the constructor from XML reads them back, so the property names must
 * match in both.
 */
#include "zelt/failed_constructor.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/audio_playlist.h"
#include "velmor/audio_playlist_source.h"
#include "velmor/session.h"

using namespace VELMOR;
using namespace Temporal;

AudioPlaylistSource::AudioPlaylistSource (Session& s, std::string const& name, std::shared_ptr<AudioPlaylist> pl, uint32_t chn, samplepos_t offset, samplecnt_t len)
	: AudioSource (s, name, Flag (0))
	, _playlist (pl)
	, _playlist_channel (chn)
	, _playlist_offset (offset)
{
	update_length (len);
}

AudioPlaylistSource::AudioPlaylistSource (Session& s, XMLNode const& node)
	: AudioSource (s, node)
	, _playlist_channel (0)
	, _playlist_offset (0)
{
	int chn = 0;
	int64_t off = 0, len = 0;
	node.get_property ("playlist-channel", chn);
	node.get_property ("playlist-offset", off);
	node.get_property ("playlist-length", len);
	_playlist_channel = (uint32_t) chn;
	_playlist_offset = off;
	XMLNode* pn = node.child ("Playlist");
	if (!pn) {
		ZELT::error << "a compound region's source has no playlist" << ZELT::endmsg;
		throw failed_constructor ();
	}
	// Reading needs an audio playlist; any other kind casts to null and ends the construction.
	_playlist = std::dynamic_pointer_cast<AudioPlaylist> (PlaylistFactory::create (s, *pn, true));
	if (!_playlist) {
		throw failed_constructor ();
	}
	update_length (len);
}

AudioPlaylistSource::~AudioPlaylistSource ()
{
}

float
AudioPlaylistSource::sample_rate () const
{
	return (float) _session.sample_rate ();
}

samplecnt_t
AudioPlaylistSource::read_unlocked (Sample* dst, samplepos_t start, samplecnt_t cnt) const
{
	const samplecnt_t len = length_samples ();
	if (start >= len || cnt <= 0) {
		return 0;
	}
	// A read across the end is shortened: with a length of 1000, 256 samples from 900 become 100.
	cnt = std::min (cnt, len - start);
	// Both scratch buffers grow together, so the size of one speaks for the other.
	if ((samplecnt_t) _mix.size () < cnt) {
		_mix.resize (cnt);
		_gain.resize (cnt);
	}
	_playlist->read (dst, _mix.data (), _gain.data (), _playlist_offset + start, cnt, _playlist_channel);
	return cnt;
}

XMLNode&
AudioPlaylistSource::get_state () const
{
	XMLNode& node = AudioSource::get_state ();
	node.set_property ("kind", std::string ("playlist"));
	node.set_property ("playlist-channel", (int) _playlist_channel);
	node.set_property ("playlist-offset", (int64_t) _playlist_offset);
	node.set_property ("playlist-length", (int64_t) length_samples ());
	node.add_child_nocopy (_playlist->get_state ());
	return node;
}

/*
 * Presents one channel of a playlist as an audio source of fixed length. The sources made on the
 * same playlist hold one SharedRead between them: a read that finds no fitting block there mixes
 * all channels at once, and the other channels then copy their part. Two static registries of weak
 * pointers bring the sources together, one handing out the SharedRead of a playlist and one the
 * playlist of a saved id. Reads are serialised by the SharedRead's lock, while changes of the
 * playlist only move a counter.
 */
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

#include "zelt/failed_constructor.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/media/audio_playlist.h"
#include "velmor/media/playlist_factory.h"
#include "velmor/media/audio_playlist_source.h"
#include "velmor/session/session.h"

#include "velmor/media/media_registry.h"

using namespace VELMOR;
using namespace Temporal;

struct AudioPlaylistSource::SharedRead {
	// Guards everything below except generation, which the change handler raises without taking
	// it.
	std::mutex lock;
	/* moves on every change of the playlist: a block read before is stale */
	std::atomic<uint64_t> generation {0};
	// The generation seen before the block was read; the block counts as current only while both
	// are equal.
	uint64_t filled_generation = 0;
	samplepos_t start = -1;
	samplecnt_t cnt = 0;
	/* the channels that took their part of the block (a channel asking
	 * again for the same range reads anew) */
	std::vector<bool> served;
	std::vector<std::vector<Sample>> bufs;
	// The data pointers of bufs, in the form the playlist's multichannel read takes.
	std::vector<Sample*> ptrs;
	std::vector<Sample> mix;
	std::vector<float> gain;
	ZELT::ScopedConnection changed;
};

std::shared_ptr<AudioPlaylistSource::SharedRead>
AudioPlaylistSource::shared_read_for (std::shared_ptr<AudioPlaylist> const& pl)
{
	static std::mutex registry_lock;
	static std::map<AudioPlaylist const*, std::weak_ptr<SharedRead>> registry;
	std::lock_guard<std::mutex> lm (registry_lock);
	forget_expired (registry);
	// Weak, so the registry keeps no block alive. A source's _shared is declared after its
	// _playlist and thus destroyed first, so the entry has expired before the playlist's address
	// can be used again.
	std::shared_ptr<SharedRead> sr = registry[pl.get ()].lock ();
	if (!sr) {
		sr.reset (new SharedRead);
		SharedRead* raw = sr.get ();
		// The handler gets a plain pointer: a shared one would make the block own itself through
		// its connection and never go away.
		pl->ContentsChanged.connect_same_thread (sr->changed, [raw] () { ++raw->generation; });
		registry[pl.get ()] = sr;
	}
	return sr;
}

/* Every channel's source of a compound region saves the one playlist they
 * read: loading, the first makes it and the others (of the same session)
 * take that one, so that they share its reads again. */
std::shared_ptr<AudioPlaylist>
AudioPlaylistSource::loaded_playlist (Session& s, XMLNode const& node)
{
	static std::mutex registry_lock;
	static std::map<std::pair<Session const*, std::string>, std::weak_ptr<AudioPlaylist>> registry;
	std::string id;
	node.get_property ("id", id);
	std::lock_guard<std::mutex> lm (registry_lock);
	forget_expired (registry);
	// Without an id there is nothing to match by, and each source gets a playlist of its own.
	if (!id.empty ()) {
		if (std::shared_ptr<AudioPlaylist> pl = registry[std::make_pair (&s, id)].lock ()) {
			return pl;
		}
	}
	std::shared_ptr<AudioPlaylist> pl = std::dynamic_pointer_cast<AudioPlaylist> (PlaylistFactory::create (s, node, true));
	if (pl && !id.empty ()) {
		registry[std::make_pair (&s, id)] = pl;
	}
	return pl;
}

AudioPlaylistSource::AudioPlaylistSource (Session& s, std::string const& name, std::shared_ptr<AudioPlaylist> pl, uint32_t chn, samplepos_t offset, samplecnt_t len)
	: AudioSource (s, name, Flag (0))
	, _playlist (pl)
	, _playlist_channel (chn)
	, _playlist_offset (offset)
{
	if (!_playlist) {
		throw failed_constructor ();
	}
	// Needs a valid playlist, since it connects to that playlist's signal; hence the check before
	// it.
	_shared = shared_read_for (_playlist);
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
	_playlist = loaded_playlist (s, *pn);
	if (!_playlist) {
		throw failed_constructor ();
	}
	_shared = shared_read_for (_playlist);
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
	// A read across the end is shortened: with a length of 1000, asking for 512 at 800 gives 200.
	cnt = std::min (cnt, len - start);
	const samplepos_t from = _playlist_offset + start;
	SharedRead& sr = *_shared;
	std::lock_guard<std::mutex> lm (sr.lock);
	// Taken before the playlist is read, so a change arriving during the read leaves the block
	// marked with the older number and the next request reads anew.
	const uint64_t gen = sr.generation.load ();
	const uint32_t c = _playlist_channel;
	// Example with two channels: channel 0 asks for 512 samples at 0 and fills the block; channel
	// 1 asks for the same and only copies. Another start or count does not match, even if it lies
	// inside the block.
	const bool have = sr.start == from && sr.cnt == cnt && sr.filled_generation == gen && c < sr.served.size () && !sr.served[c];
	if (!have) {
		// At least c + 1, so that this channel has a buffer (of silence) even when no region is
		// that wide.
		const uint32_t n = std::max (_playlist->n_channels (), c + 1);
		if (sr.bufs.size () < n) {
			sr.bufs.resize (n);
		}
		sr.ptrs.resize (n);
		for (uint32_t k = 0; k < n; ++k) {
			if ((samplecnt_t) sr.bufs[k].size () < cnt) {
				sr.bufs[k].resize (cnt);
			}
			// Set again on each fill, because the resize above may have moved the samples.
			sr.ptrs[k] = sr.bufs[k].data ();
		}
		if ((samplecnt_t) sr.mix.size () < cnt) {
			sr.mix.resize (cnt);
			sr.gain.resize (cnt);
		}
		_playlist->read (sr.ptrs.data (), n, sr.mix.data (), sr.gain.data (), from, cnt);
		sr.start = from;
		sr.cnt = cnt;
		sr.filled_generation = gen;
		// A new block has been served to nobody; the mark for this channel follows after the copy.
		sr.served.assign (n, false);
	}
	memcpy (dst, sr.bufs[c].data (), sizeof (Sample) * cnt);
	sr.served[c] = true;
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
	// Each channel's source writes the whole playlist; on loading, loaded_playlist brings these
	// copies back to one by their id.
	node.add_child_nocopy (_playlist->get_state ());
	return node;
}

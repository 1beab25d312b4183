#pragma once

#include <memory>

#include "velmor/media/audiosource.h"

namespace VELMOR {

class AudioPlaylist;

/* One channel of a playlist read as a source: the material of a compound
 * region (regions combined into one). The playlist is its own, hidden. */
class AudioPlaylistSource : public AudioSource
{
public:
	AudioPlaylistSource (Session&, std::string const& name, std::shared_ptr<AudioPlaylist>, uint32_t chn, samplepos_t offset, samplecnt_t len);
	/* from session state (the playlist is inside the node). Throws failed_constructor. */
	AudioPlaylistSource (Session&, XMLNode const&);
	~AudioPlaylistSource ();

	/* the playlist, which channel of it, and where in it the source starts */
	std::shared_ptr<AudioPlaylist> playlist () const { return _playlist; }
	uint32_t playlist_channel () const { return _playlist_channel; }
	samplepos_t playlist_offset () const { return _playlist_offset; }
	/* the session's rate; never writable */
	float sample_rate () const override;
	bool writable () const override { return false; }

	/* the source's node with the playlist inside, as a compound region saves it */
	XMLNode& get_state () const override;

protected:
	samplecnt_t read_unlocked (Sample* dst, samplepos_t start, samplecnt_t cnt) const override;
	samplecnt_t write_unlocked (Sample const*, samplecnt_t) override { return 0; }

private:
	/* The sources of one compound region (one per channel) share a block:
	 * the first channel asking for a range reads every channel of the
	 * playlist at once, the others take their channel from it. */
	struct SharedRead;
	static std::shared_ptr<SharedRead> shared_read_for (std::shared_ptr<AudioPlaylist> const&);
	static std::shared_ptr<AudioPlaylist> loaded_playlist (Session&, XMLNode const&);

	std::shared_ptr<AudioPlaylist> _playlist;
	uint32_t _playlist_channel;
	samplepos_t _playlist_offset;
	std::shared_ptr<SharedRead> _shared;
};

} /* namespace VELMOR */

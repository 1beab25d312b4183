#pragma once

#include <set>

#include "noktal/parameter.h"
#include "velmor/media/playlist.h"

namespace VELMOR {

/* A playlist of MIDI regions. */
class MidiPlaylist : public Playlist
{
public:
	/* as Playlist's constructors, for MIDI regions; MIDI regions are read through the
	 * disk reader's cache of the playlist's events */
	MidiPlaylist (Session&, std::string const& name, bool hidden = false);
	MidiPlaylist (Session&, XMLNode const&, bool hidden = false);
	MidiPlaylist (std::shared_ptr<const MidiPlaylist>, std::string const& name, bool hidden = false);
	MidiPlaylist (std::shared_ptr<const MidiPlaylist>, Temporal::timepos_t const& start, Temporal::timecnt_t const& cnt, std::string const& name, bool hidden = false);

	/* the controller parameters its regions' models hold automation for */
	std::set<Noktal::Parameter> contained_automation ();
};

} /* namespace VELMOR */

/*
 * Specialises Playlist for MIDI by passing the MIDI data type to the base or copying another
 * playlist, and collects the automation parameters found in its regions.
 */
#include "velmor/media/midi_playlist.h"

#include "zelt/xml.h"

#include "velmor/media/midi_region.h"
#include "velmor/session/session.h"

using namespace VELMOR;
using namespace Temporal;

MidiPlaylist::MidiPlaylist (Session& s, std::string const& name, bool hidden)
	: Playlist (s, name, DataType::MIDI, hidden)
{
}

MidiPlaylist::MidiPlaylist (Session& s, XMLNode const& node, bool hidden)
	: Playlist (s, node, DataType::MIDI, hidden)
{
}

MidiPlaylist::MidiPlaylist (std::shared_ptr<const MidiPlaylist> other, std::string const& name, bool hidden)
	: Playlist (other, name, hidden)
{
}

MidiPlaylist::MidiPlaylist (std::shared_ptr<const MidiPlaylist> other, timepos_t const& start, timecnt_t const& cnt, std::string const& name, bool hidden)
	: Playlist (other, start, cnt, name, hidden)
{
}

// Every region adds to the same set, so a parameter used by several regions appears once; regions
// of another type are skipped.
std::set<Noktal::Parameter>
MidiPlaylist::contained_automation ()
{
	std::set<Noktal::Parameter> ret;
	for (auto const& r : region_list ()) {
		if (std::shared_ptr<MidiRegion> mr = std::dynamic_pointer_cast<MidiRegion> (r)) {
			mr->contained_automation (ret);
		}
	}
	return ret;
}

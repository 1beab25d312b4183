#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <lv2/urid/urid.h>

namespace VELMOR {

/* The process's one map between URIs and LV2's small integers (URIDs), with
 * the LV2 map and unmap features over it. Any non-real-time thread; plug-ins
 * map what they need when they are made (the map locks). */
class URIMap
{
public:
	/* the one map, made at first use */
	static URIMap& instance ();

	/* the URID of a URI (a new one for a URI not seen yet; 0 only for null); id_to_uri the way
	 * back (null for an id not given out) */
	uint32_t uri_to_id (char const* uri);
	char const* id_to_uri (uint32_t id) const;

	/* the LV2 features over this map, for plug-ins and their GUIs */
	LV2_URID_Map* urid_map () { return &_map; }
	LV2_URID_Unmap* urid_unmap () { return &_unmap; }

	/* the URIDs the host itself uses, mapped once */
	struct URIDs {
		uint32_t atom_Chunk, atom_Path, atom_Sequence, atom_eventTransfer, atom_URID, atom_Blank, atom_Object,
		         atom_Float, atom_Double, atom_Int, atom_Long, atom_Bool, atom_String;
		uint32_t midi_MidiEvent;
		uint32_t time_Position, time_frame, time_speed, time_bar, time_barBeat, time_beatsPerMinute, time_beatsPerBar, time_beatUnit;
		uint32_t bufsz_minBlockLength, bufsz_maxBlockLength, bufsz_nominalBlockLength, bufsz_sequenceSize;
		uint32_t param_sampleRate;
		uint32_t log_Error, log_Warning, log_Note, log_Trace;
	};
	URIDs const& urids () const { return _urids; }

private:
	URIMap ();
	static LV2_URID map_cb (LV2_URID_Map_Handle, char const*);
	static char const* unmap_cb (LV2_URID_Unmap_Handle, LV2_URID);

	mutable std::mutex _lock;
	std::unordered_map<std::string, uint32_t> _ids;
	std::vector<std::string const*> _uris; /* id - 1 -> uri (the map's own strings) */
	LV2_URID_Map _map;
	LV2_URID_Unmap _unmap;
	URIDs _urids;
};

} /* namespace VELMOR */

/*
 * Hands out small integers for URIs and finds the URI again from the integer. Both directions
 * share one lock, and the LV2 callbacks lead back to the same two methods through their handle.
 * Entries are never removed, so an id keeps its meaning for the life of the process.
 */
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/log/log.h>
#include <lv2/midi/midi.h>
#include <lv2/parameters/parameters.h>
#include <lv2/time/time.h>

#include "velmor/plugins/uri_map.h"

using namespace VELMOR;

URIMap&
URIMap::instance ()
{
	static URIMap m;
	return m;
}

URIMap::URIMap ()
{
	// The C callbacks get no object of their own, so the handle carries this one to them.
	_map.handle = this;
	_map.map = map_cb;
	_unmap.handle = this;
	_unmap.unmap = unmap_cb;
	URIDs& u = _urids;
	u.atom_Chunk = uri_to_id (LV2_ATOM__Chunk);
	u.atom_Path = uri_to_id (LV2_ATOM__Path);
	u.atom_Sequence = uri_to_id (LV2_ATOM__Sequence);
	u.atom_eventTransfer = uri_to_id (LV2_ATOM__eventTransfer);
	u.atom_URID = uri_to_id (LV2_ATOM__URID);
	u.atom_Blank = uri_to_id (LV2_ATOM__Blank);
	u.atom_Object = uri_to_id (LV2_ATOM__Object);
	u.atom_Float = uri_to_id (LV2_ATOM__Float);
	u.atom_Double = uri_to_id (LV2_ATOM__Double);
	u.atom_Int = uri_to_id (LV2_ATOM__Int);
	u.atom_Long = uri_to_id (LV2_ATOM__Long);
	u.atom_Bool = uri_to_id (LV2_ATOM__Bool);
	u.atom_String = uri_to_id (LV2_ATOM__String);
	u.midi_MidiEvent = uri_to_id (LV2_MIDI__MidiEvent);
	u.time_Position = uri_to_id (LV2_TIME__Position);
	u.time_frame = uri_to_id (LV2_TIME__frame);
	u.time_speed = uri_to_id (LV2_TIME__speed);
	u.time_bar = uri_to_id (LV2_TIME__bar);
	u.time_barBeat = uri_to_id (LV2_TIME__barBeat);
	u.time_beatsPerMinute = uri_to_id (LV2_TIME__beatsPerMinute);
	u.time_beatsPerBar = uri_to_id (LV2_TIME__beatsPerBar);
	u.time_beatUnit = uri_to_id (LV2_TIME__beatUnit);
	u.bufsz_minBlockLength = uri_to_id (LV2_BUF_SIZE__minBlockLength);
	u.bufsz_maxBlockLength = uri_to_id (LV2_BUF_SIZE__maxBlockLength);
	u.bufsz_nominalBlockLength = uri_to_id (LV2_BUF_SIZE_PREFIX "nominalBlockLength");
	u.bufsz_sequenceSize = uri_to_id (LV2_BUF_SIZE__sequenceSize);
	u.param_sampleRate = uri_to_id (LV2_PARAMETERS__sampleRate);
	u.log_Error = uri_to_id (LV2_LOG__Error);
	u.log_Warning = uri_to_id (LV2_LOG__Warning);
	u.log_Note = uri_to_id (LV2_LOG__Note);
	u.log_Trace = uri_to_id (LV2_LOG__Trace);
}

uint32_t
URIMap::uri_to_id (char const* uri)
{
	if (!uri) {
		return 0;
	}
	std::lock_guard<std::mutex> lm (_lock);
	auto i = _ids.find (uri);
	if (i != _ids.end ()) {
		return i->second;
	}
	// Ids start at 1, which leaves 0 free to mean no URI. The first URI mapped gets 1 and sits at
	// _uris[0]; the third gets 3 and sits at _uris[2].
	const uint32_t id = (uint32_t) _uris.size () + 1;
	auto r = _ids.emplace (uri, id);
	// Points at the key inside _ids. An unordered_map keeps its elements in place when it
	// rehashes, so the pointer holds as the map grows.
	_uris.push_back (&r.first->first);
	return id;
}

char const*
URIMap::id_to_uri (uint32_t id) const
{
	std::lock_guard<std::mutex> lm (_lock);
	if (id == 0 || id > _uris.size ()) {
		return nullptr;
	}
	// The text stays valid after the lock is released, since its entry is neither changed nor
	// erased.
	return _uris[id - 1]->c_str ();
}

LV2_URID
URIMap::map_cb (LV2_URID_Map_Handle h, char const* uri)
{
	return static_cast<URIMap*> (h)->uri_to_id (uri);
}

char const*
URIMap::unmap_cb (LV2_URID_Unmap_Handle h, LV2_URID id)
{
	return static_cast<URIMap*> (h)->id_to_uri (id);
}

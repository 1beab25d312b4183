// The DSP side of a plug-in's display messages: the URIDs every message
// set uses, the GUI's enable/disable handshake on the control sequence and
// the notify sequence, which is written in every block (an empty sequence
// when there is nothing to say), as hosts read it after each run.
#pragma once

#include "dsp/lv2_frame.h"

#include <cstdio>
#include <string>

namespace line_dsp {

// A member of each processor record that talks to its GUI (plain data).
// init runs in the processor's init, on the host's setup thread (it maps
// URIDs and may print); urid() belongs there too, since a host's map may
// lock or allocate. begin, begin_object, fits and end run on the audio
// thread once per block, begin first and end last, also in blocks where
// the audio ports are unconnected, so the host always reads a valid
// sequence. Nothing past init allocates or locks. A processor writes its
// display objects only while ui_on; enabled_now lets it send at once what
// a GUI that has just opened would otherwise wait for (the drum character's
// last capture).
struct Messenger {
	LV2_URID_Map* map;
	LV2_Atom_Forge forge;
	LV2_Atom_Forge_Frame sequence;
	bool open;    // the sequence head is written and its frame open
	bool ui_on;   // between the GUI's enable and disable messages
	bool enabled_now;   // an enable message (the last of the block's) arrived in this block
	struct {
		LV2_URID atom_Blank, atom_Object, atom_Vector, atom_Float, atom_Int, atom_eventTransfer;
		LV2_URID enableui, disableui;
	} uris;

	// Finds urid:map and maps the common URIDs; the handshake keys are
	// key_base + "#enableui" / "#disableui". Without urid:map prints
	// `refusal` on standard error and returns false.
	bool init(const LV2_Feature* const* features, const std::string& key_base, const char* refusal)
	{
		map = find_urid_map(features);
		if (!map) {
			std::fputs(refusal, stderr);
			return false;
		}
		lv2_atom_forge_init(&forge, map);
		uris.atom_Blank = urid(LV2_ATOM__Blank);
		uris.atom_Object = urid(LV2_ATOM__Object);
		uris.atom_Vector = urid(LV2_ATOM__Vector);
		uris.atom_Float = urid(LV2_ATOM__Float);
		uris.atom_Int = urid(LV2_ATOM__Int);
		uris.atom_eventTransfer = urid(LV2_ATOM__eventTransfer);
		uris.enableui = urid((key_base + "#enableui").c_str());
		uris.disableui = urid((key_base + "#disableui").c_str());
		return true;
	}
	LV2_URID urid(const char* uri) { return map->map(map->handle, uri); }

	// Start of a block: the notify sequence head (when the port is
	// connected and holds it), then the handshake on the control sequence.
	void begin(LV2_Atom_Sequence* notify, const LV2_Atom_Sequence* control)
	{
		open = begin_notify(&forge, notify, &sequence);
		// Two scans tell the last message apart from no message at all.
		bool enabled = false, still = true;
		read_handshake(control, uris.atom_Blank, uris.atom_Object, uris.enableui, uris.disableui, &enabled);
		read_handshake(control, uris.atom_Blank, uris.atom_Object, uris.enableui, uris.disableui, &still);
		enabled_now = enabled;
		if (enabled)
			ui_on = true;
		else if (!still)
			ui_on = false;
	}
	// Opens a display object of type otype as an event at the block's start,
	// its first property the sample rate under rate_key (an int); the caller
	// adds the others and pops obj.
	LV2_Atom_Forge* begin_object(LV2_Atom_Forge_Frame* obj, LV2_URID otype, LV2_URID rate_key, double rate)
	{
		lv2_atom_forge_frame_time(&forge, 0);
		lv2_atom_forge_object(&forge, obj, 1, otype);
		lv2_atom_forge_key(&forge, rate_key);
		lv2_atom_forge_int(&forge, (int32_t)rate);
		return &forge;
	}
	// Whether `bytes` more of event (time stamp and atom included) fit.
	bool fits(uint32_t bytes) const { return open && forge.offset + bytes <= forge.size; }
	// End of a block: closes the sequence.
	void end()
	{
		if (open)
			lv2_atom_forge_pop(&forge, &sequence);
		open = false;
	}
};

// Bytes of an atom body of `size` bytes padded to the atom alignment.
constexpr uint32_t padded(uint32_t size)
{
	return (size + 7u) & ~7u;
}

} // namespace line_dsp

// Common pieces of the line's LV2 processors: URIs under the maker's URI
// base, the plain entry points, the noise generator, the GUI handshake on the
// control sequence and the notify sequence.
#pragma once

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#ifndef LINE_URI_BASE
#define LINE_URI_BASE "urn:praxel:lv2"
#endif
#ifndef LINE_HOST_URI_BASE
#define LINE_HOST_URI_BASE LINE_URI_BASE
#endif

// Full URI of a path under the maker's URI base, e.g. LINE_URI("/lv2/ZAVU/mono").
#define LINE_URI(path) LINE_URI_BASE path

namespace line_dsp {

// Host sample rates of 1 Hz or less fall back to 48000 Hz.
inline double usable_rate(double rate)
{
	return rate <= 1.0 ? 48000.0 : rate;
}

// The value of control port `port` of a processor's `ports`; 0 while the
// host has not connected it.
inline float port_value(float* const* ports, int port)
{
	return ports[port] ? *ports[port] : 0.0f;
}

// Entry points shared by processors that are allocated with calloc and keep
// their control and audio ports in a member `float* ports[N]`; numbers past
// the array are ignored. Audio thread (the host serialises it with run).
template <class Instance>
void connect_float_port(LV2_Handle h, uint32_t port, void* data)
{
	Instance* p = (Instance*)h;
	if (port < sizeof(p->ports) / sizeof(p->ports[0]))
		p->ports[port] = (float*)data;
}

inline void free_instance(LV2_Handle h)
{
	std::free(h);
}

inline void no_activation(LV2_Handle) {}

inline const void* no_extension_data(const char*)
{
	return nullptr;
}

// Next state of the multiplicative generator (times 16807, modulo 2^32)
// behind the processors' noise floors.
inline int32_t next_noise_state(int32_t state)
{
	return (int32_t)((uint32_t)state * 16807u);
}

// Finds the urid:map feature (the last one wins); null when the host gives
// none. Setup thread, at instantiation.
inline LV2_URID_Map* find_urid_map(const LV2_Feature* const* features)
{
	LV2_URID_Map* map = nullptr;
	for (int i = 0; features && features[i]; ++i)
		if (!std::strcmp(features[i]->URI, LV2_URID__map))
			map = (LV2_URID_Map*)features[i]->data;
	return map;
}

// Calls fn(const LV2_Atom_Object*) for each object event (atom type blank
// or object) of a control sequence, in order. Events are walked by their
// padded sizes while they lie inside the sequence, so a truncated or corrupt
// sequence ends the walk rather than reading past it; an object too short
// for its header is passed over. Audio thread, no allocation.
template <class Fn>
inline void for_each_object(const LV2_Atom_Sequence* seq, LV2_URID blank, LV2_URID object, Fn&& fn)
{
	if (!seq || seq->atom.size <= sizeof(LV2_Atom_Sequence_Body))
		return;
	const uint8_t* base = (const uint8_t*)&seq->body;
	const uint32_t total = seq->atom.size;
	uint32_t off = sizeof(LV2_Atom_Sequence_Body);
	while (off + sizeof(LV2_Atom_Event) <= total) {
		const LV2_Atom_Event* ev = (const LV2_Atom_Event*)(base + off);
		const uint32_t body = ev->body.size;
		if (body > total - off - sizeof(LV2_Atom_Event))
			break;
		if ((ev->body.type == blank || ev->body.type == object) && body >= sizeof(LV2_Atom_Object_Body))
			fn((const LV2_Atom_Object*)&ev->body);
		off += sizeof(LV2_Atom_Event) + ((body + 7u) & ~7u);
	}
}

// Walks a control sequence and applies the enable/disable handshake to flag:
// the last enable or disable of the block wins, flag is left alone when
// there is neither. Audio thread, no allocation.
inline void read_handshake(const LV2_Atom_Sequence* seq, LV2_URID blank, LV2_URID object,
                           LV2_URID enable, LV2_URID disable, bool* flag)
{
	for_each_object(seq, blank, object, [&](const LV2_Atom_Object* obj) {
		if (obj->body.otype == enable)
			*flag = true;
		else if (obj->body.otype == disable)
			*flag = false;
	});
}

// Points the forge at a notify buffer whose capacity the host left in its
// size field and writes the sequence head. Returns false when nothing more
// fits (or the port is not connected). The head's frame is open on true:
// the caller pops it at the end of the block. Must come before anything is
// written in a block, since the host's capacity is overwritten.
inline bool begin_notify(LV2_Atom_Forge* forge, LV2_Atom_Sequence* port, LV2_Atom_Forge_Frame* frame)
{
	if (!port)
		return false;
	const uint32_t capacity = port->atom.size;
	lv2_atom_forge_set_buffer(forge, (uint8_t*)port, capacity);
	if (capacity < sizeof(LV2_Atom_Sequence)) {
		// Too small even for the head: leave an empty atom if at all possible.
		if (capacity >= sizeof(LV2_Atom)) {
			port->atom.size = 0;
			port->atom.type = 0;
		}
		return false;
	}
	lv2_atom_forge_sequence_head(forge, frame, 0);
	return true;
}

} // namespace line_dsp

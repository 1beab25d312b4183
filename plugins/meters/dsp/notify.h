// Writing atom messages to a DSP's notify output, and reading the control
// input's messages, with the sizes checked on both sides.
#pragma once

#include "common/meter_uris.h"

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>

namespace meters {

// A DSP's forge on its notify port, run on the audio thread: begin at the
// top of run, messages forged while room() allows, end before run returns.
// Writes only into the host's buffer: no allocation. A cycle that cannot
// begin (no buffer, or less than a sequence header and one small event of
// room) writes nothing; the host then sees its own buffer unchanged.
class Notifier {
public:
	// In instantiate, with the host's urid:map.
	void init(const LV2_URID_Map* map) { lv2_atom_forge_init(&forge, const_cast<LV2_URID_Map*>(map)); }
	// Starts the cycle's sequence on the port buffer; the host says its
	// capacity in the atom's size field. Returns false without a buffer.
	bool begin(void* port)
	{
		_ok = false;
		if (!port)
			return false;
		LV2_Atom_Sequence* seq = (LV2_Atom_Sequence*)port;
		const uint32_t capacity = seq->atom.size;
		if (capacity < sizeof(LV2_Atom_Sequence_Body) + 16)
			return false;
		lv2_atom_forge_set_buffer(&forge, (uint8_t*)port, capacity + sizeof(LV2_Atom));
		_ok = lv2_atom_forge_sequence_head(&forge, &_seq, 0) != 0;
		return _ok;
	}
	// Bytes still free in the sequence.
	uint32_t room() const { return _ok ? forge.size - forge.offset : 0; }
	// Closes the sequence; the port's atom size is then what was written.
	void end()
	{
		if (_ok)
			lv2_atom_forge_pop(&forge, &_seq);
		_ok = false;
	}
	// Between a successful begin and end.
	bool ok() const { return _ok; }
	// Forge messages with it while ok(); an overflowing write leaves the
	// forge failing, and end still closes what was written before.
	LV2_Atom_Forge forge;

private:
	LV2_Atom_Forge_Frame _seq;
	bool _ok = false;
};

// Calls f(object) for every object event of a control input sequence whose
// sizes are consistent; anything malformed is skipped.
template <typename F>
void for_each_object(const void* port, const MeterUrids& u, F f)
{
	if (!port)
		return;
	const LV2_Atom_Sequence* seq = (const LV2_Atom_Sequence*)port;
	if (seq->atom.type != u.atom_Sequence || seq->atom.size < sizeof(LV2_Atom_Sequence_Body))
		return;
	const uint8_t* end = (const uint8_t*)LV2_ATOM_BODY_CONST(&seq->atom) + seq->atom.size;
	for (const LV2_Atom_Event* ev = lv2_atom_sequence_begin(&seq->body);
	     (const uint8_t*)ev + sizeof(LV2_Atom_Event) <= end; ev = lv2_atom_sequence_next(ev)) {
		if ((const uint8_t*)(ev + 1) + ev->body.size > end)
			break;
		if (const LV2_Atom_Object* obj = meter_object(&ev->body, (uint32_t)(sizeof(LV2_Atom) + ev->body.size), u))
			f(obj);
	}
}

// The GUI's messages in a control input sequence: "meter on" sets *ui_on
// and calls opened() (the DSP then sends what a new GUI needs), "meter off"
// clears it, a config message whose key and value read calls
// config(key, value); any other object goes to other(obj). Audio thread.
template <typename Opened, typename Config, typename Other>
void read_meter_messages(const void* port, const MeterUrids& u, bool* ui_on, Opened opened, Config config,
                         Other other)
{
	for_each_object(port, u, [&](const LV2_Atom_Object* obj) {
		const LV2_URID t = obj->body.otype;
		if (t == u.meteron) {
			*ui_on = true;
			opened();
		} else if (t == u.meteroff) {
			*ui_on = false;
		} else if (t == u.metercfg) {
			int32_t key;
			float value;
			if (meter_read_control(obj, u, &key, &value))
				config(key, value);
		} else {
			other(obj);
		}
	});
}

template <typename Opened, typename Config>
void read_meter_messages(const void* port, const MeterUrids& u, bool* ui_on, Opened opened, Config config)
{
	read_meter_messages(port, u, ui_on, opened, config, [](const LV2_Atom_Object*) {});
}

} // namespace meters

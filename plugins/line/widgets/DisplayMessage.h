// The GUI side of the display messages: reading an object message that
// the host hands over (every size checked before a field is read) and
// sending the GUI's enable/disable handshake.
#pragma once

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/ui/ui.h>

#include "framework/gui.h"

#include <cstdint>
#include <stdexcept>
#include <string>

// Finds the values of `count` keys in an atom:Blank or atom:Object of
// otype `otype` that fits in `size` bytes. Returns false unless the message
// is well formed and every key is present (each found once, the first
// occurrence counting). The values point into the host's buffer, valid only
// for the port_event call that brought it; their own type and size are
// still the caller's to check (message_int, message_floats).
inline bool read_message(const LV2_Atom* atom, uint32_t size, LV2_URID blank, LV2_URID object, LV2_URID otype,
                         const LV2_URID* keys, const LV2_Atom** values, int count)
{
	if (!atom || size < sizeof(LV2_Atom_Object) || atom->size > size - sizeof(LV2_Atom))
		return false;
	if ((atom->type != blank && atom->type != object) || atom->size < sizeof(LV2_Atom_Object_Body))
		return false;
	const LV2_Atom_Object* obj = (const LV2_Atom_Object*)atom;
	if (obj->body.otype != otype)
		return false;
	for (int k = 0; k < count; ++k)
		values[k] = nullptr;
	const uint8_t* p = (const uint8_t*)(&obj->body + 1);
	const uint8_t* end = (const uint8_t*)&obj->body + atom->size;
	while (p + sizeof(LV2_Atom_Property_Body) <= end) {
		const LV2_Atom_Property_Body* prop = (const LV2_Atom_Property_Body*)p;
		const uint32_t vsize = prop->value.size;
		if (vsize > (uint32_t)(end - p) - sizeof(LV2_Atom_Property_Body))
			return false;
		for (int k = 0; k < count; ++k)
			if (prop->key == keys[k] && !values[k])
				values[k] = &prop->value;
		p += lv2_atom_pad_size(sizeof(LV2_Atom_Property_Body) + vsize);
	}
	for (int k = 0; k < count; ++k)
		if (!values[k])
			return false;
	return true;
}

// The int of an atom:Int value, false when it is not one.
inline bool message_int(const LV2_Atom* a, LV2_URID int_type, int32_t* out)
{
	if (a->type != int_type || a->size < sizeof(int32_t))
		return false;
	*out = ((const LV2_Atom_Int*)a)->body;
	return true;
}

// The elements of an atom:Vector of 4-byte floats; null (and count 0) when
// the value is not one, whatever child size it claims.
inline const float* message_floats(const LV2_Atom* a, LV2_URID vector_type, LV2_URID float_type, uint32_t* count)
{
	*count = 0;
	if (a->type != vector_type || a->size < sizeof(LV2_Atom_Vector_Body))
		return nullptr;
	const LV2_Atom_Vector* v = (const LV2_Atom_Vector*)a;
	if (v->body.child_type != float_type || v->body.child_size != sizeof(float))
		return nullptr;
	*count = (a->size - sizeof(LV2_Atom_Vector_Body)) / sizeof(float);
	return (const float*)(&v->body + 1);
}

// Sends an empty object of otype to the DSP's control port (port 0, the
// control sequence of every plug-in of the line that has messages). GUI
// thread; nothing when the host gave no write function.
inline void send_handshake(LV2_Atom_Forge* forge, LV2UI_Write_Function write, LV2UI_Controller controller,
                           LV2_URID event_transfer, LV2_URID otype)
{
	if (!write)
		return;
	uint8_t buffer[256];
	lv2_atom_forge_set_buffer(forge, buffer, sizeof buffer);
	LV2_Atom_Forge_Frame frame;
	LV2_Atom* obj = (LV2_Atom*)lv2_atom_forge_deref(forge, lv2_atom_forge_object(forge, &frame, 1, otype));
	lv2_atom_forge_pop(forge, &frame);
	if (obj)
		write(controller, 0, lv2_atom_total_size(obj), event_transfer, obj);
}

// What a plug-in GUI needs for its display messages: the atom URIDs, the
// handshake keys under the plug-in's key base, the host's write function and
// a forge for the handshake. A member of the plug-in's root view, GUI
// thread only; init in the view's constructor. The
// root sends enable() when it is shown and disable() when it is hidden, and
// the processor writes its display objects only in between, so a GUI that
// forgets disable leaves the processor filling its notify port for nobody.
// The key base must be the one the processor's Messenger was given.
class GuiMessages {
public:
	// Throws without urid:map: such a GUI is not created.
	void init(const Gui* gui, const std::string& key_base)
	{
		if (!gui->map)
			throw std::runtime_error("no URID map");
		_map = gui->map;
		_write = gui->write_function;
		_controller = gui->controller;
		atom_Blank = urid(LV2_ATOM__Blank);
		atom_Object = urid(LV2_ATOM__Object);
		atom_Vector = urid(LV2_ATOM__Vector);
		atom_Float = urid(LV2_ATOM__Float);
		atom_Int = urid(LV2_ATOM__Int);
		atom_eventTransfer = urid(LV2_ATOM__eventTransfer);
		_enableui = urid((key_base + "#enableui").c_str());
		_disableui = urid((key_base + "#disableui").c_str());
		lv2_atom_forge_init(&_forge, _map);
	}
	// After init only; maps through the host (may lock or allocate: GUI
	// thread, never per frame).
	LV2_URID urid(const char* uri) const { return _map->map(_map->handle, uri); }
	void enable() { send_handshake(&_forge, _write, _controller, atom_eventTransfer, _enableui); }
	void disable() { send_handshake(&_forge, _write, _controller, atom_eventTransfer, _disableui); }
	// Whether port_event's format is an atom event (a display message)
	// rather than a control value (format 0).
	bool is_message(uint32_t format) const { return format == atom_eventTransfer; }
	// See read_message.
	bool read(const void* buffer, uint32_t size, LV2_URID otype, const LV2_URID* keys, const LV2_Atom** values,
	          int count) const
	{
		return read_message((const LV2_Atom*)buffer, size, atom_Blank, atom_Object, otype, keys, values, count);
	}
	// See message_floats; the floats point into the host's buffer.
	const float* floats(const LV2_Atom* a, uint32_t* count) const
	{
		return message_floats(a, atom_Vector, atom_Float, count);
	}
	bool integer(const LV2_Atom* a, int32_t* out) const { return message_int(a, atom_Int, out); }
	// The float of an atom:Float value, false when it is not one.
	bool number(const LV2_Atom* a, float* out) const
	{
		if (a->type != atom_Float || a->size < sizeof(float))
			return false;
		*out = ((const LV2_Atom_Float*)a)->body;
		return true;
	}

	LV2_URID atom_Blank = 0, atom_Object = 0, atom_Vector = 0, atom_Float = 0, atom_Int = 0, atom_eventTransfer = 0;

private:
	LV2_URID_Map* _map = nullptr;
	LV2UI_Write_Function _write = nullptr;
	LV2UI_Controller _controller = nullptr;
	LV2_URID _enableui = 0, _disableui = 0;
	LV2_Atom_Forge _forge;
};

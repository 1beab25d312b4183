/*
 * Links a meter GUI to its DSP through the host: commands are forged into atoms and handed to the
 * write function, and incoming buffers are checked and unpacked. connect has to succeed first, as
 * it fills the URIDs and the forge the rest relies on. message_of joins object_of and
 * read_control, so a caller tests only the object of the result.
 */
#include "common/meter_link.h"

#include <lv2/atom/util.h>

#include <cmath>
#include <cstdio>
#include <cstring>

const LV2_URID_Map* meter_find_map(const LV2_Feature* const* features)
{
	const LV2_URID_Map* map = nullptr;
	// The list ends at a null entry and may itself be null.
	for (int i = 0; features && features[i]; ++i)
		if (!strcmp(features[i]->URI, LV2_URID__map))
			map = (const LV2_URID_Map*)features[i]->data;
	return map;
}

bool MeterLink::connect(LV2UI_Write_Function w, LV2UI_Controller c, const LV2_Feature* const* features, const char* who)
{
	write = w;
	controller = c;
	map = meter_find_map(features);
	if (!map) {
		fprintf(stderr, "%s: Host does not support urid:map\n", who);
		return false;
	}
	meter_map_urids(map, &u);
	lv2_atom_forge_init(&forge, const_cast<LV2_URID_Map*>(map));
	return true;
}

void MeterLink::write_port(uint32_t port, float value) const
{
	// Format 0 marks a plain float, the same format port_value accepts on the way in.
	if (write)
		write(controller, port, sizeof(float), 0, &value);
}

void MeterLink::send_blank(LV2_URID otype)
{
	if (!write)
		return;
	uint8_t buf[64];
	const LV2_Atom* a = meter_forge_blank(&forge, buf, sizeof buf, otype);
	if (a)
		write(controller, 0, lv2_atom_total_size(a), u.atom_eventTransfer, a);
}

bool MeterLink::send_message(LV2_URID otype, int32_t key, float value)
{
	if (!write)
		return false;
	uint8_t buf[1024];
	const LV2_Atom* a = meter_forge_message(&forge, buf, sizeof buf, u, otype, key, value);
	if (!a)
		return false;
	write(controller, 0, lv2_atom_total_size(a), u.atom_eventTransfer, a);
	return true;
}

const LV2_Atom_Object* MeterLink::object_of(uint32_t size, uint32_t format, const void* buffer) const
{
	if (format != u.atom_eventTransfer || !buffer || size < sizeof(LV2_Atom))
		return nullptr;
	const LV2_Atom* a = (const LV2_Atom*)buffer;
	if (a->type != u.atom_Blank && a->type != u.atom_Object) {
		fprintf(stderr, "UI: Unknown message type.\n");
		return nullptr;
	}
	return meter_object(buffer, size, u);
}

bool MeterLink::read_control(const LV2_Atom_Object* obj, int32_t* key, float* value) const
{
	if (meter_read_control_bodies(obj, u, key, value))
		return true;
	fprintf(stderr, "ZOVoz2: Malformed ctrl message has no key or value.\n");
	return false;
}

MeterLink::Message MeterLink::message_of(uint32_t size, uint32_t format, const void* buffer) const
{
	Message m;
	m.object = object_of(size, format, buffer);
	if (!m.object)
		return m;
	m.otype = m.object->body.otype;
	m.control = m.otype == u.control;
	// A control message without a readable key and value loses its object, so callers drop it like
	// any other unusable buffer.
	if (m.control && !read_control(m.object, &m.key, &m.value))
		m.object = nullptr;
	return m;
}

bool MeterLink::read_sample_rate(const LV2_Atom_Object* obj, float* rate) const
{
	const LV2_Atom* sr = nullptr;
	lv2_atom_object_get(obj, u.samplerate, &sr, 0);
	// The range is tested only after the read succeeded; 0, negative rates and rates from 1 MHz up
	// are refused.
	return meter_get_float(sr, u.atom_Float, rate) && *rate > 0 && *rate < 1e6f;
}

bool MeterLink::port_value(uint32_t size, uint32_t format, const void* buffer, float* value)
{
	if (!buffer || format != 0 || size < sizeof(float))
		return false;
	*value = *(const float*)buffer;
	// The value is stored even when it is not finite, so it may be used only when this returns
	// true.
	return std::isfinite(*value);
}

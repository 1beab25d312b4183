/*
 * Maps the URIs of the link between GUI and DSP to URIDs, forges the objects sent over it and
 * reads the values of received ones. A receiver first passes the raw buffer through meter_object;
 * the control readers then walk the properties by the sizes stored inside the object, and rely on
 * that check having been made. Objects and vectors come back as pointers into the caller's buffer,
 * so they last as long as it does. The readers report an absent or unfitting value by their result
 * and leave the outputs as they were.
 */
#include "common/meter_uris.h"

#include <lv2/atom/util.h>

#include <cstring>

void meter_map_urids(const LV2_URID_Map* map, MeterUrids* u)
{
	auto m = [map](const char* uri) { return map->map(map->handle, uri); };
	u->atom_Blank = m(LV2_ATOM__Blank);
	u->atom_Object = m(LV2_ATOM__Object);
	u->atom_Int = m(LV2_ATOM__Int);
	u->atom_Long = m(LV2_ATOM__Long);
	u->atom_Float = m(LV2_ATOM__Float);
	u->atom_Double = m(LV2_ATOM__Double);
	u->atom_Bool = m(LV2_ATOM__Bool);
	u->atom_Vector = m(LV2_ATOM__Vector);
	u->atom_Sequence = m(LV2_ATOM__Sequence);
	u->atom_eventTransfer = m(LV2_ATOM__eventTransfer);
	u->time_Position = m(LV2_TIME__Position);
	u->time_speed = m(LV2_TIME__speed);
	u->time_frame = m(LV2_TIME__frame);
// The field's name, turned into a string, is the URI's fragment, so M(ui_on) maps METERS_URI
// "ui_on": renaming a field changes the URI on the wire.
#define M(f) u->f = m(METERS_URI #f)
	M(ebulevels); M(ebu_loudnessM); M(ebu_maxloudnM); M(ebu_loudnessS); M(ebu_maxloudnS); M(ebu_integrated);
	M(ebu_range_min); M(ebu_range_max); M(ebu_integrating); M(ebu_integr_time); M(ebu_state); M(sdh_state);
	M(bim_state); M(rdr_histogram); M(rdr_histpoint); M(rdr_radarpoint); M(rdr_pointpos); M(rdr_pos_cur);
	M(rdr_pos_max); M(sdh_histogram); M(sdh_hist_max); M(sdh_hist_var); M(sdh_hist_avg); M(sdh_hist_peak);
	M(sdh_hist_data); M(sdh_information); M(bim_information); M(bim_averaging); M(bim_stats); M(bim_data);
	M(bim_zero); M(bim_pos); M(bim_min); M(bim_max); M(bim_nan); M(bim_inf); M(bim_den); M(truepeak);
	M(dr14reset); M(controlkey); M(controlval); M(control); M(meteron); M(meteroff); M(metercfg);
	M(ui_on); M(ui_off); M(ui_state); M(samplerate); M(rawstereo); M(audioleft); M(audioright); M(channelid);
	M(audiodata); M(rawaudio);
#undef M
	u->tuner_ui_on = m(TUNER_URI "#_ui_on");
	u->tuner_ui_off = m(TUNER_URI "#_ui_off");
	u->tuner_spectrum = m(TUNER_URI "#_spectrum");
	u->tuner_data_x = m(TUNER_URI "#_data_x");
	u->tuner_data_y = m(TUNER_URI "#_data_y");
}

// buf needs 64 bytes: 8 for the atom header, 8 for the object body and 24 for each of the two
// properties (key and context 8, value header 8, a 4-byte value padded to 8).
const LV2_Atom* meter_forge_message(LV2_Atom_Forge* forge, uint8_t* buf, uint32_t size, const MeterUrids& u,
                                    LV2_URID otype, int32_t key, float value)
{
	lv2_atom_forge_set_buffer(forge, buf, size);
	LV2_Atom_Forge_Frame frame;
	LV2_Atom* msg = (LV2_Atom*)lv2_atom_forge_object(forge, &frame, 1, otype);
	if (!msg)
		return nullptr;
	lv2_atom_forge_key(forge, u.controlkey);
	lv2_atom_forge_int(forge, key);
	lv2_atom_forge_key(forge, u.controlval);
	lv2_atom_forge_float(forge, value);
	lv2_atom_forge_pop(forge, &frame);
	return msg;
}

const LV2_Atom* meter_forge_blank(LV2_Atom_Forge* forge, uint8_t* buf, uint32_t size, LV2_URID otype)
{
	lv2_atom_forge_set_buffer(forge, buf, size);
	LV2_Atom_Forge_Frame frame;
	LV2_Atom* msg = (LV2_Atom*)lv2_atom_forge_object(forge, &frame, 1, otype);
	if (msg)
		lv2_atom_forge_pop(forge, &frame);
	return msg;
}

bool meter_get_float(const LV2_Atom* a, LV2_URID t, float* out)
{
	// A property that was not found arrives here as null; a value of another number type is
	// refused, not converted.
	if (!a || a->type != t || a->size < sizeof(float))
		return false;
	*out = ((const LV2_Atom_Float*)a)->body;
	return true;
}

bool meter_get_int(const LV2_Atom* a, LV2_URID t, int32_t* out)
{
	if (!a || a->type != t || a->size < sizeof(int32_t))
		return false;
	*out = ((const LV2_Atom_Int*)a)->body;
	return true;
}

bool meter_get_bool(const LV2_Atom* a, LV2_URID t, bool* out)
{
	// An atom Bool has a 32-bit integer body, hence the size asked for; whatever is not 0 reads as
	// true.
	if (!a || a->type != t || a->size < sizeof(int32_t))
		return false;
	*out = ((const LV2_Atom_Bool*)a)->body != 0;
	return true;
}

bool meter_get_long(const LV2_Atom* a, LV2_URID t, int64_t* out)
{
	if (!a || a->type != t || a->size < sizeof(int64_t))
		return false;
	*out = ((const LV2_Atom_Long*)a)->body;
	return true;
}

bool meter_get_double(const LV2_Atom* a, LV2_URID t, double* out)
{
	if (!a || a->type != t || a->size < sizeof(double))
		return false;
	*out = ((const LV2_Atom_Double*)a)->body;
	return true;
}

const float* meter_get_float_vector(const LV2_Atom* a, const MeterUrids& u, uint32_t* count)
{
	// The atom's size counts the 8-byte vector body ahead of the elements: a size of 4104 gives
	// (4104 - 8) / 4 = 1024 floats, and a size of 8 gives a non-null pointer with count 0.
	if (!a || a->type != u.atom_Vector || a->size < sizeof(LV2_Atom_Vector_Body))
		return nullptr;
	const LV2_Atom_Vector* v = (const LV2_Atom_Vector*)a;
	if (v->body.child_type != u.atom_Float || v->body.child_size != sizeof(float))
		return nullptr;
	*count = (a->size - (uint32_t)sizeof(LV2_Atom_Vector_Body)) / (uint32_t)sizeof(float);
	return (const float*)(&v->body + 1);
}

const LV2_Atom_Object* meter_object(const void* buf, uint32_t size, const MeterUrids& u)
{
	if (!buf || size < sizeof(LV2_Atom_Object))
		return nullptr;
	const LV2_Atom* a = (const LV2_Atom*)buf;
	if (a->type != u.atom_Object && a->type != u.atom_Blank)
		return nullptr;
	// Summed in 64 bits, since a claimed size of 0xFFFFFFFC plus the header's 8 would wrap to 4 in
	// 32 bits and pass.
	if (a->size < sizeof(LV2_Atom_Object_Body) || (uint64_t)a->size + sizeof(LV2_Atom) > size)
		return nullptr;
	// Every property inside must lie within the object's body.
	const LV2_Atom_Object* obj = (const LV2_Atom_Object*)a;
	const uint8_t* end = (const uint8_t*)LV2_ATOM_BODY_CONST(a) + a->size;
	for (const LV2_Atom_Property_Body* p = lv2_atom_object_begin(&obj->body);
	     (const uint8_t*)p < end; p = lv2_atom_object_next(p)) {
		// The property's 16-byte head must fit before its value.size is read; the value itself is
		// checked next, before lv2_atom_object_next steps on by that size.
		if ((const uint8_t*)p + sizeof(LV2_Atom_Property_Body) > end)
			return nullptr;
		if ((const uint8_t*)(p + 1) + p->value.size > end)
			return nullptr;
	}
	return obj;
}

bool meter_read_control(const LV2_Atom_Object* obj, const MeterUrids& u, int32_t* key, float* value)
{
	// lv2_atom_object_get leaves k or v null when the property is absent; the 0 ends its list.
	const LV2_Atom *k = nullptr, *v = nullptr;
	lv2_atom_object_get(obj, u.controlkey, &k, u.controlval, &v, 0);
	// The key is an Int and the value a Float, as every sender forges them;
	// anything else is malformed and dropped.
	if (!k || !v || k->type != u.atom_Int || v->type != u.atom_Float || k->size < 4 || v->size < 4)
		return false;
	*key = *(const int32_t*)LV2_ATOM_BODY_CONST(k);
	*value = *(const float*)LV2_ATOM_BODY_CONST(v);
	return true;
}

bool meter_read_control_bodies(const LV2_Atom_Object* obj, const MeterUrids& u, int32_t* key, float* value)
{
	const LV2_Atom *k = nullptr, *v = nullptr;
	lv2_atom_object_get(obj, u.controlkey, &k, u.controlval, &v, 0);
	if (!k || !v || k->size < 4 || v->size < 4)
		return false;
	// The bits are copied, not converted: an Int 1 sent as the value comes out as a tiny float,
	// not as 1.0.
	memcpy(key, LV2_ATOM_BODY_CONST(k), sizeof *key);
	memcpy(value, LV2_ATOM_BODY_CONST(v), sizeof *value);
	return true;
}

// The message phase of a run cycle: settings, channel description, metadata
// and the export markers from the control sequence. Malformed or
// out-of-range messages and values are ignored without a word.
#include "zephal/zephal.h"

#include <lv2/atom/util.h>

#include <cmath>

namespace {

// An atom of the type with a body of at least 32 bits (every scalar and
// vector header this file reads).
bool is_type(const LV2_Atom* a, LV2_URID type)
{
	// The null test covers absent properties: lv2_atom_object_get leaves their pointers as the
	// caller initialised them.
	return a && a->type == type && a->size >= sizeof(int32_t);
}

// Applies each setting on its own, so one bad value does not hold back the others in the same
// message.
void handle_settings(ZephalInstance* z, const LV2_Atom_Object* obj)
{
	const ZephalUris& u = z->uris;
	const LV2_Atom *count = nullptr, *warp = nullptr, *downmix = nullptr, *format = nullptr, *channel = nullptr,
	               *mode = nullptr;
	lv2_atom_object_get(obj, u.ChannelCount, &count, u.WarpMode, &warp, u.DownmixMode, &downmix, u.OutputFormat,
	                    &format, u.Channel, &channel, u.BinauralRenderMode, &mode, 0);
	int64_t v = 0;
	if (count && zephal_atom_int(u, count, &v) && v >= 11 && v <= 128)
		z->channel_count = (uint32_t)v;
	if (warp && zephal_atom_int(u, warp, &v) && v >= 0 && v <= 4)
		rk_renderer_set_warp_mode(z->renderer, (uint32_t)v);
	// One number carries two: the remainder by 16 (0 to 4) and the quotient (0 to 2). 35 is split
	// into 3 and 2; 37 is within 47 but has the remainder 5 and is ignored.
	if (downmix && zephal_atom_int(u, downmix, &v) && v >= 0 && v <= 47 && v % 16 <= 4)
		rk_renderer_set_downmix(z->renderer, (uint32_t)(v % 16), (uint32_t)(v / 16));
	// The new format is stored only once the configuration has accepted it, because zephal_run
	// picks the number of speaker ports to play from this field.
	if (format && zephal_atom_int(u, format, &v) && (v == 8 || v == 3) && (uint32_t)v != z->speaker_format &&
	    rk_config_set_speaker_format(z->render_config, (uint32_t)v) == 0)
		z->speaker_format = (uint32_t)v;
	int64_t ch = 0;
	// A mode needs its channel in the same message. The table is updated in one place but handed
	// to the renderer whole.
	if (mode && channel && zephal_atom_int(u, channel, &ch) && ch >= 0 && ch < ZEPHAL_INPUTS &&
	    zephal_atom_int(u, mode, &v) && v >= 0 && v <= 3) {
		z->binaural_modes[ch] = (uint8_t)v;
		rk_renderer_set_binaural_modes(z->renderer, z->binaural_modes);
	}
	// Hands the count and modes to the export functions, which read the atomic copies.
	zephal_publish_tables(z);
}

// The integer elements of a vector atom (null when it holds no Int elements).
const int32_t* int_elements(const ZephalUris& u, const LV2_Atom* a, uint32_t* n)
{
	const LV2_Atom_Vector* vec = (const LV2_Atom_Vector*)a;
	*n = 0;
	// The size test comes first: it keeps the body fields from being read out of a short atom and
	// the subtraction below from wrapping. A 48-byte body has 8 bytes of header and gives (48 - 8)
	// / 4 = 10 elements.
	if (vec->atom.size < sizeof(LV2_Atom_Vector_Body) || vec->body.child_type != u.atom_Int ||
	    vec->body.child_size != sizeof(int32_t))
		return nullptr;
	*n = (vec->atom.size - (uint32_t)sizeof(LV2_Atom_Vector_Body)) / vec->body.child_size;
	// The callers write one table entry per element, so the clamp keeps them inside z->channels.
	if (*n > ZEPHAL_INPUTS)
		*n = ZEPHAL_INPUTS;
	// Skips the two 32-bit header words, the child size and the child type.
	return (const int32_t*)LV2_ATOM_BODY_CONST(&vec->atom) + 2;
}

// Both vectors must be present, but they may differ in length: each updates as many leading
// entries as it has, and the rest keep their values. The renderer's configuration then gets the
// complete table, and the export side its copy.
void handle_channel_description(ZephalInstance* z, const LV2_Atom_Object* obj)
{
	const ZephalUris& u = z->uris;
	const LV2_Atom *types = nullptr, *ids = nullptr;
	lv2_atom_object_get(obj, u.ChannelTypes, &types, u.ChannelBedIds, &ids, 0);
	if (!is_type(types, u.atom_Vector) || !is_type(ids, u.atom_Vector))
		return;
	uint32_t n = 0;
	if (const int32_t* t = int_elements(u, types, &n))
		for (uint32_t i = 0; i < n; ++i)
			z->channels[i].type = (uint8_t)(t[i] & 0xff);
	if (const int32_t* b = int_elements(u, ids, &n))
		for (uint32_t i = 0; i < n; ++i)
			z->channels[i].id = (uint16_t)(b[i] & 0xffff);
	rk_config_set_channel_descriptors(z->render_config, z->channels, ZEPHAL_INPUTS);
	zephal_publish_tables(z);
}

// Turns one record into a renderer event and, while an export is running, into an export event
// too. The message order matters: a record ahead of ExportStart in the same cycle is carried over
// by zephal_export_message_start, while one after it is added to the export here.
void handle_metadata(ZephalInstance* z, const LV2_Atom_Object* obj)
{
	// The cycle's first sample on the renderer's timeline (an export start
	// earlier in the cycle has restarted that timeline at the cycle).
	const uint64_t cycle_start = z->block_position + z->block_fill;
	const ZephalUris& u = z->uris;
	const LV2_Atom *frame = nullptr, *channel = nullptr, *px = nullptr, *py = nullptr, *pz = nullptr, *size = nullptr,
	               *snap = nullptr, *elevation = nullptr, *ramp = nullptr, *zones = nullptr;
	lv2_atom_object_get(obj, u.time_frame, &frame, u.Channel, &channel, u.PosX, &px, u.PosY, &py, u.PosZ, &pz, u.Size,
	                    &size, u.Snap, &snap, u.ElevationEnable, &elevation, u.Ramp, &ramp, u.Zones, &zones, 0);
	// The required fields must have exactly these types; only the optional ones further down are
	// converted by zephal_atom_int.
	if (!is_type(frame, u.atom_Int) || !is_type(channel, u.atom_Int) || !is_type(px, u.atom_Float) ||
	    !is_type(py, u.atom_Float) || !is_type(pz, u.atom_Float) || !is_type(size, u.atom_Float) ||
	    !is_type(snap, u.atom_Bool))
		return;
	// The frame counts from the cycle's start and may be negative: with cycle_start 100, -20 gives
	// time 80 and -200 gives 0.
	const int32_t f = ((const LV2_Atom_Int*)frame)->body;
	// The slot is filled before it is counted. At ZEPHAL_EVENT_LIMIT the count stays put and the
	// record is dropped, so the arrays need at least one slot beyond the limit for this write.
	kit_event& e = z->pending_events[z->pending_count];
	e.channel = (uint16_t)(((const LV2_Atom_Int*)channel)->body & 0xffff);
	// A negative frame cannot reach before the renderer's timeline starts.
	e.time = f < 0 && (uint64_t)-(int64_t)f > cycle_start ? 0 : cycle_start + f;
	e.x = ((const LV2_Atom_Float*)px)->body;
	e.y = ((const LV2_Atom_Float*)py)->body;
	e.z = ((const LV2_Atom_Float*)pz)->body;
	const float s = ((const LV2_Atom_Float*)size)->body;
	e.size_x = e.size_y = e.size_z = s;
	e.snap = ((const LV2_Atom_Bool*)snap)->body ? 1 : 0;
	// The optional fields take their initial values when absent, so that a
	// slot never passes on what an earlier record left in it.
	int64_t v = 0;
	e.elevation_enable = elevation && zephal_atom_int(u, elevation, &v) ? (v ? 1 : 0) : 1;
	// Any non-zero ramp becomes a fixed length, 250 samples at 48 kHz or 500 at 96 kHz, which is
	// about 5.2 ms at either rate.
	e.ramp_samples = ramp && zephal_atom_int(u, ramp, &v) && v ? (z->sample_rate == 48000 ? 250 : 500) : 0;
	e.zones = zones && zephal_atom_int(u, zones, &v) && v >= 0 && v <= 5 ? (uint8_t)v : 0;

	// An export that is already Stopping takes no more events.
	if (z->export_state.load() == Running) {
		kit_event& x = z->export_events[z->export_count];
		x = e;
		// Export times count from the export's first sample.
		const int64_t t = (int64_t)f - (int64_t)z->export_start_offset + (int64_t)z->export_samples;
		// An event ahead of the export's first sample is moved to 0. With a start offset of 64 and
		// nothing written yet, frame 80 gets 16 and frame 30 gets 0.
		x.time = t < 0 ? 0 : (uint64_t)t;
		if (z->export_count < ZEPHAL_EVENT_LIMIT)
			++z->export_count;
	}
	if (z->pending_count < ZEPHAL_EVENT_LIMIT)
		++z->pending_count;
}

} // namespace

// Reads any of the scalar atom types as an integer. On false, *value is left untouched. The atom
// must not be null, so callers test that first.
bool zephal_atom_int(const ZephalUris& u, const LV2_Atom* a, int64_t* value)
{
	if (a->type == u.atom_Int && a->size >= sizeof(int32_t)) {
		*value = ((const LV2_Atom_Int*)a)->body;
	} else if (a->type == u.atom_Long && a->size >= sizeof(int64_t)) {
		*value = ((const LV2_Atom_Long*)a)->body;
	} else if (a->type == u.atom_Bool && a->size >= sizeof(int32_t)) {
		*value = ((const LV2_Atom_Bool*)a)->body;
	} else if (a->type == u.atom_Float && a->size >= sizeof(float)) {
		const float f = ((const LV2_Atom_Float*)a)->body;
		// The limit keeps the rounded result within a 32-bit long, which is what lrint returns on
		// some platforms; NaN and infinity are refused as well.
		if (!std::isfinite(f) || std::fabs(f) > 2e9f)
			return false;
		*value = std::lrint(f);
	} else if (a->type == u.atom_Double && a->size >= sizeof(double)) {
		const double d = ((const LV2_Atom_Double*)a)->body;
		if (!std::isfinite(d) || std::fabs(d) > 2e9)
			return false;
		*value = std::lrint(d);
	} else {
		return false;
	}
	return true;
}

// Handles the events in sequence order, so a marker changes how later messages of the same cycle
// are treated. A start counts only while Idle and a stop only while Running; a second start during
// an export is passed over.
void zephal_handle_messages(ZephalInstance* z)
{
	const ZephalUris& u = z->uris;
	LV2_ATOM_SEQUENCE_FOREACH (z->control, ev) {
		// Blank is the older type for the same object layout, so both are accepted.
		if (ev->body.type != u.atom_Object && ev->body.type != u.atom_Blank)
			continue;
		const LV2_Atom_Object* obj = (const LV2_Atom_Object*)&ev->body;
		const LV2_URID otype = obj->body.otype;
		if (otype == u.Settings) {
			handle_settings(z, obj);
		} else if (otype == u.ChannelDescription) {
			handle_channel_description(z, obj);
		} else if (otype == u.ExportStart && z->export_state.load() == Idle) {
			const LV2_Atom* frame = nullptr;
			lv2_atom_object_get(obj, u.time_frame, &frame, 0);
			zephal_export_message_start(z, frame);
		} else if (otype == u.ExportStop && z->export_state.load() == Running) {
			const LV2_Atom* frame = nullptr;
			lv2_atom_object_get(obj, u.time_frame, &frame, 0);
			zephal_export_message_stop(z, frame);
		} else if (otype == u.MetaData) {
			handle_metadata(z, obj);
		}
	}
}

// The descriptor, instantiation, port connection, reset and clean-up.
#include "zephal/zephal.h"

#include <lv2/atom/util.h>
#include <lv2/time/time.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Default table: inputs 0-9 are bed 0 (L R C LFE Lss Rss Lrs Rrs Ltm Rtm),
// the rest objects whose id is their channel number.
const uint8_t DEFAULT_BED_TYPES[10] = {0, 1, 2, 3, 6, 7, 8, 9, 12, 13};

// Maps the URIs once at instantiation, so the audio thread compares plain integers and never calls
// the host's map. It needs z->map, and it must run before thread_option, which compares against
// atom_Int.
void map_uris(ZephalInstance* z)
{
	LV2_URID_Map* m = z->map;
	auto map = [m](const char* uri) { return m->map(m->handle, uri); };
	ZephalUris& u = z->uris;
	u.atom_Blank = map(LV2_ATOM__Blank);
	u.atom_Object = map(LV2_ATOM__Object);
	u.atom_Float = map(LV2_ATOM__Float);
	u.atom_Int = map(LV2_ATOM__Int);
	u.atom_Bool = map(LV2_ATOM__Bool);
	u.atom_Vector = map(LV2_ATOM__Vector);
	u.atom_Path = map(LV2_ATOM__Path);
	u.atom_Long = map(LV2_ATOM__Long);
	u.atom_Double = map(LV2_ATOM__Double);
	u.time_frame = map(LV2_TIME__frame);
	u.Settings = map(ZEPHAL_NS "Settings");
	u.ChannelCount = map(ZEPHAL_NS "ChannelCount");
	u.WarpMode = map(ZEPHAL_NS "WarpMode");
	u.DownmixMode = map(ZEPHAL_NS "DownmixMode");
	u.OutputFormat = map(ZEPHAL_NS "OutputFormat");
	u.Channel = map(ZEPHAL_NS "Channel");
	u.BinauralRenderMode = map(ZEPHAL_NS "BinauralRenderMode");
	u.ChannelDescription = map(ZEPHAL_NS "ChannelDescription");
	u.ChannelTypes = map(ZEPHAL_NS "ChannelTypes");
	u.ChannelBedIds = map(ZEPHAL_NS "ChannelBedIds");
	u.MetaData = map(ZEPHAL_NS "MetaData");
	u.PosX = map(ZEPHAL_NS "PosX");
	u.PosY = map(ZEPHAL_NS "PosY");
	u.PosZ = map(ZEPHAL_NS "PosZ");
	u.Size = map(ZEPHAL_NS "Size");
	u.Snap = map(ZEPHAL_NS "Snap");
	u.ElevationEnable = map(ZEPHAL_NS "ElevationEnable");
	u.Ramp = map(ZEPHAL_NS "Ramp");
	u.Zones = map(ZEPHAL_NS "Zones");
	u.ExportStart = map(ZEPHAL_NS "ExportStart");
	u.ExportStop = map(ZEPHAL_NS "ExportStop");
	u.ReferenceFile = map(ZEPHAL_NS "ReferenceFile");
	u.ContentStart = map(ZEPHAL_NS "ContentStart");
	u.ContentFFOA = map(ZEPHAL_NS "ContentFFOA");
	u.ContentFPS = map(ZEPHAL_NS "ContentFPS");
	z->logger.Error = map(LV2_LOG__Error);
	z->logger.Note = map(LV2_LOG__Note);
	z->logger.Trace = map(LV2_LOG__Trace);
	z->logger.Warning = map(LV2_LOG__Warning);
}

// The processing-thread count from the host's options (0 without one).
uint32_t thread_option(ZephalInstance* z, const LV2_Options_Option* options)
{
	if (!options)
		return 0;
	const LV2_URID key = z->map->map(z->map->handle, ZEPHAL_THREADS_OPTION);
	int32_t count = 0;
	// If the option occurs more than once, the last match wins.
	for (const LV2_Options_Option* o = options; o->key; ++o)
		if (o->context == LV2_OPTIONS_INSTANCE && o->key == key && o->type == z->uris.atom_Int && o->value)
			count = *(const int32_t*)o->value;
	// Limits the count to 0 to 128: 200 becomes 128 and -3 becomes 0.
	if (count > 127)
		return 128;
	return count > 0 ? (uint32_t)count : 0;
}

// The instance was built by placement new in calloc memory, so it takes an explicit destructor
// call and std::free, not delete. Null block pointers after a partly failed instantiation are fine
// for free. The renderer kit must be released before this, since its handles live in the instance.
void free_instance(ZephalInstance* z)
{
	for (float*& b : z->in_blocks)
		std::free(b);
	for (float*& b : z->out_blocks)
		std::free(b);
	z->~ZephalInstance();
	std::free(z);
}

// Destroys what instantiation made of the renderer kit, in reverse order.
void release_renderer(ZephalInstance* z)
{
	// The null tests let this run after a set-up that stopped halfway.
	if (z->renderer)
		rk_renderer_destroy(z->renderer);
	if (z->render_config)
		rk_config_destroy(z->render_config);
	if (z->render_system)
		rk_system_destroy(z->render_system);
	z->renderer = nullptr;
	z->render_config = nullptr;
	z->render_system = nullptr;
}

// Steps 7 to 13 of instantiation: the renderer kit set up; false on a refusal.
bool set_up_renderer(ZephalInstance* z, uint32_t threads)
{
	// On a refusal, whatever was already created stays in the instance; the caller passes it to
	// release_renderer.
	if (rk_system_create(&z->render_system) != 0)
		return false;
	rk_system_set_log_callback(z->render_system, zephal_kit_log, z);
	rk_system_set_log_level(z->render_system, KIT_LOG_INFO);
	if (rk_config_create(&z->render_config) != 0)
		return false;
	rk_config* cfg = z->render_config;
	// The kit's frame size has to equal block_size, because render_block hands over exactly one
	// such block per call. Both fields must therefore be set before this function runs.
	if (rk_config_set_sample_rate(cfg, z->sample_rate) != 0 || rk_config_set_frame_size(cfg, z->block_size) != 0)
		return false;
	// Input 4 becomes type 6 in bed 0, while input 12 becomes an object with id 12.
	for (uint32_t i = 0; i < ZEPHAL_INPUTS; ++i) {
		const bool bed = i < 10;
		z->channels[i] = kit_channel_desc{(uint16_t)i, bed ? DEFAULT_BED_TYPES[i] : (uint8_t)KIT_CHANNEL_OBJECT, 0,
		                                  (uint16_t)(bed ? 0 : i)};
	}
	rk_config_set_channel_descriptors(cfg, z->channels, ZEPHAL_INPUTS);
	if (rk_config_set_speaker_format(cfg, 8) != 0 || rk_config_set_headphone_format(cfg, 11) != 0 ||
	    rk_config_set_aux_setting(cfg, 3) != 0)
		return false;
	// A count of 0 or 1 selects the realtime callback. From 2 up, a refused thread count fails the
	// set-up, but a refused threaded option only falls back to the callback.
	if (threads >= 2) {
		if (rk_config_set_processing_threads(cfg, threads) != 0)
			return false;
		if (rk_config_set_threaded_option(cfg, 4) != 0) {
			zephal_log_note(z, "zephal.lv2 - Falling back to use realtime callback for Atmos.\n");
			rk_config_set_processing_threads(cfg, 0);
		} else {
			zephal_log_note(z, "zephal.lv2 - Using %d realtime threads for Atmos processing\n", (int)threads);
		}
	} else {
		if (rk_config_set_processing_threads(cfg, 0) != 0)
			return false;
		zephal_log_note(z, "zephal.lv2 - Using realtime callback for Atmos.\n");
	}
	if (rk_renderer_create(z->render_system, cfg, &z->renderer) != 0)
		return false;
	rk_system_set_log_level(z->render_system, KIT_LOG_INFO);
	// The output pointers in render_block are laid out for fixed channel counts, so a
	// configuration reporting anything but 12 and 2 is refused.
	if (rk_config_speaker_channels(cfg) != 12 || rk_config_headphone_channels(cfg) != 2)
		return false;
	rk_renderer_set_warp_mode(z->renderer, 1);
	std::memset(z->binaural_modes, 0, sizeof z->binaural_modes);
	// Input 3, the LFE of the default bed, starts in mode 1 and the others in mode 0.
	z->binaural_modes[3] = 1;
	rk_renderer_set_binaural_modes(z->renderer, z->binaural_modes);
	return true;
}

// Builds an instance in a fixed order: features, URIs, rate check, fields, renderer, blocks,
// shared tables. A refusal at any step frees what exists and returns null.
LV2_Handle zephal_instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features)
{
	void* memory = std::calloc(1, sizeof(ZephalInstance));
	if (!memory)
		return nullptr;
	ZephalInstance* z = new (memory) ZephalInstance;

	const LV2_Options_Option* options = nullptr;
	// The feature list ends with a null entry; features not named here are ignored.
	for (int i = 0; features && features[i]; ++i) {
		const LV2_Feature* f = features[i];
		if (!std::strcmp(f->URI, LV2_URID__map))
			z->map = (LV2_URID_Map*)f->data;
		else if (!std::strcmp(f->URI, LV2_OPTIONS__options))
			options = (const LV2_Options_Option*)f->data;
		else if (!std::strcmp(f->URI, LV2_LOG__log))
			z->log_feature = (LV2_Log_Log*)f->data;
	}
	// Set before the first check, so that even the message about a missing map reaches the host's
	// log.
	z->logger.log = z->log_feature;
	if (!z->map) {
		zephal_log_error(z, "zu-zephal.lv2 error: Host does not support urid:map\n");
		free_instance(z);
		return nullptr;
	}
	map_uris(z);
	// The rendering kit runs at 48 and 96 kHz only; a host at another rate is
	// told why there is no renderer rather than left to guess.
	if (rate != 48000.0 && rate != 96000.0) {
		zephal_log_error(z, "zu-zephal.lv2 error: the renderer runs at 48000 or 96000 Hz, not at %.0f Hz\n", rate);
		free_instance(z);
		return nullptr;
	}
	lv2_atom_forge_init(&z->forge, z->map);
	const uint32_t threads = thread_option(z, options);

	z->renderer_latency = 0;
	z->block_position = 0;
	z->block_fill = 0;
	z->sample_rate = (uint32_t)rate;
	// 512 samples at 48 kHz and 1024 at 96 kHz both last about 10.7 ms, which is also the delay
	// the block adds.
	z->block_size = rate == 48000.0 ? 512 : 1024;
	z->export_state.store(Idle);
	z->export_start_offset = 0;
	z->channel_count = 128;
	z->master_format = 2;
	z->export_samples = 0;
	z->export_count = 0;
	z->content_ffoa = 0.0;
	z->content_start = 0.0;
	z->content_fps = 6;
	z->speaker_format = 8;

	// Reads sample_rate and block_size, so it has to follow the assignments above.
	bool made = set_up_renderer(z, threads);
	// Testing made first stops the allocations after the first failure. The blocks are zeroed
	// because out_blocks plays out before anything has been rendered into it.
	for (float*& b : z->in_blocks)
		made = made && (b = (float*)std::calloc(z->block_size, sizeof(float))) != nullptr;
	for (float*& b : z->out_blocks)
		made = made && (b = (float*)std::calloc(z->block_size, sizeof(float))) != nullptr;
	if (!made) {
		release_renderer(z);
		free_instance(z);
		return nullptr;
	}
	rk_events_init(z->pending_events, ZEPHAL_EVENT_SLOTS);
	rk_events_init(z->export_events, ZEPHAL_EVENT_SLOTS);
	// Published here so that export_start finds valid tables even if no settings message ever
	// arrives.
	zephal_publish_tables(z);
	return z;
}

// Tests the port ranges from the highest down, so each comparison needs only a lower bound; this
// holds as long as the port constants keep the order aux, headphones, speakers, inputs, then the
// single ports. Null data is stored as it is, and zephal_run checks the ports for null.
void zephal_connect_port(LV2_Handle instance, uint32_t port, void* data)
{
	ZephalInstance* z = (ZephalInstance*)instance;
	if (port >= ZEPHAL_PORT_COUNT)
		return;
	if (port >= ZEPHAL_PORT_AUX0)
		z->aux[port - ZEPHAL_PORT_AUX0] = (float*)data;
	else if (port >= ZEPHAL_PORT_HEADPHONE0)
		z->headphones[port - ZEPHAL_PORT_HEADPHONE0] = (float*)data;
	else if (port >= ZEPHAL_PORT_SPEAKER0)
		z->speakers[port - ZEPHAL_PORT_SPEAKER0] = (float*)data;
	else if (port >= ZEPHAL_PORT_INPUT0)
		z->inputs[port - ZEPHAL_PORT_INPUT0] = (const float*)data;
	else if (port == ZEPHAL_PORT_CONTROL)
		z->control = (const LV2_Atom_Sequence*)data;
	else if (port == ZEPHAL_PORT_NOTIFY)
		z->notify = (LV2_Atom_Sequence*)data;
	else if (port == ZEPHAL_PORT_RESERVED)
		z->reserved_port = data;
	else
		z->latency_port = (float*)data;
}

void zephal_activate(LV2_Handle instance)
{
	zephal_reset((ZephalInstance*)instance);
}

void zephal_deactivate(LV2_Handle instance)
{
	zephal_reset((ZephalInstance*)instance);
}

void zephal_cleanup(LV2_Handle instance)
{
	ZephalInstance* z = (ZephalInstance*)instance;
	// An export still open ends here: a running one is abandoned and its
	// half-written file removed, one its markers completed is kept.
	if (z->master.load() || z->storage_system)
		zephal_export_finish(z);
	// Follows the end of any open export and comes before free_instance, which destroys the
	// instance holding these handles.
	release_renderer(z);
	free_instance(z);
}

const void* zephal_extension_data(const char* uri)
{
	if (!std::strcmp(uri, ZEPHAL_EXPORT_INTERFACE))
		return &zephal_export_interface;
	return nullptr;
}

const LV2_Descriptor DESCRIPTOR = {
	ZEPHAL_URI, zephal_instantiate, zephal_connect_port, zephal_activate,
	zephal_run, zephal_deactivate, zephal_cleanup, zephal_extension_data};

} // namespace

// Restarts the timeline at 0 and silences the block that was still to play out. The input blocks
// need no clearing, since every position is filled again before the next rendering. It also runs
// on the audio thread, in the middle of the message phase, when an export starts.
void zephal_reset(ZephalInstance* z)
{
	rk_renderer_reset(z->renderer);
	z->block_fill = 0;
	z->block_position = 0;
	z->export_samples = 0;
	for (float* b : z->out_blocks)
		std::memset(b, 0, sizeof(float) * z->block_size);
}

// Copies the channel tables from the audio side into atomics for the export functions on the other
// thread. Call it after any change to channel_count, channels or binaural_modes.
void zephal_publish_tables(ZephalInstance* z)
{
	z->shared_channel_count.store(z->channel_count, std::memory_order_relaxed);
	for (int i = 0; i < ZEPHAL_INPUTS; ++i) {
		const kit_channel_desc& d = z->channels[i];
		// The whole descriptor travels in one 64-bit value, so a reader gets no half-updated
		// entry, though neighbouring entries may come from different updates. Index 4, type 6, id
		// 0 packs to 4 + 6 * 65536 = 393220; export_start unpacks the same layout.
		z->shared_channels[i].store((uint64_t)d.channel_index | (uint64_t)d.type << 16 | (uint64_t)d.reserved << 24 |
		                                (uint64_t)d.id << 32,
		                            std::memory_order_relaxed);
		z->shared_binaural_modes[i].store(z->binaural_modes[i], std::memory_order_relaxed);
	}
}

// Hosts ask for index 0, 1 and so on until they get null, so the library offers one plug-in.
extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
	return index == 0 ? &DESCRIPTOR : nullptr;
}

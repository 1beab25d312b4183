// The renderer kit's C interface over RenderConfig and Renderer, and the
// process-wide system slot.
#include "objrender/objrender.h"

#include "objrender/renderer.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

using objrender::RenderConfig;
using objrender::Renderer;

// Holds the log settings. At the default level, messages at KIT_LOG_INFO, such as the one
// rk_renderer_create sends on success, are dropped.
struct rk_system {
	kit_log_cb log = nullptr;
	void* user = nullptr;
	int level = KIT_LOG_WARNING;

	// Higher numbers mean more detail, so at level 3 an error (2) passes and an info message (4)
	// does not. Without a callback nothing is sent.
	void message(int lvl, const char* text) const
	{
		if (log && lvl <= level)
			log("objrender", text, lvl, user);
	}
};

// Values gathered by the setters until rk_renderer_create uses them. Only the channel table and
// speaker format setters advance generation.
struct rk_config {
	RenderConfig values;
};

struct rk_renderer {
	explicit rk_renderer(const RenderConfig& c) : renderer(c) {}
	Renderer renderer;
};

namespace {

// The kit allows one system per process.
std::atomic<bool> system_taken{false};

} // namespace

// The atomic exchange lets just one of several simultaneous callers take the slot; the others get
// RK_BUSY and their pointer is not written.
kit_status rk_system_create(rk_system** sys)
{
	if (!sys)
		return RK_INVALID_ARGUMENT;
	bool expected = false;
	if (!system_taken.compare_exchange_strong(expected, true))
		return RK_BUSY;
	*sys = new (std::nothrow) rk_system;
	if (!*sys) {
		// Gives the slot back, or every later create would report RK_BUSY.
		system_taken = false;
		return RK_NO_MEMORY;
	}
	return RK_OK;
}

// Null returns before the slot is touched, so it cannot free a slot that a live system holds. The
// slot opens only after the delete.
void rk_system_destroy(rk_system* sys)
{
	if (!sys)
		return;
	delete sys;
	system_taken = false;
}

// A null callback turns messages off. The user pointer is passed back with each message.
kit_status rk_system_set_log_callback(rk_system* sys, kit_log_cb cb, void* user)
{
	if (!sys)
		return RK_INVALID_ARGUMENT;
	sys->log = cb;
	sys->user = user;
	return RK_OK;
}

// KIT_LOG_NONE silences everything the kit sends, as its messages have levels above 0.
kit_status rk_system_set_log_level(rk_system* sys, int level)
{
	if (!sys || level < KIT_LOG_NONE || level > KIT_LOG_TRACE)
		return RK_INVALID_ARGUMENT;
	sys->level = level;
	return RK_OK;
}

kit_status rk_config_create(rk_config** cfg)
{
	if (!cfg)
		return RK_INVALID_ARGUMENT;
	*cfg = new (std::nothrow) rk_config;
	// On failure the caller's pointer has been set to null.
	return *cfg ? RK_OK : RK_NO_MEMORY;
}

void rk_config_destroy(rk_config* cfg)
{
	delete cfg;
}

// Both limits are allowed. At 192000 Hz the longest delay from BinauralVoice::place_params is
// about 126 samples, which fits its 256-sample lines; a higher limit has to keep that true.
kit_status rk_config_set_sample_rate(rk_config* cfg, uint32_t rate)
{
	if (!cfg || rate < 8000 || rate > 192000)
		return RK_INVALID_ARGUMENT;
	cfg->values.rate = rate;
	return RK_OK;
}

kit_status rk_config_set_frame_size(rk_config* cfg, uint32_t frames)
{
	if (!cfg || frames < 16 || frames > RK_MAX_FRAME)
		return RK_INVALID_ARGUMENT;
	cfg->values.frame = frames;
	return RK_OK;
}

kit_status rk_config_set_channel_descriptors(rk_config* cfg, const kit_channel_desc* desc, uint32_t count)
{
	if (!cfg || !desc || count > RK_MAX_INPUTS)
		return RK_INVALID_ARGUMENT;
	// All entries are checked before any is stored, so a refused table leaves the configuration as
	// it was.
	for (uint32_t i = 0; i < count; ++i)
		if (desc[i].channel_index >= RK_MAX_INPUTS)
			return RK_INVALID_ARGUMENT;
	RenderConfig& v = cfg->values;
	// Entries go to the slot of their own channel_index, so their order does not matter. If an
	// index comes twice the last one wins, and channels not listed keep their earlier descriptor.
	for (uint32_t i = 0; i < count; ++i)
		v.channels[desc[i].channel_index] = desc[i];
	++v.generation;
	return RK_OK;
}

kit_status rk_config_set_speaker_format(rk_config* cfg, uint32_t format)
{
	if (!cfg)
		return RK_INVALID_ARGUMENT;
	// Only a format with a known layout is stored; a refused one leaves the old format and
	// generation in place.
	if (!objrender::SpeakerLayout::for_format(format))
		return RK_UNSUPPORTED;
	cfg->values.speaker_format = format;
	++cfg->values.generation;
	return RK_OK;
}

// Gives 0 for a null configuration or a format without a layout.
uint32_t rk_config_speaker_channels(const rk_config* cfg)
{
	const objrender::SpeakerLayout* l = cfg ? objrender::SpeakerLayout::for_format(cfg->values.speaker_format) : nullptr;
	return l ? (uint32_t)l->channel_count() : 0;
}

// Accepts 0 for no headphone output, for which rk_config_headphone_channels then reports 0
// channels.
kit_status rk_config_set_headphone_format(rk_config* cfg, uint32_t format)
{
	if (!cfg)
		return RK_INVALID_ARGUMENT;
	if (format != 0 && format != RK_HEADPHONES_BINAURAL)
		return RK_UNSUPPORTED;
	cfg->values.headphone_format = format;
	return RK_OK;
}

uint32_t rk_config_headphone_channels(const rk_config* cfg)
{
	return cfg && cfg->values.headphone_format == RK_HEADPHONES_BINAURAL ? RK_HEADPHONE_CHANNELS : 0;
}

kit_status rk_config_set_aux_setting(rk_config* cfg, uint32_t setting)
{
	if (!cfg)
		return RK_INVALID_ARGUMENT;
	if (setting != 0 && setting != RK_AUX_FOLDDOWN_5_1)
		return RK_UNSUPPORTED;
	cfg->values.aux_setting = setting;
	return RK_OK;
}

// Takes 0 or 2 to RK_MAX_INPUTS; exactly 1 is refused.
kit_status rk_config_set_processing_threads(rk_config* cfg, uint32_t threads)
{
	if (!cfg || threads == 1 || threads > RK_MAX_INPUTS)
		return RK_INVALID_ARGUMENT;
	cfg->values.threads = threads;
	return RK_OK;
}

kit_status rk_config_set_threaded_option(rk_config* cfg, uint32_t option)
{
	if (!cfg)
		return RK_INVALID_ARGUMENT;
	if (option != RK_THREADED_SHARES)
		return RK_UNSUPPORTED;
	cfg->values.threaded_option = option;
	return RK_OK;
}

// The caller's pointer is written only once init has succeeded, so after a failure it keeps its
// old value.
kit_status rk_renderer_create(rk_system* sys, rk_config* cfg, rk_renderer** r)
{
	if (!sys || !cfg || !r)
		return RK_INVALID_ARGUMENT;
	rk_renderer* made = new (std::nothrow) rk_renderer(cfg->values);
	// init runs only if the allocation worked, and deleting a null pointer does nothing, so one
	// branch serves both failures. RK_NO_MEMORY therefore also covers threads that could not be
	// started.
	if (!made || !made->renderer.init()) {
		delete made;
		sys->message(KIT_LOG_ERROR, "renderer could not be created (memory or threads)");
		return RK_NO_MEMORY;
	}
	char text[160];
	std::snprintf(text, sizeof text, "renderer made: %u Hz, frame %u, %u speakers, %d share(s)",
	              cfg->values.rate, cfg->values.frame, rk_config_speaker_channels(cfg), made->renderer.shares());
	sys->message(KIT_LOG_INFO, text);
	*r = made;
	return RK_OK;
}

void rk_renderer_destroy(rk_renderer* r)
{
	delete r;
}

kit_status rk_renderer_set_warp_mode(rk_renderer* r, uint32_t mode)
{
	if (!r || mode > 4)
		return RK_INVALID_ARGUMENT;
	r->renderer.set_warp_mode(mode);
	return RK_OK;
}

kit_status rk_renderer_set_downmix(rk_renderer* r, uint32_t surround_level, uint32_t top_level)
{
	if (!r || surround_level > 4 || top_level > 2)
		return RK_INVALID_ARGUMENT;
	r->renderer.set_downmix(surround_level, top_level);
	return RK_OK;
}

// The array must hold RK_MAX_INPUTS entries, since the parameter is a plain pointer and its length
// cannot be checked. The values are not checked here; BinauralVoice::place_params treats those
// above 3 as 0.
kit_status rk_renderer_set_binaural_modes(rk_renderer* r, const uint8_t modes[RK_MAX_INPUTS])
{
	if (!r || !modes)
		return RK_INVALID_ARGUMENT;
	r->renderer.set_binaural_modes(modes);
	return RK_OK;
}

// The same answer for any argument, null included.
uint32_t rk_renderer_latency(const rk_renderer* r)
{
	return 0;
}

kit_status rk_renderer_reset(rk_renderer* r)
{
	if (!r)
		return RK_INVALID_ARGUMENT;
	r->renderer.reset();
	return RK_OK;
}

// All three output arrays are required, even if the configuration has no headphone format. events
// may be null only when event_count is 0. The channel pointers inside the arrays are not checked
// here.
kit_status rk_renderer_process(rk_renderer* r, uint64_t block_pos, const float* const* in, const kit_event* events,
                               uint32_t event_count, float* const* spk, float* const* hp, float* const* aux)
{
	if (!r || !in || !spk || !hp || !aux || (event_count && !events))
		return RK_INVALID_ARGUMENT;
	r->renderer.process(block_pos, in, events, event_count, spk, hp, aux);
	return RK_OK;
}

// Clears whole records, reserved bytes included, then sets the fields whose start value is not 0.
// The result is a point object at the listener's place with ramp 0; channel and time stay 0 until
// the caller fills them in.
void rk_events_init(kit_event* events, uint32_t count)
{
	for (uint32_t i = 0; i < count; ++i) {
		kit_event& e = events[i];
		std::memset(&e, 0, sizeof e);
		e.kit_active = 1;
		e.gain = 1.0f;
		e.kit_gain_trim = 1.0f;
		e.x = 0.5f;
		e.y = 0.5f;
		e.elevation_enable = 1;
		e.kit_divergence = -1.0f;
		e.kit_distance = -1.0f;
	}
}

void kit_bed_code_position(uint8_t code, float* x, float* y, float* z)
{
	// Left speakers of each pair; the right one mirrors x.
	static const float PLACE[KIT_BED_CODE_COUNT][3] = {
		{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f},
		{0.0f, 0.75f, 0.0f}, {1.0f, 0.75f, 0.0f}, {0.0f, 0.5f, 0.0f}, {1.0f, 0.5f, 0.0f},
		{0.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f},
		{0.0f, 0.5f, 1.0f}, {1.0f, 0.5f, 1.0f}, {0.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f},
		{0.0f, 0.25f, 0.0f}, {1.0f, 0.25f, 0.0f}};
	// Rows follow the order of kit_bed_code: code 12 (KIT_BED_LTM) gives (0, 0.5, 1). Codes past
	// the table, KIT_CHANNEL_OBJECT among them, get the centre speaker's place.
	const float* p = code < KIT_BED_CODE_COUNT ? PLACE[code] : PLACE[KIT_BED_C];
	*x = p[0];
	*y = p[1];
	*z = p[2];
}

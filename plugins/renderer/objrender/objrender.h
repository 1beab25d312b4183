// objrender: the object and bed renderer kit of the surround renderer plug-in.
//
// It renders up to 128 input channels (bed channels and objects, described by
// kit_channel_desc) with their metadata records (kit_event) block by block
// into speaker feeds, a binaural headphone pair and six auxiliary channels.
//
// Threads: system, configuration and renderer creation and destruction run on
// a non-real-time thread. The configuration setters for channel descriptors
// and speaker format, the renderer setters and rk_renderer_process may run on
// the audio thread while a renderer exists: they never allocate, lock a mutex
// or touch files. With a processing pool, process wakes its workers and waits
// for them on semaphores.
//
// Status: 0 success; RK_INVALID_ARGUMENT, RK_UNSUPPORTED, RK_NO_MEMORY,
// RK_BUSY otherwise.
//
// The choices this kit makes where its callers leave the meaning open:
//
// Coordinates (see kit_event): x left 0 .. right 1, y front 0 .. back 1,
//   z ear plane 0 .. ceiling 1. An object that has had no record yet plays
//   from the room centre (0.5, 0.5, 0), the initial record's place.
//
// Speaker formats: 8 is 7.1.4 in the order L R C LFE Lss Rss Lrs Rrs Ltf Rtf
//   Ltr Rtr (12 channels); 3 is 5.1 in the order L R C LFE Ls Rs (6 channels).
//   Every other value is refused.
//
// Panning: separable and constant-power over a grid of layers, rows and
//   speakers. z crossfades between the ear layer and the top layer
//   (cos/sin of z*pi/2); inside a layer y crossfades between the two rows that
//   bracket it; inside a row x crossfades between the two speakers that
//   bracket it. 7.1.4 rows: ear y=0 (L x0, C x0.5, R x1), y=0.5 (Lss, Rss),
//   y=1 (Lrs, Rrs); top y=0 (Ltf, Rtf), y=1 (Ltr, Rtr). 5.1 rows: ear y=0
//   (L, C, R), y=0.5 (Ls, Rs); it has no top layer, so z is not heard there.
//   Beyond the outermost row or speaker the nearest one plays. The sum of the
//   squared gains is always 1. Objects never feed the LFE.
//   So a hard front-left object (0, 0, 0) plays from L only, (0.5, 0, 0) from
//   C only, (0.5, 0.5, 0) from Lss and Rss at -3 dB each, (0, 0, 1) from Ltf
//   only and (0, 0, 0.5) from L and Ltf at -3 dB each.
//
// elevation_enable 0: z is taken as 0.
//
// Size: size s on an axis spreads the object over [p - s, p + s] of that axis
//   (clipped to 0..1); the gains on that axis are the power average of the
//   point gains over that span (RK_SIZE_POINTS points), so power stays 1. Size
//   1 at the centre of an axis reaches both ends of it. size_x spreads across
//   x, size_y across y, size_z across z.
//
// Snap 1: the object plays from the speaker nearest to its place (grid
//   coordinates above, distance in room units) among those its zones allow;
//   size is then ignored.
//
// Zones: speaker groups left out of an object's panning; the remaining grid is
//   panned as above (rows and layers that lose all speakers drop out).
//   0 none, 1 sides, 2 rears, 3 sides and rears, 4 tops, 5 all but the screen
//   (L C R). 5.1 surrounds count as both side and rear.
//
// Ramps: ramp_samples > 0 moves the gains linearly from where they are to the
//   new place over that many samples (and continues across blocks); 0 jumps
//   at the record's sample. Records whose time lies before the block apply at
//   its first sample. The record's gain field scales the object.
//
// Beds: a bed channel goes straight to the speaker of its code when the
//   layout has it (LFE to LFE only); otherwise it is panned as a point at the
//   code's nominal place (kit_bed_code_position; codes the kit does not know
//   play from the front centre). Records for bed channels are ignored.
//
// Headphone format 11: binaural pair (2 channels); 0: none. Binaural is
//   parametric, per input channel, from the direction seen from the room
//   centre: interaural time difference (Woodworth, head radius 8.75 cm,
//   linear-interpolated fractional delay on the far ear), a head-shadow shelf
//   above ~1.8 kHz (far ear cut, near ear lifted), a small high cut for
//   sources behind and lift for sources above. The size of an object narrows
//   its lateral cues. LFE goes to both ears at -3 dB.
//   Binaural render modes per input: 0 plain stereo (constant-power pan on x,
//   no head model), 1 near (0 dB), 2 mid (-3 dB, slight high cut), 3 far
//   (-6 dB, more high cut).
//
// Aux setting 3: the six auxiliary outputs carry a 5.1 fold-down (L R C LFE
//   Ls Rs) of the speaker render; 0: silent. Downmix (a, b) sets its levels:
//   a 0..4 gives the level at which sides and rears join Ls/Rs (-3, 0, -1.5,
//   -4.5, -6 dB), b 0..2 the level at which the tops join L/R (front) and
//   Ls/Rs (rear) (-3, -6 dB, left out). With 5.1 speakers the aux outputs
//   copy the speakers.
//
// Warp modes 0..4: accepted and kept; this panner maps room coordinates onto
//   the layout directly, so the warp mode does not change the output.
//
// Processing threads: 0 renders in the caller's thread; n in 2..128 gives a
//   pool of n - 1 workers that, with the caller, take equal shares of the
//   input channels (threaded option 4, the only one accepted). 1 is refused.
//
// Latency: 0 samples; every output is aligned with its input block.
//
// Reset: finishes every ramp at its target, clears the binaural delay and
//   filter state; objects keep their last place.
#pragma once

#include "common/kit_types.h"

#include <cstdint>

enum {
	RK_OK = 0,
	RK_INVALID_ARGUMENT = 1,
	RK_UNSUPPORTED = 2,
	RK_NO_MEMORY = 3,
	RK_BUSY = 4
};

enum {
	RK_MAX_INPUTS = 128,
	RK_MAX_SPEAKERS = 12,
	RK_HEADPHONE_CHANNELS = 2,
	RK_AUX_CHANNELS = 6,
	RK_MAX_FRAME = 4096,
	RK_SIZE_POINTS = 9
};

enum {
	RK_SPEAKERS_5_1 = 3,
	RK_SPEAKERS_7_1_4 = 8,
	RK_HEADPHONES_BINAURAL = 11,
	RK_AUX_FOLDDOWN_5_1 = 3,
	RK_THREADED_SHARES = 4
};

struct rk_system;
struct rk_config;
struct rk_renderer;

// One system per process: a second create while one exists gives RK_BUSY.
kit_status rk_system_create(rk_system** sys);
void rk_system_destroy(rk_system* sys);
kit_status rk_system_set_log_callback(rk_system* sys, kit_log_cb cb, void* user);
// Messages above this level (kit_log_level) are not passed on.
kit_status rk_system_set_log_level(rk_system* sys, int level);

kit_status rk_config_create(rk_config** cfg);
// Destroy a configuration only after every renderer made from it.
void rk_config_destroy(rk_config* cfg);
kit_status rk_config_set_sample_rate(rk_config* cfg, uint32_t rate);    // 8000..192000
kit_status rk_config_set_frame_size(rk_config* cfg, uint32_t frames);   // 16..RK_MAX_FRAME
// Up to 128 descriptors, by channel index; renderers made from the
// configuration follow a new table from their next block.
kit_status rk_config_set_channel_descriptors(rk_config* cfg, const kit_channel_desc* desc, uint32_t count);
// RK_SPEAKERS_7_1_4 or RK_SPEAKERS_5_1; renderers follow from their next block.
kit_status rk_config_set_speaker_format(rk_config* cfg, uint32_t format);
uint32_t rk_config_speaker_channels(const rk_config* cfg);
kit_status rk_config_set_headphone_format(rk_config* cfg, uint32_t format);
uint32_t rk_config_headphone_channels(const rk_config* cfg);
kit_status rk_config_set_aux_setting(rk_config* cfg, uint32_t setting);
kit_status rk_config_set_processing_threads(rk_config* cfg, uint32_t threads);
kit_status rk_config_set_threaded_option(rk_config* cfg, uint32_t option);

// The renderer keeps the configuration: it must outlive the renderer.
kit_status rk_renderer_create(rk_system* sys, rk_config* cfg, rk_renderer** r);
void rk_renderer_destroy(rk_renderer* r);
kit_status rk_renderer_set_warp_mode(rk_renderer* r, uint32_t mode);
kit_status rk_renderer_set_downmix(rk_renderer* r, uint32_t surround_level, uint32_t top_level);
kit_status rk_renderer_set_binaural_modes(rk_renderer* r, const uint8_t modes[RK_MAX_INPUTS]);
uint32_t rk_renderer_latency(const rk_renderer* r);
kit_status rk_renderer_reset(rk_renderer* r);
// Renders one frame (the configured frame size). in: 128 channel arrays;
// events: the records for this frame in time order (times on the renderer's
// timeline, block_pos being the frame's first sample); spk: 12 arrays, of
// which the layout's channel count are written; hp: 2; aux: 6.
kit_status rk_renderer_process(rk_renderer* r, uint64_t block_pos, const float* const* in,
                               const kit_event* events, uint32_t event_count,
                               float* const* spk, float* const* hp, float* const* aux);

// Writes the initial record values (see kit_event).
void rk_events_init(kit_event* events, uint32_t count);

// Nominal room place of a bed speaker code (LFE and unknown codes: the
// front centre).
void kit_bed_code_position(uint8_t code, float* x, float* y, float* z);

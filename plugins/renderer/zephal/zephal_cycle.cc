// The run cycle: host cycles of any length through fixed renderer blocks.
// Each chunk of input goes into the block being filled while the same
// positions of the previous block's rendering play out, so the plug-in adds
// exactly one block to the renderer's latency.
#include "zephal/zephal.h"

#include <algorithm>
#include <cstring>

namespace {

// Renders one full input block and restarts the fill. It counts the leading events due before the
// block's end and stops at the first later one, so pending_events must be in time order. With
// 512-sample blocks at position 1024, an event at 1535 goes in and one at 1536 waits.
void render_block(ZephalInstance* z)
{
	const uint64_t end = z->block_position + z->block_size;
	uint32_t count = 0;
	while ((int32_t)count < z->pending_count && z->pending_events[count].time < end)
		++count;
	// The output pointers are laid out as speakers, headphones, then aux; zephal_run uses the same
	// offsets to play them out.
	rk_renderer_process(z->renderer, z->block_position, z->in_blocks, z->pending_events, count, z->out_blocks,
	                    z->out_blocks + ZEPHAL_SPEAKERS, z->out_blocks + ZEPHAL_SPEAKERS + ZEPHAL_HEADPHONES);
	z->block_position = end;
	z->block_fill = 0;
	int32_t kept = 0;
	// Moves the events of later blocks to the front in place; kept never passes i, so nothing
	// unread is overwritten.
	for (int32_t i = 0; i < z->pending_count; ++i)
		if (z->pending_events[i].time >= z->block_position) {
			if (kept != i)
				z->pending_events[kept] = z->pending_events[i];
			++kept;
		}
	z->pending_count = kept;
}

void play_out(float* port, const float* block, uint32_t from, uint32_t at, uint32_t len)
{
	if (port)
		std::memcpy(port + at, block + from, sizeof(float) * len);
}

} // namespace

void zephal_run(LV2_Handle instance, uint32_t n)
{
	ZephalInstance* z = (ZephalInstance*)instance;
	z->renderer_latency = rk_renderer_latency(z->renderer);
	if (z->latency_port)
		*z->latency_port = (float)(z->renderer_latency + z->block_size);
	if (!z->control || n == 0 || !z->notify)
		return;

	// The host leaves the buffer's capacity in the atom size, so it is read before the forge
	// writes its own header there.
	const uint32_t capacity = z->notify->atom.size;
	lv2_atom_forge_set_buffer(&z->forge, (uint8_t*)z->notify, capacity);
	bool notify_open = false;
	// A sequence header takes 16 bytes, 8 for the atom and 8 for the body.
	if (capacity >= 16)
		notify_open = lv2_atom_forge_sequence_head(&z->forge, &z->notify_frame, 0) != 0;

	z->cycle_length = n;
	z->cycle_export_length = n;
	if (z->control->atom.size > 8)
		zephal_handle_messages(z);
	// Runs after the messages, whose markers set this cycle's offset and length, and before any
	// output port is written.
	zephal_export_step(z);

	const uint32_t speakers = z->speaker_format == 8 ? ZEPHAL_SPEAKERS : 6;
	uint32_t o = 0, r = n;
	while (r > 0) {
		// With 512-sample blocks, a fill of 500 and 64 samples to go, the first chunk is 12; the
		// block is rendered and the other 52 start the next one.
		const uint32_t chunk = std::min(r, z->block_size - z->block_fill);
		for (int c = 0; c < ZEPHAL_INPUTS; ++c) {
			float* dst = z->in_blocks[c] + z->block_fill;
			if (z->inputs[c])
				std::memcpy(dst, z->inputs[c] + o, sizeof(float) * chunk);
			else
				std::memset(dst, 0, sizeof(float) * chunk);
		}
		// Playing out comes before render_block, which overwrites out_blocks.
		for (uint32_t k = 0; k < speakers; ++k)
			play_out(z->speakers[k], z->out_blocks[k], z->block_fill, o, chunk);
		for (int k = 0; k < ZEPHAL_HEADPHONES; ++k)
			play_out(z->headphones[k], z->out_blocks[ZEPHAL_SPEAKERS + k], z->block_fill, o, chunk);
		for (int k = 0; k < ZEPHAL_AUX; ++k)
			play_out(z->aux[k], z->out_blocks[ZEPHAL_SPEAKERS + ZEPHAL_HEADPHONES + k], z->block_fill, o, chunk);
		z->block_fill += chunk;
		o += chunk;
		r -= chunk;
		if (z->block_fill == z->block_size)
			render_block(z);
	}

	if (notify_open)
		lv2_atom_forge_pop(&z->forge, &z->notify_frame);
	if (z->speaker_format != 8)
		for (int k = 6; k < ZEPHAL_SPEAKERS; ++k)
			if (z->speakers[k])
				std::memset(z->speakers[k], 0, sizeof(float) * n);
}

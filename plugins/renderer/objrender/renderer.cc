#include "objrender/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace objrender {

namespace {

const float SURROUND_LEVELS[5] = {0.70710678f, 1.0f, 0.84139514f, 0.59566214f, 0.5f};
const float TOP_LEVELS[3] = {0.70710678f, 0.5f, 0.0f};

} // namespace

Renderer::Renderer(const RenderConfig& config)
	: _config(config), _frame(config.frame), _rate((float)config.rate)
{
}

Renderer::~Renderer() = default;

bool Renderer::init()
{
	_channels.reset(new (std::nothrow) Channel[RK_MAX_INPUTS]);
	if (!_channels)
		return false;
	if (_config.threads >= 2) {
		_pool.reset(new (std::nothrow) WorkerPool);
		if (!_pool || !_pool->start((int)std::min<uint32_t>(_config.threads, RK_MAX_INPUTS)))
			return false;
		_share_count = _pool->shares();
	}
	const size_t per_share = (size_t)(RK_MAX_SPEAKERS + RK_HEADPHONE_CHANNELS) * _frame;
	_memory.reset(new (std::nothrow) float[per_share * _share_count]());
	_shares.reset(new (std::nothrow) Share[_share_count]);
	if (!_memory || !_shares)
		return false;
	for (int s = 0; s < _share_count; ++s) {
		float* base = _memory.get() + per_share * s;
		for (int k = 0; k < RK_MAX_SPEAKERS; ++k)
			_shares[s].spk[k] = base + (size_t)k * _frame;
		for (int k = 0; k < RK_HEADPHONE_CHANNELS; ++k)
			_shares[s].hp[k] = base + (size_t)(RK_MAX_SPEAKERS + k) * _frame;
	}
	for (int c = 0; c < RK_MAX_INPUTS; ++c)
		_channels[c].voice.init(_rate);
	follow_config();
	return true;
}

void Renderer::set_downmix(uint32_t surround_level, uint32_t top_level)
{
	_surround_level = SURROUND_LEVELS[std::min<uint32_t>(surround_level, 4)];
	_top_level = TOP_LEVELS[std::min<uint32_t>(top_level, 2)];
}

void Renderer::set_binaural_modes(const uint8_t* modes)
{
	for (int c = 0; c < RK_MAX_INPUTS; ++c) {
		const uint8_t m = modes[c] <= 3 ? modes[c] : 0;
		if (m == _modes[c])
			continue;
		_modes[c] = m;
		_channels[c].voice.set_target(binaural_params(_channels[c], m), 0);
	}
}

BinauralVoice::Params Renderer::binaural_params(const Channel& ch, uint8_t mode) const
{
	BinauralVoice::Params p;
	if (ch.type == KIT_BED_LFE) {
		p = BinauralVoice::lfe_params();
	} else if (ch.type != KIT_CHANNEL_OBJECT) {
		PanPlace bed;
		kit_bed_code_position(ch.type, &bed.x, &bed.y, &bed.z);
		p = BinauralVoice::place_params(bed, mode, _rate);
	} else {
		p = BinauralVoice::place_params(ch.place, mode, _rate);
	}
	p.gain[0] *= ch.gain;
	p.gain[1] *= ch.gain;
	return p;
}

// A new channel table or layout: every channel takes its gains for it at once.
void Renderer::follow_config()
{
	_generation = _config.generation;
	_layout = SpeakerLayout::for_format(_config.speaker_format);
	if (!_layout)
		_layout = SpeakerLayout::for_format(RK_SPEAKERS_7_1_4);
	for (int c = 0; c < RK_MAX_INPUTS; ++c)
		_channels[c].type = KIT_CHANNEL_OBJECT;
	for (const kit_channel_desc& d : _config.channels)
		if (d.channel_index < RK_MAX_INPUTS)
			_channels[d.channel_index].type = d.type;
	for (int c = 0; c < RK_MAX_INPUTS; ++c) {
		place_channel(c, 0);
		_channels[c].voice.jump_to(binaural_params(_channels[c], _modes[c]));
	}
}

// Speaker gains of channel c for its type and place, reached over ramp samples.
void Renderer::place_channel(int c, uint32_t ramp)
{
	Channel& ch = _channels[c];
	const int n = _layout->channel_count();
	if (ch.type == KIT_CHANNEL_OBJECT) {
		PointPanner::object_gains(*_layout, ch.place, ch.target);
		for (int k = 0; k < n; ++k)
			ch.target[k] *= ch.gain;
	} else if (ch.type == KIT_BED_LFE) {
		std::fill(ch.target, ch.target + RK_MAX_SPEAKERS, 0.0f);
		ch.target[_layout->lfe_channel()] = 1.0f;
	} else {
		PointPanner::bed_gains(*_layout, ch.type, ch.target);
	}
	std::fill(ch.target + n, ch.target + RK_MAX_SPEAKERS, 0.0f);
	if (ramp == 0) {
		std::copy(ch.target, ch.target + RK_MAX_SPEAKERS, ch.cur);
		ch.ramp = 0;
		return;
	}
	for (int k = 0; k < RK_MAX_SPEAKERS; ++k)
		ch.step[k] = (ch.target[k] - ch.cur[k]) / (float)ramp;
	ch.ramp = ramp;
}

void Renderer::apply_event(int c, const kit_event& ev)
{
	Channel& ch = _channels[c];
	ch.place = PointPanner::place_of(ev);
	ch.gain = std::isfinite(ev.gain) ? ev.gain : 1.0f;
	place_channel(c, ev.ramp_samples);
	ch.voice.set_target(binaural_params(ch, _modes[c]), ev.ramp_samples);
}

void Renderer::reset()
{
	for (int c = 0; c < RK_MAX_INPUTS; ++c) {
		Channel& ch = _channels[c];
		std::copy(ch.target, ch.target + RK_MAX_SPEAKERS, ch.cur);
		ch.ramp = 0;
		ch.voice.reset();
	}
}

void Renderer::render_speakers(Channel& ch, const float* in, bool silent, uint32_t from, uint32_t to, Share& out)
{
	const int n = _layout->channel_count();
	while (from < to) {
		if (ch.ramp > 0) {
			const uint32_t len = std::min(ch.ramp, to - from);
			// The ramp's last sample takes the target exactly.
			const bool ends = len == ch.ramp;
			const uint32_t steps = ends ? len - 1 : len;
			for (int k = 0; k < n; ++k) {
				float g = ch.cur[k];
				const float st = ch.step[k];
				if (st == 0.0f && g == 0.0f)
					continue;
				if (!silent) {
					float* o = out.spk[k];
					for (uint32_t i = from; i < from + steps; ++i) {
						g += st;
						o[i] += g * in[i];
					}
					if (ends)
						o[from + steps] += ch.target[k] * in[from + steps];
				} else {
					g += st * (float)steps;
				}
				ch.cur[k] = g;
			}
			ch.ramp -= len;
			if (ch.ramp == 0)
				std::copy(ch.target, ch.target + RK_MAX_SPEAKERS, ch.cur);
			from += len;
			continue;
		}
		if (!silent)
			for (int k = 0; k < n; ++k) {
				const float g = ch.cur[k];
				if (g == 0.0f)
					continue;
				float* o = out.spk[k];
				for (uint32_t i = from; i < to; ++i)
					o[i] += g * in[i];
			}
		from = to;
	}
}

void Renderer::render_channel(int c, const float* in, bool silent, Share& out)
{
	Channel& ch = _channels[c];
	uint32_t from = 0;
	for (int e = ch.first_event; e >= 0; e = _event_next[e]) {
		const uint32_t at = _event_offset[e];
		if (at > from) {
			render_speakers(ch, in, silent, from, at, out);
			if (_config.headphone_format == RK_HEADPHONES_BINAURAL)
				ch.voice.process(in + from, out.hp[0] + from, out.hp[1] + from, at - from);
			from = at;
		}
		apply_event(c, _events[e]);
	}
	render_speakers(ch, in, silent, from, _frame, out);
	if (_config.headphone_format == RK_HEADPHONES_BINAURAL)
		ch.voice.process(in + from, out.hp[0] + from, out.hp[1] + from, _frame - from);
}

void Renderer::render_share(int share)
{
	Share& out = _shares[share];
	const int n = _layout->channel_count();
	for (int k = 0; k < n; ++k)
		std::memset(out.spk[k], 0, sizeof(float) * _frame);
	for (int k = 0; k < RK_HEADPHONE_CHANNELS; ++k)
		std::memset(out.hp[k], 0, sizeof(float) * _frame);
	const int first = share * RK_MAX_INPUTS / _share_count;
	const int last = (share + 1) * RK_MAX_INPUTS / _share_count;
	for (int c = first; c < last; ++c) {
		const float* in = _in[c];
		bool silent = true;
		for (uint32_t i = 0; i < _frame && silent; ++i)
			silent = in[i] == 0.0f;
		render_channel(c, in, silent, out);
	}
}

void Renderer::share_job(void* self, int share)
{
	static_cast<Renderer*>(self)->render_share(share);
}

void Renderer::fold_down(float* const* spk, float* const* aux)
{
	if (_config.aux_setting != RK_AUX_FOLDDOWN_5_1) {
		for (int k = 0; k < RK_AUX_CHANNELS; ++k)
			std::memset(aux[k], 0, sizeof(float) * _frame);
		return;
	}
	if (_layout->channel_count() == 6) {
		for (int k = 0; k < RK_AUX_CHANNELS; ++k)
			std::memcpy(aux[k], spk[k], sizeof(float) * _frame);
		return;
	}
	const float s = _surround_level, t = _top_level;
	for (uint32_t i = 0; i < _frame; ++i) {
		aux[0][i] = spk[0][i] + t * spk[8][i];
		aux[1][i] = spk[1][i] + t * spk[9][i];
		aux[2][i] = spk[2][i];
		aux[3][i] = spk[3][i];
		aux[4][i] = s * (spk[4][i] + spk[6][i]) + t * spk[10][i];
		aux[5][i] = s * (spk[5][i] + spk[7][i]) + t * spk[11][i];
	}
}

void Renderer::process(uint64_t block_pos, const float* const* in, const kit_event* events, uint32_t event_count,
                       float* const* spk, float* const* hp, float* const* aux)
{
	if (_generation != _config.generation)
		follow_config();
	// Thread the block's records onto their channels, in time order.
	for (int c = 0; c < RK_MAX_INPUTS; ++c)
		_channels[c].first_event = _channels[c].last_event = -1;
	event_count = std::min<uint32_t>(event_count, MAX_BLOCK_EVENTS);
	for (uint32_t e = 0; e < event_count; ++e) {
		const kit_event& ev = events[e];
		if (ev.channel >= RK_MAX_INPUTS || _channels[ev.channel].type != KIT_CHANNEL_OBJECT)
			continue;
		const uint64_t t = ev.time;
		_event_offset[e] = t <= block_pos ? 0 : (uint32_t)std::min<uint64_t>(t - block_pos, _frame);
		_event_next[e] = -1;
		Channel& ch = _channels[ev.channel];
		if (ch.last_event < 0)
			ch.first_event = (int)e;
		else
			_event_next[ch.last_event] = (int)e;
		ch.last_event = (int)e;
	}
	_in = in;
	_events = events;
	if (_pool)
		_pool->run(&Renderer::share_job, this);
	else
		render_share(0);

	// The shares' sums are the outputs.
	auto gather = [this](float* dst, auto share_buffer) {
		std::memcpy(dst, share_buffer(0), sizeof(float) * _frame);
		for (int s = 1; s < _share_count; ++s) {
			const float* src = share_buffer(s);
			for (uint32_t i = 0; i < _frame; ++i)
				dst[i] += src[i];
		}
	};
	for (int k = 0; k < _layout->channel_count(); ++k)
		gather(spk[k], [&](int s) { return _shares[s].spk[k]; });
	for (int k = 0; k < RK_HEADPHONE_CHANNELS; ++k)
		gather(hp[k], [&](int s) { return _shares[s].hp[k]; });
	fold_down(spk, aux);
}

} // namespace objrender

#include <algorithm>
#include <chrono>
#include <cmath>

#include "velmor/media/audioregion.h"
#include "velmor/media/auditioner.h"
#include "velmor/plugins/plugin_info.h"
#include "velmor/mixer/io.h"
#include "velmor/backend/port.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

using namespace VELMOR;

namespace {
const int64_t no_seek = -1;
}

Auditioner::Auditioner (Session& s)
	: _session (s)
	, _quit (false)
	, _read_pos (0)
	, _active (false)
	, _all_read (false)
	, _finished (false)
	, _pending_seek (no_seek)
	, _play_pos (0)
	, _length (0)
	, _nchans (0)
{
	_thread = std::thread (&Auditioner::thread_main, this);
}

Auditioner::~Auditioner ()
{
	{
		std::lock_guard<std::mutex> lm (_lock);
		_quit = true;
		_active = false;
	}
	_cond.notify_all ();
	if (_thread.joinable ()) {
		_thread.join ();
	}
}

std::shared_ptr<Region>
Auditioner::region () const
{
	std::lock_guard<std::mutex> lm (const_cast<std::mutex&> (_lock));
	return _region;
}

bool
Auditioner::audition_region (std::shared_ptr<Region> r)
{
	std::shared_ptr<AudioRegion> ar = std::dynamic_pointer_cast<AudioRegion> (r);
	if (!ar || ar->n_channels () == 0 || ar->length_samples () <= 0) {
		cancel_audition ();
		return false;
	}
	bool was_active;
	{
		std::lock_guard<std::mutex> lm (_lock);
		was_active = _active.exchange (false);
		_region = ar;
		const uint32_t n = ar->n_channels ();
		/* two seconds ahead at the session's rate */
		const size_t sz = (size_t) std::max<samplecnt_t> (8192, _session.sample_rate () * 2);
		if (_rings.size () != n || (!_rings.empty () && _rings[0]->bufsize () < sz)) {
			_rings.clear ();
			for (uint32_t c = 0; c < n; ++c) {
				_rings.emplace_back (new ZELT::RingBuffer<Sample> (sz));
			}
		} else {
			for (auto& rb : _rings) {
				rb->reset ();
			}
		}
		_nchans = n;
		_read_pos = 0;
		_play_pos = 0;
		_length = ar->length_samples ();
		_pending_seek = no_seek;
		_all_read = false;
		_finished = false;
		fill ();
		_active = true;
	}
	if (was_active) {
		_session.AuditionActive (false);
	}
	_session.AuditionActive (true);
	_cond.notify_all ();
	return true;
}

void
Auditioner::cancel_audition ()
{
	bool was_active;
	{
		std::lock_guard<std::mutex> lm (_lock);
		was_active = _active.exchange (false);
		stop_locked ();
	}
	if (was_active) {
		_session.AuditionActive (false);
	}
}

void
Auditioner::stop_locked ()
{
	_region.reset ();
	for (auto& rb : _rings) {
		rb->reset ();
	}
	_all_read = false;
	_finished = false;
	_pending_seek = no_seek;
}

void
Auditioner::seek_to_percent (float percent)
{
	if (!std::isfinite (percent)) {
		return;
	}
	percent = std::max (0.f, std::min (100.f, percent));
	seek_to_sample ((samplepos_t) llrint (_length.load () * (percent / 100.0)));
}

void
Auditioner::seek_to_sample (samplepos_t off)
{
	if (!_active.load ()) {
		return;
	}
	_pending_seek = std::max<samplepos_t> (0, std::min<samplepos_t> (off, _length.load ()));
	_cond.notify_all ();
}

/* with the lock held: reads ahead while the rings have room */
void
Auditioner::fill ()
{
	if (!_region) {
		return;
	}
	const samplecnt_t len = _region->length_samples ();
	const uint32_t n = (uint32_t) _rings.size ();
	while (_read_pos < len) {
		size_t space = _rings[0]->write_space ();
		for (uint32_t c = 1; c < n; ++c) {
			space = std::min (space, _rings[c]->write_space ());
		}
		const samplecnt_t cnt = std::min<samplecnt_t> ({ (samplecnt_t) space, len - _read_pos, (samplecnt_t) 16384 });
		if (cnt < 1024 && cnt < len - _read_pos) {
			break;
		}
		if (cnt <= 0) {
			break;
		}
		_buf.resize (cnt);
		for (uint32_t c = 0; c < n; ++c) {
			std::fill (_buf.begin (), _buf.end (), 0.f);
			_region->read (_buf.data (), _read_pos, cnt, c);
			_rings[c]->write (_buf.data (), cnt);
		}
		_read_pos += cnt;
	}
	if (_read_pos >= len) {
		_all_read = true;
	}
}

void
Auditioner::thread_main ()
{
	auto last_progress = std::chrono::steady_clock::now ();
	std::unique_lock<std::mutex> lm (_lock);
	while (!_quit) {
		_cond.wait_for (lm, std::chrono::milliseconds (10));
		if (_quit) {
			break;
		}
		if (!_active.load ()) {
			continue;
		}
		const int64_t seek = _pending_seek.exchange (no_seek);
		if (seek != no_seek) {
			for (auto& rb : _rings) {
				rb->reset ();
			}
			_read_pos = seek;
			_play_pos = seek;
			_all_read = false;
			_finished = false;
		}
		if (_finished.load ()) {
			/* the process thread played the last sample */
			_active = false;
			stop_locked ();
			lm.unlock ();
			AuditionProgress (_length.load (), _length.load ());
			_session.AuditionActive (false);
			lm.lock ();
			continue;
		}
		fill ();
		const auto now = std::chrono::steady_clock::now ();
		if (now - last_progress > std::chrono::milliseconds (100)) {
			last_progress = now;
			const samplecnt_t pos = _play_pos.load ();
			const samplecnt_t len = _length.load ();
			lm.unlock ();
			AuditionProgress (pos, len);
			lm.lock ();
		}
	}
}

void
Auditioner::process (pframes_t nframes)
{
	if (!_active.load () || _pending_seek.load () != no_seek) {
		return;
	}
	std::unique_lock<std::mutex> lm (_lock, std::try_to_lock);
	if (!lm.owns_lock () || _rings.empty () || _finished.load ()) {
		return;
	}
	std::shared_ptr<Route> master = _session.master_out ();
	std::shared_ptr<IO> out = master ? master->output () : std::shared_ptr<IO> ();
	const uint32_t nports = out ? out->n_ports ().n_audio () : 0;
	const uint32_t n = (uint32_t) _rings.size ();
	size_t avail = _rings[0]->read_space ();
	for (uint32_t c = 1; c < n; ++c) {
		avail = std::min (avail, _rings[c]->read_space ());
	}
	const size_t cnt = std::min<size_t> (avail, nframes);
	if (cnt == 0) {
		if (_all_read.load ()) {
			_finished = true;
		}
		return;
	}
	Sample tmp[1024];
	for (uint32_t c = 0; c < n; ++c) {
		size_t done = 0;
		while (done < cnt) {
			const size_t k = std::min<size_t> (1024, cnt - done);
			_rings[c]->read (tmp, k);
			/* a mono region feeds every output; otherwise channel c goes to output c */
			for (uint32_t p = 0; p < nports; ++p) {
				if (n != 1 && p != c) {
					continue;
				}
				std::shared_ptr<AudioPort> port = out->audio (p);
				if (!port) {
					continue;
				}
				Sample* d = port->get_audio_buffer (nframes).data ();
				for (size_t i = 0; i < k; ++i) {
					d[done + i] += tmp[i];
				}
			}
			done += k;
		}
	}
	_play_pos += (samplepos_t) cnt;
	if (_all_read.load () && cnt < nframes) {
		_finished = true;
	}
}

bool
Auditioner::patch_change_set (uint8_t channel) const
{
	std::lock_guard<std::mutex> lm (_patch_lock);
	return channel < 16 && _patches[channel].set;
}

Auditioner::PatchChange
Auditioner::patch_change (uint8_t channel) const
{
	std::lock_guard<std::mutex> lm (_patch_lock);
	if (channel > 15 || !_patches[channel].set) {
		return PatchChange (Temporal::Beats (), channel & 0x0f);
	}
	return PatchChange (Temporal::Beats (), channel, _patches[channel].program, _patches[channel].bank);
}

void
Auditioner::set_patch_change (PatchChange const& pc)
{
	std::lock_guard<std::mutex> lm (_patch_lock);
	Patch& p = _patches[pc.channel () & 0x0f];
	p.set = true;
	p.program = pc.program () & 0x7f;
	p.bank = pc.bank ();
}

void
Auditioner::unset_patch_change (uint8_t channel)
{
	if (channel > 15) {
		return;
	}
	std::lock_guard<std::mutex> lm (_patch_lock);
	_patches[channel] = Patch ();
}

void
Auditioner::set_audition_synth_info (std::shared_ptr<PluginInfo> pi)
{
	std::lock_guard<std::mutex> lm (_patch_lock);
	_synth_info = pi;
}

std::shared_ptr<PluginInfo>
Auditioner::audition_synth_info () const
{
	std::lock_guard<std::mutex> lm (_patch_lock);
	return _synth_info;
}

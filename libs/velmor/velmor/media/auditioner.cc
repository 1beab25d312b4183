/*
 * Plays one region outside the timeline. A start on the GUI thread stops what runs, collects the
 * material under _lock, fills the rings once and only then sets _active. From there the reader
 * thread keeps one ring per channel filled, from the audio region or from an instrument fed with
 * MIDI events, and also carries out seeks and the end of the audition. The process thread only
 * tries _lock, mixes the rings into its own buffers, applies gain and meter and adds the result to
 * the output ports. Requests and states cross between the threads as atomics, and session signals
 * are emitted with _lock released.
 */
#include <algorithm>
#include <chrono>
#include <cmath>

#include "zelt/transmitter.h"

#include "velmor/backend/audioengine.h"
#include "velmor/backend/port.h"
#include "velmor/control/controls.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/auditioner.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/mixer/amp.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/meter.h"
#include "velmor/mixer/route.h"
#include "velmor/plugins/plugin.h"
#include "velmor/plugins/plugin_info.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/session/session.h"

using namespace VELMOR;

namespace {
// Outside the range of real requests: seek_to_sample clamps to 0 or more, so -1 can stand for no
// request.
const int64_t no_seek = -1;
/* the largest cycle the process thread meters and mixes at once */
const size_t max_cycle = 8192;
/* the instrument's block in the reader */
const samplecnt_t synth_block = 512;
/* what an instrument may ring on after the region's last note */
const double max_tail_seconds = 2.0;

/* the master's audio outputs; a pair while there is no master yet */
uint32_t
master_ports (Session& s)
{
	std::shared_ptr<Route> master = s.master_out ();
	std::shared_ptr<IO> out = master ? master->output () : std::shared_ptr<IO> ();
	// A master without audio outputs counts like no master, so callers get at least 1 and never
	// divide or index by zero ports.
	const uint32_t n = out ? out->n_ports ().n_audio () : 0;
	return n > 0 ? n : 2;
}
} // namespace

Auditioner::Auditioner (Session& s)
	: _session (s)
	, _quit (false)
	, _read_pos (0)
	, _midi (false)
	, _next_event (0)
	, _notes_off_pending (false)
	, _midi_in (16384)
	, _midi_out (4096)
	, _out_ports (0)
	, _active (false)
	, _all_read (false)
	, _finished (false)
	, _pending_seek (no_seek)
	, _play_pos (0)
	, _length (0)
	, _nchans (0)
{
	// The order matters: the amp takes the gain control, configure_output sets up both amp and
	// meter, and the thread starts last because it uses the members at once.
	_gain_control.reset (new GainControl (s, Noktal::Parameter (GainAutomation)));
	_amp.reset (new Amp (s, "Fader", _gain_control, false));
	_meter.reset (new PeakMeter (s, "Audition Meter"));
	_amp->activate ();
	_meter->activate ();
	configure_output (master_ports (s));
	make_output ();
	_thread = std::thread (&Auditioner::thread_main, this);
}

/* before the threads run */
void
Auditioner::make_output ()
{
	/* the outputs that come with the first audition are no change of the
	 * user's: a saved session stays saved */
	const bool was_clean = !_session.dirty ();
	const uint32_t n = master_ports (_session);
	try {
		_output.reset (new IO (_session, "Auditioner", IO::Output, DataType::AUDIO));
		_output->ensure_io (ChanCount (DataType::AUDIO, n), false, this);
	} catch (std::exception const& e) {
		// Without outputs _output stays empty. process() allows for that: it still drains the
		// rings and runs the meter, and just has no ports to write to.
		ZELT::warning << "The auditioner has no outputs: " << e.what () << ZELT::endmsg;
		_output.reset ();
		if (was_clean) {
			_session.set_clean ();
		}
		return;
	}
	/* heard where the master is heard; without a master (or where it goes
	 * nowhere), on the first physical outputs */
	std::shared_ptr<Route> master = _session.master_out ();
	std::shared_ptr<IO> mo = master ? master->output () : std::shared_ptr<IO> ();
	std::vector<std::string> physical;
	_session.engine ().get_physical_outputs (DataType::AUDIO, physical);
	for (uint32_t i = 0; i < n; ++i) {
		std::shared_ptr<AudioPort> port = _output->audio (i);
		if (!port) {
			continue;
		}
		std::vector<std::string> to;
		// Output i copies every connection of master output i. Only when there are none does it
		// take physical output i, so outputs beyond the physical ones stay unconnected.
		if (std::shared_ptr<AudioPort> mp = mo ? mo->audio (i) : std::shared_ptr<AudioPort> ()) {
			mp->get_connections (to);
		}
		if (to.empty () && i < physical.size ()) {
			to.push_back (physical[i]);
		}
		for (std::string const& c : to) {
			port->connect (c);
		}
	}
	if (was_clean) {
		_session.set_clean ();
	}
}

/* lock held, or before the threads run */
void
Auditioner::configure_output (uint32_t nports)
{
	// Called at every start, so it returns early when nothing changed. The buffers get max_cycle
	// samples here, which lets process() work without allocating.
	if (nports == _out_ports && _out_bufs.available ().n_audio () >= nports) {
		return;
	}
	_out_ports = nports;
	const ChanCount c (DataType::AUDIO, nports);
	_out_bufs.ensure_buffers (c, max_cycle);
	_out_bufs.set_count (c);
	_amp->configure_io (c, c);
	_meter->configure_io (c, c);
}

Auditioner::~Auditioner ()
{
	{
		// _quit is set under the lock so that the reader cannot check it and then miss the
		// wake-up. The lock must be free again before join(), since the reader needs it to leave
		// its wait.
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
	// Waits while the reader fills the rings or renders, so this is not for the process thread.
	std::lock_guard<std::mutex> lm (const_cast<std::mutex&> (_lock));
	return _region;
}

bool
Auditioner::audition_region (std::shared_ptr<Region> r)
{
	std::shared_ptr<AudioRegion> ar = std::dynamic_pointer_cast<AudioRegion> (r);
	std::shared_ptr<MidiRegion> mr = std::dynamic_pointer_cast<MidiRegion> (r);
	std::shared_ptr<Plugin> synth;
	if (mr && mr->length_samples () > 0) {
		// Done before _lock is taken: load_synth locks it itself, and the mutex is not recursive.
		// Loading a plug-in also takes time in which the process thread could not play.
		synth = load_synth (audition_synth_info ());
		if (!synth || synth->output_streams ().n_audio () == 0) {
			ZELT::warning << "the MIDI cannot be heard: no instrument could be made for it" << ZELT::endmsg;
			cancel_audition ();
			return false;
		}
	} else if (!ar || ar->n_channels () == 0 || ar->length_samples () <= 0) {
		cancel_audition ();
		return false;
	}
	bool was_active;
	{
		std::lock_guard<std::mutex> lm (_lock);
		// With the lock held and _active off, neither the reader nor the process thread touches
		// the rings while they are rebuilt. The old value tells whether an end has to be reported
		// below.
		was_active = _active.exchange (false);
		_region = r;
		_audio_region = ar;
		_midi = (bool) mr;
		samplecnt_t length;
		uint32_t n;
		if (_midi) {
			// Needed although load_synth may have stored it: while another MIDI audition plays,
			// load_synth leaves _synth as it is.
			_synth = synth;
			collect_midi (*mr);
			n = synth->output_streams ().n_audio ();
			_synth_in.assign (synth->input_streams ().n_audio (), std::vector<float> (synth_block, 0.f));
			_synth_out.assign (n, std::vector<float> (synth_block, 0.f));
			// At 48000 Hz the tail is at most 96000 samples, however long a ring-out the plug-in
			// reports. The max below drops a negative one.
			const samplecnt_t tail = std::min<samplecnt_t> (synth->signal_tailtime (), (samplecnt_t) (max_tail_seconds * _session.sample_rate ()));
			length = mr->length_samples () + std::max<samplecnt_t> (0, tail);
			/* what an earlier audition left sounding ends first */
			_notes_off_pending = true;
		} else {
			n = ar->n_channels ();
			length = ar->length_samples ();
		}
		configure_output (master_ports (_session));
		/* two seconds ahead at the session's rate */
		const size_t sz = (size_t) std::max<samplecnt_t> (8192, _session.sample_rate () * 2);
		// At 48000 Hz each ring holds 96000 samples. Rings are kept when their number fits and
		// they are large enough, and then only emptied.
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
		_length = length;
		_pending_seek = no_seek;
		_all_read = false;
		_finished = false;
		// Filled before _active is set, so the first cycle that sees the audition already finds
		// samples.
		fill ();
		_active = true;
	}
	// Emitted after the lock is released: a handler may call region() or cancel_audition(), which
	// take it. The end of the old audition is reported before the start of the new one.
	if (was_active) {
		_session.AuditionActive (false);
	}
	_session.AuditionActive (true);
	_cond.notify_all ();
	// Also true while no insert was ever asked for, so a listener that has no window yet is told
	// as well.
	if (_midi && (!_synth_insert || _synth_insert->plugin () != synth)) {
		SynthChanged (); /* EMIT SIGNAL */
	}
	return true;
}

std::shared_ptr<PluginInsert>
Auditioner::synth_insert ()
{
	std::shared_ptr<Plugin> p = synth ();
	// Compares the instrument itself, so repeated calls give the same insert until an audition
	// brings another plug-in instance.
	if (_synth_insert && _synth_insert->plugin () == p) {
		return _synth_insert;
	}
	std::shared_ptr<PluginInsert> old = _synth_insert;
	_synth_insert.reset ();
	if (p) {
		_synth_insert.reset (new PluginInsert (_session, p));
		_synth_insert->set_name (p->name ());
	}
	if (old) {
		/* a window on the instrument before goes with it */
		old->drop_references ();
	}
	return _synth_insert;
}

void
Auditioner::idle_synth_update ()
{
	// Held for the whole run: the reader must not run the same instrument at the same time. A
	// process cycle falling into it is silent.
	std::lock_guard<std::mutex> lm (_lock);
	if (_active.load () || !_synth) {
		return;
	}
	const uint32_t n_in = _synth->input_streams ().n_audio ();
	const uint32_t n_out = _synth->output_streams ().n_audio ();
	const uint32_t n_midi_in = _synth->input_streams ().n_midi ();
	const uint32_t n_midi_out = _synth->output_streams ().n_midi ();
	// At least one entry each, so the pointer arrays are not empty for an instrument without audio
	// inputs.
	std::vector<std::vector<float>> in (std::max<uint32_t> (1, n_in), std::vector<float> (synth_block, 0.f));
	std::vector<std::vector<float>> out (std::max<uint32_t> (1, n_out), std::vector<float> (synth_block, 0.f));
	std::vector<float*> ins, outs;
	for (auto& v : in) {
		ins.push_back (v.data ());
	}
	for (auto& v : out) {
		outs.push_back (v.data ());
	}
	_midi_in.clear ();
	_midi_out.clear ();
	std::vector<MidiBuffer*> midi_ins (std::max<uint32_t> (1, n_midi_in), n_midi_in ? &_midi_in : nullptr);
	std::vector<MidiBuffer*> midi_outs (std::max<uint32_t> (1, n_midi_out), n_midi_out ? &_midi_out : nullptr);
	PluginCycle cyc;
	cyc.start = 0;
	cyc.end = synth_block;
	cyc.speed = 0.0;
	_synth->run_pins (cyc, ins.data (), outs.data (), midi_ins.data (), midi_outs.data (), (pframes_t) synth_block);
	// Whatever the instrument sent out is dropped, so the reader finds both buffers empty.
	_midi_in.clear ();
	_midi_out.clear ();
	++_idle_updates;
}

std::shared_ptr<Plugin>
Auditioner::load_synth (std::shared_ptr<PluginInfo> info)
{
	if (!info) {
		PluginManager& pm = PluginManager::instance ();
		// LV2 plug-ins come before LADSPA ones, and the first instrument not hidden by the user
		// wins.
		PluginInfoList all = pm.lv2_plugin_info ();
		PluginInfoList ladspa = pm.ladspa_plugin_info ();
		all.splice (all.end (), ladspa);
		for (auto const& pi : all) {
			if (pi && pi->is_instrument () && pm.get_status (pi) != PluginManager::Hidden) {
				info = pi;
				break;
			}
		}
	}
	if (!info) {
		return std::shared_ptr<Plugin> ();
	}
	{
		std::lock_guard<std::mutex> lm (_lock);
		// Compared by type and id, not by pointer: another PluginInfo for the same plug-in keeps
		// the running instance with its parameter settings.
		if (_synth && _synth_loaded_for && _synth_loaded_for->type == info->type && _synth_loaded_for->unique_id == info->unique_id) {
			return _synth;
		}
	}
	std::shared_ptr<Plugin> p = info->load (_session);
	if (!p) {
		return p;
	}
	// Set before activation. Both places that run the instrument keep to blocks of at most
	// synth_block samples.
	p->set_block_size ((pframes_t) synth_block);
	p->activate ();
	{
		std::lock_guard<std::mutex> lm (_lock);
		/* the instrument an audition still plays goes when that one ends */
		if (!_midi || !_active.load ()) {
			_synth = p;
		}
		_synth_loaded_for = info;
	}
	return p;
}

std::shared_ptr<Plugin>
Auditioner::synth () const
{
	std::lock_guard<std::mutex> lm (const_cast<std::mutex&> (_lock));
	return _synth;
}

void
Auditioner::collect_midi (MidiRegion const& mr)
{
	// Called with _lock held, and takes _patch_lock further down. Code holding _patch_lock must
	// therefore never ask for _lock, or the two could wait for each other.
	_events.clear ();
	_chase.clear ();
	_next_event = 0;
	std::shared_ptr<MidiModel> m = mr.model ();
	if (!m) {
		return;
	}
	const samplepos_t rs = mr.position_sample ();
	const samplecnt_t len = mr.length_samples ();
	struct Ev {
		MidiEvent e;
		// A note ending at sample 1000 and the same key starting at 1000: the off is sent first,
		// so it ends the old note and not the new one.
		int order; /* offs before programs before ons at one time */
	};
	std::vector<Ev> evs;
	auto add = [&] (samplepos_t t, int order, std::initializer_list<uint8_t> bytes) {
		Ev ev;
		ev.e.time = t;
		ev.e.size = (uint8_t) bytes.size ();
		std::copy (bytes.begin (), bytes.end (), ev.e.bytes);
		ev.order = order;
		evs.push_back (ev);
	};
	auto lm = m->read_lock ();
	for (auto const& n : m->notes ()) {
		const samplepos_t on = mr.source_beats_to_absolute_time (n->time ()).samples () - rs;
		// Only notes that start inside the region are heard; one that began earlier and reaches
		// into it is left out entirely.
		if (on < 0 || on >= len) {
			continue;
		}
		/* a note held past the region's end ends on its last sample */
		const samplepos_t off = std::max (on, std::min<samplepos_t> (len - 1, mr.source_beats_to_absolute_time (n->end_time ()).samples () - rs));
		const uint8_t ch = n->channel () & 0xf;
		// The velocity is at least 1, because a MIDI note-on with velocity 0 means note-off.
		add (on, 2, { (uint8_t) (0x90 | ch), (uint8_t) (n->note () & 0x7f), (uint8_t) std::max<uint8_t> (1, n->velocity () & 0x7f) });
		add (off, 0, { (uint8_t) (0x80 | ch), (uint8_t) (n->note () & 0x7f), (uint8_t) (n->off_velocity () & 0x7f) });
	}
	for (auto const& p : m->patch_changes ()) {
		const samplepos_t t = mr.source_beats_to_absolute_time (p->time ()).samples () - rs;
		if (t < 0 || t >= len) {
			continue;
		}
		const uint8_t ch = p->channel () & 0xf;
		// A negative bank means none was given. Otherwise the bank bytes go before the program
		// change, which uses the bank last received.
		if (p->bank () >= 0) {
			add (t, 1, { (uint8_t) (0xb0 | ch), 0x00, (uint8_t) (p->bank_msb () & 0x7f) });
			add (t, 1, { (uint8_t) (0xb0 | ch), 0x20, (uint8_t) (p->bank_lsb () & 0x7f) });
		}
		add (t, 1, { (uint8_t) (0xc0 | ch), (uint8_t) (p->program () & 0x7f) });
	}
	// Stable, since both bank messages and their program change share time and order and must stay
	// in the sequence they were added.
	std::stable_sort (evs.begin (), evs.end (), [] (Ev const& a, Ev const& b) { return a.e.time != b.e.time ? a.e.time < b.e.time : a.order < b.order; });
	/* the programs chosen for the preview come first, where the file has none */
	std::vector<MidiEvent> head;
	{
		std::lock_guard<std::mutex> pl (_patch_lock);
		for (uint8_t ch = 0; ch < 16; ++ch) {
			if (!_patches[ch].set) {
				continue;
			}
			if (_patches[ch].bank >= 0) {
				// The bank is split into two 7-bit halves: bank 300 gives 300 >> 7 = 2 and 300 &
				// 0x7f = 44, and 2 * 128 + 44 is 300 again.
				head.push_back (MidiEvent { 0, 3, { (uint8_t) (0xb0 | ch), 0x00, (uint8_t) ((_patches[ch].bank >> 7) & 0x7f) } });
				head.push_back (MidiEvent { 0, 3, { (uint8_t) (0xb0 | ch), 0x20, (uint8_t) (_patches[ch].bank & 0x7f) } });
			}
			head.push_back (MidiEvent { 0, 2, { (uint8_t) (0xc0 | ch), _patches[ch].program, 0 } });
		}
	}
	_events.reserve (head.size () + evs.size ());
	// Placed ahead of the region's events, so a program change in the region, even at time 0,
	// comes later and replaces the preview's choice.
	_events.insert (_events.end (), head.begin (), head.end ());
	for (auto const& e : evs) {
		_events.push_back (e.e);
	}
}

/* reader, lock held: the instrument over [_read_pos, _read_pos + cnt) into the rings */
void
Auditioner::render_midi (samplecnt_t cnt)
{
	const uint32_t n_in = (uint32_t) _synth_in.size ();
	const uint32_t n_out = (uint32_t) _synth_out.size ();
	const uint32_t n_midi_in = _synth->input_streams ().n_midi ();
	const uint32_t n_midi_out = _synth->output_streams ().n_midi ();
	std::vector<float*> ins (std::max<uint32_t> (1, n_in));
	std::vector<float*> outs (std::max<uint32_t> (1, n_out));
	std::vector<MidiBuffer*> midi_ins (std::max<uint32_t> (1, n_midi_in), nullptr);
	std::vector<MidiBuffer*> midi_outs (std::max<uint32_t> (1, n_midi_out), nullptr);
	for (uint32_t i = 0; i < n_in; ++i) {
		ins[i] = _synth_in[i].data ();
	}
	for (uint32_t i = 0; i < n_out; ++i) {
		outs[i] = _synth_out[i].data ();
	}
	if (n_midi_in > 0) {
		// Only the first MIDI input gets the events; further ones stay null. All MIDI outputs
		// share one buffer, which is cleared per block and never read.
		midi_ins[0] = &_midi_in;
	}
	for (uint32_t i = 0; i < n_midi_out; ++i) {
		midi_outs[i] = &_midi_out;
	}
	samplecnt_t done = 0;
	while (done < cnt) {
		// Cut into instrument blocks: 1300 samples run as 512, 512 and 276. _read_pos stays put
		// meanwhile; fill() advances it by the whole count afterwards.
		const samplecnt_t k = std::min<samplecnt_t> (synth_block, cnt - done);
		const samplepos_t start = _read_pos + done;
		_midi_in.clear ();
		_midi_out.clear ();
		if (_notes_off_pending) {
			/* after a start or a seek: nothing of before goes on sounding,
			 * whether or not the instrument knows "all notes off" */
			for (uint8_t ch = 0; ch < 16; ++ch) {
				for (uint8_t note = 0; note < 128; ++note) {
					if (_sounding[ch][note]) {
						const uint8_t off[3] = { (uint8_t) (0x80 | ch), note, 0 };
						_midi_in.push_back (0, 3, off);
						_sounding[ch][note] = false;
					}
				}
				const uint8_t sustain_off[3] = { (uint8_t) (0xb0 | ch), 64, 0 };
				const uint8_t all_off[3] = { (uint8_t) (0xb0 | ch), 123, 0 };
				_midi_in.push_back (0, 3, sustain_off);
				_midi_in.push_back (0, 3, all_off);
			}
			_notes_off_pending = false;
			// The chased programs follow the note-offs at offset 0 and precede the block's own
			// events, so its first notes already sound with the right program.
			for (MidiEvent const& e : _chase) {
				_midi_in.push_back (0, e.size, e.bytes);
			}
			_chase.clear ();
		}
		// The end is exclusive. In a block of 512 from 1024, an event at 1100 goes in at offset
		// 76, while one at 1536 waits for the next block and offset 0.
		while (_next_event < _events.size () && _events[_next_event].time < start + k) {
			MidiEvent const& e = _events[_next_event];
			// An event left over from a full buffer now lies before this block; it is sent at
			// offset 0 instead of a negative one.
			const uint32_t at = (uint32_t) std::max<samplepos_t> (0, e.time - start);
			if (!_midi_in.push_back (at, e.size, e.bytes)) {
				break; /* the rest in the next block */
			}
			const uint8_t st = e.bytes[0] & 0xf0;
			// Keeps _sounding in step with what the instrument was really given, which is what the
			// note-offs after a seek or a new start rely on.
			if (st == 0x90 && e.bytes[2] > 0) {
				_sounding[e.bytes[0] & 0xf][e.bytes[1] & 0x7f] = true;
			} else if (st == 0x80 || st == 0x90) {
				_sounding[e.bytes[0] & 0xf][e.bytes[1] & 0x7f] = false;
			}
			++_next_event;
		}
		for (auto& v : _synth_in) {
			std::fill (v.begin (), v.end (), 0.f);
		}
		PluginCycle cyc;
		cyc.start = start;
		cyc.end = start + k;
		cyc.speed = 1.0;
		if (!_synth->run_pins (cyc, ins.data (), outs.data (), midi_ins.data (), midi_outs.data (), (pframes_t) k)) {
			// A failed run counts as silence. The rings still get k samples, so channels and
			// position stay in step.
			for (auto& v : _synth_out) {
				std::fill (v.begin (), v.begin () + k, 0.f);
			}
		}
		for (uint32_t c = 0; c < n_out; ++c) {
			_rings[c]->write (_synth_out[c].data (), (size_t) k);
		}
		done += k;
	}
}
void
Auditioner::cancel_audition ()
{
	bool was_active;
	{
		std::lock_guard<std::mutex> lm (_lock);
		// The signal is sent only if an audition was running, so repeated calls report one end.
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
	// Needs _lock and leaves _active to the caller. The instrument and _sounding are kept on
	// purpose: the window may still show the instrument, and the next start must end the notes it
	// still holds.
	_region.reset ();
	_audio_region.reset ();
	_events.clear ();
	_chase.clear ();
	_next_event = 0;
	_notes_off_pending = true;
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
	// With a length of 96000, 25 percent gives sample 24000. For MIDI the length includes the
	// tail, so 100 percent is the end of the ring-out.
	seek_to_sample ((samplepos_t) llrint (_length.load () * (percent / 100.0)));
}

void
Auditioner::seek_to_sample (samplepos_t off)
{
	if (!_active.load ()) {
		return;
	}
	// Only leaves a request for the reader; a later one replaces it if not yet taken. process()
	// stays silent until it is picked up, so no old samples are heard after the seek.
	_pending_seek = std::max<samplepos_t> (0, std::min<samplepos_t> (off, _length.load ()));
	_cond.notify_all ();
}

/* with the lock held: reads ahead while the rings have room */
void
Auditioner::fill ()
{
	if (!_region || _rings.empty ()) {
		return;
	}
	const samplecnt_t len = _length.load ();
	const uint32_t n = (uint32_t) _rings.size ();
	while (_read_pos < len) {
		// The fullest ring sets the amount, so each channel gets the same count and the rings
		// never drift apart.
		size_t space = _rings[0]->write_space ();
		for (uint32_t c = 1; c < n; ++c) {
			space = std::min (space, _rings[c]->write_space ());
		}
		const samplecnt_t cnt = std::min<samplecnt_t> ({ (samplecnt_t) space, len - _read_pos, (samplecnt_t) 16384 });
		// Avoids many tiny reads: with room for 500 samples and 40000 to go it waits for more
		// room, but the last 500 samples of the region are read at once.
		if (cnt < 1024 && cnt < len - _read_pos) {
			break;
		}
		if (cnt <= 0) {
			break;
		}
		if (_midi) {
			if (!_synth) {
				break;
			}
			render_midi (cnt);
		} else {
			_buf.resize (cnt);
			for (uint32_t c = 0; c < n; ++c) {
				// Cleared for each channel, so what the region does not write plays as silence and
				// not as the previous channel's samples.
				std::fill (_buf.begin (), _buf.end (), 0.f);
				_audio_region->read (_buf.data (), _read_pos, cnt, c);
				_rings[c]->write (_buf.data (), cnt);
			}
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
		// The lock is free only during this wait and around the signals below. The timeout is
		// needed because the process thread never notifies: drained rings and _finished are
		// noticed within about 10 ms.
		_cond.wait_for (lm, std::chrono::milliseconds (10));
		if (_quit) {
			break;
		}
		if (!_active.load ()) {
			continue;
		}
		// Taken and cleared in one step, so a request arriving during the work below is kept for
		// the next round. Being looked at before _finished, a seek at the very end resumes
		// playing.
		const int64_t seek = _pending_seek.exchange (no_seek);
		if (seek != no_seek) {
			for (auto& rb : _rings) {
				rb->reset ();
			}
			_read_pos = seek;
			_play_pos = seek;
			if (_midi) {
				/* the notes from there on; the programs before it still hold */
				_chase.clear ();
				_next_event = 0;
				while (_next_event < _events.size () && _events[_next_event].time < seek) {
					const uint8_t st = _events[_next_event].bytes[0] & 0xf0;
					// Seeking to 48000 re-sends a program set at 0, but a note held from 40000 to
					// 50000 is not struck again.
					if (st != 0x80 && st != 0x90) {
						_chase.push_back (_events[_next_event]);
					}
					++_next_event;
				}
				_notes_off_pending = true;
			}
			_all_read = false;
			_finished = false;
		}
		if (_finished.load ()) {
			/* the process thread played the last sample */
			_active = false;
			stop_locked ();
			// Unlocked while emitting, so that handlers may start or cancel an audition, which
			// takes the lock.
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
			// Copied before unlocking, so position and length belong to the same audition.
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
	/* silent while nothing is heard (nor while the reader holds the lock) */
	if (_output) {
		// Done before anything can return early, so each such path leaves silence in the ports.
		// The mix is later added on top.
		_output->silence (nframes);
	}
	// Never waits, as the audio cycle must not hang on disk reads or a plug-in. A missed cycle
	// takes nothing from the rings, so playback goes on where it stopped.
	std::unique_lock<std::mutex> lm (_lock, std::try_to_lock);
	if (!lm.owns_lock ()) {
		return;
	}
	// The buffers hold max_cycle samples; in a longer cycle the rest stays silent.
	const pframes_t len = (pframes_t) std::min<size_t> (nframes, max_cycle);
	const uint32_t nbufs = _out_ports;
	_out_bufs.set_count (ChanCount (DataType::AUDIO, nbufs));
	_out_bufs.silence (len);
	const bool playing = _active.load () && _pending_seek.load () == no_seek && !_rings.empty () && !_finished.load ();
	if (!playing) {
		/* the meter falls back while nothing is heard; the gain follows its
		 * control, so that an audition starts at the gain set */
		_amp->run (_out_bufs, 0, 0, 0.0, len, false);
		_meter->run (_out_bufs, 0, 0, 0.0, len, false);
		return;
	}
	std::shared_ptr<IO> const& out = _output;
	const uint32_t nports = out ? std::min (out->n_ports ().n_audio (), nbufs) : 0;
	const uint32_t n = (uint32_t) _rings.size ();
	size_t avail = _rings[0]->read_space ();
	for (uint32_t c = 1; c < n; ++c) {
		avail = std::min (avail, _rings[c]->read_space ());
	}
	const size_t cnt = std::min<size_t> (avail, len);
	if (cnt == 0) {
		// Empty rings mean the end only once everything was read. Otherwise the reader is late:
		// this cycle is silent and the position stands still.
		if (_all_read.load ()) {
			_finished = true;
		}
		_meter->run (_out_bufs, 0, 0, 0.0, len, false);
		return;
	}
	Sample tmp[1024];
	for (uint32_t c = 0; c < n; ++c) {
		size_t done = 0;
		while (done < cnt) {
			const size_t k = std::min<size_t> (1024, cnt - done);
			_rings[c]->read (tmp, k);
			/* a single channel feeds every output; otherwise channel c goes to
			 * output c, and channels past the outputs (the second pair of a
			 * multi-output instrument) fold onto them in turn */
			for (uint32_t p = 0; p < nbufs; ++p) {
				// With 4 channels on 2 outputs, channels 0 and 2 go to output 0 and channels 1 and
				// 3 to output 1. With 2 channels on 4 outputs, the last two stay silent.
				if (n != 1 && p != c % nbufs) {
					continue;
				}
				Sample* d = _out_bufs.get_audio (p).data ();
				for (size_t i = 0; i < k; ++i) {
					// Added, not copied, since several channels may share an output; the buffers
					// were silenced above.
					d[done + i] += tmp[i];
				}
			}
			done += k;
		}
	}
	_amp->run (_out_bufs, 0, 0, 1.0, len, false);
	_meter->run (_out_bufs, 0, 0, 1.0, len, false);
	// The ports are those made at construction, while the buffers follow the master's present
	// outputs, so only the smaller number is written.
	for (uint32_t p = 0; p < nports; ++p) {
		std::shared_ptr<AudioPort> port = out->audio (p);
		if (!port) {
			continue;
		}
		Sample* d = port->get_audio_buffer (nframes).data ();
		Sample const* s = _out_bufs.get_audio (p).data ();
		for (size_t i = 0; i < cnt; ++i) {
			d[i] += s[i];
		}
	}
	_play_pos += (samplepos_t) cnt;
	// If the last samples fill the cycle exactly, this does not hold yet; the next cycle then
	// finds the rings empty and sets _finished above.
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
		// Without a choice the result carries only the channel, so ask patch_change_set to tell it
		// from a chosen patch.
		return PatchChange (Temporal::Beats (), channel & 0x0f);
	}
	return PatchChange (Temporal::Beats (), channel, _patches[channel].program, _patches[channel].bank);
}

void
Auditioner::set_patch_change (PatchChange const& pc)
{
	// Not heard in a running audition: collect_midi copies the choices when an audition starts.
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
	// The default Patch has set = false and bank -1, so collect_midi sends nothing for this
	// channel.
	_patches[channel] = Patch ();
}

void
Auditioner::set_audition_synth_info (std::shared_ptr<PluginInfo> pi)
{
	// Only remembered here. The instrument is loaded when the next MIDI audition starts, and an
	// empty pointer brings back the default choice.
	std::lock_guard<std::mutex> lm (_patch_lock);
	_synth_info = pi;
}

std::shared_ptr<PluginInfo>
Auditioner::audition_synth_info () const
{
	std::lock_guard<std::mutex> lm (_patch_lock);
	return _synth_info;
}

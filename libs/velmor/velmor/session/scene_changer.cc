/*
 * Plays the scene changes of locations as MIDI, and turns incoming program changes into markers or
 * locates. Outwards, locations_changed builds a sorted list in the thread that changed something,
 * and run sends the part of it that falls in the cycle. Inwards, receive queues program changes in
 * a ring on the process thread, and handle_received acts on them later, where locating and
 * allocating are allowed. The process thread waits for no lock on either path.
 */
#include "velmor/session/scene_changer.h"

#include <algorithm>

#include "zelt/transmitter.h"

#include "noktal/midi_events.h"

#include "velmor/config/rc_configuration.h"

#include "velmor/backend/audioengine.h"
#include "velmor/backend/port.h"
#include "velmor/process/buffer.h"
#include "velmor/session/location.h"
#include "velmor/session/scene_change.h"
#include "velmor/session/session.h"

namespace VELMOR {

char const* const SceneChanger::port_name = "Scene out";
char const* const SceneChanger::input_port_name = "Scene in";

SceneChanger::SceneChanger (Session& s)
	: _session (s)
{
	// A failed registration leaves the pointer null and the session usable: run returns early
	// without an output, and receive without an input.
	try {
		_port = std::dynamic_pointer_cast<MidiPort> (s.engine ().register_output_port (DataType::MIDI, port_name));
	} catch (std::exception const& e) {
		ZELT::warning << "scene changes have no MIDI output: " << e.what () << ZELT::endmsg;
	}
	try {
		_in_port = std::dynamic_pointer_cast<MidiPort> (s.engine ().register_input_port (DataType::MIDI, input_port_name));
	} catch (std::exception const& e) {
		ZELT::warning << "scene changes have no MIDI input: " << e.what () << ZELT::endmsg;
	}
	for (int c = 0; c < 16; ++c) {
		_bank_msb[c] = _bank_lsb[c] = -1;
	}
	if (Locations* l = s.locations ()) {
		l->added.connect_same_thread (_connections, [this] (Location*) { locations_changed (); });
		l->removed.connect_same_thread (_connections, [this] (Location*) { locations_changed (); });
		l->changed.connect_same_thread (_connections, [this] () { locations_changed (); });
	}
	/* a location of another session changing costs a look at this one's */
	Location::scene_changed.connect_same_thread (_connections, [this] (Location*) { locations_changed (); });
	Location::start_changed.connect_same_thread (_connections, [this] (Location*) { locations_changed (); });
	Location::changed.connect_same_thread (_connections, [this] (Location*) { locations_changed (); });
	// The signals above report later changes only, so the locations that exist already are read
	// once here.
	locations_changed ();
}

SceneChanger::~SceneChanger ()
{
	// Handlers capture `this`, so they are cut off before anything they use goes away.
	_connections.drop_connections ();
	if (_port) {
		_session.engine ().unregister_port (_port);
	}
	if (_in_port) {
		_session.engine ().unregister_port (_in_port);
	}
}

void
SceneChanger::locations_changed ()
{
	// Declared before the lock guard and so destroyed after it; the swap below leaves the old
	// entries in it.
	std::vector<Change> changes;
	if (Locations* l = _session.locations ()) {
		l->apply ([&changes] (Locations::LocationList const& list) {
			for (Location const* loc : list) {
				std::shared_ptr<MIDISceneChange> m = std::dynamic_pointer_cast<MIDISceneChange> (loc->scene_change ());
				if (m && (m->bank () >= 0 || m->program () >= 0)) {
					changes.push_back (Change { loc->start ().samples (), (uint8_t) m->channel (), m->bank (), m->program () });
				}
			}
		});
	}
	// send finds its first entry by binary search and so needs this order. The stable sort keeps
	// changes at the same position in list order.
	std::stable_sort (changes.begin (), changes.end (), [] (Change const& a, Change const& b) { return a.at < b.at; });
	/* the old list is freed here, not under the lock */
	std::lock_guard<std::mutex> lm (_lock);
	_changes.swap (changes);
}

/* the changes at [from, to) of the timeline, played over `n` frames of the
 * cycle from frame `offset` on */
void
SceneChanger::send (MidiBuffer& mb, samplepos_t from, samplepos_t to, pframes_t offset, pframes_t n, pframes_t nframes)
{
	auto i = std::lower_bound (_changes.begin (), _changes.end (), from, [] (Change const& c, samplepos_t p) { return c.at < p; });
	const double span = (double) (to - from);
	for (; i != _changes.end () && i->at < to; ++i) {
		// Maps a timeline position to a frame. With 128 samples played over 256 frames from offset
		// 0, a change 64 samples in goes out at frame 128.
		pframes_t t = offset + (pframes_t) ((i->at - from) * (double) n / span);
		// Keeps the event inside the cycle's buffer after rounding.
		t = std::min<pframes_t> (t, nframes - 1);
		/* each message an event of its own; nothing allocated here */
		const uint8_t ch = i->channel & 0x0f;
		// The bank goes before the program, since a receiver applies the selected bank at the next
		// program change. Bank 5 is sent as 0 on controller 0 and 5 on controller 32.
		if (i->bank >= 0) {
			const uint8_t msb[3] = { (uint8_t) (0xb0 | ch), 0x00, (uint8_t) ((i->bank >> 7) & 0x7f) };
			const uint8_t lsb[3] = { (uint8_t) (0xb0 | ch), 0x20, (uint8_t) (i->bank & 0x7f) };
			mb.push_back (t, 3, msb);
			mb.push_back (t, 3, lsb);
		}
		if (i->program >= 0) {
			const uint8_t pc[2] = { (uint8_t) (0xc0 | ch), (uint8_t) (i->program & 0x7f) };
			mb.push_back (t, 2, pc);
		}
	}
}

void
SceneChanger::run (samplepos_t start, samplepos_t end, pframes_t nframes)
{
	if (!_port || end <= start || nframes == 0) {
		return;
	}
	// The process thread must not wait, so a cycle that finds the list being swapped sends
	// nothing.
	std::unique_lock<std::mutex> lm (_lock, std::try_to_lock);
	if (!lm.owns_lock () || _changes.empty ()) {
		return;
	}
	MidiBuffer& mb = _port->get_midi_buffer (nframes);
	samplepos_t ls, le;
	if (_session.loop_wrap_in_cycle (start, end, ls, le) && le > start) {
		/* up to the loop's end, then the rest from its start, later in the cycle */
		const double per_frame = (double) (end - start) / (double) nframes;
		pframes_t first = (pframes_t) std::min<double> (nframes, (le - start) / per_frame);
		// At least one frame, so that the part before the loop's end keeps a place even when it is
		// shorter than a frame.
		first = std::max<pframes_t> (first, 1);
		// With 256 frames from 900 to 1156 and a loop from 0 to 1000, `first` is 100. The second
		// call plays 0 to 156 from frame 100 on, so a change at 50 lands on frame 150.
		send (mb, start, le, 0, first, nframes);
		if (first < nframes) {
			send (mb, ls, ls + (end - le), first, nframes - first, nframes);
		}
		return;
	}
	send (mb, start, end, 0, nframes, nframes);
}

bool
SceneChanger::receive (samplepos_t start, samplepos_t end, pframes_t nframes, bool recording)
{
	if (!_in_port || nframes == 0) {
		return false;
	}
	bool queued = false;
	MidiBuffer& mb = _in_port->get_midi_buffer (nframes);
	// Zero when the transport stands, which puts all arrivals at `start`.
	const double per_frame = (double) (end - start) / (double) nframes;
	for (auto ev : mb) {
		if (ev.size < 2) {
			continue;
		}
		const uint8_t status = ev.buffer[0] & 0xf0;
		const uint8_t ch = ev.buffer[0] & 0x0f;
		if (status == Noktal::MIDI_CMD_CONTROL && ev.size >= 3) {
			if (ev.buffer[1] == Noktal::MIDI_CTL_MSB_BANK) {
				// Bank selects are only remembered here; they take effect with the next program
				// change on the same channel, perhaps cycles later.
				_bank_msb[ch] = ev.buffer[2] & 0x7f;
			} else if (ev.buffer[1] == Noktal::MIDI_CTL_LSB_BANK) {
				_bank_lsb[ch] = ev.buffer[2] & 0x7f;
			}
			continue;
		}
		if (status != Noktal::MIDI_CMD_PGM_CHANGE) {
			continue;
		}
		const uint32_t w = _received_write.load (std::memory_order_relaxed);
		// The counters run on without being reduced, and their unsigned difference is the fill
		// level even after they wrap. The acquire load makes sure the reader has finished with a
		// slot before it is written again.
		if (w - _received_read.load (std::memory_order_acquire) >= received_size) {
			/* (a flood: the rest is dropped) */
			break;
		}
		int bank = -1;
		if (_bank_msb[ch] >= 0 || _bank_lsb[ch] >= 0) {
			// A half that was not received counts as 0: upper 1 and lower 2 give 130, lower 2
			// alone gives 2.
			bank = (std::max (0, _bank_msb[ch]) << 7) | std::max (0, _bank_lsb[ch]);
		}
		_received[w % received_size] = Received { start + (samplepos_t) (ev.time * per_frame), ch, bank, (uint8_t) (ev.buffer[1] & 0x7f), recording };
		// Released after the entry is filled in, so a reader that sees the new count also sees the
		// entry.
		_received_write.store (w + 1, std::memory_order_release);
		queued = true;
	}
	return queued;
}

void
SceneChanger::handle_received ()
{
	uint32_t r = _received_read.load (std::memory_order_relaxed);
	const uint32_t w = _received_write.load (std::memory_order_acquire);
	for (; r != w; ++r) {
		const Received got = _received[r % received_size];
		if (got.recording) {
			if (Config && Config->get_mark_at_pgm_change ()) {
				mark (got);
			}
		} else if (Config && Config->get_locate_to_pgm_change ()) {
			locate (got);
		}
	}
	// Slots are given back only after the whole batch is handled. Entries whose option is switched
	// off are consumed too.
	_received_read.store (r, std::memory_order_release);
}

void
SceneChanger::mark (Received const& got)
{
	Locations* locs = _session.locations ();
	if (!locs) {
		return;
	}
	std::string name;
	locs->next_available_name (name, "scene ");
	Location* l = new Location (_session, Temporal::timepos_t (got.at), Temporal::timepos_t (got.at), name, Location::Flags (Location::IsMark | Location::IsScene));
	l->set_scene_change (std::shared_ptr<SceneChange> (new MIDISceneChange (got.channel, got.bank, got.program)));
	locs->add (l);
}

void
SceneChanger::locate (Received const& got)
{
	Locations* locs = _session.locations ();
	if (!locs) {
		return;
	}
	/* the scene markers holding this change: the same channel and program,
	 * and the same bank where both name one */
	std::vector<samplepos_t> matching;
	locs->apply ([&] (Locations::LocationList const& list) {
		for (Location const* loc : list) {
			std::shared_ptr<MIDISceneChange> m = std::dynamic_pointer_cast<MIDISceneChange> (loc->scene_change ());
			if (!m || m->channel () != got.channel || m->program () != got.program) {
				continue;
			}
			if (m->bank () >= 0 && got.bank >= 0 && m->bank () != got.bank) {
				continue;
			}
			matching.push_back (loc->start ().samples ());
		}
	});
	if (matching.empty ()) {
		return;
	}
	// front, back and the search for the next marker all rely on ascending order.
	std::sort (matching.begin (), matching.end ());
	samplepos_t to = matching.front ();
	switch (Config ? Config->get_marker_locate_priority () : MarkerLocateFirst) {
	case MarkerLocateLast:
		to = matching.back ();
		break;
	case MarkerLocateNext: {
		/* after the playhead, else from the start again */
		auto i = std::upper_bound (matching.begin (), matching.end (), _session.transport_sample ());
		to = i != matching.end () ? *i : matching.front ();
		break;
	}
	default:
		break;
	}
	_session.request_locate (to, false, RollIfAppropriate);
}

} // namespace VELMOR

#include "velmor/session/scene_changer.h"

#include <algorithm>

#include "zelt/transmitter.h"

#include "velmor/backend/audioengine.h"
#include "velmor/backend/port.h"
#include "velmor/process/buffer.h"
#include "velmor/session/location.h"
#include "velmor/session/scene_change.h"
#include "velmor/session/session.h"

namespace VELMOR {

char const* const SceneChanger::port_name = "Scene out";

SceneChanger::SceneChanger (Session& s)
	: _session (s)
{
	try {
		_port = std::dynamic_pointer_cast<MidiPort> (s.engine ().register_output_port (DataType::MIDI, port_name));
	} catch (std::exception const& e) {
		ZELT::warning << "scene changes have no MIDI output: " << e.what () << ZELT::endmsg;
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
	locations_changed ();
}

SceneChanger::~SceneChanger ()
{
	_connections.drop_connections ();
	if (_port) {
		_session.engine ().unregister_port (_port);
	}
}

void
SceneChanger::locations_changed ()
{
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
		pframes_t t = offset + (pframes_t) ((i->at - from) * (double) n / span);
		t = std::min<pframes_t> (t, nframes - 1);
		/* each message an event of its own; nothing allocated here */
		const uint8_t ch = i->channel & 0x0f;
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
		first = std::max<pframes_t> (first, 1);
		send (mb, start, le, 0, first, nframes);
		if (first < nframes) {
			send (mb, ls, ls + (end - le), first, nframes - first, nframes);
		}
		return;
	}
	send (mb, start, end, 0, nframes, nframes);
}

} // namespace VELMOR

#pragma once

/* Sends and receives the MIDI scene changes of a session's locations.
 *
 * Sending: while the
 * transport rolls forwards, the scene change attached to a location goes
 * out of the MIDI output "Scene out" in the cycle in which playback passes
 * the location's start, at its place in the cycle: a bank select (controller
 * 0 with the bank's upper seven bits, controller 32 with its lower seven)
 * when the change has a bank, then a program change when it has a program,
 * on the change's channel. The locations are read in the thread that
 * changes them; the process thread sees a copy.
 *
 * Receiving: a program change that comes in at the MIDI input "Scene in"
 * (after the bank select of its channel, if any) marks its place with a
 * scene marker holding it while recording and "mark-at-pgm-change" is on;
 * not recording, with "locate-to-pgm-change", the playhead goes to a scene
 * marker with the same change, the first, last or next one after the
 * playhead as "marker-locate-priority" says. */

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "zelt/signals.h"

#include "velmor/util/types.h"

namespace VELMOR {

class MidiBuffer;
class MidiPort;
class Session;

class SceneChanger
{
public:
	explicit SceneChanger (Session&);
	~SceneChanger ();

	std::shared_ptr<MidiPort> output_port () const { return _port; }
	std::shared_ptr<MidiPort> input_port () const { return _in_port; }
	static char const* const port_name;
	static char const* const input_port_name;

	/* process thread: the cycle plays [start, end) of the timeline in
	 * nframes (start == end: not rolling); a loop's end within the cycle
	 * goes on from the loop's start */
	void run (samplepos_t start, samplepos_t end, pframes_t nframes);

	/* process thread, every cycle: takes the program changes that came in
	 * over [start, end) (start == end: standing); true when one is waiting
	 * for `handle_received` */
	bool receive (samplepos_t start, samplepos_t end, pframes_t nframes, bool recording);
	/* the session's butler: marks or locates for each program change taken */
	void handle_received ();

	/* a scene change as the process thread sees it */
	struct Change {
		samplepos_t at;
		uint8_t channel;
		int bank;
		int program;
	};

	/* a program change as it came in */
	struct Received {
		samplepos_t at;
		uint8_t channel;
		int bank;
		uint8_t program;
		bool recording;
	};

private:
	void locations_changed ();
	void mark (Received const&);
	void locate (Received const&);
	void send (MidiBuffer&, samplepos_t from, samplepos_t to, pframes_t offset, pframes_t n, pframes_t nframes);

	Session& _session;
	std::shared_ptr<MidiPort> _port;
	/* the changes, ordered by position; swapped in under the lock, which
	 * the process thread only tries */
	std::mutex _lock;
	std::vector<Change> _changes;
	ZELT::ScopedConnectionList _connections;

	std::shared_ptr<MidiPort> _in_port;
	/* the bank selected on each channel, as its controllers 0 and 32 last
	 * said (-1: none); process thread only */
	int _bank_msb[16];
	int _bank_lsb[16];
	/* from the process thread to the butler: one writer, one reader */
	static const uint32_t received_size = 64;
	Received _received[received_size];
	std::atomic<uint32_t> _received_write { 0 };
	std::atomic<uint32_t> _received_read { 0 };
};

} // namespace VELMOR

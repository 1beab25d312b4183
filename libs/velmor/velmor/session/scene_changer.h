#pragma once

/* Sends the MIDI scene changes of a session's locations: while the
 * transport rolls forwards, the scene change attached to a location goes
 * out of the MIDI output "Scene out" in the cycle in which playback passes
 * the location's start, at its place in the cycle: a bank select (controller
 * 0 with the bank's upper seven bits, controller 32 with its lower seven)
 * when the change has a bank, then a program change when it has a program,
 * on the change's channel. The locations are read in the thread that
 * changes them; the process thread sees a copy. */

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
	static char const* const port_name;

	/* process thread: the cycle plays [start, end) of the timeline in
	 * nframes (start == end: not rolling); a loop's end within the cycle
	 * goes on from the loop's start */
	void run (samplepos_t start, samplepos_t end, pframes_t nframes);

	/* a scene change as the process thread sees it */
	struct Change {
		samplepos_t at;
		uint8_t channel;
		int bank;
		int program;
	};

private:
	void locations_changed ();
	void send (MidiBuffer&, samplepos_t from, samplepos_t to, pframes_t offset, pframes_t n, pframes_t nframes);

	Session& _session;
	std::shared_ptr<MidiPort> _port;
	/* the changes, ordered by position; swapped in under the lock, which
	 * the process thread only tries */
	std::mutex _lock;
	std::vector<Change> _changes;
	ZELT::ScopedConnectionList _connections;
};

} // namespace VELMOR

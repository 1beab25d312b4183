/* MIDI beat clock as a user turns it on: with Transport > Sync > "Send MIDI
 * Clock", the space bar rolls the transport and the session's "MIDI Clock
 * out" port sends Start and then 24 clocks a quarter at the session's 120
 * bpm, evenly spaced (read at the port on the dummy backend); the space bar
 * again stops it with Stop. */

#include <mutex>
#include <vector>

#include "journey.h"

#include "velmor/backend/port.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/session/session.h"

using namespace journey;

namespace {

/* what passed the clock output, with the transport sample of its cycle */
struct Heard {
	uint8_t status;
	VELMOR::samplepos_t cycle;
	VELMOR::pframes_t offset;
};
std::mutex heard_lock;
std::vector<Heard> heard;

void
listen_to_clock_out ()
{
	VELMOR::Session* s = program_session ();
	std::shared_ptr<VELMOR::MidiPort> p = s->midi_clock_output_port ();
	if (p) {
		p->set_trace ([s] (uint8_t const* b, size_t n, VELMOR::pframes_t t) {
			std::lock_guard<std::mutex> lm (heard_lock);
			/* (the trace runs at the cycle's end: the transport moved on by one cycle) */
			heard.push_back (Heard { n > 0 ? b[0] : (uint8_t) 0, s->transport_sample (), t });
		});
	}
}

size_t
count (uint8_t status)
{
	std::lock_guard<std::mutex> lm (heard_lock);
	size_t n = 0;
	for (Heard const& h : heard) {
		n += h.status == status;
	}
	return n;
}

} // namespace

TEST (Journeys, MIDIClockLeavesItsPortWhileTheTransportRolls)
{
	JourneyHome home ("mclk");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "mclk"));
		ASSERT_TRUE (u.gui ([] { return (bool) program_session ()->midi_clock_output_port (); })) << "the session has no MIDI clock output";
		u.gui ([] { listen_to_clock_out (); });
		ASSERT_TRUE (u.menu ({ "Transport", "Sync", "Send MIDI Clock" }));
		ASSERT_TRUE (u.wait_until ("MIDI clock sent", [&] { return u.gui ([] { return VELMOR::Config->get_send_midi_clock (); }); }));

		ASSERT_TRUE (u.key ("space"));
		ASSERT_TRUE (u.wait_until ("a second of clocks", [&] { return count (0xf8) >= 48; }));
		ASSERT_TRUE (u.key ("space"));
		ASSERT_TRUE (u.wait_until ("Stop", [&] { return count (0xfc) >= 1; }));
		u.gui ([] { program_session ()->midi_clock_output_port ()->set_trace (nullptr); });

		double const per_clock = u.gui ([] { return (double) program_session ()->sample_rate (); }) / 48.0;
		std::lock_guard<std::mutex> lm (heard_lock);
		/* from the session's start: Start first, then clocks, each 1000 samples on */
		std::vector<Heard> running;
		bool started = false;
		for (Heard const& h : heard) {
			if (h.status == 0xfa) {
				started = true;
			} else if (started && h.status == 0xf8) {
				running.push_back (h);
			} else if (started && h.status == 0xfc) {
				break;
			}
		}
		ASSERT_TRUE (started) << "no Start";
		ASSERT_GE (running.size (), 48u);
		for (size_t i = 1; i < running.size (); ++i) {
			/* the same cycle length throughout: cycle starts differ by whole cycles */
			long long const a = (long long) running[i - 1].cycle + running[i - 1].offset;
			long long const b = (long long) running[i].cycle + running[i].offset;
			EXPECT_NEAR ((double) (b - a), per_clock, 1.0) << "clock " << i;
		}
	};
	EXPECT_TRUE (run_program (home, { "-N", "mclk" }, steps));
}

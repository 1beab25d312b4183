/* The session's own sync ports: they exist with the session, keep their
 * connections in the saved session, send MMC locates as the session's
 * timecode, and the LTC output sounds while the transport rolls and pauses
 * while timecode transmission is suspended. */

#include <mutex>
#include <vector>

#include "fixture.h"

#include "zelt/xml.h"

#include "velmor/backend/port.h"
#include "velmor/backend/port_manager.h"
#include "velmor/transport/sync_ports.h"

using namespace VELMOR;

namespace {

// Every test starts with a fresh session on the engine. The tests reach the sync ports through the
// session's accessors and judge them by what leaves them: a trace on the MMC output, or the peak
// at a playback channel for LTC.
class SyncPortsTest : public EngineTest
{
protected:
	void SetUp () override
	{
		EngineTest::SetUp ();
		new_session ();
		// Both senders start off, so a test hears only the one it turns on itself.
		Config->set_send_mmc (false);
		Config->set_send_ltc (false);
	}

	/* what passes the MMC output, message by message */
	struct Heard {
		// Guards messages, which the port's trace fills while the test polls.
		std::mutex lock;
		std::vector<std::vector<uint8_t>> messages;
		// Swapping empties the store under the lock, so the next case starts with nothing left
		// over from this one.
		std::vector<std::vector<uint8_t>> take ()
		{
			std::lock_guard<std::mutex> lm (lock);
			std::vector<std::vector<uint8_t>> v;
			v.swap (messages);
			return v;
		}
	};
	void listen (Heard& h)
	{
		// The trace keeps a reference to h, so h has to stay alive until the trace is replaced or
		// cleared.
		_session->mmc_output_port ()->set_trace ([&h] (uint8_t const* b, size_t n, pframes_t) {
			std::lock_guard<std::mutex> lm (h.lock);
			h.messages.push_back (std::vector<uint8_t> (b, b + n));
		});
	}
};

} // namespace

TEST_F (SyncPortsTest, TheSessionsSyncPortsExistAndKeepTheirConnections)
{
	struct Case {
		char const* what;
		std::shared_ptr<Port> port;
		DataType type;
		bool input;
		char const* connect_to;
	} const cases[] = {
		{ "MTC out", _session->mtc_output_port (), DataType::MIDI, false, "system:midi_playback_1" },
		{ "MIDI clock out", _session->midi_clock_output_port (), DataType::MIDI, false, "system:midi_playback_1" },
		{ "MMC out", _session->mmc_output_port (), DataType::MIDI, false, "system:midi_playback_1" },
		{ "MMC in", _session->mmc_input_port (), DataType::MIDI, true, "system:midi_capture_1" },
		{ "LTC out", _session->ltc_output_port (), DataType::AUDIO, false, "system:playback_2" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ASSERT_TRUE (c.port);
		EXPECT_EQ (c.port->type (), c.type);
		EXPECT_EQ (c.port->receives_input (), c.input);
		EXPECT_TRUE (_engine->get_port_by_name (c.port->name ())) << "registered with the engine";
		ASSERT_EQ (c.port->connect (c.connect_to), 0);
	}
	// Saved before the session goes, as the new session can only restore connections that were
	// written.
	ASSERT_EQ (_session->save_state (""), 0);

	/* the session again: the same ports, connected as they were */
	_session.reset ();
	// The name has to be free even though cases still holds shared pointers to the old ports.
	EXPECT_FALSE (_engine->get_port_by_name (SyncPorts::mmc_output_name)) << "gone with the session";
	new_session ();
	// Same order as cases, since the loop below pairs the two by index.
	std::shared_ptr<Port> const again[] = { _session->mtc_output_port (), _session->midi_clock_output_port (), _session->mmc_output_port (),
		                                    _session->mmc_input_port (), _session->ltc_output_port () };
	for (size_t i = 0; i < 5; ++i) {
		SCOPED_TRACE (cases[i].what);
		ASSERT_TRUE (again[i]);
		EXPECT_TRUE (again[i]->connected_to (cases[i].connect_to));
	}
}

TEST_F (SyncPortsTest, MMCLocatesLeaveTheMMCOutputAsTheSessionsTimecode)
{
	Heard heard;
	listen (heard);
	samplecnt_t const sr = _session->sample_rate ();

	struct Case {
		Timecode::TimecodeFormat format;
		uint8_t device;
		// The frame rate sits above the hour in this byte: rate code << 5 | hours. For hour 1, 25
		// fps (code 1) gives 0x21, 29.97 drop (2) gives 0x41 and 30 (3) gives 0x61.
		uint8_t hours_byte;
		uint8_t frames;
	} const cases[] = {
		{ Timecode::timecode_24, 0x7f, 0x01, 6 },
		{ Timecode::timecode_25, 0x7f, 0x21, 7 },
		{ Timecode::timecode_30, 0x12, 0x61, 9 },
		{ Timecode::timecode_2997drop, 0x7f, 0x41, 9 },
	};
	Config->set_send_mmc (true);
	for (Case const& c : cases) {
		SCOPED_TRACE (Timecode::timecode_format_name (c.format));
		_session->config.set_timecode_format (c.format);
		Config->set_mmc_send_device_id (c.device);
		/* a little into 1:02:03 and some frames */
		Timecode::Time const t (false, 1, 2, 3, c.frames, 0, Timecode::timecode_to_frames_per_second (c.format), Timecode::timecode_has_drop_frames (c.format));
		int64_t at = 0;
		Timecode::timecode_to_sample (t, at, false, false, (double) sr, 100, false, 0);
		// Ten samples are far less than a frame (1920 at 48 kHz and 25 fps), so the message must
		// still name the same frame.
		_session->send_mmc_locate (at + 10);
		ASSERT_TRUE (VelmorTest::wait_for ([&] () {
			std::lock_guard<std::mutex> lm (heard.lock);
			return !heard.messages.empty ();
		}, 5000));
		// Extra cycles give a repeated locate time to show up before the count is checked.
		run_cycles (2);
		std::vector<std::vector<uint8_t>> const got = heard.take ();
		ASSERT_EQ (got.size (), 1u) << "one locate";
		// 0x44 is the MMC locate command and the 0x06 after it counts the bytes that follow: 0x01
		// for a target, then hours, minutes, seconds, frames and subframes.
		std::vector<uint8_t> const want = { 0xf0, 0x7f, c.device, 0x06, 0x44, 0x06, 0x01, c.hours_byte, 2, 3, c.frames, 0x00, 0xf7 };
		EXPECT_EQ (got[0], want);
	}

	/* "send-mmc" off: nothing leaves */
	Config->set_send_mmc (false);
	_session->send_mmc_locate (sr * 60);
	// Silence can't be waited for, so a few cycles are run in which a message would have shown.
	run_cycles (4);
	EXPECT_TRUE (heard.take ().empty ());
	// The session outlives heard, which the trace refers to.
	_session->mmc_output_port ()->set_trace (nullptr);
}

TEST_F (SyncPortsTest, LTCSoundsWhileRollingAndPausesWhileSuspended)
{
	std::shared_ptr<AudioPort> ltc = _session->ltc_output_port ();
	ASSERT_TRUE (ltc);
	ASSERT_EQ (ltc->connect ("system:playback_3"), 0);
	Config->set_send_ltc (true);
	/* (what is sent while stopped has a test of its own) */
	Config->set_ltc_send_continuously (false);
	// The timecode's peak is expected at the configured volume, whatever that is set to.
	float const volume = Config->get_ltc_output_volume ();

	EXPECT_EQ (settled_peak (2), 0.f) << "stopped: no timecode";
	_session->request_roll ();
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_rolling (); }, 5000));
	EXPECT_NEAR (settled_peak (2), volume, 1e-3) << "rolling: the timecode";

	// The transport keeps rolling from here on, so the silence can only come from the suspension.
	_session->request_suspend_timecode_transmission ();
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->timecode_transmission_suspended (); }, 5000));
	EXPECT_EQ (settled_peak (2), 0.f) << "suspended";
	_session->request_resume_timecode_transmission ();
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return !_session->timecode_transmission_suspended (); }, 5000));
	EXPECT_NEAR (settled_peak (2), volume, 1e-3) << "resumed";

	// Rolling and resumed at this point, so only the option can silence the output.
	Config->set_send_ltc (false);
	EXPECT_EQ (settled_peak (2), 0.f) << "\"send-ltc\" off";
	_session->request_stop ();
}

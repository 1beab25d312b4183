#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "zelt/xml.h"

#include "velmor/control/controls.h"
#include "velmor/media/audiofilesource.h"
#include "velmor/media/disk_io.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/port_insert.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "media_fixture.h"

using namespace VELMOR;

namespace {

class PortInsertLoopbackTest : public MediaEngineTest
{
protected:
	void SetUp () override
	{
		_device = "Loopback";
		MediaEngineTest::SetUp ();
	}

	/* A track "player" playing `sig` on both channels from 1000 through an
	 * external insert that sends through the third playback port and takes
	 * its return from the third capture port, and a mono track "taker"
	 * recording that capture port (call it in ASSERT_NO_FATAL_FAILURE). */
	struct Loop {
		std::shared_ptr<AudioTrack> player;
		std::shared_ptr<PortInsert> insert;
		std::shared_ptr<AudioTrack> taker;
	};
	void wire_loop (std::vector<float> const& sig, Loop& loop)
	{
		loop.player = track_playing ({ sig, sig }, "player", 1000);
		loop.player->output ()->disconnect (this);
		loop.insert.reset (new PortInsert (*_session, loop.player->pannable (), loop.player->mute_master ()));
		ASSERT_EQ (loop.player->add_processor (loop.insert, PreFader), 0);
		loop.insert->output ()->disconnect (this);
		loop.insert->input ()->disconnect (this);
		ASSERT_EQ (loop.insert->output ()->connect (loop.insert->output ()->audio (0), "system:playback_3", this), 0);
		ASSERT_EQ (loop.insert->input ()->connect (loop.insert->input ()->audio (0), "system:capture_3", this), 0);

		AudioTrackList tl = _session->new_audio_track (1, 2, 0, 1, "taker", PresentationInfo::max_order);
		loop.taker = tl.front ();
		loop.taker->input ()->disconnect (this);
		loop.taker->input ()->connect (loop.taker->input ()->audio (0), "system:capture_3", this);
		loop.taker->output ()->disconnect (this);
	}

	/* The taker record-enabled and the session recording from its start
	 * until past `pos` (call it in ASSERT_NO_FATAL_FAILURE). */
	void record_on (std::shared_ptr<AudioTrack> const& taker, samplepos_t pos)
	{
		taker->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);
		ASSERT_TRUE (taker->record_enabled ());
		ASSERT_NO_FATAL_FAILURE (roll_recording_from_start (pos, 20, 20000));
	}

	/* The transport stopped, the take written and the taker disarmed: the
	 * one channel of its one take (call it in ASSERT_NO_FATAL_FAILURE). */
	void stop_and_read_take (std::shared_ptr<AudioTrack> const& taker, std::vector<float>& take)
	{
		_session->request_stop ();
		ASSERT_TRUE (MediaTest::wait_for ([&] { return !_session->transport_rolling (); }, 5000));
		ASSERT_TRUE (taker->disk_writer ()->wait_until_finished (10000));
		taker->rec_enable_control ()->set_value (0, ZELT::Controllable::NoGroup);

		std::vector<std::shared_ptr<AudioFileSource>> srcs = taker->disk_writer ()->last_capture_sources ();
		ASSERT_EQ (srcs.size (), 1u);
		std::vector<std::vector<float>> file = MediaTest::read_sound_file (srcs[0]->path ());
		ASSERT_EQ (file.size (), 1u);
		take = file[0];
	}
};

} // namespace

/* An external insert sends through the third playback port and takes its return
 * from the third capture port, which the dummy's loopback feeds with what that
 * port sent. A second track records the same capture port, so the take is what
 * the insert got back: the signal itself, or with the send's polarity inverted,
 * the signal upside down. The polarity goes with the insert into its saved state. */
TEST_F (PortInsertLoopbackTest, SendPolarityInvertsWhatReturns)
{
	new_session ("insert");
	const std::vector<float> sig = MediaTest::test_signal (48000, 48000, 91, 0.4f);

	struct Case {
		bool invert;
		float sign;
	} const cases[] = { { false, 1.f }, { true, -1.f } };

	Loop loop;
	ASSERT_NO_FATAL_FAILURE (wire_loop (sig, loop));
	std::shared_ptr<PortInsert> const ins = loop.insert;
	ASSERT_TRUE (ins->send_polarity_control ());

	for (Case const& c : cases) {
		SCOPED_TRACE (c.invert ? "inverted" : "as sent");
		ins->send_polarity_control ()->set_value (c.invert ? 1.0 : 0.0, ZELT::Controllable::NoGroup);
		EXPECT_EQ (ins->send_polarity_control ()->inverted (0), c.invert);
		EXPECT_EQ (ins->send_polarity_control ()->inverted (1), c.invert) << "every channel of the send";

		ASSERT_NO_FATAL_FAILURE (record_on (loop.taker, 60000));
		std::vector<float> take;
		ASSERT_NO_FATAL_FAILURE (stop_and_read_take (loop.taker, take));
		ASSERT_GT (take.size (), 50000u);
		/* where the signal begins in the take: the loop's delay after the region's start */
		long offset = -1;
		for (size_t i = 0; i + 64 < take.size () && offset < 0; ++i) {
			bool match = true;
			for (int k = 0; k < 64 && match; ++k) {
				match = take[i + k] == c.sign * sig[k];
			}
			if (match) {
				offset = (long) i;
			}
		}
		ASSERT_GE (offset, 1000) << "the returned signal was not found with its sign";
		const size_t n = std::min (sig.size (), take.size () - offset);
		ASSERT_GT (n, 40000u);
		for (size_t i = 0; i < n; ++i) {
			ASSERT_EQ (take[offset + i], c.sign * sig[i]) << i;
		}
	}

	/* saved with the insert: its state holds the polarity of each channel, and
	 * the insert given that state again inverts again */
	XMLNode& saved = ins->get_state ();
	bool found = false;
	for (XMLNode const* c : saved.children ()) {
		std::string name, bits;
		if (c->name () == "Controllable" && c->get_property ("name", name) && name == "send polarity") {
			found = c->get_property ("phase-invert", bits) && bits == "11";
		}
	}
	EXPECT_TRUE (found) << "the send's polarity in the insert's state";
	ins->send_polarity_control ()->set_value (0.0, ZELT::Controllable::NoGroup);
	ASSERT_FALSE (ins->send_polarity_control ()->inverted (0));
	ins->set_state (saved, 7000);
	EXPECT_TRUE (ins->send_polarity_control ()->inverted (0));
	EXPECT_TRUE (ins->send_polarity_control ()->inverted (1));
	delete &saved;
}

/* An insert switched off while the transport rolls sends nothing from then on:
 * what comes back on its return port is silence, not the last block it sent
 * over and over. The switch comes from this thread while the cycles run. */
TEST_F (PortInsertLoopbackTest, DeactivatedWhileRollingSendsSilence)
{
	new_session ("insert-off");
	const std::vector<float> sig = MediaTest::test_signal (48000, 96000, 91, 0.4f);

	Loop loop;
	ASSERT_NO_FATAL_FAILURE (wire_loop (sig, loop));
	ASSERT_TRUE (loop.insert->active ());

	ASSERT_NO_FATAL_FAILURE (record_on (loop.taker, 20000));
	loop.insert->deactivate ();
	const samplepos_t off_at = _session->transport_sample ();
	ASSERT_TRUE (MediaTest::wait_for ([&] { return _session->transport_sample () > off_at + 40000; }, 20000));
	std::vector<float> take;
	ASSERT_NO_FATAL_FAILURE (stop_and_read_take (loop.taker, take));
	ASSERT_GT (take.size (), (size_t) off_at + 30000);

	size_t heard = 0;
	for (size_t i = 2000; i < 15000; ++i) {
		heard += take[i] != 0.f;
	}
	EXPECT_GT (heard, 10000u) << "the signal came back while the insert was on";
	/* a few cycles after the switch (the take's start lies before the roll's) */
	size_t after = 0;
	for (size_t i = (size_t) off_at + 10000; i < (size_t) off_at + 30000; ++i) {
		after += take[i] != 0.f;
	}
	EXPECT_EQ (after, 0u) << "the switched-off insert still sent";
}

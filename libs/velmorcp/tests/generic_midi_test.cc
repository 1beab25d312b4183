/* "Generic MIDI" driven through the dummy backend's MIDI input, in a session
 * made as the program makes one (its twelve mix busses): strip n of the
 * surface is the n-th track or bus the user sees in the mixer's order. */

#include <cmath>
#include <vector>

#include "velmor/backend/port.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/track.h"
#include "velmor/process/data_type.h"
#include "velmor/session/session.h"

#include "velmorcp/control_protocol_manager.h"
#include "velmorcp/generic_midi_control_protocol.h"

#include "fixture.h"

using namespace VELMOR;

namespace {

class GenericMidiTest : public EngineTest
{
protected:
	void SetUp () override
	{
		EngineTest::SetUp ();
		m ().drop_protocols ();
		ASSERT_TRUE (m ().register_protocol (GenericMidiControlProtocol::descriptor ()));

		BusProfile bp;
		bp.master_out_channels = 2;
		bp.praxel_busses = Session::max_praxel_busses;
		_session.reset (new Session (*_engine, _dir + "/desk", "desk", &bp));
		ASSERT_EQ (_session->get_routes ()->size (), 1u + Session::max_praxel_busses) << "the master and the mix busses";

		for (char const* n : { "Kick", "Snare", "Hat", "Tom", "Bass", "Keys" }) {
			AudioTrackList tl = _session->new_audio_track (1, 2, 0, 1, n, PresentationInfo::max_order, Normal);
			ASSERT_EQ (tl.size (), 1u);
			_tracks.push_back (tl.front ());
		}
		m ().set_session (_session.get ());

		std::vector<std::string> inputs;
		_engine->get_ports ("", DataType::MIDI, PortFlags (IsOutput | IsPhysical), inputs);
		ASSERT_FALSE (inputs.empty ()) << "the dummy backend has a MIDI input";
		ControlProtocolInfo* info = m ().info_by_id (GenericMidiControlProtocol::id);
		ASSERT_NE (info, nullptr);
		ASSERT_EQ (m ().activate (*info, inputs.front ()), 0);
		_surface = dynamic_cast<GenericMidiControlProtocol*> (info->protocol);
		ASSERT_NE (_surface, nullptr);
	}

	void TearDown () override
	{
		m ().drop_protocols ();
		_tracks.clear ();
		EngineTest::TearDown ();
	}

	static ControlProtocolManager& m () { return ControlProtocolManager::instance (); }

	/* one controller message on the hardware's MIDI input, acted on */
	void send_cc (uint8_t channel, uint8_t controller, uint8_t value)
	{
		uint64_t const before = _surface->handled ();
		uint8_t const msg[3] = { (uint8_t) (0xb0 | ((channel - 1) & 0x0f)), controller, value };
		_dummy->inject_midi (0, msg, 3);
		ASSERT_TRUE (VelmorTest::wait_for ([&] { return _surface->handled () > before; }, 5000)) << "the surface heard the message";
	}

	static double gain (std::shared_ptr<Stripable> const& s) { return s->gain_control ()->get_value (); }
	static bool muted (std::shared_ptr<Stripable> const& s) { return s->mute_control ()->get_value () > 0.5; }

	std::vector<std::shared_ptr<AudioTrack>> _tracks;
	GenericMidiControlProtocol* _surface = nullptr;
};

} // namespace

TEST_F (GenericMidiTest, ChannelsReachTheTracksTheUserSeesInTheirOrder)
{
	/* nothing moved yet: every strip at unity */
	for (auto const& t : _tracks) {
		ASSERT_DOUBLE_EQ (gain (t), 1.0);
	}
	std::shared_ptr<Route> bus1 = _session->get_praxel (0);
	ASSERT_TRUE (bus1);

	/* channel 1: the first track's fader, not a mix bus nor the master */
	send_cc (1, 7, 0);
	EXPECT_LT (gain (_tracks[0]), 0.001) << "CC7 on channel 1 pulls the first track down";
	EXPECT_DOUBLE_EQ (gain (bus1), 1.0) << "the mix bus of its own pane is left alone";
	EXPECT_DOUBLE_EQ (gain (_session->master_out ()), 1.0);

	/* channel 2: the second track's mute */
	send_cc (2, 9, 127);
	EXPECT_TRUE (muted (_tracks[1]));
	EXPECT_FALSE (muted (_session->get_praxel (1)));
	send_cc (2, 9, 0);
	EXPECT_FALSE (muted (_tracks[1]));

	/* channel 6 reaches the sixth track: every track of a small session can be reached */
	send_cc (6, 7, 0);
	EXPECT_LT (gain (_tracks[5]), 0.001);

	/* a strip the user hid is skipped: channel 2 is now the third track */
	_tracks[1]->presentation_info ().set_hidden (true);
	send_cc (2, 7, 0);
	EXPECT_LT (gain (_tracks[2]), 0.001);
	EXPECT_DOUBLE_EQ (gain (_tracks[1]), 1.0);
	_tracks[1]->presentation_info ().set_hidden (false);

	/* the order the user gave: the fourth track moved to the front answers on channel 1 */
	_tracks[3]->set_presentation_order (0);
	for (size_t i = 0; i < _tracks.size (); ++i) {
		if (i != 3) {
			_tracks[i]->set_presentation_order (i < 3 ? i + 1 : i);
		}
	}
	ASSERT_EQ (_surface->strip_at (0), _tracks[3]);
	send_cc (1, 7, 127);
	EXPECT_GT (gain (_tracks[3]), 1.0) << "the top of the fader is above unity";
	EXPECT_LT (gain (_tracks[0]), 0.001) << "the first track, now second, kept its place";

	/* past the last strip the user sees nothing moves */
	EXPECT_FALSE (_surface->strip_at ((uint32_t) _tracks.size ()));
	send_cc (7, 9, 127);
	for (size_t i = 0; i < Session::max_praxel_busses; ++i) {
		EXPECT_FALSE (muted (_session->get_praxel (i))) << "mix bus " << i + 1;
	}
}

/* What a playing track lets through: its input, its playlist, or both. */

#include "velmor/media/audio_playlist.h"
#include "velmor/mixer/track.h"
#include "velmor/media/audioregion.h"
#include "velmor/control/controls.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/mixer/delivery.h"
#include "velmor/media/import_status.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/panner_shell.h"
#include "velmor/media/region_factory.h"
#include "velmor/session/session.h"

#include "media_fixture.h"

using namespace VELMOR;
using namespace Temporal;

namespace {

// Both tests put known levels into a stereo track on the dummy backend and compare each output's
// peak with what the monitoring setting lets through. Each case changes the setting, runs 8 cycles
// so that it takes effect, reads the peaks once and drops them, then measures over 16 more cycles.
// The cases of a test share one session and track, so each also checks the switch from the case
// before it.
class MonitoringTest : public MediaEngineTest
{
};

} // namespace

TEST_F (MonitoringTest, InputDiskAndCueReachTheOutputs)
{
	new_session ("mon");
	// The two levels and their sum, 0.375, lie at least 0.125 apart, far more than the 0.002
	// tolerance, so a peak tells which signals were heard.
	const float disk_level = 0.25f, input_level = 0.125f;
	const std::string path = _dir + "/level.wav";
	// A constant level, not a tone: the cue peak is then 0.25 + 0.125 wherever the sine stands in
	// its period.
	std::vector<float> flat (48000 * 20, disk_level);
	ASSERT_TRUE (MediaTest::write_sound_file (path, { flat, flat }, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
	ImportStatus st;
	st.paths.push_back (path);
	_session->import_files (st);
	ASSERT_EQ (st.sources.size (), 2u);
	std::shared_ptr<AudioTrack> t = _session->new_audio_track (2, 2, 0, 1, "t", PresentationInfo::max_order).front ();
	t->main_outs ()->panner_shell ()->set_bypassed (true);
	// Existing connections go first, so that each input carries one generator and not a sum.
	t->input ()->disconnect (this);
	t->input ()->connect (t->input ()->audio (0), "system:capture_1", this);
	t->input ()->connect (t->input ()->audio (1), "system:capture_2", this);
	for (uint32_t c = 0; c < 2; ++c) {
		_dummy->set_generator (c, DummyBackend::SineWave, 1000.f, input_level);
	}
	ZELT::PropertyList plist;
	plist.add (Properties::name, std::string ("flat"));
	std::shared_ptr<AudioRegion> r = std::dynamic_pointer_cast<AudioRegion> (RegionFactory::create (st.sources, plist, true));
	r->set_fade_in_active (false);
	r->set_fade_out_active (false);
	t->playlist ()->add_region (r, timepos_t (0));

	_session->request_locate (0, false, MustStop);
	run_cycles (10);
	_session->request_roll ();
	ASSERT_TRUE (MediaTest::wait_for ([&] { return _session->transport_sample () > 4800; }, 10000));

	// Disk comes again after cue, so the peak has to fall back from 0.375 to 0.25: the input must
	// stop being heard once it was let through.
	struct Case {
		MonitorChoice choice;
		float peak;
	} const cases[] = {
		{ MonitorInput, input_level },
		{ MonitorDisk, disk_level },
		{ MonitorCue, disk_level + input_level },
		{ MonitorDisk, disk_level },
	};
	for (auto const& c : cases) {
		t->monitoring_control ()->set_value ((double) c.choice, ZELT::Controllable::NoGroup);
		run_cycles (8);
		for (uint32_t ch = 0; ch < 2; ++ch) {
			_dummy->playback_peak (ch, true);
		}
		run_cycles (16);
		// A stopped transport would leave the disk silent, and the peaks below would say nothing
		// about the choice.
		ASSERT_TRUE (_session->transport_rolling ());
		for (uint32_t ch = 0; ch < 2; ++ch) {
			EXPECT_NEAR (_dummy->playback_peak (ch, true), c.peak, 0.002f) << "choice " << (int) c.choice << " channel " << ch;
		}
	}
	_session->request_stop ();
}

/* With the transport stopped and auto-input on, an armed track hears its input;
 * an unarmed one only when auto-input does talkback. */
TEST_F (MonitoringTest, StoppedUnarmedTrackHearsItsInputOnlyAsTalkback)
{
	new_session ("talkback");
	const float input_level = 0.125f;
	std::shared_ptr<AudioTrack> t = _session->new_audio_track (2, 2, 0, 1, "t", PresentationInfo::max_order).front ();
	t->main_outs ()->panner_shell ()->set_bypassed (true);
	t->input ()->disconnect (this);
	t->input ()->connect (t->input ()->audio (0), "system:capture_1", this);
	t->input ()->connect (t->input ()->audio (1), "system:capture_2", this);
	for (uint32_t c = 0; c < 2; ++c) {
		_dummy->set_generator (c, DummyBackend::SineWave, 1000.f, input_level);
	}
	_session->config.set_auto_input (true);
	// This option is set through Config, not the session's own config, so the old value is kept
	// and put back at the end.
	const bool old_talkback = Config->get_auto_input_does_talkback ();
	_session->request_locate (0, false, MustStop);
	run_cycles (10);
	ASSERT_FALSE (_session->transport_rolling ());

	// The track has no region and the transport stands still, so monitoring the disk means a peak
	// of 0. The first case returns last, after armed ones, to show that disarming silences the
	// input again.
	struct Case {
		bool armed;
		bool talkback;
		MonitorState state;
		float peak;
	} const cases[] = {
		{ false, false, MonitoringDisk, 0.f },
		{ false, true, MonitoringInput, input_level },
		{ true, false, MonitoringInput, input_level },
		{ true, true, MonitoringInput, input_level },
		{ false, false, MonitoringDisk, 0.f },
	};
	for (auto const& c : cases) {
		Config->set_auto_input_does_talkback (c.talkback);
		t->rec_enable_control ()->set_value (c.armed ? 1.0 : 0.0, ZELT::Controllable::NoGroup);
		run_cycles (8);
		// The state shows what the track decided, the peaks below what is really heard.
		EXPECT_EQ (t->monitoring_state (), c.state) << "armed " << c.armed << " talkback " << c.talkback;
		for (uint32_t ch = 0; ch < 2; ++ch) {
			_dummy->playback_peak (ch, true);
		}
		run_cycles (16);
		for (uint32_t ch = 0; ch < 2; ++ch) {
			EXPECT_NEAR (_dummy->playback_peak (ch, true), c.peak, 0.002f) << "armed " << c.armed << " talkback " << c.talkback << " channel " << ch;
		}
	}
	t->rec_enable_control ()->set_value (0.0, ZELT::Controllable::NoGroup);
	Config->set_auto_input_does_talkback (old_talkback);
}

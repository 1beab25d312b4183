#include <algorithm>
#include <atomic>
#include <thread>

#include "fixture.h"

#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/mixer/amp.h"
#include "velmor/mixer/meter.h"
#include "velmor/mixer/monitor_processor.h"
#include "velmor/config/rc_configuration.h"
#include "zelt/xml.h"
#include "velmor/mixer/panner.h"
#include "velmor/mixer/panner_shell.h"
#include "velmor/mixer/pannable.h"
#include "velmor/backend/port.h"
#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/mixer/send.h"
#include "velmor/backend/monitor_port.h"

using namespace VELMOR;

class MixingTest : public EngineTest
{
protected:
	void SetUp () override
	{
		EngineTest::SetUp ();
		/* channel 0 carries a 1 kHz sine of amplitude 0.5 (-6.02 dBFS), the rest silence */
		tone_on_capture_1_only (DummyBackend::SineWave, 0.5f);
		new_session ("mix");
		AudioTrackList tl = _session->new_audio_track (1, 2, nullptr, 1, "Sine", PresentationInfo::max_order);
		ASSERT_EQ (tl.size (), 1u);
		_track = tl.front ();
		/* the track hears capture 1 and goes to the master, the master to playback 1 and 2 */
		ASSERT_TRUE (_track->input ()->connected_to ("system:capture_1"));
		ASSERT_TRUE (_track->output ()->connected_to (_session->master_out ()->input ()));
	}

	std::shared_ptr<AudioTrack> _track;
};

TEST_F (MixingTest, SineReachesMasterWithEqualPowerCentrePan)
{
	/* a mono source in the middle reaches each side at -3 dB */
	const float expected = 0.5f * (float) M_SQRT1_2;
	EXPECT_NEAR (settled_peak (0), expected, 0.01f);
	EXPECT_NEAR (settled_peak (1), expected, 0.01f);
}

TEST_F (MixingTest, GainAndPanAreApplied)
{
	struct Case {
		float gain_db;
		double pan;
		float left, right;
	} cases[] = {
		{ -6.f, 0.5, 0.5f * 0.5012f * (float) M_SQRT1_2, 0.5f * 0.5012f * (float) M_SQRT1_2 },
		{ 0.f, 0.0, 0.5f, 0.f },
		{ 0.f, 1.0, 0.f, 0.5f },
		{ -12.f, 0.0, 0.5f * 0.2512f, 0.f },
		{ 6.f, 0.5, 0.5f * 1.9953f * (float) M_SQRT1_2, 0.5f * 1.9953f * (float) M_SQRT1_2 },
	};
	for (auto const& c : cases) {
		_track->gain_control ()->set_value (dB_to_coefficient (c.gain_db), ZELT::Controllable::NoGroup);
		_track->pan_azimuth_control ()->set_value (c.pan, ZELT::Controllable::NoGroup);
		EXPECT_NEAR (settled_peak (0), c.left, 0.005f) << "gain " << c.gain_db << " pan " << c.pan;
		EXPECT_NEAR (settled_peak (1), c.right, 0.005f) << "gain " << c.gain_db << " pan " << c.pan;
	}
}

TEST_F (MixingTest, MuteSilencesAndUnmuteRestores)
{
	_track->mute_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (_track->muted ());
	EXPECT_LT (settled_peak (0), 1e-6f);
	_track->mute_control ()->set_value (0.0, ZELT::Controllable::NoGroup);
	EXPECT_NEAR (settled_peak (0), 0.5f * (float) M_SQRT1_2, 0.01f);
}

TEST_F (MixingTest, SoloOfAnotherTrackMutesThisOne)
{
	AudioTrackList tl = _session->new_audio_track (1, 2, nullptr, 1, "Other", PresentationInfo::max_order);
	ASSERT_EQ (tl.size (), 1u);
	std::shared_ptr<AudioTrack> other = tl.front ();

	other->solo_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (_session->soloing ());
	EXPECT_TRUE (_track->muted_by_others_soloing ());
	/* the master is never muted by a solo */
	EXPECT_FALSE (_session->master_out ()->muted_by_others_soloing ());
	EXPECT_LT (settled_peak (0), 1e-6f);

	/* soloing this one too makes it audible again */
	_track->solo_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
	EXPECT_NEAR (settled_peak (0), 0.5f * (float) M_SQRT1_2, 0.01f);

	_session->cancel_all_solo ();
	EXPECT_FALSE (_session->soloing ());
	EXPECT_FALSE (other->solo_control ()->self_soloed ());
	EXPECT_NEAR (settled_peak (0), 0.5f * (float) M_SQRT1_2, 0.01f);
}

TEST_F (MixingTest, SoloIsolateKeepsATrackAudible)
{
	AudioTrackList tl = _session->new_audio_track (1, 2, nullptr, 1, "Other", PresentationInfo::max_order);
	std::shared_ptr<AudioTrack> other = tl.front ();
	_track->solo_isolate_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
	other->solo_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
	EXPECT_FALSE (_track->muted_by_others_soloing ());
	EXPECT_NEAR (settled_peak (0), 0.5f * (float) M_SQRT1_2, 0.01f);
}

TEST_F (MixingTest, PolarityAndTrimAreApplied)
{
	_track->trim_control ()->set_value (dB_to_coefficient (-6.f), ZELT::Controllable::NoGroup);
	EXPECT_NEAR (settled_peak (0), 0.5f * 0.5012f * (float) M_SQRT1_2, 0.005f);
	/* an inverted track summed with an identical upright one cancels */
	AudioTrackList tl = _session->new_audio_track (1, 2, nullptr, 1, "Twin", PresentationInfo::max_order);
	std::shared_ptr<AudioTrack> twin = tl.front ();
	twin->input ()->disconnect (twin.get ());
	twin->input ()->audio (0)->connect ("system:capture_1");
	twin->trim_control ()->set_value (dB_to_coefficient (-6.f), ZELT::Controllable::NoGroup);
	twin->phase_control ()->set_phase_invert (0, true);
	EXPECT_LT (settled_peak (0), 1e-4f);
}

/* A send's polarity control inverts what the send delivers; another control
 * given to the send takes over (the one it replaced no longer counts), and a
 * send without one delivers upright. The send and the master meet on playback 2
 * (0.5 from the send, 0.5 x -3 dB from the master), so upright they add and
 * inverted they mostly cancel. */
TEST_F (MixingTest, TheSendsPolarityControlInvertsWhatItDelivers)
{
	std::shared_ptr<Send> send (new Send (*_session, _track->pannable (), _track->mute_master ()));
	ASSERT_EQ (send->output ()->ensure_io (ChanCount (DataType::AUDIO, 1), false, nullptr), 0);
	ASSERT_EQ (_track->add_processor (send, PostFader), 0);
	ASSERT_EQ (send->output ()->audio (0)->connect ("system:playback_2"), 0);
	std::shared_ptr<AutomationControl> own = send->polarity_control ();
	ASSERT_TRUE (own);
	Noktal::Parameter const pp (PhaseAutomation);
	std::shared_ptr<AutomationControl> other (new AutomationControl (*_session, pp, ParameterDescriptor (pp), std::make_shared<AutomationList> (pp, ParameterDescriptor (pp)), "other-invert", ZELT::Controllable::Toggle));

	const float master = 0.5f * (float) M_SQRT1_2;
	const float upright = 0.5f + master;
	const float inverted = 0.5f - master;
	enum Use { Own, Other, None };
	struct Case {
		char const* what;
		Use use;
		double own_value, other_value;
		float expected;
	} const cases[] = {
		{ "own, upright", Own, 0, 0, upright },
		{ "own, inverted", Own, 1, 0, inverted },
		{ "the other, inverted", Other, 0, 1, inverted },
		{ "the other, upright (the first says invert)", Other, 1, 0, upright },
		{ "none", None, 1, 1, upright },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		send->set_polarity_control (c.use == Own ? own : c.use == Other ? other : std::shared_ptr<AutomationControl> ());
		EXPECT_EQ (send->polarity_control (), c.use == Own ? own : c.use == Other ? other : std::shared_ptr<AutomationControl> ());
		own->set_value (c.own_value, ZELT::Controllable::NoGroup);
		other->set_value (c.other_value, ZELT::Controllable::NoGroup);
		EXPECT_NEAR (settled_peak (1), c.expected, 0.01f);
	}
}

/* Controls given to a send one after another while it runs are let go once
 * the process thread no longer reads them: the send does not keep every
 * control it ever had, and the last one still acts. */
TEST_F (MixingTest, ASendLetsGoOfThePolarityControlsItNoLongerUses)
{
	std::shared_ptr<Send> send (new Send (*_session, _track->pannable (), _track->mute_master ()));
	ASSERT_EQ (send->output ()->ensure_io (ChanCount (DataType::AUDIO, 1), false, nullptr), 0);
	ASSERT_EQ (_track->add_processor (send, PostFader), 0);
	ASSERT_EQ (send->output ()->audio (0)->connect ("system:playback_2"), 0);
	Noktal::Parameter const pp (PhaseAutomation);
	auto make = [&] (std::string const& name) {
		return std::shared_ptr<AutomationControl> (new AutomationControl (*_session, pp, ParameterDescriptor (pp), std::make_shared<AutomationList> (pp, ParameterDescriptor (pp)), name, ZELT::Controllable::Toggle));
	};
	std::vector<std::weak_ptr<AutomationControl>> given;
	for (int i = 0; i < 100; ++i) {
		std::shared_ptr<AutomationControl> c = make ("invert " + std::to_string (i));
		c->set_value (1, ZELT::Controllable::NoGroup);
		send->set_polarity_control (c);
		given.push_back (c);
	}
	std::shared_ptr<AutomationControl> last = make ("last invert");
	std::shared_ptr<AutomationControl> spare = make ("spare");
	auto held = [&] () {
		return std::count_if (given.begin (), given.end (), [] (std::weak_ptr<AutomationControl> const& w) { return !w.expired (); });
	};
	/* a replacement made while the process thread reads keeps what it
	 * replaced until a later one finds it done */
	for (int i = 0; i < 1000 && held () > 0; ++i) {
		send->set_polarity_control (i % 2 ? last : spare);
	}
	EXPECT_EQ (held (), 0) << "controls replaced long ago are still held";
	send->set_polarity_control (last);
	EXPECT_EQ (send->polarity_control (), last);
	const float master = 0.5f * (float) M_SQRT1_2;
	last->set_value (1, ZELT::Controllable::NoGroup);
	EXPECT_NEAR (settled_peak (1), 0.5f - master, 0.01f);
	last->set_value (0, ZELT::Controllable::NoGroup);
	EXPECT_NEAR (settled_peak (1), 0.5f + master, 0.01f);
}

TEST_F (MixingTest, MonitorSectionCutsDimsSolosAndMonos)
{
	_session->add_monitor_section ();
	std::shared_ptr<Route> mon = _session->monitor_out ();
	ASSERT_TRUE (mon);
	std::shared_ptr<MonitorProcessor> mp = mon->monitor_processor ();
	ASSERT_TRUE (mp);
	EXPECT_FALSE (_track->monitor_processor ());
	ASSERT_EQ (mp->n_channels (), 2u);
	const float centre = 0.5f * (float) M_SQRT1_2;
	/* the master now reaches the hardware through the monitor bus */
	EXPECT_NEAR (settled_peak (0), centre, 0.01f);
	EXPECT_NEAR (settled_peak (1), centre, 0.01f);

	mp->set_cut (0, true);
	EXPECT_TRUE (mp->cut (0));
	EXPECT_LT (settled_peak (0), 1e-6f);
	EXPECT_NEAR (settled_peak (1), centre, 0.01f);
	mp->set_cut (0, false);

	mp->set_dim_level (dB_to_coefficient (-20.f));
	mp->set_dim_all (true);
	EXPECT_NEAR (settled_peak (0), centre * 0.1f, 0.002f);
	EXPECT_NEAR (settled_peak (1), centre * 0.1f, 0.002f);
	mp->set_dim_all (false);
	mp->set_dim (1, true);
	EXPECT_NEAR (settled_peak (0), centre, 0.01f);
	EXPECT_NEAR (settled_peak (1), centre * 0.1f, 0.002f);
	mp->set_dim (1, false);

	/* a soloed monitor channel silences the others */
	mp->channel_solo_control (1)->set_value (1.0, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (mp->soloed (1));
	EXPECT_TRUE (mp->monitor_active ());
	EXPECT_LT (settled_peak (0), 1e-6f);
	EXPECT_NEAR (settled_peak (1), centre, 0.01f);
	mp->set_solo (1, false);

	/* mono: a hard-left source reaches both sides at half level */
	_track->pan_azimuth_control ()->set_value (0.0, ZELT::Controllable::NoGroup);
	EXPECT_NEAR (settled_peak (1), 0.f, 1e-6f);
	mp->set_mono (true);
	EXPECT_NEAR (settled_peak (0), 0.25f, 0.005f);
	EXPECT_NEAR (settled_peak (1), 0.25f, 0.005f);
	mp->set_mono (false);

	mp->cut_all_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (mp->cut_all ());
	EXPECT_LT (settled_peak (0), 1e-6f);

	/* its state comes back */
	mp->set_polarity (1, true);
	XMLNode& st = mp->get_state ();
	mp->set_cut_all (false);
	mp->set_polarity (1, false);
	EXPECT_EQ (mp->set_state (st, 0), 0);
	EXPECT_TRUE (mp->cut_all ());
	EXPECT_TRUE (mp->inverted (1));
	EXPECT_NEAR (mp->dim_level (), 0.1f, 1e-4f);
	delete &st;
}

TEST_F (MixingTest, SoloCutControlIsTheConfiguredSoloMuteGain)
{
	std::shared_ptr<AutomationControl> sc = _session->solo_cut_control ();
	ASSERT_TRUE (sc);
	int changed = 0;
	ZELT::ScopedConnection c;
	sc->Changed.connect_same_thread (c, [&] (bool, ZELT::Controllable::GroupControlDisposition) { ++changed; });
	sc->set_value (0.25, ZELT::Controllable::NoGroup);
	EXPECT_FLOAT_EQ (Config->get_solo_mute_gain (), 0.25f);
	EXPECT_DOUBLE_EQ (sc->get_value (), 0.25);
	EXPECT_EQ (changed, 1);
	/* others soloing now leave this track at that level */
	AudioTrackList tl = _session->new_audio_track (1, 2, nullptr, 1, "Other", PresentationInfo::max_order);
	tl.front ()->solo_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
	EXPECT_NEAR (settled_peak (0), 0.25f * 0.5f * (float) M_SQRT1_2, 0.005f);
	tl.front ()->solo_control ()->set_value (0.0, ZELT::Controllable::NoGroup);
	Config->set_solo_mute_gain (0.f);
	EXPECT_EQ (changed, 2);
}

TEST_F (MixingTest, ListenModeSendsSoloedRoutesToTheMonitorAfterOrBeforeTheFader)
{
	Config->set_solo_control_is_listen_control (true);
	Config->set_listen_position (AfterFaderListen);
	_session->add_monitor_section ();
	ASSERT_TRUE (_session->monitor_out ());
	AudioTrackList tl = _session->new_audio_track (1, 2, nullptr, 1, "Quiet", PresentationInfo::max_order);
	std::shared_ptr<AudioTrack> quiet = tl.front ();
	ASSERT_TRUE (_track->monitor_send ());
	ASSERT_TRUE (quiet->monitor_send ());
	EXPECT_FALSE (_session->master_out ()->monitor_send ());
	_track->gain_control ()->set_value (dB_to_coefficient (-6.f), ZELT::Controllable::NoGroup);
	const float centre = 0.5f * (float) M_SQRT1_2;
	const float faded = centre * dB_to_coefficient (-6.f);
	EXPECT_NEAR (settled_peak (0), faded, 0.005f);

	/* listening to the silent track: the monitor hears only it; nobody is muted */
	quiet->solo_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (_session->listening ());
	EXPECT_FALSE (_session->soloing ());
	EXPECT_TRUE (quiet->listening ());
	EXPECT_LT (settled_peak (0), 1e-6f);
	EXPECT_FALSE (_track->muted_by_others_soloing ());
	quiet->solo_control ()->set_value (0.0, ZELT::Controllable::NoGroup);
	EXPECT_FALSE (_session->listening ());
	EXPECT_NEAR (settled_peak (0), faded, 0.005f);

	/* after the fader */
	_track->solo_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
	EXPECT_NEAR (settled_peak (0), faded, 0.005f);
	/* before the fader: the fader no longer applies */
	Config->set_listen_position (PreFaderListen);
	EXPECT_NEAR (settled_peak (0), centre, 0.005f);
	_track->solo_control ()->set_value (0.0, ZELT::Controllable::NoGroup);

	/* the listen send is not saved: it comes with the monitor section */
	XMLNode& st = _track->get_state ();
	bool has_listen = false;
	for (auto c : st.children ()) {
		std::string t;
		if (c->name () == "Processor" && c->get_property ("type", t) && t == "listen") has_listen = true;
	}
	delete &st;
	EXPECT_FALSE (has_listen);

	_session->remove_monitor_section ();
	EXPECT_FALSE (_track->monitor_send ());
	Config->set_solo_control_is_listen_control (false);
	Config->set_listen_position (AfterFaderListen);
}

namespace {
/* a processor of the user's that scales what passes by a fixed gain */
class FixedGain : public Processor
{
public:
	FixedGain (Session& s, float g) : Processor (s, "fixed gain"), _g (g) {}
	void run (BufferSet& bufs, samplepos_t, samplepos_t, double, pframes_t nframes, bool) override
	{
		for (uint32_t c = 0; c < bufs.count ().n_audio (); ++c) {
			bufs.get_audio (c).apply_gain (_g, nframes);
		}
	}

private:
	float _g;
};
} // namespace

/* The listen send picks up before or after the pre-fader processors (PFL),
 * right after the fader or after the post-fader processors (AFL), as chosen;
 * a change is heard at once. */
TEST_F (MixingTest, ListenPicksUpWhereThePflAndAflPositionsSay)
{
	Config->set_solo_control_is_listen_control (true);
	_session->add_monitor_section ();
	ASSERT_TRUE (_session->monitor_out ());
	std::shared_ptr<Processor> pre (new FixedGain (*_session, 0.5f));
	std::shared_ptr<Processor> post (new FixedGain (*_session, 0.25f));
	ASSERT_EQ (_track->add_processor (pre, PreFader), 0);
	ASSERT_EQ (_track->add_processor (post, PostFader), 0);
	pre->activate ();
	post->activate ();
	const float fader = dB_to_coefficient (-6.f);
	_track->gain_control ()->set_value (fader, ZELT::Controllable::NoGroup);
	_track->solo_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
	ASSERT_TRUE (_track->listening ());
	const float centre = 0.5f * (float) M_SQRT1_2;
	struct Case {
		const char* what;
		ListenPosition listen;
		PFLPosition pfl;
		AFLPosition afl;
		float level;
	};
	const Case cases[] = {
		{ "PFL before the processors", PreFaderListen, PFLFromBeforeProcessors, AFLFromAfterProcessors, centre },
		{ "PFL after the processors", PreFaderListen, PFLFromAfterProcessors, AFLFromAfterProcessors, centre * 0.5f },
		{ "AFL right after the fader", AfterFaderListen, PFLFromAfterProcessors, AFLFromBeforeProcessors, centre * 0.5f * fader },
		{ "AFL after the processors", AfterFaderListen, PFLFromBeforeProcessors, AFLFromAfterProcessors, centre * 0.5f * fader * 0.25f },
		{ "PFL before, again", PreFaderListen, PFLFromBeforeProcessors, AFLFromBeforeProcessors, centre },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		Config->set_listen_position (c.listen);
		Config->set_pfl_position (c.pfl);
		Config->set_afl_position (c.afl);
		EXPECT_NEAR (settled_peak (0), c.level, 0.02f * c.level);
	}
	_track->solo_control ()->set_value (0.0, ZELT::Controllable::NoGroup);
	_session->remove_monitor_section ();
	Config->set_solo_control_is_listen_control (false);
	Config->set_listen_position (AfterFaderListen);
}

/* A hardware input listened to through the engine's monitor port: the
 * monitor bus hears that input alone, on every channel, at its own level;
 * a momentary listen given back restores what was heard before; the input
 * tables carry each input's level and history. */
TEST_F (MixingTest, AListenedHardwareInputIsWhatTheMonitorHears)
{
	_session->add_monitor_section ();
	ASSERT_TRUE (_session->monitor_out ());
	MonitorPort& mp (_engine->monitor_port ());
	/* the track (capture 1's sine, centre-panned) is what the monitor hears */
	const float centre = 0.5f * (float) M_SQRT1_2;
	EXPECT_NEAR (settled_peak (0), centre, 0.005f);

	/* capture 2 carries a quieter sine; listened to, it replaces the mix on both channels */
	_dummy->set_generator (1, DummyBackend::SineWave, 500.f, 0.25f);
	mp.add_port ("system:capture_2");
	EXPECT_TRUE (mp.monitoring ("system:capture_2"));
	EXPECT_TRUE (_session->listening ());
	EXPECT_NEAR (settled_peak (0), 0.25f, 0.01f);
	EXPECT_NEAR (settled_peak (1), 0.25f, 0.01f);
	mp.remove_port ("system:capture_2");
	EXPECT_FALSE (mp.monitoring ());
	EXPECT_NEAR (settled_peak (0), centre, 0.005f);

	/* a momentary listen: pressed, then released through its record */
	SoloMuteRelease smr (mp.monitoring ("system:capture_2"));
	_session->prepare_momentary_solo (&smr, false, std::shared_ptr<Route> ());
	mp.add_port ("system:capture_2");
	EXPECT_NEAR (settled_peak (0), 0.25f, 0.01f);
	smr.release (_session.get (), false);
	EXPECT_FALSE (mp.monitoring ("system:capture_2"));
	EXPECT_NEAR (settled_peak (0), centre, 0.005f);

	/* the inputs' tables: capture 1 at -6 dBFS, capture 2 at -12, the rest silent, histories filled */
	run_cycles (8);
	PortManager::AudioInputPorts const t = _engine->audio_input_ports ();
	ASSERT_TRUE (t.count ("system:capture_1") && t.count ("system:capture_2") && t.count ("system:capture_3"));
	EXPECT_NEAR (t.at ("system:capture_1").meter->peak (), 0.5f, 0.01f);
	EXPECT_NEAR (t.at ("system:capture_2").meter->peak (), 0.25f, 0.01f);
	EXPECT_EQ (t.at ("system:capture_3").meter->peak (), 0.f);
	/* "capture_2" before "capture_10": digit runs by value */
	EXPECT_EQ (t.begin ()->first, "system:capture_1");
	EXPECT_EQ (std::next (t.begin ())->first, "system:capture_2");
	float lo = 0, hi = 0;
	ASSERT_TRUE (t.at ("system:capture_1").scope->read (lo, hi, 1024));
	EXPECT_NEAR (hi, 0.5f, 0.02f);
	EXPECT_NEAR (lo, -0.5f, 0.02f);

	_dummy->set_generator (1, DummyBackend::Silence);
	_session->remove_monitor_section ();
	EXPECT_FALSE (mp.monitoring ());
}

/* The monitor section follows its option while the session is open: switched
 * on, the monitor bus comes (announced) and the tracks listen through it;
 * switched off, it goes and the master is heard at the hardware again. */
TEST_F (MixingTest, TheMonitorBusFollowsItsOption)
{
	ASSERT_FALSE (_session->monitor_out ());
	int announced = 0;
	ZELT::ScopedConnection c;
	_session->MonitorBusAddedOrRemoved.connect_same_thread (c, [&announced] () { ++announced; });
	const float heard = settled_peak (0);
	EXPECT_GT (heard, 0.1f);
	Config->set_use_monitor_bus (true);
	ASSERT_TRUE (_session->monitor_out ());
	EXPECT_EQ (announced, 1);
	EXPECT_TRUE (_track->monitor_send ());
	EXPECT_NEAR (settled_peak (0), heard, 0.005f) << "heard through the monitor bus";
	_session->monitor_out ()->monitor_processor ()->set_cut_all (true);
	EXPECT_LT (settled_peak (0), 1e-6f);
	Config->set_use_monitor_bus (false);
	EXPECT_FALSE (_session->monitor_out ());
	EXPECT_EQ (announced, 2);
	EXPECT_FALSE (_track->monitor_send ());
	EXPECT_NEAR (settled_peak (0), heard, 0.005f) << "the master at the hardware again";
}

/* The process side of a panner takes no lock: while another thread keeps asking the shell
 * for its panner (as the mixer strip does), every cycle is still panned, none goes out
 * silent. */
TEST_F (MixingTest, PanningGoesOnWhileOthersAskForThePanner)
{
	std::shared_ptr<PannerShell> shell = _track->panner_shell ();
	ASSERT_TRUE (shell);
	ASSERT_TRUE (shell->panner ());
	_track->pan_azimuth_control ()->set_value (0.0, ZELT::Controllable::NoGroup);
	/* the engine leaves the track alone: this thread runs its panner */
	_track->set_active (false, nullptr);
	run_cycles (2);

	const pframes_t n = 64;
	BufferSet in, out;
	in.ensure_buffers (ChanCount (DataType::AUDIO, 1), n);
	out.ensure_buffers (ChanCount (DataType::AUDIO, 2), n);
	in.set_count (ChanCount (DataType::AUDIO, 1));
	out.set_count (ChanCount (DataType::AUDIO, 2));
	for (pframes_t i = 0; i < n; ++i) {
		in.get_audio (0).data ()[i] = 0.5f;
	}

	/* one cycle to glide from where the engine left the panner to hard left */
	shell->run (in, out, 0, n, n);

	std::atomic<bool> stop (false);
	std::thread asker ([&] () {
		while (!stop) {
			std::shared_ptr<Panner> p = shell->panner ();
			EXPECT_TRUE (p);
		}
	});
	int unpanned = 0;
	for (int k = 0; k < 20000; ++k) {
		shell->run (in, out, 0, n, n);
		if (fabsf (out.get_audio (0).data ()[n - 1] - 0.5f) > 1e-5f || fabsf (out.get_audio (1).data ()[n - 1]) > 1e-5f) {
			++unpanned;
		}
	}
	stop = true;
	asker.join ();
	EXPECT_EQ (unpanned, 0);
}

/* A new stereo panner at centre with full width passes each input straight to
 * its own side from its very first sample: no fade in from the other input's
 * gains on its second cycle. */
TEST_F (MixingTest, NewStereoPannerStartsWithEachInputOnItsOwnSide)
{
	std::shared_ptr<Pannable> pannable (new Pannable (*_session));
	pannable->pan_azimuth_control->set_value (0.5, ZELT::Controllable::NoGroup);
	pannable->pan_width_control->set_value (1.0, ZELT::Controllable::NoGroup);
	Panner2in2out panner (pannable);

	const pframes_t n = 64;
	BufferSet in, out;
	in.ensure_buffers (ChanCount (DataType::AUDIO, 2), n);
	out.ensure_buffers (ChanCount (DataType::AUDIO, 2), n);
	in.set_count (ChanCount (DataType::AUDIO, 2));
	out.set_count (ChanCount (DataType::AUDIO, 2));
	for (pframes_t i = 0; i < n; ++i) {
		in.get_audio (0).data ()[i] = 0.25f;
		in.get_audio (1).data ()[i] = -0.5f;
	}
	for (int cycle = 0; cycle < 3; ++cycle) {
		/* the panner mixes into its outputs */
		out.get_audio (0).silence (n);
		out.get_audio (1).silence (n);
		panner.distribute (in, out, 1.f, n);
		for (pframes_t i = 0; i < n; ++i) {
			ASSERT_NEAR (out.get_audio (0).data ()[i], 0.25f, 1e-6f) << "cycle " << cycle << " sample " << i;
			ASSERT_NEAR (out.get_audio (1).data ()[i], -0.5f, 1e-6f) << "cycle " << cycle << " sample " << i;
		}
	}
}

/* What each panner offers to automate is what it reads: a mono panner its
 * position, a balance control its position, the stereo panner its position
 * and the width of the image. */
TEST_F (MixingTest, EachPannerAutomatesWhatItReads)
{
	std::shared_ptr<Pannable> pannable (new Pannable (*_session));
	const Noktal::Parameter az (PanAzimuthAutomation), wd (PanWidthAutomation);
	EXPECT_EQ ((std::set<Noktal::Parameter> { az }), Panner1in2out (pannable).what_can_be_automated ());
	EXPECT_EQ ((std::set<Noktal::Parameter> { az }), PannerBalance (pannable).what_can_be_automated ());
	EXPECT_EQ ((std::set<Noktal::Parameter> { az, wd }), Panner2in2out (pannable).what_can_be_automated ());
}

/* Outside a cycle a port hands out a buffer of its own (silent for an input), never the
 * backend's buffer that the last cycle left in it. */
TEST_F (MixingTest, OutsideACyclePortsHandOutTheirOwnBuffers)
{
	_dummy->set_manual_cycles (true);
	for (int i = 0; i < 4; ++i) {
		ASSERT_TRUE (_dummy->run_cycle ());
	}
	const pframes_t n = _engine->samples_per_cycle ();
	std::shared_ptr<AudioPort> in = _track->input ()->audio (0);
	std::shared_ptr<AudioPort> out = _track->output ()->audio (0);
	for (auto const& p : { in, out }) {
		Sample* whole = p->engine_get_whole_audio_buffer ();
		EXPECT_EQ (whole, p->get_audio_buffer (n).data ()) << p->name ();
	}
	/* capture 1 carries a sine, but no cycle runs now */
	Sample const* w = in->engine_get_whole_audio_buffer ();
	float peak = 0;
	for (pframes_t i = 0; i < n; ++i) {
		peak = std::max (peak, fabsf (w[i]));
	}
	EXPECT_EQ (peak, 0.f);
	_dummy->set_manual_cycles (false);
}

/* A cycle that runs while another thread changes a route's inputs (and holds them while
 * doing so) still hears them: the process side never skips a cycle for a busy IO. */
TEST_F (MixingTest, InputsAreHeardWhileAnotherThreadChangesThem)
{
	_dummy->set_manual_cycles (true);
	for (int i = 0; i < 8; ++i) {
		ASSERT_TRUE (_dummy->run_cycle ());
	}
	std::atomic<int> cycles_run (0);
	float peak_during_change = -1;
	ZELT::ScopedConnection c;
	/* a port is registered while the track's inputs are being changed: run a cycle then,
	 * from another thread */
	_engine->PortRegisteredOrUnregistered.connect_same_thread (c, [&] () {
		if (cycles_run) {
			return;
		}
		_dummy->playback_peak (0, true);
		std::thread t ([&] () {
			if (_dummy->run_cycle ()) {
				++cycles_run;
			}
		});
		t.join ();
		peak_during_change = _dummy->playback_peak (0, true);
	});
	ASSERT_EQ (_track->input ()->ensure_io (ChanCount (DataType::AUDIO, 2), false, this), 0);
	c.disconnect ();
	ASSERT_EQ (cycles_run.load (), 1);
	EXPECT_NEAR (peak_during_change, 0.5f * (float) M_SQRT1_2, 0.02f);
	_dummy->set_manual_cycles (false);
}

/* A stereo track's panner writes both outputs from its first input and adds the second:
 * with the width reversed each input lands on the other side, and nothing of what the
 * outputs held before (another route's signal) is left in them. */
TEST_F (MixingTest, StereoTrackInputsLandOnTheirSidesWhateverTheWidth)
{
	_dummy->set_generator (1, DummyBackend::SineWave, 440.f, 0.25f);
	AudioTrackList tl = _session->new_audio_track (2, 2, nullptr, 1, "Stereo", PresentationInfo::max_order);
	ASSERT_EQ (tl.size (), 1u);
	std::shared_ptr<AudioTrack> st = tl.front ();
	st->input ()->disconnect (nullptr);
	ASSERT_EQ (st->input ()->connect (st->input ()->audio (0), "system:capture_1", nullptr), 0);
	ASSERT_EQ (st->input ()->connect (st->input ()->audio (1), "system:capture_2", nullptr), 0);
	/* only the stereo track is heard */
	_track->gain_control ()->set_value (0.0, ZELT::Controllable::NoGroup);
	struct Case {
		double width;
		float left, right;
	} cases[] = {
		{ 1.0, 0.5f, 0.25f },
		{ -1.0, 0.25f, 0.5f },
	};
	for (auto const& c : cases) {
		st->pan_width_control ()->set_value (c.width, ZELT::Controllable::NoGroup);
		EXPECT_NEAR (settled_peak (0, 16), c.left, 0.01f) << "width " << c.width;
		EXPECT_NEAR (settled_peak (1, 16), c.right, 0.01f) << "width " << c.width;
	}
}

/* An external send picks the panner its outputs call for, also when they
 * change after it was added: none for one output, the one-in panner for two
 * (named by the GUI URI its widget is chosen by). A reset puts the pan back
 * to the centre; a batch of changes announces the position once, at its end. */
TEST_F (MixingTest, ASendsPannerFollowsItsOutputsAndResets)
{
	std::shared_ptr<Send> send (new Send (*_session, _track->pannable (), _track->mute_master ()));
	ASSERT_EQ (send->output ()->ensure_io (ChanCount (DataType::AUDIO, 1), false, nullptr), 0);
	ASSERT_EQ (_track->add_processor (send, PostFader), 0);
	std::shared_ptr<PannerShell> shell = send->panner_shell ();
	EXPECT_FALSE (send->panner ());
	EXPECT_EQ (shell->panner_gui_uri (), "");

	int changes = 0;
	ZELT::ScopedConnection c;
	shell->Changed.connect_same_thread (c, [&] () { ++changes; });
	ASSERT_EQ (send->output ()->ensure_io (ChanCount (DataType::AUDIO, 2), false, nullptr), 0);
	ASSERT_TRUE (send->panner ());
	EXPECT_EQ (send->panner ()->uri (), Panner1in2out::panner_uri ());
	EXPECT_EQ (shell->panner_gui_uri (), "http://praxel.org/plugin/panner_1in2out#ui");
	EXPECT_GE (changes, 1) << "the shell announces its new panner";
	ASSERT_EQ (send->output ()->remove_port (send->output ()->audio (1), nullptr), 0);
	EXPECT_FALSE (send->panner ()) << "one output: nothing to pan";
	ASSERT_EQ (send->output ()->ensure_io (ChanCount (DataType::AUDIO, 2), false, nullptr), 0);
	ASSERT_TRUE (send->panner ());

	struct Kind {
		char const* uri;
		char const* gui_uri;
	} const kinds[] = {
		{ Panner1in2out::panner_uri (), "http://praxel.org/plugin/panner_1in2out#ui" },
		{ Panner2in2out::panner_uri (), "http://praxel.org/plugin/panner_2in2out#ui" },
		{ PannerBalance::panner_uri (), "http://praxel.org/plugin/panner_balance#ui" },
	};
	for (auto const& k : kinds) {
		PannerInfo const* pi = PannerManager::instance ().get_by_uri (k.uri);
		ASSERT_NE (pi, nullptr) << k.uri;
		EXPECT_EQ (pi->gui_uri, k.gui_uri);
	}

	std::shared_ptr<Panner> p = send->panner ();
	std::shared_ptr<Pannable> pb = p->pannable ();
	pb->pan_azimuth_control->set_value (0.1, ZELT::Controllable::NoGroup);
	pb->pan_width_control->set_value (-0.4, ZELT::Controllable::NoGroup);
	p->reset ();
	EXPECT_DOUBLE_EQ (pb->pan_azimuth_control->get_value (), 0.5);

	int moved = 0;
	ZELT::ScopedConnection m;
	p->SignalPositionChanged.connect_same_thread (m, [&] () { ++moved; });
	p->freeze ();
	p->freeze ();
	p->set_position (0.3);
	p->thaw ();
	EXPECT_EQ (moved, 0) << "still inside the outer batch";
	EXPECT_TRUE (p->frozen ());
	p->thaw ();
	EXPECT_EQ (moved, 1);
	EXPECT_FALSE (p->frozen ());
	p->thaw ();
	EXPECT_EQ (moved, 1) << "an unmatched thaw announces nothing";
}

#include <atomic>
#include <mutex>
#include <vector>
#include <cmath>
#include <thread>
#include <shared_mutex>
#include <chrono>

#include "plugin_fixture.h"

#include "zelt/file_utils.h"
#include "zelt/xml.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/control/automation_list.h"
#include "velmor/export/export_channel_configuration.h"
#include "velmor/export/export_filename.h"
#include "velmor/export/export_handler.h"
#include "velmor/export/export_status.h"
#include "velmor/export/export_timespan.h"
#include "velmor/plugins/ladspa_plugin.h"
#include "velmor/plugins/plugin_load_failure.h"
#include "velmor/plugins/unknown_processor.h"

using namespace VELMOR;

namespace {

/* the first plug-in of the test fixtures' LADSPA library `library`
 * (in VELMOR_TEST_PLUGIN_DIR), described as a scan would; null without
 * the folder */
std::shared_ptr<LadspaPluginInfo>
fixture_ladspa (std::string const& library, std::string const& id, std::string const& name)
{
	const char* dir = getenv ("VELMOR_TEST_PLUGIN_DIR");
	if (!dir) {
		ADD_FAILURE () << "VELMOR_TEST_PLUGIN_DIR is not set";
		return std::shared_ptr<LadspaPluginInfo> ();
	}
	std::shared_ptr<LadspaPluginInfo> info (new LadspaPluginInfo);
	info->path = std::string (dir) + "/" + library;
	info->index = 0;
	info->unique_id = id;
	info->name = name;
	return info;
}

} // namespace

/* A band of the line's graphic EQ moves the level of a sine at its own
 * frequency as far as its gain says, and hardly at another frequency. */
TEST_F (PluginEngineTest, LV2EqChangesTheLevelAtItsBandAsItsGainSays)
{
	std::shared_ptr<PluginInsert> eq = add_insert (_track, LV2, line_eq_uri (false));
	ASSERT_TRUE (eq);
	const float flat = level (0);
	ASSERT_GT (flat, 0.1f);
	/* a graphic EQ's neighbouring bands share some of the range: a band reaches most
	 * of its gain at its own frequency (within a fifth of it) */
	struct Case {
		const char* band;
		double gain_db;
		float expect_db;
	} cases[] = {
		{ "band5", 6.0, 6.0f },    /* the 1 kHz band at its own frequency */
		{ "band5", -12.0, -12.0f },
		{ "band5", 12.0, 12.0f },
		{ "band2", 12.0, 0.0f },   /* the 125 Hz band, three octaves away */
	};
	for (auto const& c : cases) {
		set (eq->plugin_control (port (eq, c.band)), c.gain_db);
		const float got = level (0);
		EXPECT_NEAR (db (got) - db (flat), c.expect_db, 0.2f * std::fabs (c.expect_db) + 0.5f) << c.band << " at " << c.gain_db << " dB";
		set (eq->plugin_control (port (eq, c.band)), 0.0);
	}
	EXPECT_NEAR (db (level (0)), db (flat), 0.2f);
}

/* Past the user's limit a plug-in's parameters are still controls, but none
 * that can be automated; 0 sets no limit. */
TEST_F (PluginEngineTest, AutomatableParametersStopAtTheUsersLimit)
{
	const uint32_t was = Config->get_limit_n_automatables ();
	for (uint32_t limit : { 0u, 3u, 64u }) {
		Config->set_limit_n_automatables (limit);
		std::shared_ptr<PluginInsert> eq = add_insert (_track, LV2, line_eq_uri (false));
		ASSERT_TRUE (eq);
		std::shared_ptr<Plugin> p = eq->plugin ();
		std::vector<uint32_t> inputs;
		for (uint32_t i = 0; i < p->parameter_count (); ++i) {
			if (p->parameter_is_control (i) && p->parameter_is_input (i)) {
				inputs.push_back (i);
			}
		}
		ASSERT_GT (inputs.size (), 3u);
		const std::set<Noktal::Parameter> can = eq->what_can_be_automated ();
		for (size_t k = 0; k < inputs.size (); ++k) {
			const bool expect = limit == 0 || k < limit;
			EXPECT_EQ (can.count (Noktal::Parameter (PluginAutomation, 0, inputs[k])), expect ? 1u : 0u) << limit << " " << k;
			std::shared_ptr<AutomationControl> c = eq->plugin_control (inputs[k]);
			ASSERT_TRUE (c) << k;
			EXPECT_EQ ((c->flags () & ZELT::Controllable::NotAutomatable) == 0, expect) << limit << " " << k;
		}
		ASSERT_EQ (_track->remove_processor (eq), 0);
	}
	Config->set_limit_n_automatables (was);
}

/* A route's plug-ins are counted and found in their order, the console
 * strip's own processors left out. */
TEST_F (PluginEngineTest, NthPluginFindsTheRoutesPluginsInOrder)
{
	EXPECT_FALSE (_track->nth_plugin (0)) << "a track with no plug-in has one";
	std::shared_ptr<PluginInsert> first = add_insert (_track, LV2, line_eq_uri (false));
	std::shared_ptr<PluginInsert> second = add_insert (_track, LV2, line_eq_uri (false));
	ASSERT_TRUE (first && second);
	std::vector<std::shared_ptr<Processor>> found;
	for (uint32_t n = 0; _track->nth_plugin (n); ++n) {
		found.push_back (_track->nth_plugin (n));
	}
	ASSERT_EQ (found.size (), 2u);
	/* both went before the fader, the second in front of the first */
	std::vector<std::shared_ptr<Processor>> order;
	_track->foreach_processor ([&] (std::weak_ptr<Processor> w) {
		std::shared_ptr<Processor> p = w.lock ();
		if (p == first || p == second) {
			order.push_back (p);
		}
	});
	EXPECT_EQ (found, order);
	_track->remove_processor (first);
	run_cycles (8);
	EXPECT_EQ (_track->nth_plugin (0), second);
	EXPECT_FALSE (_track->nth_plugin (1));
}

/* A/B of a route's plug-ins: "A" switches off those that run, "B" switches
 * on those alone; one that was off stays off, one added between the two is
 * left as it is, a second "B" changes nothing, and a second "A" with nothing
 * running forgets nothing. */
TEST_F (PluginEngineTest, ABSwitchesOffTheRunningPluginsAndBackOnlyThose)
{
	std::shared_ptr<PluginInsert> ran = add_insert (_track, LV2, line_eq_uri (false));
	std::shared_ptr<PluginInsert> off = add_insert (_track, LV2, line_eq_uri (false));
	ASSERT_TRUE (ran && off);
	ran->activate ();
	off->deactivate ();
	_track->ab_plugins (true);
	EXPECT_FALSE (ran->active ());
	EXPECT_FALSE (off->active ());
	std::shared_ptr<PluginInsert> later = add_insert (_track, LV2, line_eq_uri (false));
	ASSERT_TRUE (later);
	later->deactivate ();
	_track->ab_plugins (false);
	EXPECT_TRUE (ran->active ()) << "the one that ran";
	EXPECT_FALSE (off->active ()) << "the one that was off";
	EXPECT_FALSE (later->active ()) << "the one added meanwhile";
	ran->deactivate ();
	_track->ab_plugins (false);
	EXPECT_FALSE (ran->active ()) << "a second B remembers nothing";

	/* two views' A in a row (each view keeps its own direction): the second,
	 * finding nothing running, leaves the first one's memory for a B */
	ran->activate ();
	_track->ab_plugins (true);
	_track->ab_plugins (true);
	EXPECT_FALSE (ran->active ());
	_track->ab_plugins (false);
	EXPECT_TRUE (ran->active ()) << "back on after both";
}

/* Pin routing: the output map decides which channel a pin writes. */
TEST_F (PluginEngineTest, PinRoutingMapsChannelsAsSet)
{
	/* a stereo bus of its own, fed by the sine on its left input only */
	std::shared_ptr<Route> bus = input_bus ("Stereo", 2);
	_track->gain_control ()->set_value (0, ZELT::Controllable::NoGroup);

	std::shared_ptr<PluginInsert> eq = add_insert (bus, LV2, line_eq_uri (true));
	ASSERT_TRUE (eq);
	ASSERT_EQ (eq->get_count (), 1u);
	EXPECT_TRUE (eq->output_map (0).is_identity ());
	const float left = level (0);
	const float right = level (1);
	EXPECT_GT (left, 0.1f);
	EXPECT_LT (right, 1e-3f);

	/* the plug-in's left output to the right channel and the other way round */
	ChanMapping swapped;
	swapped.set (DataType::AUDIO, 0, 1);
	swapped.set (DataType::AUDIO, 1, 0);
	ASSERT_TRUE (eq->set_output_map (0, swapped));
	EXPECT_LT (level (0), 1e-3f);
	EXPECT_NEAR (level (1), left, 0.01f);

	/* both inputs from the left channel: both sides carry it */
	ChanMapping both;
	both.set (DataType::AUDIO, 0, 0);
	both.set (DataType::AUDIO, 1, 0);
	ASSERT_TRUE (eq->set_input_map (0, both));
	EXPECT_NEAR (level (0), left, 0.01f);
	EXPECT_NEAR (level (1), left, 0.01f);

	/* a map naming a channel that is not there is refused and changes nothing */
	ChanMapping bad;
	bad.set (DataType::AUDIO, 0, 7);
	EXPECT_FALSE (eq->set_output_map (0, bad));

	/* and back to what the configuration makes by itself */
	eq->reset_map ();
	EXPECT_NEAR (level (0), left, 0.01f);
	EXPECT_LT (level (1), 1e-3f);
}

/* A mono plug-in replicated on a stereo bus (the sine on the left only), each
 * instance halving what it hears: each runs on the channels its maps name,
 * whether the pins run on the route's buffers themselves (pin n on channel n)
 * or through the insert's own. A channel that went through no instance, or
 * through two, shows. */
TEST_F (PluginEngineTest, EachInstanceRunsOnTheChannelsItsMapsName)
{
	std::shared_ptr<Route> bus = input_bus ("Stereo", 2);
	_track->gain_control ()->set_value (0, ZELT::Controllable::NoGroup);
	std::shared_ptr<PluginInsert> eq = add_insert (bus, LV2, line_eq_uri (false));
	ASSERT_TRUE (eq);
	ASSERT_EQ (eq->get_count (), 2u);
	const float dry = level (0);
	ASSERT_GT (dry, 0.1f);
	set (eq->plugin_control (port (eq, "trim")), -6.0206);
	const float once = dry * 0.5f;

	auto map = [] (uint32_t ch) {
		ChanMapping m;
		m.set (DataType::AUDIO, 0, ch);
		return m;
	};
	struct Case {
		char const* what;
		uint32_t in0, in1, out0, out1; /* each instance's pin: the channel it reads, the one it writes */
		float left, right;
	} const cases[] = {
		{ "each on its own channel", 0, 1, 0, 1, once, 0.f },
		{ "the outputs swapped", 0, 1, 1, 0, 0.f, once },
		{ "both hearing the left", 0, 0, 0, 1, once, once },
		{ "the inputs swapped", 1, 0, 0, 1, 0.f, once },
		{ "each on its own channel again", 0, 1, 0, 1, once, 0.f },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		ASSERT_TRUE (eq->set_input_map (0, map (c.in0)));
		ASSERT_TRUE (eq->set_input_map (1, map (c.in1)));
		ASSERT_TRUE (eq->set_output_map (0, map (c.out0)));
		ASSERT_TRUE (eq->set_output_map (1, map (c.out1)));
		EXPECT_NEAR (level (0), c.left, 0.01f);
		EXPECT_NEAR (level (1), c.right, 0.01f);
	}
}

/* An insert asked for analysis hands over the next stretch of what went into
 * it and what came out, once, through its route's notices; an insert added
 * later is heard the same way. */
TEST_F (PluginEngineTest, AnalysisHandsOverAnInsertsInputAndOutputOnce)
{
	std::shared_ptr<PluginInsert> first = add_insert (_track, LV2, line_eq_uri (false));
	ASSERT_TRUE (first);
	set (first->plugin_control (port (first, "trim")), -6.0);
	level (0);
	struct Told {
		std::atomic<int> times { 0 };
		std::atomic<float> in_peak { 0.f }, out_peak { 0.f };
		std::atomic<long> in_frames { 0 };
	};
	auto peak = [] (BufferSet* b) {
		float pk = 0.f;
		AudioBuffer& a = b->get_audio (0);
		for (size_t i = 0; i < a.capacity (); ++i) {
			pk = std::max (pk, std::fabs (a.data ()[i]));
		}
		return pk;
	};
	auto listen = [&] (std::shared_ptr<PluginInsert> const& pi, Told& t, ZELT::ScopedConnection& c) {
		pi->AnalysisDataGathered.connect_same_thread (c, [&t, peak] (std::shared_ptr<BufferSet> in, std::shared_ptr<BufferSet> out) {
			t.in_peak = peak (in.get ());
			t.out_peak = peak (out.get ());
			t.in_frames = (long) in->get_audio (0).capacity ();
			++t.times;
		});
	};
	Told a, b;
	ZELT::ScopedConnection ca, cb;
	listen (first, a, ca);
	first->collect_signal_for_analysis (4096);
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { run_cycles (4); _track->deliver_processor_notices (); return a.times.load () > 0; }, 5000));
	run_cycles (64);
	_track->deliver_processor_notices ();
	EXPECT_EQ (a.times.load (), 1) << "told again without being asked";
	EXPECT_GE (a.in_frames.load (), 4096);
	EXPECT_GT (a.in_peak.load (), 0.1f);
	EXPECT_NEAR (a.out_peak.load () / a.in_peak.load (), 0.5f, 0.03f);

	std::shared_ptr<PluginInsert> second = add_insert (_track, LV2, line_eq_uri (false));
	ASSERT_TRUE (second);
	listen (second, b, cb);
	second->collect_signal_for_analysis (2048);
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { run_cycles (4); _track->deliver_processor_notices (); return b.times.load () > 0; }, 5000));
	EXPECT_NEAR (b.out_peak.load (), b.in_peak.load (), 0.01f) << "the second is flat";
	EXPECT_EQ (a.times.load (), 1);
}

/* What an insert hands over for analysis is its listener's own. Asked again
 * (a window shown again asks while the last stretch may still be on its way
 * to it), the insert collects into new buffers and the stretch handed over
 * before keeps what it held; asked over and over at lengths that change
 * while the engine runs, every stretch handed over holds only what the
 * signal can be. */
TEST_F (PluginEngineTest, AnalysisBuffersHandedOverStayTheListenersOwn)
{
	std::shared_ptr<PluginInsert> eq = add_insert (_track, LV2, line_eq_uri (false));
	ASSERT_TRUE (eq);
	level (0);
	typedef std::pair<std::shared_ptr<BufferSet>, std::shared_ptr<BufferSet>> Stretch;
	std::mutex m;
	std::vector<Stretch> told;
	ZELT::ScopedConnection c;
	eq->AnalysisDataGathered.connect_same_thread (c, [&m, &told] (std::shared_ptr<BufferSet> in, std::shared_ptr<BufferSet> out) {
		std::lock_guard<std::mutex> lm (m);
		told.emplace_back (in, out);
	});
	auto count = [&m, &told] () {
		std::lock_guard<std::mutex> lm (m);
		return told.size ();
	};
	auto peak = [] (BufferSet& b, size_t n) {
		float pk = 0.f;
		AudioBuffer& a = b.get_audio (0);
		for (size_t i = 0; i < n && i < a.capacity (); ++i) {
			pk = std::max (pk, std::fabs (a.data ()[i]));
		}
		return pk;
	};
	auto wait_for_told = [&] (size_t n) {
		return VelmorTest::wait_for ([&] () { run_cycles (4); _track->deliver_processor_notices (); return count () >= n; }, 5000);
	};

	eq->collect_signal_for_analysis (4096);
	ASSERT_TRUE (wait_for_told (1));
	const float first = peak (*told[0].first, 4096);
	ASSERT_GT (first, 0.1f);

	_dummy->set_generator (0, DummyBackend::SineWave, 1000.f, 0.5f);
	level (0);
	eq->collect_signal_for_analysis (4096);
	ASSERT_TRUE (wait_for_told (2));
	EXPECT_NE (told[0].first.get (), told[1].first.get ());
	EXPECT_NE (told[0].second.get (), told[1].second.get ());
	EXPECT_NEAR (peak (*told[1].first, 4096) / first, 2.f, 0.1f) << "the second stretch is of the louder tone";
	EXPECT_FLOAT_EQ (peak (*told[0].first, 4096), first) << "the first stretch was written over";

	/* a window's timer asking while the engine runs and the butler hands on */
	std::atomic<bool> asking { true };
	std::thread gui ([&] () {
		for (int i = 0; i < 400; ++i) {
			eq->collect_signal_for_analysis (i % 2 ? 256 : 8192);
			std::this_thread::sleep_for (std::chrono::microseconds (150 + 70 * (i % 7)));
		}
		asking = false;
	});
	while (asking) {
		_track->deliver_processor_notices ();
		std::this_thread::sleep_for (std::chrono::microseconds (200));
	}
	gui.join ();
	std::lock_guard<std::mutex> lm (m);
	for (Stretch const& t : told) {
		for (BufferSet* b : { t.first.get (), t.second.get () }) {
			AudioBuffer& a = b->get_audio (0);
			for (size_t i = 0; i < a.capacity (); ++i) {
				ASSERT_TRUE (std::isfinite (a.data ()[i]) && std::fabs (a.data ()[i]) <= 1.f) << "sample " << i << " of a stretch handed over";
			}
		}
	}
}

/* A mono plug-in on a stereo route runs once per channel. */
TEST_F (PluginEngineTest, MonoPluginIsReplicatedPerChannel)
{
	RouteList rl = _session->new_audio_route (2, 2, nullptr, 1, "Stereo", PresentationInfo::AudioBus, PresentationInfo::max_order);
	std::shared_ptr<Route> bus = rl.front ();
	std::shared_ptr<PluginInsert> eq = add_insert (bus, LV2, line_eq_uri (false));
	ASSERT_TRUE (eq);
	EXPECT_EQ (eq->get_count (), 2u);
	EXPECT_EQ (eq->output_streams ().n_audio (), 2u);
	EXPECT_EQ (eq->output_map (1).get (DataType::AUDIO, 0), 1u);
	/* a control moves every instance */
	set (eq->plugin_control (port (eq, "trim")), -6.0);
	EXPECT_FLOAT_EQ (eq->plugin (0)->get_parameter (port (eq, "trim")), -6.f);
	EXPECT_FLOAT_EQ (eq->plugin (1)->get_parameter (port (eq, "trim")), -6.f);
}

/* The plug-ins hear every way a control's value can change: a value set, one
 * restored from a saved state (which sets no value), and the current values
 * in the instances of a new configuration. */
TEST_F (PluginEngineTest, EveryChangeOfAControlReachesThePlugins)
{
	std::shared_ptr<PluginInsert> eq = add_insert (_track, LV2, line_eq_uri (false));
	ASSERT_TRUE (eq);
	const float dry = level (0);
	std::shared_ptr<AutomationControl> trim = eq->plugin_control (port (eq, "trim"));
	ASSERT_TRUE (trim);
	set (trim, -12.0);
	EXPECT_NEAR (db (level (0)) - db (dry), -12.f, 0.5f);

	/* a state saved at -6 dB, restored while the control stands at -12 */
	set (trim, -6.0);
	XMLNode& saved = trim->get_state ();
	set (trim, -12.0);
	EXPECT_NEAR (db (level (0)) - db (dry), -12.f, 0.5f);
	ASSERT_EQ (trim->set_state (saved, 0), 0);
	delete &saved;
	EXPECT_DOUBLE_EQ (trim->get_value (), -6.0);
	EXPECT_NEAR (db (level (0)) - db (dry), -6.f, 0.5f);

	/* two instances where there was one: both take the value in force */
	ASSERT_TRUE (_track->customize_plugin_insert (eq, 2, ChanCount (DataType::AUDIO, 2), eq->natural_input_streams ()));
	run_cycles (4);
	for (uint32_t k = 0; k < 2; ++k) {
		EXPECT_FLOAT_EQ (eq->plugin (k)->get_parameter (port (eq, "trim")), -6.f) << "instance " << k;
	}
}

/* People may give an insert more instances and outputs than it takes by itself, and
 * take that back; a configuration the route cannot run is refused. */
TEST_F (PluginEngineTest, CustomConfigurationAndItsReset)
{
	std::shared_ptr<PluginInsert> eq = add_insert (_track, LV2, line_eq_uri (false));
	ASSERT_TRUE (eq);
	ASSERT_TRUE (_track->customize_plugin_insert (eq, 2, ChanCount (DataType::AUDIO, 2), eq->natural_input_streams ()));
	EXPECT_TRUE (eq->custom_cfg ());
	EXPECT_EQ (eq->get_count (), 2u);
	EXPECT_EQ (eq->output_streams ().n_audio (), 2u);
	EXPECT_GT (level (0), 0.1f);
	/* the console processors are not people's to configure */
	EXPECT_FALSE (_track->customize_plugin_insert (_track->channel_strip ()->insert (Processor::Equalizer), 2, ChanCount (DataType::AUDIO, 2), ChanCount ()));
	ASSERT_TRUE (_track->reset_plugin_insert (eq));
	EXPECT_FALSE (eq->custom_cfg ());
	EXPECT_EQ (eq->get_count (), 1u);
	EXPECT_EQ (eq->output_streams ().n_audio (), 1u);
}

/* Deactivating passes the signal by (after a crossfade) and activating brings the
 * plug-in back, with no step larger than the signal's own in between. */
TEST_F (PluginEngineTest, BypassPassesTheSignalAndComesBack)
{
	std::shared_ptr<PluginInsert> eq = add_insert (_track, LV2, line_eq_uri (false));
	ASSERT_TRUE (eq);
	const float dry = level (0);
	set (eq->plugin_control (port (eq, "trim")), -12.0);
	const float wet = level (0);
	EXPECT_NEAR (db (wet) - db (dry), -12.f, 0.5f);
	eq->deactivate ();
	EXPECT_NEAR (level (0), dry, 0.005f);
	eq->activate ();
	EXPECT_NEAR (level (0), wet, 0.005f);
	/* while switching, the output stays within the larger of the two levels */
	for (int i = 0; i < 6; ++i) {
		_dummy->playback_peak (0, true);
		(i % 2) ? eq->activate () : eq->deactivate ();
		run_cycles (2);
		EXPECT_LE (_dummy->playback_peak (0, true), dry + 0.01f);
	}
}

/* Automation of a plug-in parameter plays back where it was written: a step in the
 * EQ's trim half way shows at that point within a few samples. */
TEST_F (PluginEngineTest, AutomationOfAPluginParameterPlaysBack)
{
	/* (a bus: a rolling track would play its empty playlist) */
	_track->gain_control ()->set_value (0, ZELT::Controllable::NoGroup);
	std::shared_ptr<Route> bus = input_bus ("Bus");
	std::shared_ptr<PluginInsert> eq = add_insert (bus, LV2, line_eq_uri (false));
	ASSERT_TRUE (eq);
	std::shared_ptr<AutomationControl> trim = eq->plugin_control (port (eq, "trim"));
	ASSERT_TRUE (trim);
	const float dry = level (0);
	std::shared_ptr<AutomationList> l = trim->alist ();
	ASSERT_TRUE (l);
	l->add (Temporal::timepos_t (0), -20.0);
	l->add (Temporal::timepos_t (48000), -20.0);
	l->add (Temporal::timepos_t (48001), 0.0);
	l->add (Temporal::timepos_t (10000000), 0.0);
	trim->set_automation_state (Play);
	_session->request_locate (0, false, MustRoll);
	/* well before the step (once the plug-in's own smoothing has followed the jump
	 * back to the start): 20 dB down, and the control shows it */
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_rolling () && _session->audible_sample () > 24000; }, 10000));
	EXPECT_DOUBLE_EQ (trim->get_value (), -20.0);
	_dummy->playback_peak (0, true);
	run_cycles (4);
	ASSERT_LT (_session->audible_sample (), 46000);
	EXPECT_NEAR (db (_dummy->playback_peak (0, true)) - db (dry), -20.f, 1.0f);
	/* past the step: the dry level again */
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->audible_sample () > 96000; }, 10000));
	EXPECT_DOUBLE_EQ (trim->get_value (), 0.0);
	EXPECT_NEAR (level (0, 8, 8), dry, 0.01f);
	_session->request_stop ();
}

/* Writing automation of a plug-in parameter records its moves while the transport
 * rolls, as it does for the route's own controls. */
TEST_F (PluginEngineTest, WritingAutomationOfAPluginParameterRecordsItsMoves)
{
	std::shared_ptr<Route> bus = input_bus ("Bus");
	std::shared_ptr<PluginInsert> eq = add_insert (bus, LV2, line_eq_uri (false));
	ASSERT_TRUE (eq);
	std::shared_ptr<AutomationControl> trim = eq->plugin_control (port (eq, "trim"));
	trim->set_automation_state (Write);
	_session->request_locate (0, false, MustRoll);
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_rolling () && _session->audible_sample () > 4800; }, 10000));
	trim->set_value (-6.0, ZELT::Controllable::NoGroup);
	const samplepos_t a = _session->audible_sample ();
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->audible_sample () > a + 24000; }, 10000));
	trim->set_value (-12.0, ZELT::Controllable::NoGroup);
	const samplepos_t b = _session->audible_sample ();
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->audible_sample () > b + 24000; }, 10000));
	_session->request_stop ();
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return !_session->transport_rolling (); }, 10000));
	run_cycles (8);
	std::shared_ptr<AutomationList> l = trim->alist ();
	ASSERT_FALSE (l->empty ());
	/* the moves are where they were made (the line runs straight from one to the next) */
	EXPECT_NEAR (l->eval (Temporal::timepos_t (a)), -6.0, 0.5);
	EXPECT_NEAR (l->eval (Temporal::timepos_t (b + 12000)), -12.0, 0.5);
	EXPECT_LT (l->eval (Temporal::timepos_t ((a + b) / 2)), -6.0 + 0.5);
}

/* A plug-in parameter in Write that is held still is sampled as the transport
 * rolls: its list holds the value all along the roll, a point every
 * "automation-interval-msecs". */
TEST_F (PluginEngineTest, APluginParameterHeldStillInWriteIsSampledAlongTheRoll)
{
	std::shared_ptr<Route> bus = input_bus ("Bus");
	std::shared_ptr<PluginInsert> eq = add_insert (bus, LV2, line_eq_uri (false));
	ASSERT_TRUE (eq);
	std::shared_ptr<AutomationControl> trim = eq->plugin_control (port (eq, "trim"));
	ASSERT_TRUE (trim && trim->alist ());
	trim->set_value (-6.0, ZELT::Controllable::NoGroup);
	trim->set_automation_state (Write);
	auto points = [&trim] () {
		std::shared_lock<std::shared_mutex> lm (trim->alist ()->lock ());
		return trim->alist ()->size ();
	};
	_session->request_locate (0, false, MustRoll);
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_rolling () && _session->audible_sample () > 0; }, 10000));
	const size_t before = points ();
	const samplepos_t a = _session->audible_sample ();
	std::this_thread::sleep_for (std::chrono::milliseconds (600));
	const samplepos_t b = _session->audible_sample ();
	/* about one each 30 ms, fewer on a busy machine */
	EXPECT_GE (points (), before + 4) << "the parameter was not sampled while the transport rolled";
	_session->request_stop ();
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return !_session->transport_rolling () && !trim->alist ()->in_write_pass (); }, 10000));
	EXPECT_NEAR (trim->alist ()->eval (Temporal::timepos_t ((a + b) / 2)), -6.0, 1e-3);
}

/* A plug-in with lookahead delays its path; the engine delays the other path by as
 * much, so the two cancel when one is inverted. */
TEST_F (PluginEngineTest, LatencyOfALookaheadPluginIsCompensated)
{
	std::shared_ptr<Route> other = input_bus ("Other");
	ASSERT_TRUE (other->input ()->connected_to ("system:capture_1"));
	/* the master limiter looks 280 samples ahead at 48 kHz; the sine (-12 dBFS)
	 * stays below its threshold, so it only delays */
	const float dry = level (0) / 2.f;
	std::shared_ptr<PluginInsert> lim = add_insert (_track, LADSPA, "9339");
	ASSERT_TRUE (lim);
	run_cycles (4);
	EXPECT_EQ (lim->signal_latency (), 280);
	other->phase_control ()->set_value (1, ZELT::Controllable::NoGroup);
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _track->signal_latency () == 280; }, 5000));
	/* what is left is far below what one sample's misalignment leaves (-17 dB) */
	EXPECT_LT (level (0), 0.05f * dry);
	/* without the limiter in the path the compensation goes too */
	lim->deactivate ();
	_session->request_latency_update ();
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _track->signal_latency () == 0; }, 5000));
	EXPECT_LT (level (0), 0.05f * dry);
}

/* A plug-in that refuses to be made gives nothing to insert (and says why); the
 * session goes on. */
TEST_F (PluginEngineTest, APluginThatFailsToInstantiateIsRefusedCleanly)
{
	std::shared_ptr<LadspaPluginInfo> const info = fixture_ladspa ("failing_ladspa.so", "4242", "Failing");
	ASSERT_TRUE (info);
	std::string popup;
	ZELT::ScopedConnection c;
	LadspaPlugin::RequestPopup.connect_same_thread (c, [&] (std::string text) { popup = text; });
	PluginLoadFailure::clear ();
	EXPECT_FALSE (info->load (*_session));
	EXPECT_NE (popup.find ("\"Failing\" could not be started"), std::string::npos) << popup;
	/* the loader's reason is kept for whoever asked for the load, once */
	EXPECT_EQ (PluginLoadFailure::take (), "the LADSPA plug-in \"Failing\" refused to make an instance at " + std::to_string (_session->sample_rate ()) + " Hz");
	EXPECT_EQ (PluginLoadFailure::take (), "");
	/* the route still plays */
	EXPECT_GT (level (0), 0.1f);
}

/* A missing plug-in: the session opens with an inactive stand-in, which saves what
 * was saved unchanged, and the session says what was missing. */
TEST_F (PluginEngineTest, MissingPluginIsKeptAsAStubAndSavedBackUnchanged)
{
	std::shared_ptr<PluginInsert> eq = add_insert (_track, LV2, line_eq_uri (false));
	ASSERT_TRUE (eq);
	set (eq->plugin_control (port (eq, "band5")), 4.5);
	ASSERT_EQ (_session->save_state (), 0);
	const std::string path = _session->path ();
	const std::string file = path + "/plugins.praxel";
	_track.reset ();
	eq.reset ();
	_session.reset ();

	/* the plug-in is gone from this machine: its URI names nothing */
	std::string text;
	ASSERT_TRUE (ZELT::read_file (file, text));
	const std::string uri = line_eq_uri (false);
	const std::string gone = "urn:praxel:lv2/lv2/not-installed";
	for (size_t i; (i = text.find (uri)) != std::string::npos;) {
		text.replace (i, uri.size (), gone);
	}
	ASSERT_TRUE (ZELT::write_file_atomically (file, text));
	XMLTree before (file);
	ASSERT_TRUE (before.root ());

	_session.reset (new Session (*_engine, path, "plugins"));
	ASSERT_EQ (_session->unknown_processors ().size (), 1u);
	/* it says which plug-in on which route, and why */
	const std::string said = _session->unknown_processors ().front ();
	EXPECT_NE (said.find ("(Track)"), std::string::npos) << said;
	EXPECT_NE (said.find ("not installed"), std::string::npos) << said;
	EXPECT_NE (said.find (gone), std::string::npos) << said;
	std::shared_ptr<Route> t = _session->route_by_name ("Track");
	ASSERT_TRUE (t);
	std::shared_ptr<UnknownProcessor> stub;
	for (auto const& p : t->processors ()) {
		if (!stub) stub = std::dynamic_pointer_cast<UnknownProcessor> (p);
	}
	ASSERT_TRUE (stub);
	EXPECT_FALSE (stub->active ());
	/* the track still plays through it */
	EXPECT_GT (level (0), 0.1f);

	ASSERT_EQ (_session->save_state (), 0);
	XMLTree after (file);
	auto find_node = [&] (XMLNode* root) -> XMLNode* {
		for (auto const* r : root->child ("Routes")->children ("Route")) {
			for (auto* p : r->children ("Processor")) {
				std::string uid;
				if (p->get_property ("unique-id", uid) && uid == gone) return p;
			}
		}
		return nullptr;
	};
	XMLNode* a = find_node (before.root ());
	XMLNode* b = find_node (after.root ());
	ASSERT_TRUE (a);
	ASSERT_TRUE (b);
	EXPECT_TRUE (*a == *b) << "the stand-in changed what was saved";
}

/* A plug-in's values and a user preset survive saving and loading the session. */
TEST_F (PluginEngineTest, StateAndUserPresetSurviveSaveAndReload)
{
	std::shared_ptr<PluginInsert> eq = add_insert (_track, LV2, line_eq_uri (false));
	ASSERT_TRUE (eq);
	const uint32_t b5 = port (eq, "band5");
	const uint32_t tr = port (eq, "trim");
	set (eq->plugin_control (b5), 7.0);
	set (eq->plugin_control (tr), -3.0);
	Plugin::PresetRecord r = eq->plugin ()->save_preset ("Bright");
	ASSERT_FALSE (r.uri.empty ());
	set (eq->plugin_control (b5), -2.0);
	ASSERT_EQ (_session->save_state (), 0);
	const std::string path = _session->path ();
	const ZELT::ID id = eq->id ();
	_track.reset ();
	eq.reset ();
	std::shared_ptr<Route> t;
	std::shared_ptr<PluginInsert> loaded;
	ASSERT_NO_FATAL_FAILURE (reopen_with_insert (path, id, t, loaded));
	EXPECT_FLOAT_EQ (loaded->plugin_control (b5)->get_value (), -2.0);
	EXPECT_FLOAT_EQ (loaded->plugin ()->get_parameter (b5), -2.f);
	EXPECT_FLOAT_EQ (loaded->plugin_control (tr)->get_value (), -3.0);
	/* the preset is there for the new instance and loads its values */
	Plugin::PresetRecord const* p = loaded->plugin ()->preset_by_label ("Bright");
	ASSERT_TRUE (p);
	ASSERT_TRUE (loaded->load_preset (*p));
	EXPECT_FLOAT_EQ (loaded->plugin_control (b5)->get_value (), 7.0);
	EXPECT_FLOAT_EQ (loaded->plugin ()->get_parameter (b5), 7.f);
	EXPECT_FALSE (loaded->plugin ()->parameter_changed_since_last_preset ());
	set (loaded->plugin_control (b5), 1.0);
	EXPECT_TRUE (loaded->plugin ()->parameter_changed_since_last_preset ());
	/* removing it removes it for every instance */
	loaded->plugin ()->remove_preset ("Bright");
	EXPECT_FALSE (loaded->plugin ()->preset_by_label ("Bright"));
}

/* Switching a plug-in on or off is a change of the session, whether the plug-in
 * was added now or came with the session from its file. */
TEST_F (PluginEngineTest, SwitchingAPluginOnOrOffDirtiesTheSessionAddedOrLoaded)
{
	std::shared_ptr<PluginInsert> eq = add_insert (_track, LV2, line_eq_uri (false));
	ASSERT_TRUE (eq);
	const ZELT::ID id = eq->id ();
	/* a saved session is clean; each switch makes it dirty again */
	auto switches_dirty = [&] (std::shared_ptr<PluginInsert> const& pi, char const* how) {
		for (bool on : { false, true }) {
			ASSERT_EQ (_session->save_state (), 0) << how;
			ASSERT_FALSE (_session->dirty ()) << how;
			on ? pi->activate () : pi->deactivate ();
			EXPECT_EQ (pi->active (), on) << how;
			EXPECT_TRUE (_session->dirty ()) << how << (on ? ": on" : ": off");
		}
	};
	switches_dirty (eq, "added");

	ASSERT_EQ (_session->save_state (), 0);
	const std::string path = _session->path ();
	_track.reset ();
	eq.reset ();
	std::shared_ptr<Route> t;
	std::shared_ptr<PluginInsert> loaded;
	ASSERT_NO_FATAL_FAILURE (reopen_with_insert (path, id, t, loaded));
	EXPECT_FALSE (_session->dirty ()) << "loading alone changed the session";
	switches_dirty (loaded, "loaded");
}

/* A new plug-in added where activation is not allowed (the option that new
 * plug-ins start bypassed) comes in inactive and passes the signal by; with
 * activation allowed it runs, even one that had been switched off. */
TEST_F (PluginEngineTest, ANewPluginAddedWithoutActivationStaysInactive)
{
	VELMOR::PluginInfoPtr info = VELMOR::PluginManager::instance ().find_plugin (LV2, line_eq_uri (false));
	ASSERT_TRUE (info);
	struct Case {
		char const* what;
		bool allowed;
		bool switched_off_before;
		bool active;
	} const cases[] = {
		{ "activation allowed", true, false, true },
		{ "activation not allowed", false, false, false },
		{ "switched off, activation allowed", true, true, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		std::shared_ptr<PluginInsert> pi (new PluginInsert (*_session, info->load (*_session)));
		if (c.switched_off_before) {
			pi->deactivate ();
		}
		ASSERT_EQ (_track->add_processor (pi, PreFader, nullptr, c.allowed), 0);
		EXPECT_EQ (pi->active (), c.active);
		/* a band all the way up: heard only from a running EQ */
		const float flat = level (0);
		set (pi->plugin_control (port (pi, "band5")), 12.0);
		EXPECT_EQ (db (level (0)) - db (flat) > 6.f, c.active) << "the EQ " << (c.active ? "runs" : "is passed by");
		ASSERT_EQ (_track->remove_processor (pi), 0);
		run_cycles (16);
	}
}

namespace {
/* an insert whose processing-time figures the test writes itself */
class StatsProbe : public PluginInsert
{
public:
	using PluginInsert::PluginInsert;
	void feed (int64_t usec) { add_stat (usec); }
};
} // namespace

/* The processing-time figures are read whole while the process thread adds
 * to them and resets them: never a mean outside the extremes, nor the half
 * of a reset (a smallest time above the largest). */
TEST_F (PluginEngineTest, ProcessingTimeFiguresAreReadWhole)
{
	PluginInfoPtr info = PluginManager::instance ().find_plugin (LV2, line_eq_uri (false));
	ASSERT_TRUE (info);
	StatsProbe probe (*_session, info->load (*_session));
	std::atomic<bool> stop { false };
	std::thread writer ([&] () {
		/* runs of rising times, each begun afresh, as fast as they come, with
		 * pauses such as the cycles leave */
		while (!stop.load ()) {
			probe.clear_stats ();
			for (int64_t i = 0; i < 50; ++i) {
				probe.feed (10 + i * 1000);
			}
			std::this_thread::sleep_for (std::chrono::microseconds (30));
		}
	});
	uint64_t read = 0, torn = 0;
	/* the writer's first run is in */
	EXPECT_TRUE (VelmorTest::wait_for ([&] () {
		int64_t mn, mx;
		double avg, dev;
		return probe.get_stats (mn, mx, avg, dev);
	}));
	for (int k = 0; k < 200000; ++k) {
		int64_t mn, mx;
		double avg, dev;
		if (!probe.get_stats (mn, mx, avg, dev)) {
			continue;
		}
		++read;
		if (mn > mx || avg < mn - 1e-6 || avg > mx + 1e-6) {
			++torn;
		}
	}
	stop = true;
	writer.join ();
	EXPECT_GT (read, 1000u);
	EXPECT_EQ (torn, 0u) << "of " << read << " readings";
}

/* A LADSPA plug-in whose buffers move between runs (other chunks of a cycle,
 * other scratch buffers) reads and writes where each run says: run after run
 * in buffers that change, its output is sample for sample that of a second
 * instance run in buffers that stay, and the buffers of the other runs keep
 * what they held. */
TEST_F (PluginEngineTest, ALadspaPluginRunsInTheBuffersOfEachRun)
{
	PluginInfoPtr info = PluginManager::instance ().find_plugin (LADSPA, "9399");
	ASSERT_TRUE (info);
	PluginPtr moving = info->load (*_session), staying = info->load (*_session);
	ASSERT_TRUE (moving && staying);
	ASSERT_EQ (moving->input_streams ().n_audio (), 2u);
	ASSERT_EQ (moving->output_streams ().n_audio (), 2u);
	for (PluginPtr const& p : { moving, staying }) {
		for (uint32_t i = 0; i < p->parameter_count (); ++i) {
			if (p->parameter_is_control (i) && p->parameter_is_input (i) && p->parameter_name (i) == "EQ Enable") {
				p->set_parameter (i, 1.f);
			}
		}
		for (uint32_t i = 0; i < p->parameter_count (); ++i) {
			if (p->parameter_is_control (i) && p->parameter_is_input (i) && p->parameter_name (i).find ("Gain") != std::string::npos) {
				p->set_parameter (i, 0.9f);
			}
		}
	}
	const pframes_t n = 64;
	const float untouched = 1234.f;
	/* three sets of buffers for the moving instance, one for the other */
	float in[4][2][n], out[4][2][n];
	PluginCycle cycle;
	/* the set each run gives the moving instance: the first again, the third
	 * twice, in place once */
	const int sets[] = { 0, 1, 0, 2, 2, 1, 0 };
	int k = 0;
	for (int set : sets) {
		for (int s = 0; s < 4; ++s) {
			for (int c = 0; c < 2; ++c) {
				for (pframes_t i = 0; i < n; ++i) {
					in[s][c][i] = 0.25f * sinf (0.05f * (float) (k * n + i) * (c + 1));
					out[s][c][i] = untouched;
				}
			}
		}
		float* const fixed_in[2] = { in[3][0], in[3][1] };
		float* const fixed_out[2] = { out[3][0], out[3][1] };
		const bool in_place = (k == 4);
		float* const set_in[2] = { in[set][0], in[set][1] };
		float* const set_out[2] = { in_place ? in[set][0] : out[set][0], in_place ? in[set][1] : out[set][1] };
		ASSERT_TRUE (staying->run_pins (cycle, fixed_in, fixed_out, nullptr, nullptr, n));
		ASSERT_TRUE (moving->run_pins (cycle, set_in, set_out, nullptr, nullptr, n));
		for (int c = 0; c < 2; ++c) {
			for (pframes_t i = 0; i < n; ++i) {
				/* the library's anti-denormal noise (about 1e-8) is one table
				 * for every instance, and the session's own master stage
				 * refreshes it from the process thread meanwhile: the two
				 * instances agree to well under any signal, not to the bit */
				ASSERT_NEAR (set_out[c][i], fixed_out[c][i], 1e-6f) << "run " << k << ", buffers " << set << ", channel " << c << ", sample " << i;
			}
			for (int s = 0; s < 3; ++s) {
				if (s != set) {
					for (pframes_t i = 0; i < n; ++i) {
						ASSERT_EQ (out[s][c][i], untouched) << "run " << k << " wrote the buffers of run set " << s;
					}
				}
			}
		}
		++k;
	}
}

/* The same with more audio ports than a stereo processor has (three in, three
 * out: their connections are kept apart from the stereo ones'): run after run
 * in buffers that move, in place once, each output is what the plug-in makes
 * of the inputs it was given that run, and no other buffer is written. */
TEST_F (PluginEngineTest, ALadspaPluginOfSixPortsRunsInTheBuffersOfEachRun)
{
	std::shared_ptr<LadspaPluginInfo> const info = fixture_ladspa ("wide_ladspa.so", "4243", "Wide");
	ASSERT_TRUE (info);
	PluginPtr p = info->load (*_session);
	ASSERT_TRUE (p);
	ASSERT_EQ (p->input_streams ().n_audio (), 3u);
	ASSERT_EQ (p->output_streams ().n_audio (), 3u);
	const pframes_t n = 32;
	const float untouched = 1234.f;
	float in[3][3][n], out[3][3][n];
	PluginCycle cycle;
	/* the set of buffers of each run; the fifth run in place; the last with the
	 * channels of two sets crossed */
	const int sets[] = { 0, 1, 0, 2, 2, 1, -1 };
	int k = 0;
	for (int set : sets) {
		for (int s = 0; s < 3; ++s) {
			for (int c = 0; c < 3; ++c) {
				for (pframes_t i = 0; i < n; ++i) {
					in[s][c][i] = 0.1f * (float) (c + 1) + 0.001f * (float) (k * n + i) + 0.25f * (float) s;
					out[s][c][i] = untouched;
				}
			}
		}
		const bool in_place = (k == 4);
		float* run_in[3];
		float* run_out[3];
		for (int c = 0; c < 3; ++c) {
			const int s = set >= 0 ? set : (c == 1 ? 1 : 0);
			run_in[c] = in[s][c];
			run_out[c] = in_place ? in[s][c] : out[set >= 0 ? set : (c == 1 ? 0 : 1)][c];
		}
		float want[3][n];
		for (int c = 0; c < 3; ++c) {
			for (pframes_t i = 0; i < n; ++i) {
				want[c][i] = (float) (c + 1) * run_in[c][i] + 0.5f * run_in[(c + 1) % 3][i];
			}
		}
		ASSERT_TRUE (p->run_pins (cycle, run_in, run_out, nullptr, nullptr, n));
		for (int c = 0; c < 3; ++c) {
			for (pframes_t i = 0; i < n; ++i) {
				ASSERT_EQ (run_out[c][i], want[c][i]) << "run " << k << ", channel " << c << ", sample " << i;
			}
		}
		for (int s = 0; s < 3; ++s) {
			for (int c = 0; c < 3; ++c) {
				bool written = false;
				for (int o = 0; o < 3; ++o) {
					written = written || run_out[o] == out[s][c];
				}
				for (pframes_t i = 0; !written && i < n; ++i) {
					ASSERT_EQ (out[s][c][i], untouched) << "run " << k << " wrote buffer " << c << " of set " << s;
				}
			}
		}
		++k;
	}
}

/* A plug-in that glides its settings back from a reset (the console's pan
 * stage, whose gains start from nothing when it is activated): an export, which
 * resets every plug-in so that nothing of what played before sounds in it,
 * lets that glide happen on the stopped transport, not over its first
 * samples. */
TEST_F (PluginEngineTest, AnExportStartsWithThePluginsSettledAfterTheirReset)
{
	std::shared_ptr<Route> bus = input_bus ("Panned");
	std::shared_ptr<PluginInsert> pan = add_insert (bus, LADSPA, "9396");
	ASSERT_TRUE (pan);
	run_cycles (64);
	ExportHandler& h = _session->get_export_handler ();
	h.reset ();
	ExportTimespanPtr ts = h.element_factory ().add_timespan ();
	ts->set_range (0, 24000);
	ts->set_name ("span");
	ExportChannelConfigPtr cc = h.element_factory ().add_channel_config ();
	std::list<ExportChannelPtr> chans;
	PortExportChannel::create_from_outputs (chans, _session->master_out ());
	for (auto const& c : chans) {
		cc->register_channel (c);
	}
	ExportFormatSpecPtr f = h.element_factory ().add_format ();
	f->set_format_id (ExportFormatBase::F_None);
	f->set_analyse (true);
	ExportFilenamePtr fn = h.element_factory ().add_filename ();
	fn->set_folder (_dir + "/export");
	fn->set_label ("settled");
	ASSERT_TRUE (h.add_export_config (ts, cc, f, fn));
	ASSERT_EQ (h.do_export (), 0);
	ASSERT_TRUE (h.wait_until_finished (60000));
	std::shared_ptr<ExportStatus> st = _session->get_export_status ();
	ASSERT_EQ (st->result_map.size (), 1u);
	ExportAnalysisPtr a = st->result_map.begin ()->second;
	ASSERT_FALSE (a->channel_peaks.empty ());
	/* 30 samples a column: the first few columns against the middle ones */
	auto peak = [&a] (size_t from, size_t to) {
		float p = 0;
		for (size_t c = from; c < to && c < a->channel_peaks[0].size (); ++c) {
			p = std::max (p, std::max (a->channel_peaks[0][c].second, -a->channel_peaks[0][c].first));
		}
		return p;
	};
	const float late = peak (400, 420);
	ASSERT_GT (late, 0.05f);
	EXPECT_GT (peak (1, 4) / late, 0.95f) << "the export faded in as the pan stage glided up from its reset";
}

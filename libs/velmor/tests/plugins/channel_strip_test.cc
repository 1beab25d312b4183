#include "plugin_fixture.h"

#include "velmor/mixer/amp.h"
#include "velmor/plugins/read_only_control.h"

using namespace VELMOR;

class ChannelStripTest : public PluginEngineTest
{
protected:
	std::shared_ptr<Route> mix_bus (uint32_t n)
	{
		RouteList rl = _session->new_audio_route (2, 2, nullptr, 1, "Praxel " + std::to_string (n),
		                                          PresentationInfo::Flag (PresentationInfo::AudioBus | PresentationInfo::PraxelBus), PresentationInfo::max_order);
		EXPECT_EQ (rl.size (), 1u);
		rl.front ()->set_praxel_bus_number (n);
		return rl.front ();
	}

	static std::vector<std::string> strip_plugins (std::shared_ptr<Route> const& r)
	{
		std::vector<std::string> ids;
		for (auto const& p : r->processors ()) {
			std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (p);
			if (pi && pi->is_channelstrip ()) {
				ids.push_back (pi->plugin ()->unique_id ());
			}
		}
		return ids;
	}
};

/* Every track and bus and the master carry the console processors that their kind
 * takes, in the order they run; the monitor section carries none. */
TEST_F (ChannelStripTest, EveryRouteCarriesTheStripOfItsKind)
{
	RouteList rl = _session->new_audio_route (2, 2, nullptr, 1, "Bus", PresentationInfo::AudioBus, PresentationInfo::max_order);
	std::shared_ptr<Route> bus = rl.front ();
	std::shared_ptr<Route> mb = mix_bus (3);
	_session->add_monitor_section ();

	const std::vector<std::string> channel = { "9300", "9388", "9385", "9399", "9380", "9387" };
	EXPECT_EQ (strip_plugins (_track), channel);
	EXPECT_EQ (strip_plugins (bus), channel);
	EXPECT_EQ (strip_plugins (mb), (std::vector<std::string> { "9304", "9305", "9381" }));
	EXPECT_EQ (strip_plugins (_session->master_out ()), (std::vector<std::string> { "9336", "9337", "9382", "9339" }));
	ASSERT_TRUE (_session->monitor_out ());
	EXPECT_TRUE (strip_plugins (_session->monitor_out ()).empty ());
	EXPECT_EQ (mb->praxel_bus_number (), 3u);

	/* the master's limiter runs after its fader, the rest before */
	ProcessorList pl = _session->master_out ()->processors ();
	auto amp = std::find (pl.begin (), pl.end (), std::static_pointer_cast<Processor> (_session->master_out ()->amp ()));
	auto lim = std::find (pl.begin (), pl.end (), std::static_pointer_cast<Processor> (_session->master_out ()->channel_strip ()->insert (Processor::Limiter)));
	ASSERT_NE (lim, pl.end ());
	EXPECT_EQ (std::distance (pl.begin (), amp) + 1, std::distance (pl.begin (), lim));
	/* a mono track stays mono through the stereo processors */
	EXPECT_EQ (_track->channel_strip ()->insert (Processor::Equalizer)->output_streams ().n_audio (), 1u);
	/* and at rest the channel's strip leaves the signal as it was */
	const float with_strip = settled_peak (0);
	for (auto const& p : _track->channel_strip ()->pre_fader ()) {
		p->deactivate ();
	}
	EXPECT_NEAR (db (settled_peak (0)), db (with_strip), 0.05f);
}

/* The console's numbers give controls and meters where the route's kind has them
 * and nothing where it has not. */
TEST_F (ChannelStripTest, StripNumbersBindByRouteKind)
{
	std::shared_ptr<Route> mb = mix_bus (1);
	std::shared_ptr<Route> master = _session->master_out ();
	struct Case {
		int id, index;
		bool track, bus, master;
	} cases[] = {
		{ 0, 0, true, true, true },     /* EQ in */
		{ 1, 0, false, false, false },  /* EQ mode: the modelled EQ only */
		{ 2, 3, true, false, false },   /* the high band: four-band EQ only */
		{ 2, 2, true, true, true },
		{ 5, 0, true, false, false },
		{ 6, 0, true, true, false },    /* filter in: the channel EQ and the bus EQ's high-pass */
		{ 9, 0, false, false, false },
		{ 12, 0, false, true, true },   /* tape drive */
		{ 13, 0, true, true, true },    /* drive switch / tape character */
		{ 14, 0, true, true, true },
		{ 15, 0, true, true, false },   /* the master compressor has no mode */
		{ 26, 0, true, false, false },  /* gate */
		{ 36, 0, true, false, false },
		{ 41, 0, true, false, false },  /* de-esser */
		{ 51, 0, true, false, false },  /* denoiser */
		{ 56, 0, false, false, true },  /* master limiter */
		{ 57, 0, false, false, false },
	};
	for (auto const& c : cases) {
		EXPECT_EQ ((bool) _track->strip_control (c.id, c.index), c.track) << "track, id " << c.id << " index " << c.index;
		EXPECT_EQ ((bool) mb->strip_control (c.id, c.index), c.bus) << "mix bus, id " << c.id << " index " << c.index;
		EXPECT_EQ ((bool) master->strip_control (c.id, c.index), c.master) << "master, id " << c.id << " index " << c.index;
	}
	struct MeterCase {
		int id;
		bool track, bus, master;
	} meters[] = {
		{ 0, false, true, true }, { 1, false, false, true }, { 3, false, false, true }, { 4, false, false, true },
		{ 5, true, true, true }, { 6, true, true, true }, { 8, true, false, false }, { 11, true, false, false },
		{ 14, true, false, false }, { 15, false, false, false },
	};
	for (auto const& m : meters) {
		EXPECT_EQ ((bool) _track->strip_meter (m.id), m.track) << "track, meter " << m.id;
		EXPECT_EQ ((bool) mb->strip_meter (m.id), m.bus) << "mix bus, meter " << m.id;
		EXPECT_EQ ((bool) master->strip_meter (m.id), m.master) << "master, meter " << m.id;
	}
	/* the limiter is on by default and reports no reduction (a factor of 1) while idle */
	EXPECT_EQ (master->strip_control (56, 0)->get_value (), 1.0);
	run_cycles (8);
	EXPECT_NEAR (master->strip_meter (4)->get_value (), 1.0, 1e-6);
}

/* The strip's EQ answers its controls: a boost of a band lifts noise, a cut lowers it;
 * with the EQ switched out nothing changes. */
TEST_F (ChannelStripTest, EqGainFollowsItsControls)
{
	_dummy->set_generator (0, DummyBackend::UniformWhiteNoise, 1000.f, 0.25f);
	const float flat = settled_rms (0, 16, 64);
	ASSERT_GT (flat, 0.01f);
	std::shared_ptr<AutomationControl> in = _track->strip_control (0, 0);
	std::shared_ptr<AutomationControl> high = _track->strip_control (2, 3);
	ASSERT_TRUE (in && high);
	set (high, high->upper ());
	EXPECT_NEAR (db (settled_rms (0, 16, 64)), db (flat), 0.3f) << "the EQ is out: no change";
	set (in, 1.0);
	const float boosted = settled_rms (0, 32, 64);
	EXPECT_GT (db (boosted) - db (flat), 3.f);
	set (high, high->lower ());
	const float cut = settled_rms (0, 32, 64);
	EXPECT_LT (db (cut) - db (flat), -1.f);
	set (high, high->normal ());
	EXPECT_NEAR (db (settled_rms (0, 32, 64)), db (flat), 0.3f);
}

/* The compressor reduces a loud sine once its threshold is below it, and its meter
 * shows the reduction as a factor below 1. */
TEST_F (ChannelStripTest, CompressorReductionIsMeasuredAndShown)
{
	std::shared_ptr<ReadOnlyControl> redux = _track->strip_meter (6);
	ASSERT_TRUE (redux);
	const float open = settled_peak (0);
	run_cycles (8);
	EXPECT_NEAR (redux->get_value (), 1.0, 1e-3);
	set (_track->strip_control (15, 0), 1.0);   /* "Comp" mode */
	set (_track->strip_control (16, 0), -30.0); /* threshold well under the sine (-12 dBFS) */
	set (_track->strip_control (18, 0), 10.0);
	set (_track->strip_control (14, 0), 1.0);   /* in */
	const float squeezed = settled_peak (0, 200, 16);
	EXPECT_LT (db (squeezed) - db (open), -6.f);
	EXPECT_LT (redux->get_value (), 0.5);
	set (_track->strip_control (14, 0), 0.0);
	EXPECT_NEAR (db (settled_peak (0, 200, 16)), db (open), 0.5f);
}

/* Choosing the modelled EQ makes the strip run it in place of the console's own;
 * sections bind again on the route's signal. */
TEST_F (ChannelStripTest, StyleControlsSwapTheProcessors)
{
	int changes = 0;
	ZELT::ScopedConnection c;
	_track->ChannelStripChanged.connect_same_thread (c, [&] () { ++changes; });
	EXPECT_FALSE (_track->strip_control (1, 0));
	set (_track->eq_type_control (), 1.0);
	EXPECT_EQ (changes, 1);
	EXPECT_EQ (_track->channel_strip ()->insert (Processor::Equalizer)->plugin ()->unique_id (), "9398");
	EXPECT_TRUE (_track->strip_control (1, 0));
	EXPECT_TRUE (_track->strip_control (9, 0));
	EXPECT_FALSE (_track->strip_control (6, 0));
	set (_track->comp_type_control (), 1.0);
	set (_track->gate_type_control (), 1.0);
	EXPECT_EQ (strip_plugins (_track), (std::vector<std::string> { "9300", "9388", "9395", "9398", "9390", "9387" }));
	EXPECT_TRUE (_track->strip_control (40, 0)); /* the modelled gate's fast attack */
	EXPECT_GT (settled_peak (0), 0.1f);
}

/* Values, automation, styles and collapsed sections of the strip come back with
 * the session. */
TEST_F (ChannelStripTest, StripStateSurvivesSaveAndReload)
{
	std::shared_ptr<Route> mb = mix_bus (2);
	set (_track->eq_type_control (), 1.0);
	set (_track->strip_control (2, 1), 0.8);
	set (_track->strip_control (28, 0), -42.0);
	set (_track->strip_control (13, 0), 1.0);
	set (mb->strip_control (12, 0), -6.0);
	set (_session->master_out ()->strip_control (56, 0), 0.0);
	_track->collapse_view (Processor::Gate, true);
	std::shared_ptr<AutomationControl> thr = _track->strip_control (16, 0);
	thr->alist ()->add (Temporal::timepos_t (0), -10.0);
	thr->alist ()->add (Temporal::timepos_t (48000), -20.0);
	thr->set_automation_state (Play);
	ASSERT_EQ (_session->save_state (), 0);
	const std::string path = _session->path ();
	const ZELT::ID mb_id = mb->id ();
	_track.reset ();
	mb.reset ();
	thr.reset ();
	_session.reset ();

	_session.reset (new Session (*_engine, path, "plugins"));
	std::shared_ptr<Route> t = _session->route_by_name ("Track");
	std::shared_ptr<Route> b = _session->route_by_id (mb_id);
	ASSERT_TRUE (t && b);
	EXPECT_EQ (b->praxel_bus_number (), 2u);
	EXPECT_EQ (t->eq_type_control ()->get_value (), 1.0);
	EXPECT_EQ (t->channel_strip ()->insert (Processor::Equalizer)->plugin ()->unique_id (), "9398");
	EXPECT_NEAR (t->strip_control (2, 1)->get_value (), 0.8, 1e-6);
	EXPECT_NEAR (t->strip_control (28, 0)->get_value (), -42.0, 1e-6);
	EXPECT_EQ (t->strip_control (13, 0)->get_value (), 1.0);
	EXPECT_NEAR (b->strip_control (12, 0)->get_value (), -6.0, 1e-6);
	EXPECT_EQ (_session->master_out ()->strip_control (56, 0)->get_value (), 0.0);
	EXPECT_TRUE (t->view_collapsed (Processor::Gate));
	EXPECT_FALSE (t->view_collapsed (Processor::Compressor));
	std::shared_ptr<AutomationControl> thr2 = t->strip_control (16, 0);
	EXPECT_EQ (thr2->automation_state (), Play);
	EXPECT_EQ (thr2->alist ()->size (), 2u);
	/* one strip per route after loading, not two */
	size_t eqs = 0;
	for (auto const& p : t->processors ()) {
		eqs += p->channel_strip_type () == Processor::Equalizer;
	}
	EXPECT_EQ (eqs, 1u);
}

/* The strip's knobs read in their units: the console EQ's knob positions as
 * the frequencies and gains its circuit makes of them (the Hi and Lo bands
 * by their bell switches), the modelled processors' positions as their
 * parameters' values, and the other processors' values with their units. */
TEST_F (ChannelStripTest, KnobsReadInTheirUnits)
{
	struct Case {
		int id, index;
		double value;
		char const* text;
	};
	auto read = [&] (std::shared_ptr<Route> const& r, std::vector<Case> const& cases, char const* style) {
		for (Case const& c : cases) {
			std::shared_ptr<AutomationControl> ac = r->strip_control (c.id, c.index);
			ASSERT_TRUE (ac) << style << ", id " << c.id << " index " << c.index;
			set (ac, c.value);
			EXPECT_EQ (ac->get_user_string (), c.text) << style << ", id " << c.id << " index " << c.index << " at " << c.value;
		}
	};
	/* the console's own style: the circuit's corners and gains at the knob's ends and middle */
	read (_track, {
		{ 5, 3, 1, "on" },             /* the Hi band a bell */
		{ 3, 3, 0.0, "781 Hz" }, { 3, 3, 0.5, "5.17 kHz" }, { 3, 3, 1.0, "17.1 kHz" },
		{ 2, 3, 1.0, "+13.8 dB" }, { 2, 3, 0.5, "0.0 dB" }, { 2, 3, 0.0, "-13.8 dB" },
		{ 5, 3, 0, "off" },            /* a shelf: another corner, another gain */
		{ 3, 3, 0.5, "1.79 kHz" }, { 2, 3, 1.0, "+18.2 dB" },
		{ 3, 1, 0.5, "1.24 kHz" }, { 3, 2, 0.5, "2.45 kHz" },
		{ 7, 0, 0.0, "32 Hz" }, { 10, 0, 1.0, "17.2 kHz" },
		{ 16, 0, -20, "-20.0 dB" }, { 17, 0, 3, "+3.0 dB" }, { 18, 0, 4, "4.0:1" }, { 18, 0, 100, "INF:1" },
		{ 19, 0, 12, "12 ms" }, { 20, 0, 5, "5.0 ms" }, { 21, 0, 2500, "2.50 kHz" },
		{ 28, 0, -42, "-42.0 dB" }, { 31, 0, 30, "30.0 dB" }, { 33, 0, 250, "250 ms" }, { 38, 0, 120, "120 Hz" },
		{ 43, 0, -30, "-30.0 dB" }, { 46, 0, 6500, "6.50 kHz" },
		{ 52, 0, -45, "-45.0 dB" }, { 55, 0, 6, "+6.0 dB" },
	}, "console");
	/* the modelled style: the parameters' values behind the positions */
	set (_track->eq_type_control (), 1.0);
	set (_track->comp_type_control (), 1.0);
	set (_track->gate_type_control (), 1.0);
	read (_track, {
		{ 3, 0, 0.0, "40.0 Hz" }, { 3, 0, 1.0, "600.0 Hz" }, { 2, 3, 1.0, "+20.0 dB" }, { 2, 3, 0.5, "0.0 dB" },
		{ 4, 1, 0.0, "0.50" }, { 7, 0, 0.0, "OUT" }, { 10, 0, 1.0, "OUT" }, { 10, 0, 0.0, "3.00 kHz" },
		{ 18, 0, 0.0, "1.0:1" }, { 18, 0, 1.0, "INF:1" }, { 16, 0, 1.0, "-20.0 dB" }, { 16, 0, 0.0, "+10.0 dB" },
		{ 20, 0, 0.0, "0.10 s" }, { 24, 0, 1.0, "100.0 %" },
		{ 28, 0, 0.0, "-30.0 dB" }, { 31, 0, 1.0, "40.0 dB" }, { 33, 0, 1.0, "4.0 s" },
	}, "modelled");
	/* switches and modes read as before */
	EXPECT_EQ (_track->strip_control (0, 0)->get_user_string (), "off");
	/* a mix bus's tone EQ and tape drive */
	std::shared_ptr<Route> mb = mix_bus (1);
	read (mb, { { 2, 0, -3, "-3.0 dB" }, { 7, 0, 80, "80 Hz" }, { 12, 0, -6, "-6.0 dB" } }, "mix bus");
}

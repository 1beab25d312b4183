#include <set>

#include "fixture.h"

#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"
#include "velmor/mixer/send.h"
#include "velmor/mixer/amp.h"
#include "velmor/mixer/meter.h"
#include "velmor/mixer/port_insert.h"
#include "velmor/mixer/panner_shell.h"
#include "velmor/mixer/core_selection.h"
#include "velmor/backend/bundle.h"
#include "velmor/mixer/io.h"
#include "velmor/backend/port.h"
#include "velmor/config/rc_configuration.h"

using namespace VELMOR;

namespace {
/* a processor that does nothing but tell where it was destroyed */
class ProbeProcessor : public Processor
{
public:
	ProbeProcessor (Session& s, VelmorTest::FreeCounter& c, DummyBackend* d) : Processor (s, "probe"), _probe (c, [d] () { return d->in_process_thread (); }) {}

private:
	VelmorTest::FreeProbe _probe;
};
} // namespace

class RoutingTest : public EngineTest
{
protected:
	void SetUp () override
	{
		EngineTest::SetUp ();
		_dummy->set_generator (0, DummyBackend::SineWave, 1000.f, 0.5f);
		new_session ("routing");
		AudioTrackList tl = _session->new_audio_track (1, 2, nullptr, 3, "T", PresentationInfo::max_order);
		_tracks.assign (tl.begin (), tl.end ());
	}

	std::vector<std::shared_ptr<AudioTrack>> _tracks;
};

TEST_F (RoutingTest, GroupSharesGainRelativelyAndMuteSoloRecord)
{
	RouteGroup* g = _session->new_route_group ("G");
	g->add (_tracks[0]);
	g->add (_tracks[1]);
	_tracks[0]->gain_control ()->set_value (0.5, ZELT::Controllable::NoGroup);
	_tracks[1]->gain_control ()->set_value (1.0, ZELT::Controllable::NoGroup);

	/* relative: doubling one doubles the other */
	_tracks[0]->gain_control ()->set_value (1.0, ZELT::Controllable::UseGroup);
	EXPECT_NEAR (_tracks[0]->gain_control ()->get_value (), 1.0, 1e-6);
	EXPECT_NEAR (_tracks[1]->gain_control ()->get_value (), 2.0, 1e-6);
	/* no member goes past its maximum: the step is cut short */
	_tracks[0]->gain_control ()->set_value (1.5, ZELT::Controllable::UseGroup);
	EXPECT_LE (_tracks[1]->gain_control ()->get_value (), _tracks[1]->gain_control ()->upper () + 1e-6);
	/* the third track is not in the group */
	EXPECT_NEAR (_tracks[2]->gain_control ()->get_value (), 1.0, 1e-6);
	/* absolute when not relative */
	g->set_relative (false, this);
	_tracks[1]->gain_control ()->set_value (0.25, ZELT::Controllable::UseGroup);
	EXPECT_NEAR (_tracks[0]->gain_control ()->get_value (), 0.25, 1e-6);
	/* no group: one control only; inverse group with an active group: one control only */
	_tracks[1]->gain_control ()->set_value (0.75, ZELT::Controllable::NoGroup);
	EXPECT_NEAR (_tracks[0]->gain_control ()->get_value (), 0.25, 1e-6);
	_tracks[1]->gain_control ()->set_value (0.5, ZELT::Controllable::InverseGroup);
	EXPECT_NEAR (_tracks[0]->gain_control ()->get_value (), 0.25, 1e-6);

	/* mute, solo and record-enable through the session's control-group operation */
	std::shared_ptr<AutomationControlList> cl (new AutomationControlList);
	cl->push_back (_tracks[0]->mute_control ());
	_session->set_controls (cl, 1.0, ZELT::Controllable::UseGroup);
	EXPECT_TRUE (_tracks[1]->muted ());
	EXPECT_FALSE (_tracks[2]->muted ());
	_session->set_control (_tracks[1]->solo_control (), 1.0, ZELT::Controllable::UseGroup);
	EXPECT_TRUE (_tracks[0]->solo_control ()->self_soloed ());
	EXPECT_TRUE (_tracks[2]->muted_by_others_soloing ());
	_session->set_control (_tracks[0]->rec_enable_control (), 1.0, ZELT::Controllable::UseGroup);
	EXPECT_TRUE (_tracks[1]->record_enabled ());
	EXPECT_FALSE (_tracks[2]->record_enabled ());

	/* an inactive group shares nothing; the inverse disposition then uses it */
	g->set_active (false, this);
	_session->set_control (_tracks[0]->mute_control (), 0.0, ZELT::Controllable::UseGroup);
	EXPECT_TRUE (_tracks[1]->muted ());
	_session->set_control (_tracks[0]->mute_control (), 0.0, ZELT::Controllable::InverseGroup);
	EXPECT_FALSE (_tracks[1]->muted ());
	/* selection follows the group while it is active */
	g->set_active (true, this);
	_session->selection ().select_stripable_and_maybe_group (_tracks[0], SelectionSet);
	EXPECT_TRUE (_tracks[1]->is_selected ());
	EXPECT_FALSE (_tracks[2]->is_selected ());
}

/* An operation on a selected track covers the whole selection (and the
 * groups of its members sharing the property) only with
 * "implicit-selection-op-groups"; off, it covers the track and its own
 * sharing group, selected or not. */
TEST_F (RoutingTest, SelectionActsAsAGroupOnlyWhenAsked)
{
	AudioTrackList more = _session->new_audio_track (1, 2, nullptr, 1, "U", PresentationInfo::max_order);
	ASSERT_EQ (more.size (), 1u);
	std::shared_ptr<AudioTrack> u = more.front ();
	RouteGroup* g = _session->new_route_group ("G");
	g->add (_tracks[1]);
	g->add (u);
	g->set_select (false); /* so that selecting one member leaves the other out */
	CoreSelection& sel = _session->selection ();
	sel.select_stripable_and_maybe_group (_tracks[0], SelectionSet, false);
	sel.select_stripable_and_maybe_group (_tracks[1], SelectionAdd, false);
	ASSERT_TRUE (_tracks[0]->is_selected ());
	ASSERT_FALSE (u->is_selected ());

	auto covered = [&] (std::shared_ptr<Stripable> target) {
		StripableList sl;
		sel.get_stripables_for_op (sl, target, &RouteGroup::is_mute);
		std::set<std::string> n;
		for (auto const& s : sl) {
			n.insert (s->name ());
		}
		return n;
	};
	const std::string t1 = _tracks[0]->name (), t2 = _tracks[1]->name (), t3 = _tracks[2]->name (), t4 = u->name ();
	const bool was = Config->get_implicit_selection_op_groups ();
	struct Case {
		bool on;
		std::shared_ptr<Stripable> target;
		std::set<std::string> want;
	} const cases[] = {
		{ true, _tracks[0], { t1, t2, t4 } },  /* the selection, and the second track's group */
		{ false, _tracks[0], { t1 } },         /* the selected track alone */
		{ false, _tracks[1], { t2, t4 } },     /* its own group, not the rest of the selection */
		{ true, _tracks[2], { t3 } },          /* not selected: itself */
		{ false, _tracks[2], { t3 } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::string (c.on ? "on, " : "off, ") + c.target->name ());
		Config->set_implicit_selection_op_groups (c.on);
		EXPECT_EQ (covered (c.target), c.want);
	}
	Config->set_implicit_selection_op_groups (was);
}

TEST_F (RoutingTest, VcaScalesGainAndMutesAndSolosItsSlaves)
{
	VCAList v = _session->vca_manager ().create_vca (2);
	std::shared_ptr<VCA> a = v.front (), b = v.back ();
	EXPECT_EQ (a->name (), "VCA " + std::to_string (a->number ()));
	_tracks[0]->assign (a);
	a->assign (b); /* a VCA slaved to a VCA */
	EXPECT_TRUE (_tracks[0]->gain_control ()->slaved_to (a->gain_control ()));
	/* a VCA never masters itself */
	b->assign (a);
	EXPECT_FALSE (b->gain_control ()->slaved_to (a->gain_control ()));

	a->gain_control ()->set_value (0.5, ZELT::Controllable::NoGroup);
	b->gain_control ()->set_value (0.5, ZELT::Controllable::NoGroup);
	EXPECT_NEAR (_tracks[0]->gain_control ()->effective_gain (), 0.25, 1e-6);
	/* heard at the master: the sine at -3 dB (pan) and the two VCA halves */
	EXPECT_NEAR (settled_peak (0), 0.5f * 0.25f * (float) M_SQRT1_2, 0.005f);

	b->mute_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (_tracks[0]->mute_control ()->muted_by_masters ());
	EXPECT_LT (settled_peak (0), 1e-6f);
	b->mute_control ()->set_value (0.0, ZELT::Controllable::NoGroup);

	a->solo_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (_tracks[0]->solo_control ()->soloed_by_masters ());
	EXPECT_TRUE (_session->soloing ());
	EXPECT_TRUE (_tracks[1]->muted_by_others_soloing ());
	a->solo_control ()->set_value (0.0, ZELT::Controllable::NoGroup);

	/* removing the VCA lets go of its slaves */
	_session->vca_manager ().remove_vca (a);
	EXPECT_FALSE (_tracks[0]->gain_control ()->slaved ());
	EXPECT_NEAR (_tracks[0]->gain_control ()->effective_gain (), 1.0, 1e-6);
}

TEST_F (RoutingTest, AuxSendReachesTheBusAndGraphIsOrdered)
{
	RouteList busses = _session->new_audio_route (2, 2, nullptr, 1, "FX", PresentationInfo::AudioBus, PresentationInfo::max_order);
	std::shared_ptr<Route> bus = busses.front ();
	/* only the send feeds the bus: take the track's own output away */
	_tracks[0]->output ()->disconnect (this);
	_tracks[1]->output ()->disconnect (this);
	_tracks[2]->output ()->disconnect (this);
	ASSERT_EQ (_tracks[0]->add_aux_send (bus, std::shared_ptr<Processor> ()), 0);
	std::shared_ptr<InternalSend> s = _tracks[0]->internal_send_for (bus);
	ASSERT_TRUE (s);
	EXPECT_TRUE (_tracks[0]->feeds (bus));
	EXPECT_FALSE (bus->feeds (_tracks[0]));
	/* an aux send stays inside the session */
	EXPECT_FALSE (_tracks[0]->has_external_redirects ());
	/* a second send to the same bus, and a send that would loop back, are refused */
	EXPECT_NE (_tracks[0]->add_aux_send (bus, std::shared_ptr<Processor> ()), 0);
	EXPECT_NE (bus->add_aux_send (_tracks[0], std::shared_ptr<Processor> ()), 0);

	s->gain_control ()->set_value (dB_to_coefficient (-6.f), ZELT::Controllable::NoGroup);
	/* mono send panned onto the stereo bus: -3 dB each side, -6 dB send level */
	EXPECT_NEAR (settled_peak (0), 0.5f * 0.5012f * (float) M_SQRT1_2, 0.006f);
	s->deactivate ();
	EXPECT_LT (settled_peak (0), 1e-6f);
	s->activate ();
	/* a pre-fader send ignores the fader, a post-fader send follows it */
	_tracks[0]->gain_control ()->set_value (0.0, ZELT::Controllable::NoGroup);
	EXPECT_LT (settled_peak (0), 1e-6f);
	_tracks[0]->remove_processor (s);
	EXPECT_FALSE (_tracks[0]->internal_send_for (bus));
	_session->add_internal_send (bus, PreFader, _tracks[0]);
	ASSERT_TRUE (_tracks[0]->internal_send_for (bus));
	_tracks[0]->internal_send_for (bus)->gain_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
	EXPECT_NEAR (settled_peak (0), 0.5f * (float) M_SQRT1_2, 0.006f);
}

TEST_F (RoutingTest, ProcessorChainAddRemoveReorderAndRefusals)
{
	std::shared_ptr<Route> r = _tracks[0];
	const size_t n0 = r->processors ().size ();
	RouteList busses = _session->new_audio_route (2, 2, nullptr, 2, "FX", PresentationInfo::AudioBus, PresentationInfo::max_order);
	std::shared_ptr<InternalSend> s1 (new InternalSend (*_session, r->pannable (), r->mute_master (), r, busses.front ()));
	std::shared_ptr<InternalSend> s2 (new InternalSend (*_session, r->pannable (), r->mute_master (), r, busses.back ()));

	EXPECT_EQ (r->add_processor (s1, PreFader), 0);
	EXPECT_EQ (r->add_processor (s2, PostFader), 0);
	EXPECT_EQ (r->processors ().size (), n0 + 2);
	/* s1 sits before the fader, s2 after it */
	ProcessorList pl = r->processors ();
	auto pos = [&] (std::shared_ptr<Processor> p) { return std::distance (pl.begin (), std::find (pl.begin (), pl.end (), p)); };
	EXPECT_LT (pos (s1), pos (r->amp ()));
	EXPECT_GT (pos (s2), pos (r->amp ()));
	EXPECT_LT (pos (s2), pos (r->main_outs ()));

	/* refusals: twice, null, the route's own processors */
	Route::ProcessorStreams err;
	EXPECT_NE (r->add_processor (s1, PreFader, &err), 0);
	EXPECT_NE (r->add_processor (std::shared_ptr<Processor> (), PreFader), 0);
	EXPECT_NE (r->add_processor (r->amp (), PostFader), 0);
	EXPECT_NE (r->remove_processor (r->amp ()), 0);
	EXPECT_NE (r->remove_processor (r->main_outs ()), 0);
	EXPECT_NE (r->remove_processor (r->peak_meter ()), 0);

	/* reorder: a list of what the user sees, in the new order */
	ProcessorList visible;
	for (auto const& p : r->processors ()) {
		if (p->display_to_user ()) visible.push_back (p);
	}
	ProcessorList reversed (visible.rbegin (), visible.rend ());
	EXPECT_EQ (r->reorder_processors (reversed), 0);
	pl = r->processors ();
	EXPECT_GT (pos (s1), pos (r->amp ()));
	EXPECT_LT (pos (s2), pos (r->amp ()));
	/* the main outs stay last whatever the order */
	EXPECT_EQ (pl.back (), r->main_outs ());
	/* an order that leaves one out, or adds a stranger, is refused and changes nothing */
	ProcessorList missing = visible;
	missing.pop_back ();
	EXPECT_NE (r->reorder_processors (missing), 0);
	ProcessorList stranger = visible;
	stranger.push_back (std::shared_ptr<Processor> (new PeakMeter (*_session, "x")));
	EXPECT_NE (r->reorder_processors (stranger), 0);
	EXPECT_EQ (r->processors (), pl);

	EXPECT_EQ (r->remove_processor (s1), 0);
	EXPECT_EQ (r->processors ().size (), n0 + 1);
	EXPECT_EQ (r->remove_processors (ProcessorList{ s2 }), 0);
	EXPECT_EQ (r->processors ().size (), n0);
}

TEST_F (RoutingTest, PannersFollowChannelsAndBalanceWorks)
{
	std::shared_ptr<PannerShell> ps = _tracks[0]->panner_shell ();
	ASSERT_TRUE (ps && ps->panner ());
	EXPECT_EQ (ps->current_panner_uri (), "http://praxel.org/panner/1in2out");
	auto avail = PannerManager::instance ().get_available_panners (2, 2);
	EXPECT_EQ (avail.size (), 2u);
	/* a stereo track offers the stereo panner and the balance */
	AudioTrackList st = _session->new_audio_track (2, 2, nullptr, 1, "Stereo", PresentationInfo::max_order);
	std::shared_ptr<AudioTrack> s = st.front ();
	s->input ()->disconnect (this);
	s->input ()->audio (0)->connect ("system:capture_1");
	for (auto const& t : _tracks) t->mute_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
	EXPECT_EQ (s->panner_shell ()->current_panner_uri (), "http://praxel.org/panner/2in2out");
	/* left channel only at the left, width 1: the left input goes fully left */
	EXPECT_NEAR (settled_peak (0), 0.5f, 0.005f);
	EXPECT_LT (settled_peak (1), 1e-6f);
	ASSERT_TRUE (s->panner_shell ()->select_panner_by_uri ("http://praxel.org/panner/balance"));
	s->pan_azimuth_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
	/* balance hard right removes the left side */
	EXPECT_LT (settled_peak (0), 1e-6f);
	s->pan_azimuth_control ()->set_value (0.5, ZELT::Controllable::NoGroup);
	EXPECT_NEAR (settled_peak (0), 0.5f, 0.005f);
	s->panner_shell ()->set_bypassed (true);
	EXPECT_NEAR (settled_peak (0), 0.5f, 0.005f);
}

TEST_F (RoutingTest, LatencyCompensationAlignsParallelPaths)
{
	/* one track's signal is held back by a port insert through the loopback; the other is
	 * delayed by the same amount so that both reach the master together */
	std::shared_ptr<Route> a = _tracks[0], b = _tracks[1];
	std::shared_ptr<PortInsert> ins (new PortInsert (*_session, a->pannable (), a->mute_master ()));
	EXPECT_FALSE (a->has_external_redirects ());
	ASSERT_EQ (a->add_processor (ins, PreFader), 0);
	/* an insert leaves the session through its own ports */
	EXPECT_TRUE (a->has_external_redirects ());
	EXPECT_FALSE (b->has_external_redirects ());
	ins->set_measured_latency (300);
	_session->update_latency_compensation ();
	EXPECT_EQ (a->signal_latency (), 300);
	EXPECT_EQ (b->latency_compensation (), 300);
	EXPECT_EQ (a->latency_compensation (), 0);
	ins->set_measured_latency (0);
	a->remove_processor (ins);
	_session->update_latency_compensation ();
	EXPECT_EQ (b->latency_compensation (), 0);
}

/* A user bundle of the session's capture ports: a track's input connects to it as a whole,
 * the bundle reports the connection, and the bundle survives a save and reload. */
TEST_F (RoutingTest, UserBundlesConnectAndPersist)
{
	std::shared_ptr<UserBundle> b (new UserBundle ("Mics"));
	b->set_ports_are_outputs ();
	b->add_channel ("L", DataType::AUDIO, "system:capture_1");
	b->add_channel ("R", DataType::AUDIO, "system:capture_2");
	EXPECT_EQ (b->nchannels ().n_audio (), 2u);
	EXPECT_TRUE (b->offers_port ("system:capture_2"));
	EXPECT_FALSE (b->offers_port ("system:capture_3"));
	_session->add_bundle (b);
	ASSERT_EQ (_session->bundle_by_name ("Mics"), b);

	RouteList rl = _session->new_audio_route (2, 2, nullptr, 1, "Stereo In", PresentationInfo::AudioBus, PresentationInfo::max_order);
	std::shared_ptr<Route> bus = rl.front ();
	ASSERT_EQ (bus->input ()->connect_ports_to_bundle (b, true, this), 0);
	EXPECT_TRUE (bus->input ()->audio (0)->connected_to ("system:capture_1"));
	EXPECT_TRUE (bus->input ()->audio (1)->connected_to ("system:capture_2"));
	EXPECT_FALSE (bus->input ()->audio (0)->connected_to ("system:capture_2"));
	EXPECT_TRUE (b->connected_to (bus->input ()->bundle (), *_engine));
	ASSERT_EQ (bus->input ()->disconnect_ports_from_bundle (b, this), 0);
	EXPECT_FALSE (bus->input ()->audio (0)->connected ());
	EXPECT_FALSE (b->connected_to (bus->input ()->bundle (), *_engine));

	ASSERT_EQ (_session->save_state (""), 0);
	const std::string name = _session->name ();
	_session.reset ();
	new_session (name);
	std::shared_ptr<Bundle> back = _session->bundle_by_name ("Mics");
	ASSERT_TRUE (back);
	EXPECT_TRUE (back->ports_are_outputs ());
	ASSERT_EQ (back->nchannels ().n_audio (), 2u);
	EXPECT_EQ (back->channel_name (1), "R");
	EXPECT_TRUE (back->port_attached_to_channel (1, "system:capture_2"));
	_session->remove_bundle (back);
	EXPECT_FALSE (_session->bundle_by_name ("Mics"));
}

/* A bundle of audio and MIDI channels against one of a single type: its
 * channels of that type are matched by their place among that type's, and
 * "exclusive" asks each of them for exactly the other's ports. */
TEST_F (RoutingTest, AMixedBundleMatchesAnotherByItsChannelsOfTheType)
{
	/* two MIDI sources: the hardware's and the virtual keyboard's */
	std::vector<std::string> midi;
	_engine->get_physical_inputs (DataType::MIDI, midi);
	ASSERT_GE (midi.size (), 1u);
	ASSERT_TRUE (_session->vkbd_output_port ());
	midi.resize (1);
	midi.push_back (_engine->make_port_name_non_relative (std::dynamic_pointer_cast<Port> (_session->vkbd_output_port ())->name ()));
	std::shared_ptr<AudioTrack> t = _tracks[0];
	std::shared_ptr<IO> in = t->input ();
	in->disconnect (this);
	ASSERT_EQ (in->add_port ("", this, DataType::MIDI), 0);
	std::shared_ptr<Bundle> mixed = in->bundle ();
	ASSERT_EQ (mixed->nchannels ().n_audio (), 1u);
	ASSERT_EQ (mixed->nchannels ().n_midi (), 1u);

	std::shared_ptr<Bundle> keys (new Bundle ("Keys", false));
	keys->add_channel ("1", DataType::MIDI, midi[0]);

	struct Case {
		char const* what;
		std::vector<std::string> midi_sources; /* of the input's MIDI port */
		bool audio_too;                        /* the audio port fed as well */
		bool exclusive, loose;                 /* connected_to, exclusive and not */
	};
	std::vector<Case> const cases = {
		{ "nothing", {}, false, false, false },
		{ "the keys alone", { midi[0] }, false, true, true },
		{ "the keys, audio beside", { midi[0] }, true, true, true },
		{ "the keys and another", { midi[0], midi[1] }, false, false, true },
		{ "another alone", { midi[1] }, false, false, false },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		in->disconnect (this);
		for (std::string const& m : k.midi_sources) {
			ASSERT_EQ (in->connect (in->midi (0), m, this), 0);
		}
		if (k.audio_too) {
			ASSERT_EQ (in->connect (in->audio (0), "system:capture_1", this), 0);
		}
		EXPECT_EQ (mixed->connected_to (keys, *_engine, DataType::MIDI, true), k.exclusive);
		EXPECT_EQ (mixed->connected_to (keys, *_engine, DataType::MIDI, false), k.loose);
		EXPECT_FALSE (mixed->connected_to (keys, *_engine, DataType::NIL, false)) << "all types: the counts differ";
	}
	in->disconnect (this);
}

/* A removed route goes with the last view of the process order that held it, which is
 * released off the process thread (and is released: the route does go). */
TEST_F (RoutingTest, RemovedRoutesAreFreedOffTheProcessThread)
{
	VelmorTest::FreeCounter c;
	const int n = 6;
	for (int i = 0; i < n; ++i) {
		AudioTrackList tl = _session->new_audio_track (1, 2, nullptr, 1, "Gone", PresentationInfo::max_order);
		ASSERT_EQ (tl.size (), 1u);
		std::shared_ptr<Processor> probe (new ProbeProcessor (*_session, c, _dummy));
		ASSERT_EQ (tl.front ()->add_processor (probe, PreFader), 0);
		probe.reset ();
		run_cycles (2);
		_session->remove_route (tl.front ());
		tl.clear ();
		run_cycles (2);
	}
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return c.freed == n; }));
	EXPECT_EQ (c.freed_on_process.load (), 0);
}

/* A panner replaced while the engine runs goes once no cycle can use it any more, not
 * when the route goes; the new one pans at once. */
TEST_F (RoutingTest, ReplacedPannersAreReleased)
{
	AudioTrackList st = _session->new_audio_track (2, 2, nullptr, 1, "Stereo", PresentationInfo::max_order);
	std::shared_ptr<PannerShell> ps = st.front ()->panner_shell ();
	std::weak_ptr<Panner> first = ps->panner ();
	ASSERT_FALSE (first.expired ());
	run_cycles (2);
	ASSERT_TRUE (ps->select_panner_by_uri ("http://praxel.org/panner/balance"));
	std::weak_ptr<Panner> second = ps->panner ();
	run_cycles (2);
	ASSERT_TRUE (ps->select_panner_by_uri ("http://praxel.org/panner/2in2out"));
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return first.expired () && second.expired (); }));
	EXPECT_EQ (ps->current_panner_uri (), "http://praxel.org/panner/2in2out");
}

namespace {
/* Holds the cycle it runs in once asked to (as a cycle of a heavily loaded machine
 * can last), and notes whether its channels were changed meanwhile. */
class SlowCycleProbe : public Processor
{
public:
	SlowCycleProbe (Session& s) : Processor (s, "slow cycle") { activate (); }
	void run (BufferSet&, samplepos_t, samplepos_t, double, pframes_t, bool) override
	{
		if (!hold.exchange (false)) {
			return;
		}
		running = true;
		const auto until = std::chrono::steady_clock::now () + std::chrono::milliseconds (1500);
		while (std::chrono::steady_clock::now () < until) {
			std::this_thread::sleep_for (std::chrono::milliseconds (5));
		}
		running = false;
		held = true;
	}
	bool can_support_io_configuration (ChanCount const& in, ChanCount& out) override
	{
		out = in;
		return true;
	}
	bool configure_io (ChanCount in, ChanCount out) override
	{
		if (running) {
			configured_while_running = true;
		}
		return Processor::configure_io (in, out);
	}
	std::atomic<bool> hold { false };
	std::atomic<bool> running { false };
	std::atomic<bool> held { false };
	std::atomic<bool> configured_while_running { false };
};
} // namespace

/* A processor change waits for the cycle that runs the route's processors to end,
 * however long that cycle takes: they are changed in place, never under it. */
TEST_F (RoutingTest, ProcessorChangesWaitForALongCycle)
{
	std::shared_ptr<SlowCycleProbe> slow (new SlowCycleProbe (*_session));
	ASSERT_EQ (_tracks[0]->add_processor (slow, PreFader), 0);
	run_cycles (2);
	slow->hold = true;
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return slow->running.load (); }, 5000));
	/* another processor on the route: every one of them is configured again */
	std::shared_ptr<SlowCycleProbe> other (new SlowCycleProbe (*_session));
	ASSERT_EQ (_tracks[0]->add_processor (other, PostFader), 0);
	EXPECT_TRUE (slow->held.load ()) << "the change did not wait for the cycle";
	EXPECT_FALSE (slow->configured_while_running.load ()) << "the route's processors were configured while a cycle ran them";
	run_cycles (2);
	ASSERT_EQ (_tracks[0]->remove_processor (other), 0);
}

/* A group's subgroup bus: the members' outputs feed it (or their sends do),
 * what reaches the master goes through it, and taking it away puts the
 * members back on the master. */
TEST_F (RoutingTest, SubgroupBusCarriesTheMembersSignal)
{
	RouteGroup* g = _session->new_route_group ("Drums");
	EXPECT_FALSE (g->can_subgroup (false, PostFader)) << "an empty group has nothing to feed a bus";
	g->add (_tracks[0]);
	g->add (_tracks[1]);
	ASSERT_TRUE (g->can_subgroup (false, PostFader));
	EXPECT_GT (settled_peak (0), 0.1f) << "the tracks reach the master at first";

	g->make_subgroup (false, PostFader);
	ASSERT_TRUE (g->has_subgroup ());
	std::shared_ptr<Route> bus = g->subgroup_bus ();
	ASSERT_TRUE (bus);
	EXPECT_EQ ("Drums", bus->name ());
	EXPECT_FALSE (g->can_subgroup (false, PostFader)) << "one bus a group";
	for (int i : { 0, 1 }) {
		EXPECT_TRUE (_tracks[i]->output ()->connected_to (bus->input ())) << i;
	}
	EXPECT_FALSE (_tracks[2]->output ()->connected_to (bus->input ())) << "not a member";
	/* the members' signal goes through the bus: silence it, and only the
	 * third track is left on the master */
	_tracks[2]->mute_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
	EXPECT_GT (settled_peak (0), 0.1f);
	bus->mute_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
	EXPECT_LT (settled_peak (0), 1e-6f);
	bus->mute_control ()->set_value (0.0, ZELT::Controllable::NoGroup);
	EXPECT_GT (settled_peak (0), 0.1f);

	g->destroy_subgroup ();
	EXPECT_FALSE (g->has_subgroup ());
	EXPECT_FALSE (_session->route_by_name ("Drums")) << "the bus is gone";
	EXPECT_GT (settled_peak (0), 0.1f) << "the members are back on the master";

	/* by sends: the members keep their outputs and feed the bus too */
	g->make_subgroup (true, PreFader);
	ASSERT_TRUE (g->has_subgroup ());
	bus = g->subgroup_bus ();
	for (int i : { 0, 1 }) {
		EXPECT_TRUE (_tracks[i]->internal_send_for (bus)) << i;
	}
	g->destroy_subgroup ();
	EXPECT_FALSE (g->has_subgroup ());
	for (int i : { 0, 1 }) {
		EXPECT_FALSE (_tracks[i]->internal_send_for (bus)) << i;
	}
	_tracks[2]->mute_control ()->set_value (0.0, ZELT::Controllable::NoGroup);
}

TEST_F (RoutingTest, RenamingARouteWhoseNameHoldsASlashRenamesItsPortsWhole)
{
	struct Case {
		char const* first;
		char const* then;
	} const cases[] = {
		{ "Vox/Lead", "Vox 2" },
		{ "a/b/c", "d" },
		{ "Plain", "Bass/DI" },
		{ "Bass/DI", "Bass/Amp" },
	};
	std::shared_ptr<AudioTrack> t = _tracks[0];
	for (Case const& c : cases) {
		SCOPED_TRACE (std::string (c.first) + " -> " + c.then);
		ASSERT_TRUE (t->set_name (c.first));
		ASSERT_TRUE (t->set_name (c.then));
		struct Side {
			std::shared_ptr<IO> io;
			char const* kind;
		} const sides[] = { { t->input (), "audio_in" }, { t->output (), "audio_out" } };
		for (Side const& s : sides) {
			for (uint32_t i = 0; i < s.io->n_ports ().n_audio (); ++i) {
				std::string const want = std::string (c.then) + "/" + s.kind + " " + std::to_string (i + 1);
				EXPECT_EQ (s.io->audio (i)->name (), want);
				EXPECT_TRUE (_engine->get_port_by_name (want)) << want << " known to the engine";
			}
		}
	}
}

/* The sound card's ports are the session's bundles, alone and the audio ports
 * in pairs, each direction its own; they stay one set however many ports the
 * session makes, and are not written into the session file (a reopened
 * session has the same set, none of them the user's). */
TEST_F (RoutingTest, TheSoundCardsPortsAreSessionBundles)
{
	std::vector<std::string> play, cap, midi_in;
	_engine->get_physical_outputs (DataType::AUDIO, play);
	_engine->get_physical_inputs (DataType::AUDIO, cap);
	_engine->get_physical_inputs (DataType::MIDI, midi_in);
	ASSERT_GE (play.size (), 2u);
	ASSERT_GE (cap.size (), 2u);

	auto check = [&] (char const* when) {
		struct Want {
			std::string name;
			bool inputs;
			std::vector<std::string> ports;
		};
		std::vector<Want> wants = {
			{ "out 1", true, { play[0] } },
			{ "out 1+2", true, { play[0], play[1] } },
			{ "in 2", false, { cap[1] } },
			{ "in 1+2", false, { cap[0], cap[1] } },
		};
		if (!midi_in.empty ()) {
			std::string const pretty = _engine->get_pretty_name_by_name (midi_in[0]);
			wants.push_back ({ pretty.empty () ? midi_in[0] : pretty, false, { midi_in[0] } });
		}
		for (Want const& w : wants) {
			std::shared_ptr<Bundle> b = _session->bundle_by_name (w.name);
			ASSERT_TRUE (b) << when << ": " << w.name;
			EXPECT_FALSE (std::dynamic_pointer_cast<UserBundle> (b)) << when << ": " << w.name;
			EXPECT_EQ (b->ports_are_inputs (), w.inputs) << when << ": " << w.name;
			ASSERT_EQ (b->n_total (), w.ports.size ()) << when << ": " << w.name;
			for (uint32_t c = 0; c < w.ports.size (); ++c) {
				EXPECT_EQ (b->channel_ports (c), Bundle::PortList { w.ports[c] }) << when << ": " << w.name << " channel " << c;
			}
		}
		size_t n = 0;
		for (auto const& b : *_session->bundles ()) {
			n += b->name () == "out 1+2";
		}
		EXPECT_EQ (n, 1u) << when << ": one set";
	};
	check ("new session");
	const size_t count = _session->bundles ()->size ();
	_session->new_audio_track (2, 2, nullptr, 2, "More", PresentationInfo::max_order);
	check ("tracks added");
	EXPECT_EQ (_session->bundles ()->size (), count);

	ASSERT_EQ (_session->save_state (""), 0);
	const std::string name = _session->name ();
	_session.reset ();
	new_session (name);
	check ("reopened");
	EXPECT_EQ (_session->bundles ()->size (), count);
}

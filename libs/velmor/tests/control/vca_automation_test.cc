#include "fixture.h"

#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"
#include "velmor/control/automation_types.h"

#include "counted_allocations.h"

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>

using namespace VELMOR;

using counted_allocations::counted;
using counted_allocations::counting;

namespace {

/* A control hung on a route only to run code on the process thread: a route runs
 * its controls' automation in every cycle. Its own playing list keeps that pass on. */
class CycleProbe : public SlavableAutomationControl
{
public:
	CycleProbe (Session& s, std::function<void (samplepos_t, pframes_t)> fn)
		: SlavableAutomationControl (s, probe_parameter (), ParameterDescriptor (Noktal::Parameter (GainAutomation)),
		                             std::make_shared<AutomationList> (probe_parameter (), ParameterDescriptor (Noktal::Parameter (GainAutomation))), "probe")
		, _fn (std::move (fn))
	{
		alist ()->add (Temporal::timepos_t (0), 1.0);
		alist ()->add (Temporal::timepos_t (1), 1.0);
		set_automation_state (Play);
	}

	void automation_run (samplepos_t start, pframes_t nframes) override
	{
		if (PortManager::in_cycle ()) {
			_fn (start, nframes);
		}
	}

	std::mutex& master_lock () { return _master_lock; }

private:
	static Noktal::Parameter probe_parameter () { return Noktal::Parameter (PluginAutomation, 0, 4242); }
	std::function<void (samplepos_t, pframes_t)> _fn;
};

} // namespace

/* A track that hears the sine of the first input (centred: `centre` on each side of
 * the master bus) and two VCAs. */
class VcaAutomationTest : public EngineTest
{
protected:
	void SetUp () override
	{
		EngineTest::SetUp ();
		_dummy->set_generator (0, DummyBackend::SineWave, 1000.f, 0.5f);
		new_session ("vca");
		AudioTrackList tl = _session->new_audio_track (1, 2, nullptr, 1, "T", PresentationInfo::max_order);
		ASSERT_EQ (tl.size (), 1u);
		_track = tl.front ();
		ASSERT_TRUE (_track->input ()->connected_to ("system:capture_1"));
		/* rolling, the track would play its (empty) playlist */
		_track->monitoring_control ()->set_value (MonitorInput, ZELT::Controllable::NoGroup);
		VCAList v = _session->vca_manager ().create_vca (2);
		ASSERT_EQ (v.size (), 2u);
		_a = v.front ();
		_b = v.back ();
	}

	void TearDown () override
	{
		_track.reset ();
		_a.reset ();
		_b.reset ();
		EngineTest::TearDown ();
	}

	/* `from` up to `at`, then `to` */
	static void step_list (std::shared_ptr<AutomationControl> c, double from, double to, samplepos_t at = 12000)
	{
		std::shared_ptr<AutomationList> l = c->alist ();
		ASSERT_TRUE (l);
		l->clear ();
		l->add (Temporal::timepos_t (0), from);
		l->add (Temporal::timepos_t (at), from);
		l->add (Temporal::timepos_t (at + 1), to);
		l->add (Temporal::timepos_t (4800000), to);
		c->set_automation_state (Play);
	}

	void roll_from (samplepos_t pos)
	{
		_session->request_locate (pos, false, MustRoll);
		ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_rolling () && _session->transport_sample () >= pos; }, 3000));
	}

	bool wait_past (samplepos_t pos)
	{
		return VelmorTest::wait_for ([&] () { return _session->transport_sample () > pos; }, 5000);
	}

	void stop ()
	{
		_session->request_stop ();
		ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_stopped (); }, 3000));
	}

	const float centre = 0.5f * (float) M_SQRT1_2;
	std::shared_ptr<AudioTrack> _track;
	std::shared_ptr<VCA> _a, _b;
};

/* The VCAs' automation pass (what the cycle runs before the routes) moves what they
 * master: the gain of a slave at once (also through a VCA slaved to a VCA), its mute
 * and solo once the change is announced, off the process thread, with a change of the
 * VCA's own control. */
TEST_F (VcaAutomationTest, PlayedVcaAutomationReachesItsSlaves)
{
	/* the pass is run by hand here, at chosen positions: no cycle runs it meanwhile */
	ASSERT_EQ (_engine->stop (), 0);
	_track->assign (_a);
	_a->assign (_b);
	step_list (_a->gain_control (), 0.5, 0.25);
	step_list (_b->gain_control (), 0.5, 0.5);
	step_list (_b->mute_control (), 0.0, 1.0);
	step_list (_a->solo_control (), 0.0, 1.0, 36000);
	std::atomic<int> announced { 0 };
	ZELT::ScopedConnection c;
	_a->gain_control ()->Changed.connect_same_thread (c, [&] (bool, ZELT::Controllable::GroupControlDisposition) { ++announced; });
	VCAManager& vm = _session->vca_manager ();
	/* the session's butler may be the one that announces: what follows may land a moment later */
	auto soon = [] (std::function<bool ()> f) { return VelmorTest::wait_for (f, 2000); };

	vm.automation_run (0, 256);
	_session->deliver_automation_changes ();
	EXPECT_NEAR (_track->gain_control ()->effective_gain (), 0.25, 1e-6);
	EXPECT_FALSE (_track->mute_control ()->muted_by_masters ());
	EXPECT_FALSE (_track->solo_control ()->soloed_by_masters ());

	announced = 0;
	vm.automation_run (24000, 256);
	/* the gain follows in this very cycle */
	EXPECT_NEAR (_a->gain_control ()->get_value (), 0.25, 1e-6);
	EXPECT_NEAR (_track->gain_control ()->effective_gain (), 0.125, 1e-6);
	_session->deliver_automation_changes ();
	EXPECT_TRUE (soon ([&] () { return announced > 0; })) << "the played gain is announced";
	EXPECT_TRUE (_b->mute_control ()->muted_by_self ());
	EXPECT_TRUE (soon ([&] () { return _track->mute_control ()->muted_by_masters (); }));
	EXPECT_TRUE (_track->muted ());
	EXPECT_FALSE (_track->solo_control ()->soloed_by_masters ());
	_session->deliver_automation_changes ();
	EXPECT_EQ (announced, 1) << "a played change is announced once";

	vm.automation_run (48000, 256);
	_session->deliver_automation_changes ();
	EXPECT_TRUE (soon ([&] () { return _track->solo_control ()->soloed_by_masters () && _session->soloing (); }));

	/* back to the start: everything lets go again */
	vm.automation_run (0, 256);
	_session->deliver_automation_changes ();
	EXPECT_NEAR (_track->gain_control ()->effective_gain (), 0.25, 1e-6);
	EXPECT_TRUE (soon ([&] () { return !_track->muted () && !_track->solo_control ()->soloed_by_masters () && !_session->soloing (); }));

	/* a VCA that is gone plays nothing any more */
	_session->vca_manager ().remove_vca (_a);
	vm.automation_run (24000, 256);
	_session->deliver_automation_changes ();
	EXPECT_NEAR (_track->gain_control ()->effective_gain (), 1.0, 1e-6);
}

/* Each cycle runs the VCAs' automation before the routes: a VCA's played gain is
 * heard at the master bus. */
TEST_F (VcaAutomationTest, GainAutomationReachesTheMasterBus)
{
	_track->assign (_a);
	step_list (_a->gain_control (), 1.0, 0.25);
	EXPECT_NEAR (settled_peak (0), centre, 0.01f);
	roll_from (0);
	ASSERT_TRUE (wait_past (24000));
	EXPECT_NEAR (settled_peak (0, 2, 4), 0.25f * centre, 0.005f);
	stop ();
}

/* A slave reads its masters on the process thread without their lock (so a thread that
 * holds it stalls no cycle), without allocating, and with the same result as any other thread: through a
 * VCA of a VCA, when a master's master moves, and when masters go, also a VCA that
 * goes without its manager. */
TEST_F (VcaAutomationTest, MastersAreReadWithoutTheLockOnTheProcessThread)
{
	std::atomic<int> runs { 0 };
	std::atomic<double> seen { -1 };
	std::shared_ptr<CycleProbe> probe;
	probe.reset (new CycleProbe (*_session, [&] (samplepos_t, pframes_t) {
		++counting;
		seen = probe->get_masters_value ();
		--counting;
		++runs;
	}));
	probe->add_master (_a->gain_control ());
	_a->assign (_b);
	_a->gain_control ()->set_value (0.5, ZELT::Controllable::NoGroup);
	_b->gain_control ()->set_value (0.5, ZELT::Controllable::NoGroup);
	_track->add_control (probe);

	/* the value the process thread reads next */
	auto cycle_value = [&] () {
		const int n = runs;
		EXPECT_TRUE (VelmorTest::wait_for ([&] () { return runs > n + 1; }, 3000));
		return (double) seen;
	};
	EXPECT_NEAR (cycle_value (), 0.25, 1e-9);

	{
		std::lock_guard<std::mutex> lm (probe->master_lock ());
		const int n = runs;
		EXPECT_TRUE (VelmorTest::wait_for ([&] () { return runs > n + 3; }, 2000)) << "a cycle waited for the lock";
		_b->gain_control ()->set_value (0.25, ZELT::Controllable::NoGroup);
		EXPECT_TRUE (VelmorTest::wait_for ([&] () { return std::abs (seen - 0.125) < 1e-9; }, 2000));
	}

	std::shared_ptr<VCA> loose (new VCA (*_session, 99, "loose"));
	loose->init ();
	loose->gain_control ()->set_value (0.5, ZELT::Controllable::NoGroup);
	_a->assign (loose);

	struct Step {
		char const* what;
		std::function<void ()> change;
		double expected;
	} const steps[] = {
		{ "a master of a master joins", [] () {}, 0.0625 },
		{ "a VCA goes without its manager", [&] () { loose.reset (); }, 0.125 },
		{ "the master's master is removed", [&] () { _session->vca_manager ().remove_vca (_b); }, 0.5 },
		{ "the last master goes", [&] () { probe->remove_master (_a->gain_control ()); }, 1.0 },
	};
	for (auto const& s : steps) {
		SCOPED_TRACE (s.what);
		s.change ();
		EXPECT_NEAR (probe->get_masters_value (), s.expected, 1e-9);
		EXPECT_NEAR (cycle_value (), s.expected, 1e-9);
	}
	_track->remove_control (probe);
	EXPECT_EQ (counted, 0) << "the process thread allocated to read the masters";
}

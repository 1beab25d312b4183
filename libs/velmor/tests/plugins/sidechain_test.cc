#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "plugin_fixture.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/mixer/send.h"
#include "velmor/plugins/side_chain.h"
#include "zelt/event_loop.h"

using namespace VELMOR;

/* A plug-in insert's side-chain input, fed from another route through a send.
 * The stand-in drum box adds its side-chain ("Trigger") pin to its snare pair,
 * so what reaches that pin is heard at the master. */
class SideChainTest : public PluginEngineTest
{
protected:
	static constexpr const char* drums_uri = "urn:peer-audio:lv2:drums";

	void SetUp () override
	{
		PluginEngineTest::SetUp ();
		/* the key: a louder tone of its own on capture 2 */
		_dummy->set_generator (1, DummyBackend::SineWave, 440.f, 0.5f);
	}

	/* the drum box with its snare's left pin (which the trigger is added to) on
	 * the route's channel (the track keeps to its one channel) and nothing else */
	std::shared_ptr<PluginInsert> add_drums (std::shared_ptr<Route> const& r)
	{
		std::shared_ptr<PluginInsert> pi = add_insert (r, LV2, drums_uri);
		if (pi) {
			ChanMapping om;
			om.set (DataType::AUDIO, 2, 0);
			EXPECT_TRUE (pi->set_output_map (0, om));
		}
		return pi;
	}

	/* a bus on capture 2 that is heard nowhere but through its sends */
	std::shared_ptr<Route> key_bus ()
	{
		RouteList rl = _session->new_audio_route (1, 2, nullptr, 1, "Key", PresentationInfo::AudioBus, PresentationInfo::max_order);
		EXPECT_EQ (rl.size (), 1u);
		std::shared_ptr<Route> b = rl.front ();
		b->input ()->disconnect (nullptr);
		b->input ()->audio (0)->connect ("system:capture_2");
		b->output ()->disconnect (nullptr);
		return b;
	}

	/* a send on `from` whose output feeds the insert's side-chain */
	std::shared_ptr<Send> send_to_sidechain (std::shared_ptr<Route> const& from, std::shared_ptr<PluginInsert> const& pi)
	{
		std::shared_ptr<Send> s (new Send (*_session, from->pannable (), from->mute_master ()));
		EXPECT_EQ (s->output ()->ensure_io (ChanCount (DataType::AUDIO, 1), false, nullptr), 0);
		EXPECT_EQ (from->add_processor (s, PostFader), 0);
		std::shared_ptr<IO> in = pi->sidechain_input ();
		EXPECT_TRUE (in);
		if (in) {
			EXPECT_EQ (s->output ()->audio (0)->connect (std::shared_ptr<Port> (in->audio (0))), 0);
		}
		return s;
	}
};

/* The side-chain pin hears the route's own channel until the insert has a
 * side-chain; then it hears the side-chain input only, which a send of another
 * route feeds (its level follows the send's gain), the route graph runs the key
 * first, and all of it comes back with the session. Taking the side-chain away
 * gives the pin the route's channel again. */
TEST_F (SideChainTest, ASendOfAnotherRouteFeedsTheSideChainPinAndSurvivesReload)
{
	std::shared_ptr<PluginInsert> drums = add_drums (_track);
	ASSERT_TRUE (drums);
	ASSERT_EQ (drums->sidechain_pins (), 1u);
	const float own = level (0);
	EXPECT_GT (own, 0.05f) << "without a side-chain the trigger hears the track";

	ASSERT_TRUE (_track->add_remove_sidechain (drums, true));
	ASSERT_TRUE (drums->sidechain ());
	ASSERT_TRUE (drums->sidechain_input ());
	EXPECT_EQ (drums->sidechain_input ()->n_ports (), ChanCount (DataType::AUDIO, 1));
	EXPECT_EQ (drums->internal_streams ().n_audio (), 2u);
	bool valid = false;
	EXPECT_EQ (drums->input_map (0).get (DataType::AUDIO, 0, &valid), 1u);
	EXPECT_TRUE (valid);
	EXPECT_LT (level (0), 1e-4f) << "the side-chain, fed by nothing, is silent";

	std::shared_ptr<Route> key = key_bus ();
	std::shared_ptr<Send> send = send_to_sidechain (key, drums);
	run_cycles (16);
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return key->feeds (_track); })) << "the key runs before the route it keys";
	EXPECT_FALSE (_track->feeds (key));
	const float keyed = level (0);
	EXPECT_GT (keyed, 1.5f * own) << "the louder key is heard, not the track";
	set (send->gain_control (), 0.5);
	const float half = level (0);
	EXPECT_NEAR (half, 0.5f * keyed, 0.03f * keyed);

	const ZELT::ID id = drums->id ();
	ASSERT_EQ (_session->save_state (), 0);
	const std::string path = _session->path ();
	_track.reset ();
	drums.reset ();
	send.reset ();
	key.reset ();
	std::shared_ptr<Route> t;
	std::shared_ptr<PluginInsert> loaded;
	ASSERT_NO_FATAL_FAILURE (reopen_with_insert (path, id, t, loaded));
	ASSERT_TRUE (loaded->sidechain_input ());
	EXPECT_EQ (loaded->sidechain_input ()->n_ports (), ChanCount (DataType::AUDIO, 1));
	EXPECT_TRUE (loaded->sidechain_input ()->connected ());
	std::shared_ptr<Route> k = _session->route_by_name ("Key");
	ASSERT_TRUE (k);
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return k->feeds (t); }));
	EXPECT_NEAR (level (0), half, 0.03f * keyed) << "the keyed level comes back with the session";

	ASSERT_TRUE (t->add_remove_sidechain (loaded, false));
	EXPECT_FALSE (loaded->sidechain ());
	EXPECT_EQ (loaded->internal_streams ().n_audio (), 1u);
	EXPECT_NEAR (level (0), own, 0.03f * own) << "the trigger hears the track again";
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return !k->feeds (t); }));
}

/* Ports added to and removed from the side-chain input resize what the insert
 * takes in; maps may name side-chain channels only while they exist; a
 * processor that is no plug-in insert, or not the route's, is refused. */
TEST_F (SideChainTest, PortsAndMapsFollowTheSideChain)
{
	std::shared_ptr<PluginInsert> drums = add_drums (_track);
	ASSERT_TRUE (drums);
	ChanMapping to_sc;
	to_sc.set (DataType::AUDIO, 0, 2);
	EXPECT_FALSE (drums->set_input_map (0, to_sc)) << "no channel 2 without a side-chain";

	ASSERT_TRUE (_track->add_remove_sidechain (drums, true));
	EXPECT_TRUE (_track->add_remove_sidechain (drums, true)) << "asking twice changes nothing";
	EXPECT_EQ (drums->sidechain_input ()->n_ports ().n_audio (), 1u);
	ASSERT_EQ (drums->sidechain_input ()->add_port ("", nullptr, DataType::AUDIO), 0);
	run_cycles (4);
	EXPECT_EQ (drums->internal_streams ().n_audio (), 3u);
	EXPECT_TRUE (drums->set_input_map (0, to_sc)) << "the second side-chain port";

	/* the second port fed, the first not: the pin hears the second */
	std::shared_ptr<Route> key = key_bus ();
	std::shared_ptr<Send> s (new Send (*_session, key->pannable (), key->mute_master ()));
	ASSERT_EQ (s->output ()->ensure_io (ChanCount (DataType::AUDIO, 1), false, nullptr), 0);
	ASSERT_EQ (key->add_processor (s, PostFader), 0);
	ASSERT_EQ (s->output ()->audio (0)->connect (std::shared_ptr<Port> (drums->sidechain_input ()->audio (1))), 0);
	EXPECT_GT (level (0), 0.1f);
	ChanMapping to_first;
	to_first.set (DataType::AUDIO, 0, 1);
	ASSERT_TRUE (drums->set_input_map (0, to_first));
	EXPECT_LT (level (0), 1e-4f);

	ASSERT_EQ (drums->sidechain_input ()->remove_port (drums->sidechain_input ()->audio (1), nullptr), 0);
	run_cycles (4);
	EXPECT_EQ (drums->internal_streams ().n_audio (), 2u);
	EXPECT_FALSE (drums->set_input_map (0, to_sc)) << "the port is gone";

	EXPECT_FALSE (_track->add_remove_sidechain (s, true)) << "a send is no plug-in insert";
	std::shared_ptr<PluginInsert> other = add_drums (key);
	ASSERT_TRUE (other);
	EXPECT_FALSE (_track->add_remove_sidechain (other, true)) << "not this route's";
	EXPECT_FALSE (other->sidechain ());
}

/* With "setup-sidechain" a new insert of a plug-in with side-chain pins comes
 * with its side-chain input, a port per pin and connected to nothing, so the
 * pin hears silence; without it the insert has none and the pin hears the
 * route. A plug-in without side-chain pins never gets one. */
TEST_F (SideChainTest, ANewInsertGetsItsSideChainWhenTheUserAsks)
{
	const bool was = Config->get_setup_sidechain ();
	for (bool setup : { false, true }) {
		Config->set_setup_sidechain (setup);
		std::shared_ptr<PluginInsert> drums = add_drums (_track);
		ASSERT_TRUE (drums);
		ASSERT_GT (drums->sidechain_pins (), 0u);
		EXPECT_EQ (drums->has_sidechain (), setup) << setup;
		if (setup) {
			ASSERT_TRUE (drums->sidechain_input ());
			EXPECT_EQ (drums->sidechain_input ()->n_ports ().n_audio (), drums->sidechain_pins ());
			for (uint32_t i = 0; i < drums->sidechain_input ()->n_ports ().n_audio (); ++i) {
				EXPECT_FALSE (drums->sidechain_input ()->audio (i)->connected ()) << i;
			}
		}
		/* the trigger pin on the route's tone: heard only without a side-chain */
		if (setup) {
			EXPECT_LT (level (0), 1e-4f);
		} else {
			EXPECT_GT (level (0), 0.1f);
		}
		std::shared_ptr<PluginInsert> eq = add_insert (_track, LV2, line_eq_uri (false));
		ASSERT_TRUE (eq);
		EXPECT_FALSE (eq->has_sidechain ()) << setup;
		ASSERT_EQ (_track->remove_processor (eq), 0);
		ASSERT_EQ (_track->remove_processor (drums), 0);
	}
	Config->set_setup_sidechain (was);
}

/* A second instrument added to a route is put to the set-up question of
 * replacing the first only while "ask-replace-instrument" is on; off, it goes in
 * beside the first without a question. (The drum box offers no choice of
 * outputs, so "ask-setup-instrument" adds no question of its own here.) */
TEST_F (SideChainTest, ASecondInstrumentAsksToReplaceTheFirstOnlyWhenTheUserWants)
{
	std::shared_ptr<PluginInsert> first = add_drums (_track);
	ASSERT_TRUE (first);
	ASSERT_EQ (_track->the_instrument (), first);
	PluginInfoPtr info = PluginManager::instance ().find_plugin (LV2, drums_uri);
	ASSERT_TRUE (info);
	const bool was_replace = Config->get_ask_replace_instrument ();
	const bool was_setup = Config->get_ask_setup_instrument ();
	int asked = -1;
	ZELT::ScopedConnection c;
	Route::PluginSetupOptions.connect_same_thread (c, [&] (std::shared_ptr<Route>, std::shared_ptr<PluginInsert>, int options) {
		asked = options;
		return 1; /* cancel: nothing is added */
	});
	struct Case {
		bool replace, setup;
		int options; /* -1: no question */
	} const cases[] = { { true, true, 1 }, { true, false, 1 }, { false, true, -1 }, { false, false, -1 } };
	for (Case const& k : cases) {
		Config->set_ask_replace_instrument (k.replace);
		Config->set_ask_setup_instrument (k.setup);
		asked = -1;
		PluginPtr p = info->load (*_session);
		ASSERT_TRUE (p);
		std::shared_ptr<PluginInsert> second (new PluginInsert (*_session, p));
		const int r = _track->add_processor (second, PreFader);
		EXPECT_EQ (asked, k.options) << k.replace << k.setup;
		if (k.options < 0) {
			EXPECT_EQ (r, 0);
			ProcessorList const pl = _track->processors ();
			EXPECT_NE (std::find (pl.begin (), pl.end (), first), pl.end ()) << "nothing replaced";
			EXPECT_NE (std::find (pl.begin (), pl.end (), second), pl.end ());
			ASSERT_EQ (_track->remove_processor (second), 0);
		} else {
			EXPECT_EQ (r, 1) << "cancelled";
		}
	}
	Config->set_ask_replace_instrument (was_replace);
	Config->set_ask_setup_instrument (was_setup);
}

/* A MIDI port of the side-chain input reaches a MIDI pin that the map puts on
 * it: notes from a MIDI input the route itself never hears play the drum box. */
TEST_F (SideChainTest, AMidiSideChainPortPlaysThePlugin)
{
	std::shared_ptr<PluginInsert> drums = add_drums (_track);
	ASSERT_TRUE (drums);
	ChanMapping kick;
	kick.set (DataType::AUDIO, 0, 0);
	ASSERT_TRUE (drums->set_output_map (0, kick));
	ASSERT_TRUE (_track->add_remove_sidechain (drums, true));
	ASSERT_EQ (drums->sidechain_input ()->add_port ("", nullptr, DataType::MIDI), 0);
	run_cycles (4);
	const uint32_t route_midi = drums->input_streams ().n_midi ();
	EXPECT_EQ (drums->internal_streams ().n_midi (), route_midi + 1);
	std::shared_ptr<Port> mp = drums->sidechain_input ()->ports ().port (DataType::MIDI, 0);
	ASSERT_TRUE (mp);
	ASSERT_EQ (mp->connect ("system:midi_capture_1"), 0);
	ChanMapping im = drums->input_map (0);
	im.set (DataType::MIDI, 0, route_midi);
	ASSERT_TRUE (drums->set_input_map (0, im)) << "the side-chain's MIDI channel follows the route's";
	EXPECT_LT (level (0), 1e-4f);

	const uint8_t on[3] = { 0x90, 36, 127 };
	_dummy->inject_midi (0, on, 3);
	EXPECT_GT (level (0), 0.2f) << "the kick, played from the side-chain";
	const uint8_t off[3] = { 0x80, 36, 0 };
	_dummy->inject_midi (0, off, 3);
	EXPECT_LT (level (0), 1e-4f);

	/* mapped away from the side-chain, the same note is not heard */
	ChanMapping none = drums->input_map (0);
	none.unset (DataType::MIDI, 0);
	ASSERT_TRUE (drums->set_input_map (0, none));
	_dummy->inject_midi (0, on, 3);
	EXPECT_LT (level (0), 1e-4f);
}

namespace {

class OwnedSideChainTest : public SideChainTest
{
protected:
	void SetUp () override
	{
		ZELT::EventLoop::set_event_loop_for_thread (&_loop);
		SideChainTest::SetUp ();
	}

	void TearDown () override
	{
		SideChainTest::TearDown ();
		_loop.run ();
		ZELT::EventLoop::set_event_loop_for_thread (nullptr);
	}

	static bool has (std::shared_ptr<Route> const& r, std::shared_ptr<Send> const& s)
	{
		ProcessorList const pl = r->processors ();
		return std::find (pl.begin (), pl.end (), s) != pl.end ();
	}

	VelmorTest::HandRunLoop _loop;
};

} // namespace

/* A send that goes with its last connection is only found by the butler: it is
 * taken out in the loop of the thread that made the session, which looks again
 * first (a send connected anew in the meantime stays). */
TEST_F (OwnedSideChainTest, ADisconnectedSendGoesInTheOwnersLoop)
{
	std::shared_ptr<PluginInsert> drums = add_drums (_track);
	ASSERT_TRUE (drums);
	ASSERT_TRUE (_track->add_remove_sidechain (drums, true));
	std::shared_ptr<Route> key = key_bus ();
	std::shared_ptr<Send> send = send_to_sidechain (key, drums);
	send->set_remove_on_disconnect (true);
	std::shared_ptr<Port> sc_port = drums->sidechain_input ()->audio (0);
	ASSERT_TRUE (sc_port);
	_loop.run ();
	ASSERT_EQ (_loop.queued (), 0u);

	/* cut and connected again before the loop runs: it stays */
	send->output ()->disconnect (nullptr);
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _loop.queued () > 0; })) << "the butler finds the send";
	EXPECT_TRUE (_loop.all_from_other_threads ());
	EXPECT_TRUE (has (key, send)) << "nothing is removed off the owner's thread";
	ASSERT_EQ (send->output ()->audio (0)->connect (sc_port), 0);
	_loop.run ();
	EXPECT_TRUE (has (key, send)) << "a send connected again is kept";

	/* cut for good: it goes when the loop runs */
	send->output ()->disconnect (nullptr);
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _loop.queued () > 0; }));
	run_cycles (8);
	EXPECT_TRUE (has (key, send));
	_loop.run ();
	EXPECT_FALSE (has (key, send)) << "the disconnected send goes";
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return !key->feeds (_track); }));
}

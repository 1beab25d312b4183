/*
 * Exercises mixer scenes by storing control values in numbered session slots, moving the controls
 * away, recalling the slot and reading the controls back. One table of settings drives most of it:
 * each entry finds a control and carries two values, one put writes into the mixer and expect
 * checks afterwards. The fixture supplies the track, plug-in insert, bus and VCA those entries
 * reach, and counts the scene change signals. The order is store, move, recall, since a recall
 * over unmoved controls would prove nothing.
 */
#include "plugin_fixture.h"

#include "velmor/mixer/mixer_scene.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"

using namespace VELMOR;

/* Mixer scenes over routes with their console strips, a hosted plug-in, a bus send
 * and a VCA. */
class MixerSceneTest : public PluginEngineTest
{
protected:
	void SetUp () override
	{
		PluginEngineTest::SetUp ();
		_session->add_praxel_busses (2);
		_eq = add_insert (_track, LV2, line_eq_uri (false));
		ASSERT_TRUE (_eq);
		VCAList vl = _session->vca_manager ().create_vca (1);
		ASSERT_EQ (vl.size (), 1u);
		_vca = vl.front ();
		// Connected last, so the count covers only what happens after the set-up. The handler
		// captures this fixture, which is why TearDown drops the connection first.
		MixerScene::Change.connect_same_thread (_changes, [this] () { ++_changed; });
	}

	// The test's own references to the insert and VCA go before the base class takes its turn at
	// tearing down.
	void TearDown () override
	{
		_changes.drop_connections ();
		_eq.reset ();
		_vca.reset ();
		PluginEngineTest::TearDown ();
	}

	/* the settings a scene keeps, each with two values to move between */
	struct Setting {
		const char* what;
		// A lookup instead of a kept pointer, so each use gets the control that is current at that
		// moment.
		std::function<std::shared_ptr<AutomationControl> ()> control;
		// By convention a is the value in the stored scene and b the one moved to afterwards; they
		// must differ, or a recall could not be seen.
		double a, b;
	};
	std::vector<Setting> settings ()
	{
		// Local copies let the lambdas share ownership without capturing the fixture, so a
		// returned vector keeps the track, insert and VCA alive until it is destroyed.
		std::shared_ptr<AudioTrack> t = _track;
		std::shared_ptr<PluginInsert> eq = _eq;
		std::shared_ptr<VCA> v = _vca;
		const uint32_t band = port (eq, "band5");
		return {
			{ "fader", [t] () { return t->gain_control (); }, 0.5, 1.0 },
			{ "trim", [t] () { return t->trim_control (); }, 2.0, 1.0 },
			{ "mute", [t] () { return t->mute_control (); }, 1.0, 0.0 },
			{ "pan", [t] () { return t->pan_azimuth_control (); }, 0.2, 0.5 },
			{ "strip EQ band gain", [t] () { return t->strip_control (2, 1); }, 0.8, 0.3 },
			{ "strip compressor threshold", [t] () { return t->strip_control (16, 0); }, -30.0, -10.0 },
			{ "plug-in parameter", [eq, band] () { return eq->plugin_control (band); }, 4.5, -2.0 },
			{ "bus send level", [t] () { return t->send_level_control (1, 0); }, 0.25, 1.0 },
			{ "bus send on", [t] () { return t->send_enable_control (1); }, 1.0, 0.0 },
			{ "master assign", [t] () { return t->master_send_enable_control (); }, 0.0, 1.0 },
			{ "VCA fader", [v] () { return std::static_pointer_cast<AutomationControl> (v->gain_control ()); }, 0.7, 1.0 },
		};
	}

	// Writes a when first is true, otherwise b. A missing control ends this function only; the
	// calling test carries on with the failure recorded.
	static void put (std::vector<Setting> const& sv, bool first)
	{
		for (auto const& s : sv) {
			std::shared_ptr<AutomationControl> c = s.control ();
			ASSERT_TRUE (c) << s.what;
			c->set_value (first ? s.a : s.b, ZELT::Controllable::NoGroup);
		}
	}

	static void expect (std::vector<Setting> const& sv, bool first)
	{
		for (auto const& s : sv) {
			std::shared_ptr<AutomationControl> c = s.control ();
			ASSERT_TRUE (c) << s.what;
			// The tolerance absorbs rounding: 0.7 held as a float, for instance, is off by about
			// 1e-8.
			EXPECT_NEAR (c->get_value (), first ? s.a : s.b, 1e-6) << s.what;
		}
	}

	std::shared_ptr<PluginInsert> _eq;
	std::shared_ptr<VCA> _vca;
	ZELT::ScopedConnectionList _changes;
	int _changed = 0;
};

/* A stored scene puts every mixer setting back, and leaves solo and record alone. */
TEST_F (MixerSceneTest, RecallPutsTheStoredSettingsBack)
{
	const std::vector<Setting> sv = settings ();
	// A slot never stored yields a null scene, and applying it reports false.
	EXPECT_FALSE (_session->nth_mixer_scene (0));
	EXPECT_FALSE (_session->apply_nth_mixer_scene (0));
	put (sv, true);
	ASSERT_TRUE (_session->store_nth_mixer_scene (3));
	std::shared_ptr<MixerScene> s = _session->nth_mixer_scene (3);
	ASSERT_TRUE (s);
	EXPECT_FALSE (s->empty ());
	EXPECT_EQ (_session->last_touched_mixer_scene_idx (), 3u);
	EXPECT_GT (_changed, 0);
	/* slots 12 and beyond do not exist */
	EXPECT_FALSE (_session->store_nth_mixer_scene (12));
	EXPECT_FALSE (_session->nth_mixer_scene (12, true));

	put (sv, false);
	// Solo and record are switched on after the store, so finding them still at 1 below shows the
	// recall did not write them.
	_track->solo_control ()->set_value (1, ZELT::Controllable::NoGroup);
	_track->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);
	// Storing has already raised the counter, so the recall is measured from here.
	const int before = _changed;
	ASSERT_TRUE (_session->apply_nth_mixer_scene (3));
	EXPECT_GT (_changed, before);
	expect (sv, true);
	EXPECT_EQ (_track->solo_control ()->get_value (), 1.0);
	EXPECT_EQ (_track->rec_enable_control ()->get_value (), 1.0);

	/* and it is heard: the recalled mute and master assignment silence the track */
	_track->solo_control ()->set_value (0, ZELT::Controllable::NoGroup);
	EXPECT_LT (settled_peak (0), 1e-6f);

	/* cleared, the scene holds nothing and recalls nothing */
	s->clear ();
	EXPECT_TRUE (s->empty ());
	put (sv, false);
	// The controls stand at b here, so a refused recall that still wrote something would show up
	// as a values.
	EXPECT_FALSE (_session->apply_nth_mixer_scene (3));
	expect (sv, false);
}

/* Recalled for some routes only, the others keep what they have; a scene of a strip
 * in the other style brings its style back first, then its values. */
TEST_F (MixerSceneTest, RecallForSomeRoutesAndAcrossAStyleSwap)
{
	std::shared_ptr<Route> bus = input_bus ("Bus");
	_track->gain_control ()->set_value (0.5, ZELT::Controllable::NoGroup);
	bus->gain_control ()->set_value (0.5, ZELT::Controllable::NoGroup);
	_track->strip_control (2, 1)->set_value (0.8, ZELT::Controllable::NoGroup);
	ASSERT_TRUE (_session->store_nth_mixer_scene (0));

	_track->gain_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
	bus->gain_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
	RouteList only;
	only.push_back (bus);
	// Both gains were stored at 0.5 and moved to 1.0; with only the bus listed, it returns to 0.5
	// while the track stays at 1.0.
	ASSERT_TRUE (_session->apply_nth_mixer_scene (0, only));
	EXPECT_EQ (bus->gain_control ()->get_value (), 0.5);
	EXPECT_EQ (_track->gain_control ()->get_value (), 1.0);

	/* the other EQ style, with another gain */
	_track->eq_type_control ()->set_value (1, ZELT::Controllable::NoGroup);
	// Confirms that the style change really replaced the plug-in, since the check for 9399 after
	// the recall would otherwise mean little.
	ASSERT_EQ (_track->channel_strip ()->insert (Processor::Equalizer)->plugin ()->unique_id (), "9398");
	_track->strip_control (2, 1)->set_value (0.2, ZELT::Controllable::NoGroup);
	ASSERT_TRUE (_session->apply_nth_mixer_scene (0));
	EXPECT_EQ (_track->eq_type_control ()->get_value (), 0.0);
	EXPECT_EQ (_track->channel_strip ()->insert (Processor::Equalizer)->plugin ()->unique_id (), "9399");
	// The band gain went from 0.8 to 0.2 and back; the control is looked up afresh because the
	// plug-in behind it has changed.
	EXPECT_NEAR (_track->strip_control (2, 1)->get_value (), 0.8, 1e-6);
	EXPECT_EQ (_track->gain_control ()->get_value (), 0.5);
}

/* Scenes, their names and what they hold come back with the session. */
TEST_F (MixerSceneTest, ScenesSurviveSaveAndReload)
{
	/* the settings hold the routes: they go before the session does */
	put (settings (), true);
	ASSERT_TRUE (_session->store_nth_mixer_scene (0));
	_session->nth_mixer_scene (0)->set_name ("Verse");
	ASSERT_TRUE (_session->store_nth_mixer_scene (11));
	_session->nth_mixer_scene (11)->set_name ("Chorus");
	// Clearing after naming leaves a scene with a name but no contents, which must also survive
	// the reload.
	_session->nth_mixer_scene (11)->clear ();
	ASSERT_EQ (_session->save_state (), 0);
	const std::string path = _session->path ();
	const ZELT::ID track_id = _track->id ();
	const ZELT::ID eq_id = _eq->id ();
	const ZELT::ID vca_id = _vca->id ();
	const uint32_t band = port (_eq, "band5");
	_track.reset ();
	_eq.reset ();
	_vca.reset ();
	// Destroyed on its own line: a single reset with a new Session would construct the second
	// while the first was still alive.
	_session.reset ();

	_session.reset (new Session (*_engine, path, "plugins"));
	_track = std::dynamic_pointer_cast<AudioTrack> (_session->route_by_id (track_id));
	ASSERT_TRUE (_track);
	_eq = std::dynamic_pointer_cast<PluginInsert> (_track->processor_by_id (eq_id));
	ASSERT_TRUE (_eq);
	// Without a matching id the pointer stays null from the reset above, and the assertion after
	// the loop catches it.
	for (auto const& v : _session->vca_manager ().vcas ()) {
		if (v->id () == vca_id) _vca = v;
	}
	ASSERT_TRUE (_vca);
	std::shared_ptr<MixerScene> s = _session->nth_mixer_scene (0);
	ASSERT_TRUE (s);
	EXPECT_EQ (s->name (), "Verse");
	ASSERT_TRUE (_session->nth_mixer_scene (11));
	EXPECT_EQ (_session->nth_mixer_scene (11)->name (), "Chorus");
	EXPECT_TRUE (_session->nth_mixer_scene (11)->empty ());
	// A slot never stored comes back null, unlike the cleared slot 11, which comes back as an
	// empty scene.
	EXPECT_FALSE (_session->nth_mixer_scene (5));

	const std::vector<Setting> loaded = settings ();
	// The session was saved with the a values in place, so they are moved to b before the recall
	// is tested.
	put (loaded, false);
	ASSERT_TRUE (_session->apply_nth_mixer_scene (0));
	expect (loaded, true);
	EXPECT_NEAR (_eq->plugin_control (band)->get_value (), 4.5, 1e-6);
}

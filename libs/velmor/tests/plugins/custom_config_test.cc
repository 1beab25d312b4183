#include <cmath>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "plugin_fixture.h"

using namespace VELMOR;

/* An insert configured by hand: the instance count, output count and pins that
 * people give it are what the route runs, and what the session saves and opens
 * again. The line's mono EQ is trimmed by 12 dB, so every channel an instance
 * writes is 12 dB down and every channel passed around it is not. */
class CustomConfigTest : public PluginEngineTest
{
protected:
	void SetUp () override
	{
		PluginEngineTest::SetUp ();
		/* the right side hears a quieter tone of its own */
		_dummy->set_generator (1, DummyBackend::SineWave, 1000.f, 0.125f);
		_track->gain_control ()->set_value (0, ZELT::Controllable::NoGroup);
		RouteList rl = _session->new_audio_route (2, 2, nullptr, 1, "Stereo", PresentationInfo::AudioBus, PresentationInfo::max_order);
		ASSERT_EQ (rl.size (), 1u);
		_bus = rl.front ();
		_bus->input ()->disconnect (nullptr);
		_bus->input ()->audio (0)->connect ("system:capture_1");
		_bus->input ()->audio (1)->connect ("system:capture_2");
		_dry_left = level (0);
		_dry_right = level (1);
		ASSERT_GT (_dry_left, 0.1f);
		ASSERT_GT (_dry_right, 0.05f);
		ASSERT_GT (_dry_left, 1.5f * _dry_right);
	}

	void TearDown () override
	{
		_bus.reset ();
		PluginEngineTest::TearDown ();
	}

	std::shared_ptr<PluginInsert> trimmed_eq ()
	{
		std::shared_ptr<PluginInsert> eq = add_insert (_bus, LV2, line_eq_uri (false));
		if (eq) {
			set (eq->plugin_control (port (eq, "trim")), -12.0);
		}
		return eq;
	}

	/* the change of each master channel against the dry signal of its side, in dB */
	void expect_levels (float left_db, float right_db, const char* what)
	{
		EXPECT_NEAR (db (level (0)) - db (_dry_left), left_db, 0.5f) << what << ": left";
		EXPECT_NEAR (db (level (1)) - db (_dry_right), right_db, 0.5f) << what << ": right";
	}

	static ChanCount audio (uint32_t n) { return ChanCount (DataType::AUDIO, n); }

	std::shared_ptr<Route> _bus;
	float _dry_left = 0;
	float _dry_right = 0;
};

/* Instances and outputs as set: one instance leaves the right side to pass by it,
 * two process both sides, a third one without channels of its own changes nothing
 * heard, and more outputs than the plug-ins write are fed from the inputs. */
TEST_F (CustomConfigTest, InstanceAndOutputCountsAreWhatTheRouteRuns)
{
	std::shared_ptr<PluginInsert> eq = trimmed_eq ();
	ASSERT_TRUE (eq);
	ASSERT_EQ (eq->get_count (), 2u);
	expect_levels (-12.f, -12.f, "automatic, one instance per side");

	struct Case {
		uint32_t count;
		uint32_t outs;
		float left_db, right_db;
		const char* what;
	} cases[] = {
		{ 1, 2, -12.f, 0.f, "one instance, the right side passes by" },
		{ 2, 2, -12.f, -12.f, "two instances" },
		{ 3, 2, -12.f, -12.f, "a third instance with no channel of its own" },
		{ 1, 1, -12.f, -12.f, "one instance and one output: the master pans it to both sides" },
	};
	for (auto const& c : cases) {
		ASSERT_TRUE (_bus->customize_plugin_insert (eq, c.count, audio (c.outs), eq->natural_input_streams ())) << c.what;
		EXPECT_TRUE (eq->custom_cfg ()) << c.what;
		EXPECT_EQ (eq->get_count (), c.count) << c.what;
		EXPECT_EQ (eq->output_streams (), audio (c.outs)) << c.what;
		EXPECT_EQ (eq->input_streams (), audio (2)) << c.what;
		if (c.outs == 1) {
			/* the left side, processed, is all there is: both sides carry it */
			const float l = level (0);
			EXPECT_NEAR (db (l) - db (_dry_left), -12.f - 3.f, 3.5f) << c.what;
			EXPECT_NEAR (db (level (1)), db (l), 0.5f) << c.what;
		} else {
			expect_levels (c.left_db, c.right_db, c.what);
		}
	}
	/* back to automatic: one instance per side again */
	ASSERT_TRUE (_bus->reset_plugin_insert (eq));
	EXPECT_FALSE (eq->custom_cfg ());
	EXPECT_EQ (eq->get_count (), 2u);
	expect_levels (-12.f, -12.f, "reset");
}

/* The pins of one instance are the plug-in's own: a count it cannot take is refused
 * and leaves the insert as it was; no pin count (or its own) is taken. */
TEST_F (CustomConfigTest, PinCountsThePluginCannotTakeAreRefused)
{
	std::shared_ptr<PluginInsert> eq = trimmed_eq ();
	ASSERT_TRUE (eq);
	ASSERT_TRUE (_bus->customize_plugin_insert (eq, 1, audio (2), ChanCount ()));
	EXPECT_EQ (eq->get_count (), 1u);
	expect_levels (-12.f, 0.f, "no pin count given");

	ChanCount with_midi = audio (1);
	with_midi.set_midi (1);
	ChanCount const refused[] = { audio (2), audio (3), with_midi };
	for (auto const& pins : refused) {
		EXPECT_FALSE (_bus->customize_plugin_insert (eq, 2, audio (2), pins)) << pins.n_audio () << " audio, " << pins.n_midi () << " MIDI pins";
		EXPECT_TRUE (eq->custom_cfg ());
		EXPECT_EQ (eq->get_count (), 1u) << "the refused instance count was kept";
		EXPECT_EQ (eq->natural_input_streams (), audio (1));
		EXPECT_EQ (eq->output_streams (), audio (2));
	}
	expect_levels (-12.f, 0.f, "after the refusals");

	/* a refusal from automatic configuration stays automatic */
	ASSERT_TRUE (_bus->reset_plugin_insert (eq));
	EXPECT_FALSE (_bus->customize_plugin_insert (eq, 1, audio (2), audio (2)));
	EXPECT_FALSE (eq->custom_cfg ());
	EXPECT_EQ (eq->get_count (), 2u);
	expect_levels (-12.f, -12.f, "refused from automatic");
}

/* Pin maps people drew stay when they change the instance count: the instances
 * that were there keep theirs, a new one starts on its own channels. */
TEST_F (CustomConfigTest, DrawnMapsSurviveAChangeOfInstanceCount)
{
	std::shared_ptr<PluginInsert> eq = trimmed_eq ();
	ASSERT_TRUE (eq);
	ASSERT_TRUE (_bus->customize_plugin_insert (eq, 2, audio (2), eq->natural_input_streams ()));
	/* the second instance hears the left side too: the right carries the left, trimmed */
	ChanMapping left;
	left.set (DataType::AUDIO, 0, 0);
	ASSERT_TRUE (eq->set_input_map (1, left));
	const float want = db (_dry_left) - 12.f;
	EXPECT_NEAR (db (level (1)), want, 0.5f) << "as drawn";

	ASSERT_TRUE (_bus->customize_plugin_insert (eq, 3, audio (2), eq->natural_input_streams ()));
	EXPECT_EQ (eq->get_count (), 3u);
	EXPECT_EQ (eq->input_map (1), left) << "the drawn map of the second instance";
	EXPECT_NEAR (db (level (1)), want, 0.5f) << "with a third instance";
	EXPECT_NEAR (db (level (0)), want, 0.5f);

	/* one fewer: the two left keep theirs */
	ASSERT_TRUE (_bus->customize_plugin_insert (eq, 2, audio (2), eq->natural_input_streams ()));
	EXPECT_EQ (eq->input_map (1), left);
	EXPECT_NEAR (db (level (1)), want, 0.5f) << "back to two";
}

/* A pass-through map feeds outputs (its keys) from inputs (its values): each side
 * is checked against its own channel count, when people draw it and whenever the
 * insert is configured again. */
TEST_F (CustomConfigTest, PassThroughMapsAreCheckedAgainstTheirOwnSides)
{
	std::shared_ptr<PluginInsert> eq = trimmed_eq ();
	ASSERT_TRUE (eq);

	/* two inputs, one output that the plug-in leaves alone: it carries the right input */
	ASSERT_TRUE (_bus->customize_plugin_insert (eq, 1, audio (1), eq->natural_input_streams ()));
	/* as the insert comes: the trimmed left side (the master pans it to both) */
	const float trimmed_left = level (0);
	ASSERT_TRUE (eq->set_output_map (0, ChanMapping ()));
	ChanMapping right;
	right.set (DataType::AUDIO, 0, 1);
	ASSERT_TRUE (eq->set_thru_map (right));
	const float drawn = level (0);
	const float want = db (trimmed_left) + 12.f + db (_dry_right) - db (_dry_left);
	EXPECT_NEAR (db (drawn), want, 0.5f) << "the untrimmed right side";
	EXPECT_NEAR (db (level (1)), db (drawn), 0.5f);

	struct Refused {
		uint32_t out, in;
		const char* what;
	} const refused[] = {
		{ 1, 0, "an output the insert does not have" },
		{ 0, 2, "an input the insert does not have" },
	};
	for (auto const& r : refused) {
		ChanMapping m;
		m.set (DataType::AUDIO, r.out, r.in);
		EXPECT_FALSE (eq->set_thru_map (m)) << r.what;
		EXPECT_EQ (eq->thru_map (), right) << r.what;
	}

	/* configured again in the same shape: what was drawn stays and is heard */
	ASSERT_TRUE (_bus->customize_plugin_insert (eq, 1, audio (1), eq->natural_input_streams ()));
	EXPECT_EQ (eq->thru_map (), right) << "an input beyond the output count is no reason to drop it";
	EXPECT_EQ (eq->output_map (0), ChanMapping ());
	EXPECT_NEAR (db (level (0)), db (drawn), 0.5f);

	/* three outputs, the third fed from the right input; cut to two outputs, the
	 * map naming the third is not kept */
	ASSERT_TRUE (_bus->customize_plugin_insert (eq, 1, audio (3), eq->natural_input_streams ()));
	ChanMapping to_third;
	to_third.set (DataType::AUDIO, 1, 1);
	to_third.set (DataType::AUDIO, 2, 1);
	ASSERT_TRUE (eq->set_thru_map (to_third));
	ASSERT_TRUE (_bus->customize_plugin_insert (eq, 1, audio (2), eq->natural_input_streams ()));
	ChanMapping const kept = eq->thru_map ();
	bool valid = true;
	kept.get (DataType::AUDIO, 2, &valid);
	EXPECT_FALSE (valid) << "a pass-through to an output that is gone";
	for (auto const& tm : kept.mappings ()) {
		for (auto const& e : tm.second) {
			EXPECT_LT (e.first, 2u);
			EXPECT_LT (e.second, 2u);
		}
	}
	expect_levels (-12.f, 0.f, "two outputs");
}

/* A drawn map reaches the route as a pin-map change (and marks the session
 * changed); other changes of the route are not announced as one, and an insert
 * taken off the route no longer speaks for it. */
TEST_F (CustomConfigTest, DrawnMapsAreAnnouncedAsPinMapChanges)
{
	std::vector<RouteProcessorChange> seen;
	ZELT::ScopedConnectionList c;
	_bus->processors_changed.connect_same_thread (c, [&seen] (RouteProcessorChange rc) { seen.push_back (rc); });

	std::shared_ptr<PluginInsert> eq = trimmed_eq ();
	ASSERT_TRUE (eq);
	ASSERT_FALSE (seen.empty ());
	for (auto const& rc : seen) {
		EXPECT_NE (rc.type, RouteProcessorChange::PinMapChange) << "adding a plug-in changes the list";
	}

	ChanMapping left;
	left.set (DataType::AUDIO, 0, 0);
	ChanMapping right;
	right.set (DataType::AUDIO, 0, 1);
	struct Case {
		std::function<bool ()> change;
		const char* what;
	} const cases[] = {
		{ [&] () { return eq->set_input_map (1, left); }, "an input map" },
		{ [&] () { return eq->set_output_map (1, right); }, "an output map" },
		{ [&] () { return eq->set_thru_map (ChanMapping ()); }, "a pass-through map" },
		{ [&] () { return eq->reset_map (true); }, "the maps reset" },
	};
	for (auto const& k : cases) {
		seen.clear ();
		_session->set_clean ();
		ASSERT_TRUE (k.change ()) << k.what;
		ASSERT_EQ (seen.size (), 1u) << k.what;
		EXPECT_EQ (seen[0].type, RouteProcessorChange::PinMapChange) << k.what;
		EXPECT_FALSE (seen[0].meter_visibly_changed) << k.what;
		EXPECT_TRUE (_session->dirty ()) << k.what;
	}

	/* a refused map changes nothing */
	seen.clear ();
	ChanMapping beyond;
	beyond.set (DataType::AUDIO, 0, 7);
	EXPECT_FALSE (eq->set_input_map (0, beyond));
	EXPECT_TRUE (seen.empty ());

	ASSERT_EQ (_bus->remove_processor (eq), 0);
	seen.clear ();
	eq->set_input_map (0, left);
	EXPECT_TRUE (seen.empty ()) << "an insert no longer on the route";
}

/* The custom shape, drawn maps included, is saved with the session and is what the
 * opened session runs. */
TEST_F (CustomConfigTest, CustomShapeIsSavedAndOpenedAgain)
{
	std::shared_ptr<PluginInsert> eq = trimmed_eq ();
	ASSERT_TRUE (eq);
	/* one instance on the left, three outputs, the third fed from the right input */
	ASSERT_TRUE (_bus->customize_plugin_insert (eq, 1, audio (3), eq->natural_input_streams ()));
	ChanMapping thru;
	thru.set (DataType::AUDIO, 1, 1);
	thru.set (DataType::AUDIO, 2, 1);
	ASSERT_TRUE (eq->set_thru_map (thru));
	expect_levels (-12.f, 0.f, "before saving");
	EXPECT_EQ (eq->output_streams (), audio (3));

	const ZELT::ID id = eq->id ();
	ASSERT_EQ (_session->save_state (), 0);
	const std::string path = _session->path ();
	eq.reset ();
	_bus.reset ();
	_track.reset ();
	_session.reset ();

	_session.reset (new Session (*_engine, path, "plugins"));
	_bus = _session->route_by_name ("Stereo");
	ASSERT_TRUE (_bus);
	std::shared_ptr<PluginInsert> loaded = std::dynamic_pointer_cast<PluginInsert> (_bus->processor_by_id (id));
	ASSERT_TRUE (loaded);
	EXPECT_TRUE (loaded->custom_cfg ());
	EXPECT_EQ (loaded->get_count (), 1u);
	EXPECT_EQ (loaded->custom_out (), audio (3));
	EXPECT_EQ (loaded->output_streams (), audio (3));
	EXPECT_EQ (loaded->thru_map (), thru);
	expect_levels (-12.f, 0.f, "opened again");
	{
		/* the opened route hears its insert's maps change as well */
		bool pin_map_change = false;
		ZELT::ScopedConnectionList c;
		_bus->processors_changed.connect_same_thread (c, [&] (RouteProcessorChange rc) { pin_map_change = rc.type == RouteProcessorChange::PinMapChange; });
		ASSERT_TRUE (loaded->set_thru_map (thru));
		EXPECT_TRUE (pin_map_change);
	}

	/* and it can be given back to automatic configuration */
	ASSERT_TRUE (_bus->reset_plugin_insert (loaded));
	EXPECT_EQ (loaded->get_count (), 2u);
	expect_levels (-12.f, -12.f, "reset after opening");
}

/* Instance counts changed again and again while the engine plays: every cycle runs
 * a whole configuration (the route holds its processing while the insert changes
 * its instances), and the signal comes out as the last one says. */
TEST_F (CustomConfigTest, ChangingTheShapeWhilePlayingLeavesItWhole)
{
	std::shared_ptr<PluginInsert> eq = trimmed_eq ();
	ASSERT_TRUE (eq);
	for (uint32_t round = 0; round < 40; ++round) {
		const uint32_t count = 1 + round % 3;
		ASSERT_TRUE (_bus->customize_plugin_insert (eq, count, audio (2), eq->natural_input_streams ())) << "round " << round;
		run_cycles (1);
		if (round % 4 == 3) {
			ASSERT_TRUE (_bus->reset_plugin_insert (eq)) << "round " << round;
			run_cycles (1);
		}
	}
	/* the last round: one instance */
	ASSERT_TRUE (_bus->customize_plugin_insert (eq, 1, audio (2), eq->natural_input_streams ()));
	expect_levels (-12.f, 0.f, "after the changes");
	ASSERT_TRUE (_bus->reset_plugin_insert (eq));
	expect_levels (-12.f, -12.f, "reset");
	/* an insert of another route is not this route's to reset */
	std::shared_ptr<PluginInsert> other = add_insert (_track, LV2, line_eq_uri (false));
	ASSERT_TRUE (other);
	EXPECT_FALSE (_bus->reset_plugin_insert (other));
	EXPECT_FALSE (_bus->customize_plugin_insert (other, 2, audio (2), other->natural_input_streams ()));
}

/* A MIDI output given by hand to an audio plug-in is the route's from there on
 * (for a later plug-in that takes MIDI), and taking it back removes it. */
TEST_F (CustomConfigTest, MidiOutputsSetByHandReachTheRestOfTheRoute)
{
	std::shared_ptr<PluginInsert> eq = trimmed_eq ();
	ASSERT_TRUE (eq);
	EXPECT_EQ (eq->output_streams ().n_midi (), 0u);
	auto next_input = [&] () {
		ProcessorList const l = _bus->processors ();
		auto i = std::find (l.begin (), l.end (), std::shared_ptr<Processor> (eq));
		return (i != l.end () && ++i != l.end ()) ? (*i)->input_streams () : ChanCount ();
	};

	ChanCount outs = audio (2);
	outs.set_midi (1);
	ASSERT_TRUE (_bus->customize_plugin_insert (eq, 1, outs, eq->natural_input_streams ()));
	EXPECT_EQ (eq->output_streams (), outs);
	EXPECT_EQ (next_input ().n_midi (), 1u) << "the processor after it takes the MIDI channel";
	expect_levels (-12.f, 0.f, "with a MIDI output");

	ASSERT_TRUE (_bus->customize_plugin_insert (eq, 1, audio (2), eq->natural_input_streams ()));
	EXPECT_EQ (eq->output_streams (), audio (2));
	EXPECT_EQ (next_input ().n_midi (), 0u);
	expect_levels (-12.f, 0.f, "without it again");
}

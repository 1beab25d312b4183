#include <fstream>

#include "plugin_fixture.h"

#include "zelt/file_utils.h"

#include "velmor/plugins/read_only_control.h"
#include "velmor/session/session_directory.h"

using namespace VELMOR;

/* A plug-in by another maker (a stand-in bundle built with the tests, with its own URI
 * base and data): a bell EQ that keeps a file of its own in its state. */
class PeerPluginTest : public PluginEngineTest
{
protected:
	static constexpr const char* uri = "urn:peer-audio:lv2:bell";

	/* writes an event once the queue has room again */
	bool run_until_writes (std::shared_ptr<PluginInsert> const& pi, uint8_t const* ev)
	{
		for (int i = 0; i < 200; ++i) {
			if (pi->write_immediate_event (3, ev)) {
				return true;
			}
			run_cycles (1);
		}
		return false;
	}
};

/* Its band changes the level at the band's frequency as its gain says, and leaves a
 * frequency far from it alone. */
TEST_F (PeerPluginTest, TheBandSetsTheLevelAtItsFrequency)
{
	const float dry = level (0);
	std::shared_ptr<PluginInsert> bell = add_insert (_track, LV2, uri);
	ASSERT_TRUE (bell);
	EXPECT_EQ (bell->plugin ()->name (), "Peer Bell EQ");
	EXPECT_NEAR (level (0), dry, dry * 0.02f);
	struct Case {
		double gain, freq;
		float db;   /* expected change at 1 kHz */
		float tol;
	};
	const Case cases[] = {
		{ 12, 1000, 12, 0.3f },
		{ -12, 1000, -12, 0.3f },
		{ 6, 1000, 6, 0.3f },
		{ 12, 8000, 0, 0.8f },
		{ 12, 125, 0, 0.8f },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (std::to_string (c.gain) + " dB at " + std::to_string (c.freq) + " Hz");
		set (bell->plugin_control (port (bell, "gain")), c.gain);
		set (bell->plugin_control (port (bell, "freq")), c.freq);
		EXPECT_NEAR (db (level (0)) - db (dry), c.db, c.tol);
	}
}

/* Its ports say what their values are: the gain in decibels (shown and
 * stepped as decibels, the value itself taken as decibels), the band's
 * frequency in hertz, the Q in no unit. */
TEST_F (PeerPluginTest, ControlsTakeTheUnitsOfTheirPorts)
{
	std::shared_ptr<PluginInsert> bell = add_insert (_track, LV2, uri);
	ASSERT_TRUE (bell);
	struct Case {
		const char* port;
		ParameterDescriptor::Unit unit;
		double value;
		const char* text;
	};
	const Case cases[] = {
		{ "gain", ParameterDescriptor::DB, -6, "-6.0 dB" },
		{ "gain", ParameterDescriptor::DB, 12, "12.0 dB" },
		{ "freq", ParameterDescriptor::HZ, 440, "440.00" },
		{ "q", ParameterDescriptor::NONE, 2, "2.00" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::string (c.port) + " at " + std::to_string (c.value));
		ParameterDescriptor d;
		ASSERT_EQ (0, bell->plugin ()->get_parameter_descriptor (port (bell, c.port), d));
		EXPECT_EQ (c.unit, d.unit);
		std::shared_ptr<AutomationControl> ctl = bell->plugin_control (port (bell, c.port));
		ASSERT_TRUE (ctl);
		EXPECT_EQ (c.unit, ctl->desc ().unit);
		set (ctl, c.value);
		EXPECT_NEAR (c.value, ctl->get_value (), 1e-6);
		EXPECT_EQ (c.text, ctl->get_user_string ());
	}
	/* a decibel control moves in hundredths and tenths of a decibel, not in
	 * parts of its range, and is not a gain fader */
	std::shared_ptr<AutomationControl> gain = bell->plugin_control (port (bell, "gain"));
	EXPECT_FLOAT_EQ (0.01f, gain->desc ().smallstep);
	EXPECT_FLOAT_EQ (0.1f, gain->desc ().largestep);
	EXPECT_FALSE (gain->flags () & ZELT::Controllable::GainLike);
}

/* Its values and its own state file come back with the session; the file lives in
 * the session's folder for the plug-in's state. */
TEST_F (PeerPluginTest, ItsStateFileSurvivesSaveAndReload)
{
	/* two files of the user's, of one name in two folders, that the plug-in refers to */
	const std::string samples = _dir + "/samples";
	for (auto const& s : { std::make_pair ("a", 11), std::make_pair ("b", 22) }) {
		ASSERT_TRUE (ZELT::make_directories (samples + "/" + s.first));
		std::ofstream (samples + "/" + s.first + "/sample.txt") << s.second << "\n";
	}
	setenv ("PEER_EQ_SAMPLES", samples.c_str (), 1);
	std::shared_ptr<PluginInsert> bell = add_insert (_track, LV2, uri);
	ASSERT_TRUE (bell);
	set (bell->plugin_control (port (bell, "gain")), -7.5);
	run_cycles (16);
	ASSERT_EQ (_session->save_state (), 0);
	const std::string path = _session->path ();
	const ZELT::ID id = bell->id ();
	const std::string file = ZELT::build_path (_session->plugins_state_dir (id), "memory.txt");
	std::ifstream f (file);
	unsigned long cycles = 0;
	ASSERT_TRUE (f >> cycles) << file;
	EXPECT_GT (cycles, 16u);
	EXPECT_TRUE (ZELT::path_is_within (ZELT::canonical_path (path), ZELT::canonical_path (file)));
	bell.reset ();
	_track.reset ();
	_session.reset ();
	/* the user's files are gone: the session has copies of its own, one for each */
	unsetenv ("PEER_EQ_SAMPLES");
	ZELT::remove_directory (samples);

	_session.reset (new Session (*_engine, path, "plugins"));
	std::shared_ptr<Route> t = _session->route_by_name ("Track");
	ASSERT_TRUE (t);
	std::shared_ptr<PluginInsert> loaded = std::dynamic_pointer_cast<PluginInsert> (t->processor_by_id (id));
	ASSERT_TRUE (loaded);
	EXPECT_NEAR (loaded->plugin_control (port (loaded, "gain"))->get_value (), -7.5, 1e-6);
	run_cycles (4);
	std::shared_ptr<ReadOnlyControl> restored = loaded->control_output (port (loaded, "restored"));
	ASSERT_TRUE (restored);
	EXPECT_EQ (restored->get_parameter (), (double) cycles);
	EXPECT_EQ (loaded->control_output (port (loaded, "sample_a"))->get_parameter (), 11.0);
	EXPECT_EQ (loaded->control_output (port (loaded, "sample_b"))->get_parameter (), 22.0);
}

/* Its factory preset (from its bundle's data) is offered among the presets and loads
 * its values, heard at once. */
TEST_F (PeerPluginTest, FactoryPresetLoads)
{
	const float dry = level (0);
	std::shared_ptr<PluginInsert> bell = add_insert (_track, LV2, uri);
	ASSERT_TRUE (bell);
	Plugin::PresetRecord const* p = bell->plugin ()->preset_by_label ("Presence Boost");
	ASSERT_TRUE (p);
	EXPECT_FALSE (p->user);
	EXPECT_EQ (p->uri, std::string (uri) + "#presence");
	ASSERT_TRUE (bell->load_preset (*p));
	EXPECT_NEAR (bell->plugin_control (port (bell, "gain"))->get_value (), 6.0, 1e-6);
	EXPECT_NEAR (bell->plugin_control (port (bell, "q"))->get_value (), 2.0, 1e-6);
	EXPECT_NEAR (db (level (0)) - db (dry), 6.f, 0.3f);
	EXPECT_EQ (bell->plugin ()->last_preset ().label, "Presence Boost");
}

/* What an instrument says of its pins: the port groups of its outputs with each
 * output's channel in its group, its side-chain input; a plug-in that says
 * nothing of groups has its pins paired in order. */
TEST_F (PeerPluginTest, PinsTellTheirPortGroups)
{
	std::shared_ptr<PluginInsert> drums = add_insert (_track, LV2, "urn:peer-audio:lv2:drums");
	ASSERT_TRUE (drums);
	std::shared_ptr<Plugin> p = drums->plugin ();
	ASSERT_EQ (p->output_streams ().n_audio (), 4u);
	struct Case {
		bool input;
		uint32_t pin;
		char const* name;
		char const* group;
		uint32_t channel;
		bool sidechain;
	} const cases[] = {
		{ false, 0, "Kick L", "Kick", 0, false },
		{ false, 1, "Kick R", "Kick", 1, false },
		{ false, 2, "Snare L", "Snare", 0, false },
		{ false, 3, "Snare R", "Snare", 1, false },
		{ true, 0, "Trigger", "In 1", 0, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.name);
		Plugin::IOPortDescription const d = p->describe_io_port (DataType::AUDIO, c.input, c.pin);
		EXPECT_EQ (d.name, c.name);
		if (!c.sidechain) {
			EXPECT_EQ (d.group_name, c.group);
			EXPECT_EQ (d.group_channel, c.channel);
		}
		EXPECT_EQ (d.is_sidechain, c.sidechain);
	}
	/* no groups: pairs in order */
	std::shared_ptr<PluginInsert> bell = add_insert (_track, LV2, uri);
	ASSERT_TRUE (bell);
	Plugin::IOPortDescription const o = bell->plugin ()->describe_io_port (DataType::AUDIO, false, 0);
	EXPECT_EQ (o.group_name, "Out 1");
	EXPECT_EQ (o.group_channel, 0u);
	EXPECT_FALSE (o.is_sidechain);
}

/* A note written into an instrument's insert from outside the route (the way
 * a plug-in window's keyboard plays it) is heard by the instrument at the
 * next cycle; its release stops it. A note sent while the insert is
 * bypassed is not kept for later. */
TEST_F (PeerPluginTest, ImmediateNotesReachTheInstrument)
{
	_dummy->set_generator (0, DummyBackend::Silence);
	std::shared_ptr<PluginInsert> drums = add_insert (_track, LV2, "urn:peer-audio:lv2:drums");
	ASSERT_TRUE (drums);
	EXPECT_TRUE (drums->has_midi_input ());
	EXPECT_LT (level (0), 1e-4f);
	uint8_t const on[3] = { 0x90, 36, 127 };
	uint8_t const off[3] = { 0x80, 36, 0 };
	ASSERT_TRUE (drums->write_immediate_event (3, on));
	EXPECT_GT (level (0), 0.1f) << "the kick plays";
	ASSERT_TRUE (drums->write_immediate_event (3, off));
	EXPECT_LT (level (0), 1e-4f);

	/* not MIDI, or too long: refused */
	uint8_t const junk[2] = { 0x12, 0x34 };
	EXPECT_FALSE (drums->write_immediate_event (2, junk));
	EXPECT_FALSE (drums->write_immediate_event (0, on));

	drums->deactivate ();
	run_cycles (16);
	ASSERT_TRUE (drums->write_immediate_event (3, on));
	run_cycles (16);
	drums->activate ();
	EXPECT_LT (level (0), 1e-4f) << "not heard after the bypass";

	/* a full queue refuses, and nothing is lost of what it took */
	int taken = 0;
	while (taken < 10000 && drums->write_immediate_event (3, on)) {
		++taken;
	}
	EXPECT_LT (taken, 10000);
	EXPECT_GT (taken, 100);
	EXPECT_GT (level (0), 0.1f);
	ASSERT_TRUE (run_until_writes (drums, off));
	EXPECT_LT (level (0), 1e-4f);
}

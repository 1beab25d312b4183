/*
 * Runs small Lua DSP scripts, held here as C++ strings, as plug-ins on an audio track and checks
 * them by the level that reaches the output. A script is usually written into the user's script
 * folder, listed by a refresh, and inserted under the unique id its description yields. The tests
 * then compare the level with the dry one measured before the insert, and read the slots a script
 * fills through Shared to see what happened inside its run. Session tests drop their pointers
 * before the session and find the plug-in again by its saved id. Others check refusals, failures
 * during a run, MIDI input and the choice of channel configuration.
 */
#include <atomic>
#include <fstream>
#include <unistd.h>

#include "plugin_fixture.h"

#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/plugins/lua_plugin_info.h"
#include "velmor/plugins/lua_proc.h"
#include "velmor/plugins/plugin_load_failure.h"
#include "velmor/plugins/unknown_processor.h"
#include "velmor/scripting/lua_scripting.h"
#include "velmor/scripting/script_hold.h"

using namespace VELMOR;

namespace {

/* a gain with one control, sharing its last peak with its display */
const std::string gain_script = "velmor { [\"type\"] = \"DSP\", name = \"Lua Gain\", author = \"Tests\" }\n"
                                "function dsp_params () return { { [\"type\"] = \"input\", name = \"Gain\", min = 0, max = 2, default = 1 } } end\n"
                                "function dsp_run (ins, outs, n)\n"
                                "  local g = CtrlPorts:get (1) local a, b = ins[1], outs[1] local pk = 0\n"
                                "  for i = 1, n do local v = a[i] * g b[i] = v if math.abs (v) > pk then pk = math.abs (v) end end\n"
                                "  Shared:set (1, pk) Shared:queue_draw ()\n"
                                "end\n"
                                "function render_inline (ctx, w, max_h) return { w, 20 } end\n";

// Collects what is sent to ZELT::error during its own lifetime: the constructor starts listening
// and the destructor stops. Where an object is declared therefore decides which messages a test
// counts.
struct Messages : public ZELT::Receiver {
	std::vector<std::string> errors;
	Messages () { listen_to (ZELT::error); }
	~Messages () override { hangup (); }
	void receive (ZELT::Transmitter::Channel, const char* m) override { errors.push_back (m); }
};

} // namespace

// Adds the one step these tests share to the plug-in fixture: turning script text into an insert
// on the fixture's track. The fixture supplies the session, the track and the level measurement.
class LuaProcTest : public PluginEngineTest
{
protected:
	/* the script saved in the user's script folder and found by the manager */
	std::shared_ptr<PluginInsert> add_script (std::string const& file, std::string const& text)
	{
		// The stream is a temporary, so it is closed and its text flushed at the end of this
		// statement. The refresh that follows then reads a complete file.
		std::ofstream (LuaScripting::user_script_dir () + "/" + file) << text;
		LuaScripting::instance ().refresh ();
		LuaProc::Description d;
		std::string why;
		// The id is computed from the text itself, not read back from the listing. The insert
		// below succeeds only if the refresh listed the script under that same id.
		EXPECT_TRUE (LuaProc::describe (text, d, why)) << why;
		return add_insert (_track, Lua, d.unique_id);
	}
};

// Takes one script through the whole path: its description, the range of its control, the effect
// of that control on the audio, and the values and redraw requests it hands to its display.
TEST_F (LuaProcTest, AGainScriptSetsTheTracksLevelAsItsControlSays)
{
	// Measured before the insert exists, as the reference for the products below. The lower bound
	// matters because with a silent input a script that did nothing would pass as well.
	const float dry = level (0);
	ASSERT_GT (dry, 0.1f);
	std::shared_ptr<PluginInsert> pi = add_script ("gain.lua", gain_script);
	ASSERT_TRUE (pi);
	std::shared_ptr<LuaProc> lp = std::dynamic_pointer_cast<LuaProc> (pi->plugin ());
	ASSERT_TRUE (lp);
	EXPECT_EQ (lp->name (), "Lua Gain");
	EXPECT_EQ (lp->type (), Lua);
	EXPECT_TRUE (lp->has_inline_display ());
	const uint32_t gain = port (pi, "Gain");
	ParameterDescriptor d;
	ASSERT_EQ (lp->get_parameter_descriptor (gain, d), 0);
	EXPECT_EQ (d.lower, 0.f);
	EXPECT_EQ (d.upper, 2.f);
	EXPECT_EQ (d.normal, 1.f);

	// Covers unity, attenuation, the upper end of the range and silence. With a dry level of 0.25,
	// a gain of 2 should read 0.5 and a gain of 0 nothing.
	for (double g : { 1.0, 0.5, 0.25, 2.0, 0.0 }) {
		set (pi->plugin_control (gain), g);
		const float got = level (0);
		EXPECT_NEAR (got, dry * g, 0.01f) << "gain " << g;
	}
	/* what the run hands its display: the draw it asks for is either still
	 * waiting or already told by the route's delivery of process notices,
	 * which can run between the cycle and this look */
	std::atomic<int> told { 0 };
	// Declared after the counter that the handler refers to, so it is destroyed first and the
	// signal is disconnected while the counter still exists.
	ZELT::ScopedConnection c;
	lp->QueueDraw.connect_same_thread (c, [&told] () { ++told; });
	set (pi->plugin_control (gain), 0.5);
	level (0);
	// Slots count from 1 in Lua and from 0 here, so this is the peak stored by Shared:set (1, pk).
	// A dry level of 0.25 at gain 0.5 gives 0.125.
	EXPECT_NEAR (lp->shared_value (0), 0.5f * 0.25f, 0.01f);
	EXPECT_TRUE (lp->take_queue_draw () || told.load () > 0);
	EXPECT_FALSE (lp->failed ());
}

// Lets each script run well first and then makes it fail by moving its control, so that a failure
// in mid-run is tested and not one at load.
TEST_F (LuaProcTest, AScriptThatFailsIsTakenOutWithAMessageAndTheAudioFlowsOn)
{
	const float dry = level (0);
	// Each run fragment is pasted at the start of dsp_run, ahead of the loop that halves the
	// signal. It does nothing while the control is at its default of 0, and misbehaves once the
	// control is above 0.5.
	struct {
		char const* what;
		char const* run;
	} const cases[] = {
		{ "an error", "if CtrlPorts:get (1) > 0.5 then error ('broken on purpose') end" },
		{ "a loop without end", "if CtrlPorts:get (1) > 0.5 then while true do end end" },
		{ "its memory used up", "if CtrlPorts:get (1) > 0.5 then local t = {} for i = 1, 1e9 do t[i] = { i } end end" },
		{ "a sample out of range", "if CtrlPorts:get (1) > 0.5 then outs[1][n + 1] = 0 end" },
		{ "a write to an input", "if CtrlPorts:get (1) > 0.5 then ins[1][1] = 0 end" },
		/* one call that backtracks without end, and work of far more than a cycle */
		{ "a pattern without end", "if CtrlPorts:get (1) > 0.5 then string.find (string.rep ('a', 40), string.rep ('a*', 20) .. 'b') end" },
		{ "more work than its cycle", "if CtrlPorts:get (1) > 0.5 then for i = 1, 500000 do CtrlPorts:get (1) end end" },
	};
	// The number goes into both the plug-in's name and its file name, so the cases don't overwrite
	// each other's script and a message can be matched to the case that caused it.
	int n = 0;
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		const std::string name = "Failing " + std::to_string (++n);
		const std::string script = "velmor { [\"type\"] = \"DSP\", name = \"" + name + "\" }\n"
		                           "function dsp_params () return { { [\"type\"] = \"input\", name = \"Fail\", min = 0, max = 1, default = 0 } } end\n"
		                           "function dsp_run (ins, outs, n)\n  " + c.run + "\n"
		                           "  for i = 1, n do outs[1][i] = ins[1][i] * 0.5 end\nend\n";
		std::shared_ptr<PluginInsert> pi = add_script ("failing" + std::to_string (n) + ".lua", script);
		ASSERT_TRUE (pi);
		std::shared_ptr<LuaProc> lp = std::dynamic_pointer_cast<LuaProc> (pi->plugin ());
		// The script halves the signal on purpose: half the dry level means it is running, the
		// full dry level means it was bypassed. With a script at unity gain the two could not be
		// told apart.
		EXPECT_NEAR (level (0), dry * 0.5f, 0.01f) << "it runs";
		// Starts listening only now, after the script has loaded and run, so that the count below
		// covers the failure alone.
		Messages m;
		set (pi->plugin_control (port (pi, "Fail")), 1.0);
		// The failure happens in the audio cycle, not in the call that sets the control, so the
		// test has to wait for it to show.
		ASSERT_TRUE (VelmorTest::wait_for ([&] { return lp->failed (); }, 5000));
		EXPECT_FALSE (lp->failure ().empty ());
		/* the input passes through: the level of the dry signal */
		EXPECT_NEAR (level (0), dry, 0.01f);
		/* told once, off the process thread */
		lp->take_queue_draw ();
		// A second call with no new failure in between: if the message were sent on every call,
		// the count below would be 2.
		lp->take_queue_draw ();
		ASSERT_EQ (m.errors.size (), 1u);
		EXPECT_NE (m.errors[0].find (name), std::string::npos) << m.errors[0];
		// Takes the failed insert out before the next round, whose expected levels assume a single
		// script on the track.
		_track->remove_processor (pi);
		run_cycles (8);
	}
}

// Deletes the script file between saving and loading, so that the text can only come from the
// session itself.
TEST_F (LuaProcTest, TheScriptComesBackWithTheSessionAlsoWhenItsFileIsGone)
{
	const float dry = level (0);
	std::shared_ptr<PluginInsert> pi = add_script ("kept.lua", gain_script);
	ASSERT_TRUE (pi);
	set (pi->plugin_control (port (pi, "Gain")), 0.25);
	EXPECT_NEAR (level (0), dry * 0.25f, 0.01f);
	// The id is copied out because the insert is released before the reload, and it is the key by
	// which the loaded one is found.
	const ZELT::ID id = pi->id ();
	ASSERT_EQ (_session->save_state (), 0);
	const std::string path = _session->path ();
	// The insert and the track belong to the session, so the test lets go of them before
	// destroying it.
	pi.reset ();
	_track.reset ();
	_session.reset ();
	unlink ((LuaScripting::user_script_dir () + "/kept.lua").c_str ());
	LuaScripting::instance ().refresh ();

	_session.reset (new Session (*_engine, path, "plugins"));
	std::shared_ptr<Route> track = _session->route_by_name ("Track");
	ASSERT_TRUE (track);
	std::shared_ptr<PluginInsert> loaded = std::dynamic_pointer_cast<PluginInsert> (track->processor_by_id (id));
	ASSERT_TRUE (loaded) << "the insert came back as something else";
	std::shared_ptr<LuaProc> lp = std::dynamic_pointer_cast<LuaProc> (loaded->plugin ());
	ASSERT_TRUE (lp);
	EXPECT_EQ (lp->script (), gain_script);
	// The script's own default is 1, so 0.25 shows that the saved value was restored.
	EXPECT_NEAR (loaded->plugin_control (port (loaded, "Gain"))->get_value (), 0.25, 1e-6);
	EXPECT_NEAR (level (0), dry * 0.25f, 0.01f);
}

/* A session read while scripts are held, whose Lua DSP script is not of
 * the script folders (it came with the session): the plug-in is kept as it
 * was saved, inactive, the signal passing through, and saved back the same;
 * let run, it is made in its place and works as saved. A text the user let
 * run before, or one of the script folders, is not held. */
TEST_F (LuaProcTest, AHeldSessionsScriptedPlugInStaysInactiveAndSavedUntilLetRun)
{
	const float dry = level (0);
	std::shared_ptr<PluginInsert> pi = add_script ("sent.lua", gain_script);
	ASSERT_TRUE (pi);
	set (pi->plugin_control (port (pi, "Gain")), 0.25);
	EXPECT_NEAR (level (0), dry * 0.25f, 0.01f);
	const ZELT::ID id = pi->id ();
	ASSERT_EQ (_session->save_state (), 0);
	const std::string path = _session->path ();
	const std::string state = path + "/plugins.praxel";
	// Cuts the text from the opening lua tag up to its closing tag out of the state file, or gives
	// an empty string if either is absent. The file is opened anew on each call, so a call after a
	// save sees the new state. Comparing raw text also catches changes that a comparison of values
	// would miss.
	auto saved_insert = [&] () {
		std::ifstream in (state);
		// The extra parentheses around the first iterator are needed: without them the line would
		// declare a function instead of a string.
		const std::string text ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char> ());
		const std::string::size_type a = text.find ("<lua");
		const std::string::size_type b = text.find ("</lua>");
		return a == std::string::npos || b == std::string::npos ? std::string () : text.substr (a, b - a);
	};
	const std::string before = saved_insert ();
	ASSERT_FALSE (before.empty ());
	// Closes the session and loads it again with scripts held, approving the texts for which the
	// given function returns true. The track pointer is set anew and is null if the track did not
	// load, hence the check after each call.
	auto reopen = [&] (std::function<bool (std::string const&)> approved) {
		pi.reset ();
		_track.reset ();
		_session.reset ();
		// The hold has to surround the constructor, because that is where the saved plug-ins are
		// made.
		ScriptHold::begin (approved);
		_session.reset (new Session (*_engine, path, "plugins"));
		ScriptHold::end ();
		_track = std::dynamic_pointer_cast<AudioTrack> (_session->route_by_name ("Track"));
	};

	/* the script is of the folders: it runs */
	reopen (nullptr);
	ASSERT_TRUE (_track);
	EXPECT_TRUE (_session->held_scripts ().empty ());
	EXPECT_TRUE (std::dynamic_pointer_cast<PluginInsert> (_track->processor_by_id (id)));

	/* gone from the folders (a session from someone else): held */
	unlink ((LuaScripting::user_script_dir () + "/sent.lua").c_str ());
	LuaScripting::instance ().refresh ();
	reopen (nullptr);
	ASSERT_TRUE (_track);
	std::shared_ptr<UnknownProcessor> u = std::dynamic_pointer_cast<UnknownProcessor> (_track->processor_by_id (id));
	ASSERT_TRUE (u) << "the plug-in was made";
	EXPECT_TRUE (u->holds_script ());
	EXPECT_FALSE (u->active ());
	const auto held = _session->held_scripts ();
	ASSERT_EQ (held.size (), 1u);
	EXPECT_EQ (held[0].kind, HeldScript::DSPPlugin);
	EXPECT_EQ (held[0].where, "Track");
	EXPECT_EQ (held[0].text, gain_script);
	// Had the script run, its saved gain of 0.25 would show as a quarter of this level.
	EXPECT_NEAR (level (0), dry, 0.01f) << "the held plug-in ran";
	ASSERT_EQ (_session->save_state (), 0);
	EXPECT_EQ (saved_insert (), before) << "not saved back as it came";

	/* let run: in its place, as saved */
	_session->run_held_scripts ();
	EXPECT_TRUE (_session->held_scripts ().empty ());
	std::shared_ptr<PluginInsert> made = std::dynamic_pointer_cast<PluginInsert> (_track->processor_by_id (id));
	ASSERT_TRUE (made);
	EXPECT_TRUE (made->active ());
	EXPECT_TRUE (std::dynamic_pointer_cast<LuaProc> (made->plugin ()));
	EXPECT_NEAR (made->plugin_control (port (made, "Gain"))->get_value (), 0.25, 1e-6);
	EXPECT_NEAR (level (0), dry * 0.25f, 0.01f);
	// The reopening helper releases only the pointers it knows of, so these two must be dropped
	// here before the session goes.
	made.reset ();
	u.reset ();

	/* a text the user let run before: not held */
	reopen ([] (std::string const& text) { return text == gain_script; });
	// The file is still absent from the script folder at this point, so only the approval of this
	// exact text can let it run.
	ASSERT_TRUE (_track);
	EXPECT_TRUE (_session->held_scripts ().empty ());
	EXPECT_TRUE (std::dynamic_pointer_cast<PluginInsert> (_track->processor_by_id (id)));
}

// Tries each bad script two ways: through the description, which must give a reason, and through
// loading, which must leave a reason with PluginLoadFailure.
TEST_F (LuaProcTest, ScriptsThatCannotBePlugInsAreRefusedWithTheirReason)
{
	struct {
		char const* what;
		std::string script;
		char const* why;
	} const cases[] = {
		{ "not a DSP script", "velmor { [\"type\"] = \"EditorAction\", name = \"A\" } function factory () return function () end end", "DSP script" },
		{ "no dsp_run", "velmor { [\"type\"] = \"DSP\", name = \"B\" }", "dsp_run" },
		{ "a syntax error", "velmor { [\"type\"] = \"DSP\", name = \"C\" } function dsp_run (", "" },
		{ "too many pins", "velmor { [\"type\"] = \"DSP\", name = \"D\" } function dsp_ioconfig () return { { audio_in = 1000, audio_out = 1 } } end function dsp_run () end", "dsp_ioconfig" },
		{ "a control without range", "velmor { [\"type\"] = \"DSP\", name = \"E\" } function dsp_params () return { { [\"type\"] = \"input\", name = \"X\", min = 1, max = 1 } } end function dsp_run () end", "range" },
		{ "a sandboxed call at load", "velmor { [\"type\"] = \"DSP\", name = \"F\" } os.execute ('true') function dsp_run () end", "" },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		LuaProc::Description d;
		std::string why;
		EXPECT_FALSE (LuaProc::describe (c.script, d, why));
		EXPECT_NE (why.find (c.why), std::string::npos) << why;
		// Built by hand with nothing but the script, so the listing cannot filter it out
		// beforehand and the load itself has to refuse.
		std::shared_ptr<LuaPluginInfo> info (new LuaPluginInfo ());
		info->script = c.script;
		// Empties what an earlier load may have left, so that the reason taken below belongs to
		// this one.
		PluginLoadFailure::clear ();
		EXPECT_FALSE (info->load (*_session));
		EXPECT_FALSE (PluginLoadFailure::take ().empty ());
	}
	/* a stereo script: its pins as declared */
	LuaProc::Description d;
	std::string why;
	ASSERT_TRUE (LuaProc::describe ("velmor { [\"type\"] = \"DSP\", name = \"S\" } function dsp_ioconfig () return { { audio_in = 2, audio_out = 2 } } end function dsp_run () end", d, why)) << why;
	EXPECT_EQ (d.n_in, 2u);
	EXPECT_EQ (d.n_out, 2u);
	EXPECT_FALSE (d.inline_display);
}

/* a script with a MIDI input hears the track's MIDI: each cycle's events in
 * "midiin", with the sample they fall on and their bytes; its audio goes on */
TEST_F (LuaProcTest, AScriptWithAMidiInputHearsTheEventsOfItsCycle)
{
	// The note count lives outside dsp_run and so carries over from cycle to cycle. Slot 4 is
	// written only for an event whose sample lies outside 1 to n, and so stays 0 as long as the
	// timing is right. A 0x90 event with velocity 0 is not counted.
	const std::string script = "velmor { [\"type\"] = \"DSP\", name = \"Lua Notes\", author = \"Tests\" }\n"
	                           "function dsp_ioconfig () return { { audio_in = 1, audio_out = 1, midi_in = 1 } } end\n"
	                           "local notes = 0\n"
	                           "function dsp_run (ins, outs, n)\n"
	                           "  for _, e in ipairs (midiin) do\n"
	                           "    if e.data[1] == 0x90 and e.data[3] > 0 then notes = notes + 1 Shared:set (2, e.data[2]) Shared:set (3, #e.data) end\n"
	                           "    if e.time < 1 or e.time > n then Shared:set (4, 1) end\n"
	                           "  end\n"
	                           "  Shared:set (1, notes)\n"
	                           "  local a, b = ins[1], outs[1] for i = 1, n do b[i] = a[i] end\n"
	                           "end\n";
	LuaProc::Description d;
	std::string why;
	ASSERT_TRUE (LuaProc::describe (script, d, why)) << why;
	EXPECT_EQ (d.n_midi_in, 1u);
	const float dry = level (0);
	std::shared_ptr<PluginInsert> pi = add_script ("notes.lua", script);
	ASSERT_TRUE (pi);
	std::shared_ptr<LuaProc> lp = std::dynamic_pointer_cast<LuaProc> (pi->plugin ());
	ASSERT_TRUE (lp);
	EXPECT_EQ (lp->input_streams ().n_midi (), 1u);
	EXPECT_TRUE (pi->has_midi_input ());
	for (int k = 1; k <= 2; ++k) {
		SCOPED_TRACE (k);
		// The note differs in each round, 61 and then 62, so a value left over from the first
		// round cannot pass for the second.
		const uint8_t on[3] = { 0x90, (uint8_t) (60 + k), 100 };
		ASSERT_TRUE (pi->write_immediate_event (3, on));
		// The script writes the count last, after the note and the number of bytes. Once the count
		// has reached k, the two other slots already hold this event's values.
		ASSERT_TRUE (VelmorTest::wait_for ([&] { return lp->shared_value (0) == (float) k; }, 5000));
		EXPECT_EQ (lp->shared_value (1), (float) (60 + k));
		EXPECT_EQ (lp->shared_value (2), 3.f);
	}
	EXPECT_EQ (lp->shared_value (3), 0.f) << "an event outside its cycle";
	EXPECT_FALSE (lp->failed ()) << lp->failure ();
	EXPECT_NEAR (level (0), dry, 0.02f);

	/* more than one MIDI input is refused */
	EXPECT_FALSE (LuaProc::describe ("velmor { [\"type\"] = \"DSP\", name = \"M\" } function dsp_ioconfig () return { { midi_in = 2 } } end function dsp_run () end", d, why));
	EXPECT_NE (why.find ("MIDI"), std::string::npos) << why;
}

/* of several configurations of dsp_ioconfig a route gets the one taking as
 * many channels as it has (one instance, not one per channel), else the
 * first; the control keeps its port whichever is taken */
TEST_F (LuaProcTest, ARouteTakesTheConfigurationThatFitsItsChannels)
{
	const std::string script = "velmor { [\"type\"] = \"DSP\", name = \"Lua Fit\", author = \"Tests\" }\n"
	                           "function dsp_ioconfig () return { { audio_in = 1, audio_out = 1 }, { audio_in = 2, audio_out = 2 } } end\n"
	                           "function dsp_params () return { { [\"type\"] = \"input\", name = \"Gain\", min = 0, max = 2, default = 1 } } end\n"
	                           "function dsp_run (ins, outs, n)\n"
	                           "  Shared:set (1, #ins) Shared:set (2, #outs)\n"
	                           "  local g = CtrlPorts:get (1)\n"
	                           "  for c = 1, #outs do local a, b = ins[c], outs[c] for i = 1, n do b[i] = a[i] * g end end\n"
	                           "end\n";
	LuaProc::Description d;
	std::string why;
	ASSERT_TRUE (LuaProc::describe (script, d, why)) << why;
	ASSERT_EQ (d.configs.size (), 2u);
	// The single pin count in the description is that of the first configuration, here 1, although
	// a second one with 2 is declared.
	EXPECT_EQ (d.n_in, 1u);

	AudioTrackList tl = _session->new_audio_track (2, 2, nullptr, 1, "Stereo", PresentationInfo::max_order);
	ASSERT_EQ (tl.size (), 1u);
	std::shared_ptr<Route> stereo = tl.front ();
	// Written directly, not through the helper, because the same script goes onto two routes and
	// the helper inserts on the fixture's track only.
	std::ofstream (LuaScripting::user_script_dir () + "/fit.lua") << script;
	LuaScripting::instance ().refresh ();
	struct Case {
		char const* what;
		std::shared_ptr<Route> route;
		uint32_t pins;
	} const cases[] = {
		{ "a mono track", _track, 1 },
		{ "a stereo track", stereo, 2 },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		std::shared_ptr<PluginInsert> pi = add_insert (c.route, Lua, d.unique_id);
		ASSERT_TRUE (pi);
		std::shared_ptr<LuaProc> lp = std::dynamic_pointer_cast<LuaProc> (pi->plugin ());
		ASSERT_TRUE (lp);
		// If the mono configuration were taken for the stereo track, it would need two instances
		// to cover both channels.
		EXPECT_EQ (pi->get_count (), 1u);
		EXPECT_EQ (lp->input_streams ().n_audio (), c.pins);
		EXPECT_EQ (lp->output_streams ().n_audio (), c.pins);
		// The pin counts come from inside dsp_run, as the lengths of its input and output tables,
		// so they appear only after a cycle has run. They show that the script is really handed
		// the channels the plug-in reports.
		ASSERT_TRUE (VelmorTest::wait_for ([&] { return lp->shared_value (0) == (float) c.pins && lp->shared_value (1) == (float) c.pins; }, 5000));
		/* the control: after the most pins of any configuration */
		EXPECT_TRUE (lp->parameter_is_control (4));
		// The larger configuration has two inputs and two outputs, which take ports 0 to 3, so the
		// control is port 4. That holds on the mono track too, although only two audio pins are
		// used there.
		EXPECT_EQ (lp->parameter_name (4), "Gain");
		EXPECT_FALSE (lp->failed ()) << lp->failure ();
	}
	stereo.reset ();
}

/* The cost of making an interpreter with every binding the GUI gives its
 * scripts (one per hook, the console, the action host), and of the
 * session's scripts in the process cycle: a cycle at 128 samples and
 * 48 kHz without scripts, with one empty script, and the script step alone.
 * Aims: an interpreter in under 20 ms; an empty script under 1% of the
 * period. Also one run of a Lua DSP plug-in (a mono gain) at 128 samples,
 * as a share of the period. */

#include <benchmark/benchmark.h>

#include "bench_engine.h"

#include "luabinder/lua_state.h"

#include "velmor/plugins/lua_plugin_info.h"
#include "velmor/plugins/lua_proc.h"
#include "velmor/scripting/lua_bindings.h"
#include "velmor/scripting/session_scripts.h"

#include "scripting/luainstance.h"

namespace {

void
BM_NewGuiInterpreterWithEveryBinding (benchmark::State& state)
{
	for (auto _ : state) {
		LuaState lua (true, false);
		LuaInstance::register_classes (lua.state (), false);
		LuaInstance::register_hooks (lua.state ());
		benchmark::DoNotOptimize (lua.state ());
	}
}
BENCHMARK (BM_NewGuiInterpreterWithEveryBinding)->Unit (benchmark::kMillisecond);

void
BM_NewEngineInterpreter (benchmark::State& state)
{
	for (auto _ : state) {
		LuaState lua (true, true);
		VELMOR::LuaBindings::stddef (lua.state ());
		VELMOR::LuaBindings::common (lua.state ());
		VELMOR::LuaBindings::non_rt (lua.state ());
		benchmark::DoNotOptimize (lua.state ());
	}
}
BENCHMARK (BM_NewEngineInterpreter)->Unit (benchmark::kMillisecond);

const char* const empty_script = "function factory () return function (n) end end";

/* the engine started at 128 samples on silence; where it does not start,
 * the benchmark is skipped with an error */
bool
started (benchmark::State& state, BenchEngine& e)
{
	if (!e.start_engine (128, "Silence")) {
		state.SkipWithError ("the engine did not start");
		return false;
	}
	return true;
}

/* cycles run by hand from now on, the first of them taking up the session's
 * scripts */
void
take_up_scripts (BenchEngine& e)
{
	e.dummy->set_manual_cycles (true);
	for (int k = 0; k < 16; ++k) {
		e.dummy->run_cycle ();
	}
}

/* Times each iteration as the thread's processor time of 1,000 calls of
 * `call`; sets the counters `per_call` (the mean of one call, in us) and
 * "share_of_period" (of the 128-sample period). */
template <typename Call>
void
time_thousand_calls (benchmark::State& state, char const* per_call, Call const& call)
{
	const double period_us = 128.0 / 48000.0 * 1e6;
	double cpu = 0;
	int n = 0;
	for (auto _ : state) {
		const double c0 = thread_cpu_us ();
		for (int k = 0; k < 1000; ++k) {
			call ();
		}
		cpu += (thread_cpu_us () - c0) / 1000;
		++n;
	}
	state.counters[per_call] = n ? cpu / n : 0;
	state.counters["share_of_period"] = n ? (cpu / n) / period_us : 0;
}

/* whole cycles at 128 samples, without and with one empty session script */
void
BM_CycleWithSessionScripts (benchmark::State& state)
{
	BenchEngine e;
	if (!started (state, e)) {
		return;
	}
	for (int i = 0; i < state.range (0); ++i) {
		e.session->register_lua_function ("empty " + std::to_string (i), empty_script, VELMOR::LuaScriptParamList ());
	}
	take_up_scripts (e);
	time_manual_cycles (state, e, 256);
}
BENCHMARK (BM_CycleWithSessionScripts)->Arg (0)->Arg (1)->UseManualTime ()->Unit (benchmark::kMicrosecond);

/* the script step of one cycle alone, as a share of the 128-sample period */
void
BM_SessionScriptStep (benchmark::State& state)
{
	BenchEngine e;
	if (!started (state, e)) {
		return;
	}
	e.session->register_lua_function ("empty", empty_script, VELMOR::LuaScriptParamList ());
	take_up_scripts (e);
	time_thousand_calls (state, "us_per_cycle", [&] { e.session->lua_scripts ().run (128); });
}
BENCHMARK (BM_SessionScriptStep)->Unit (benchmark::kMillisecond);

const char* const gain_script = "velmor { [\"type\"] = \"DSP\", name = \"Bench Gain\" }\n"
                                "function dsp_params () return { { [\"type\"] = \"input\", name = \"Gain\", min = 0, max = 2, default = 0.5 } } end\n"
                                "function dsp_run (ins, outs, n) local g = CtrlPorts:get (1) local a, b = ins[1], outs[1]\n"
                                "  for i = 1, n do b[i] = a[i] * g end end\n";

/* one run of a Lua gain on 128 samples, as a share of the period */
void
BM_LuaDspGainRun (benchmark::State& state)
{
	BenchEngine e;
	if (!started (state, e)) {
		return;
	}
	std::shared_ptr<VELMOR::LuaPluginInfo> info (new VELMOR::LuaPluginInfo ());
	info->script = gain_script;
	VELMOR::PluginPtr p = info->read_script () ? info->load (*e.session) : VELMOR::PluginPtr ();
	if (!p) {
		state.SkipWithError ("the script did not load");
		return;
	}
	std::vector<float> in (128, 0.25f), out (128, 0.f);
	float* ins[1] = { in.data () };
	float* outs[1] = { out.data () };
	VELMOR::PluginCycle cycle;
	time_thousand_calls (state, "us_per_run", [&] { p->run_pins (cycle, ins, outs, nullptr, nullptr, 128); });
	benchmark::DoNotOptimize (out[127]);
}
BENCHMARK (BM_LuaDspGainRun)->Unit (benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN ();

/* The set-up the strips' benches share: a dummy-backend engine in a fresh
 * temporary folder, its teardown, and the GUI start before the benchmarks
 * run. Each bench keeps its own session and widgets. */

#ifndef PRAXEL_BENCH_STRIPS_BENCH_ENV_H
#define PRAXEL_BENCH_STRIPS_BENCH_ENV_H

#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>
#include <glib.h>

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/util/velmor.h"

#include "zedor2ezu/gtk_ui.h"

#include "app/startup/gtk_velmor_enums.h"
#include "config/ui_config.h"

namespace strips_bench {

/* makes a folder from `tmpl` (ending in XXXXXX), starts the engine on the
 * dummy backend at 48 kHz / 256 frames; `device` names the dummy's input
 * (null keeps the default) */
inline bool
start_dummy_engine (char const* tmpl, char const* device, std::string& dir,
                    VELMOR::AudioEngine*& engine, VELMOR::DummyBackend*& dummy)
{
	std::string t (tmpl);
	if (!g_mkdtemp (&t[0])) {
		return false;
	}
	dir = t;
	if (!VELMOR::init ()) {
		return false;
	}
	engine = VELMOR::AudioEngine::create ();
	if (!engine->set_backend ("None (Dummy)", "Praxel")) {
		return false;
	}
	dummy = dynamic_cast<VELMOR::DummyBackend*> (engine->current_backend ().get ());
	dummy->set_sample_rate (48000);
	dummy->set_buffer_size (256);
	if (device) {
		dummy->set_device_name (device);
	}
	return engine->start () == 0;
}

/* after the session is gone: stops the engine and removes the folder */
inline void
stop_dummy_engine (VELMOR::AudioEngine* engine, std::string const& dir)
{
	if (engine) {
		engine->stop ();
	}
	VELMOR::AudioEngine::destroy ();
	VELMOR::cleanup ();
	std::string rm = "rm -rf '" + dir + "'";
	if (!dir.empty () && system (rm.c_str ())) {
	}
}

/* the build tree's configuration and plug-ins, the GUI, then the benchmarks */
inline int
run_gui_benchmarks (char const* name, int argc, char** argv)
{
	setenv ("VELMOR_CONFIG_PATH", PRAXEL_BUILD_DIR "/etc/praxel", 1);
	setenv ("VELMOR_DATA_PATH", PRAXEL_BUILD_DIR "/share/praxel", 1);
	setenv ("LADSPA_PATH", PRAXEL_BUILD_DIR "/plugins/ladspa", 1);
	static int gargc = 1;
	static char* gargv_store[] = { argv[0], nullptr };
	static char** gargv = gargv_store;
	new Zedor2ezu::UI (name, "gui", &gargc, &gargv);
	VELMOR::setup_enum_writer ();
	setup_gtk_velmor_enums ();
	UIConfiguration::instance ().load_state ();
	UIConfiguration::instance ().load_color_theme (false);
	benchmark::Initialize (&argc, argv);
	benchmark::RunSpecifiedBenchmarks ();
	benchmark::Shutdown ();
	return 0;
}

} // namespace strips_bench

#endif

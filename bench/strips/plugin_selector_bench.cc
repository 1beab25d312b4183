/* The plug-in selector and adding plug-ins to strips, on the GUI thread of a
 * session on the dummy backend with the build tree's LV2 world (every bundle
 * of the plug-in line) and its LADSPA console strip:
 * - opening the selector the first time (made, filled and shown) and again
 *   (hidden and shown: filled anew), shown without its modal run, which
 *   would wait for a user;
 * - adding one plug-in to 64 strips at once (each strip's processor box
 *   takes its own instance; the engine configures each route).
 * Aims: an open under 300 ms, the 64-strip add under 1 s. Needs an X display. */

#include <cstdlib>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <glib.h>
#include <gtkmm/box.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/session/session.h"
#include "velmor/util/velmor.h"

#include "zedor2ezu/gtk_ui.h"

#include "strips_bench_env.h"

#include "app/startup/gtk_velmor_enums.h"
#include "config/ui_config.h"
#include "plugins/selector/plugin_selector.h"
#include "plugins/processors/processor_box.h"

namespace {

void
settle ()
{
	for (int i = 0; i < 5; ++i) {
		while (Gtk::Main::events_pending ()) {
			Gtk::Main::iteration (false);
		}
		Zedor2ezu::UI::instance ()->flush_pending ();
	}
}

struct Mixer {
	std::string dir;
	VELMOR::AudioEngine* engine = nullptr;
	std::unique_ptr<VELMOR::Session> session;
	std::unique_ptr<Gtk::Window> window;
	ProcessorSelection clipboard;
	std::vector<ProcessorBox*> boxes;
	VELMOR::AudioTrackList tracks;

	bool start ()
	{
		char tmpl[] = "/tmp/praxel-selector-bench-XXXXXX";
		VELMOR::DummyBackend* dummy = nullptr;
		if (!strips_bench::start_dummy_engine (tmpl, nullptr, dir, engine, dummy)) {
			return false;
		}
		session.reset (new VELMOR::Session (*engine, dir + "/s", "s"));
		/* the plug-in lists are read once, as the program does at start */
		VELMOR::PluginManager::instance ().refresh (true);
		return true;
	}

	bool strips (int n)
	{
		tracks = session->new_audio_track (1, 2, nullptr, n, "T", VELMOR::PresentationInfo::max_order);
		if ((int) tracks.size () != n) {
			return false;
		}
		window.reset (new Gtk::Window);
		Gtk::HBox* row = Gtk::manage (new Gtk::HBox (false, 1));
		window->add (*row);
		for (auto const& t : tracks) {
			ProcessorBox* b = Gtk::manage (new ProcessorBox (session.get (), [] () { return (PluginSelector*) nullptr; }, clipboard));
			b->set_route (t);
			row->pack_start (*b, false, false);
			boxes.push_back (b);
		}
		window->show_all ();
		settle ();
		return true;
	}

	~Mixer ()
	{
		window.reset ();
		session.reset ();
		strips_bench::stop_dummy_engine (engine, dir);
	}
};

void
BM_SelectorFirstOpen (benchmark::State& state)
{
	Mixer m;
	if (!m.start ()) {
		state.SkipWithError ("no engine");
		return;
	}
	size_t rows = 0;
	for (auto _ : state) {
		std::unique_ptr<PluginSelector> s (new PluginSelector);
		s->set_session (m.session.get ());
		s->show ();
		settle ();
		rows = s->listed_names ().size ();
		state.PauseTiming ();
		s.reset ();
		settle ();
		state.ResumeTiming ();
	}
	state.counters["plugins"] = rows;
}
BENCHMARK (BM_SelectorFirstOpen)->Unit (benchmark::kMillisecond)->Iterations (10);

void
BM_SelectorReopen (benchmark::State& state)
{
	Mixer m;
	if (!m.start ()) {
		state.SkipWithError ("no engine");
		return;
	}
	PluginSelector s;
	s.set_session (m.session.get ());
	s.show ();
	settle ();
	for (auto _ : state) {
		state.PauseTiming ();
		s.hide ();
		settle ();
		state.ResumeTiming ();
		s.show ();
		settle ();
	}
	state.counters["plugins"] = s.listed_names ().size ();
}
BENCHMARK (BM_SelectorReopen)->Unit (benchmark::kMillisecond)->Iterations (20);

void
BM_AddPluginTo64Strips (benchmark::State& state)
{
	Mixer m;
	if (!m.start () || !m.strips (64)) {
		state.SkipWithError ("no engine or display");
		return;
	}
	VELMOR::PluginInfoPtr info = VELMOR::PluginManager::instance ().find_plugin (VELMOR::LV2, "urn:praxel:lv2/lv2/orbelle-eq/mono");
	if (!info) {
		state.SkipWithError ("no EQ");
		return;
	}
	UIConfiguration::instance ().set_open_gui_after_adding_plugin (false);
	for (auto _ : state) {
		/* one instance per strip, as the selector's choice hands each box its own */
		for (ProcessorBox* b : m.boxes) {
			b->use_plugins (SelectedPlugins { info->load (*m.session) });
		}
		settle ();
		state.PauseTiming ();
		for (ProcessorBox* b : m.boxes) {
			b->display ().select_all_rows ();
			b->processor_operation (ProcessorBox::OpDelete);
		}
		settle ();
		state.ResumeTiming ();
	}
	state.counters["strips"] = 64;
}
BENCHMARK (BM_AddPluginTo64Strips)->Unit (benchmark::kMillisecond)->Iterations (5);

} // namespace

int
main (int argc, char** argv)
{
	setenv ("LV2_PATH", PRAXEL_BUILD_DIR "/plugins/lv2", 1);
	setenv ("PRAXEL_NO_FAILURE_DIALOGS", "1", 1);
	/* a configuration folder of its own (the plug-in cache is written there) */
	char tmpl[] = "/tmp/praxel-selector-bench-home-XXXXXX";
	if (g_mkdtemp (tmpl)) {
		setenv ("XDG_CONFIG_HOME", tmpl, 1);
		setenv ("XDG_CACHE_HOME", tmpl, 1);
		setenv ("XDG_DATA_HOME", tmpl, 1);
	}
	return strips_bench::run_gui_benchmarks ("praxel-selector-bench", argc, argv);
}

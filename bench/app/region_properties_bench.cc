/* Opening the properties of a region with eight effects: the region editor
 * window built for the region's view (its clocks, sources, the effects box
 * with one entry per effect and, for audio, the gain and peak rows) and
 * shown. The program object with a session on the dummy backend and the
 * build tree's LADSPA plug-ins. Aim: 200 ms. Needs an X display
 * (xvfb-run). */

#include <cstdlib>
#include <memory>

#include <benchmark/benchmark.h>

#include <gtkmm/main.h>

#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/plugins/plugin_info.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/plugins/region_fx_plugin.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "editing/editor/editor.h"
#include "editing/properties/region_editor.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"

#include "editor_test_util.h"
#include "program_fixture.h"
#include "test_support.h"

namespace {

VELMOR_UI* app = nullptr;
VELMOR::Session* session = nullptr;
std::string home;
RegionView* view = nullptr;


bool
setup ()
{
	if (view) {
		return true;
	}
	if (!getenv ("DISPLAY")) {
		return false;
	}
	setenv ("LADSPA_PATH", PRAXEL_BUILD_DIR "/plugins/ladspa", 1);
	if (!program_fixture::start_with_session ("praxel-bench-regionprops", "praxel-bench-regionprops", home, app, session)) {
		return false;
	}
	if (!editor_test::import_stereo_track (home, "Props", session->sample_rate ())) {
		return false;
	}
	RouteTimeAxisView* rtv = editor_test::row_of ("Props");
	if (!rtv || !program_fixture::wait_for ([rtv] { return !rtv->playlist ()->region_list ().empty (); }, 10000)) {
		return false;
	}
	std::shared_ptr<VELMOR::Region> r = rtv->playlist ()->region_list ().front ();
	VELMOR::PluginInfoPtr info = VELMOR::PluginManager::instance ().find_plugin (VELMOR::LADSPA, "9339");
	if (!info) {
		return false;
	}
	for (int i = 0; i < 8; ++i) {
		std::shared_ptr<VELMOR::RegionFxPlugin> fx (new VELMOR::RegionFxPlugin (*session, Temporal::AudioTime, info->load (*session)));
		if (!r->add_plugin (fx)) {
			return false;
		}
	}
	program_fixture::wait_for ([rtv, r] { return rtv->view () && rtv->view ()->find_view (r); }, 5000);
	view = rtv->view ()->find_view (r);
	test_support::drain_events ();
	return view != nullptr;
}

} // namespace

static void
BM_RegionPropertiesOfARegionWithEightEffects (benchmark::State& state)
{
	if (!setup ()) {
		state.SkipWithError ("no X display, no program or no plug-ins (run under xvfb-run in the build tree)");
		return;
	}
	for (auto _ : state) {
		std::unique_ptr<RegionEditorWindow> w (new RegionEditorWindow (session, *view));
		w->present_all ();
		test_support::drain_events ();
		benchmark::DoNotOptimize (w->region_editor ().fx_box ());
		state.PauseTiming ();
		w.reset ();
		test_support::drain_events ();
		state.ResumeTiming ();
	}
}
BENCHMARK (BM_RegionPropertiesOfARegionWithEightEffects)->Unit (benchmark::kMillisecond)->Iterations (10);

BENCHMARK_MAIN ();

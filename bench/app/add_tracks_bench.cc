/* Adding 128 audio tracks from the add-tracks dialog: the count set to 128
 * and "Add and Close" answered, until the tracks are in the session and the
 * editor and mixer have drawn them. The program object with a session on the
 * dummy backend; the tracks are removed between the rounds (not timed). Aim:
 * 2 s. Needs an X display (xvfb-run). */

#include <cstdlib>

#include <benchmark/benchmark.h>

#include <gtkmm/main.h>

#include "zedor2ezu/actions.h"

#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "windows/window_manager.h"
#include "dialogs/routes/add_route_dialog.h"

#include "bench_program.h"
#include "program_fixture.h"
#include "test_support.h"

namespace {

app_bench::BenchProgram bench;

} // namespace

static void
BM_Add128TracksFromTheDialog (benchmark::State& state)
{
	if (!bench.started (state, "praxel-bench-add")) {
		return;
	}
	for (auto _ : state) {
		bench.app->add_route ();
		AddRouteDialog* d = dynamic_cast<AddRouteDialog*> (bench.app->window_proxy ("add-routes")->get (false));
		if (!d) {
			state.SkipWithError ("no add-tracks dialog");
			return;
		}
		d->type_chooser ().set_active (AddRouteDialog::AudioTrack);
		d->count_entry ().set_value (128);
		d->response (AddRouteDialog::AddAndClose);
		test_support::drain_events ();
		state.PauseTiming ();
		if (bench.session->ntracks () < 128) {
			state.SkipWithError ("the tracks were not added");
			return;
		}
		auto const all = bench.session->get_routes ();
		VELMOR::RouteList tracks;
		for (auto const& r : *all) {
			if (!r->is_master () && !r->is_monitor () && !r->is_auditioner () && std::dynamic_pointer_cast<VELMOR::Track> (r)) {
				tracks.push_back (r);
			}
		}
		bench.session->remove_routes (std::make_shared<VELMOR::RouteList> (tracks));
		test_support::drain_events ();
		state.ResumeTiming ();
	}
	state.counters["tracks"] = 128;
}
BENCHMARK (BM_Add128TracksFromTheDialog)->Unit (benchmark::kMillisecond)->Iterations (3);

BENCHMARK_MAIN ();

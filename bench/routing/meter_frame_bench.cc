/* One meter frame of the GUI: the meterbridge with 128 routes and the
 * recording page with 64 physical inputs (and their scopes), each read from
 * the engine and drawn, while a sine plays on every input. The time of one
 * frame (the update and the redraw it asks for) against an aim of 5 ms.
 * Needs an X display (xvfb-run). */

#include <chrono>
#include <cstdlib>

#include <benchmark/benchmark.h>

#include <gdk/gdk.h>
#include <gtkmm/main.h>

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "pages/meterbridge.h"
#include "pages/recorder_ui.h"

#include "program_fixture.h"

namespace {

VELMOR_UI* app = nullptr;
VELMOR::Session* session = nullptr;
std::string home;

VELMOR::DummyBackend*
dummy ()
{
	return dynamic_cast<VELMOR::DummyBackend*> (VELMOR::AudioEngine::instance ()->current_backend ().get ());
}

bool
setup ()
{
	if (app) {
		return true;
	}
	if (!getenv ("DISPLAY")) {
		return false;
	}
	if (!program_fixture::make_home ("praxel-bench-meters", home) || !program_fixture::start_program ("praxel-bench-meters", app)) {
		return false;
	}
	/* 64 inputs, each with a sine */
	VELMOR::AudioEngine* e = VELMOR::AudioEngine::instance ();
	e->stop ();
	dummy ()->set_input_channels (64);
	if (e->start () != 0) {
		return false;
	}
	for (uint32_t c = 0; c < 64; ++c) {
		dummy ()->set_generator (c, VELMOR::DummyBackend::SineWave, 200.f + 10 * c, 0.25f);
	}
	session = program_fixture::new_session (home, app);
	return session != nullptr;
}

/* the frame: an update, then the redraws it asked for, done at once */
double
frame_ms (std::function<void ()> const& update)
{
	const auto t0 = std::chrono::steady_clock::now ();
	update ();
	gdk_window_process_all_updates ();
	gdk_display_sync (gdk_display_get_default ());
	return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now () - t0).count ();
}

} // namespace

static void
BM_Meterbridge128RoutesFrame (benchmark::State& state)
{
	if (!setup ()) {
		state.SkipWithError ("no X display or no program (run under xvfb-run)");
		return;
	}
	if (session->get_tracks ()->size () < 128) {
		session->new_audio_track (1, 2, nullptr, 128 - (uint32_t) session->get_tracks ()->size (), "M", VELMOR::PresentationInfo::max_order);
	}
	std::shared_ptr<VELMOR::RouteList> tracks = session->get_tracks ();
	uint32_t n = 0;
	for (auto const& t : *tracks) {
		t->input ()->audio (0)->connect (VELMOR::AudioEngine::instance ()->audio_input_ports ().begin ()->first);
		if (++n >= 128) {
			break;
		}
	}
	Meterbridge* mb = Meterbridge::instance ();
	mb->set_session (session);
	mb->show_window ();
	program_fixture::wait_for ([mb] { return mb->get_mapped (); }, 10000);
	program_fixture::iterate_for (300);
	double total = 0;
	int frames = 0;
	for (auto _ : state) {
		const double ms = frame_ms ([mb] () { mb->update_meters (); });
		total += ms;
		++frames;
		state.SetIterationTime (ms / 1000.0);
		program_fixture::iterate_for (40);
	}
	mb->hide_window ();
	state.counters["routes"] = (double) mb->strips ().size ();
	state.counters["ms_per_frame"] = frames ? total / frames : 0;
	state.counters["aim_ms"] = 5;
}

static void
BM_Recorder64InputsFrame (benchmark::State& state)
{
	if (!setup ()) {
		state.SkipWithError ("no X display or no program (run under xvfb-run)");
		return;
	}
	RecorderUI* page = dynamic_cast<RecorderUI*> (app->tabbable_by_name ("recorder"));
	if (!page) {
		state.SkipWithError ("no recording page");
		return;
	}
	/* with the scopes (the default) or the meters alone */
	UIConfiguration::instance ().set_input_meter_scopes (state.range (0) != 0);
	app->main_window_ref ().show ();
	app->show_tabbable (page);
	program_fixture::wait_for ([page] { return page->contents ().get_mapped () && page->input_ports ().size () >= 64; }, 10000);
	program_fixture::iterate_for (300);
	double total = 0;
	int frames = 0;
	for (auto _ : state) {
		const double ms = frame_ms ([page] () { page->update_meters (); });
		total += ms;
		++frames;
		state.SetIterationTime (ms / 1000.0);
		program_fixture::iterate_for (40);
	}
	state.counters["inputs"] = (double) page->input_ports ().size ();
	UIConfiguration::instance ().set_input_meter_scopes (true);
	state.counters["ms_per_frame"] = frames ? total / frames : 0;
	state.counters["aim_ms"] = 5;
}

BENCHMARK (BM_Meterbridge128RoutesFrame)->UseManualTime ()->Iterations (100)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Recorder64InputsFrame)->UseManualTime ()->Iterations (100)->Unit (benchmark::kMillisecond)->Arg (1)->Arg (0)->ArgName ("scopes");

BENCHMARK_MAIN ();

/* Analyses of what is selected: the loudness of the selected regions or of
 * the selected range on the selected tracks (EBU R128, shown in a report),
 * the spectrum of the selected regions or ranges (in the spectral
 * analysis window), and the polarity optimiser, which suggests which channels of the
 * selected tracks to invert so that their sum is loudest. The work runs
 * on the GUI thread under a progress window with Cancel. */

#include <gtkmm/messagedialog.h>

#include "zelt/transmitter.h"

#include "velmor/control/controls.h"
#include "velmor/media/analysis_graph.h"
#include "velmor/media/audio_playlist.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/polarity_maximizer.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

#include "text/i18n.h"

#include "export/analysis_window.h"
#include "export/export_report.h"
#include "export/pol_max_result.h"

#include "editing/regions/audio_region_view.h"
#include "editing/editor/editor.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/dialogs/simple_progress_dialog.h"

using namespace VELMOR;

namespace {

// Blocks until the user presses OK. The text is shown literally, since the second argument turns
// markup off.
void
tell (std::string const& text)
{
	Gtk::MessageDialog d (text, false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
	d.run ();
}

} // namespace

// Modal: run() returns once the report is closed, so the graph, a local of the calling method,
// outlives the dialog.
void
Editor::show_analysis_report (AnalysisGraph& graph)
{
	ExportReport report (_("Audio Report/Analysis"), graph.results ());
	report.run ();
}

// Works in two passes: the first gathers the audio regions and adds up their lengths, the second
// analyses them. The progress total is therefore known before any work starts.
void
Editor::loudness_analyze_region_selection ()
{
	if (!_session) {
		return;
	}
	RegionSelection rs (selection->regions);
	AnalysisGraph graph (_session);
	samplecnt_t total = 0;
	std::vector<std::shared_ptr<AudioRegion>> regions;
	for (RegionView* rv : rs) {
		// Views of other kinds, such as MIDI regions, fail the cast and are skipped. A selection
		// without audio ends quietly at the empty check below.
		if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv)) {
			if (std::shared_ptr<AudioRegion> ar = arv->audio_region ()) {
				regions.push_back (ar);
				total += ar->length_samples ();
			}
		}
	}
	if (regions.empty ()) {
		return;
	}
	// The dialog's cancel slot refers to the graph, so the graph has to be declared first and
	// destroyed last.
	SimpleProgressDialog spd (_("Region Loudness Analysis"), sigc::mem_fun (graph, &AnalysisGraph::cancel));
	graph.set_total_samples (total);
	// Declared after the dialog, so it is destroyed before it: the lambda holds a reference to spd
	// and must not be called once that is gone.
	ZELT::ScopedConnection c;
	graph.Progress.connect_same_thread (c, [&spd] (samplecnt_t done, samplecnt_t all) { spd.update_progress (done, all); });
	spd.show ();
	for (std::shared_ptr<AudioRegion> const& ar : regions) {
		/* a cancelled analysis does not go on with the next region */
		if (graph.canceled ()) {
			break;
		}
		graph.analyze_region (ar, false);
	}
	spd.hide ();
	// After a cancel no report appears, even if some regions were already analysed.
	if (!graph.canceled ()) {
		show_analysis_report (graph);
	}
}

void
Editor::loudness_analyze_range_selection ()
{
	if (!_session || selection->time.empty ()) {
		return;
	}
	std::list<TimelineRange> ranges (selection->time.begin (), selection->time.end ());
	AnalysisGraph graph (_session);
	samplecnt_t total = 0;
	std::vector<std::pair<std::shared_ptr<Route>, std::shared_ptr<AudioPlaylist>>> work;
	for (TimeAxisView* tv : selection->tracks) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		// Null for a row that is not a route's or whose playlist is not audio; such rows add
		// neither work nor length.
		std::shared_ptr<AudioPlaylist> apl = rtv ? std::dynamic_pointer_cast<AudioPlaylist> (rtv->playlist ()) : std::shared_ptr<AudioPlaylist> ();
		if (!apl) {
			continue;
		}
		// The ranges count once per track: two tracks with ranges of 48000 and 96000 samples give
		// a total of 288000.
		for (TimelineRange const& r : ranges) {
			total += r.length ().samples ();
		}
		work.push_back (std::make_pair (rtv->route (), apl));
	}
	if (work.empty ()) {
		return;
	}
	SimpleProgressDialog spd (_("Range Loudness Analysis"), sigc::mem_fun (graph, &AnalysisGraph::cancel));
	graph.set_total_samples (total);
	ZELT::ScopedConnection c;
	graph.Progress.connect_same_thread (c, [&spd] (samplecnt_t done, samplecnt_t all) { spd.update_progress (done, all); });
	spd.show ();
	for (auto const& w : work) {
		if (graph.canceled ()) {
			break;
		}
		// One call covers all ranges of a track, so this loop checks for a cancel between tracks,
		// not between ranges.
		graph.analyze_range (w.first, w.second, ranges);
	}
	spd.hide ();
	if (!graph.canceled ()) {
		show_analysis_report (graph);
	}
}

void
Editor::spectral_analyze (bool regions)
{
	// The window is made on first use and kept; later calls just switch its mode, analyse again
	// and raise it.
	if (!_analysis_window) {
		_analysis_window.reset (new AnalysisWindow);
		if (_session) {
			_analysis_window->set_session (_session);
		}
		_analysis_window->show_all ();
	}
	if (regions) {
		_analysis_window->set_regionmode ();
	} else {
		_analysis_window->set_rangemode ();
	}
	_analysis_window->analyze ();
	_analysis_window->present ();
}

void
Editor::spectral_analyze_region_selection ()
{
	spectral_analyze (true);
}

void
Editor::spectral_analyze_range_selection ()
{
	spectral_analyze (false);
}

// Returns null without a session, with too little selected, after a cancel, or when all six runs
// fail.
PolMaxResult*
Editor::polarity_optimize_selection ()
{
	if (!_session) {
		return 0;
	}
	std::list<TimelineRange> ranges (selection->time.begin (), selection->time.end ());
	PolarityMaximizer pm (48000.0);
	samplecnt_t total = 0;
	for (TimelineRange const& r : ranges) {
		total += r.length ().samples ();
	}
	std::list<PolarityMaximizer::Src> srcs;
	uint32_t n_channels = 0;
	for (TimeAxisView* tv : selection->tracks) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		std::shared_ptr<AudioPlaylist> apl = rtv ? std::dynamic_pointer_cast<AudioPlaylist> (rtv->playlist ()) : std::shared_ptr<AudioPlaylist> ();
		if (!apl) {
			continue;
		}
		srcs.push_back (PolarityMaximizer::Src (apl, rtv->route ()));
		// Channels are counted, not tracks: one stereo track is enough, one mono track is refused.
		n_channels += rtv->route ()->n_inputs ().n_audio ();
	}
	// An empty time selection leaves total at 0 and gets this same message.
	if (total == 0 || n_channels < 2) {
		tell (_("Polarity optimization requires a selection of at least two channels."));
		return 0;
	}

	SimpleProgressDialog spd (_("Polarity Analysis"), sigc::mem_fun (pm, &PolarityMaximizer::cancel));
	pm.set_total_samples (total);
	ZELT::ScopedConnection c;
	pm.Progress.connect_same_thread (c, [&spd] (samplecnt_t done, samplecnt_t all) { spd.update_progress (done, all); });
	spd.show ();

	std::vector<bool> polarities[6];
	bool any = false;
	for (int r = 0; r < 6; ++r) {
		// Counts down while r counts up: runs 0 to 2 have k = 5, 4, 3 and use the low shelf, runs
		// 3 to 5 have k = 2, 1, 0 and do not. Each half goes through modes 2, 1, 0; run 1, for
		// instance, has k = 4, so shelf on and mode 1.
		const int k = 5 - r;
		// Each run claims a sixth of the progress, so that the six together fill the bar once.
		pm.settings.progress_share = 1.f / 6.f;
		pm.settings.run = r;
		pm.settings.highpass_hz = 10.f;
		pm.settings.highpass_q = 0.7f;
		pm.settings.lowshelf_hz = k > 2 ? 160.f : 0.f;
		pm.settings.lowshelf_q = k > 2 ? 0.7f : 0.f;
		pm.settings.lowshelf_db = k > 2 ? 6.f : 0.f;
		pm.settings.mode = k % 3;
		// Non-zero covers both a cancel and a failure. A cancel drops the results of earlier runs
		// too, while a failure leaves just this run's entry empty.
		if (pm.run (srcs, ranges) != 0) {
			if (pm.canceled ()) {
				spd.hide ();
				return 0;
			}
			/* said for each run that fails; it gives no suggestion, the
			 * other runs still count */
			tell (_("Polarity optimization failed."));
			continue;
		}
		polarities[r] = pm.result ();
		any = true;
	}
	spd.hide ();
	if (!any) {
		/* each failure was told: no window of six empty suggestions */
		return 0;
	}

	// Entries 0 to 5 belong to the runs, entry 6 to the polarity the tracks have now.
	float gains[7];
	for (int r = 0; r < 6; ++r) {
		// A run without a result gets -200 as a placeholder, so calc_gain is not asked about an
		// empty list.
		gains[r] = polarities[r].empty () ? -200.f : pm.calc_gain (polarities[r]);
	}
	// One flat list in the order of srcs, channel by channel: a stereo track followed by a mono
	// one fills indexes 0, 1 and 2.
	std::vector<bool> current;
	for (PolarityMaximizer::Src const& s : srcs) {
		const uint32_t n = s.route->n_inputs ().n_audio ();
		for (uint32_t ch = 0; ch < n; ++ch) {
			current.push_back (s.route->phase_control ()->inverted (ch));
		}
	}
	gains[6] = pm.calc_gain (current);

	PolMaxResult* result = new PolMaxResult (srcs, polarities, gains);
	result->present ();
	return result;
}

// The "editor-polarity-optimizer" action enters here, so that a std::exception ends in the log
// instead of leaving the signal handler. Unwinding has already destroyed the progress dialog and
// its connection when the message is written.
void
Editor::try_polarity_optimize_selection ()
{
	try {
		polarity_optimize_selection ();
	} catch (std::exception const& e) {
		/* what went wrong is said, not swallowed */
		ZELT::error << ZELT::string_compose (_("Polarity optimization failed: %1"), e.what ()) << endmsg;
	}
}

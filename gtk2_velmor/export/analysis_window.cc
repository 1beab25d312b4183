/*
 * Computes spectra of the editor's selected ranges or regions and lists them, one row per track or
 * region, next to a graph that draws them. An analysis empties the list, reads the chosen source
 * window by window into a fresh result for each row, finalizes it and hands it to the row, which
 * then owns it. The list is rebuilt under _track_list_lock with _track_list_ready false, so that
 * row changes on the way cause no redraw; one redraw follows at the end. The display toggles
 * redraw the results already there.
 */
#include <algorithm>
#include <vector>

#include <gtkmm/cellrenderertext.h>

#include "velmor/media/audio_playlist.h"
#include "velmor/media/audioregion.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/route.h"

#include "text/i18n.h"

#include "editing/regions/audio_region_view.h"
#include "editing/editor/public_editor.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "export/analysis_window.h"
#include "export/fft_result.h"

#include "zedor2ezu/colors.h"

using namespace VELMOR;

namespace {

/* One channel of `len` samples into the result, a window at a time: `read`
 * fills `buf` with up to `want` samples from `off` on and says how many it
 * gave; a short window is padded with silence, none ends the channel. */
template <typename Read>
void
analyze_channel (FFTResult* res, float* buf, samplecnt_t n, samplecnt_t len, Read read)
{
	// With n = 16384 and len = 40000 the windows start at 0, 16384 and 32768; the last gets 7232
	// samples and 9152 zeros. `read` must write to this same buf.
	samplecnt_t off = 0;
	while (off < len) {
		const samplecnt_t want = std::min (n, len - off);
		const samplecnt_t got = read (off, want);
		if (got <= 0) {
			break;
		}
		if (got < n) {
			std::fill (buf + got, buf + n, 0.f);
		}
		res->analyzeWindow (buf);
		// Windows don't overlap: the next starts where this read stopped, so a short read in
		// mid-channel neither skips nor repeats samples.
		off += got;
	}
}

} // namespace

AnalysisWindow::AnalysisWindow ()
	: _hbox (false, 0)
	, _vbox (false, 0)
	, _source_selection_label (_("Signal source"))
	, _source_selection_ranges_rb (_("Selected ranges"))
	, _source_selection_regions_rb (_("Selected regions"))
	, _refresh_button (_("Re-analyze data"))
	, _show_minmax_button (_("Show frequency power range"))
	, _show_normalized_button (_("Fit dB range"))
	, _show_proportional_button (_("Proportional Spectrum, -18dB"))
	, _fft_graph (16384)
{
	set_name (_("FFT analysis window"));
	set_title (_("Spectral Analysis"));

	_fft_graph.set_analysis_window (this);

	_tlmodel = Gtk::ListStore::create (_tlcols);
	_track_list.set_model (_tlmodel);
	_track_list.set_headers_visible (true);
	_track_list.set_reorderable (false);
	_track_list.get_selection ()->set_mode (Gtk::SELECTION_NONE);

	Gtk::CellRendererText* name_cell = Gtk::manage (new Gtk::CellRendererText);
	// append_column gives the new number of columns, so the first one is 1 - 1 = 0, the index
	// get_column wants.
	const int name_col = _track_list.append_column (_("Track"), *name_cell) - 1;
	Gtk::TreeViewColumn* tc = _track_list.get_column (name_col);
	tc->add_attribute (name_cell->property_text (), _tlcols.trackname);
	tc->add_attribute (name_cell->property_foreground_gdk (), _tlcols.color);
	tc->set_expand (true);
	// Ticking the box writes to the model, whose row_changed signal then redraws the graph.
	_track_list.append_column_editable (_("Show"), _tlcols.visible);

	Gtk::RadioButtonGroup group = _source_selection_ranges_rb.get_group ();
	_source_selection_regions_rb.set_group (group);
	_source_selection_ranges_rb.set_active (true);

	_refresh_button.set_name ("EditorGTKButton");

	_vbox.pack_start (_track_list);
	_vbox.pack_start (_source_selection_label, false, false);
	_vbox.pack_start (_source_selection_ranges_rb, false, false);
	_vbox.pack_start (_source_selection_regions_rb, false, false);
	_vbox.pack_start (_refresh_button, false, false, 10);
	_vbox.pack_start (_hseparator1, false, false);
	_vbox.pack_start (_show_normalized_button, false, false);
	_vbox.pack_start (_show_minmax_button, false, false);
	_vbox.pack_start (_show_proportional_button, false, false);

	_hbox.pack_start (_vbox, Gtk::PACK_SHRINK);
	_fft_graph.ensure_style ();
	_hbox.add (_fft_graph);
	add (_hbox);

	// Connected after the set_active above, so picking the default source calls no handler.
	_tlmodel->signal_row_changed ().connect (sigc::mem_fun (*this, &AnalysisWindow::track_list_row_changed));
	_source_selection_ranges_rb.signal_toggled ().connect (
	        sigc::bind (sigc::mem_fun (*this, &AnalysisWindow::source_selection_changed), &_source_selection_ranges_rb));
	_source_selection_regions_rb.signal_toggled ().connect (
	        sigc::bind (sigc::mem_fun (*this, &AnalysisWindow::source_selection_changed), &_source_selection_regions_rb));
	_refresh_button.signal_clicked ().connect (sigc::bind (sigc::mem_fun (*this, &AnalysisWindow::analyze_data), &_refresh_button));
	_show_normalized_button.signal_toggled ().connect (sigc::mem_fun (*this, &AnalysisWindow::show_normalized_changed));
	_show_minmax_button.signal_toggled ().connect (sigc::mem_fun (*this, &AnalysisWindow::show_minmax_changed));
	_show_proportional_button.signal_toggled ().connect (sigc::mem_fun (*this, &AnalysisWindow::show_proportional_changed));

	show_all ();
	_track_list.show_all ();
}

AnalysisWindow::~AnalysisWindow ()
{
	/* the results go now, under the lock, while every member still stands */
	_fft_graph.setWindowSize (0);
	_fft_graph.set_analysis_window (nullptr);
}

// Only picks the source, as set_regionmode does; the graph keeps its results until analyze_data
// runs.
void
AnalysisWindow::set_rangemode ()
{
	_source_selection_ranges_rb.set_active (true);
}

void
AnalysisWindow::set_regionmode ()
{
	_source_selection_regions_rb.set_active (true);
}

void
AnalysisWindow::source_selection_changed (Gtk::RadioButton*)
{
	/* the source is read when the next analysis runs */
}

void
AnalysisWindow::show_minmax_changed ()
{
	_fft_graph.show_minmax = _show_minmax_button.get_active ();
	_fft_graph.redraw ();
}

void
AnalysisWindow::show_normalized_changed ()
{
	_fft_graph.show_normalized = _show_normalized_button.get_active ();
	_fft_graph.redraw ();
}

void
AnalysisWindow::show_proportional_changed ()
{
	_fft_graph.show_proportional = _show_proportional_button.get_active ();
	_fft_graph.redraw ();
}

void
AnalysisWindow::track_list_row_changed (Gtk::TreeModel::Path const&, Gtk::TreeModel::iterator const&)
{
	// A row being built changes once per column set; while the flag is false those half-filled
	// rows trigger no redraw.
	if (_track_list_ready) {
		_fft_graph.redraw ();
	}
}

void
AnalysisWindow::clear_tracklist ()
{
	/* emptying the rows changes them; those changes must not redraw (the caller holds the lock) */
	const bool was_ready = _track_list_ready;
	_track_list_ready = false;
	for (Gtk::TreeModel::Row row : _tlmodel->children ()) {
		FFTResult* r = row[_tlcols.graph];
		if (r) {
			// Cleared before the delete, so the row never holds a pointer to a freed result.
			row[_tlcols.graph] = (FFTResult*) nullptr;
			delete r;
		}
	}
	_tlmodel->clear ();
	// The old value comes back: analyze_data calls this with the flag false and needs it to stay
	// false while it fills the list.
	_track_list_ready = was_ready;
}

void
AnalysisWindow::analyze ()
{
	analyze_data (&_refresh_button);
}

// The row takes the result over; clear_tracklist is what deletes it. Setting each column emits
// row_changed, so callers keep _track_list_ready false.
void
AnalysisWindow::add_row (FFTResult* res)
{
	Gtk::TreeModel::Row row = *_tlmodel->append ();
	row[_tlcols.trackname] = res->name ();
	row[_tlcols.visible] = true;
	row[_tlcols.color] = res->colour ();
	row[_tlcols.graph] = res;
}

void
AnalysisWindow::analyze_data (Gtk::Button*)
{
	const int n = _fft_graph.window_size ();
	{
		_track_list_ready = false;
		ZELT::Mutex::Lock lm (_track_list_lock);
		clear_tracklist ();
		// With a window below 2 samples or no editor the list just stays empty, and the redraw
		// shows that.
		if (n >= 2 && PublicEditor::instance ()) {
			// One window each, reused for every channel; a read asks for at most n samples at a
			// time.
			std::vector<float> buf (n), mix (n), gain (n);
			if (_source_selection_ranges_rb.get_active ()) {
				analyze_ranges (buf.data (), mix.data (), gain.data ());
			} else {
				analyze_regions (buf.data (), mix.data (), gain.data ());
			}
		}
		_track_list_ready = true;
	}
	// The lock is let go with the block above, before the graph is asked to redraw.
	_fft_graph.redraw ();
}

// One result per selected track with an audio playlist: each channel of each range goes into it,
// so two ranges on a stereo input make four passes. The buffers must hold window_size () samples.
void
AnalysisWindow::analyze_ranges (float* buf, float* mix, float* gain)
{
	const samplecnt_t n = _fft_graph.window_size ();
	Selection& s = PublicEditor::instance ()->get_selection ();
	std::vector<TimelineRange> ranges (s.time.begin (), s.time.end ());

	for (TimeAxisView* tv : s.tracks) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (!rtv) {
			continue;
		}
		std::shared_ptr<AudioPlaylist> pl = std::dynamic_pointer_cast<AudioPlaylist> (rtv->playlist ());
		if (!pl) {
			continue;
		}
		const uint32_t channels = rtv->route ()->input ()->n_ports ().n_audio ();
		// Made after the checks above, since a result that gets no row would have nothing to
		// delete it.
		FFTResult* res = _fft_graph.prepareResult (rtv->route_color (), rtv->route ()->name ());

		for (TimelineRange const& r : ranges) {
			const samplepos_t start = r.start ().samples ();
			const samplecnt_t len = r.length ().samples ();
			for (uint32_t c = 0; c < channels; ++c) {
				analyze_channel (res, buf, n, len, [&] (samplecnt_t off, samplecnt_t want) { return pl->read (buf, mix, gain, start + off, want, c); });
			}
		}
		res->finalize ();
		add_row (res);
	}
}

// Same path as analyze_ranges, but with one result per audio region, so two regions of one track
// get a row each.
void
AnalysisWindow::analyze_regions (float* buf, float* mix, float* gain)
{
	const samplecnt_t n = _fft_graph.window_size ();
	Selection& s = PublicEditor::instance ()->get_selection ();

	for (RegionView* rv : s.regions) {
		AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv);
		if (!arv) {
			continue;
		}
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (&arv->get_time_axis_view ());
		if (!rtv) {
			continue;
		}
		Gdk::Color colour;
		Zedor2ezu::set_color_from_rgba (colour, rtv->color ());
		FFTResult* res = _fft_graph.prepareResult (colour, arv->get_item_name ());

		// A view without a region ends the loop at once; its row still appears, with no windows
		// analyzed.
		for (uint32_t c = 0; arv->audio_region () && c < arv->audio_region ()->n_channels (); ++c) {
			std::shared_ptr<AudioRegion> ar = arv->audio_region ();
			const samplepos_t pos = ar->position_sample ();
			const samplecnt_t len = ar->length_samples ();
			analyze_channel (res, buf, n, len, [&] (samplecnt_t off, samplecnt_t want) {
				// Whatever read_at leaves unwritten then counts as silence instead of the last
				// window's samples.
				std::fill (buf, buf + want, 0.f);
				return ar->read_at (buf, mix, gain, pos + off, want, c);
			});
		}
		res->finalize ();
		add_row (res);
	}
}

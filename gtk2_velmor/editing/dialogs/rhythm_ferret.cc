/*
 * Finds onsets in the selected audio regions and cuts the selected regions at them. Analysis
 * gathers the audio regions, runs the detector for the chosen mode over each channel, and stores
 * the onsets on the region, which is then the only place they are kept. Splitting reads them back
 * from the regions of the current selection, so it works on whatever transients those regions hold
 * at that moment. The analysed regions are remembered so that a new analysis, or hiding the
 * window, can take their markers away again.
 */
#include <algorithm>
#include <cmath>

#include <gtkmm/label.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "zelt/compose.h"
#include "zelt/transmitter.h"

#include "velmor/edit/onset_detector.h"
#include "velmor/edit/transient_detector.h"
#include "velmor/media/audioregion.h"
#include "velmor/session/session.h"

#include "text/i18n.h"

#include "editing/editor/editor.h"
#include "editing/context/lazy_command.h"
#include "editing/regions/region_view.h"
#include "editing/dialogs/rhythm_ferret.h"
#include "editing/context/selection.h"

using VELMOR::samplepos_t;

namespace {

void
fill (Gtk::ComboBoxText& combo, std::vector<std::string> const& entries)
{
	for (std::string const& s : entries) {
		combo.append_text (s);
	}
}

} // namespace

RhythmFerret::RhythmFerret (Editor& e)
	: VelmorDialog (_("Rhythm Ferret"), false, false)
	, editor (e)
	, cut_threshold_adj (-35, -80, -6, 1, 6, 0)
	, cut_threshold_scale (cut_threshold_adj)
	, sensitivity_adj (40, 0, 100, 1, 10, 0)
	, sensitivity_scale (sensitivity_adj)
	, analyze_button (_("Analyze"))
	, peak_threshold_adj (0.3, 0, 1, 0.01, 0.1, 0)
	, peak_threshold_scale (peak_threshold_adj)
	, silence_threshold_adj (-90, -120, 0, 1, 10, 0)
	, silence_threshold_scale (silence_threshold_adj)
	, trigger_gap_adj (3, 0, 100, 1, 10, 0)
	, trigger_gap_spinner (trigger_gap_adj, 0, 0)
	, apply_button (0)
{
	// The three string lists have to be filled before any signal is connected, because the getters
	// compare the active text of a combo with these entries.
	mode_strings = { _("Percussive Onset"), _("Note Onset") };
	function_strings = { _("Energy Based"), _("Spectral Difference"), _("High-Frequency Content"), _("Complex Domain"),
		             _("Phase Deviation"), _("Kullback-Liebler"), _("Modified Kullback-Liebler") };
	operation_strings = { _("Split region") };
	fill (mode_combo, mode_strings);
	mode_combo.set_active_text (mode_strings[0]);
	fill (function_combo, function_strings);
	function_combo.set_active_text (function_strings[default_note_onset_function]);
	fill (operation_combo, operation_strings);
	operation_combo.set_active_text (operation_strings[0]);
	cut_threshold_scale.set_digits (3);

	get_vbox ()->set_border_width (6);
	get_vbox ()->set_spacing (6);
	Gtk::Table* t = Gtk::manage (new Gtk::Table (8, 3));
	t->set_row_spacings (12);
	t->set_col_spacings (12);
	int row = 0;
	// The row counter is captured by reference, so each call lands one row lower; the eight calls
	// below fill the eight rows of the table. A null unit leaves the third column empty.
	auto add = [t, &row] (std::string const& label, Gtk::Widget& w, char const* unit) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label (label));
		l->set_alignment (1.0, 0.5);
		t->attach (*l, 0, 1, row, row + 1, Gtk::FILL, Gtk::FILL | Gtk::EXPAND);
		t->attach (w, 1, 2, row, row + 1, Gtk::FILL, Gtk::FILL | Gtk::EXPAND);
		if (unit) {
			Gtk::Label* u = Gtk::manage (new Gtk::Label (unit));
			t->attach (*u, 2, 3, row, row + 1, Gtk::FILL, Gtk::FILL | Gtk::EXPAND);
		}
		++row;
	};
	add (_("Mode"), mode_combo, 0);
	add (_("Detection function"), function_combo, 0);
	add (_("Trigger gap (postproc)"), trigger_gap_spinner, _("ms"));
	add (_("Peak threshold"), peak_threshold_scale, 0);
	add (_("Silence threshold"), silence_threshold_scale, _("dB"));
	add (_("Sensitivity"), sensitivity_scale, 0);
	add (_("Cut Pos Threshold"), cut_threshold_scale, _("dB"));
	add (_("Operation"), operation_combo, 0);
	get_vbox ()->pack_start (*t, true, true);

	add_action_widget (analyze_button, 1);
	apply_button = add_button (Gtk::Stock::APPLY, 0);

	// Connected after the combos have their starting entries, so setting those runs no handler;
	// the call at the end of the constructor then sets the sensitivity of the controls once.
	mode_combo.signal_changed ().connect (sigc::mem_fun (*this, &RhythmFerret::analysis_mode_changed));
	analyze_button.signal_clicked ().connect (sigc::mem_fun (*this, &RhythmFerret::run_analysis));
	apply_button->signal_clicked ().connect (sigc::mem_fun (*this, &RhythmFerret::do_action));

	show_all ();
	analysis_mode_changed ();
}

void
RhythmFerret::on_response (int r)
{
	/* past the dialog's own handler, which would hide it: Analyze and Apply keep it up */
	Gtk::Dialog::on_response (r);
}

// Hiding ends the analysis on screen: the markers are removed from the regions and the references
// to them are released.
void
RhythmFerret::on_hide ()
{
	VelmorDialog::on_hide ();
	clear_transients ();
}

// Only the exact "Note Onset" entry selects note onsets; any other text, an empty one included,
// counts as percussive.
RhythmFerret::AnalysisMode
RhythmFerret::get_analysis_mode () const
{
	return const_cast<Gtk::ComboBoxText&> (mode_combo).get_active_text () == mode_strings[1] ? NoteOnset : PercussionOnset;
}

int
RhythmFerret::get_note_onset_function () const
{
	const std::string txt = const_cast<Gtk::ComboBoxText&> (function_combo).get_active_text ();
	for (size_t n = 0; n < function_strings.size (); ++n) {
		if (function_strings[n] == txt) {
			// The index itself is handed to the onset detector as its function number, so the
			// order of the function list is part of the contract and must not be rearranged for
			// display. "Energy Based" gives 0 and "Complex Domain" gives 3.
			return (int) n;
		}
	}
	/* not one of ours: analyse with the default */
	ZELT::warning << ZELT::string_compose (_("Unknown note onset function \"%1\": using \"%2\""), txt, function_strings[default_note_onset_function]) << endmsg;
	return default_note_onset_function;
}

void
RhythmFerret::analysis_mode_changed ()
{
	// The two detectors use separate controls, so one group is enabled exactly when the other is
	// disabled. The operation combo belongs to neither and is left alone.
	const bool perc = get_analysis_mode () == PercussionOnset;
	cut_threshold_scale.set_sensitive (perc);
	sensitivity_scale.set_sensitive (perc);
	trigger_gap_spinner.set_sensitive (!perc);
	function_combo.set_sensitive (!perc);
	peak_threshold_scale.set_sensitive (!perc);
	silence_threshold_scale.set_sensitive (!perc);
}

float
RhythmFerret::cut_threshold_gain (double db)
{
	// Converts dB to linear gain, 10^(dB/20): -20 gives 0.1 and -6 about 0.5. The bottom of the
	// slider, -80, is treated as no threshold at all and gives exactly 0 instead of 0.0001.
	return db <= -80.0 ? 0.f : (float) std::pow (10.0f, (float) db * 0.05f);
}

void
RhythmFerret::run_analysis ()
{
	if (!_session) {
		return;
	}
	// Must come before the list is refilled: regions analysed earlier may no longer be selected,
	// and once the list has been replaced nothing here could reach their markers.
	clear_transients ();
	for (RegionView* rv : editor.get_selection ().regions) {
		if (std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (rv->region ())) {
			/* a MIDI region has no audio to analyse: it is left out */
			analysed_regions.push_back (ar);
		}
	}
	// Works from the stored shared pointers and not from the selection. The result is set even
	// when no onset was found, so the region then holds an empty list.
	for (std::shared_ptr<VELMOR::AudioRegion> const& r : analysed_regions) {
		std::vector<samplepos_t> onsets;
		if (get_analysis_mode () == PercussionOnset) {
			run_percussion_onset_analysis (r, onsets);
		} else {
			run_note_onset_analysis (r, onsets);
		}
		r->set_analysed_transients (onsets);
	}
}

void
RhythmFerret::run_percussion_onset_analysis (std::shared_ptr<VELMOR::AudioRegion> const& r, std::vector<samplepos_t>& results)
{
	/* each channel on its own: a mix could cancel or bury one channel's attacks */
	VELMOR::TransientDetector t ((float) _session->sample_rate ());
	for (uint32_t c = 0; c < r->n_channels (); ++c) {
		std::vector<samplepos_t> these;
		t.reset ();
		t.set_threshold (cut_threshold_gain (cut_threshold_adj.get_value ()));
		t.set_sensitivity (4, (float) sensitivity_adj.get_value ());
		// A channel whose run fails adds nothing, and the remaining channels are still analysed.
		if (t.run (r, c, these) == 0) {
			results.insert (results.end (), these.begin (), these.end ());
			t.update_positions (r, c, results);
		}
	}
}

// Channels are analysed separately and their onsets appended one after the other, so before the
// cleanup the list can step back in time where a new channel begins.
void
RhythmFerret::run_note_onset_analysis (std::shared_ptr<VELMOR::AudioRegion> const& r, std::vector<samplepos_t>& results)
{
	VELMOR::OnsetDetector t ((float) _session->sample_rate ());
	for (uint32_t c = 0; c < r->n_channels (); ++c) {
		std::vector<samplepos_t> these;
		t.set_function (get_note_onset_function ());
		t.set_silence_threshold ((float) silence_threshold_adj.get_value ());
		t.set_peak_threshold ((float) peak_threshold_adj.get_value ());
		t.reset ();
		if (t.run (r, c, these) == 0) {
			results.insert (results.end (), these.begin (), these.end ());
		}
	}
	if (!results.empty ()) {
		// Done once on the merged list and not per channel, so the trigger gap, in milliseconds,
		// is applied with the onsets of all channels together.
		VELMOR::OnsetDetector::cleanup_onsets (results, (float) _session->sample_rate (), (float) trigger_gap_adj.get_value ());
	}
}

void
RhythmFerret::clear_transients ()
{
	const std::vector<samplepos_t> none;
	for (std::shared_ptr<VELMOR::AudioRegion> const& r : analysed_regions) {
		r->set_analysed_transients (none);
	}
	analysed_regions.clear ();
}

void
RhythmFerret::do_action ()
{
	if (!_session) {
		return;
	}
	// "Split region" is the only entry in the operation list, so the combo is not consulted.
	do_split_action ();
}

void
RhythmFerret::do_split_action ()
{
	// The views are needed only to work out the split points. All of these are collected before
	// the first cut, and the cutting loop uses region pointers alone, so it does not matter if
	// splitting replaces views or changes the selection.
	std::list<RegionView*> views (editor.get_selection ().regions.begin (), editor.get_selection ().regions.end ());
	if (views.empty ()) {
		return;
	}
	/* each region is split at its own onsets, as timeline samples; one with
	 * no onset strictly inside it stays as it is, so a split that cuts
	 * nothing records nothing */
	std::vector<std::pair<std::shared_ptr<VELMOR::Region>, std::vector<samplepos_t>>> splits;
	for (RegionView* rv : views) {
		std::shared_ptr<VELMOR::Region> r = rv->region ();
		const samplepos_t first = r->position_sample ();
		const samplepos_t last = first + r->length_samples () - 1;
		std::vector<samplepos_t> positions;
		std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (r);
		for (samplepos_t s : ar ? ar->get_transients () : r->transients ()) {
			// Onsets are positions in the source, so the region's start offset is taken off and
			// its timeline position added. With position 10000, start 2000 and length 5000, onset
			// 2500 becomes 10500. Onset 2000 becomes 10000, the region's own first sample, and
			// 7000 becomes 15000, one past the last sample 14999; both are dropped.
			const samplepos_t x = first + s - r->start_sample ();
			if (x > first && x <= last) {
				positions.push_back (x);
			}
		}
		if (positions.empty ()) {
			continue;
		}
		// Two channels can report the same attack, and their onsets are not in order. Sorting
		// first is required, since std::unique removes only neighbouring duplicates.
		std::sort (positions.begin (), positions.end ());
		positions.erase (std::unique (positions.begin (), positions.end ()), positions.end ());
		splits.push_back (std::make_pair (r, positions));
	}
	/* the region lists wait for the whole split before they update */
	editor.BulkEditBegin ();
	{
		// One command object spans the whole loop, so all regions are split under the same undo
		// step; it is opened only when there is something to cut. The inner block ends it before
		// the bulk edit is closed.
		LazyCommand cmd (_session, _("split regions (rhythm ferret)"));
		for (auto& sp : splits) {
			cmd.open ();
			editor.split_region_at_points (sp.first, sp.second, false, false);
		}
	}
	editor.BulkEditEnd ();
}

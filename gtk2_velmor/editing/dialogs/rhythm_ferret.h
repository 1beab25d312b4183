#pragma once

/* The editor's onset analysis window: finds percussive or note onsets in
 * the selected audio regions, shows them on the regions as transient
 * markers while it is open, and splits the selected regions at them as one
 * undo step. Not modal: the user goes on selecting regions meanwhile. */

#include <memory>
#include <string>
#include <vector>

#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/scale.h>
#include <gtkmm/spinbutton.h>

#include "velmor/util/types.h"

#include "windows/velmor_dialog.h"

class Editor;

namespace VELMOR {
class AudioRegion;
}

/* Made by the editor the first time it is asked for, and kept by it. */
class RhythmFerret : public VelmorDialog
{
public:
	enum AnalysisMode {
		PercussionOnset = 0,
		NoteOnset = 1,
	};

	explicit RhythmFerret (Editor&);

	void run_analysis ();
	void do_action ();
	void do_split_action ();
	void clear_transients ();
	void analysis_mode_changed ();

	AnalysisMode get_analysis_mode () const;
	/* the chosen detection function; an unknown choice warns and gives the default */
	int get_note_onset_function () const;
	static constexpr int default_note_onset_function = 3; /* "Complex Domain" */

	/* one region's onsets, as positions in its sources, added to the list */
	void run_percussion_onset_analysis (std::shared_ptr<VELMOR::AudioRegion> const&, std::vector<VELMOR::samplepos_t>&);
	void run_note_onset_analysis (std::shared_ptr<VELMOR::AudioRegion> const&, std::vector<VELMOR::samplepos_t>&);

	/* the percussion detector's threshold for a "Cut Pos Threshold" in dB */
	static float cut_threshold_gain (double db);

	/* for tests and the editor */
	Gtk::ComboBoxText& mode_combo_box () { return mode_combo; }
	Gtk::ComboBoxText& function_combo_box () { return function_combo; }
	Gtk::Adjustment& cut_threshold () { return cut_threshold_adj; }
	Gtk::Adjustment& sensitivity () { return sensitivity_adj; }
	Gtk::Adjustment& peak_threshold () { return peak_threshold_adj; }
	Gtk::Adjustment& silence_threshold () { return silence_threshold_adj; }
	Gtk::Adjustment& trigger_gap () { return trigger_gap_adj; }
	Gtk::Widget& cut_threshold_widget () { return cut_threshold_scale; }
	Gtk::Widget& function_widget () { return function_combo; }
	Gtk::Button& analyze () { return analyze_button; }
	Gtk::Button& apply () { return *apply_button; }
	std::vector<std::shared_ptr<VELMOR::AudioRegion>> const& regions_analysed () const { return analysed_regions; }

protected:
	void on_hide () override;
	void on_response (int) override;

private:
	Editor& editor;

	Gtk::ComboBoxText operation_combo;
	Gtk::ComboBoxText mode_combo;
	Gtk::Adjustment cut_threshold_adj;
	Gtk::HScale cut_threshold_scale;
	Gtk::Adjustment sensitivity_adj;
	Gtk::HScale sensitivity_scale;
	Gtk::Button analyze_button;
	Gtk::ComboBoxText function_combo;
	Gtk::Adjustment peak_threshold_adj;
	Gtk::HScale peak_threshold_scale;
	Gtk::Adjustment silence_threshold_adj;
	Gtk::HScale silence_threshold_scale;
	Gtk::Adjustment trigger_gap_adj;
	Gtk::SpinButton trigger_gap_spinner;
	Gtk::Button* apply_button;

	std::vector<std::string> mode_strings;
	std::vector<std::string> function_strings;
	std::vector<std::string> operation_strings;

	std::vector<std::shared_ptr<VELMOR::AudioRegion>> analysed_regions;
};

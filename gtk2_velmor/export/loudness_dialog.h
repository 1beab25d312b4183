#pragma once

/* The loudness assistant: measures the session's signal at the master bus
 * output over a time range, exactly as an export would see it (an export
 * with analysis and no file), offers the gain that brings it to a loudness
 * preset's targets and, on "Apply", sets that gain on the master bus's
 * output volume. GUI thread only; the export runs in the engine while the
 * dialog keeps the interface alive. */

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <cairomm/surface.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/table.h>

#include "velmor/util/types.h"

#include "widgets/velmor_button.h"
#include "widgets/velmor_dropdown.h"

#include "windows/velmor_dialog.h"
#include "export/loudness_presets.h"

namespace VELMOR {
class ExportStatus;
class Session;
}

// Made on the stack by measure_master (from the editor's and the master
// strip's loudness actions) and run modally.
class LoudnessDialog : public VelmorDialog
{
public:
	/* `autostart`: analyse as soon as `run` starts (a range the user chose) */
	LoudnessDialog (VELMOR::Session*, VELMOR::samplepos_t start, VELMOR::samplepos_t end, bool autostart);
	~LoudnessDialog () override;

	/* RESPONSE_APPLY once the gain was set; RESPONSE_CANCEL when an
	 * automatic analysis failed; else the dialog's response */
	int run ();
	/* the range measured, in samples */
	VELMOR::samplepos_t start () const { return _start; }
	VELMOR::samplepos_t end () const { return _end; }
	/* the master's output gain with the gain to normalize, in dB */
	float gain_db () const { return _gain_norm + _gain_out; }
	float gain_to_normalize () const { return _gain_norm; }
	// the total gain lies within ±40 dB
	bool can_apply () const;

	/* the measures, in the order of the presets' arrays; true when it ran */
	// runs an analysing export of the range (no file) to its end; false without a
	// master bus or when the export fails or is stopped
	bool analyze ();
	// the measures, the gain to reach the targets and the conformity shown
	void display_results ();
	// 0 peak (dBFS), 1 true peak (dBTP), 2 integrated loudness, 3 the highest
	// short-term and 4 the highest momentary loudness (LUFS); -inf when nothing
	// was measured
	float measured (int measure) const { return _measured[measure]; }
	/* the preset list and the current targets */
	ALoudnessPresets const& presets () const { return _presets; }
	CLoudnessPreset const& preset () const { return _preset; }
	// the preset's targets become the current ones (an index past the list does nothing)
	void load_preset (size_t index);
	/* the current targets as a user preset of that name (what "Save" asks
	 * for); false when the list refuses it */
	bool save_preset_as (std::string const& name);
	// the current preset out of the list (false when the list refuses); the
	// targets stay, as "Custom"
	bool remove_current_preset ();
	// one target as its check box and spinner set it (dB or LU)
	void set_target (int measure, bool enabled, float level);
	Gtk::Label& total_label () { return _total; }
	/* with the gain applied, against every preset but the first */
	enum Conformity { Conforms, TooQuiet, TooLoud };
	std::vector<std::pair<std::string, Conformity>> conformity () const;
	VelmorWidgets::VelmorDropdown& preset_chooser () { return _preset_chooser; }
	Gtk::Frame& conformity_frame () { return _conformity_frame; }
	VelmorWidgets::VelmorButton& realtime_button () { return _realtime; }
	VelmorWidgets::VelmorButton& measure_button (int measure) { return _use[measure]; }
	VelmorWidgets::VelmorButton& custom_position_button () { return _custom_position; }
	Gtk::Button& save_button () { return _save; }
	Gtk::Label& exceeds_label () { return _exceeds; }
	Gtk::Label& value_label (int measure) { return _value[measure]; }
	Gtk::Label& delta_label (int measure) { return _delta[measure]; }
	Gtk::Label& norm_label () { return _norm; }
	Gtk::Label& previous_label () { return _previous; }
	Gtk::SpinButton& target_spinner (int measure) { return _target[measure]; }
	Gtk::Button* apply_button () { return _apply; }
	/* the loudness over time of the last analysis (none before one is shown) */
	Cairo::RefPtr<Cairo::ImageSurface> loudness_graph () const { return _loudness_graph; }
	Gtk::DrawingArea& graph_area () { return _graph_area; }

	/* the checks before a measurement of the master (master volume on, else
	 * the offer to open the mixer preferences; a range; a stereo master
	 * bus), each refusal told to the user; then the dialog. Returns the
	 * dialog's answer, or RESPONSE_NONE when refused. */
	static int measure_master (VELMOR::Session*, VELMOR::samplepos_t start, VELMOR::samplepos_t end, bool range_selection);

	/* remembered between dialogs within one run of the program */
	// the next dialog starts from the first preset again
	static void forget_last_preset ();

protected:
	// closing the window stops a running analysis
	bool on_delete_event (GdkEventAny*) override;

private:
	VELMOR::samplepos_t _start;
	VELMOR::samplepos_t _end;
	bool _autostart;
	std::shared_ptr<VELMOR::ExportStatus> _status;
	ALoudnessPresets _presets;
	CLoudnessPreset _preset;
	float _measured[5];
	// the master's output volume when the dialog opened, and the gain that meets
	// the enabled targets (the smallest of their differences), both dB
	float _gain_out;
	float _gain_norm;
	// set while the dialog sets the targets itself, so they do not count as edits
	bool _ignore_change;
	bool _ignore_preset;

	Gtk::VBox _start_box;
	Gtk::VBox _progress_box;
	Gtk::VBox _result_box;
	Gtk::Button _analyze;
	VelmorWidgets::VelmorButton _realtime;
	Gtk::ProgressBar _progress;
	VelmorWidgets::VelmorDropdown _preset_chooser;
	VelmorWidgets::VelmorButton _use[5];
	Gtk::SpinButton _target[5];
	Gtk::Label _value[5];
	Gtk::Label _delta[5];
	Gtk::Label _norm;
	Gtk::Label _previous;
	Gtk::Label _total;
	Gtk::Label _exceeds;
	VelmorWidgets::VelmorButton _custom_position;
	Gtk::Button _save;
	Gtk::Button _remove;
	Gtk::Button _report;
	Gtk::Frame _conformity_frame;
	Gtk::DrawingArea _graph_area;
	Cairo::RefPtr<Cairo::ImageSurface> _loudness_graph;
	Gtk::Button* _apply;

	void start_analysis ();
	void update_settings ();
	void apply_preset ();
	void check_preset ();
	void update_sensitivity ();
	void calculate_gain ();
	void fill_preset_chooser ();
	void show_label ();
	void test_conformity ();
	void save_preset ();
	void remove_preset ();
	void display_report ();
	void sync_preset_buttons ();
	void plot_graph ();
	void graph_size_request (GtkRequisition*);
	bool graph_expose_event (GdkEventExpose*);

	static bool _first_time;
	static CLoudnessPreset _last_preset;
};

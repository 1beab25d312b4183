/* The properties pane of one audio region: the general pane plus the region
 * gain with its polarity, the fade-before-effects switch, the line the
 * region's view shows and the region's peak level, measured by a worker
 * thread of the pane's own. */
#pragma once

#include <pthread.h>

#include <gtkmm/adjustment.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>

#include "zelt/crossthread.h"
#include "zelt/progress.h"
#include "zelt/signals.h"

#include "widgets/velmor_dropdown.h"

#include "editing/properties/region_editor.h"

namespace VELMOR {
class AudioRegion;
}
class AudioRegionView;

// Made by the selection properties pane or a RegionEditorWindow for an audio
// region view. GUI thread, but for the peak worker, which measures the
// region's level in a thread of its own and hands the result over through
// PeakAmplitudeReady (received in the GUI thread).
class AudioRegionEditor : public RegionEditor, public ZELT::Progress
{
public:
	AudioRegionEditor (VELMOR::Session*, AudioRegionView*);
	~AudioRegionEditor () override;

	// the gain and polarity widgets again from the region's scale amplitude
	void gain_changed ();
	// the switch again from the region
	void fade_before_fx_changed ();
	// the choices of the line the region view shows: the gain envelope and each
	// effect's automatable parameters
	void refill_region_line ();
	// asks the worker for a new measurement (starting it on first use; "—" when
	// it cannot start)
	void signal_peak_thread ();

	/* The worker's body: one computation per request byte until "t". */
	// 'c' measures, 't' ends the worker
	void peak_amplitude_thread ();

	/* What the pane shows (for the window and for tests). */
	std::string peak_amplitude_text () const { return _peak_amplitude_entry.get_text (); }
	double gain_db_shown () const { return _gain_adjustment.get_value (); }
	std::string gain_text () const { return _gain_spinner.get_text (); }
	bool polarity_shown () const { return _polarity_toggle.get_active (); }
	bool fade_before_fx_shown () const { return _fade_before_fx_toggle.get_active (); }
	bool peak_worker_running () const { return _peak_worker_started; }
	std::string region_line_text () const { return _region_line_dropdown.get_text (); }
	bool show_on_touch_sensitive () const { return _show_on_touch_toggle.get_sensitive (); }
	VelmorWidgets::VelmorDropdown& region_line_dropdown () { return _region_line_dropdown; }

	/* The user's edits, as the widgets deliver them. */
	// The gain in dB, written as the region's scale amplitude (a negative one
	// for inverted polarity); no undo step.
	void set_gain_db (double db) { _gain_adjustment.set_value (db); }
	void set_polarity (bool yn) { _polarity_toggle.set_active (yn); }
	void set_fade_before_fx (bool yn) { _fade_before_fx_toggle.set_active (yn); }
	Gtk::SpinButton& gain_spinner () { return _gain_spinner; }

	// the region's peak level in dB (-inf for silence), from the worker thread
	ZELT::Signal<void (double)> PeakAmplitudeReady;

protected:
	// hiding stops following touched controls
	void on_unmap () override;
	// gain, fade and effect changes update the widgets; a new start or length
	// measures again
	void region_changed (ZELT::PropertyChange const&) override;
	void set_overall_progress (float) override {}

	/* Starts the worker; false when no thread could be made. */
	virtual bool start_peak_worker ();

	void gain_adjustment_changed ();
	void fade_before_fx_toggle_changed ();
	// while on, touching one of the region's effect controls shows its line
	void show_on_touch_changed ();
	// shows the level with two decimals, or "-inf"
	void peak_amplitude_found (double);

	AudioRegionView* _region_view;
	std::shared_ptr<VELMOR::AudioRegion> _audio_region;

	Gtk::Label _gain_label;
	Gtk::Adjustment _gain_adjustment;
	Gtk::SpinButton _gain_spinner;
	Gtk::CheckButton _polarity_toggle;
	Gtk::CheckButton _fade_before_fx_toggle;
	Gtk::Label _peak_amplitude_label;
	Gtk::Entry _peak_amplitude_entry;
	Gtk::Label _region_line_label;
	VelmorWidgets::VelmorDropdown _region_line_dropdown;
	Gtk::CheckButton _show_on_touch_toggle;

	ZELT::ScopedConnection _peak_ready_connection;
	ZELT::ScopedConnection _control_touched_connection;
	ZELT::ScopedConnection _line_changed_connection;
	pthread_t _peak_worker;
	bool _peak_worker_started;
	// the worker's requests
	CrossThreadChannel _peak_requests;

private:
	std::string gain_text_for_value () const;
	int on_gain_spinner_input (double*);
	bool on_gain_spinner_output ();
	static void* peak_thread_entry (void*);

	sigc::connection _gain_adjustment_connection;
	sigc::connection _polarity_connection;
	sigc::connection _fade_connection;
	sigc::connection _first_request;
	/* The region's gain in dB lies outside what the adjustment can hold: the
	 * spinner then shows the true value, and nothing but the user's own edit
	 * writes a gain back. */
	bool _gain_out_of_range;
	float _shown_gain_db;
};

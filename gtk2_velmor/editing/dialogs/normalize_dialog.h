#pragma once

/* The normalise dialog: the target (a sample peak in dBFS or a true peak in
 * dBTP), the optional RMS and loudness constraints and, for several regions,
 * whether each goes by its own levels or all by the loudest one's. Run
 * modally; its settings, whatever the answer, come back the next time it
 * opens in the program's run. While the regions are analysed it shows the
 * progress, and its Cancel stops the analysis. */

#include <gtkmm/adjustment.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/spinbutton.h>

#include "widgets/velmor_dropdown.h"
#include "windows/progress_reporter.h"
#include "windows/velmor_dialog.h"

// Made on the stack by the editor's normalise command and run modally; the
// analysis then runs in the GUI thread, reporting through set_overall_progress.
class NormalizeDialog : public VelmorDialog, public ProgressReporter
{
public:
	// more_than_one: offers the choice between each region's own levels and a
	// common one
	explicit NormalizeDialog (bool more_than_one);

	// the peak target (dBFS or dBTP, -112..0)
	double target_peak () const { return _target_adj.get_value (); }
	bool use_true_peak () const { return _true_peak; }
	bool constrain_rms () const { return _constrain_rms.get_active (); }
	// the RMS target in dBFS (-112..0)
	double target_rms () const { return _rms_adj.get_value (); }
	bool constrain_lufs () const { return _constrain_lufs.get_active (); }
	// the loudness target in LUFS (-48..0)
	double target_lufs () const { return _lufs_adj.get_value (); }
	/* each region by its own levels (always so for one region) */
	bool normalize_individually () const;

	/* runs the dialog modally and keeps its settings for the next time it
	 * opens, whatever the answer; the response */
	int run ();
	/* keeps the settings for the next time the dialog opens */
	void remember () const;

	/* the widgets (tests) */
	Gtk::SpinButton& target_spin () { return _target_spin; }
	VelmorWidgets::VelmorDropdown& unit_dropdown () { return _unit; }
	Gtk::CheckButton& rms_check () { return _constrain_rms; }
	Gtk::SpinButton& rms_spin () { return _rms_spin; }
	Gtk::CheckButton& lufs_check () { return _constrain_lufs; }
	Gtk::SpinButton& lufs_spin () { return _lufs_spin; }
	/* null for one region */
	Gtk::RadioButton* own_peak_button () { return _own; }
	Gtk::RadioButton* common_peak_button () { return _common; }
	double shown_progress () const { return _progress.get_fraction (); }

protected:
	// The analysis's progress (0..1): shows the bar and turns "Normalize" off.
	void update_progress_gui (float) override;
	// Cancel stops the analysis, and so does closing the window during it; the
	// dialog stays up after "Normalize", to show the progress
	void on_response (int) override;

private:
	void set_true_peak (bool);
	// the target spinners are editable only while their constraint is on
	void update_sensitivity ();

	Gtk::Adjustment _target_adj;
	Gtk::SpinButton _target_spin;
	VelmorWidgets::VelmorDropdown _unit;
	bool _true_peak;
	Gtk::CheckButton _constrain_rms;
	Gtk::Adjustment _rms_adj;
	Gtk::SpinButton _rms_spin;
	Gtk::CheckButton _constrain_lufs;
	Gtk::Adjustment _lufs_adj;
	Gtk::SpinButton _lufs_spin;
	Gtk::RadioButton* _own;
	Gtk::RadioButton* _common;
	Gtk::ProgressBar _progress;
	bool _analysing;

	// the settings of the last use in this run of the program (0 dBFS peak, -9
	// RMS and -14 LUFS at first)
	static double _last_target;
	static bool _last_true_peak;
	static bool _last_constrain_rms;
	static double _last_rms;
	static bool _last_constrain_lufs;
	static double _last_lufs;
	static bool _last_individually;
};

#pragma once

/* The dialog of a time-stretch or pitch shift: the amount (the new length in
 * percent of the old, or the shift in octaves, semitones and cents), how the
 * material is to be treated ("Contents") with two refinements, and, while the
 * work runs, its progress and a cancel button that stops it. */

#include <list>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/spinbutton.h>

#include "temporal/types.h"

#include "velmor/edit/timefx_request.h"

#include "app/support/progress_reporter.h"
#include "config/velmor_dialog.h"

namespace VELMOR {
class Region;
}

class Editor;

class TimeFXDialog : public VelmorDialog, public ProgressReporter
{
public:
	/* `ratio` the new length over the old one (stretching) */
	TimeFXDialog (Editor&, bool pitching, Temporal::ratio_t const& ratio, bool fixed_end);

	/* the ways of treating the material, in the order "Contents" lists them */
	static std::vector<std::string> option_names ();
	/* The stretcher's option bits for a "Contents" entry (in pitch mode the
	 * crisp one whatever is chosen), with the two check buttons, in `req`;
	 * "Resample without preserving pitch" sets the pitch fraction from the
	 * time fraction and "Any" the alternative stretcher. */
	static void set_options (VELMOR::TimeFXRequest& req, int index, bool pitching, bool minimize_distortion, bool preserve_formants);

	Temporal::ratio_t get_time_fraction () const;
	float get_pitch_fraction () const;
	bool pitching () const { return _pitching; }
	bool fixed_end () const { return _fixed_end; }
	Editor& editor () const { return _editor; }

	/* the cancel button and closing the window, while the work runs */
	void cancel_in_progress ();
	bool delete_in_progress (GdkEventAny*);
	/* the progress bar follows the request's progress from now on */
	void start_updates ();

	VELMOR::TimeFXRequest request;
	std::list<std::shared_ptr<VELMOR::Region>> regions;
	int status = 0;

	Gtk::SpinButton percent_spinner;
	Gtk::SpinButton octaves_spinner;
	Gtk::SpinButton semitones_spinner;
	Gtk::SpinButton cents_spinner;
	Gtk::ComboBoxText stretch_opts_selector;
	Gtk::CheckButton precise_button;
	Gtk::CheckButton preserve_formants_button;
	Gtk::ProgressBar progress_bar;
	Gtk::Button* cancel_button = 0;
	Gtk::Button* action_button = 0;
	sigc::connection first_cancel;
	sigc::connection first_delete;

protected:
	void update_progress_gui (float) override;

private:
	Editor& _editor;
	bool _pitching;
	bool _fixed_end;
	sigc::connection _update_connection;
	bool timer_update ();
};

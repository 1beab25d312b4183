#pragma once

/* The dialog of a time-stretch or pitch shift: the amount (the new length,
 * as a duration or in percent of the old, or the shift in octaves,
 * semitones and cents), how the material is to be treated ("Contents") with
 * two refinements, and, while the work runs, its progress and a cancel
 * button that stops it. A length of zero or less is not offered. */

#include <list>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/spinbutton.h>

#include "temporal/timeline.h"
#include "temporal/types.h"

#include "velmor/edit/timefx_request.h"

#include "windows/progress_reporter.h"
#include "windows/velmor_dialog.h"

namespace VELMOR {
class Region;
}

class AudioClock;
class Editor;

/* Made by the editor for each stretch or shift of the selected regions and
 * kept until the next one (or until the editor drops its dialogs). */
class TimeFXDialog : public VelmorDialog, public ProgressReporter
{
public:
	/* `ratio` the new length over the old one (stretching), 1/1 for none:
	 * any other locks the percentage. `length` is the first region's,
	 * `new_length` and `position` only set the duration shown at first. */
	TimeFXDialog (Editor&, bool pitching, Temporal::timecnt_t const& length, Temporal::timecnt_t const& new_length,
	              Temporal::ratio_t const& ratio, Temporal::timepos_t const& position, bool fixed_end);
	~TimeFXDialog () override;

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

	/* the new length; null in pitch mode */
	AudioClock* duration_clock () const { return _duration_clock; }
	/* Whether the amount can be applied: a stretch to a length above zero. */
	bool amount_acceptable () const;

	VELMOR::TimeFXRequest request;
	std::list<std::shared_ptr<VELMOR::Region>> regions;
	int status = 0;

	Gtk::Adjustment duration_adjustment;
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
	void on_response (int) override;

private:
	Editor& _editor;
	bool _pitching;
	bool _fixed_end;
	Temporal::timecnt_t _length;
	Temporal::ratio_t _preset;
	AudioClock* _duration_clock;
	bool _ignore_clock_change;
	bool _ignore_adjustment_change;
	sigc::connection _update_connection;
	bool timer_update ();
	void duration_clock_changed ();
	void duration_adjustment_changed ();
	void options_changed ();
};

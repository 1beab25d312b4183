#pragma once

/* The strip-silence dialog: the level below which audio counts as silent,
 * how long a silence must last to be cut, and the fades the remaining
 * pieces get. While it is up, a worker thread of its own finds the silent
 * stretches of each region, and each region shows them as shaded boxes;
 * a change of a value starts the search over. The last values used are
 * kept in the session ("StripSilence"). */

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <pthread.h>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/spinbutton.h>

#include "zelt/signals.h"

#include "velmor/edit/strip_silence.h"

#include "windows/progress_reporter.h"
#include "windows/velmor_dialog.h"

namespace VELMOR {
class AudioRegion;
class Session;
}
namespace VelmorCanvas {
class Rectangle;
}
class XMLNode;

class AudioClock;
class AudioRegionView;

// Made by the editor's strip-silence command for the selected audio region
// views; the editor keeps it and shows the cutting's progress in it. The
// worker thread only reads regions and fills the results under _lock; the
// GUI thread learns of a finished pass through Completed.
class StripSilenceDialog : public VelmorDialog, public ProgressReporter
{
public:
	// starts the first pass at once
	StripSilenceDialog (VELMOR::Session*, std::vector<AudioRegionView*> const&);
	~StripSilenceDialog () override;

	/* the silences of each region found by the last pass */
	VELMOR::StripSilence::SilenceMap silences () const;
	/* the clocks' lengths in samples: at least 1, and at least 0 */
	VELMOR::samplecnt_t minimum_length () const;
	VELMOR::samplecnt_t fade_length () const;
	// the threshold, in dB
	double threshold_db () const { return _threshold.get_value (); }
	/* "StripSilence" with "threshold", "min-length" and "fade-length" */
	XMLNode& get_state () const;

	/* Stops a pass, removes the shaded boxes and leaves the buttons
	 * insensitive; the last results stay. */
	void drop_rects ();
	/* the silent stretches drawn over the regions */
	size_t n_silence_rects () const;

	/* A pass has completed since the last change: Apply is offered. */
	bool ready () const { return _apply && _apply->get_sensitive (); }
	/* passes the worker began, and passes that ran to their end */
	unsigned passes_started () const { return _passes_started.load (); }
	unsigned passes_completed () const { return _passes_completed.load (); }
	/* The progress is refreshed only while a pass runs. */
	bool progress_refresh_running () const { return _progress_refresh.connected (); }
	std::string progress_text () const { return _progress.get_text (); }
	double progress_fraction () const { return _progress.get_fraction (); }

	Gtk::SpinButton& threshold_spinner () { return _threshold; }
	AudioClock& minimum_length_clock () { return *_minimum_length; }
	AudioClock& fade_length_clock () { return *_fade_length; }

	/* what the dialog's labels say */
	std::string shortest_silence_text () const { return _shortest_silence.get_text (); }
	std::string shortest_audible_text () const { return _shortest_audible.get_text (); }

protected:
	// the cutting's progress, 0..1
	void update_progress_gui (float) override;
	// OK stores the values in the session; the dialog stays up
	void on_response (int) override;

private:
	// a region view and the silences the last pass found in it
	struct ViewInfo {
		AudioRegionView* view; /* null once it has gone */
		std::shared_ptr<VELMOR::AudioRegion> region;
		VELMOR::StripSilence::Silences silences;
	};
	/* What a pass searches with, copied from the widgets in the GUI thread. */
	struct Values {
		// the threshold as a gain coefficient
		float amplitude;
		// in samples
		VELMOR::samplecnt_t minimum_length;
		VELMOR::samplecnt_t fade_length;
		unsigned request; /* which request of the GUI thread these answer */
	};
	/* The record a pass shares with the engine's silence finder. */
	class Pass;

	// the regions shown, in the order given
	std::vector<ViewInfo> _views;
	Gtk::SpinButton _threshold;
	AudioClock* _minimum_length;
	AudioClock* _fade_length;
	Gtk::Label _shortest_silence;
	Gtk::Label _shortest_audible;
	Gtk::ProgressBar _progress;
	Gtk::Button* _cancel;
	Gtk::Button* _apply;

	std::atomic<bool> _closing;
	// the worker, running from construction to destruction
	pthread_t _thread;
	bool _thread_started;
	/* held by the worker for a whole pass; guards the views' results and the values */
	mutable std::mutex _lock;
	std::condition_variable _wake;
	bool _stop;
	// set and read under _lock
	bool _wanted;  /* a pass is asked for */
	Values _values;
	// set by the GUI thread to end a running pass early
	std::atomic<bool> _cancel_pass;
	std::mutex _pass_lock; /* guards _pass */
	Pass* _pass;
	// the worker's progress within the current region (0..1), and the regions
	// finished out of those in the pass
	std::atomic<float> _region_progress;
	std::atomic<int> _regions_done;
	std::atomic<int> _regions_in_pass;
	std::atomic<unsigned> _passes_started;
	std::atomic<unsigned> _passes_completed;

	/* the number of the request a completed pass answered */
	ZELT::Signal<void (unsigned)> Completed;
	// the last request made; older answers are ignored
	unsigned _requests; /* GUI thread */
	ZELT::ScopedConnection _completed_connection;
	/* a view that goes (its region cut up by the strip) is forgotten */
	ZELT::ScopedConnection _view_death_connection;
	sigc::connection _progress_refresh;

	// a value changed: the running pass stops and a new one is asked for
	void threshold_changed ();
	void restart_thread ();
	// the widgets' values into _values (under _lock)
	void copy_values ();
	void cancel_pass ();
	// the progress bar from the worker's counters, every 100 ms while a pass runs
	bool refresh_progress ();
	// a pass finished (GUI thread): the shortest silence and audible piece shown,
	// the boxes drawn and Apply offered, unless a newer request is waiting
	void update (unsigned request);
	// the worker's loop: waits for a request, runs a pass over every region
	void detection_thread_work ();
	static void* _detection_thread_work (void*);
	// each region view shows the silences found as shaded boxes
	void draw_rects ();
	// "N ms" at the session's rate
	std::string duration_text (VELMOR::samplecnt_t) const;
	// a clock's length in samples
	VELMOR::samplecnt_t clock_samples (AudioClock&) const;
};

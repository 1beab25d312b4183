#pragma once

/* The strip-silence dialog: the level below which audio counts as silent,
 * how long a silence must last to be cut, and the fades the remaining
 * pieces get. While it is up, each region shows its silent stretches as
 * shaded boxes, found anew whenever a value changes. */

#include <map>
#include <memory>
#include <vector>

#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/spinbutton.h>

#include "velmor/edit/strip_silence.h"

#include "app/support/progress_reporter.h"
#include "config/velmor_dialog.h"

namespace VELMOR {
class AudioRegion;
class Session;
}
namespace VelmorCanvas {
class Rectangle;
}

class AudioRegionView;

class StripSilenceDialog : public VelmorDialog, public ProgressReporter
{
public:
	StripSilenceDialog (VELMOR::Session*, std::vector<AudioRegionView*> const&);
	~StripSilenceDialog () override;

	/* the silences of each region at the current settings */
	VELMOR::StripSilence::SilenceMap silences () const;
	VELMOR::samplecnt_t minimum_length () const;
	VELMOR::samplecnt_t fade_length () const;
	double threshold_db () const { return _threshold.get_value (); }

	/* finds the silences now (otherwise at idle after a change) */
	void update_silences ();
	/* the shaded boxes on the region views */
	size_t n_silence_rects () const { return _rects.size (); }
	void drop_rects ();

	/* what the dialog's labels say */
	std::string shortest_silence_text () const { return _shortest_silence.get_text (); }
	std::string shortest_audible_text () const { return _shortest_audible.get_text (); }

	Gtk::SpinButton& threshold_spinner () { return _threshold; }
	Gtk::SpinButton& minimum_length_spinner () { return _minimum_length; }
	Gtk::SpinButton& fade_length_spinner () { return _fade_length; }

protected:
	void update_progress_gui (float) override;

private:
	struct ViewInfo {
		AudioRegionView* view;
		std::shared_ptr<VELMOR::AudioRegion> region;
		VELMOR::StripSilence::Silences silences;
	};
	std::vector<ViewInfo> _views;
	std::vector<VelmorCanvas::Rectangle*> _rects;
	Gtk::SpinButton _threshold;
	Gtk::SpinButton _minimum_length; /* milliseconds */
	Gtk::SpinButton _fade_length;    /* milliseconds */
	Gtk::Label _shortest_silence;
	Gtk::Label _shortest_audible;
	Gtk::ProgressBar _progress;
	sigc::connection _idle;
	void queue_update ();
	bool idle_update ();
	void draw_rects ();
	std::string duration_text (VELMOR::samplecnt_t) const;
};

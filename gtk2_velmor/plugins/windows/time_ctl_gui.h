#pragma once

/* The editor with which a processor's reported latency or tail time is
 * overridden: a bar showing the time, "Reset", minus and plus, and the unit
 * the two buttons step by ("sample", "msec", "period"). Every change is
 * written at once as the processor's user latency or tail time; "Reset"
 * drops it. Latencies span one second, tail times twenty. */

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>

#include "velmor/util/types.h"

#include "widgets/slider_controller.h"

namespace VELMOR {
class Latent;
class TailTime;
}

/* The value reaches the processor as soon as the bar or a button moves it
 * (there is no OK), with no undo step. */
class TimeCtlGUI : public Gtk::VBox
{
public:
	// Made by a plug-in GUI's latency (or tail time) button and kept in its window;
	// the processor must outlive it. sample_rate in Hz, period in samples (one
	// engine cycle); the bar starts at the processor's reported time.
	TimeCtlGUI (VELMOR::Latent&, VELMOR::samplepos_t sample_rate, VELMOR::samplepos_t period);
	TimeCtlGUI (VELMOR::TailTime&, VELMOR::samplepos_t sample_rate, VELMOR::samplepos_t period);
	~TimeCtlGUI () override;

	// the bar shows the effective time again (without writing it)
	void refresh ();
	// drops the user's value; the bar shows the reported one
	void reset ();
	// the bar moved: its value (samples) becomes the user latency or tail time
	void finish ();
	// one step of the chosen unit down (-1) or up (1)
	void change_from_button (int dir);

	Gtk::Adjustment& adjustment () { return _adjustment; }
	Gtk::ComboBoxText& units () { return _units; }
	Gtk::Button& reset_button () { return _reset_button; }

private:
	/* The time bar: its label is the adjustment's samples shown as a time
	 * at the rate given. */
	class Bar : public VelmorWidgets::BarController
	{
	public:
		Bar (Gtk::Adjustment& a, float rate) : VelmorWidgets::BarController (a), _adj (a), _rate (rate) {}
		// the time as text at the session's rate
		std::string get_label (double&) override;
	private:
		Gtk::Adjustment& _adj;
		float _rate;
	};

	void init ();
	// the bar's top in samples: a second for latencies, the longest tail time allowed otherwise
	VELMOR::samplecnt_t ceiling () const;

	VELMOR::Latent* _latent = nullptr;
	VELMOR::TailTime* _tailtime = nullptr;
	VELMOR::samplepos_t _sample_rate;
	VELMOR::samplepos_t _period;
	// set while the editor moves the bar itself: finish writes nothing then
	bool _ignore_changes = false;
	Gtk::Adjustment _adjustment;
	Bar _bar;
	Gtk::HBox _bar_box;
	Gtk::HBox _button_box;
	Gtk::Button _minus_button;
	Gtk::Button _plus_button;
	Gtk::Button _reset_button;
	Gtk::ComboBoxText _units;
};

/* Faders with a numeric entry and MIDI learn, and the bar controller. */
#pragma once

#include <memory>

#include <gtkmm/alignment.h>
#include <gtkmm/spinbutton.h>

#include "widgets/binding_proxy.h"
#include "widgets/velmor_fader.h"
#include "zelt/signals.h"

namespace ZELT {
class Controllable;
}

namespace VelmorWidgets {

/* A fader on an adjustment. Built with an adjustment, the caller keeps the
 * adjustment and the control in step; built without one, the controller makes
 * its own adjustment (0..1, the control's interface value) and follows and
 * writes the control itself. */
class SliderController : public VelmorFader
{
public:
	SliderController (Gtk::Adjustment* adj, std::shared_ptr<ZELT::Controllable>, int orientation, int span, int girth);
	SliderController (std::shared_ptr<ZELT::Controllable>, int orientation, int span, int girth);
	~SliderController () override;

	void set_controllable (std::shared_ptr<ZELT::Controllable>);
	std::shared_ptr<ZELT::Controllable> get_controllable () const { return _binding_proxy.get_controllable (); }

	/* The numeric entry (shown by a double click, hidden by Enter/Escape
	 * or losing focus; Enter writes the value). */
	Gtk::SpinButton& get_spin_button () { return _spin; }
	Gtk::Adjustment& get_spin_adjustment () { return _spin_adjustment; }
	void set_digits (int d) { _spin.set_digits (d); }

	/* A double click asks for the numeric entry (the entry's adjustment
	 * is already set to the fader's range and value); the container
	 * shows it. */
	sigc::signal<void> SpinRequested;
	/* The entry was activated or left: its value went to the fader. */
	sigc::signal<void> SpinDone;

protected:
	bool on_button_press_event (GdkEventButton*) override;
	void adjustment_changed () override;

private:
	void init ();
	void controllable_changed ();
	void spin_activated ();
	bool spin_focus_out (GdkEventFocus*);

	Gtk::Adjustment* _own_adjustment;
	BindingProxy _binding_proxy;
	Gtk::Adjustment _spin_adjustment;
	Gtk::SpinButton _spin;
	ZELT::ScopedConnection _watch;
	bool _updating;
};

/* A SliderController laid out horizontally (HSliderController) or vertically. */
class HSliderController : public SliderController
{
public:
	HSliderController (Gtk::Adjustment* adj, std::shared_ptr<ZELT::Controllable> c = std::shared_ptr<ZELT::Controllable> (), int fader_length = 0, int fader_girth = 0);
	HSliderController (std::shared_ptr<ZELT::Controllable> c, int fader_length = 0, int fader_girth = 0);
};

class VSliderController : public SliderController
{
public:
	VSliderController (Gtk::Adjustment* adj, std::shared_ptr<ZELT::Controllable> c = std::shared_ptr<ZELT::Controllable> (), int fader_length = 0, int fader_girth = 0);
	VSliderController (std::shared_ptr<ZELT::Controllable> c, int fader_length = 0, int fader_girth = 0);
};

/* A horizontal bar slider with a text label (from get_label) and a numeric
 * entry on double click. */
class BarController : public Gtk::Alignment
{
public:
	BarController (Gtk::Adjustment& adj, std::shared_ptr<ZELT::Controllable> = std::shared_ptr<ZELT::Controllable> ());
	~BarController () override;

	void set_tweaks (FaderWidget::Tweaks t) { _slider.set_tweaks (t); }
	FaderWidget::Tweaks tweaks () const { return _slider.tweaks (); }
	void set_digits (int d) { _slider.set_digits (d); }
	HSliderController& slider () { return _slider; }
	/* Re-reads the label. */
	void refresh_label ();
	/* Shows the numeric entry instead of the bar, and back. */
	void switch_to_spinner ();
	void switch_to_bar ();
	bool showing_spinner () const { return _showing_spinner; }

	sigc::signal<void, int> StartGesture;
	sigc::signal<void, int> StopGesture;

	/* The text shown in the bar and where (0 left .. 1 right); the default
	 * shows the adjustment's value. */
	virtual std::string get_label (double& xpos);

protected:
	void on_size_request (Gtk::Requisition*) override;

private:
	void before_expose ();

	HSliderController _slider;
	bool _showing_spinner;
};

} // namespace VelmorWidgets

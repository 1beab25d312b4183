/* The small widget that shows and changes one automation control: a bar
 * for continuous values, a knob where the owner asks for one, an on/off
 * button for toggles. A drag or a press is a touch of the control, so a
 * lane in Touch or Latch writes while the transport rolls. While the
 * control's automation plays the widget is greyed out. Frequency- and
 * note-valued bars offer halve, double, a note picked on a keyboard and
 * tempo-synced values on the right button. */
#pragma once

#include <memory>

#include <gtkmm/adjustment.h>
#include <gtkmm/alignment.h>

#include "zelt/signals.h"
#include "noktal/parameter.h"
#include "velmor/control/automation_types.h"

#include "widgets/slider_controller.h"

namespace VELMOR {
class AutomationControl;
}

/* The bar slider whose label is the control's own text for its value. */
class AutomationBarController : public VelmorWidgets::BarController
{
public:
	AutomationBarController (std::shared_ptr<VELMOR::AutomationControl>, Gtk::Adjustment*);
	~AutomationBarController () override;

	std::string get_label (double& xpos) override;

private:
	std::shared_ptr<VELMOR::AutomationControl> _controllable;
};

// Made through create () by automation lanes and generic plug-in editors and
// shared by them; GUI thread only. The control's changes reach the widget
// through the GUI loop of the thread that made it; the widget's changes reach
// the control at once.
class AutomationController : public Gtk::Alignment
{
public:
	static std::shared_ptr<AutomationController> create (Noktal::Parameter const&, VELMOR::ParameterDescriptor const&,
	                                                     std::shared_ptr<VELMOR::AutomationControl>, bool use_knob = false);

	AutomationController (std::shared_ptr<VELMOR::AutomationControl>, Gtk::Adjustment*, bool use_knob);
	~AutomationController () override;

	Gtk::Widget* widget () const { return _widget; }
	Gtk::Adjustment* adjustment () const { return _adjustment; }
	std::shared_ptr<VELMOR::AutomationControl> controllable () const { return _controllable; }

	/* Shows the control's current value (not while a gesture holds the widget). */
	void display_effective_value ();
	/* Insensitive while the control's automation plays. */
	void automation_state_changed ();
	void value_adjusted ();

	/* Gesture start and end: a touch of the control at the transport's position. */
	void start_touch (int);
	void end_touch (int);
	bool button_press (GdkEventButton*);
	bool button_release (GdkEventButton*);
	/* The right-button menu of hertz and note bars. */
	bool on_button_release (GdkEventButton*);

	/* A note picked on a keyboard: its frequency for a hertz control, its
	 * number for a MIDI-note one (within the control's range); nothing
	 * when the dialog is cancelled. */
	void run_note_select_dialog ();
	void set_freq_beats (double beats);
	void set_ratio (double ratio);

	void stop_updating ();
	/* The scroll wheel leaves a bar alone (for lanes in a scrolled list). */
	void disable_vertical_scroll ();

	bool grabbed () const { return _grabbed; }

private:
	void write_clamped (double);

	Gtk::Widget* _widget;
	std::shared_ptr<VELMOR::AutomationControl> _controllable;
	Gtk::Adjustment* _adjustment;
	sigc::connection _display_update_connection;
	ZELT::ScopedConnectionList _engine_connections;
	bool _ignore_change;
	bool _grabbed;
};

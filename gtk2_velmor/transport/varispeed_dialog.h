#pragma once

/* Sets the session's default play speed (varispeed) as semitones and cents or
 * as a percentage, the two kept in step; the speed is sent as a field changes
 * and lasts while the dialog is shown (hiding it goes back to 1.0). */

#include <gtkmm/adjustment.h>
#include <gtkmm/spinbutton.h>

#include "windows/velmor_dialog.h"

// Held by the shuttle control and shown by its varispeed button; GUI thread
// only.
class VarispeedDialog : public VelmorDialog
{
public:
	// Semitones from -12 to 12, cents from -100 to 100 and 48 to 200 percent;
	// the dialog is not modal.
	VarispeedDialog ();
	~VarispeedDialog () override;

	/* Steps the semitones by delta (fractions become cents). */
	void adj_semi (double delta);

	// Takes the speed from the semitones and cents (or from the percentage),
	// capped at the engine's "max-transport-speed", puts it into the other
	// field and sends it to the session when it differs from the current one.
	void apply_semitones ();
	void apply_percentage ();

	/* The speed the fields stand for. */
	// 2 to the power of (100 × semitones + cents) / 1200
	static double semitones_to_speed (int semitones, int cents);
	/* The fields for a speed (> 0): semitones and cents. */
	// (for a speed above 1, more than 50 cents round up to the next semitone)
	static void speed_to_semitones (double speed, int& semitones, int& cents);

	Gtk::Adjustment& semitones_adj () { return _semitones_adj; }
	Gtk::Adjustment& cents_adj () { return _cents_adj; }
	Gtk::Adjustment& percent_adj () { return _percent_adj; }

protected:
	// Showing sends the speed of the fields; hiding goes back to 1.0.
	void on_show () override;
	void on_hide () override;
	// Keys go to the main window's bindings.
	bool on_key_press_event (GdkEventKey*) override;

private:
	Gtk::Adjustment _semitones_adj;
	Gtk::Adjustment _cents_adj;
	Gtk::Adjustment _percent_adj;
	Gtk::SpinButton _semitones_spin;
	Gtk::SpinButton _cents_spin;
	Gtk::SpinButton _percent_spin;
	// set while the dialog sets its own fields
	bool _ignore_changes;

	void set_fields_from_speed (double speed);
	void send (double speed);
};

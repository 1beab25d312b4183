#pragma once

/* A control of the virtual keyboard window (pitch bend, modulation, the
 * four controllers): a value from 0 to an upper bound, starting at its
 * normal value, that the window's sliders and knobs set and whose change
 * (ValueChanged, with the value as an int) the window sends as MIDI.
 * Setting the value it already has changes and announces nothing. GUI
 * thread. */

#include <string>

#include "zelt/controllable.h"
#include "zelt/signals.h"

// Made and owned by the virtual keyboard window, one per control;
// ValueChanged is emitted in the thread that sets the value, the GUI thread
// here.
class VKBDControl : public ZELT::Controllable
{
public:
	VKBDControl (std::string const& name, double normal, double upper);

	void set_value (double, ZELT::Controllable::GroupControlDisposition) override;
	double get_value () const override { return _value; }
	/* the value as a whole number */
	std::string get_user_string () const override;
	double lower () const override { return _lower; }
	double upper () const override { return _upper; }
	double normal () const override { return _normal; }

	/* after every change of the value, called before set_value returns */
	ZELT::Signal<void (int)> ValueChanged;

private:
	double _lower;
	double _upper;
	double _normal;
	double _value;
};

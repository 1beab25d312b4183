#pragma once

/* The tool window of a two-dimensional panner: a large Panner2d, "Bypass"
 * and the width (-100 to 100 percent). GUI thread only. */

#include <memory>

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/togglebutton.h>

#include "zelt/signals.h"

#include "windows/velmor_window.h"
#include "panners/panner_2d.h"

// Made on first use by its PannerUI (a double click on the small circle, or
// "Edit..." in its menu) and deleted when the area is given another panner;
// the circle, "Bypass" and the width reach the panner at once.
class Panner2dWindow : public VelmorWindow
{
public:
	// Built by the panner area on an edit of the circle, which owns it. Follows
	// the shell's bypass and the pannable's width from then on.
	Panner2dWindow (std::shared_ptr<VELMOR::PannerShell>, int height, uint32_t n_inputs);

	// Redraws the circle for another number of inputs.
	void reset (uint32_t n_inputs);
	// The circle and the whole window together.
	void set_sensitive (bool);
	Panner2d& panner () { return widget; }
	Gtk::ToggleButton& bypass () { return bypass_button; }
	Gtk::SpinButton& width_spin () { return width_spinner; }

protected:
	// Keys go to the global bindings; releases are swallowed.
	bool on_key_press_event (GdkEventKey*) override;
	bool on_key_release_event (GdkEventKey*) override;

private:
	// The button sets the shell's bypass; `set_bypassed` shows the shell's and
	// makes the width insensitive for a panner that cannot change its width.
	void bypass_toggled ();
	void set_bypassed ();
	// The spinner sets the panner's width (percent / 100); `set_width` shows
	// the width control's value.
	void width_changed ();
	void set_width ();
	// A new pannable: its width control is watched in place of the old one.
	void pannable_handler ();

	std::shared_ptr<VELMOR::PannerShell> _shell;
	Panner2d widget;
	Gtk::HBox hpacker;
	Gtk::VBox button_box;
	Gtk::VBox spinner_box;
	Gtk::VBox left_side;
	Gtk::ToggleButton bypass_button;
	Gtk::Adjustment width_adjustment;
	Gtk::SpinButton width_spinner;
	ZELT::ScopedConnectionList connections;
	// the width control's, dropped when the pannable changes
	ZELT::ScopedConnectionList panvalue_connections;
};

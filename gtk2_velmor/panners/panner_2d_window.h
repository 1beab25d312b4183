#pragma once

/* The tool window of a two-dimensional panner: a large Panner2d, "Bypass"
 * and the width (-100 to 100 percent). GUI thread only. */

#include <memory>

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/togglebutton.h>

#include "zelt/signals.h"

#include "config/velmor_window.h"
#include "panners/panner_2d.h"

class Panner2dWindow : public VelmorWindow
{
public:
	Panner2dWindow (std::shared_ptr<VELMOR::PannerShell>, int height, uint32_t n_inputs);

	void reset (uint32_t n_inputs);
	void set_sensitive (bool);
	Panner2d& panner () { return widget; }
	Gtk::ToggleButton& bypass () { return bypass_button; }
	Gtk::SpinButton& width_spin () { return width_spinner; }

protected:
	bool on_key_press_event (GdkEventKey*) override;
	bool on_key_release_event (GdkEventKey*) override;

private:
	void bypass_toggled ();
	void set_bypassed ();
	void width_changed ();
	void set_width ();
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
	ZELT::ScopedConnectionList panvalue_connections;
};

#pragma once

/* The pin editor of one plug-in insert: how many instances run, and which
 * of the insert's input channels feed which input pin of which instance (and
 * which output pin writes which output channel). Every change goes to the
 * engine at once; the editor follows the insert's map and configuration
 * changes. */

#include <memory>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/table.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/button.h>

#include "zelt/signals.h"

#include "velmor/process/data_type.h"

#include "config/velmor_window.h"

namespace VELMOR {
class PluginInsert;
class Route;
}

class PluginPinWidget : public Gtk::VBox
{
public:
	PluginPinWidget (std::shared_ptr<VELMOR::PluginInsert>);

	/* input channel `channel` feeds input pin `pin` of instance `instance` (audio);
	 * false when the engine refused the map */
	bool connect_input (uint32_t channel, uint32_t instance, uint32_t pin);
	bool disconnect_input (uint32_t instance, uint32_t pin);
	bool connect_output (uint32_t instance, uint32_t pin, uint32_t channel);
	/* runs `n` instances of the plug-in (a custom configuration) */
	bool set_instance_count (uint32_t n);
	bool reset_configuration ();
	/* "Manual Config": automatic configuration (false) or the present shape kept as a
	 * manual one (true) */
	bool set_manual (bool);
	/* one audio output more or less (a manual configuration) */
	bool add_remove_port (bool add);
	Gtk::ToggleButton& manual_button () { return _manual; }
	void set_strict_io (bool);

	/* the check box for input channel -> (instance, pin); null when there is none */
	Gtk::CheckButton* input_cell (uint32_t channel, uint32_t instance, uint32_t pin);
	Gtk::SpinButton& instance_spin () { return _instances; }
	std::shared_ptr<VELMOR::Route> route () const;

private:
	void refill ();
	void cell_toggled (Gtk::CheckButton*, bool input, uint32_t channel, uint32_t instance, uint32_t pin);
	void instances_changed ();

	std::weak_ptr<VELMOR::PluginInsert> _pi;
	Gtk::HBox _top;
	Gtk::SpinButton _instances;
	Gtk::CheckButton _strict_io;
	Gtk::ToggleButton _manual;
	Gtk::Button _add_out;
	Gtk::Button _remove_out;
	Gtk::Table* _in_table = nullptr;
	Gtk::Table* _out_table = nullptr;
	struct Cell {
		bool input;
		uint32_t channel, instance, pin;
		Gtk::CheckButton* button;
	};
	std::vector<Cell> _cells;
	bool _ignore = false;
	ZELT::ScopedConnectionList _connections;
};

/* The window of a plug-in insert's pin editor. */
class PluginPinWindow : public VelmorWindow
{
public:
	PluginPinWindow (std::shared_ptr<VELMOR::PluginInsert>);
	PluginPinWidget& widget () { return _widget; }

private:
	PluginPinWidget _widget;
};

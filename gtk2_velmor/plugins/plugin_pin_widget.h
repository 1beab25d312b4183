#pragma once

/* The pin editor of one plug-in insert: how many instances run, and, drawn
 * in one area, the insert's input ports along the top, its output ports
 * along the bottom and a box per instance with its input pins on top and its
 * output pins below, wires showing which port feeds which pin, which pin
 * feeds which output and which outputs are fed straight from an input (thru,
 * dashed). Wires are made by clicking two ends or dragging from one to the
 * other, moved by picking them up at their downstream end, and removed with
 * the right button; a right click on empty space offers a reset and clearing.
 * Every change goes to the engine at once; the drawing follows the insert's
 * map and configuration changes. */

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/menu.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/table.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/button.h>

#include "zelt/signals.h"

#include "velmor/plugins/chan_mapping.h"
#include "velmor/process/chan_count.h"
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
	~PluginPinWidget () override;

	enum CtrlType : uint32_t {
		Input,  /* an input port of the insert */
		Sink,   /* an input pin of one instance */
		Source, /* an output pin of one instance */
		Output, /* an output port of the insert */
	};
	enum ClearMode {
		ClearInputs = 1,
		ClearOutputs = 2,
		ClearAll = 3,
	};
	/* a drawn element: shared, compared by identity */
	struct _CtrlElem {
		CtrlType type;
		VELMOR::DataType dt;
		uint32_t id; /* port or pin index within its data type */
		uint32_t ip; /* instance of a pin, 0 for ports */
		uint32_t bus;
		bool sc;     /* a sidechain input or pin */
	};
	typedef std::shared_ptr<_CtrlElem> CtrlElem;

	/* the routing drawing, where an element lies in it (false: none such),
	 * the maps it shows and what is selected */
	Gtk::DrawingArea& routing_area () { return _area; }
	bool element_box (CtrlType, VELMOR::DataType, uint32_t id, uint32_t ip, double& x, double& y, double& w, double& h) const;
	VELMOR::ChanMapping shown_input_map (uint32_t instance) const;
	VELMOR::ChanMapping shown_output_map (uint32_t instance) const;
	VELMOR::ChanMapping shown_thru_map () const { return _thru_map; }
	CtrlElem selected_element () const { return _selected; }
	Gtk::Menu& reset_menu () { return _reset_menu; }
	void reset_mapping ();
	void clear_mapping (ClearMode);
	/* rebuilds the drawing's model from the insert */
	void plugin_reconfigured ();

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

	Gtk::SpinButton& instance_spin () { return _instances; }
	std::shared_ptr<VELMOR::Route> route () const;

private:
	struct CtrlWidget {
		CtrlWidget (std::string const& n, CtrlType t, VELMOR::DataType dt, uint32_t id, uint32_t ip, uint32_t bus, bool sc)
			: name (n), e (new _CtrlElem { t, dt, id, ip, bus, sc }) {}
		std::string name;
		double x = 0, y = 0, w = 0, h = 0;
		bool prelight = false;
		CtrlElem e;
	};

	void refill ();
	void instances_changed ();
	void queue_idle_update ();

	/* layout and drawing */
	void update_element_pos ();
	CtrlWidget const& get_io_ctrl (CtrlType, VELMOR::DataType, uint32_t id, uint32_t ip = 0) const;
	CtrlWidget const* widget_of (CtrlElem const&) const;
	CtrlWidget const* find_io_ctrl (CtrlType, VELMOR::DataType, uint32_t id, uint32_t ip = 0) const;
	void edge_coordinates (CtrlWidget const&, double& x, double& y) const;
	void darea_size_request (Gtk::Requisition*);
	void darea_size_allocate (Gtk::Allocation&);
	bool darea_expose_event (GdkEventExpose*);
	void draw_connection (cairo_t*, double x0, double x1, double y0, double y1, bool midi, bool horizontal, bool dashed) const;
	void draw_connection (cairo_t*, CtrlWidget const& a, CtrlWidget const& b, bool dashed = false) const;
	void draw_io_pin (cairo_t*, CtrlWidget const&) const;
	void draw_plugin_pin (cairo_t*, CtrlWidget const&);
	void paint_element (cairo_t*, CtrlWidget const&) const;
	void draw_bus_groups (cairo_t*, CtrlType) const;
	void set_colour (cairo_t*, bool midi) const;

	/* editing */
	static bool is_valid_pair (CtrlElem const& selected, CtrlElem const& target);
	bool darea_motion_notify_event (GdkEventMotion*);
	bool darea_button_press_event (GdkEventButton*);
	bool darea_button_release_event (GdkEventButton*);
	void start_drag (CtrlElem const&, double x, double y);
	void handle_input_action (CtrlElem const& sink, CtrlElem const& input);
	void handle_output_action (CtrlElem const& source, CtrlElem const& output);
	void handle_thru_action (CtrlElem const& output, CtrlElem const& input);
	bool handle_disconnect (CtrlElem const&, bool quiet = false);
	void disconnect_other_outputs (uint32_t skip_instance, VELMOR::DataType, uint32_t output);
	void disconnect_other_thru (VELMOR::DataType, uint32_t output);
	CtrlElem element_for (CtrlType, VELMOR::DataType, uint32_t id, uint32_t ip = 0) const;

	std::weak_ptr<VELMOR::PluginInsert> _pi;
	Gtk::HBox _top;
	Gtk::SpinButton _instances;
	Gtk::CheckButton _strict_io;
	Gtk::ToggleButton _manual;
	Gtk::Button _add_out;
	Gtk::Button _remove_out;
	bool _ignore = false;
	ZELT::ScopedConnectionList _connections;

	/* the drawing's model: a snapshot of the insert taken by the refresh */
	Gtk::DrawingArea _area;
	Gtk::Menu _reset_menu;
	CtrlElem _selected;
	CtrlElem _target;
	CtrlElem _hovered;
	CtrlElem _detached; /* the old downstream end of a wire being moved */
	std::vector<CtrlWidget> _elements;
	std::map<uint32_t, VELMOR::ChanMapping> _input_maps;
	std::map<uint32_t, VELMOR::ChanMapping> _output_maps;
	VELMOR::ChanMapping _thru_map;
	bool _midi_bypass = false;
	uint32_t _instance_count = 0;
	VELMOR::ChanCount _configured_in, _internal_in, _configured_out, _pins_in, _pins_out;
	double _box_half_width = 0, _box_half_height = 0;
	double _pin_size = 10;
	double _area_width = 0, _area_height = 0, _inner_width = 0;
	double _margin_x = 28, _margin_y = 40;
	double _min_width = 300, _min_height = 200;
	uint32_t _plain_input_count = 0;
	uint32_t _sidechain_input_count = 0;
	bool _layout_valid = false;
	bool _updates_suppressed = false;
	bool _dragging = false;
	double _drag_x = 0, _drag_y = 0;
	sigc::connection _idle_update;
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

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
 * map and configuration changes.
 *
 * The left column switches between the engine's automatic configuration and
 * a manual one, in which instances (or input pins) and output ports are added
 * and removed; in the automatic one the output presets choose the outputs of
 * a plug-in that offers several. The right column gives the insert a
 * side-chain input, lists its ports with where each is connected, adds and
 * removes ports and feeds a port from a new send of another route (with the
 * send's level under it). */

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <functional>
#include <list>

#include <gtkmm/adjustment.h>
#include <gtkmm/alignment.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/menu.h>
#include <gtkmm/label.h>
#include <gtkmm/sizegroup.h>
#include <gtkmm/table.h>

#include "zelt/signals.h"

#include "velmor/plugins/chan_mapping.h"
#include "velmor/process/chan_count.h"
#include "velmor/process/data_type.h"

#include "widgets/slider_controller.h"
#include "widgets/velmor_button.h"
#include "widgets/velmor_dropdown.h"
#include "zedor2ezu/persistent_tooltip.h"

#include "velmor/session/session_handle.h"

namespace VELMOR {
class AutomationControl;
class IO;
class Port;
class PluginInsert;
class Route;
class Session;
}

class IOSelectorWindow;

// Made by the pin dialog (which shares it with nobody else); GUI thread only.
// The insert's reconfigurations arrive through the GUI loop and are folded
// into one refresh at the next idle. Wire changes make no undo step.
class PluginPinWidget : public VELMOR::SessionHandlePtr, public Gtk::VBox
{
public:
	PluginPinWidget (std::shared_ptr<VELMOR::PluginInsert>);
	~PluginPinWidget () override;

	/* stored, then the drawing is rebuilt from the insert */
	void set_session (VELMOR::Session*) override;
	std::shared_ptr<VELMOR::PluginInsert> insert () const { return _pi.lock (); }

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
	// the engine's default maps back; clear_mapping empties the input, output or
	// both maps of every instance
	void reset_mapping ();
	void clear_mapping (ClearMode);
	/* rebuilds the drawing's model from the insert */
	void plugin_reconfigured ();

	/* input channel `channel` feeds input pin `pin` of instance `instance` (audio);
	 * false when the engine refused the map */
	bool connect_input (uint32_t channel, uint32_t instance, uint32_t pin);
	bool disconnect_input (uint32_t instance, uint32_t pin);
	bool connect_output (uint32_t instance, uint32_t pin, uint32_t channel);

	/* ---- the configuration column. Each command asks the route that owns
	 * the insert; false (with the warning shown) when it refused. */
	/* "Manual Config": the present shape kept as a manual configuration, or
	 * (when manual) back to the automatic one */
	bool reset_configuration ();
	/* one instance more or less */
	bool add_remove_plugin_clicked (bool add);
	/* one input pin of the type more or less (plug-ins with flexible pins) */
	bool add_remove_inpin_clicked (bool add, VELMOR::DataType);
	/* one output port of the type more or less; a new audio output is fed
	 * by the plug-in pin its index names */
	bool add_remove_port_clicked (bool add, VELMOR::DataType);
	/* the output preset of `n` audio channels (0: automatic) */
	bool select_output_preset (uint32_t n);
	/* the warning every failing command shows (through PluginReport) */
	void error_message_dialog (std::string const&) const;
	/* true while a warning runs (a modal dialog inside one of this editor's
	 * handlers): nothing may destroy the editor meanwhile */
	bool reporting () const { return _reporting > 0; }
	/* a warning was closed; the handler that showed it is still returning */
	sigc::signal<void>& report_done () { return _report_done; }

	/* the buttons as the user clicks them */
	VelmorWidgets::VelmorButton& manual_button () { return _btn_manual; }
	VelmorWidgets::VelmorButton& instance_button (bool add) { return add ? _add_plugin : _del_plugin; }
	VelmorWidgets::VelmorButton& inpin_button (bool add, VELMOR::DataType dt) { return dt == VELMOR::DataType::MIDI ? (add ? _add_midi_inpin : _del_midi_inpin) : (add ? _add_audio_inpin : _del_audio_inpin); }
	VelmorWidgets::VelmorButton& port_button (bool add, VELMOR::DataType dt) { return dt == VELMOR::DataType::MIDI ? (add ? _add_midi_port : _del_midi_port) : (add ? _add_audio_port : _del_audio_port); }
	VelmorWidgets::VelmorDropdown& output_presets () { return _output_presets; }
	bool flexible_pins () const { return _flexible_pins; }

	/* ---- the side-chain column */
	// adds the side-chain input or removes it (through the route; a warning when refused)
	void toggle_sidechain ();
	void add_sidechain_port (VELMOR::DataType);
	VelmorWidgets::VelmorButton& sidechain_button () { return _tgl_sidechain; }
	VelmorWidgets::VelmorButton& add_sidechain_button (VELMOR::DataType dt) { return dt == VELMOR::DataType::MIDI ? _add_sc_midi : _add_sc_audio; }
	Gtk::Table& sidechain_table () { return *_sidechain_tbl; }
	/* the menu of a side-chain port (as its button's left click fills it) */
	Gtk::Menu& input_menu () { return _input_menu; }
	void fill_input_menu (std::weak_ptr<VELMOR::Port>);
	/* a new send of `route` feeds the side-chain port */
	void add_send_from (std::weak_ptr<VELMOR::Port>, std::weak_ptr<VELMOR::Route>);
	// a side-chain port's connections dropped, or the port removed; like every
	// side-chain change, refused (with a notice) while recording
	void disconnect_port (std::weak_ptr<VELMOR::Port>);
	void remove_port (std::weak_ptr<VELMOR::Port>);
	/* the routing grid of the side-chain input */
	// shows (made on first use, owned by the editor) or hides the side-chain's
	// routing window
	void connect_sidechain ();
	IOSelectorWindow* routing_window () const { return _routing_window; }
	/* a short label for a port a side-chain port is connected to */
	// the engine's pretty name (up to a "/") when it has one; system capture
	// ports as they are; the program's own ports without their client
	static std::string port_label (std::string const& port_name, bool strip_client);

	/* One send parameter's slider under the side-chain port the send feeds. */
	class Control : public sigc::trackable
	{
	public:
		// writes the send's control without its group, no undo step
		Control (std::shared_ptr<VELMOR::AutomationControl>, std::string const& name);
		~Control ();
		Gtk::Alignment box;
		Gtk::Adjustment& adjustment () { return _adjustment; }
		std::shared_ptr<VELMOR::AutomationControl> control () const { return _control.lock (); }
		std::string const& tooltip () const { return _slider_tooltip.tip (); }
		void control_changed ();

	private:
		void slider_adjusted ();
		void set_tooltip ();

		std::weak_ptr<VELMOR::AutomationControl> _control;
		Gtk::Adjustment _adjustment;
		VelmorWidgets::HSliderController _slider;
		Zedor2ezu::PersistentTooltip _slider_tooltip;
		bool _ignore_adjustment = false;
		sigc::connection _timer_connection;
		std::string _name;
	};
	std::list<Control*> const& send_controls () const { return _send_controls; }

	std::shared_ptr<VELMOR::Route> route () const;

private:
	mutable int _reporting = 0;
	sigc::signal<void> _report_done;
	/* One drawn element of the routing area (a port of the insert or a
	 * pin of one instance): its box in the area's pixels, set again by
	 * each layout, and whether the pointer is over it. The element itself
	 * is shared and compared by identity, so that the selection survives
	 * a layout. */
	struct CtrlWidget {
		CtrlWidget (std::string const& n, CtrlType t, VELMOR::DataType dt, uint32_t id, uint32_t ip, uint32_t bus, bool sc)
			: name (n), e (new _CtrlElem { t, dt, id, ip, bus, sc }) {}
		std::string name;
		double x = 0, y = 0, w = 0, h = 0;
		bool prelight = false;
		CtrlElem e;
	};

	// the send sliders go at once (their send may be going), the refresh at idle
	void queue_idle_update ();
	/* the refresh's part for the two columns */
	void update_controls ();
	void refill_output_presets ();
	void refill_sidechain_table ();
	uint32_t add_port_to_table (std::shared_ptr<VELMOR::Port>, uint32_t row, bool removable);
	bool sc_input_press (GdkEventButton*, std::weak_ptr<VELMOR::Port>);
	bool sc_input_release (GdkEventButton*);
	uint32_t maybe_add_route_to_input_menu (std::shared_ptr<VELMOR::Route>, VELMOR::DataType, std::weak_ptr<VELMOR::Port>);
	void port_connected_or_disconnected (std::weak_ptr<VELMOR::Port>, std::weak_ptr<VELMOR::Port>);
	void port_pretty_name_changed (std::string);
	void delete_send_controls ();
	VELMOR::Session* pi_session () const;
	/* while recording nothing changes: the notice is shown instead (true) */
	bool refused_while_recording () const;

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
	VelmorWidgets::VelmorButton _btn_manual;
	VelmorWidgets::VelmorButton _tgl_sidechain;
	VelmorWidgets::VelmorButton _add_plugin, _del_plugin;
	VelmorWidgets::VelmorButton _add_audio_inpin, _del_audio_inpin;
	VelmorWidgets::VelmorButton _add_midi_inpin, _del_midi_inpin;
	VelmorWidgets::VelmorButton _add_audio_port, _del_audio_port;
	VelmorWidgets::VelmorButton _add_midi_port, _del_midi_port;
	VelmorWidgets::VelmorButton _add_sc_audio, _add_sc_midi;
	VelmorWidgets::VelmorDropdown _output_presets;
	Gtk::Menu _input_menu;
	Gtk::Table* _sidechain_tbl = nullptr;
	Glib::RefPtr<Gtk::SizeGroup> _button_size_group;
	bool _flexible_pins = false;
	IOSelectorWindow* _routing_window = nullptr;
	std::list<Control*> _send_controls;
	ZELT::ScopedConnectionList _connections;
	ZELT::ScopedConnectionList _port_connections;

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
	// pixels, scaled with the UI (even numbers)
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


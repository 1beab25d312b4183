#pragma once

/* One row of a processor box: the name button of one engine processor with
 * its bypass LED and its inline controls. The row follows the processor's
 * active and name changes; the box makes, places and deletes rows. */

#include <list>
#include <memory>
#include <string>

#include <gtkmm/adjustment.h>
#include <gtkmm/alignment.h>
#include <gtkmm/box.h>
#include <gtkmm/menu.h>
#include <sigc++/trackable.h>

#include "zelt/signals.h"

#include "zedor2ezu/dnd_vbox.h"
#include "zedor2ezu/persistent_tooltip.h"

#include "velmor/plugins/plugin.h"

#include "widgets/slider_controller.h"
#include "widgets/velmor_button.h"

#include "plugins/processors/routing_icon.h"
#include "shared_widgets/strip_width.h"

class XMLNode;
class PluginDisplay;
class ProcessorBox;

namespace VELMOR {
class Processor;
class PluginInsert;
class AutomationControl;
}

// GUI thread only; the processor's signals reach the row through the GUI loop.
class ProcessorEntry : public Zedor2ezu::DnDVBoxChild, public virtual sigc::trackable
{
public:
	enum ProcessorPosition {
		PreFader = 0,
		Fader = 1,
		PostFader = 2
	};

	// parent: the box the row belongs to (null in tests)
	ProcessorEntry (ProcessorBox* parent, std::shared_ptr<VELMOR::Processor>, Width);
	~ProcessorEntry () override;

	Gtk::Widget& widget () override { return _vbox; }
	Gtk::Widget& action_widget () override { return _button; }
	std::string drag_text () const override { return name (Wide); }
	// adds or removes one state bit (selected, active ...) on the name button
	void set_visual_state (Zedor2ezu::VisualState, bool onoff) override;
	bool is_selectable () const override { return _selectable; }
	// a plug-in dragged to the favourites list: its type, id and (when unchanged
	// since loaded) preset uri; false for other targets and processors
	bool drag_data_get (Glib::RefPtr<Gdk::DragContext> const&, Gtk::SelectionData&) override;
	// a parameter-copy drop is possible: another instance of the same plug-in
	// (same type, id and channel strip kind)
	bool can_copy_state (Zedor2ezu::DnDVBoxChild* other) const override;
	virtual void hide_things ();
	// the button's style name from the processor's kind and place (stub,
	// sidechain, feedback send, pre or post fader ...)
	virtual void setup_visuals ();

	// fixed rows (the fader, the disk reader) are not selectable
	void set_selectable (bool yn) { _selectable = yn; }
	std::shared_ptr<VELMOR::Processor> processor () const { return _processor; }
	// the button text: sends as ">target", replicated plug-ins with "*", and at
	// Narrow width a short version of five characters
	std::string name (Width) const;
	// where the row sits relative to the fader and its index (the box sets it)
	void set_position (ProcessorPosition, uint32_t index);
	ProcessorPosition position () const { return _position; }
	uint32_t position_num () const { return _position_num; }
	void set_enum_width (Width);
	// "processor <id>": the row's node in its strip's GUI object state
	std::string state_id () const;
	VelmorWidgets::VelmorButton& button () { return _button; }
	/* the icons above and below the button (the box sets them up) */
	ProcessorRoutingIcon& input_routing_icon () { return _input_routing_icon; }
	ProcessorRoutingIcon& output_routing_icon () { return _output_routing_icon; }
	ProcessorPortIcon& input_icon () { return _input_icon; }
	ProcessorPortIcon& output_icon () { return _output_icon; }

	/* ---- inline controls */
	class Control : public sigc::trackable
	{
	public:
		// One of the processor's parameters as a slider or (for toggled
		// parameters) a switch with an LED under the name; hidden until
		// chosen. The widgets are made when the control is first shown. A
		// slider drag touches the control (so Touch and Latch write), and
		// while the parameter's automation plays the control is insensitive.
		// Moves write the control without its group and make no undo step.
		Control (ProcessorEntry&, std::shared_ptr<VELMOR::AutomationControl>, std::string const& label);
		~Control ();
		Gtk::Widget& box () { return _box; }
		std::string name () const { return _name; }
		// "control <id>": the control's node among its row's
		std::string state_id () const;
		std::shared_ptr<VELMOR::AutomationControl> control () const { return _control.lock (); }
		bool visible () const { return _visible; }
		// shown only once its widgets could be made (not when the parameter is gone)
		void set_visible (bool);
		void hide_things ();
		// makes the widgets on the first call; false when the parameter is gone
		bool build_ui ();
		bool ui_built () const { return _ui_built; }
		// an "Object" child of `node` with the control's id and visibility
		void add_state (XMLNode*) const;
		// the visibility saved under `node` (may be null), or else the
		// parameter's own inline flag
		void set_state (XMLNode const*);
		/* the widgets (null until built): the slider of a continuous
		 * parameter, its adjustment (the parameter's interface value), the
		 * switch of a toggled one */
		VelmorWidgets::HSliderController* slider () { return _slider.get (); }
		Gtk::Adjustment& adjustment () { return _adjustment; }
		VelmorWidgets::VelmorButton* button () { return _button.get (); }
		// "<name>: <value>", as the tooltip shows it
		std::string tooltip_text () const;

	private:
		void slider_adjusted ();
		void button_clicked ();
		void button_clicked_event (GdkEventButton*);
		bool button_released (GdkEventButton*);
		void start_touch (int);
		void end_touch (int);
		void control_changed ();
		void control_automation_state_changed ();
		void set_tooltip ();
		/* the parameter's value to the adjustment and back (the rotary form) */
		double to_interface (std::shared_ptr<VELMOR::AutomationControl> const&, double) const;

		Gtk::Alignment _box;
		ProcessorEntry& _entry;
		std::weak_ptr<VELMOR::AutomationControl> _control;
		Gtk::Adjustment _adjustment;
		std::unique_ptr<VelmorWidgets::HSliderController> _slider;
		std::unique_ptr<Zedor2ezu::PersistentTooltip> _slider_tooltip;
		std::unique_ptr<VelmorWidgets::VelmorButton> _button;
		// set while the control updates the widget, so the widget does not write back
		bool _ignore_ui_adjustment = false;
		ZELT::ScopedConnectionList _connections;
		bool _visible = false;
		bool _ui_built = false;
		std::string _name;
	};
	std::list<Control*> const& controls () const { return _controls; }
	/* the plug-in's own picture of itself in the row (plugin_inline_display.h) */
	class PluginInlineDisplay;
	/* the same drawn by a Lua DSP plug-in's script (lua_plugin_display.h) */
	class LuaPluginDisplay;
	/* the plug-in's own picture of itself, when it draws one (null otherwise) */
	PluginDisplay* inline_display () const { return _plugin_display; }
	// these show or hide parts of the row and save the choice in the GUI state
	// (telling the route's other views)
	void toggle_inline_display_visibility ();
	void show_all_controls ();
	void hide_all_controls ();
	void toggle_control_visibility (Control*);
	/* the context menu's submenus for this row (null: none) */
	// managed menus, new each time
	Gtk::Menu* build_controls_menu ();
	Gtk::Menu* build_presets_menu ();
	Gtk::Menu* build_send_options_menu ();
	// loads a preset (an empty label clears the loaded one); add asks for a name
	// (modal), delete removes the loaded user preset
	void plugin_preset_selected (VELMOR::Plugin::PresetRecord);
	void plugin_preset_add ();
	void plugin_preset_delete ();
	// every parameter back to its default
	void reset_plugin ();
	// a send's panner follows the route's, or not; an aux send may feed back
	void toggle_panner_link ();
	void toggle_allow_feedback ();

	/* the controls' visibility, kept under `node` */
	// as "Object" children (id, visible); set_control_state ignores a null node
	void add_control_state (XMLNode* node) const;
	void set_control_state (XMLNode const* node);

protected:
	void setup_tooltip ();
	void processor_active_changed ();
	void processor_property_changed ();
	// bypass or enable the processor; Primary+Tertiary: every visible processor
	// of the route
	void led_clicked (GdkEventButton*);

	ProcessorBox* _parent;
	std::shared_ptr<VELMOR::Processor> _processor;
	VelmorWidgets::VelmorButton _button;
	Gtk::VBox _vbox;
	ProcessorPortIcon _input_icon;
	ProcessorPortIcon _output_icon;
	ProcessorRoutingIcon _input_routing_icon;
	ProcessorRoutingIcon _output_routing_icon;
	ProcessorPosition _position = PreFader;
	uint32_t _position_num = 0;
	bool _selectable = true;
	// a processor of a kind the program does not know (drawn as a stub)
	bool _unknown_processor = false;
	bool _ignore_preset_selection = false;
	Width _width;
	std::list<Control*> _controls;
	// owned by the row (packed into its box); the controls are the row's too
	PluginDisplay* _plugin_display = nullptr;
	ZELT::ScopedConnectionList _connections;

	/* what a drag of this row to the favourites carries, asked for once a
	 * drag: the destination may ask for the data again (while the pointer
	 * moves over it, and at the drop); held, so no later drag is taken for
	 * this one */
	Glib::RefPtr<Gdk::DragContext> _favourite_drag;
	std::string _favourite_text;
};

// A plug-in's row: its name, tooltip and the box's routing icons follow the
// plug-in's I/O reconfigurations.
class PluginInsertProcessorEntry : public ProcessorEntry
{
public:
	PluginInsertProcessorEntry (ProcessorBox*, std::shared_ptr<VELMOR::PluginInsert>, Width);
	std::shared_ptr<VELMOR::PluginInsert> plugin_insert () const { return _plugin_insert; }

private:
	std::shared_ptr<VELMOR::PluginInsert> _plugin_insert;
	ZELT::ScopedConnectionList _iomap_connections;
	/* the insert's streams or pin maps changed */
	void iomap_changed ();
};

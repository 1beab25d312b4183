#pragma once

/* The frame of one plug-in's generic editor in the route properties pane:
 * beside the editor a narrow column of a collapse button, the plug-in's
 * name written upwards and a bypass indicator. Whether the editor is
 * collapsed is kept per route and plug-in in the GUI object state
 * ("strip <route id>" / "procuiframe <processor id>", property "visible")
 * and comes back with the frame. The frame does not own the editor.
 * GUI thread only. */

#include <memory>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>

#include "zelt/signals.h"

#include "widgets/velmor_button.h"

namespace VELMOR {
class Processor;
class Route;
}
class GenericPluginUI;

/* Made by the route properties pane for each plug-in it shows; the pane's
 * panel strip deletes it (and then the editor) when it rebuilds. */
class ProcessorUIFrame : public Gtk::Frame
{
public:
	ProcessorUIFrame (std::shared_ptr<VELMOR::Route>, std::shared_ptr<VELMOR::Processor>, GenericPluginUI*);
	~ProcessorUIFrame () override;

	/* writes whether the editor is shown into the GUI object state */
	void save_state () const;

	VelmorWidgets::VelmorButton& collapse_button () { return _collapse_button; }
	VelmorWidgets::VelmorButton& bypass_button () { return _bypass_button; }
	Gtk::Label& name_label () { return _name_label; }
	GenericPluginUI* plugin_ui () const { return _plugin_ui; }
	std::string const& strip_id () const { return _strip_id; }
	std::string const& frame_id () const { return _frame_id; }

private:
	Gtk::HBox _hbox;
	Gtk::VBox _button_box;
	Gtk::Label _name_label;
	VelmorWidgets::VelmorButton _collapse_button;
	VelmorWidgets::VelmorButton _bypass_button;
	std::string _strip_id;
	std::string _frame_id;
	GenericPluginUI* _plugin_ui;
	/* the editor is shown (the collapse button is off) */
	bool _visible = true;
	std::shared_ptr<VELMOR::Processor> _processor;
	ZELT::ScopedConnectionList _connections;

	void collapse_clicked ();
	void bypass_clicked ();
	void show_collapsed (bool visible);
};

#pragma once

/* An LV2 plug-in's own GUI, loaded through suil and embedded in the plug-in
 * window (X11 and GTK+ 2 GUIs), with the common tool bar above it. Control
 * values go both ways: the GUI writes the insert's controls (so automation
 * and undo see them) and every change of a control, and every output port's
 * new value, is sent to the GUI at the next screen update. An embedded GUI
 * is given its container (ui#parent); any GUI may ask the host for a file
 * for one of the plug-in's path properties (ui#requestValue), which the
 * host asks the user for in a file dialog and sets on the plug-in. */

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtkmm/alignment.h>
#include <gtkmm/box.h>

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include "velmor/plugins/lv2_plugin.h"

#include "plugins/windows/plugin_ui.h"

namespace Gtk {
class FileChooserDialog;
}

namespace VELMOR {
class AutomationControl;
}

typedef struct SuilInstanceImpl SuilInstance;

/* Made by PluginUIWindow when the plug-in has a GUI this program can host
 * (has_ui) and the editor was asked for; kept only when ok (). Everything,
 * suil's callbacks included, runs on the GUI thread; the plug-in's messages
 * are handed over by the 40 ms timer. */
class LV2PluginUI : public PlugUIBase, public Gtk::VBox
{
public:
	LV2PluginUI (std::shared_ptr<VELMOR::PlugInsertBase>, std::shared_ptr<VELMOR::LV2Plugin>);
	~LV2PluginUI () override;

	/* whether the plug-in has a GUI that can be embedded here or that opens
	 * a window of its own, with its bundle and its binary on disk */
	static bool has_ui (VELMOR::LV2Plugin const&);

	/* its GUI can be looked for: an external one, or an embedded one whose
	 * bundle and binary are on disk (whether it loads shows when the window
	 * shows: on_window_show answers false) */
	bool ok () const { return _found || _external; }
	Gtk::Widget* gui_widget () const { return _gui_widget; }

	int get_preferred_height () override;
	int get_preferred_width () override;
	bool resizable () override;
	bool start_updating (GdkEventAny*) override;
	bool stop_updating (GdkEventAny*) override;
	/* an external GUI shows its own window; the plug-in window stays hidden */
	bool on_window_show (std::string const&) override;
	void on_window_hide () override;
	bool is_external () const override { return _external; }
	bool is_external_visible () const override { return _external_widget != nullptr; }
	/* the keyboard focus to the embedded GUI's widget */
	void grab_focus () override;
	/* the external GUI closed its window */
	void on_external_ui_closed ();
	bool has_instance () const { return _inst != nullptr; }

	/* what suil calls for the GUI (public for the host's C callbacks) */
	void write_from_ui (uint32_t port, uint32_t size, uint32_t format, void const* buffer);
	void touch (uint32_t port, bool grabbed);
	/* a message of the plug-in for its GUI (the engine emits them to the host
	 * given as the controller) */
	static void write_to_ui (void* controller, uint32_t port, uint32_t size, uint32_t format, void const* buffer);
	uint32_t port_index (char const* symbol) const;
	/* the value the GUI was last given for a port */
	float value_sent (uint32_t port) const { return port < _values_last_sent.size () ? _values_last_sent[port] : 0.f; }
	bool updating () const { return _screen_update_connection.connected (); }
	/* sends queued and changed values to the GUI (every 40 ms while mapped) */
	void output_update ();
	/* hands the plug-in's pending messages to the GUI (every 40 ms while the
	 * plug-in has message output and a GUI is up) */
	void update_timeout ();
	bool receiving_messages () const { return _message_update_connection.connected (); }

	/* the GUI asks for a value of a property (ui#requestValue): a file
	 * dialog for a path property, preselected with its current file. 0 a
	 * dialog opened, 1 one is open for the key already, 2 the plug-in has
	 * no such property, 3 the property is not a file's path */
	LV2UI_Request_Value_Status request_value (uint32_t key);
	/* the dialog's answer: an opened file becomes the property's value;
	 * the dialog goes whatever the answer */
	void set_path_property (int response, VELMOR::LV2Plugin::PropertyDescriptor, Gtk::FileChooserDialog*);
	/* the file dialog open for a property, or null */
	Gtk::FileChooserDialog* request_dialog (uint32_t key) const;
	/* the container an embedded GUI is given as its parent, or null */
	Gtk::Alignment* gui_container () const { return _gui_widget_box; }

protected:
	/* the GUI instance goes (it runs on the plug-in), then the plug-in:
	 * the window kept shows the tool bar alone */
	void plugin_going_away () override;

private:
	bool lv2ui_instantiate (std::string const& title);
	void lv2ui_free ();
	/* the embedded GUI's container out of the box and gone */
	void drop_gui_container ();
	/* a plug-in GUI's own X connection was lost: whether it was this GUI's
	 * (its X window under the container is gone), then the window closed
	 * and the user told */
	void gui_connection_lost ();
	bool own_x_window_left () const;
	void control_changed (uint32_t port);

	void queue_port_update ();

	std::shared_ptr<VELMOR::LV2Plugin> _lv2;
	std::vector<uint32_t> _output_ports;
	std::vector<float> _values_last_sent;
	std::vector<std::shared_ptr<VELMOR::AutomationControl>> _controllables;
	std::set<uint32_t> _updates;
	Gtk::HBox _buttons_row;
	Gtk::Alignment* _gui_widget_box = nullptr;
	Gtk::Widget* _gui_widget = nullptr;
	SuilInstance* _inst = nullptr;
	/* an external GUI: its kind, the widget it gave (run, show, hide) and
	 * what the host hands it (the closed callback, the window's title) */
	bool _external = false;
	bool _external_kx = false;
	/* The external-GUI extension's widget as the GUI hands it over; its
	 * layout is the extension's and must not change. */
	struct ExternalWidget {
		void (*run) (ExternalWidget*);
		void (*show) (ExternalWidget*);
		void (*hide) (ExternalWidget*);
	};
	/* What the host hands an external GUI (the extension's layout): the
	 * call it makes when the user closes its window, and its window's
	 * title. */
	struct ExternalHost {
		void (*ui_closed) (void* controller);
		char const* plugin_human_id;
	};
	ExternalWidget* _external_widget = nullptr;
	ExternalHost _external_host;
	/* what the GUI is given besides the plug-in's own features; they live
	 * as long as the host, since a GUI may keep them */
	LV2UI_Request_Value _request_value;
	LV2_Feature _request_value_feature;
	LV2_Feature _parent_feature;
	/* the file dialogs open for the GUI's requests, by property key */
	std::map<uint32_t, Gtk::FileChooserDialog*> _open_requests;
	std::string _external_title;
	bool _running_external = false;
	bool _closed_while_running = false;
	sigc::connection _screen_update_connection;
	sigc::connection _message_update_connection;
	void start_message_updates ();
	ZELT::ScopedConnectionList _control_connections;
	ZELT::ScopedConnection _preset_connection;
	bool _found = false;
	/* an embedded GUI that draws in an X window of its own */
	bool _own_x_window = false;
	sigc::connection _connection_lost;
};

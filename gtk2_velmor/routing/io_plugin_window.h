#pragma once

/* The session's I/O plug-ins: the plug-ins run between the hardware and the
 * session, one row for those before the session's inputs ("Pre-Process")
 * and one for those after its outputs ("Post-Process"); each plug-in a small
 * strip with its name and its own input and output buttons. A row adds
 * plug-ins from the plug-in selector or from a drop. */

#include <memory>

#include <gtkmm/alignment.h>
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/frame.h>
#include <gtkmm/menu.h>

#include "zelt/signals.h"

#include "velmor/session/session_handle.h"

#include "config/velmor_window.h"
#include "plugins/selector/plugin_interested_object.h"
#include "routing/io_button_base.h"

namespace VELMOR {
class IO;
class IOPlug;
class Port;
class Session;
}

class IOSelectorWindow;
class PluginUIWindow;

class IOPluginWindow : public VelmorWindow
{
public:
	IOPluginWindow ();

	void set_session (VELMOR::Session*) override;

	class PluginBox : public Gtk::EventBox, public PluginInterestedObject, public VELMOR::SessionHandlePtr
	{
	public:
		PluginBox (bool pre);

		void clear ();
		void add_child (Gtk::Widget&);
		bool use_plugins (SelectedPlugins const&) override;
		bool pre () const { return _is_pre; }
		/* the strips shown, in order */
		std::vector<Gtk::Widget*> strips ();
		/* plug-ins from the selector's lists, favourites (with their presets)
		 * from the mixer's list, dropped on the row */
		void drag_data_received (Glib::RefPtr<Gdk::DragContext> const&, int, int, Gtk::SelectionData const&, guint, guint);

	private:
		bool button_press_event (GdkEventButton*);
		void add_plugin (std::shared_ptr<VELMOR::Plugin>);

		Gtk::HBox _top;
		Gtk::HBox _hbox;
		Gtk::EventBox _dnd;
		bool _is_pre;
	};

	class IOButton : public IOButtonBase
	{
	public:
		IOButton (std::shared_ptr<VELMOR::IO>, bool pre);
		~IOButton ();

		void update () override;
		std::shared_ptr<VELMOR::IO> io () const { return _io; }
		Gtk::Menu& menu () { return _menu; }
		IOSelectorWindow* routing_window () const { return _window; }

	private:
		void button_resized (Gtk::Allocation&);
		bool button_press (GdkEventButton*);
		bool button_release (GdkEventButton*);
		void maybe_add_bundle_to_menu (std::shared_ptr<VELMOR::Bundle>);
		void bundle_chosen (std::weak_ptr<VELMOR::Bundle>);
		void disconnect ();
		void edit_io_configuration ();
		void port_connected_or_disconnected (std::weak_ptr<VELMOR::Port>, std::weak_ptr<VELMOR::Port>);
		void port_pretty_name_changed (std::string);

		std::shared_ptr<VELMOR::IO> _io;
		bool _pre;
		Gtk::Menu _menu;
		IOSelectorWindow* _window;
		int _ellipsize_width;
	};

	class IOPlugUI : public Gtk::Alignment
	{
	public:
		IOPlugUI (std::shared_ptr<VELMOR::IOPlug>);

		std::shared_ptr<VELMOR::IOPlug> plug () const { return _iop; }
		VelmorWidgets::VelmorButton& name_button () { return _btn_ioplugin; }
		IOButton& input_button () { return _btn_input; }
		IOButton& output_button () { return _btn_output; }
		void rename ();
		void self_remove ();

	private:
		void button_resized (Gtk::Allocation&);
		bool button_press_event (GdkEventButton*);
		void edit_plugin (bool own);
		void self_delete ();

		Gtk::Frame _frame;
		Gtk::VBox _box;
		IOButton _btn_input;
		IOButton _btn_output;
		VelmorWidgets::VelmorButton _btn_ioplugin;
		std::shared_ptr<VELMOR::IOPlug> _iop;
		ZELT::ScopedConnection _going_away_connection;
		int _ellipsize_width;
	};

	PluginBox& pre_box () { return _box_pre; }
	PluginBox& post_box () { return _box_post; }

protected:
	void on_show () override;
	void on_hide () override;

private:
	void refill ();

	PluginBox _box_pre;
	PluginBox _box_post;
};

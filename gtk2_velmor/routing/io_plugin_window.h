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

#include "windows/velmor_window.h"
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

// The "I/O Plugins" window, made on first use by the main window's window
// list; GUI thread only. Plug-ins added or removed here reach the session at
// once.
class IOPluginWindow : public VelmorWindow
{
public:
	IOPluginWindow ();

	// Fills both rows and refills them whenever the session's list of I/O
	// plug-ins changes (GUI thread).
	void set_session (VELMOR::Session*) override;

	// One row of strips ("Pre-Process" or "Post-Process"), owned by the
	// window.
	class PluginBox : public Gtk::EventBox, public PluginInterestedObject, public VELMOR::SessionHandlePtr
	{
	public:
		// One row: `pre` for the plug-ins before the session's inputs.
		PluginBox (bool pre);

		// Deletes every strip of the row; `add_child` appends one.
		void clear ();
		void add_child (Gtk::Widget&);
		// Adds each chosen plug-in to the row.
		bool use_plugins (SelectedPlugins const&) override;
		bool pre () const { return _is_pre; }
		/* the strips shown, in order */
		std::vector<Gtk::Widget*> strips ();
		/* plug-ins from the selector's lists, favourites (with their presets)
		 * from the mixer's list, dropped on the row */
		void drag_data_received (Glib::RefPtr<Gdk::DragContext> const&, int, int, Gtk::SelectionData const&, guint, guint);

	private:
		// A context click opens the selector's plug-in menu and a double click its
		// manager, both adding to this row; nothing while recording.
		bool button_press_event (GdkEventButton*);
		// Loads the plug-in into the session as an I/O plug-in of the row, renamed
		// with the next free number when the row has one of that name; the strip
		// comes with the session's change. A failure is logged, nothing added.
		void add_plugin (std::shared_ptr<VELMOR::Plugin>);

		Gtk::HBox _top;
		Gtk::HBox _hbox;
		Gtk::EventBox _dnd;
		bool _is_pre;
	};

	// Owned by its plug-in strip; a right click opens the routing window
	// of the IO, which the button owns.
	class IOButton : public IOButtonBase
	{
	public:
		// The button of a plug-in's input or output: it follows the engine's
		// connections and port names and the session's bundles (an IO without
		// ports shows and follows nothing).
		IOButton (std::shared_ptr<VELMOR::IO>, bool pre);
		// Deletes the routing window if one was opened.
		~IOButton ();

		void update () override;
		std::shared_ptr<VELMOR::IO> io () const { return _io; }
		Gtk::Menu& menu () { return _menu; }
		IOSelectorWindow* routing_window () const { return _window; }

	private:
		void button_resized (Gtk::Allocation&);
		// A first-button press offers "Disconnect" and the bundles that fit: the
		// routes' inputs for a pre plug-in's output, the routes' outputs for a post
		// plug-in's input, the session's bundles otherwise.
		bool button_press (GdkEventButton*);
		bool button_release (GdkEventButton*);
		// Only a bundle of the other direction with the IO's channel count.
		void maybe_add_bundle_to_menu (std::shared_ptr<VELMOR::Bundle>);
		// Connects the IO to the bundle alone.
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

	// One I/O plug-in's strip: its name button between its input and
	// output buttons. Managed by its row.
	class IOPlugUI : public Gtk::Alignment
	{
	public:
		// The strip deletes itself when the plug-in goes; the plug-in's window
		// proxy is made once and outlives the strip.
		IOPlugUI (std::shared_ptr<VELMOR::IOPlug>);

		std::shared_ptr<VELMOR::IOPlug> plug () const { return _iop; }
		VelmorWidgets::VelmorButton& name_button () { return _btn_ioplugin; }
		IOButton& input_button () { return _btn_input; }
		IOButton& output_button () { return _btn_output; }
		// Asks for a new name, which must be a valid IO name since the ports are
		// named after it.
		void rename ();
		// Unloads the plug-in from the session.
		void self_remove ();

	private:
		void button_resized (Gtk::Allocation&);
		// A double click (or an edit click) opens the plug-in's own editor, with
		// the Secondary modifier the generic one; the context menu renames, edits
		// or deletes; a delete click deletes.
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
	// Showing refills both rows.
	void on_show () override;
	void on_hide () override;

private:
	void refill ();

	PluginBox _box_pre;
	PluginBox _box_post;
};

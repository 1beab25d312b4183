#pragma once

#include <string>

#include <gdk/gdk.h>
#include <sigc++/connection.h>
#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include "zelt/stateful.h"

namespace Gtk {
class Window;
}

namespace Zedor2ezu {

class VisibilityTracker;

/** Stands for a window that is made on first demand, and keeps its position, size and
 *  visibility while the window does not exist, across hide and show, and in the saved
 *  state.
 *
 *  Subclasses make the window in get(true) and call setup() on it once. The toggle action
 *  of a proxy (made by the program) is named action_name(), "toggle-" plus the proxy's
 *  name.
 *
 *  State: a node "Window" with the properties name and visible, and x-off, y-off, x-size
 *  and y-size once the window's geometry is known. set_state() takes that node itself or
 *  any node that has it as a child (the program hands over its whole "UI" node). */
class WindowProxy : public virtual sigc::trackable, public virtual ZELT::StatefulDestructible
{
public:
	/** Which saved geometry is put back on the window. */
	enum StateMask {
		Position = 0x1,
		Size = 0x2
	};

	WindowProxy(std::string const& name, std::string const& menu_name);
	WindowProxy(std::string const& name, std::string const& menu_name, XMLNode const& state);
	virtual ~WindowProxy();

	std::string const& name() const { return _name; }
	std::string const& menu_name() const { return _menu_name; }
	std::string action_name() const { return "toggle-" + _name; }

	/** The window; with `create`, made when it does not exist yet. */
	virtual Gtk::Window* get(bool create = false) = 0;
	Gtk::Window* window() const { return _window; }

	virtual bool visible() const { return _visible; }
	virtual bool fully_visible() const;
	bool not_visible() const;

	void show();
	void show_all();
	/** Shows and raises the window, making it first when needed. */
	void present();
	void hide();
	/** Missing window: made and shown; shown: hidden; hidden: shown. */
	virtual void toggle();
	/** Shows the window when the saved state says it was visible. */
	void maybe_show();
	/** Deletes the window (its geometry is kept); the next get(true) makes a new one. */
	void drop_window();
	/** Takes over a window made elsewhere (deleting one held before) and sets it up. */
	void use_window(Gtk::Window&);
	void set_transient_for(Gtk::Window&);

	XMLNode& get_state() const override;
	int set_state(XMLNode const&, int version) override;

	StateMask state_mask() const { return _state_mask; }
	void set_state_mask(StateMask);
	void set_state_mask(int m) { set_state_mask(StateMask(m)); }

	/** The window was mapped / unmapped. */
	sigc::signal<void> signal_map;
	sigc::signal<void> signal_unmap;

	virtual bool delete_event_handler(GdkEventAny*);
	virtual bool configure_handler(GdkEventConfigure*);

protected:
	/** Ties a newly made window to the proxy: follows its mapping, closing and moves, and
	 *  gives it the saved geometry. */
	virtual void setup();
	void save_pos_and_size();
	void set_pos_and_size();
	void set_pos();

	std::string _name;
	std::string _menu_name;
	Gtk::Window* _window;
	mutable bool _visible;
	int _x_off;
	int _y_off;
	int _width;
	int _height;
	bool _have_pos;
	bool _have_size;
	VisibilityTracker* _vistracker;
	StateMask _state_mask;

private:
	void window_mapped();
	void window_unmapped();
	void disconnect_window();
	bool find_own_node(XMLNode const& node, XMLNode const*& own) const;

	sigc::connection _delete_connection;
	sigc::connection _configure_connection;
	sigc::connection _map_connection;
	sigc::connection _unmap_connection;
};

} // namespace Zedor2ezu

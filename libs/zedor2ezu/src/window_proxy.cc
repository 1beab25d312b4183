/*
 * Keeps a window's position, size and shown state beyond the window's own lifetime, and saves and
 * restores them as an XML node. Geometry flows from the window into the fields on configure
 * events, before hiding and when state is written out, and back through set_pos_and_size() when a
 * window is attached or state is loaded. use_window() attaches a window and setup() wires its
 * signals, while the show calls obtain theirs from get(true). The proxy owns the attached window
 * and deletes it.
 */
#include "zedor2ezu/window_proxy.h"

#include <gtkmm/window.h>

#include "zelt/xml.h"

#include "zedor2ezu/visibility_tracker.h"

namespace Zedor2ezu {

WindowProxy::WindowProxy(std::string const& name, std::string const& menu_name)
	: _name(name)
	, _menu_name(menu_name)
	, _window(nullptr)
	, _visible(false)
	, _x_off(-1)
	, _y_off(-1)
	, _width(-1)
	, _height(-1)
	, _have_pos(false)
	, _have_size(false)
	, _vistracker(nullptr)
	, _state_mask(StateMask(Position | Size))
{
}

WindowProxy::WindowProxy(std::string const& name, std::string const& menu_name, XMLNode const& state)
	: WindowProxy(name, menu_name)
{
	// The delegated constructor has already set the defaults, so properties missing from the node
	// keep them.
	set_state(state, 0);
}

WindowProxy::~WindowProxy()
{
	disconnect_window();
	delete _vistracker;
	_vistracker = nullptr;
	delete _window;
	_window = nullptr;
}

void
WindowProxy::disconnect_window()
{
	_delete_connection.disconnect();
	_configure_connection.disconnect();
	_map_connection.disconnect();
	_unmap_connection.disconnect();
}

// Searches the node, then its children, then its grandchildren, so the shallowest match wins; own
// is untouched when nothing matches.
bool
WindowProxy::find_own_node(XMLNode const& node, XMLNode const*& own) const
{
	std::string n;
	if (node.name() == "Window" && node.get_property("name", n) && n == _name) {
		own = &node;
		return true;
	}
	for (XMLNode const* child : node.children()) {
		if (child->name() == "Window" && child->get_property("name", n) && n == _name) {
			own = child;
			return true;
		}
	}
	/* one level further down, for a state kept inside a wrapper node */
	for (XMLNode const* child : node.children()) {
		for (XMLNode const* grandchild : child->children()) {
			if (grandchild->name() == "Window" && grandchild->get_property("name", n) && n == _name) {
				own = grandchild;
				return true;
			}
		}
	}
	return false;
}

int
WindowProxy::set_state(XMLNode const& node, int /*version*/)
{
	XMLNode const* own = nullptr;
	if (!find_own_node(node, own)) {
		return 0;
	}
	bool vis;
	if (own->get_property("visible", vis)) {
		_visible = vis;
	}
	/* positions may be negative (a screen left of or above the first one) */
	int x, y;
	if (own->get_property("x-off", x) && own->get_property("y-off", y)) {
		_x_off = x;
		_y_off = y;
		_have_pos = true;
	}
	int w, h;
	// Size is taken only as a positive pair: 800 by 0 leaves the earlier size in force.
	if (own->get_property("x-size", w) && own->get_property("y-size", h) && w > 0 && h > 0) {
		_width = w;
		_height = h;
		_have_size = true;
	}
	if (_window) {
		set_pos_and_size();
	}
	return 0;
}

XMLNode&
WindowProxy::get_state() const
{
	/* a shown window's geometry may have changed since the last configure event */
	if (_window && _window->get_realized() && _window->get_visible()) {
		const_cast<WindowProxy*>(this)->save_pos_and_size();
	}
	// The node is heap-allocated and not kept here, so the receiver has to free it.
	XMLNode* node = new XMLNode("Window");
	node->set_property("name", _name);
	node->set_property("visible", _visible);
	if (_have_pos) {
		node->set_property("x-off", _x_off);
		node->set_property("y-off", _y_off);
	}
	if (_have_size) {
		node->set_property("x-size", _width);
		node->set_property("y-size", _height);
	}
	return *node;
}

void
WindowProxy::set_state_mask(StateMask m)
{
	_state_mask = m;
}

bool
WindowProxy::fully_visible() const
{
	if (!_window) {
		return false;
	}
	if (_vistracker) {
		return _vistracker->fully_visible();
	}
	return _window->get_mapped();
}

bool
WindowProxy::not_visible() const
{
	if (!_window) {
		return true;
	}
	if (_vistracker) {
		return _vistracker->not_visible();
	}
	return !_window->get_mapped();
}

void
WindowProxy::setup()
{
	if (!_window) {
		return;
	}
	// Drops earlier connections so that a repeated setup does not make each handler run twice.
	disconnect_window();
	delete _vistracker;
	_vistracker = new VisibilityTracker(*_window);

	_delete_connection = _window->signal_delete_event().connect(sigc::mem_fun(*this, &WindowProxy::delete_event_handler));
	// Passing false connects ahead of the default handler, which could otherwise end the emission
	// before the geometry is saved.
	_configure_connection = _window->signal_configure_event().connect(sigc::mem_fun(*this, &WindowProxy::configure_handler), false);
	_map_connection = _window->signal_map().connect(sigc::mem_fun(*this, &WindowProxy::window_mapped));
	_unmap_connection = _window->signal_unmap().connect(sigc::mem_fun(*this, &WindowProxy::window_unmapped));

	set_pos_and_size();
}

void
WindowProxy::window_mapped()
{
	_visible = true;
	signal_map();
}

void
WindowProxy::window_unmapped()
{
	_visible = false;
	signal_unmap();
}

bool
WindowProxy::delete_event_handler(GdkEventAny*)
{
	/* closing a proxied window hides it: the proxy keeps the window and its state */
	hide();
	// True stops the delete event, whose default would destroy the window.
	return true;
}

bool
WindowProxy::configure_handler(GdkEventConfigure*)
{
	if (_window && _window->get_visible() && _window->get_realized()) {
		save_pos_and_size();
	}
	return false;
}

void
WindowProxy::save_pos_and_size()
{
	if (!_window) {
		return;
	}
	_window->get_position(_x_off, _y_off);
	_window->get_size(_width, _height);
	_have_pos = true;
	_have_size = _width > 0 && _height > 0;
}

void
WindowProxy::set_pos()
{
	if (!_window) {
		return;
	}
	if ((_state_mask & Position) && _have_pos) {
		_window->move(_x_off, _y_off);
	}
}

void
WindowProxy::set_pos_and_size()
{
	if (!_window) {
		return;
	}
	if ((_state_mask & Size) && _have_size) {
		// The default size serves a window not yet shown, resize() one already on screen.
		_window->set_default_size(_width, _height);
		_window->resize(_width, _height);
	}
	set_pos();
}

void
WindowProxy::show()
{
	Gtk::Window* w = get(true);
	if (w) {
		w->show();
	}
}

void
WindowProxy::show_all()
{
	Gtk::Window* w = get(true);
	if (w) {
		w->show_all();
	}
}

void
WindowProxy::present()
{
	Gtk::Window* w = get(true);
	if (!w) {
		return;
	}
	w->show_all();
	w->present();
	/* the window manager may have placed it anew while it was hidden */
	set_pos();
}

void
WindowProxy::hide()
{
	if (!_window) {
		return;
	}
	// Geometry is read while the window is still shown; hiding then unmaps it, and
	// window_unmapped() clears _visible.
	if (_window->get_visible() && _window->get_realized()) {
		save_pos_and_size();
	}
	_window->hide();
}

void
WindowProxy::toggle()
{
	if (!_window) {
		present();
		return;
	}
	// Tests the shown flag, not what is on top, so a covered or iconified window is hidden rather
	// than raised.
	if (_window->get_visible()) {
		hide();
	} else {
		present();
	}
}

void
WindowProxy::maybe_show()
{
	// _visible comes from loaded state or from the last map or unmap.
	if (_visible) {
		show_all();
	}
}

void
WindowProxy::drop_window()
{
	if (!_window) {
		return;
	}
	if (_window->get_visible() && _window->get_realized()) {
		save_pos_and_size();
	}
	// Disconnecting before hide() keeps window_unmapped() from clearing _visible, so maybe_show()
	// can still bring back a window that was shown when dropped.
	disconnect_window();
	_window->hide();
	delete _vistracker;
	_vistracker = nullptr;
	delete _window;
	_window = nullptr;
}

// Takes ownership: the window must come from new, since drop_window() or the destructor deletes
// it.
void
WindowProxy::use_window(Gtk::Window& win)
{
	// Without this check, drop_window() would delete the very window being attached.
	if (_window == &win) {
		return;
	}
	drop_window();
	_window = &win;
	setup();
}

void
WindowProxy::set_transient_for(Gtk::Window& parent)
{
	if (_window && _window != &parent) {
		_window->set_transient_for(parent);
	}
}

} // namespace Zedor2ezu

/*
 * Keeps one plug-in window in step with the insert it edits, which is held only weakly. get ()
 * builds the window on demand, and drops it first when the kind last asked for differs from the
 * kind built. Closing a window can schedule its removal, which runs from an idle handler so that
 * nothing is deleted inside the signal being handled. When the insert goes, the window is deleted
 * at once and the proxy follows at idle.
 */
#include "plugins/windows/plugin_window_proxy.h"

#include <glibmm/main.h>

#include "zelt/compose.h"
#include "zelt/string_convert.h"
#include "zelt/strutils.h"
#include "zelt/xml.h"

#include "velmor/plugins/io_plug.h"
#include "velmor/plugins/plug_insert_base.h"
#include "velmor/plugins/plugin.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/plugins/region_fx_plugin.h"
#include "velmor/session/session_object.h"

#include "event_loop/gui_loop.h"
#include "config/ui_config.h"
#include "plugins/windows/plugin_ui.h"

using namespace VELMOR;

PluginWindowProxy::PluginWindowProxy (std::string const& name, std::string const& title, std::weak_ptr<PlugInsertBase> insert)
	: WM::ProxyBase (name, std::string ())
	, _insert (insert)
	, _title (title)
	, _custom_ui_shown (true)
	, _custom_ui_wanted (true)
{
	std::shared_ptr<PlugInsertBase> pi = insert.lock ();
	// With the insert already gone nothing is connected, and get () will return null.
	if (!pi) {
		return;
	}
	if (ZELT::Destructible* d = dynamic_cast<ZELT::Destructible*> (pi.get ())) {
		d->DropReferences.connect (*this, ZELT::invalidator (*this), std::bind (&PluginWindowProxy::plugin_going_away, this), gui_loop ());
	}
	// The type is bound now as a plain number, so window_closed () needs no insert when the window
	// unmaps.
	if (std::dynamic_pointer_cast<RegionFxPlugin> (pi) || std::dynamic_pointer_cast<IOPlug> (pi)) {
		int const t = (int) pi->type ();
		_unmap_connection = signal_unmap.connect (sigc::bind (sigc::mem_fun (*this, &PluginWindowProxy::window_closed), t));
	}
}

PluginWindowProxy::~PluginWindowProxy ()
{
	// Both connections go before the window is deleted: an unmap during the deletion must not
	// schedule a drop, and a pending idle call holds a bare pointer to this proxy.
	_unmap_connection.disconnect ();
	_deferred_drop_connection.disconnect ();
	drop_connections ();
	WM::Manager::instance ().remove (this);
	/* a window still here goes with its proxy */
	delete _window;
	_window = nullptr;
}

bool
PluginWindowProxy::closing_destroys_gui (int plugin_type)
{
	// Tested before the option, so even PluginGUIDestroyAny leaves these windows merely hidden.
	if (plugin_type == (int) Lua) {
		return false;
	}
	switch (UIConfiguration::instance ().get_plugin_gui_behavior ()) {
	case PluginGUIHide:
		return false;
	case PluginGUIDestroyAny:
		return true;
	case PluginGUIDestroyVST:
		return plugin_type == Windows_VST || plugin_type == LXVST || plugin_type == MacVST || plugin_type == VST3;
	}
	return false;
}

void
PluginWindowProxy::window_closed (int plugin_type)
{
	if (!_custom_ui_shown || !closing_destroys_gui (plugin_type)) {
		return;
	}
	/* not inside the unmap that is running: once the GUI idles */
	_deferred_drop_connection.disconnect ();
	// Replacing the earlier connection keeps at most one drop pending, however often the window
	// closes before the GUI idles.
	_deferred_drop_connection = Glib::signal_idle ().connect ([this] () {
		drop_window ();
		return false;
	});
}

Gtk::Window*
PluginWindowProxy::get (bool create)
{
	std::shared_ptr<PlugInsertBase> pi = _insert.lock ();
	if (!pi) {
		return nullptr;
	}
	if (_window && _custom_ui_shown != _custom_ui_wanted) {
		/* the other kind of editor: its saved size does not fit the new one */
		set_state_mask (state_mask () & ~Size);
		drop_window ();
	}
	// Without create, a window dropped just above gives null here too.
	if (_window || !create) {
		return _window;
	}
	_custom_ui_shown = _custom_ui_wanted;
	PluginUIWindow* w = new PluginUIWindow (pi, false, _custom_ui_shown);
	w->GoneFromOutside.connect ([this] () {
		/* hidden now (the saved state says so), deleted once the event is handled */
		hide ();
		_deferred_drop_connection.disconnect ();
		_deferred_drop_connection = Glib::signal_idle ().connect ([this] () {
			drop_window ();
			return false;
		});
	});
	w->set_title (generate_processor_title (pi));
	_window = w;
	setup ();
	_window->show_all ();
	return _window;
}

void
PluginWindowProxy::show_the_right_window ()
{
	if (_window && _custom_ui_shown != _custom_ui_wanted) {
		set_state_mask (state_mask () & ~Size);
		drop_window ();
	}
	if (_window) {
		// An existing window loses its transient parent before it is toggled.
		gtk_window_set_transient_for (_window->gobj (), nullptr);
	}
	toggle ();
}

std::string
PluginWindowProxy::generate_processor_title (std::shared_ptr<PlugInsertBase> pi) const
{
	std::string maker = pi->plugin () ? pi->plugin ()->maker () : std::string ();
	std::string::size_type const email = maker.find ('<');
	if (email != std::string::npos && email > 0) {
		// Cuts the character before the '<' as well, normally a blank: with '<' at index 5, the
		// first 4 characters stay.
		maker = maker.substr (0, email - 1);
	}
	/* at most 32 characters of it (a character may take several bytes) */
	std::string const kept = ZELT::utf8_char_prefix (maker, 32);
	// A shorter prefix means something was cut: 40 ASCII characters become 32 plus " ...", 36 in
	// all.
	if (kept.size () < maker.size ()) {
		maker = kept + " ...";
	}
	SessionObject* so = dynamic_cast<SessionObject*> (pi.get ());
	std::string const name = so ? so->name () : (pi->plugin () ? pi->plugin ()->name () : std::string ());
	return ZELT::string_compose ("%1: %2 (by %3) [%4]", _title, name, maker, PluginManager::plugin_type_name (pi->type (), true));
}

XMLNode&
PluginWindowProxy::get_state () const
{
	XMLNode& node = WM::ProxyBase::get_state ();
	// Saves the kind built last, so a choice not yet acted on by get () is not in the state.
	node.set_property ("custom-ui", ZELT::bool_to_string (_custom_ui_shown));
	return node;
}

int
PluginWindowProxy::set_state (XMLNode const& node, int version)
{
	for (XMLNode const* c : node.children ()) {
		std::string n;
		if (c->name () == "Window" && c->get_property ("name", n) && n == _name) {
			std::string v;
			bool b;
			// A missing or unreadable value leaves the wanted kind as it was. Only the wanted kind
			// is set, so a window of the other kind is replaced at the next get ().
			if (c->get_property ("custom-ui", v) && ZELT::string_to_bool (v, b)) {
				_custom_ui_wanted = b;
			}
			break;
		}
	}
	return WM::ProxyBase::set_state (node, version);
}

void
PluginWindowProxy::plugin_going_away ()
{
	drop_connections ();
	delete _window;
	// Cleared because the destructor, run later at idle, deletes _window again.
	_window = nullptr;
	WM::Manager::instance ().remove (this);
	/* not from inside the handler that is running: once the GUI idles */
	Glib::signal_idle ().connect_once ([this] () { delete this; });
}

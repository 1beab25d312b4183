/*
 * Keeps the list of window proxies and ties those with a menu name to toggle actions. Control runs
 * both ways: changing the action presents or hides the window, while mapping or unmapping the
 * window by other means sets the action. The same list serves to hand out the session, save state
 * and reopen windows at start-up. Temporary proxies stand for dialogs that already exist; they are
 * listed but get no action and no saved state.
 */
#include <gtkmm/toggleaction.h>

#include "zelt/compose.h"
#include "zelt/xml.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/gtk_ui.h"

#include "text/i18n.h"
#include "windows/velmor_dialog.h"
#include "windows/velmor_window.h"
#include "windows/window_manager.h"

using namespace WM;

Manager* Manager::_instance = nullptr;

Manager&
Manager::instance ()
{
	if (!_instance) {
		_instance = new Manager;
	}
	return *_instance;
}

Manager::Manager ()
	: _transient_parent (nullptr)
{
}

Manager::~Manager ()
{
}

void
Manager::register_window (ProxyBase* info)
{
	_windows.push_back (info);

	// A proxy without a menu name, such as a dialog's, stays in the list but gets no action and no
	// map or unmap connections.
	if (info->menu_name ().empty ()) {
		return;
	}

	if (!window_group) {
		void* owner = Zedor2ezu::UI::theGtkUI ? static_cast<void*> (Zedor2ezu::UI::theGtkUI->global_bindings) : nullptr;
		window_group = ActionManager::create_action_group (owner, X_("Window"));
	}

	ActionManager::register_toggle_action (window_group, info->action_name (), info->menu_name (),
	                                       sigc::bind (sigc::mem_fun (*this, &Manager::toggle_window), info));

	info->signal_map.connect (sigc::bind (sigc::mem_fun (*this, &Manager::window_proxy_was_mapped), info));
	info->signal_unmap.connect (sigc::bind (sigc::mem_fun (*this, &Manager::window_proxy_was_unmapped), info));
}

void
Manager::remove (ProxyBase const* info)
{
	for (Windows::iterator i = _windows.begin (); i != _windows.end (); ++i) {
		if ((*i) == info) {
			// Erasing invalidates the iterator, so the search ends at the first match; an unlisted
			// proxy changes nothing.
			_windows.erase (i);
			return;
		}
	}
}

Glib::RefPtr<Gtk::ToggleAction>
Manager::toggle_action_of (ProxyBase* info) const
{
	if (!window_group) {
		return Glib::RefPtr<Gtk::ToggleAction> ();
	}
	Glib::RefPtr<Gtk::Action> act;
	try {
		act = ActionManager::get_action (ZELT::string_compose ("%1/%2", window_group->get_name (), info->action_name ()), true);
	} catch (...) {
		// A failed lookup counts as no action, which the callers test for.
		return Glib::RefPtr<Gtk::ToggleAction> ();
	}
	return Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (act);
}

void
Manager::window_proxy_was_mapped (ProxyBase* proxy)
{
	Glib::RefPtr<Gtk::ToggleAction> tact = toggle_action_of (proxy);
	if (tact) {
		// Setting the state it already has emits nothing, so a window opened by its action does
		// not loop. One opened elsewhere turns the action on, which calls toggle_window () and
		// presents it once more.
		tact->set_active (true);
	}
}

void
Manager::window_proxy_was_unmapped (ProxyBase* proxy)
{
	Glib::RefPtr<Gtk::ToggleAction> tact = toggle_action_of (proxy);
	if (tact) {
		tact->set_active (false);
	}
}

void
Manager::toggle_window (ProxyBase* proxy)
{
	Glib::RefPtr<Gtk::ToggleAction> tact = toggle_action_of (proxy);
	if (!tact) {
		return;
	}
	if (tact->get_active ()) {
		proxy->present ();
	} else {
		proxy->hide ();
	}
}

void
Manager::show_visible () const
{
	for (ProxyBase* p : _windows) {
		if (!p->visible ()) {
			continue;
		}
		Gtk::Window* win = p->get (true);
		if (!win) {
			continue;
		}
		if (dynamic_cast<VelmorDialog*> (win)) {
			/* dialogs are not opened again at start-up */
			p->drop_window ();
		} else {
			p->show_all ();
			p->present ();
		}
	}
}

void
Manager::add_state (XMLNode& root) const
{
	for (ProxyBase* p : _windows) {
		if (dynamic_cast<ProxyTemporary*> (p)) {
			continue;
		}
		root.add_child_nocopy (p->get_state ());
	}
}

void
Manager::set_session (VELMOR::Session* s)
{
	SessionHandlePtr::set_session (s);
	// A null session is stored here but not passed on, so the proxies keep the one they had.
	if (!s) {
		return;
	}
	for (ProxyBase* p : _windows) {
		p->set_session (s);
	}
}

void
Manager::set_transient_for (Gtk::Window*)
{
	/* dialogs and tool windows are not kept above the main window here */
}

/* ---- proxies */

ProxyBase::ProxyBase (std::string const& name, std::string const& menu_name)
	: WindowProxy (name, menu_name)
{
}

ProxyBase::ProxyBase (std::string const& name, std::string const& menu_name, XMLNode const& node)
	: WindowProxy (name, menu_name, node)
{
}

void
ProxyBase::setup ()
{
	WindowProxy::setup ();
	// A window made after the session was set gets it here: the virtual call reaches the typed
	// proxy's override, which needs _window to be set already.
	set_session (_session);
}

ProxyTemporary::ProxyTemporary (std::string const& name, Gtk::Window* win)
	: ProxyBase (name, std::string ())
{
	_window = win;
}

ProxyTemporary::~ProxyTemporary ()
{
	/* the window is its owner's, never ours */
	_window = nullptr;
}

Gtk::Window*
ProxyTemporary::get (bool)
{
	return _window;
}

VELMOR::SessionHandlePtr*
ProxyTemporary::session_handle ()
{
	if (!_window) {
		return nullptr;
	}
	if (VelmorWindow* vw = dynamic_cast<VelmorWindow*> (_window)) {
		return vw;
	}
	if (VelmorDialog* vd = dynamic_cast<VelmorDialog*> (_window)) {
		return vd;
	}
	// Other windows, a VelmorMessageDialog for one, carry no session handle.
	return nullptr;
}

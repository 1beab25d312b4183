#include "plugins/processors/processor_window_proxy.h"

#include <map>

#include <glibmm/main.h>

#include "zelt/xml.h"

#include "velmor/mixer/internal_return.h"
#include "velmor/mixer/port_insert.h"
#include "velmor/mixer/return.h"
#include "velmor/mixer/send.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/process/processor.h"
#include "velmor/session/session.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "plugins/pins/plugin_pin_dialog.h"
#include "plugins/windows/plugin_ui.h"
#include "plugins/processors/send_ui.h"
#include "plugins/processors/processor_box.h"
#include "routing/port_insert_window.h"
#include "utils/utils.h"

using namespace VELMOR;

namespace {

/* where a processor's window was, how large, of which kind and whether it
 * was open, as its session saved them */
void
restore_saved_window (VELMOR::Processor const& p, WM::ProxyBase& wp)
{
	if (XMLNode* ui = p.session ().extra_xml (X_("UI"))) {
		wp.set_state (*ui, 0);
	}
}

/* the proxies by processor; an entry goes with its proxy */
std::map<Processor const*, ProcessorWindowProxy*>&
editor_proxies ()
{
	static std::map<Processor const*, ProcessorWindowProxy*> m;
	return m;
}

std::map<Processor const*, PluginPinWindowProxy*>&
pin_proxies ()
{
	static std::map<Processor const*, PluginPinWindowProxy*> m;
	return m;
}

} // namespace

ProcessorWindowProxy::ProcessorWindowProxy (std::string const& name, ProcessorBox* box, std::weak_ptr<Processor> p)
	: WM::ProxyBase (name, std::string ())
	, _processor_box (box)
	, _processor (p)
{
	std::shared_ptr<Processor> sp = p.lock ();
	if (sp) {
		sp->DropReferences.connect (_connections, ZELT::invalidator (*this), std::bind (&ProcessorWindowProxy::processor_going_away, this), gui_loop ());
	}
	if (sp && sp->channel_strip_type () == Processor::NotChannelStrip) {
		/* what the processor is asked to do with its window (the console
		 * strip's own sections have no window of their own) */
		sp->ToggleUI.connect (_ui_connections, ZELT::invalidator (*this), [this] () { show_the_right_window (false); }, gui_loop ());
		sp->ShowUI.connect (_ui_connections, ZELT::invalidator (*this), [this] () { show_the_right_window (true); }, gui_loop ());
		sp->HideUI.connect (_ui_connections, ZELT::invalidator (*this), [this] () { hide (); }, gui_loop ());
	}
	if (std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (sp)) {
		_plugin_type = (int) pi->type ();
		_hidden_connection = signal_unmap.connect (sigc::mem_fun (*this, &ProcessorWindowProxy::window_hidden));
	}
}

ProcessorWindowProxy::~ProcessorWindowProxy ()
{
	_hidden_connection.disconnect ();
	_idle_drop_connection.disconnect ();
	for (auto i = editor_proxies ().begin (); i != editor_proxies ().end (); ++i) {
		if (i->second == this) {
			editor_proxies ().erase (i);
			break;
		}
	}
	WM::Manager::instance ().remove (this);
	delete _window;
	_window = nullptr;
}

ProcessorWindowProxy*
ProcessorWindowProxy::find (std::shared_ptr<Processor> const& p)
{
	auto i = editor_proxies ().find (p.get ());
	if (i == editor_proxies ().end ()) {
		return nullptr;
	}
	if (i->second->processor () != p) {
		/* a proxy of a processor that went without saying so (a new one took its address) */
		delete i->second;
		return nullptr;
	}
	return i->second;
}

void
ProcessorWindowProxy::attach (std::shared_ptr<Processor> const& p, ProcessorWindowProxy* wp)
{
	restore_saved_window (*p, *wp);
	editor_proxies ()[p.get ()] = wp;
	WM::Manager::instance ().register_window (wp);
}

void
ProcessorWindowProxy::processor_going_away ()
{
	/* not from inside the handler that is running: once the GUI idles */
	_ui_connections.drop_connections ();
	_connections.drop_connections ();
	_hidden_connection.disconnect ();
	_idle_drop_connection.disconnect ();
	/* out of the map at once: until the idle, a new processor may take the
	 * gone one's address, and find must not take this proxy for its own */
	for (auto i = editor_proxies ().begin (); i != editor_proxies ().end (); ++i) {
		if (i->second == this) {
			editor_proxies ().erase (i);
			break;
		}
	}
	Glib::signal_idle ().connect_once ([this] () { delete this; });
}

void
ProcessorWindowProxy::window_hidden ()
{
	PluginUIWindow* w = dynamic_cast<PluginUIWindow*> (_window);
	if (_plugin_type == (int) Lua || !_is_custom || !w || w->is_generic ()) {
		/* the generic controls cost nothing worth letting go */
		return;
	}
	switch (UIConfiguration::instance ().get_plugin_gui_behavior ()) {
	case PluginGUIHide:
		return;
	case PluginGUIDestroyAny:
		break;
	case PluginGUIDestroyVST:
		if (_plugin_type != Windows_VST && _plugin_type != LXVST && _plugin_type != MacVST && _plugin_type != VST3) {
			return;
		}
		break;
	}
	/* not inside the unmap that is running: once the GUI idles */
	_idle_drop_connection.disconnect ();
	_idle_drop_connection = Glib::signal_idle ().connect ([this] () {
		drop_window ();
		return false;
	});
}

void
ProcessorWindowProxy::drop_for_kind_change ()
{
	if (!_window || _is_custom == _want_custom) {
		return;
	}
	set_state_mask (state_mask () & ~Size);
	_hidden_connection.block ();
	_idle_drop_connection.disconnect ();
	drop_window ();
	_hidden_connection.unblock ();
}

PluginUIWindow*
ProcessorWindowProxy::external_window () const
{
	PluginUIWindow* w = dynamic_cast<PluginUIWindow*> (_window);
	return w && w->pluginui () && w->pluginui ()->is_external () ? w : nullptr;
}

bool
ProcessorWindowProxy::visible () const
{
	if (PluginUIWindow* w = external_window ()) {
		return w->pluginui ()->is_external_visible ();
	}
	return WM::ProxyBase::visible ();
}

bool
ProcessorWindowProxy::fully_visible () const
{
	if (PluginUIWindow* w = external_window ()) {
		return w->pluginui ()->is_external_visible ();
	}
	return WM::ProxyBase::fully_visible ();
}

void
ProcessorWindowProxy::toggle ()
{
	PluginUIWindow* w = external_window ();
	if (w && w->pluginui ()->is_external_visible ()) {
		w->hide_external_gui ();
		return;
	}
	WM::ProxyBase::toggle ();
}

VELMOR::SessionHandlePtr*
ProcessorWindowProxy::session_handle ()
{
	/* an editor window keeps the session of its processor, which it was
	 * made with: the window manager hands it none */
	return nullptr;
}

XMLNode&
ProcessorWindowProxy::get_state () const
{
	XMLNode& node = WM::ProxyBase::get_state ();
	if (PluginUIWindow* w = external_window ()) {
		node.set_property ("visible", w->pluginui ()->is_external_visible ());
	}
	node.set_property ("custom-ui", _is_custom);
	return node;
}

int
ProcessorWindowProxy::set_state (XMLNode const& node, int version)
{
	XMLNodeList const& children = node.children ();
	for (XMLNode const* c : children) {
		std::string n;
		if (c->name () == "Window" && c->get_property ("name", n) && n == _name) {
			c->get_property ("custom-ui", _is_custom);
			_want_custom = _is_custom;
		}
	}
	return WM::ProxyBase::set_state (node, version);
}

bool
ProcessorWindowProxy::on_frozen_track (std::shared_ptr<Processor> const& p) const
{
	/* a frozen track plays its render: nothing that made it opens */
	std::shared_ptr<Route> owner = _processor_box ? _processor_box->route () : std::shared_ptr<Route> ();
	AudioTrack* t = owner ? dynamic_cast<AudioTrack*> (owner.get ()) : dynamic_cast<AudioTrack*> (p->owner ());
	return t && t->freeze_state () == Track::Frozen;
}

Gtk::Window*
ProcessorWindowProxy::get (bool create)
{
	std::shared_ptr<Processor> p = _processor.lock ();
	if (!p) {
		return nullptr;
	}
	/* the other kind of editor: the old window goes */
	drop_for_kind_change ();
	if (!_window && create) {
		/* whoever asks (a double click, a request of the processor's own,
		 * a window reopened from the saved state) */
		if (on_frozen_track (p)) {
			return nullptr;
		}
		std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (p);
		if (!pi) {
			/* an aux send is edited on the strip's fader, an internal return
			 * not at all; the others are no use while the engine is stopped
			 * (the check tells the user) */
			if (std::dynamic_pointer_cast<InternalSend> (p) || std::dynamic_pointer_cast<InternalReturn> (p)) {
				return nullptr;
			}
			if ((std::dynamic_pointer_cast<Send> (p) || std::dynamic_pointer_cast<Return> (p) || std::dynamic_pointer_cast<PortInsert> (p))
			    && !VELMOR_UI_UTILS::engine_is_running ()) {
				return nullptr;
			}
			if (std::shared_ptr<Send> s = std::dynamic_pointer_cast<Send> (p)) {
				/* centred on the window of the box that asks for it, when it has one */
				Gtk::Window* parent = _processor_box ? dynamic_cast<Gtk::Window*> (_processor_box->get_toplevel ()) : nullptr;
				if (parent && parent->get_is_toplevel ()) {
					_window = new SendUIWindow (*parent, &p->session (), s);
				} else {
					_window = new SendUIWindow (&p->session (), s);
				}
			} else if (std::shared_ptr<Return> r = std::dynamic_pointer_cast<Return> (p)) {
				_window = new ReturnUIWindow (r, &p->session ());
				/* a return's editor is known by the return's name alone */
				_window->set_title (r->name ());
			} else if (std::shared_ptr<PortInsert> pi = std::dynamic_pointer_cast<PortInsert> (p)) {
				Gtk::Window* parent = _processor_box ? dynamic_cast<Gtk::Window*> (_processor_box->get_toplevel ()) : nullptr;
				if (parent && parent->get_is_toplevel ()) {
					_window = new PortInsertWindow (*parent, &p->session (), pi);
				} else {
					_window = new PortInsertWindow (&p->session (), pi);
				}
			}
			if (_window) {
				setup ();
			}
			return _window;
		}
		_is_custom = _want_custom;
		PluginUIWindow* w = new PluginUIWindow (pi, false, _is_custom);
		w->GoneFromOutside.connect (sigc::mem_fun (*this, &ProcessorWindowProxy::window_gone));
		std::shared_ptr<Route> r = _processor_box ? _processor_box->route () : std::shared_ptr<Route> ();
		w->set_title (ProcessorBox::generate_processor_title (pi, r));
		_window = w;
		setup ();
	}
	return _window;
}

void
ProcessorWindowProxy::window_gone ()
{
	/* hidden now (the saved state says so), deleted once the event is handled */
	hide ();
	Glib::signal_idle ().connect_once (sigc::mem_fun (*this, &ProcessorWindowProxy::drop_window));
}

void
ProcessorWindowProxy::show_the_right_window (bool show_not_toggle)
{
	drop_for_kind_change ();
	std::shared_ptr<Processor> p = _processor.lock ();
	if (p && on_frozen_track (p) && !(_window && fully_visible ())) {
		/* a window kept from before the freeze stays closed too; one
		 * still up may be closed */
		return;
	}
	if (_window && !(show_not_toggle && fully_visible ())) {
		/* whatever box opened it before, it stands on its own now; the
		 * caller may make it transient for its own window again */
		gtk_window_set_transient_for (_window->gobj (), nullptr);
	}
	if (_window && !show_not_toggle) {
		toggle ();
		return;
	}
	get (true);
	present ();
}

/* ---- pin manager */

PluginPinWindowProxy::PluginPinWindowProxy (std::string const& name, std::weak_ptr<PluginInsert> pi)
	: WM::ProxyBase (name, std::string ())
	, _pi (pi)
{
	std::shared_ptr<PluginInsert> sp = pi.lock ();
	if (sp) {
		sp->DropReferences.connect (_connections, ZELT::invalidator (*this), std::bind (&PluginPinWindowProxy::processor_going_away, this), gui_loop ());
	}
}

PluginPinWindowProxy::~PluginPinWindowProxy ()
{
	for (auto i = pin_proxies ().begin (); i != pin_proxies ().end (); ++i) {
		if (i->second == this) {
			pin_proxies ().erase (i);
			break;
		}
	}
	WM::Manager::instance ().remove (this);
	delete _window;
	_window = nullptr;
}

PluginPinWindowProxy*
PluginPinWindowProxy::find (std::shared_ptr<PluginInsert> const& p)
{
	auto i = pin_proxies ().find (p.get ());
	if (i == pin_proxies ().end ()) {
		return nullptr;
	}
	if (i->second->insert () != p) {
		delete i->second;
		return nullptr;
	}
	return i->second;
}

void
PluginPinWindowProxy::attach (std::shared_ptr<PluginInsert> const& p, PluginPinWindowProxy* wp)
{
	restore_saved_window (*p, *wp);
	pin_proxies ()[p.get ()] = wp;
	WM::Manager::instance ().register_window (wp);
}

void
PluginPinWindowProxy::processor_going_away ()
{
	_connections.drop_connections ();
	/* as the editor window's proxy: out of the map before the idle */
	for (auto i = pin_proxies ().begin (); i != pin_proxies ().end (); ++i) {
		if (i->second == this) {
			pin_proxies ().erase (i);
			break;
		}
	}
	Glib::signal_idle ().connect_once ([this] () { delete this; });
}

VELMOR::SessionHandlePtr*
PluginPinWindowProxy::session_handle ()
{
	return dynamic_cast<VELMOR::SessionHandlePtr*> (_window);
}

Gtk::Window*
PluginPinWindowProxy::get (bool create)
{
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	if (!pi) {
		return nullptr;
	}
	if (!_window && create) {
		_window = new PluginPinDialog (pi);
		setup ();
	}
	return _window;
}

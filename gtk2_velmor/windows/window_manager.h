#pragma once

/* The window manager and the proxies behind which tool windows and dialogs
 * wait until they are first needed. */

#include <functional>
#include <list>
#include <string>

#include <glibmm/refptr.h>
#include <gtkmm/actiongroup.h>
#include <gtkmm/toggleaction.h>
#include <gtkmm/window.h>

#include "zedor2ezu/window_proxy.h"

#include "velmor/session/session_handle.h"

class XMLNode;

namespace WM {

class ProxyBase;

/* The one list of the program's tool windows, each through its proxy, with the
 * "Window" actions that show and hide them. GUI thread. The proxies are the
 * caller's: a proxy registers itself and must be removed before it goes. */
class Manager : public VELMOR::SessionHandlePtr
{
public:
	// made on first use, for the life of the program
	static Manager& instance ();

	/* keeps the proxy; one with a menu name gets a toggle action in the "Window" group */
	void register_window (ProxyBase*);
	// forgets the proxy (and its action); the proxy stays the caller's
	void remove (ProxyBase const*);
	/* shows or hides the window as its toggle action now says */
	void toggle_window (ProxyBase*);
	/* makes and shows every window whose saved state says it was visible */
	void show_visible () const;
	/* hands the session to every proxy (and so to the windows made) */
	void set_session (VELMOR::Session*) override;
	/* every proxy's state as a child of `root` (not the temporary ones) */
	void add_state (XMLNode&) const;

	/* On this platform dialogs are never made transient for the main
	 * window: this does nothing. */
	void set_transient_for (Gtk::Window*);
	Gtk::Window* transient_parent () const { return _transient_parent; }

	/* The "Window" action group (empty until a proxy with a menu name was registered). */
	Glib::RefPtr<Gtk::ActionGroup> window_actions () const { return window_group; }
	std::list<ProxyBase*> const& proxies () const { return _windows; }

private:
	Manager ();
	~Manager () override;

	typedef std::list<ProxyBase*> Windows;
	Windows _windows;
	Glib::RefPtr<Gtk::ActionGroup> window_group;
	Gtk::Window* _transient_parent;

	// a window shown or hidden by other means: its toggle action follows
	void window_proxy_was_mapped (ProxyBase*);
	void window_proxy_was_unmapped (ProxyBase*);
	Glib::RefPtr<Gtk::ToggleAction> toggle_action_of (ProxyBase*) const;

	static Manager* _instance;
};

/* A window that may not exist yet: its name, menu name and saved place and
 * visibility, and the window once made. */
class ProxyBase : public VELMOR::SessionHandlePtr, public Zedor2ezu::WindowProxy
{
public:
	// name: the key of its saved state; menu_name: the "Window" menu's text
	// (empty: no action); the node form reads the saved place and visibility
	ProxyBase (std::string const& name, std::string const& menu_name);
	ProxyBase (std::string const& name, std::string const& menu_name, XMLNode const&);

	/* the window's session handle (null while there is no window) */
	virtual VELMOR::SessionHandlePtr* session_handle () = 0;

protected:
	// the base's set-up of a window just made, then the proxy's session given to it
	void setup () override;
};

/* A proxy of a window that already exists (a dialog); it never makes one. */
class ProxyTemporary : public ProxyBase
{
public:
	// the window stays its owner's (the proxy never deletes it)
	ProxyTemporary (std::string const& name, Gtk::Window* win);
	~ProxyTemporary () override;

	// the window, made with create on first need (null when make_window gives none)
	Gtk::Window* get (bool create = false) override;
	VELMOR::SessionHandlePtr* session_handle () override;

	/* Lets go of the window, so that deleting the proxy leaves it alone. */
	void forget_window () { _window = nullptr; }
};

/* What the proxies of windows of class T share: the window is made on first
 * need by make_window () and follows the session of the proxy. */
template <typename T>
class TypedProxy : public ProxyBase
{
public:
	TypedProxy (std::string const& name, std::string const& menu_name)
		: ProxyBase (name, menu_name)
	{
	}

	TypedProxy (std::string const& name, std::string const& menu_name, XMLNode const& node)
		: ProxyBase (name, menu_name, node)
	{
	}

	Gtk::Window* get (bool create = false) override
	{
		if (_window || !create) {
			return _window;
		}
		T* t = make_window ();
		if (!t) {
			return nullptr;
		}
		_window = dynamic_cast<Gtk::Window*> (t);
		if (_window) {
			setup ();
		}
		return _window;
	}

	// the window, made when needed
	T* operator-> () { return dynamic_cast<T*> (get (true)); }

	VELMOR::SessionHandlePtr* session_handle () override
	{
		T* t = _window ? dynamic_cast<T*> (_window) : nullptr;
		return t ? static_cast<VELMOR::SessionHandlePtr*> (t) : nullptr;
	}

	// the proxy's session; a made window follows it (a null session is kept from it)
	void set_session (VELMOR::Session* s) override
	{
		SessionHandlePtr::set_session (s);
		if (!s) {
			return;
		}
		VELMOR::SessionHandlePtr* sh = session_handle ();
		if (sh) {
			sh->set_session (s);
		}
		T* t = _window ? dynamic_cast<T*> (_window) : nullptr;
		if (t && static_cast<VELMOR::SessionHandlePtr*> (t) != sh) {
			t->set_session (s);
		}
	}

protected:
	// a new window (owned by the proxy from then on), or null
	virtual T* make_window () = 0;
};

/* A proxy that makes its window of class T with T's default constructor. */
template <typename T>
class Proxy : public TypedProxy<T>
{
public:
	Proxy (std::string const& name, std::string const& menu_name)
		: TypedProxy<T> (name, menu_name)
	{
	}

	Proxy (std::string const& name, std::string const& menu_name, XMLNode const& node)
		: TypedProxy<T> (name, menu_name, node)
	{
	}

protected:
	T* make_window () override { return new T (); }
};

/* A proxy that makes its window with a creator (which may give none). */
template <typename T>
class ProxyWithConstructor : public TypedProxy<T>
{
public:
	ProxyWithConstructor (std::string const& name, std::string const& menu_name, std::function<T* ()> c)
		: TypedProxy<T> (name, menu_name)
		, creator (c)
	{
	}

	ProxyWithConstructor (std::string const& name, std::string const& menu_name, std::function<T* ()> c, XMLNode const& node)
		: TypedProxy<T> (name, menu_name, node)
		, creator (c)
	{
	}

protected:
	/* an empty creator throws std::bad_function_call */
	T* make_window () override { return creator (); }

private:
	std::function<T* ()> creator;
};

} /* namespace WM */

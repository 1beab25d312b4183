/*
 * Runs an in-place text edit from the modal grab to self-deletion. Every way of ending passes
 * through disconect_signals (), which drops the handlers and hides the window, and
 * idle_delete_self (), which leaves the delete to an idle callback so that the running handler
 * still returns into a live object.
 */
#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtk/gtk.h>

#include "zedor2ezu/utils.h"

#include "shared_widgets/floating_text_entry.h"

FloatingTextEntry::FloatingTextEntry (Gtk::Window* parent, std::string const& initial_contents)
	: Gtk::Window (Gtk::WINDOW_TOPLEVEL)
	, text_changed (false)
{
	set_position (Gtk::WIN_POS_MOUSE);
	set_border_width (0);
	set_type_hint (Gdk::WINDOW_TYPE_HINT_POPUP_MENU);
	set_resizable (false);

	if (!initial_contents.empty ()) {
		entry.set_text (initial_contents);
	}

	entry.show ();
	// Connected after set_text (), so the initial contents do not count as an edit.
	_connections.push_back (entry.signal_changed ().connect (sigc::mem_fun (*this, &FloatingTextEntry::changed), true));
	_connections.push_back (entry.signal_activate ().connect (sigc::mem_fun (*this, &FloatingTextEntry::activated), true));
	// The key handlers run before the entry's own, which would otherwise move the focus on Tab.
	_connections.push_back (entry.signal_key_press_event ().connect (sigc::mem_fun (*this, &FloatingTextEntry::key_press), false));
	_connections.push_back (entry.signal_key_release_event ().connect (sigc::mem_fun (*this, &FloatingTextEntry::key_release), false));
	_connections.push_back (entry.signal_button_press_event ().connect (sigc::mem_fun (*this, &FloatingTextEntry::button_press), true));

	entry.select_region (0, -1);

	if (parent) {
		set_transient_for (*parent);
	}

	add (entry);
}

FloatingTextEntry::~FloatingTextEntry ()
{
}

void
FloatingTextEntry::delete_on_focus_out ()
{
	_connections.push_back (signal_focus_out_event ().connect (sigc::mem_fun (*this, &FloatingTextEntry::entry_focus_out), true));
}

void
FloatingTextEntry::changed ()
{
	// Never reset: text edited back to what it was still counts as changed.
	text_changed = true;
}

void
FloatingTextEntry::on_realize ()
{
	// The base class creates the GDK window, so get_window () is usable only after this call.
	Gtk::Window::on_realize ();
	get_window ()->set_decorations (Gdk::WMDecoration (0));
	set_keep_above (true);
	entry.add_modal_grab ();
}

bool
FloatingTextEntry::entry_focus_out (GdkEventFocus*)
{
	entry.remove_modal_grab ();

	if (text_changed) {
		disconect_signals ();
		edit_done (entry.get_text (), 0); /* EMIT SIGNAL */
	}

	idle_delete_self ();
	return false;
}

bool
FloatingTextEntry::idle_redeliver (GdkEvent* ev)
{
	gtk_main_do_event (ev);
	gdk_event_free (ev);
	return false;
}

bool
FloatingTextEntry::button_press (GdkEventButton* ev)
{
	if (Zedor2ezu::event_inside_widget_window (*this, (GdkEvent*) ev)) {
		return true;
	}

	/* the click was aimed elsewhere: give it back once this window is gone */
	entry.remove_modal_grab ();
	// The toolkit owns the event only for the length of this handler; idle_redeliver () frees the
	// copy.
	GdkEvent* copy = gdk_event_copy ((GdkEvent*) ev);
	// Runs at a lower priority than the delete queued by idle_delete_self (), so the window goes
	// first although this source is added earlier.
	Glib::signal_idle ().connect (sigc::bind (sigc::ptr_fun (&FloatingTextEntry::idle_redeliver), copy), Glib::PRIORITY_DEFAULT_IDLE);

	if (text_changed) {
		disconect_signals ();
		edit_done (entry.get_text (), 0); /* EMIT SIGNAL */
	}

	idle_delete_self ();
	return false;
}

void
FloatingTextEntry::activated ()
{
	disconect_signals ();
	edit_done (entry.get_text (), 0); /* EMIT SIGNAL */
	idle_delete_self ();
}

bool
FloatingTextEntry::key_press (GdkEventKey* ev)
{
	switch (ev->keyval) {
		// Only swallowed here; key_release () acts on them.
		case GDK_Escape:
		case GDK_ISO_Left_Tab:
		case GDK_Tab:
			return true;
		default:
			break;
	}
	return false;
}

bool
FloatingTextEntry::key_release (GdkEventKey* ev)
{
	switch (ev->keyval) {
		case GDK_ISO_Left_Tab:
			disconect_signals ();
			edit_done (entry.get_text (), -1); /* EMIT SIGNAL */
			idle_delete_self ();
			return true;
		case GDK_Tab:
			disconect_signals ();
			edit_done (entry.get_text (), 1); /* EMIT SIGNAL */
			idle_delete_self ();
			return true;
		case GDK_Escape:
			idle_delete_self ();
			return true;
		default:
			break;
	}
	return false;
}

void
FloatingTextEntry::on_hide ()
{
	// Enter, Tab and Escape do not drop the grab themselves; their hide () brings them here.
	entry.remove_modal_grab ();

	/* hidden by someone else while editing is still live */
	if (!_connections.empty ()) {
		idle_delete_self ();
	}

	Gtk::Window::on_hide ();
}

void
FloatingTextEntry::disconect_signals ()
{
	for (auto& c : _connections) {
		c.disconnect ();
	}
	// Must be empty before hide (): on_hide () takes a filled list for a hide from outside and
	// would queue a second delete.
	_connections.clear ();
	hide ();
}

void
FloatingTextEntry::idle_delete_self ()
{
	disconect_signals ();
	Glib::signal_idle ().connect (sigc::bind (sigc::ptr_fun (&FloatingTextEntry::idle_delete), this), Glib::PRIORITY_HIGH_IDLE);
}

bool
FloatingTextEntry::idle_delete (FloatingTextEntry* self)
{
	delete self;
	return false;
}

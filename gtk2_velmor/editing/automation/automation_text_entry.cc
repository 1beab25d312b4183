/*
 * Runs a popup number entry that gets its keys and clicks through a modal grab instead of the
 * window focus. The handlers sit in _connections, and that list doubles as a state: once it is
 * empty the popup is being closed on purpose, and on_hide schedules nothing. Committing and
 * abandoning both end in idle_delete_self, which deletes the object later from the main loop. It
 * must therefore be created with new, and pointers to it dropped on entry_gone.
 */
#include <cctype>
#include <regex>

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/main.h>

#include "utils/utils.h"
#include "editing/automation/automation_text_entry.h"

AutomationTextEntry::AutomationTextEntry (Gtk::Window* parent, std::string const& initial_text)
	: Gtk::Window (Gtk::WINDOW_TOPLEVEL)
	, _edited (false)
	, _has_units (false)
	, _deleting (false)
{
	set_position (Gtk::WIN_POS_MOUSE);
	set_border_width (0);
	set_type_hint (Gdk::WINDOW_TYPE_HINT_POPUP_MENU);
	set_resizable (false);
	set_accept_focus (false);

	_connections.push_back (_entry.signal_changed ().connect (sigc::mem_fun (*this, &AutomationTextEntry::changed), true));
	_connections.push_back (_entry.signal_activate ().connect (sigc::mem_fun (*this, &AutomationTextEntry::activated), true));
	// The last argument false puts a handler ahead of the entry's own, so that returning true
	// keeps the event from it.
	_connections.push_back (_entry.signal_key_press_event ().connect (sigc::mem_fun (*this, &AutomationTextEntry::key_press), false));
	_connections.push_back (_entry.signal_key_release_event ().connect (sigc::mem_fun (*this, &AutomationTextEntry::key_release), false));
	_connections.push_back (_entry.signal_button_press_event ().connect (sigc::mem_fun (*this, &AutomationTextEntry::button_press), false));
	_connections.push_back (_entry.signal_focus_in_event ().connect (sigc::mem_fun (*this, &AutomationTextEntry::entry_focus_in), true));

	if (parent) {
		set_transient_for (*parent);
	}

	std::string numeric, units;
	split_units (initial_text, numeric, units);
	_entry.set_text (numeric);
	// set_text above fires the changed handler, already connected; without this reset an untouched
	// popup would commit on a click elsewhere.
	_edited = false;
	_entry.show ();
	/* the keyboard comes through a modal grab, not through a click */
	_entry.set_can_focus (false);

	if (!units.empty ()) {
		Gtk::HBox* hbox = Gtk::manage (new Gtk::HBox (false, 6));
		hbox->pack_start (_entry, true, true, 0);
		hbox->pack_start (_units_label, true, true, 0);
		_units_label.set_text (units);
		_units_label.show ();
		hbox->show ();
		add (*hbox);
		_has_units = true;
	} else {
		add (_entry);
	}
}

AutomationTextEntry::~AutomationTextEntry ()
{
	// Emitted first, while the entry and the label still exist for the receivers.
	entry_gone (this); /* EMIT SIGNAL */
	for (sigc::connection& c : _connections) {
		c.disconnect ();
	}
	_connections.clear ();
}

void
AutomationTextEntry::split_units (std::string const& input, std::string& numeric, std::string& units)
{
	if (input.empty ()) {
		return;
	}
	// Matches a trailing run without digits, dots or commas, together with the spaces before it. A
	// text with no digits, such as "off", is all unit and leaves the number empty.
	static const std::regex unit_re ("( *[^0-9.,]+)$", std::regex::ECMAScript);
	std::smatch m;
	if (!std::regex_search (input, m, unit_re)) {
		numeric = input;
		return;
	}
	units = m[1].str ();
	// `units` still has its leading spaces here, so they leave the number too: "-6.0 dB" has 7
	// characters, " dB" takes 3, and "-6.0" remains. The loop then strips the unit to "dB", but
	// always leaves one character.
	numeric = input.substr (0, input.size () - units.size ());
	while (units.size () >= 2 && std::isspace ((unsigned char) units[0])) {
		units.erase (0, 1);
	}
}

void
AutomationTextEntry::activate_entry ()
{
	_entry.add_modal_grab ();
	_entry.select_region (0, -1);
}

void
AutomationTextEntry::delete_on_focus_out ()
{
	// Kept with the other connections, so a commit cuts it before hiding the window can trigger
	// it.
	_connections.push_back (signal_focus_out_event ().connect (sigc::mem_fun (*this, &AutomationTextEntry::entry_focus_out), true));
}

void
AutomationTextEntry::disconect_signals ()
{
	for (sigc::connection& c : _connections) {
		c.disconnect ();
	}
	// Must be empty before hide(), or on_hide would take this for an unexpected hide and schedule
	// the deletion.
	_connections.clear ();
	hide ();
}

void
AutomationTextEntry::idle_delete_self ()
{
	disconect_signals ();
	// Several paths can ask for the deletion, some twice; a second idle callback would delete the
	// object again.
	if (_deleting) {
		return;
	}
	_deleting = true;
	// Deferred because the callers are mostly handlers of this popup's own widgets, which must
	// outlive the running signal.
	Glib::signal_idle ().connect ([this] () {
		delete this;
		return false;
	}, Glib::PRIORITY_HIGH_IDLE);
}

void
AutomationTextEntry::changed ()
{
	_edited = true;
}

void
AutomationTextEntry::activated ()
{
	commit (0);
}

void
AutomationTextEntry::commit (int direction)
{
	// The text is copied and the handlers cut before hiding, so that no focus-out or hide handler
	// commits again; receivers of text_committed still find the popup alive.
	const std::string text = _entry.get_text ();
	for (sigc::connection& c : _connections) {
		c.disconnect ();
	}
	_connections.clear ();
	hide ();
	text_committed (text, direction); /* EMIT SIGNAL */
	_edited = false;
	idle_delete_self ();
}

bool
AutomationTextEntry::key_press (GdkEventKey* ev)
{
	// These presses are only swallowed, which also stops Tab from moving the focus; key_release
	// acts on them.
	switch (ev->keyval) {
	case GDK_KEY_Tab:
	case GDK_KEY_ISO_Left_Tab:
	case GDK_KEY_Escape:
		return true;
	default:
		break;
	}
	/* letters never reach the entry */
	return !VELMOR_UI_UTILS::key_is_legal_for_numeric_entry (ev->keyval);
}

bool
AutomationTextEntry::key_release (GdkEventKey* ev)
{
	switch (ev->keyval) {
	case GDK_KEY_Tab:
		commit (1);
		return true;
	case GDK_KEY_ISO_Left_Tab:
		commit (-1);
		return true;
	case GDK_KEY_Escape:
		// No commit, so an edited text is dropped.
		idle_delete_self ();
		return true;
	default:
		return false;
	}
}

bool
AutomationTextEntry::button_press (GdkEventButton* ev)
{
	Glib::RefPtr<Gdk::Window> own = get_window ();
	if (own && ev->window == own->gobj ()) {
		_entry.add_modal_grab ();
		_entry.select_region (0, -1);
		return true;
	}
	/* a click elsewhere: the popup goes and the click reaches what lies under it */
	_entry.remove_modal_grab ();
	// GTK keeps ownership of `ev`, hence the copy, which the callback frees. It runs after the
	// grab is gone, and at the default idle priority, thus behind the high-priority deletion; it
	// must not use `this`.
	GdkEvent* copy = gdk_event_copy ((GdkEvent*) ev);
	Glib::signal_idle ().connect ([copy] () {
		gtk_main_do_event (copy);
		gdk_event_free (copy);
		return false;
	});
	// commit already schedules the deletion; the call below serves the unedited case and does
	// nothing more otherwise.
	if (_edited) {
		commit (0);
	}
	idle_delete_self ();
	return false;
}

bool
AutomationTextEntry::entry_focus_in (GdkEventFocus*)
{
	_entry.add_modal_grab ();
	_entry.select_region (0, -1);
	return false;
}

bool
AutomationTextEntry::entry_focus_out (GdkEventFocus*)
{
	_entry.remove_modal_grab ();
	if (_edited) {
		commit (0);
	}
	idle_delete_self ();
	return false;
}

void
AutomationTextEntry::on_realize ()
{
	// The base class creates the window that get_window() returns, so it goes first.
	Gtk::Window::on_realize ();
	get_window ()->set_decorations (Gdk::WMDecoration (0));
	set_keep_above (true);
}

void
AutomationTextEntry::on_hide ()
{
	_entry.remove_modal_grab ();
	if (!_connections.empty ()) {
		/* hidden by something else than a commit or Escape */
		idle_delete_self ();
	}
	Gtk::Window::on_hide ();
}

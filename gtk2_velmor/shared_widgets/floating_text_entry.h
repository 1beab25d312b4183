#pragma once

/* A small borderless window with one text entry for renaming a thing in place.
 * It owns itself: it reports the text at most once through edit_done (with 0
 * to stop, 1 to go on to the next item, -1 to the previous one), then hides
 * and deletes itself. */

#include <list>
#include <string>

#include <gtkmm/entry.h>
#include <gtkmm/window.h>
#include <sigc++/connection.h>
#include <sigc++/signal.h>

// The caller keeps no pointer to it after edit_done: by then the window is on
// its way to deleting itself.
class FloatingTextEntry : public Gtk::Window
{
public:
	// Made with new where a name is edited in place (track rows, VCA strips); the
	// whole text starts selected. GUI thread only.
	FloatingTextEntry (Gtk::Window* parent, std::string const& initial_contents);

	// Tab gives the text with 1, Shift+Tab with -1, Enter with 0; a click
	// elsewhere (or losing the focus, when asked) gives it only when it was
	// changed, and the click is then delivered to its window; Escape gives nothing
	sigc::signal2<void, std::string, int> edit_done;

	/* Finish also when the keyboard focus leaves the window. */
	void delete_on_focus_out ();

	Gtk::Entry& get_entry () { return entry; }

private:
	Gtk::Entry entry;
	// the text was edited
	bool text_changed;
	// dropped before edit_done is emitted, so nothing reports twice
	std::list<sigc::connection> _connections;

	void changed ();
	void activated ();
	bool key_press (GdkEventKey*);
	bool key_release (GdkEventKey*);
	bool button_press (GdkEventButton*);
	bool entry_focus_out (GdkEventFocus*);
	void disconect_signals ();
	// hides and deletes the window from the main loop
	void idle_delete_self ();

	void on_hide () override;
	void on_realize () override;

	~FloatingTextEntry () override;
	static bool idle_delete (FloatingTextEntry*);
	// hands a copied event (a click meant for another window) to the toolkit and frees it
	static bool idle_redeliver (GdkEvent*);
};

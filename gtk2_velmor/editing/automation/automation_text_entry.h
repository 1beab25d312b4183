#pragma once

/* The small borderless popup in which a new value is typed for an
 * automation point: the number in an entry, the unit beside it. It takes
 * only keys that make sense in a number; Enter, Tab, Shift-Tab or a click
 * elsewhere after editing report the text, Escape abandons it. The popup
 * always deletes itself afterwards (from an idle callback) and says so with
 * entry_gone. */

#include <list>
#include <string>

#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

/* Made by an automation line when a point's value is to be typed; the line
 * forgets it on entry_gone. */
class AutomationTextEntry : public Gtk::Window
{
public:
	AutomationTextEntry (Gtk::Window* parent, std::string const& initial_text);
	~AutomationTextEntry () override;

	/* the text and the direction: 0 Enter or a click away, 1 Tab, -1 Shift-Tab */
	sigc::signal<void, std::string, int> text_committed;
	sigc::signal<void, AutomationTextEntry*> entry_gone;

	/* "-6.0 dB" gives "-6.0" and "dB"; "440" gives "440" and leaves `units` as it was */
	static void split_units (std::string const& input, std::string& numeric, std::string& units);

	/* gives the entry the keyboard and selects its text */
	void activate_entry ();
	/* also commits and goes when the window loses the focus */
	void delete_on_focus_out ();
	void disconect_signals ();
	void idle_delete_self ();

	Gtk::Entry& entry () { return _entry; }
	Gtk::Label& units_label () { return _units_label; }
	bool has_units () const { return _has_units; }

	bool key_press (GdkEventKey*);
	bool key_release (GdkEventKey*);
	bool button_press (GdkEventButton*);

protected:
	void on_hide () override;
	void on_realize () override;

private:
	bool entry_focus_in (GdkEventFocus*);
	bool entry_focus_out (GdkEventFocus*);
	void changed ();
	void activated ();
	void commit (int direction);

	Gtk::Entry _entry;
	Gtk::Label _units_label;
	bool _edited;
	bool _has_units;
	bool _deleting;
	std::list<sigc::connection> _connections;
};

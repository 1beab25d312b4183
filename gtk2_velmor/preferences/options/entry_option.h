#pragma once

/* A text entry bound to a text option, written on Enter and when it loses
 * the focus; optional sets of allowed and refused characters. */

#include <functional>

#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include "preferences/options/option_editor_component.h"

// Owned by the editor it is added to; text being typed does not reach the
// option until Enter or a change of focus.
class EntryOption : public Option
{
public:
	EntryOption (std::string const& id, std::string const& name, std::function<std::string ()> get, std::function<bool (std::string)> set);

	void set_state_from_config () override;
	void add_to_page (OptionEditorPage*) override;
	Gtk::Entry& tip_widget () override { return *_entry; }

	// characters outside the valid set (when one is given), or in the invalid
	// set, are dropped from the text as it is typed
	void set_valid_chars (std::string const& c) { _valid_chars = c; }
	void set_invalid_chars (std::string const& c) { _invalid_chars = c; }
	void set_sensitive (bool yn) { _entry->set_sensitive (yn); }

private:
	// Enter and leaving the entry write the text to the option
	void activated ();
	bool focus_out (GdkEventFocus*);
	void filter_text (Glib::ustring const&, int*);

	// the option's accessors; either may be empty (then nothing is read, or
	// nothing is written)
	std::function<std::string ()> _get;
	std::function<bool (std::string)> _set;
	// label and entry, managed by the page
	Gtk::Label* _label;
	Gtk::Entry* _entry;
	// the characters dropped while typing; with _valid_chars set, only those are kept
	std::string _invalid_chars;
	std::string _valid_chars;
};

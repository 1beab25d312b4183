/*
 * Moves text between an entry and a text option, dropping unwanted characters on the way in. Enter
 * and focus loss both end in activated, the one place that calls the setter.
 */
#include "zedor2ezu/utils.h"

#include "preferences/options/entry_option.h"

EntryOption::EntryOption (std::string const& id, std::string const& name, std::function<std::string ()> get, std::function<bool (std::string)> set)
	: Option (id, name)
	, _get (get)
	, _set (set)
{
	_label = Gtk::manage (Zedor2ezu::left_aligned_label (name + ":"));
	_entry = Gtk::manage (new Gtk::Entry);
	_entry->signal_activate ().connect (sigc::mem_fun (*this, &EntryOption::activated));
	_entry->signal_focus_out_event ().connect (sigc::mem_fun (*this, &EntryOption::focus_out));
	// Connected to run after the default handler, so get_text in filter_text already contains the
	// inserted text.
	_entry->signal_insert_text ().connect (sigc::mem_fun (*this, &EntryOption::filter_text), true);
}

void
EntryOption::add_to_page (OptionEditorPage* p)
{
	add_widgets_to_page (p, _label, _entry);
}

void
EntryOption::set_state_from_config ()
{
	Filling f (*this);
	_entry->set_text (_get ? _get () : std::string ());
}

void
EntryOption::activated ()
{
	if (_set && !_filling) {
		_set (_entry->get_text ());
	}
}

bool
EntryOption::focus_out (GdkEventFocus*)
{
	activated ();
	return true;
}

void
EntryOption::filter_text (Glib::ustring const&, int*)
{
	std::string const text = _entry->get_text ();
	std::string filtered;
	for (char c : text) {
		if (!_valid_chars.empty () && _valid_chars.find (c) == std::string::npos) {
			continue;
		}
		// A character in both sets is dropped. With valid "0123" and invalid "3", the text "1a23"
		// becomes "12".
		if (_invalid_chars.find (c) != std::string::npos) {
			continue;
		}
		filtered += c;
	}
	// set_text inserts again and so re-enters this method; the second pass finds nothing to drop
	// and ends there.
	if (filtered != text) {
		_entry->set_text (filtered);
	}
}

/*
 * Implements two buttons that pop up a menu and show the current choice as their text. In
 * VelmorDropdown, clicks on items and wheel steps both end in item_chosen(), which sets the text,
 * runs the item's slot and then emits signal_changed. Its selection is just the text, looked up
 * again among the tracked labels at each scroll. MetaButton instead keeps an index into its
 * entries, and choose() is where a selection changes and where its slot may run.
 */
#include "widgets/velmor_dropdown.h"

#include <algorithm>

#include <gtkmm/separatormenuitem.h>

namespace VelmorWidgets {

VelmorDropdown::VelmorDropdown (Element e)
	: VelmorButton (Element (e | Menu))
	, _scrolling_disabled (false)
{
	add_events (Gdk::SCROLL_MASK);
	_menu.set_name ("VelmorContextMenu");
}

VelmorDropdown::~VelmorDropdown ()
{
}

void
VelmorDropdown::item_chosen (std::string const& text, sigc::slot<void> slot)
{
	set_text (text);
	if (slot) {
		slot ();
	}
	// Emitted after the slot, so listeners see whatever the slot changed, including a replaced
	// text.
	signal_changed ();
}

void
VelmorDropdown::append_text_item (std::string const& text)
{
	add_menu_elem (text, sigc::slot<void> ());
}

void
VelmorDropdown::track_item (Gtk::MenuItem* mi, std::string const& text)
{
	// Both vectors grow together, so index i names the same item in each. Separators and submenus
	// are not tracked, so i is not a position in the menu.
	_items.push_back (text);
	_menu_items.push_back (mi);
}

void
VelmorDropdown::add_menu_elem (std::string const& text, sigc::slot<void> slot)
{
	Gtk::MenuItem* mi = Gtk::manage (new Gtk::MenuItem (text, false));
	mi->signal_activate ().connect (sigc::bind (sigc::mem_fun (*this, &VelmorDropdown::item_chosen), text, slot));
	_menu.append (*mi);
	mi->show ();
	track_item (mi, text);
}

void
VelmorDropdown::add_menu_elem (Gtk::Menu_Helpers::Element const& e)
{
	_menu.items ().push_back (e);
	Gtk::MenuItem* mi = &_menu.items ().back ();
	// A submenu's parent item is no choice itself: it gets no item_chosen() handler and is skipped
	// by scrolling.
	if (mi->get_submenu ()) {
		return;
	}
	std::string text = mi->get_label ();
	// Passing false connects ahead of handlers added with the default ordering, so the text is set
	// before they run.
	mi->signal_activate ().connect (sigc::bind (sigc::mem_fun (*this, &VelmorDropdown::item_chosen), text, sigc::slot<void> ()), false);
	track_item (mi, text);
}

void
VelmorDropdown::append (Glib::RefPtr<Gtk::Action> action)
{
	if (!action) {
		return;
	}
	Glib::RefPtr<Gtk::Action> a = action;
	add_menu_elem (action->property_label ().get_value (), [a] () { a->activate (); });
}

Gtk::Menu&
VelmorDropdown::add_submenu (std::string const& text)
{
	Gtk::MenuItem* mi = Gtk::manage (new Gtk::MenuItem (text, false));
	Gtk::Menu* sub = Gtk::manage (new Gtk::Menu);
	mi->set_submenu (*sub);
	_menu.append (*mi);
	mi->show ();
	return *sub;
}

void
VelmorDropdown::add_separator ()
{
	Gtk::SeparatorMenuItem* s = Gtk::manage (new Gtk::SeparatorMenuItem);
	_menu.append (*s);
	s->show ();
}

void
VelmorDropdown::clear_items ()
{
	// The managed items go away with the menu entries, so the raw pointers in _menu_items must be
	// cleared along with them.
	_menu.items ().clear ();
	_items.clear ();
	_menu_items.clear ();
}

void
VelmorDropdown::set_active (std::string const& text)
{
	// Changes the text only: no slot runs and signal_changed stays silent. A text that matches no
	// item is accepted too.
	set_text (text);
}

void
VelmorDropdown::set_sizing_from_items ()
{
	set_sizing_texts (_items);
}

void
VelmorDropdown::activate_item (size_t i)
{
	if (i < _menu_items.size ()) {
		_menu_items[i]->activate ();
	}
}

bool
VelmorDropdown::on_button_press_event (GdkEventButton* ev)
{
	if (ev->type != GDK_BUTTON_PRESS || ev->button != 1 || (_elements & Inactive)) {
		return VelmorButton::on_button_press_event (ev);
	}
	focus_handler (this);
	// Emitted before the popup, so a handler can still rebuild the items about to be shown.
	signal_menu_about_to_show ();
	_menu.popup (ev->button, ev->time);
	return true;
}

bool
VelmorDropdown::on_scroll_event (GdkEventScroll* ev)
{
	if (_scrolling_disabled || _items.empty ()) {
		return false;
	}
	// Finds the first item with the shown text, so stepping relies on distinct labels. If none
	// matches, either direction activates item 0; at the ends the event is consumed without a
	// change.
	auto cur = std::find (_items.begin (), _items.end (), get_text ());
	size_t i = (cur == _items.end ()) ? 0 : (size_t) (cur - _items.begin ());
	switch (ev->direction) {
	case GDK_SCROLL_UP:
		if (cur != _items.end () && i > 0) {
			activate_item (i - 1);
		} else if (cur == _items.end ()) {
			activate_item (0);
		}
		return true;
	case GDK_SCROLL_DOWN:
		if (cur == _items.end ()) {
			activate_item (0);
		} else if (i + 1 < _items.size ()) {
			activate_item (i + 1);
		}
		return true;
	default:
		return false;
	}
}

/* ---------------------------------------------------------------- MetaButton */

MetaButton::MetaButton (Element e)
	: VelmorButton (Element (e | Menu))
	, _index (0)
{
	_menu.set_name ("VelmorContextMenu");
}

MetaButton::~MetaButton ()
{
}

void
MetaButton::add_item (std::string const& name, std::string const& text, sigc::slot<void> slot)
{
	const uint32_t idx = (uint32_t) _entries.size ();
	_entries.push_back ({ name, text, slot });
	Gtk::MenuItem* mi = Gtk::manage (new Gtk::MenuItem (text, false));
	// The captured index stays valid because entries are only ever appended.
	mi->signal_activate ().connect ([this, idx] { choose (idx, true); });
	_menu.append (*mi);
	mi->show ();
	if (_entries.size () == 1) {
		_index = 0;
	}
	relabel ();
}

void
MetaButton::set_label_by_name (bool yn)
{
	_label_by_name = yn;
	relabel ();
}

void
MetaButton::relabel ()
{
	std::vector<std::string> labels;
	for (auto const& e : _entries) {
		labels.push_back (label (e));
	}
	// Sizing covers every entry's label, not just the current one.
	set_sizing_texts (labels);
	if (_index < _entries.size ()) {
		set_text (label (_entries[_index]));
	}
}

std::vector<std::string>
MetaButton::item_names () const
{
	std::vector<std::string> names;
	for (Entry const& e : _entries) {
		names.push_back (e.name);
	}
	return names;
}

void
MetaButton::choose (uint32_t index, bool run)
{
	if (index >= _entries.size ()) {
		return;
	}
	// Stored before the slot runs, so the slot already sees the new selection.
	_index = index;
	set_text (label (_entries[index]));
	if (run && _entries[index].slot) {
		_entries[index].slot ();
	}
}

void
MetaButton::set_index (uint32_t index)
{
	// Runs the entry's slot, unlike set_active(), which only updates index and text.
	choose (index, true);
}

void
MetaButton::set_active (std::string const& name)
{
	for (uint32_t i = 0; i < _entries.size (); ++i) {
		// Either the name or the displayed text matches, and the first hit wins; without a hit the
		// selection stays as it was.
		if (_entries[i].name == name || _entries[i].text == name) {
			choose (i, false);
			return;
		}
	}
}

bool
MetaButton::on_button_press_event (GdkEventButton* ev)
{
	if (ev->type == GDK_BUTTON_PRESS && ev->button == 1 && !_entries.empty ()) {
		focus_handler (this);
		_menu.popup (ev->button, ev->time);
		return true;
	}
	return VelmorButton::on_button_press_event (ev);
}

} // namespace VelmorWidgets

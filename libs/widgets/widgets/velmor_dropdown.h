/* A button that opens a menu of choices, and a button that shows one of
 * several pages. */
#pragma once

#include <string>
#include <vector>

#include <gtkmm/action.h>
#include <gtkmm/menu.h>
#include <gtkmm/menu_elems.h>
#include <gtkmm/menuitem.h>

#include "widgets/velmor_button.h"

namespace VelmorWidgets {

/* Pressing shows the menu; choosing an item shows its text on the button.
 * The scroll wheel steps through the items (activating them) unless
 * disable_scrolling() was called. */
class VelmorDropdown : public VelmorButton
{
public:
	explicit VelmorDropdown (Element e = default_elements);
	~VelmorDropdown () override;

	Gtk::Menu& menu () { return _menu; }
	/* A plain item; choosing it shows `text` and emits signal_changed. */
	void append_text_item (std::string const& text);
	/* An item that runs `slot` when chosen. */
	void add_menu_elem (std::string const& text, sigc::slot<void> slot);
	/* A ready-made menu element (its label becomes the shown text when
	 * it is chosen). */
	void add_menu_elem (Gtk::Menu_Helpers::Element const&);
	/* An item that runs the action and shows its label. */
	void append (Glib::RefPtr<Gtk::Action>);
	/* A sub-menu under `text` (the caller fills it). */
	Gtk::Menu& add_submenu (std::string const& text);
	void add_separator ();
	void clear_items ();
	size_t n_items () const { return _items.size (); }
	std::vector<std::string> const& item_texts () const { return _items; }

	/* Shows `text` as the current choice (does not run the item). */
	void set_active (std::string const& text);
	std::string get_active () const { return get_text (); }

	void disable_scrolling () { _scrolling_disabled = true; }
	/* Also size the button for all item texts. */
	void set_sizing_from_items ();

	sigc::signal<void> signal_changed;
	/* Emitted before the menu pops up. */
	sigc::signal<void> signal_menu_about_to_show;

protected:
	bool on_button_press_event (GdkEventButton*) override;
	bool on_scroll_event (GdkEventScroll*) override;

private:
	void item_chosen (std::string const& text, sigc::slot<void> slot);
	void activate_item (size_t index);
	void track_item (Gtk::MenuItem*, std::string const& text);

	Gtk::Menu _menu;
	std::vector<std::string> _items;
	std::vector<Gtk::MenuItem*> _menu_items;
	bool _scrolling_disabled;
};

/* A button that shows one of several named items; a click opens the menu of
 * all items and choosing one makes it current and runs its slot. */
class MetaButton : public VelmorButton
{
public:
	explicit MetaButton (Element e = default_elements);
	~MetaButton () override;

	void add_item (std::string const& name, std::string const& text, sigc::slot<void> slot);
	/* Makes the item at `index` current and runs it. */
	void set_index (uint32_t index);
	uint32_t index () const { return _index; }
	/* Makes the item named (or labelled) `name` current, without running it. */
	void set_active (std::string const& name);
	size_t n_items () const { return _entries.size (); }
	/* the items' names (not their menu texts), in order */
	std::vector<std::string> item_names () const;
	/* With @p yn, the button shows the chosen item's name and is as wide as
	 * its longest name, the texts staying in the menu (for a button too
	 * narrow for the texts); without, it shows and is sized by the texts. */
	void set_label_by_name (bool yn);
	Gtk::Menu& menu () { return _menu; }

protected:
	bool on_button_press_event (GdkEventButton*) override;

private:
	struct Entry {
		std::string name;
		std::string text;
		sigc::slot<void> slot;
	};
	void choose (uint32_t index, bool run);
	std::string const& label (Entry const& e) const { return _label_by_name ? e.name : e.text; }
	void relabel ();

	std::vector<Entry> _entries;
	Gtk::Menu _menu;
	uint32_t _index;
	bool _label_by_name = false;
};

} // namespace VelmorWidgets

#pragma once

#include <string>
#include <vector>

#include <gtkmm/entrycompletion.h>
#include <gtkmm/liststore.h>

namespace Zedor2ezu {

/** Completion of an entry from a list of texts, matching case-folded anywhere in a
 *  text (or only at its start, see set_match_anywhere). */
class StringCompletion : public Gtk::EntryCompletion
{
public:
	StringCompletion();
	explicit StringCompletion(std::vector<std::string> const& strings);

	void append_text(std::string const& text);
	void insert_vector(std::vector<std::string> const& strings, bool norepeat = true);
	void set_match_anywhere(bool yn = true);
	bool matches(std::string const& key, std::string const& text) const;

protected:
	Glib::RefPtr<Gtk::ListStore> _list_store;
	Gtk::TreeModelColumnRecord _columns;
	Gtk::TreeModelColumn<Glib::ustring> _text_column;
	bool _match_anywhere;

private:
	void init();
	bool match(Glib::ustring const& key, Gtk::TreeModel::const_iterator const& iter);
};

} // namespace Zedor2ezu

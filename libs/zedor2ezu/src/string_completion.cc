/*
 * Offers completions for an entry from a one-column list of strings, ignoring case. init() creates
 * the list and installs match(), so it has to run before strings are inserted; match() hands each
 * row to matches().
 */
#include "zedor2ezu/string_completion.h"

namespace Zedor2ezu {

StringCompletion::StringCompletion()
	: _match_anywhere(true)
{
	init();
}

StringCompletion::StringCompletion(std::vector<std::string> const& strings)
	: _match_anywhere(true)
{
	init();
	insert_vector(strings, true);
}

void
StringCompletion::init()
{
	_columns.add(_text_column);
	_list_store = Gtk::ListStore::create(_columns);
	set_model(_list_store);
	set_text_column(_text_column);
	set_minimum_key_length(1);
	set_inline_completion(true);
	set_inline_selection(true);
	set_popup_completion(true);
	set_match_func(sigc::mem_fun(*this, &StringCompletion::match));
}

void
StringCompletion::append_text(std::string const& text)
{
	Gtk::TreeModel::Row row = *_list_store->append();
	row[_text_column] = text;
}

void
StringCompletion::insert_vector(std::vector<std::string> const& strings, bool norepeat)
{
	// The rows are scanned anew for each string, so repeats within the vector are caught too. The
	// comparison is exact: Bass and bass are both kept.
	for (std::string const& s : strings) {
		if (norepeat) {
			bool found = false;
			for (Gtk::TreeModel::Row const& row : _list_store->children()) {
				if (Glib::ustring(row[_text_column]) == s) {
					found = true;
					break;
				}
			}
			if (found) {
				continue;
			}
		}
		append_text(s);
	}
}

void
StringCompletion::set_match_anywhere(bool yn)
{
	_match_anywhere = yn;
}

bool
StringCompletion::matches(std::string const& key, std::string const& text) const
{
	// With key "an", "Piano" matches only if matching anywhere is on, while "Analog" matches
	// either way. An empty key matches everything.
	Glib::ustring const k = Glib::ustring(key).casefold();
	Glib::ustring const t = Glib::ustring(text).casefold();
	if (k.empty()) {
		return true;
	}
	Glib::ustring::size_type const pos = t.find(k);
	return _match_anywhere ? pos != Glib::ustring::npos : pos == 0;
}

bool
StringCompletion::match(Glib::ustring const& key, Gtk::TreeModel::const_iterator const& iter)
{
	Glib::ustring const text = (*iter)[_text_column];
	return matches(key, text);
}

} // namespace Zedor2ezu

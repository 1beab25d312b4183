/* Dialogs of the widget set: the text prompter, the multiple choice and the
 * editor of a folder list. */
#pragma once

#include <string>
#include <vector>

#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/treeview.h>

namespace VelmorWidgets {

/* Asks for a line of text. The accept response is offered only while the
 * entry holds text (or a default text is set); Enter accepts. */
class Prompter : public Gtk::Dialog
{
public:
	Prompter (bool modal = false, bool with_cancel_button = true);
	Prompter (Gtk::Window& parent, bool modal = false, bool with_cancel_button = true);

	void set_prompt (std::string const&);
	/* The entry's starting text; with `allow_replace` typing replaces it
	 * (it starts selected). */
	void set_initial_text (std::string const& txt, bool allow_replace = false);
	/* What get_result gives when the entry is left empty. */
	void set_default_text (std::string const&);
	/* The entered text (trimmed of surrounding white space with `strip`). */
	void get_result (std::string& str, bool strip = true);
	/* Labels of the cancel and accept buttons. */
	void change_labels (std::string const& ok, std::string const& cancel);

	Gtk::Entry& entry () { return _entry; }

protected:
	void on_entry_changed ();
	void on_entry_activated ();
	void on_show () override;

private:
	void init (bool with_cancel);

	Gtk::Label _label;
	Gtk::Entry _entry;
	std::string _default_text;
	bool _first_show;
	bool _can_accept_from_entry;
	bool _allow_replace;
};

/* Asks to choose one of several answers; run() returns the index of the
 * chosen answer (or a negative response when closed). */
class Choice : public Gtk::Dialog
{
public:
	Choice (std::string const& title, std::string const& prompt, std::vector<std::string> const& choices, bool center = true);
	Choice (std::string const& title, std::string const& prompt, std::vector<std::string> const& choices, int default_choice, bool center = true);

protected:
	void on_realize () override;
};

/* Edits a list of folders, given and returned as one text with the entries
 * separated by the platform's path separator (":"). */
class PathsDialog : public Gtk::Dialog
{
public:
	PathsDialog (Gtk::Window& parent, std::string const& title, std::string const& current_paths = "", std::string const& default_paths = "");
	PathsDialog (std::string const& title, std::string const& current_paths = "", std::string const& default_paths = "");

	std::string get_serialized_paths (bool include_fixed = false);
	/* For callers and tests: add or remove entries without the chooser. */
	void add_path (std::string const&);
	std::vector<std::string> paths () const;

private:
	void init (std::string const& current);
	void add_pressed ();
	void remove_pressed ();
	void set_default ();
	void selection_changed ();

	struct Columns : public Gtk::TreeModel::ColumnRecord {
		Columns () { add (path); }
		Gtk::TreeModelColumn<std::string> path;
	};
	Columns _columns;
	Glib::RefPtr<Gtk::ListStore> _model;
	Gtk::TreeView _view;
	Gtk::Button _add;
	Gtk::Button _remove;
	Gtk::Button _reset;
	std::string _default_paths;
};

/* Splits and joins path lists. */
std::vector<std::string> split_paths (std::string const&);
std::string join_paths (std::vector<std::string> const&);

} // namespace VelmorWidgets

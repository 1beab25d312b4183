/*
 * Builds three GTK dialogs: one asks for a line of text, one offers a row of buttons, and one
 * edits a list of folders. Each reports how it was closed through a response id, and the caller
 * then reads the text or the paths from the dialog object, so it must still exist at that point.
 * Folder lists enter and leave as one colon-separated string, which is split into rows of a list
 * store and joined again on request. The buttons' sensitivity is recomputed by handlers that are
 * also called directly wherever no signal would fire.
 */
#include "widgets/dialogs.h"

#include <gtkmm/filechooserdialog.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stock.h>
#include <gtkmm/treeselection.h>

#include "zelt/strutils.h"

namespace VelmorWidgets {

/* ---------------------------------------------------------------- Prompter */

Prompter::Prompter (bool modal, bool with_cancel)
	: Gtk::Dialog ("", modal)
	, _first_show (true)
	, _can_accept_from_entry (false)
	, _allow_replace (false)
{
	init (with_cancel);
}

Prompter::Prompter (Gtk::Window& parent, bool modal, bool with_cancel)
	: Gtk::Dialog ("", parent, modal)
	, _first_show (true)
	, _can_accept_from_entry (false)
	, _allow_replace (false)
{
	init (with_cancel);
}

void
Prompter::init (bool with_cancel)
{
	set_type_hint (Gdk::WINDOW_TYPE_HINT_DIALOG);
	set_position (Gtk::WIN_POS_MOUSE);
	set_name ("Prompter");
	// Only the cancel button comes from here. An accept button has to be added with
	// RESPONSE_ACCEPT, the id that on_entry_changed and change_labels work with.
	if (with_cancel) {
		add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	}
	_entry.signal_changed ().connect (sigc::mem_fun (*this, &Prompter::on_entry_changed));
	_entry.signal_activate ().connect (sigc::mem_fun (*this, &Prompter::on_entry_activated));
	_label.set_alignment (0, 0.5);
	Gtk::HBox* hb = Gtk::manage (new Gtk::HBox (false, 6));
	hb->set_border_width (6);
	hb->pack_start (_label, false, false);
	hb->pack_start (_entry, true, true);
	get_vbox ()->pack_start (*hb, true, true);
	hb->show_all ();
}

void
Prompter::set_prompt (std::string const& p)
{
	_label.set_text (p);
}

void
Prompter::set_initial_text (std::string const& txt, bool allow_replace)
{
	_entry.set_text (txt);
	_allow_replace = allow_replace;
	if (allow_replace) {
		_entry.select_region (0, -1);
	}
	// Called directly because the entry emits no change when the new text equals the old one, for
	// instance empty text in a fresh entry.
	on_entry_changed ();
}

void
Prompter::set_default_text (std::string const& t)
{
	_default_text = t;
	// The default text is no part of the entry, so no signal would update the accept state for it.
	on_entry_changed ();
}

void
Prompter::on_show ()
{
	Gtk::Dialog::on_show ();
	// Later shows leave the focus and the selection as the user left them.
	if (_first_show) {
		_entry.grab_focus ();
		if (_allow_replace) {
			// Selected again after the focus grab, which can itself change the selection.
			_entry.select_region (0, -1);
		}
		_first_show = false;
	}
}

void
Prompter::on_entry_changed ()
{
	// A default text makes an empty entry acceptable: with the default "Take 1" and nothing typed,
	// accepting is allowed and get_result returns "Take 1".
	_can_accept_from_entry = !_entry.get_text ().empty () || !_default_text.empty ();
	set_response_sensitive (Gtk::RESPONSE_ACCEPT, _can_accept_from_entry);
	// This acts on the buttons present at the time of the call, so an accept button added after
	// construction becomes the default with the next change.
	set_default_response (Gtk::RESPONSE_ACCEPT);
}

void
Prompter::on_entry_activated ()
{
	// Pressing Enter in the entry does not go through the button, so its insensitive state would
	// not stop the response; the flag does.
	if (_can_accept_from_entry) {
		response (Gtk::RESPONSE_ACCEPT);
	}
}

void
Prompter::get_result (std::string& str, bool strip)
{
	str = _entry.get_text ();
	if (strip) {
		ZELT::strip_whitespace_edges (str);
	}
	// Tested after stripping, so an entry reduced to nothing also falls back to the default. The
	// default itself is returned unstripped, and without one the result is empty.
	if (str.empty ()) {
		str = _default_text;
	}
}

void
Prompter::change_labels (std::string const& ok, std::string const& cancel)
{
	// Works only on buttons already added, and finds them by response id rather than by their
	// present text. An empty argument leaves that label as it is.
	std::vector<Gtk::Widget*> kids = get_action_area ()->get_children ();
	for (Gtk::Widget* w : kids) {
		Gtk::Button* b = dynamic_cast<Gtk::Button*> (w);
		if (!b) {
			continue;
		}
		const int r = get_response_for_widget (*b);
		if (r == Gtk::RESPONSE_ACCEPT && !ok.empty ()) {
			b->set_label (ok);
		} else if (r == Gtk::RESPONSE_CANCEL && !cancel.empty ()) {
			b->set_label (cancel);
		}
	}
}

/* ---------------------------------------------------------------- Choice */

Choice::Choice (std::string const& title, std::string const& prompt, std::vector<std::string> const& choices, bool center)
	: Choice (title, prompt, choices, -1, center)
{
}

Choice::Choice (std::string const& title, std::string const& prompt, std::vector<std::string> const& choices, int default_choice, bool center)
	: Gtk::Dialog (title, true)
{
	set_position (center ? Gtk::WIN_POS_CENTER : Gtk::WIN_POS_MOUSE);
	set_name ("ChoiceWindow");
	Gtk::Label* l = Gtk::manage (new Gtk::Label (prompt));
	l->set_padding (10, 10);
	l->set_line_wrap (true);
	get_vbox ()->pack_start (*l, true, true);
	l->show ();
	for (size_t i = 0; i < choices.size (); ++i) {
		// The response id is the index in choices: with "Keep" and "Drop", pressing "Drop" returns
		// 1. GTK's own ids, such as the one for closing the window, are negative and cannot
		// collide with these.
		add_button (choices[i], (int) i);
	}
	// The constructor without a default passes -1, which fails this test and leaves the dialog
	// without a default button.
	if (default_choice >= 0 && default_choice < (int) choices.size ()) {
		set_default_response (default_choice);
	}
}

void
Choice::on_realize ()
{
	// The base class has to realize first, since the GDK window used below does not exist before
	// that.
	Gtk::Dialog::on_realize ();
	get_window ()->set_decorations (Gdk::DECOR_BORDER | Gdk::DECOR_RESIZEH | Gdk::DECOR_TITLE);
}

/* ---------------------------------------------------------------- PathsDialog */

std::vector<std::string>
split_paths (std::string const& s)
{
	std::vector<std::string> out;
	std::string cur;
	for (char c : s) {
		if (c == ':') {
			// Empty parts are dropped, so "/a::/b:" gives just "/a" and "/b".
			if (!cur.empty ()) {
				out.push_back (cur);
			}
			cur.clear ();
		} else {
			cur += c;
		}
	}
	// The last path has no colon after it to push it out of the loop.
	if (!cur.empty ()) {
		out.push_back (cur);
	}
	return out;
}

std::string
join_paths (std::vector<std::string> const& v)
{
	std::string s;
	for (auto const& p : v) {
		if (p.empty ()) {
			continue;
		}
		// Testing the result rather than the position keeps a skipped empty first entry from
		// leaving a leading colon.
		if (!s.empty ()) {
			s += ':';
		}
		s += p;
	}
	return s;
}

PathsDialog::PathsDialog (Gtk::Window& parent, std::string const& title, std::string const& current, std::string const& defaults)
	: Gtk::Dialog (title, parent, true)
	, _add (Gtk::Stock::ADD)
	, _remove (Gtk::Stock::REMOVE)
	, _reset ("Reset to Default")
	, _default_paths (defaults)
{
	init (current);
}

PathsDialog::PathsDialog (std::string const& title, std::string const& current, std::string const& defaults)
	: Gtk::Dialog (title, true)
	, _add (Gtk::Stock::ADD)
	, _remove (Gtk::Stock::REMOVE)
	, _reset ("Reset to Default")
	, _default_paths (defaults)
{
	init (current);
}

void
PathsDialog::init (std::string const& current)
{
	// The model must exist before the view is attached and before add_path puts rows in it.
	_model = Gtk::ListStore::create (_columns);
	_view.set_model (_model);
	_view.append_column ("Folder", _columns.path);
	_view.set_headers_visible (false);
	// Going through add_path removes repeats, so "/a:/b:/a" shows two rows.
	for (auto const& p : split_paths (current)) {
		add_path (p);
	}
	Gtk::ScrolledWindow* sw = Gtk::manage (new Gtk::ScrolledWindow);
	sw->set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
	sw->add (_view);
	sw->set_size_request (400, 200);
	Gtk::VBox* buttons = Gtk::manage (new Gtk::VBox (false, 4));
	buttons->pack_start (_add, false, false);
	buttons->pack_start (_remove, false, false);
	buttons->pack_start (_reset, false, false);
	Gtk::HBox* hb = Gtk::manage (new Gtk::HBox (false, 6));
	hb->set_border_width (6);
	hb->pack_start (*sw, true, true);
	hb->pack_start (*buttons, false, false);
	get_vbox ()->pack_start (*hb, true, true);
	hb->show_all ();
	_add.signal_clicked ().connect (sigc::mem_fun (*this, &PathsDialog::add_pressed));
	_remove.signal_clicked ().connect (sigc::mem_fun (*this, &PathsDialog::remove_pressed));
	_reset.signal_clicked ().connect (sigc::mem_fun (*this, &PathsDialog::set_default));
	// Without defaults a reset would do no more than empty the list.
	_reset.set_sensitive (!_default_paths.empty ());
	_view.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &PathsDialog::selection_changed));
	// No selection signal has fired yet, so this call gives Remove its initial state.
	selection_changed ();
	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (Gtk::Stock::OK, Gtk::RESPONSE_ACCEPT);
}

void
PathsDialog::add_path (std::string const& p)
{
	// The folder chooser returns an empty name when the choice has no local path.
	if (p.empty ()) {
		return;
	}
	for (auto const& row : _model->children ()) {
		// The comparison is by exact text, so "/a" and "/a/" count as two folders.
		if (std::string (row[_columns.path]) == p) {
			return;
		}
	}
	Gtk::TreeModel::Row row = *_model->append ();
	row[_columns.path] = p;
}

std::vector<std::string>
PathsDialog::paths () const
{
	std::vector<std::string> v;
	for (auto const& row : _model->children ()) {
		v.push_back (row[_columns.path]);
	}
	return v;
}

void
PathsDialog::selection_changed ()
{
	_remove.set_sensitive (_view.get_selection ()->count_selected_rows () > 0);
}

void
PathsDialog::add_pressed ()
{
	Gtk::FileChooserDialog d ("Add folder", Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER);
	d.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	d.add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
	if (d.run () == Gtk::RESPONSE_OK) {
		add_path (d.get_filename ());
	}
}

void
PathsDialog::remove_pressed ()
{
	Gtk::TreeModel::iterator i = _view.get_selection ()->get_selected ();
	// With nothing selected the iterator is invalid and must not reach erase.
	if (i) {
		_model->erase (i);
	}
}

void
PathsDialog::set_default ()
{
	// Defaults replace the list instead of being merged into it.
	_model->clear ();
	for (auto const& p : split_paths (_default_paths)) {
		add_path (p);
	}
}

std::string
PathsDialog::get_serialized_paths (bool)
{
	// The flag argument has no effect; rows "/a" and "/b" give "/a:/b" in list order.
	return join_paths (paths ());
}

} // namespace VelmorWidgets

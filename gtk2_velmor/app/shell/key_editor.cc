/*
 * Builds the shortcut window and carries edits from its tree rows to the binding sets. A tab's
 * rows pass from model (the store) through filter (the search) and sorted_filter (the order) to
 * the view, so a row picked in the view is traced back to the store by its action path before it
 * is changed. A key press is remembered and its release calls bind, which updates the binding set
 * first and the row after. The search text and the sort order live in the KeyEditor; a tab takes
 * them up when it is mapped or switched to.
 */
#include <cstring>
#include <sstream>
#include <unistd.h>

#include <glibmm/miscutils.h>
#include <gtkmm/accelkey.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/separator.h>
#include <gtkmm/stock.h>

#include "zelt/compose.h"
#include "zelt/strutils.h"
#include "zelt/transmitter.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/bindings.h"
#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/utils.h"

#include "app/shell/key_editor.h"
#include "text/natural_compare.h"
#include "utils/utils.h"
#include "program/program.h"
#include "app/ui/velmor_ui.h"

using namespace std;
using Zedor2ezu::Bindings;
using Zedor2ezu::KeyboardKey;

sigc::signal<void> KeyEditor::UpdateBindings;

namespace {

// Goes through Glib::ustring so that UTF-8 letters outside ASCII are lowered too, as translated
// labels may hold them.
std::string
lower (std::string const& s)
{
	return Glib::ustring (s).lowercase ();
}

std::string
trim_leading (std::string s)
{
	while (!s.empty () && (s[0] == ' ' || s[0] == '\t' || s[0] == '\r' || s[0] == '\n')) {
		s.erase (0, 1);
	}
	return s;
}

// The size test comes first because size () - 4 would wrap round on a shorter string. "EditMenu"
// and "mainmenu" match, "MENU" does not.
bool
ends_with_menu (std::string const& s)
{
	return s.size () >= 4 && (s.compare (s.size () - 4, 4, "Menu") == 0 || s.compare (s.size () - 4, 4, "menu") == 0);
}

} // namespace

KeyEditor::KeyEditor ()
	: VelmorWindow (_("Keyboard Shortcuts"))
	, unbind_button (_("Remove shortcut"))
	, filter_entry (_("Search..."))
	, _sort_column (0)
	, _sort_type (Gtk::SORT_ASCENDING)
{
	// gtkmm connects handlers after the default one unless told otherwise, so when page_change
	// runs the notebook has already switched and current_tab gives the new page.
	notebook.signal_switch_page ().connect (sigc::mem_fun (*this, &KeyEditor::page_change));

	vpacker.set_spacing (4);
	vpacker.pack_start (notebook, true, true);

	filter_entry.set_alignment (0.0);
	/* a click on the icon empties the search (the bar's own doing) */
	if (Glib::RefPtr<Gdk::Pixbuf> icon = VELMOR_UI_UTILS::get_icon ("search")) {
		filter_entry.set_icon_from_pixbuf (icon, Gtk::ENTRY_ICON_PRIMARY);
	} else {
		filter_entry.set_icon_from_stock (Gtk::Stock::FIND, Gtk::ENTRY_ICON_PRIMARY);
	}
	filter_entry.set_icon_tooltip_text (_("Click to reset search string"), Gtk::ENTRY_ICON_PRIMARY);
	filter_entry.signal_search_string_updated.connect (sigc::mem_fun (*this, &KeyEditor::search_string_updated));
	vpacker.pack_start (filter_entry, false, false);

	Gtk::Label* hint = Gtk::manage (new Gtk::Label (_("To remove a shortcut, select an action then press this: ")));
	hint->show ();
	unbind_box.set_spacing (6);
	unbind_box.pack_start (*hint, true, true);
	unbind_box.pack_start (unbind_button, false, false);
	unbind_button.signal_clicked ().connect ([this] () {
		if (Tab* t = current_tab ()) {
			t->unbind ();
		}
	});
	vpacker.pack_start (unbind_box, false, false);
	unbind_button.set_sensitive (false);

	Gtk::HSeparator* sep = Gtk::manage (new Gtk::HSeparator);
	vpacker.pack_start (*sep, false, false, 5);

	reset_label.set_markup (string_compose ("  <span size=\"large\" weight=\"bold\">%1</span>  ", _("Reset Bindings to Defaults")));
	reset_button.add (reset_label);
	reset_button.signal_clicked ().connect (sigc::mem_fun (*this, &KeyEditor::reset));
	print_label.set_markup (string_compose ("  <span size=\"large\" weight=\"bold\">%1</span>  ", _("Print Bindings (to your web browser)")));
	print_button.add (print_label);
	print_button.signal_clicked ().connect (sigc::ptr_fun (&KeyEditor::print));
	reset_box.pack_start (reset_button, true, false);
	reset_box.pack_start (print_button, true, false);
	vpacker.pack_start (reset_box, false, false);

	add (vpacker);
	vpacker.show_all ();

	// The signal is static and outlives this window, so the connection is kept for disconnect and
	// the destructor to cut.
	refresh_connection = UpdateBindings.connect (sigc::mem_fun (*this, &KeyEditor::refresh));
}

KeyEditor::~KeyEditor ()
{
	// Cut before the tabs are deleted, so that no emission can make refresh walk over deleted
	// tabs.
	refresh_connection.disconnect ();
	for (Tab* t : tabs) {
		delete t;
	}
}

KeyEditor*
KeyEditor::create_with_tabs ()
{
	KeyEditor* ke = new KeyEditor;
	// Sets with a parent are skipped and get no tab of their own. The caller owns the returned
	// window.
	for (Bindings* b : Bindings::bindings) {
		if (b->parent ()) {
			continue;
		}
		ke->add_tab (b->name (), *b);
	}
	return ke;
}

void
KeyEditor::disconnect ()
{
	refresh_connection.disconnect ();
}

void
KeyEditor::add_tab (std::string const& name, Bindings& bindings)
{
	// The tab is not handed to gtkmm with Gtk::manage: the editor owns it through the tabs list,
	// and remove_tab or the destructor deletes it. It is filled before it joins the notebook, so
	// an empty set never shows a page.
	Tab* t = new Tab (*this, name, &bindings);
	if (t->populate () == 0) {
		delete t;
		return;
	}
	tabs.push_back (t);
	t->show_all ();
	notebook.append_page (*t, name);
}

void
KeyEditor::remove_tab (std::string const& name)
{
	for (auto i = tabs.begin (); i != tabs.end (); ++i) {
		if ((*i)->tab_name () == name) {
			notebook.remove_page (**i);
			delete *i;
			tabs.erase (i);
			// Returning here matters, since erase has made the loop's iterator invalid. Of two
			// tabs with the same name, the first added goes.
			return;
		}
	}
}

KeyEditor::Tab*
KeyEditor::current_tab ()
{
	int cur = notebook.get_current_page ();
	// The notebook reports -1 when it has no pages.
	if (cur < 0) {
		return nullptr;
	}
	return dynamic_cast<Tab*> (notebook.get_nth_page (cur));
}

void
KeyEditor::page_change (GtkNotebookPage*, guint)
{
	// The selection is cleared so that a key pressed after the switch can't rebind a row chosen
	// earlier on that page. The search may have changed while the page was hidden, hence the
	// refilter.
	if (Tab* t = current_tab ()) {
		t->view_widget ().get_selection ()->unselect_all ();
		t->refilter ();
	}
	unbind_button.set_sensitive (false);
}

// Stores the text in lower case, which visible_func relies on, as it lowers just the cell it
// compares with. The tab on show is refiltered at once; the others catch up when they are shown.
void
KeyEditor::search_string_updated (std::string const& s)
{
	_filter_string = lower (s);
	if (Tab* t = current_tab ()) {
		t->refilter ();
	}
}

void
KeyEditor::set_search_text (std::string const& s)
{
	if (s.empty ()) {
		filter_entry.reset ();
	} else if (filter_entry.search_string () != s) {
		filter_entry.set_text (s);
	}
	// Called directly so that the filter is applied even when the entry already held this text and
	// was left alone. Running it twice for the same text gives the same result.
	search_string_updated (s);
}

void
KeyEditor::refresh ()
{
	for (Tab* t : tabs) {
		t->view_widget ().get_selection ()->unselect_all ();
		t->populate ();
	}
}

void
KeyEditor::reset ()
{
	if (Zedor2ezu::Keyboard::_the_keyboard) {
		Zedor2ezu::Keyboard::the_keyboard ().reset_bindings ();
	}
	refresh ();
}

bool
KeyEditor::ask_replace (std::string const& bound_action_name)
{
	// When set, this callback decides alone and no dialog opens.
	if (confirm_replace) {
		return confirm_replace (bound_action_name);
	}
	Gtk::MessageDialog msg (*this, string_compose (_("The key sequence is already bound to '%1'.\n\n"
	                                                 "You can replace the existing binding or cancel this action."),
	                                               bound_action_name),
	                        false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE, true);
	msg.set_title (_("Colliding keybindings"));
	msg.add_button (_("Cancel"), Gtk::RESPONSE_CANCEL);
	msg.add_button (_("Replace"), Gtk::RESPONSE_ACCEPT);
	// Closing the dialog by other means than the Replace button counts as a cancel.
	return msg.run () == Gtk::RESPONSE_ACCEPT;
}

std::string
KeyEditor::bindings_html ()
{
	std::stringstream sstr;
	Bindings::save_all_bindings_as_html (sstr, false);
	return sstr.str ();
}

void
KeyEditor::print ()
{
	std::string html = bindings_html ();
	if (html.empty ()) {
		return;
	}
	VELMOR_UI_SUPPORT::publish_html (html, "akprintXXXXXX.html");
}

/* ---- one tab */

KeyEditor::Tab::Tab (KeyEditor& ke, std::string const& str, Bindings* b)
	: owner (ke)
	, name (str)
	, _bindings (b)
	, last_keyval (0)
{
	set_spacing (6);
	set_border_width (12);

	model = Gtk::TreeStore::create (columns);
	filter = Gtk::TreeModelFilter::create (model);
	filter->set_visible_func (sigc::mem_fun (*this, &Tab::visible_func));
	sorted_filter = Gtk::TreeModelSort::create (filter);
	/* names and keys both in natural order (F2 before F10) */
	sorted_filter->set_sort_func (columns.name, sigc::bind (sigc::mem_fun (*this, &Tab::name_sorter), &columns.name));
	sorted_filter->set_sort_func (columns.binding, sigc::bind (sigc::mem_fun (*this, &Tab::name_sorter), &columns.binding));
	// Starts from the order shared by the tabs, so a tab added later sorts like those already
	// there.
	sorted_filter->set_sort_column (owner.sort_column (), owner.sort_type ());
	sorted_filter->signal_sort_column_changed ().connect (sigc::mem_fun (*this, &Tab::sort_column_changed));

	view.set_model (sorted_filter);
	view.append_column (_("Action"), columns.name);
	view.append_column (_("Shortcut"), columns.binding);
	view.get_column (0)->set_sort_column (columns.name);
	view.get_column (1)->set_sort_column (columns.binding);
	view.set_headers_visible (true);
	view.set_headers_clickable (true);
	view.get_selection ()->set_mode (Gtk::SELECTION_SINGLE);
	view.set_reorderable (false);
	view.set_size_request (500, 300);
	view.set_enable_search (false);
	view.set_rules_hint (true);
	view.set_name (X_("KeyEditorTree"));
	// Column 2 is the action path: the columns are numbered in the order KeyEditorColumns adds
	// them, name 0, binding 1, path 2.
	view.set_tooltip_column (2);

	view.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &Tab::action_selected));
	// The false puts the handler ahead of the tree view's own, so that returning true keeps keys
	// such as the arrows or Return from moving or activating rows while a shortcut is being
	// entered.
	view.signal_key_press_event ().connect (sigc::mem_fun (*this, &Tab::key_press_event), false);
	view.signal_key_release_event ().connect (sigc::mem_fun (*this, &Tab::key_release_event), false);
	signal_map ().connect (sigc::mem_fun (*this, &Tab::tab_mapped));

	scroller.add (view);
	scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	pack_start (scroller, true, true);
}

uint32_t
KeyEditor::Tab::populate ()
{
	std::vector<std::string> paths;
	std::vector<std::string> labels;
	std::vector<std::string> tooltips;
	std::vector<std::string> keys;
	std::vector<Glib::RefPtr<Gtk::Action>> actions;

	// The five vectors run in parallel: index n describes the same action in each of them.
	_bindings->get_all_actions (paths, labels, tooltips, keys, actions);

	model->clear ();

	// Rows can be kept here while more are appended because iterators of a TreeStore stay valid
	// until their row is removed.
	std::map<std::string, Gtk::TreeModel::Row> groups;
	uint32_t ngroups = 0;

	for (size_t n = 0; n < paths.size (); ++n) {
		std::vector<std::string> parts;
		ZELT::split (paths[n], parts, '/');
		/* "<Actions>/Group/name" or "Group/name" */
		std::string group, action_name;
		if (parts.size () >= 3) {
			group = parts[parts.size () - 2];
			action_name = parts[parts.size () - 1];
		} else if (parts.size () == 2) {
			group = parts[0];
			action_name = parts[1];
		}
		// A path with fewer than two parts leaves action_name empty and is dropped here. The test
		// comes before the group row is made, so a group whose entries are all left out gets no
		// row and isn't counted.
		if (action_name.empty () || ends_with_menu (action_name) || ends_with_menu (group) || action_name == _("RegionList")) {
			continue;
		}

		auto g = groups.find (group);
		if (g == groups.end ()) {
			Gtk::TreeModel::Row grow = *(model->append ());
			grow[columns.name] = group;
			grow[columns.bindable] = false;
			grow[columns.action] = actions[n];
			g = groups.insert (make_pair (group, grow)).first;
			++ngroups;
		}

		Gtk::TreeModel::Row row = *(model->append (g->second.children ()));
		row[columns.name] = labels[n].empty () ? tooltips[n] : labels[n];
		// Stored without any prefix: "<Actions>/Editor/undo" becomes "Editor/undo". This text is
		// what find_action_path and select_path compare with.
		row[columns.path] = string_compose ("%1/%2", group, action_name);
		row[columns.bindable] = true;
		// An unbound action is stored as empty text, which action_selected takes to mean there is
		// no key to remove.
		row[columns.binding] = (keys[n] == ActionManager::unbound_string) ? std::string () : keys[n];
		row[columns.action] = actions[n];
	}

	return ngroups;
}

// Called with rows of the unfiltered store, so a group can look at its children even while they
// are hidden. Matching is by substring: "k: f1" is trimmed to "f1" and finds F1 as well as F10,
// while a bare "k:" leaves an empty text that matches any action row.
bool
KeyEditor::Tab::visible_func (Gtk::TreeModel::const_iterator const& iter) const
{
	std::string const& f (owner._filter_string);
	if (f.empty ()) {
		return true;
	}
	if (!(*iter)[columns.bindable]) {
		/* a group shows when one of its actions shows */
		for (auto const& child : iter->children ()) {
			if (visible_func (child)) {
				return true;
			}
		}
		return false;
	}

	std::string s;
	if (f.compare (0, 2, "k:") == 0) {
		s = trim_leading (f.substr (2));
		return lower ((*iter)[columns.binding]).find (s) != std::string::npos;
	} else if (f.compare (0, 2, "p:") == 0) {
		s = trim_leading (f.substr (2));
		return lower ((*iter)[columns.path]).find (s) != std::string::npos;
	}
	return lower ((*iter)[columns.name]).find (f) != std::string::npos;
}

void
KeyEditor::Tab::refilter ()
{
	filter->refilter ();
	/* a lone group stays open, also when a search is cleared */
	if (!owner._filter_string.empty () || model->children ().size () == 1) {
		view.expand_all ();
	}
}

int
KeyEditor::Tab::name_sorter (Gtk::TreeModel::iterator const& a, Gtk::TreeModel::iterator const& b, Gtk::TreeModelColumn<std::string> const* col)
{
	const std::string na = (*a)[*col];
	const std::string nb = (*b)[*col];
	return natural_compare (na.c_str (), nb.c_str ());
}

void
KeyEditor::Tab::sort_column_changed ()
{
	int col;
	Gtk::SortType order;
	// Negative ids stand for the unsorted or default order, not for a column, and are not passed
	// on to the other tabs.
	if (sorted_filter->get_sort_column_id (col, order) && col >= 0) {
		owner._sort_column = col;
		owner._sort_type = order;
	}
}

void
KeyEditor::Tab::tab_mapped ()
{
	int col;
	Gtk::SortType order;
	// Compared first so that showing a tab already in the right order doesn't sort it again.
	// Setting the order fires sort_column_changed, which writes the same values back and so ends
	// there.
	if (!sorted_filter->get_sort_column_id (col, order) || col != owner._sort_column || order != owner._sort_type) {
		sorted_filter->set_sort_column (owner._sort_column, owner._sort_type);
	}
	refilter ();
}

void
KeyEditor::Tab::action_selected ()
{
	Gtk::TreeModel::iterator it = view.get_selection ()->get_selected ();
	if (!it) {
		return;
	}
	if (!(*it)[columns.bindable]) {
		owner.unbind_button.set_sensitive (false);
	} else if (!std::string ((*it)[columns.binding]).empty ()) {
		owner.unbind_button.set_sensitive (true);
	}
}

// Looks depth first, children before their parent. Group rows have no path, so an empty path finds
// the first group; callers that go on to edit the row must check bindable.
Gtk::TreeModel::iterator
KeyEditor::Tab::find_action_path (Gtk::TreeModel::Children const& rows, std::string const& path)
{
	for (auto i = rows.begin (); i != rows.end (); ++i) {
		Gtk::TreeModel::iterator c = find_action_path (i->children (), path);
		if (c) {
			return c;
		}
		if (std::string ((*i)[columns.path]) == path) {
			return i;
		}
	}
	return Gtk::TreeModel::iterator ();
}

Gtk::TreeModel::iterator
KeyEditor::Tab::selected_model_row ()
{
	Gtk::TreeModel::iterator it = view.get_selection ()->get_selected ();
	if (!it) {
		return it;
	}
	// The selected iterator belongs to sorted_filter. The path leads to the same row in the store,
	// where bind can compare it with old_row.
	std::string path = (*it)[columns.path];
	return find_action_path (model->children (), path);
}

bool
KeyEditor::Tab::key_press_event (GdkEventKey* ev)
{
	if (view.get_selection ()->count_selected_rows () != 1) {
		return false;
	}
	// Modifiers alone are not remembered. For Ctrl+K, the Ctrl press is swallowed, K is stored,
	// and the release of K supplies Ctrl through its state.
	if (!ev->is_modifier) {
		last_keyval = ev->keyval;
	}
	return true;
}

bool
KeyEditor::Tab::key_release_event (GdkEventKey* ev)
{
	if (view.get_selection ()->count_selected_rows () != 1 || last_keyval == 0) {
		return false;
	}
	if (Tab* t = owner.current_tab ()) {
		t->bind (ev, last_keyval);
	}
	// Cleared so that letting go of the remaining modifiers, which also sends release events,
	// doesn't bind a second time.
	last_keyval = 0;
	return true;
}

void
KeyEditor::Tab::bind (GdkEventKey* release_event, guint pressed_key)
{
	Gtk::TreeModel::iterator it = selected_model_row ();
	if (!it || !(*it)[columns.bindable]) {
		return;
	}
	const std::string action_path = (*it)[columns.path];
	const guint modifier = release_event->state & Zedor2ezu::Keyboard::RelevantModifierKeyMask;
	// The key is stored in lower case, with Shift carried by the modifier bits if the mask keeps
	// it, so that A typed with Shift or with Caps Lock names the same key.
	KeyboardKey new_binding (modifier, gdk_keyval_to_lower (pressed_key));

	std::string old_path;
	Gtk::TreeModel::iterator old_row;
	if (_bindings->is_bound (new_binding, Bindings::Press, &old_path)) {
		if (!owner.ask_replace (_bindings->bound_name (new_binding, Bindings::Press))) {
			return;
		}
		// The old binding is taken away before the new one is made, so the key doesn't belong to
		// two actions at once. Nothing else changes if the removal fails.
		if (!_bindings->remove (Bindings::Press, old_path, false)) {
			return;
		}
		old_row = find_action_path (model->children (), old_path);
		if (!old_row) {
			/* paths may carry the "<Actions>/" prefix */
			std::vector<std::string> parts;
			ZELT::split (old_path, parts, '/');
			if (parts.size () >= 2) {
				// "<Actions>/Editor/undo" is cut down to "Editor/undo", the form the rows hold.
				old_row = find_action_path (model->children (), parts[parts.size () - 2] + "/" + parts.back ());
			}
		}
	}

	if (_bindings->replace (new_binding, Bindings::Press, action_path, true)) {
		gchar* label = gtk_accelerator_get_label (new_binding.key (), (GdkModifierType) new_binding.state ());
		(*it)[columns.binding] = std::string (label ? label : "");
		g_free (label);
		// When the key pressed is the one the action already has, old_row is the selected row
		// itself, and clearing it would wipe the label just written.
		if (old_row && old_row != it) {
			(*old_row)[columns.binding] = std::string ();
		}
		owner.unbind_button.set_sensitive (true);
	}
}

void
KeyEditor::Tab::unbind ()
{
	Gtk::TreeModel::iterator it = selected_model_row ();
	if (!it || !(*it)[columns.bindable]) {
		return;
	}
	const std::string action_path = (*it)[columns.path];
	_bindings->remove (Bindings::Press, action_path, true);
	(*it)[columns.binding] = std::string ();
	owner.unbind_button.set_sensitive (false);
}

bool
KeyEditor::Tab::select_path (std::string const& path)
{
	// A row inside a collapsed group can't be selected, so the groups are opened first. The walk
	// covers the filtered rows, which means an action hidden by the search counts as absent.
	view.expand_all ();
	bool found = false;
	sorted_filter->foreach_iter ([&] (Gtk::TreeModel::iterator const& i) {
		if (std::string ((*i)[columns.path]) == path) {
			view.get_selection ()->select (i);
			found = true;
			// True stops the walk at the first match.
			return true;
		}
		return false;
	});
	return found;
}

// Looks in the store, not the view, so the search text has no effect on the answer.
std::string
KeyEditor::Tab::key_text_of (std::string const& path)
{
	Gtk::TreeModel::iterator it = find_action_path (model->children (), path);
	return it ? std::string ((*it)[columns.binding]) : std::string ();
}

int
KeyEditor::Tab::visible_action_rows ()
{
	int n = 0;
	// Counts in the filter rather than the view, so actions in collapsed groups are included.
	// Group rows are passed over, and the callback returns false to keep the walk going to the
	// end.
	filter->foreach_iter ([&] (Gtk::TreeModel::iterator const& i) {
		if ((*i)[columns.bindable]) {
			++n;
		}
		return false;
	});
	return n;
}

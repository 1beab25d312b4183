/*
 * Edits one ExportFilename, the rule that export file names are built from, through a row of name
 * components and a folder row. set_state takes the rule and fills the date and time lists, then
 * load_state copies the rule into the widgets. In the other direction, each widget's handler
 * writes its value straight into the rule and emits CriticalSelectionChanged, on which the owner
 * refreshes the example name and may call require_timespan again. The rule is shared with its
 * state, so there is no apply step. While there is no rule, the handlers leave everything alone.
 */
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/stock.h>

#include "zelt/compose.h"
#include "zelt/openuri.h"

#include "zedor2ezu/utils.h"

#include "text/i18n.h"
#include "export/export_filename_selector.h"

using namespace VELMOR;
using ZELT::string_compose;

// Builds and connects the widgets without a rule; set_state supplies one later. The handlers may
// already run before that, which is why they test filename first.
ExportFilenameSelector::ExportFilenameSelector ()
	: label_sizegroup (Gtk::SizeGroup::create (Gtk::SIZE_GROUP_HORIZONTAL))
	, include_label ("", Gtk::ALIGN_LEFT)
	, label_label (_("Label:"), Gtk::ALIGN_LEFT)
	, timespan_checkbox (_("Timespan Name"))
	, revision_checkbox (_("Revision:"))
	, path_label (_("Folder:"), Gtk::ALIGN_LEFT)
	, browse_button (_("Browse"))
	, open_button (_("Open Folder"))
	, example_filename_label ("", Gtk::ALIGN_LEFT)
	, _require_timespan (false)
{
	include_label.set_markup (_("Build filename(s) from these components:"));
	session_snap_name.append_text (_("No Name"));
	session_snap_name.append_text (_("Session Name"));
	session_snap_name.append_text (_("Snapshot Name"));
	// The row numbers carry meaning: load_state and change_session_selection both take 0 as no
	// name, 1 as the session's and 2 as the snapshot's, so the order of the texts above must match
	// them.
	session_snap_name.set_active (0);
	revision_spinbutton.set_digits (0);
	revision_spinbutton.set_increments (1, 10);
	revision_spinbutton.set_range (1, 1000);
	// Matches the unticked revision box; from here on change_revision_selection keeps the two in
	// step.
	revision_spinbutton.set_sensitive (false);
	// The two labels sit in different rows, so a size group is what gives them the same width.
	label_sizegroup->add_widget (label_label);
	label_sizegroup->add_widget (path_label);

	pack_start (path_hbox, false, false, 12);
	pack_start (include_label, false, false, 6);
	pack_start (include_hbox, false, false, 0);
	pack_start (example_filename_label, false, false, 12);

	include_hbox.pack_start (session_snap_name, false, false, 3);
	include_hbox.pack_start (label_label, false, false, 3);
	include_hbox.pack_start (label_entry, false, false, 3);
	include_hbox.pack_start (revision_checkbox, false, false, 3);
	include_hbox.pack_start (revision_spinbutton, false, false, 3);
	include_hbox.pack_start (timespan_checkbox, false, false, 3);
	include_hbox.pack_start (date_format_combo, false, false, 3);
	include_hbox.pack_start (time_format_combo, false, false, 3);

	path_hbox.pack_start (path_label, false, false, 3);
	path_hbox.pack_start (path_entry, true, true, 3);
	path_hbox.pack_start (browse_button, false, false, 3);
	path_hbox.pack_start (open_button, false, false, 3);

	label_entry.set_activates_default (true);
	path_entry.set_activates_default (true);

	date_format_list = Gtk::ListStore::create (date_format_cols);
	date_format_combo.set_model (date_format_list);
	time_format_list = Gtk::ListStore::create (time_format_cols);
	time_format_combo.set_model (time_format_list);
	for (Gtk::ComboBox* c : { &date_format_combo, &time_format_combo }) {
		Gtk::CellRendererText* r = Gtk::manage (new Gtk::CellRendererText);
		r->property_editable () = false;
		c->pack_start (*r, true);
		// One loop serves both combos, so the text column is picked by comparing addresses; each
		// combo must read from its own list's columns.
		c->add_attribute (r->property_text (), c == &date_format_combo ? date_format_cols.label : time_format_cols.label);
	}

	date_format_combo.signal_changed ().connect (sigc::mem_fun (*this, &ExportFilenameSelector::change_date_format));
	time_format_combo.signal_changed ().connect (sigc::mem_fun (*this, &ExportFilenameSelector::change_time_format));
	label_entry.signal_changed ().connect (sigc::mem_fun (*this, &ExportFilenameSelector::update_label));
	path_entry.signal_changed ().connect (sigc::mem_fun (*this, &ExportFilenameSelector::update_folder));
	/* Enter checks the folder before the entry activates the default button */
	path_entry.signal_key_press_event ().connect (sigc::mem_fun (*this, &ExportFilenameSelector::folder_activated), false);
	session_snap_name.signal_changed ().connect (sigc::mem_fun (*this, &ExportFilenameSelector::change_session_selection));
	timespan_checkbox.signal_toggled ().connect (sigc::mem_fun (*this, &ExportFilenameSelector::change_timespan_selection));
	revision_checkbox.signal_toggled ().connect (sigc::mem_fun (*this, &ExportFilenameSelector::change_revision_selection));
	revision_spinbutton.signal_value_changed ().connect (sigc::mem_fun (*this, &ExportFilenameSelector::change_revision_value));
	browse_button.signal_clicked ().connect (sigc::mem_fun (*this, &ExportFilenameSelector::open_browse_dialog));
	open_button.signal_clicked ().connect (sigc::mem_fun (*this, &ExportFilenameSelector::open_folder));
}

// Delegates first, so all widgets exist and are connected by the time set_state loads the rule
// into them.
ExportFilenameSelector::ExportFilenameSelector (Session* s, ManagerPtr, ExportProfileManager::FilenameStatePtr st)
	: ExportFilenameSelector ()
{
	set_state (st, s);
}

ExportFilenameSelector::~ExportFilenameSelector ()
{
}

// Can be called again with another state: the lists are emptied and refilled because their labels
// come from the rule itself. A null state leaves both lists empty and the widgets' texts
// unchanged, with no rule behind them.
void
ExportFilenameSelector::set_state (ExportProfileManager::FilenameStatePtr st, Session* s)
{
	SessionHandlePtr::set_session (s);
	filename = st ? st->filename : ExportFilenamePtr ();
	date_format_list->clear ();
	time_format_list->clear ();
	if (filename) {
		// Walks the enumerators by number, both ends included, so they have to stay contiguous; a
		// format added after the last one named here needs a new bound. The same holds for the
		// time formats below.
		for (int f = ExportFilename::D_None; f <= ExportFilename::D_BEShortY; ++f) {
			Gtk::TreeModel::Row row = *date_format_list->append ();
			row[date_format_cols.format] = (ExportFilename::DateFormat) f;
			row[date_format_cols.label] = f == ExportFilename::D_None ? std::string (_("No Date")) : filename->get_date_format_str ((ExportFilename::DateFormat) f);
		}
		for (int f = ExportFilename::T_None; f <= ExportFilename::T_Delim; ++f) {
			Gtk::TreeModel::Row row = *time_format_list->append ();
			row[time_format_cols.format] = (ExportFilename::TimeFormat) f;
			row[time_format_cols.label] = f == ExportFilename::T_None ? std::string (_("No Time")) : filename->get_time_format_str ((ExportFilename::TimeFormat) f);
		}
	}
	load_state ();
}

// The handlers are live during loading, so setting a widget writes the same value back into the
// rule and can emit CriticalSelectionChanged. This works because each widget's value maps back to
// the fields it was read from.
void
ExportFilenameSelector::load_state ()
{
	if (!filename) {
		return;
	}
	label_entry.set_text (filename->include_label ? filename->get_label () : std::string ());
	// A rule with include_session and use_session_snapshot_name both set selects row 2, and the
	// handler turns row 2 back into the same two flags. The snapshot flag has no effect on the row
	// while include_session is off.
	session_snap_name.set_active (filename->include_session ? (filename->use_session_snapshot_name ? 2 : 1) : 0);
	timespan_checkbox.set_active (filename->include_timespan);
	revision_checkbox.set_active (filename->include_revision);
	revision_spinbutton.set_value (filename->revision);
	path_entry.set_text (filename->get_folder ());
	// Rows are matched by the stored format rather than by position, so the lists could be
	// reordered without changing this. If no row matches, the combo keeps its current choice.
	for (Gtk::TreeModel::iterator it = date_format_list->children ().begin (); it != date_format_list->children ().end (); ++it) {
		if ((*it)[date_format_cols.format] == filename->date_format) {
			date_format_combo.set_active (it);
		}
	}
	for (Gtk::TreeModel::iterator it = time_format_list->children ().begin (); it != time_format_list->children ().end (); ++it) {
		if ((*it)[time_format_cols.format] == filename->time_format) {
			time_format_combo.set_active (it);
		}
	}
}

// The text goes through Pango markup, in which a bare ampersand is an error. A label such as R&B
// would therefore break the line if it were not escaped.
void
ExportFilenameSelector::set_example_filename (std::string name)
{
	if (name.empty ()) {
		example_filename_label.set_markup (std::string ("<small><i>") + _("Sorry, no example filename can be shown at the moment") + "</i></small>");
		return;
	}
	/* the name is text, not markup */
	example_filename_label.set_markup (string_compose (_("<i>Current (approximate) filename</i>: \"%1\""), std::string (Glib::Markup::escape_text (name))));
}

// The notebook calls this with true when an export covers several time spans. It also calls it
// again after each edit, so the check below sees the components as they are now.
void
ExportFilenameSelector::require_timespan (bool yn)
{
	_require_timespan = yn;
	update_timespan_sensitivity ();
}

// Forces the time span's name into the rule when it is required or when none of the listed
// components is included. The forced state shows as an inconsistent box, while the box's own tick
// is kept as the user's choice. For example, an unticked box becomes inconsistent and
// include_timespan true when a second range is selected; back at one range, with a label set,
// include_timespan returns to false.
void
ExportFilenameSelector::update_timespan_sensitivity ()
{
	if (!filename) {
		return;
	}
	// Some of these flags have no widget in this selector but still count, since the rule may
	// arrive with them set.
	const bool others = filename->include_label || filename->include_session || filename->include_revision || filename->include_channel_config
	                    || filename->include_format_name || filename->include_channel || filename->include_date;
	if (!_require_timespan && others) {
		if (timespan_checkbox.get_inconsistent ()) {
			// The tick is read back before the box turns consistent again, which returns the rule
			// to what the user chose.
			filename->include_timespan = timespan_checkbox.get_active ();
			timespan_checkbox.set_inconsistent (false);
		}
		return;
	}
	/* the files would share one name without the time span's */
	if (!timespan_checkbox.get_inconsistent ()) {
		timespan_checkbox.set_inconsistent (true);
		filename->include_timespan = true;
	}
}

void
ExportFilenameSelector::change_date_format ()
{
	if (!filename) {
		return;
	}
	// Clearing the list in set_state can also emit changed, with no active row. The test keeps
	// that from overwriting the new rule's format before load_state has read it.
	if (Gtk::TreeModel::iterator it = date_format_combo.get_active ()) {
		filename->set_date_format ((*it)[date_format_cols.format]);
	}
	CriticalSelectionChanged ();
}

void
ExportFilenameSelector::change_time_format ()
{
	if (!filename) {
		return;
	}
	if (Gtk::TreeModel::iterator it = time_format_combo.get_active ()) {
		filename->set_time_format ((*it)[time_format_cols.format]);
	}
	CriticalSelectionChanged ();
}

// An empty entry switches the label off, so no separate checkbox is needed: typing Mix includes
// it, and deleting the text excludes it.
void
ExportFilenameSelector::update_label ()
{
	if (!filename) {
		return;
	}
	filename->set_label (label_entry.get_text ());
	filename->include_label = !label_entry.get_text ().empty ();
	CriticalSelectionChanged ();
}

// Runs on each change of the text, so the rule may hold a half-typed path. Whether it exists is
// tested later, in check_folder, as a message at every keystroke would make typing impossible.
void
ExportFilenameSelector::update_folder ()
{
	if (!filename) {
		return;
	}
	filename->set_folder (path_entry.get_text ());
	CriticalSelectionChanged ();
}

void
ExportFilenameSelector::change_session_selection ()
{
	if (!filename) {
		return;
	}
	const int r = session_snap_name.get_active_row_number ();
	filename->include_session = r == 1 || r == 2;
	filename->use_session_snapshot_name = r == 2;
	CriticalSelectionChanged ();
}

// While the time span is forced, a click changes only the box's own tick, not the rule;
// update_timespan_sensitivity applies that tick once the name is optional again.
void
ExportFilenameSelector::change_timespan_selection ()
{
	if (!filename || timespan_checkbox.get_inconsistent ()) {
		return;
	}
	filename->include_timespan = timespan_checkbox.get_active ();
	CriticalSelectionChanged ();
}

void
ExportFilenameSelector::change_revision_selection ()
{
	if (!filename) {
		return;
	}
	filename->include_revision = revision_checkbox.get_active ();
	revision_spinbutton.set_sensitive (revision_checkbox.get_active ());
	CriticalSelectionChanged ();
}

void
ExportFilenameSelector::change_revision_value ()
{
	if (!filename) {
		return;
	}
	filename->revision = (uint32_t) revision_spinbutton.get_value_as_int ();
	CriticalSelectionChanged ();
}

// Goes through the entry, whose changed signal makes update_folder store the path and tell the
// listeners, so the widget and the rule cannot drift apart. set_label works the same way.
void
ExportFilenameSelector::set_folder (std::string const& f)
{
	path_entry.set_text (f);
}

void
ExportFilenameSelector::set_label (std::string const& l)
{
	label_entry.set_text (l);
}

// A MessageRunner, when set, takes the text in place of the box, so nothing waits for the user.
// Otherwise the call blocks until the box is closed. Outside a window get_toplevel does not give a
// Gtk::Window, and the box then opens without a parent.
void
ExportFilenameSelector::message (std::string const& text)
{
	if (MessageRunner) {
		MessageRunner (text);
		return;
	}
	Gtk::MessageDialog d (text, false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, true);
	/* over the dialog the selector is in */
	if (Gtk::Window* w = dynamic_cast<Gtk::Window*> (get_toplevel ())) {
		d.set_transient_for (*w);
		d.set_position (Gtk::WIN_POS_CENTER_ON_PARENT);
	}
	d.run ();
}

bool
ExportFilenameSelector::folder_activated (GdkEventKey* ev)
{
	if (ev->keyval == GDK_Return || ev->keyval == GDK_KP_Enter) {
		check_folder ();
	}
	// Returning false lets the key go on to the entry; true would swallow it, and since this
	// handler sees every key press, nothing could be typed.
	return false;
}

// An existing path is left alone. Otherwise the last part is taken to be a file name and dropped:
// /music/mix.wav, if it does not exist, becomes /music. Only one level is removed, and the parent
// is not tested in this call.
void
ExportFilenameSelector::check_folder ()
{
	if (!filename) {
		return;
	}
	const std::string path = path_entry.get_text ();
	if (Glib::file_test (path, Glib::FILE_TEST_EXISTS)) {
		return;
	}
	message (string_compose (_("%1: this is only the directory/folder name, not the filename.\nThe filename will be chosen from the information just above the folder selector."), path));
	path_entry.set_text (Glib::path_get_dirname (path));
	filename->set_folder (path_entry.get_text ());
	CriticalSelectionChanged ();
}

// Asks until the choice exists or the user cancels. Cancelling leaves the entry, and so the rule's
// folder, as it was, though the listeners are still signalled at the end.
void
ExportFilenameSelector::open_browse_dialog ()
{
	Gtk::FileChooserDialog dialog (_("Choose export folder"), Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER);
	Zedor2ezu::add_volume_shortcuts (dialog);
	dialog.set_current_folder (path_entry.get_text ());
	dialog.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	dialog.add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
	for (;;) {
		std::string chosen;
		// A ChooserRunner stands in for running the dialog, and an empty answer from it counts as
		// Cancel.
		if (ChooserRunner) {
			chosen = ChooserRunner ();
			if (chosen.empty ()) {
				break;
			}
		} else {
			if (dialog.run () != Gtk::RESPONSE_OK) {
				break;
			}
			chosen = dialog.get_filename ();
		}
		if (Glib::file_test (chosen, Glib::FILE_TEST_EXISTS)) {
			if (!chosen.empty ()) {
				// Setting the entry is enough to store the folder, since its changed signal runs
				// update_folder.
				path_entry.set_text (chosen);
			}
			break;
		}
		message (string_compose (_("%1: this is only the directory/folder name, not the filename.\nThe filename will be chosen from the information just above the folder selector."), chosen));
	}
	CriticalSelectionChanged ();
}

// Uses the text in the entry as it stands. A path that does not exist gets a message and, unlike
// in check_folder, is left unedited.
void
ExportFilenameSelector::open_folder ()
{
	const std::string path = path_entry.get_text ();
	if (Glib::file_test (path, Glib::FILE_TEST_EXISTS)) {
		/* a folder only: the file manager opens it, nothing is run from the name */
		ZELT::open_folder (path);
	} else {
		message (string_compose (_("%1: this is not a valid directory/folder."), path));
	}
}

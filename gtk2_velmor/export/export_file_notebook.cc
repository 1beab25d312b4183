/*
 * Shows the manager's pairs of format state and file name state as notebook pages, with a last tab
 * that adds pages. sync_with_manager throws the pages away and rebuilds them through add_page,
 * while add_file_page and remove_file_page change the manager's states and the tabs together.
 * Edits in a page travel from its two selectors through CriticalSelectionChanged to page_changed,
 * which refreshes the example names and signals the notebook's own listeners. _pages leaves out
 * the add tab, so an index equal to its size means that tab. set_session_and_manager must come
 * before sync_with_manager, which needs the manager.
 */
#include <glibmm/miscutils.h>
#include <glibmm/main.h>
#include <gtkmm/alignment.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>

#include "zelt/compose.h"

#include "velmor/export/export_filename.h"
#include "velmor/export/export_format.h"

#include "text/i18n.h"
#include "utils/utils.h"
#include "export/export_file_notebook.h"
#include "export/export_filename_selector.h"
#include "export/export_format_selector.h"
#include "export/soundcloud_export_selector.h"

using namespace VELMOR;

// The widgets are filled from the states first and connected afterwards, so showing a profile does
// not count as an edit and saves nothing. The states are shared with the manager: a flag set here
// is set in the manager's format too.
ExportFileNotebook::FilePage::FilePage (Session* s, ManagerPtr m, ExportProfileManager::FormatStatePtr fs, ExportProfileManager::FilenameStatePtr ns)
	: Gtk::VBox (false, 6)
	, format_state (fs)
	, filename_state (ns)
	, _manager (m)
	, _format_selector (new ExportFormatSelector ())
	, _filename_selector (new ExportFilenameSelector (s, m, ns))
	, _analysis_button (_("Analyze Exported Audio"))
	, _reimport_button (_("Re-Import Exported Audio"))
{
	set_border_width (12);
	/* the headings bold, what they head indented under them */
	Pango::AttrList bold;
	Pango::Attribute weight = Pango::Attribute::create_attr_weight (Pango::WEIGHT_BOLD);
	bold.insert (weight);
	Gtk::Label* format_heading = Gtk::manage (new Gtk::Label (_("Format"), Gtk::ALIGN_LEFT));
	Gtk::Label* location_heading = Gtk::manage (new Gtk::Label (_("Location"), Gtk::ALIGN_LEFT));
	format_heading->set_attributes (bold);
	location_heading->set_attributes (bold);
	Gtk::Alignment* format_align = Gtk::manage (new Gtk::Alignment);
	format_align->set_padding (6, 12, 18, 0);
	format_align->add (*_format_selector);
	Gtk::Alignment* location_align = Gtk::manage (new Gtk::Alignment);
	location_align->set_padding (0, 12, 18, 0);
	location_align->add (*_filename_selector);
	pack_start (*format_heading, false, false, 0);
	pack_start (*format_align, false, false, 0);
	pack_start (*location_heading, false, false, 0);
	pack_start (*location_align, false, false, 0);
	Gtk::HBox* toggles = Gtk::manage (new Gtk::HBox (false, 6));
	toggles->pack_start (_analysis_button, false, false);
	toggles->pack_start (_reimport_button, false, false);
	pack_start (*toggles, false, false);
	_format_selector->set_state (format_state, s);
	if (format_state && format_state->format) {
		_analysis_button.set_active (format_state->format->analyse ());
		_reimport_button.set_active (format_state->format->reimport ());
	}
	// The list connection is scoped to the page, so a list change after the page is deleted no
	// longer reaches its selector. The lambdas below use _manager freely because they are made
	// only when there is one.
	if (_manager) {
		/* the format selector follows the profile's list and hands its
		 * edits, removals, new formats and cancelled edits to the manager */
		_manager->FormatListChanged.connect_same_thread (_format_list_connection, [this] () { _format_selector->update_format_list (); });
		_format_selector->FormatEdited.connect (sigc::mem_fun (*this, &FilePage::save_format_to_manager));
		_format_selector->FormatRemoved.connect ([this] (ExportFormatSpecPtr f) { _manager->remove_format_profile (f); });
		_format_selector->NewFormat.connect ([this] (ExportFormatSpecPtr f) { return _manager->get_new_format (f); });
		_format_selector->FormatReverted.connect ([this] (ExportFormatSpecPtr f) { _manager->revert_format_profile (f); });
	}
	_analysis_connection = _analysis_button.signal_toggled ().connect ([this] () { flag_changed (false); });
	_reimport_connection = _reimport_button.signal_toggled ().connect ([this] () { flag_changed (true); });
	// Connected here, before add_page connects the notebook's page_changed to the same signal.
	// Slots run in the order they were connected, so the tab and toggles are up to date when the
	// notebook reacts.
	_format_selector->CriticalSelectionChanged.connect (sigc::mem_fun (*this, &FilePage::update_toggles));
	show_all ();
}

void
ExportFileNotebook::FilePage::save_format_to_manager (ExportFormatSpecPtr f)
{
	if (_manager) {
		_manager->save_format_to_disk (f);
	}
}

std::string
ExportFileNotebook::FilePage::get_format_name () const
{
	if (format_state && format_state->format) {
		return format_state->format->name ();
	}
	return _("No format!");
}

// The label belongs to the tab's box; the page keeps a plain pointer so that it can rewrite the
// text whenever the format changes.
void
ExportFileNotebook::FilePage::set_tab_label (Gtk::Label* l, unsigned int number)
{
	_tab_label = l;
	_number = number;
	Pango::AttrList attrs;
	Pango::Attribute weight = Pango::Attribute::create_attr_weight (Pango::WEIGHT_BOLD);
	attrs.insert (weight);
	l->set_attributes (attrs);
	update_tab_label ();
}

void
ExportFileNotebook::FilePage::update_tab_label ()
{
	if (_tab_label) {
		_tab_label->set_text (ZELT::string_compose (_("Format %1: %2"), _number, get_format_name ()));
	}
}

// Both connections are blocked because set_active emits toggled when the state changes, and
// flag_changed would then write the profile to disk merely because it was chosen. Without a format
// the toggles keep their last state.
void
ExportFileNotebook::FilePage::update_toggles ()
{
	update_tab_label ();
	_analysis_connection.block ();
	_reimport_connection.block ();
	if (format_state && format_state->format) {
		_analysis_button.set_active (format_state->format->analyse ());
		_reimport_button.set_active (format_state->format->reimport ());
	}
	_analysis_connection.unblock ();
	_reimport_connection.unblock ();
}

// Copies one toggle into the shared format and saves at once. Only the flag that changed is
// written, so the other keeps its value in the format.
void
ExportFileNotebook::FilePage::flag_changed (bool reimport)
{
	if (!format_state || !format_state->format) {
		return;
	}
	if (reimport) {
		format_state->format->set_reimport (_reimport_button.get_active ());
	} else {
		format_state->format->set_analyse (_analysis_button.get_active ());
	}
	if (_manager) {
		_manager->save_format_to_disk (format_state->format);
	}
}

// Defined here, where the selectors' full types are known: the header only forward-declares them,
// and unique_ptr needs the complete types to delete them.
ExportFileNotebook::FilePage::~FilePage ()
{
}

ExportFileNotebook::ExportFileNotebook ()
	: _add_button (_("Add another format"))
	, _syncing (false)
	, _last_visible_page (0)
{
	set_scrollable (true);
	/* the last tab is the add button; its page is empty */
	if (Glib::RefPtr<Gdk::Pixbuf> icon = VELMOR_UI_UTILS::get_icon ("add")) {
		_add_button.set_image (*Gtk::manage (new Gtk::Image (icon)));
	}
	_add_button.set_alignment (0, 0.5);
	_add_button.set_relief (Gtk::RELIEF_NONE);
	_add_button.set_name ("ExportAddFormatButton");
	_add_tab.pack_start (_add_button, true, true, 0);
	_add_tab.show_all ();
	append_page (_add_page, _add_tab);
	set_tab_label_packing (_add_page, true, true, Gtk::PACK_START);
	_add_page.show ();
	_page_change_connection = signal_switch_page ().connect (sigc::mem_fun (*this, &ExportFileNotebook::handle_page_change));
	_add_button.signal_clicked ().connect (sigc::mem_fun (*this, &ExportFileNotebook::add_file_page));
}

// The handler is disconnected first because the base notebook is torn down after _pages and the
// other members, and a page switch at that point must not reach them.
ExportFileNotebook::~ExportFileNotebook ()
{
	_page_change_connection.disconnect ();
	clear_pages ();
}

void
ExportFileNotebook::set_session_and_manager (Session* s, ManagerPtr m)
{
	set_session (s);
	_manager = m;
}

// Removing the current page makes GTK switch to a neighbour. Unblocked, that would run
// handle_page_change, which walks _pages while it still holds pointers to pages already deleted.
void
ExportFileNotebook::clear_pages ()
{
	_page_change_connection.block ();
	for (FilePage* p : _pages) {
		remove_page (*p);
		delete p;
	}
	_pages.clear ();
	_last_visible_page = 0;
	_page_change_connection.unblock ();
}

// With two pages, indexes 0 and 1 are pages and 2 is the add tab. Landing on the add tab leaves
// _last_visible_page as it was, which is how add_file_page still knows the page to copy.
void
ExportFileNotebook::handle_page_change (GtkNotebookPage*, guint index)
{
	if (index >= _pages.size ()) {
		/* the add tab shows no page of its own: back to the one shown */
		if (!_pages.empty ()) {
			/* (once the switch is over; a notebook gone by then is not called) */
			Glib::signal_idle ().connect_once (sigc::mem_fun (*this, &ExportFileNotebook::show_last_visible_page));
		}
		return;
	}
	_last_visible_page = index;
	update_soundcloud_upload ();
}

// Clears the flag on all pages rather than just the one shown, since each page's format is
// exported. The panel is optional here and is skipped while unset.
void
ExportFileNotebook::update_soundcloud_upload ()
{
	for (FilePage* p : _pages) {
		if (p->format_state && p->format_state->format) {
			p->format_state->format->set_soundcloud_upload (false);
		}
	}
	if (soundcloud_export_selector) {
		soundcloud_export_selector->hide ();
	}
}

// Runs from the idle loop, so the notebook may have changed since the request. It acts only if the
// add tab is still current and the remembered index still names a page; a page chosen meanwhile
// stays shown.
void
ExportFileNotebook::show_last_visible_page ()
{
	if (_last_visible_page < _pages.size () && get_current_page () >= (int) _pages.size ()) {
		set_current_page (_last_visible_page);
	}
}

void
ExportFileNotebook::update_remove_sensitivity ()
{
	for (FilePage* p : _pages) {
		p->set_remove_sensitive (_pages.size () > 1);
	}
}

void
ExportFileNotebook::add_page (ExportProfileManager::FormatStatePtr fs, ExportProfileManager::FilenameStatePtr ns)
{
	FilePage* p = new FilePage (_session, _manager, fs, ns);
	p->format_selector ().CriticalSelectionChanged.connect (sigc::mem_fun (*this, &ExportFileNotebook::page_changed));
	p->filename_selector ().CriticalSelectionChanged.connect (sigc::mem_fun (*this, &ExportFileNotebook::page_changed));
	_pages.push_back (p);
	Gtk::HBox* tab = Gtk::manage (new Gtk::HBox (false, 3));
	Gtk::Label* tab_label = Gtk::manage (new Gtk::Label);
	// Numbers are not handed out again: after pages 1, 2 and 3, closing 2 and adding another gives
	// 4, so a tab's title never changes its number under the user.
	p->set_tab_label (tab_label, _page_counter++);
	tab->pack_start (*tab_label, false, false, 3);
	Gtk::Button* close = Gtk::manage (new Gtk::Button);
	if (Glib::RefPtr<Gdk::Pixbuf> icon = VELMOR_UI_UTILS::get_icon ("close")) {
		close->set_image (*Gtk::manage (new Gtk::Image (icon)));
	} else {
		close->set_label ("\u00d7");
	}
	close->set_relief (Gtk::RELIEF_NONE);
	close->set_name ("ExportCloseFormatButton");
	close->signal_clicked ().connect ([this, p] () { remove_file_page (p); });
	p->set_close_button (close);
	tab->pack_start (*close, false, false);
	tab->show_all ();
	/* before the add tab, which stays last */
	_page_change_connection.block ();
	// The page is already in _pages, so its index is the size less one. With two pages and the add
	// tab at 2, the third page makes the size 3 and goes in at 2, pushing the add tab to 3.
	insert_page (*p, *tab, (int) _pages.size () - 1);
	_page_change_connection.unblock ();
	update_remove_sensitivity ();
}

// Formats and names are paired by position, and the walk stops at the shorter list: three formats
// and two names give two pages. _syncing keeps page_changed quiet meanwhile, so listeners get one
// signal, after the last page is in place.
void
ExportFileNotebook::sync_with_manager ()
{
	_syncing = true;
	clear_pages ();
	_page_counter = 1;
	auto const& formats = _manager->get_formats ();
	auto const& names = _manager->get_filenames ();
	auto n = names.begin ();
	for (auto f = formats.begin (); f != formats.end () && n != names.end (); ++f, ++n) {
		add_page (*f, *n);
	}
	_syncing = false;
	// After the rebuild the add tab is the current one, so the first page is selected explicitly.
	// The upload update below is still needed when there are no pages, as no switch to a page then
	// happens.
	if (!_pages.empty ()) {
		set_current_page (0);
	}
	update_soundcloud_upload ();
	update_example_filenames ();
	CriticalSelectionChanged ();
}

void
ExportFileNotebook::add_file_page ()
{
	if (!_manager || _pages.empty ()) {
		return;
	}
	/* a copy of the page shown */
	FilePage* shown = _pages[std::min<size_t> (_last_visible_page, _pages.size () - 1)];
	/* (the page shown stays shown: its copy is a tab further on) */
	add_page (_manager->duplicate_format_state (shown->format_state), _manager->duplicate_filename_state (shown->filename_state));
	CriticalSelectionChanged ();
}

// Expects one of the notebook's own pages. The states leave the manager while the page still holds
// them, then the page leaves the notebook and _pages before it is deleted, so the switch at the
// end, with the handler active again, walks only live pages.
void
ExportFileNotebook::remove_file_page (FilePage* p)
{
	if (_pages.size () < 2) {
		return;
	}
	_manager->remove_format_state (p->format_state);
	_manager->remove_filename_state (p->filename_state);
	_page_change_connection.block ();
	remove_page (*p);
	_page_change_connection.unblock ();
	_pages.erase (std::find (_pages.begin (), _pages.end (), p));
	delete p;
	// Closing the last of three pages while it is shown leaves an index of 2 with a size of 2, so
	// it becomes 1. The size is at least 1 here, so the subtraction cannot wrap.
	if (_last_visible_page >= _pages.size ()) {
		_last_visible_page = _pages.size () - 1;
	}
	set_current_page (_last_visible_page);
	update_remove_sensitivity ();
	CriticalSelectionChanged ();
}

void
ExportFileNotebook::page_changed ()
{
	if (_syncing) {
		return;
	}
	update_example_filenames ();
	CriticalSelectionChanged ();
}

// The manager must have at least one time span state, since the first one is read. One state with
// three ranges counts as several, just as two states do.
void
ExportFileNotebook::update_example_filenames ()
{
	/* with several time spans the files need their names to tell them apart */
	bool several = false;
	if (_manager) {
		auto const& spans = _manager->get_timespans ();
		several = spans.size () > 1 || spans.front ()->timespans->size () > 1;
	}
	for (FilePage* p : _pages) {
		// Comes before the sample name is asked for, because it may switch the time span on in the
		// naming rule.
		p->filename_selector ().require_timespan (several);
		std::string example;
		if (p->format_state->format) {
			example = _manager->get_sample_filename_for_format (p->filename_state->filename, p->format_state->format);
		}
		// An empty name is passed on as it is: path_get_basename would turn it into a dot, and the
		// selector would show that instead of its notice that there is no example.
		p->filename_selector ().set_example_filename (example.empty () ? example : Glib::path_get_basename (example));
	}
}

#pragma once

/* The file pages of the export dialog: each page pairs a format profile with
 * a naming rule, and every pair writes its own files. The last tab, "Add
 * another format", adds a page that copies the one shown; a page's close
 * button removes it (the last page stays). */

#include <memory>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/notebook.h>

#include <gtkmm/label.h>

#include "zelt/signals.h"

#include "velmor/export/export_profile_manager.h"
#include "velmor/session/session_handle.h"

class ExportFormatSelector;
class ExportFilenameSelector;
class SoundcloudExportSelector;

// Made by the export dialog's init_components, owned by it; GUI thread only.
class ExportFileNotebook : public Gtk::Notebook, public VELMOR::SessionHandlePtr
{
public:
	typedef std::shared_ptr<VELMOR::ExportProfileManager> ManagerPtr;

	ExportFileNotebook ();
	~ExportFileNotebook () override;

	// nothing shows until sync_with_manager
	void set_session_and_manager (VELMOR::Session*, ManagerPtr);
	// one page per format and file name state of the manager, made anew
	void sync_with_manager ();
	// each page's example name again; with several time spans every page must
	// put the time span's name into its names
	void update_example_filenames ();

	// One format and naming rule; owned by the notebook (its states by the manager).
	class FilePage : public Gtk::VBox
	{
	public:
		// The page passes its format selector's edits, removals, new formats and
		// reverts to the manager; an edited profile is saved to disk.
		FilePage (VELMOR::Session*, ManagerPtr, VELMOR::ExportProfileManager::FormatStatePtr, VELMOR::ExportProfileManager::FilenameStatePtr);
		~FilePage () override;
		ExportFormatSelector& format_selector () { return *_format_selector; }
		ExportFilenameSelector& filename_selector () { return *_filename_selector; }
		/* "Analyze Exported Audio" and "Re-Import Exported Audio": the format's
		 * analyse and re-import flags, saved with the format when toggled */
		Gtk::CheckButton& analysis_button () { return _analysis_button; }
		Gtk::CheckButton& reimport_button () { return _reimport_button; }
		VELMOR::ExportProfileManager::FormatStatePtr format_state;
		VELMOR::ExportProfileManager::FilenameStatePtr filename_state;

		/* the toggles follow the format chosen, without saving it again */
		void update_toggles ();
		/* "Format <number>: <format's name>" on the page's tab */
		void set_tab_label (Gtk::Label*, unsigned int number);
		void update_tab_label ();
		// the chosen profile's name ("No format!" without one)
		std::string get_format_name () const;
		/* the tab's close button; the last page keeps its tab insensitive */
		void set_close_button (Gtk::Button* b) { _close_button = b; }
		void set_remove_sensitive (bool yn)
		{
			if (_close_button) {
				_close_button->set_sensitive (yn);
			}
		}

	private:
		ManagerPtr _manager;
		std::unique_ptr<ExportFormatSelector> _format_selector;
		std::unique_ptr<ExportFilenameSelector> _filename_selector;
		Gtk::CheckButton _analysis_button;
		Gtk::CheckButton _reimport_button;
		sigc::connection _analysis_connection;
		sigc::connection _reimport_connection;
		ZELT::ScopedConnection _format_list_connection;
		Gtk::Label* _tab_label = nullptr;
		Gtk::Button* _close_button = nullptr;
		// the page's number on its tab
		unsigned int _number = 0;

		// a toggle changed: the format's analyse (or re-import) flag, saved to disk
		void flag_changed (bool reimport);
		void save_format_to_manager (VELMOR::ExportFormatSpecPtr);
	};

	/* the dialog's upload options: set by the dialog before the first
	 * synchronisation. No page offers the upload, so every synchronisation
	 * and page switch clears the formats' upload flags and hides the panel. */
	std::shared_ptr<SoundcloudExportSelector> soundcloud_export_selector;
	void update_soundcloud_upload ();

	std::vector<FilePage*> const& pages () const { return _pages; }
	// a page with copies of the shown page's format and naming states
	void add_file_page ();
	// the page and its states go (not the last page)
	void remove_file_page (FilePage*);

	// after a page's format or naming changed, or a page came or went
	sigc::signal<void> CriticalSelectionChanged;

private:
	ManagerPtr _manager;
	// owned, in tab order
	std::vector<FilePage*> _pages;
	/* the last tab: "Add another format", over an empty page */
	Gtk::HBox _add_tab;
	Gtk::Button _add_button;
	Gtk::VBox _add_page;
	sigc::connection _page_change_connection;
	// set while sync_with_manager rebuilds the pages
	bool _syncing;
	// the index of the page last shown (the add tab is never "shown")
	size_t _last_visible_page;
	/* the number the next page gets: pages keep theirs until the next rebuild */
	unsigned int _page_counter = 1;

	void handle_page_change (GtkNotebookPage*, guint);
	void show_last_visible_page ();
	void update_remove_sensitivity ();

	void add_page (VELMOR::ExportProfileManager::FormatStatePtr, VELMOR::ExportProfileManager::FilenameStatePtr);
	void clear_pages ();
	void page_changed ();
};

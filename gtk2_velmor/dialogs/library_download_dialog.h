#pragma once

/* "Loop Download Manager": the content libraries of the online index, each
 * installed with a click: its archive downloaded into the clip library
 * folder, checked against the SHA-256 the index gives it (an archive that
 * does not match is deleted and its row says "Error"), unpacked there
 * (nothing outside it) and its folder added to the
 * engine's sample library path. Every row runs its own download and its own
 * unpacking; closing the dialog stops them. */

#include <future>
#include <map>
#include <memory>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/cellrendererprogress.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>
#include <gtkmm/treeview.h>

#include "zelt/file_archive.h"
#include "zelt/signals.h"

#include "velmor/util/library_fetcher.h"

#include "windows/velmor_dialog.h"

// Made on first use by the main window's window list; GUI thread, but for the
// downloads, checksums and unpacking, which run in workers of their own that
// the dialog polls or hears from in the GUI thread.
class LibraryDownloadDialog : public VelmorDialog
{
public:
	LibraryDownloadDialog ();
	// Cancels the running downloads and stops polling and unpacking.
	~LibraryDownloadDialog () override;

	/* reads the index and lists its libraries */
	// (each time the dialog is shown). A failed read shows a message and leaves
	// the list as it was; rows that download or unpack keep their label and
	// progress across the refill.
	void refill ();
	// One row for a library of the index, and the checksum the index gives it.
	void add_library (VELMOR::RemoteResourceInfo const&);
	/* the install cell of the row of `url` clicked */
	// starts the download of a library not installed; clicked again while it
	// runs ("Cancel"), it cancels the download
	void install_clicked (std::string const& url);

	/* the folder added to "sample-lib-path" once its library is unpacked */
	// (put first); false when the path holds it already as a whole entry
	static bool add_to_sample_path (std::string const& folder);

	// A library per row: what the index says of it (name, author,
	// licence, size, description, archive address, top folder), whether
	// it is installed, and the row's button label and progress.
	struct LibraryColumns : public Gtk::TreeModel::ColumnRecord {
		LibraryColumns ()
		{
			add (name);
			add (author);
			add (license);
			add (size);
			add (installed);
			add (description);
			add (url);
			add (top_folder);
			add (action_label);
			add (percent);
			add (show_progress);
		}
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::string> author;
		Gtk::TreeModelColumn<std::string> license;
		Gtk::TreeModelColumn<std::string> size;
		Gtk::TreeModelColumn<bool> installed;
		Gtk::TreeModelColumn<std::string> description;
		Gtk::TreeModelColumn<std::string> url;
		Gtk::TreeModelColumn<std::string> top_folder;
		Gtk::TreeModelColumn<std::string> action_label;
		Gtk::TreeModelColumn<int> percent;
		Gtk::TreeModelColumn<bool> show_progress;
	};

	/* reached by tests */
	Glib::RefPtr<Gtk::ListStore> model () const { return library_model; }
	LibraryColumns const& columns () const { return library_columns; }
	Gtk::TreeView& view () { return library_view; }
	Gtk::TextView& description () { return description_view; }
	/* what runs now: downloads and unpackings */
	size_t busy () const { return _jobs.size (); }
	/* shows the message of a failed index read (tests answer it) */
	std::function<void (std::string const&)> message_runner;

protected:
	void on_show () override;

private:
	/* what one row runs: found again by its archive address, not its place */
	struct Job {
		std::unique_ptr<ZELT::Downloader> downloader;
		std::unique_ptr<ZELT::Inflater> inflater;
		sigc::connection timer;
		ZELT::ScopedConnection inflater_connection;
		std::string archive;
		/* the downloaded archive's checksum, worked out off the GUI thread */
		std::future<std::string> checksum;
	};

	// the row of an archive address, or an invalid iterator when none lists it
	Gtk::TreeModel::iterator row_of (std::string const& url);
	// A first-button press on the install column clicks that row's cell.
	bool display_button_press (GdkEventButton*);
	// Shows the selected library's description below the list.
	void library_selected ();
	// Starts the download into the clip library folder, polled every 40 ms; an
	// address that is not https marks the row "Error".
	void download (std::string const& url);
	// The poll: the download's progress, then the checksum (worked out off the
	// GUI thread) once the archive is in; a failed or cancelled download puts
	// the row back to "Install".
	bool dl_timer_callback (std::string url);
	bool checksum_timer_callback (std::string url);
	// Unpacks the checked archive beside itself, its progress reported in the
	// GUI thread.
	void install (std::string const& archive, std::string const& url);
	void install_progress (float, std::string url);
	// The library's folder goes on the sample path when the unpacking worked
	// and its top folder is acceptable; the archive is deleted either way.
	void install_finished (std::string const& url, int status);
	// Forgets the row's job (after the inflater's signal has returned).
	void end_job (std::string const& url);

	Gtk::TreeView library_view;
	Gtk::ScrolledWindow library_scroller;
	Glib::RefPtr<Gtk::ListStore> library_model;
	LibraryColumns library_columns;
	Gtk::CellRendererText action_renderer;
	Gtk::CellRendererProgress progress_renderer;
	Gtk::TextView description_view;
	Gtk::TreeViewColumn* action_column;

	std::map<std::string, std::unique_ptr<Job>> _jobs;
	/* the checksum the index gives each archive, by its address */
	std::map<std::string, std::string> _checksums;
};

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

#include "config/velmor_dialog.h"

class LibraryDownloadDialog : public VelmorDialog
{
public:
	LibraryDownloadDialog ();
	~LibraryDownloadDialog () override;

	/* reads the index and lists its libraries */
	void refill ();
	void add_library (VELMOR::RemoteResourceInfo const&);
	/* the install cell of the row of `url` clicked */
	void install_clicked (std::string const& url);

	/* the folder added to "sample-lib-path" once its library is unpacked */
	static bool add_to_sample_path (std::string const& folder);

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

	Gtk::TreeModel::iterator row_of (std::string const& url);
	bool display_button_press (GdkEventButton*);
	void library_selected ();
	void download (std::string const& url);
	bool dl_timer_callback (std::string url);
	bool checksum_timer_callback (std::string url);
	void install (std::string const& archive, std::string const& url);
	void install_progress (float, std::string url);
	void install_finished (std::string const& url, int status);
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

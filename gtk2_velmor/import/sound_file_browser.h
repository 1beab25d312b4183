#pragma once

/* The tool window in which the user picks audio and MIDI files: a notebook
 * with a file chooser ("Browse Files") and a search of files by their tags
 * ("Search Tags"), the preview box beside it and an "Import" button below.
 * The browser only chooses: it hands its owner the chosen paths
 * (get_paths) and records the user's answer (do_something); the import
 * window and the single-file chooser derive from it. */

#include <memory>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/filechooserwidget.h>
#include <gtkmm/filefilter.h>
#include <gtkmm/liststore.h>
#include <gtkmm/notebook.h>
#include <gtkmm/treeview.h>

#include "windows/velmor_window.h"
#include "import/sound_file_box.h"

class GainMeter;

// Not made on its own: SoundFileOmega and SoundFileChooser derive from it.
// GUI thread only.
class SoundFileBrowser : public VelmorWindow
{
public:
	SoundFileBrowser (std::string title, VELMOR::Session*, bool persistent);
	~SoundFileBrowser () override;

	/* modal: shows the window and spins the main loop until an answer */
	int run ();
	virtual void do_something (int response);
	/* whether the selection can be used (the base: always) */
	virtual bool reset_options () { return true; }
	/* 0 the chooser's order, 1 by file name, 2 by modification time */
	virtual int sort_order () const { return 0; }

	/* the chosen files of the page shown */
	std::vector<std::string> get_paths ();

	void set_action_sensitive (bool);
	bool get_action_sensitive () const;
	void clear_selection ();
	/* Selects everything the chooser lists, as Ctrl+A in its list does: one
	 * change of the selection. (The toolkit's own select-all takes the rows
	 * one by one, its selection handler walking the whole selection each
	 * time: minutes for a folder of ten thousand files.) False while the
	 * chooser shows no list. */
	bool select_all_files ();
	/* the chooser's list of files (null until it shows one) */
	Gtk::TreeView* file_list_view ();
	void fix_file_list_rows ();

	void set_session (VELMOR::Session*) override;

	int status () const { return _status; }
	bool done () const { return _done; }

	/* the chooser's folder of the browser destroyed last, where the next opens */
	static std::string persistent_folder;

	/* reached by the import window and tests */
	Gtk::FileChooserWidget chooser;
	SoundFileBox preview;
	Gtk::Entry found_entry;
	Gtk::Button found_search_btn;
	Gtk::TreeView found_list_view;
	Gtk::Notebook notebook;
	Gtk::Button import_button;

	Gtk::FileFilter audio_and_midi_filter;
	Gtk::FileFilter audio_filter;
	Gtk::FileFilter midi_filter;
	Gtk::FileFilter matchall_filter;

	// A file found by its tags, by path.
	struct FoundTagColumns : public Gtk::TreeModel::ColumnRecord {
		Gtk::TreeModelColumn<std::string> pathname;
		FoundTagColumns () { add (pathname); }
	};
	FoundTagColumns found_list_columns;
	Glib::RefPtr<Gtk::ListStore> found_list;

	void found_search_clicked ();

	/* the online page ("Search Freesound") */
	struct FreesoundColumns : public Gtk::TreeModel::ColumnRecord {
		Gtk::TreeModelColumn<std::string> id;
		Gtk::TreeModelColumn<std::string> filename;
		Gtk::TreeModelColumn<std::string> uri;
		Gtk::TreeModelColumn<std::string> duration;
		Gtk::TreeModelColumn<std::string> filesize;
		Gtk::TreeModelColumn<std::string> smplrate;
		Gtk::TreeModelColumn<std::string> license;
		Gtk::TreeModelColumn<std::string> tooltip;
		Gtk::TreeModelColumn<bool> started;
		FreesoundColumns ()
		{
			add (id);
			add (filename);
			add (uri);
			add (duration);
			add (filesize);
			add (smplrate);
			add (license);
			add (tooltip);
			add (started);
		}
	};
	FreesoundColumns freesound_list_columns;
	Glib::RefPtr<Gtk::ListStore> freesound_list;
	Gtk::Button freesound_more_btn;
	Gtk::Button freesound_similar_btn;
	Gtk::Entry freesound_entry;
	Gtk::ComboBoxText freesound_sort;
	Gtk::ComboBoxText freesound_licence;
	Gtk::Button freesound_search_btn;
	Gtk::TreeView freesound_list_view;
	Gtk::VBox freesound_page;

	void freesound_search_clicked ();
	void freesound_more_clicked ();
	void freesound_similar_clicked ();
	std::string freesound_licence_filter () const;
	void handle_freesound_results (std::string const& xml);
	/* the local file of a row: its path when it is on disk, else "" after starting its download */
	std::string freesound_get_audio_file (Gtk::TreeIter row);
	/* a download ended (GUI thread) */
	void refresh_display (std::string const& id, std::string const& path);
	static std::string duration_text (double seconds);
	static std::string size_text (double bytes);
	static std::string licence_text (std::string const& licence);

	/* the level of what is auditioned, beside the preview, while a session
	 * with an auditioner is set (named "GainFader") */
	void add_gain_meter ();
	void remove_gain_meter ();
	GainMeter* gain_meter () const { return _gain_meter; }
	/* the meter follows the 40 ms timer while the window is shown */
	void start_metering ();
	void stop_metering ();
	bool metering () const { return metering_connection.connected (); }
	void meter ();

protected:
	/* the chooser's location entry once a name was typed into it (null
	 * before); the chooser keeps it */
	Gtk::Entry* typed_location = nullptr;
	void on_show () override;
	bool on_key_press_event (GdkEventKey*) override;

	/* set while a subclass changes the selection or its choices itself */
	bool _doing_it_myself;

	Gtk::HBox hpacker;
	Gtk::VBox vpacker;
	GainMeter* _gain_meter;
	Gtk::VBox meter_box;
	sigc::connection metering_connection;

private:
	void update_preview ();
	void chooser_file_activated ();
	void found_list_view_selected ();
	void found_list_view_activated (Gtk::TreeModel::Path const&, Gtk::TreeViewColumn*);

	void freesound_search ();
	void freesound_search_params_changed ();
	void freesound_list_view_selected ();

	static bool on_audio_filter (Gtk::FileFilter::Info const&);
	static bool on_midi_filter (Gtk::FileFilter::Info const&);
	static bool on_audio_and_midi_filter (Gtk::FileFilter::Info const&);

	int _status;
	bool _done;
	int freesound_page_number;
	std::string freesound_token;
	/* the browser's own end of its downloads' reports: none after it is gone */
	std::shared_ptr<bool> _alive;
};

#pragma once

/* The window in which the user picks what to open: a new session (name,
 * folder, template, time domain), a recent session or snapshot, a session
 * file, archive or AAF file on disk. It creates and loads nothing itself. */

#include <string>
#include <vector>

#include <gtkmm/actiongroup.h>
#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/filechooserbutton.h>
#include <gtkmm/filechooserwidget.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/notebook.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/table.h>
#include <gtkmm/textview.h>
#include <gtkmm/treestore.h>
#include <gtkmm/treeview.h>

#include "temporal/timeline.h"

#include "velmor/scripting/lua_script_info.h"

#include "widgets/velmor_button.h"

#include "windows/velmor_dialog.h"

// Made with new by the start-up sequence and the main window's New, Open and
// Recent commands, which read the answer and delete it; GUI thread only. The
// demo download runs a nested main loop on the dialog.
class SessionDialog : public VelmorDialog
{
public:
	enum DialogTab {
		New = 0,
		Recent,
		Open
	};

	// template_name: a template chosen beforehand (it overrides the list);
	// cancel_not_quit: the cancel button reads "Cancel" rather than "Quit"
	SessionDialog (DialogTab initial_tab, std::string const& session_name, std::string const& session_path,
	               std::string const& template_name, bool cancel_not_quit);
	~SessionDialog () override;

	// the new name emptied and the recent list unselected
	void clear_name ();

	// by the page shown: the new name (should_be_new set), the recent row's name,
	// the chosen file's path or the demo's name; empty when nothing is chosen
	std::string session_name (bool& should_be_new);
	// the folder the session lives in (for a new one: the chosen folder plus the
	// name made safe for a path); empty when nothing is chosen
	std::string session_folder ();
	// a template row is selected; its path (or "urn:velmor:<script>" for a
	// script template) is session_template_name
	bool use_session_template () const;
	std::string session_template_name () const;
	// the master bus's channels the chosen template asks for (2 without one)
	int master_channel_count ();
	// audio time or beat time, as the selector says
	Temporal::TimeDomain session_domain () const;
	bool new_name_was_edited () const { return _new_name_was_edited; }

	// runs a template script's description in a locked-down interpreter and
	// gives its master bus channel count; -1 when it has none or fails
	static int meta_master_bus_profile (std::string script_path);
	// the scripts a new session can start from: the session set-up scripts, then
	// the action scripts that also set up a session, in the order they are offered
	static VELMOR::LuaScriptList factory_templates ();

	/* for tests and the page handlers */
	Gtk::Notebook& notebook () { return tab_notebook; }
	Gtk::Entry& name_entry () { return new_name_entry; }
	Gtk::TreeView& template_view () { return template_chooser; }
	Gtk::TreeView& recent_view () { return recent_session_display; }
	auto const& recent_columns () const { return recent_session_columns; }
	Gtk::FileChooserWidget& existing_chooser () { return existing_session_chooser; }
	Gtk::FileChooserButton& folder_chooser () { return new_folder_chooser; }
	Gtk::ComboBoxText& domain_selector () { return time_domain_selector; }
	Gtk::CheckButton& safe_mode () { return safe_mode_check; }
	Gtk::Widget* open_widget () { return open_button; }
	bool open_sensitive () const;
	/* Hides the dialog and deletes it at the next high-idle moment, for an
	 * owner done with it. Only the first call counts: closing the window
	 * answers twice (the toolkit's delete response, then cancel), and the
	 * dialog must be deleted once. */
	void close_and_delete ();
	// the recent list read again (sorted by name); gives the number of sessions listed
	int redisplay_recent_sessions ();
	// a chosen file on the Open page: Open is sensitive only for session files
	// (a damaged one too: its load offers its backup), archives and AAF files
	void existing_file_selected ();
	// the selected row's session leaves the recent list (its files stay)
	void recent_remove_selected ();
	// deletes the selected template's folder (only inside the user's template
	// folder, after asking); false when nothing was deleted
	bool delete_selected_template (bool ask = true);
	void populate_session_templates ();
	void tab_page_switched (GtkNotebookPage*, guint);
	// the typed name scrubbed of characters a session name may not hold; Open
	// sensitive while it is not empty
	void new_name_changed ();
	bool name_edited (GdkEventKey*);
	bool recent_scroller_visible () const { return recent_scroller.get_visible (); }
	Gtk::ScrolledWindow const& recent_list_window () const { return recent_scroller; }
	// the tab button of a notebook page (0 new, 1 recent, 2 open, 3 demo, 4 news)
	VelmorWidgets::VelmorButton const& tab_button (int page) const;

	/* demo-session page */
	bool has_demo_page () const { return have_demo_tab; }
	Gtk::TreeView& demo_view () { return demo_session_display; }
	Gtk::Entry& demo_name () { return demo_name_entry; }
	Gtk::FileChooserButton& demo_folder () { return demo_folder_chooser; }
	Gtk::Label& demo_license () { return demo_license_label; }
	Gtk::Label& demo_author () { return demo_author_label; }
	// fetches the demo index (once; a message when it fails)
	void query_demo_sessions ();
	// downloads (when not cached) and unpacks the chosen demo under the typed
	// name; false when it cannot (a message says why) or the user cancelled
	bool deploy_demo_session ();
	bool demo_downloading () const { return downloading; }
	void request_download_cancel () { cancel_download = true; }
	std::string demo_size_text (int row);
	// the cached archive of the selected demo removed (not while downloading)
	void delete_demo_archive ();
	bool cancel_pressed () { return cancel_button_pressed (0); }
	bool open_pressed () { return open_button_pressed (0); }
	bool tab_sensitive (int page) const;

	/* news page and announcement line */
	static std::string announcement; /* the cached announcement, set at start-up */
	bool has_news_page () const { return have_news_tab; }
	void news_button_choice_action ();
	Gtk::EventBox& news_widget () { return news_area; }
	size_t news_count () const { return news_items.size (); }
	unsigned int news_shown_index () const { return news_index; }
	int news_zone () const { return news_hover_zone; }
	std::string news_link (size_t i) const { return i < news_items.size () ? news_items[i].link : std::string (); }
	bool news_cycling () const { return news_cycle_connection.connected (); }
	bool auto_cycle_callback ();
	void cycle_news_items (bool forward);
	bool news_item_enter (GdkEventCrossing*);
	bool news_item_leave (GdkEventCrossing*);
	bool news_item_motion (GdkEventMotion*);
	bool news_item_button_press (GdkEventButton*);
	Gtk::Label* announcement_label () { return info_scroller_label; }
	bool announcement_running () const { return info_scroller_connection.connected (); }
	/* one more character of the announcement; its timer calls it every 50 ms */
	bool info_scroller_update ();
	Gtk::Widget* updates_widget () { return updates_button; }
	std::string const& name_of_news_button () const { return news_button_name; }
	/* the page that opens links (tests replace it) */
	static bool (*open_link) (std::string const&);

protected:
	void on_show () override;
	// during a download the close box cancels it and the dialog closes afterwards
	bool on_delete_event (GdkEventAny*) override;

private:
	// A session template per row: its name and folder, description, the
	// program version it was saved with (short and long), and whether the
	// user may remove it.
	struct TemplateColumns : public Gtk::TreeModel::ColumnRecord {
		TemplateColumns ()
		{
			add (name);
			add (path);
			add (description);
			add (modified_with_short);
			add (modified_with_long);
			add (removable);
		}
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::string> path;
		Gtk::TreeModelColumn<std::string> description;
		Gtk::TreeModelColumn<std::string> modified_with_short;
		Gtk::TreeModelColumn<std::string> modified_with_long;
		Gtk::TreeModelColumn<bool> removable;
	};

	// A recent session (or one of its snapshots) per row: the name shown
	// and its tooltip, the state file's path, its rate and sample format,
	// the version it was saved with, and when it was changed (seconds
	// since the epoch, and as shown).
	struct RecentSessionColumns : public Gtk::TreeModel::ColumnRecord {
		RecentSessionColumns ()
		{
			add (visible_name);
			add (tip);
			add (fullpath);
			add (sample_rate);
			add (disk_format);
			add (modified_with);
			add (time_modified);
			add (time_formatted);
		}
		Gtk::TreeModelColumn<std::string> visible_name;
		Gtk::TreeModelColumn<std::string> tip;
		Gtk::TreeModelColumn<std::string> fullpath;
		Gtk::TreeModelColumn<std::string> sample_rate;
		Gtk::TreeModelColumn<std::string> disk_format;
		Gtk::TreeModelColumn<std::string> modified_with;
		Gtk::TreeModelColumn<gint64> time_modified;
		Gtk::TreeModelColumn<std::string> time_formatted;
	};

	Gtk::Table layout_table;
	Gtk::Notebook tab_notebook;
	VelmorWidgets::VelmorButton recent_button;
	VelmorWidgets::VelmorButton existing_button;
	VelmorWidgets::VelmorButton new_button;
	VelmorWidgets::VelmorButton demo_button;
	VelmorWidgets::VelmorButton news_button;
	Glib::RefPtr<Gtk::ActionGroup> actions;
	Gtk::Button* cancel_button;
	Gtk::Button* open_button;
	Gtk::CheckButton safe_mode_check;
	DialogTab initial_tab;
	// a template chosen before the dialog opened (it wins over the list)
	std::string template_override;
	// the user typed the new session's name (it is no longer the untitled one)
	bool _new_name_was_edited;
	bool have_demo_tab;
	bool have_news_tab;

	/* new-session page */
	Gtk::VBox new_session_page;
	Gtk::Entry new_name_entry;
	Gtk::FileChooserButton new_folder_chooser;
	Gtk::ComboBoxText time_domain_selector;
	TemplateColumns session_template_columns;
	Glib::RefPtr<Gtk::TreeStore> template_model;
	Gtk::TreeView template_chooser;
	Gtk::ScrolledWindow template_scroller;
	Gtk::TextView template_desc;
	Gtk::Frame template_desc_frame;
	Gtk::ScrolledWindow desc_scroller;

	/* recent page */
	Gtk::VBox recent_page;
	RecentSessionColumns recent_session_columns;
	Glib::RefPtr<Gtk::TreeStore> recent_session_model;
	Gtk::TreeView recent_session_display;
	Gtk::ScrolledWindow recent_scroller;

	/* open page */
	Gtk::FileChooserWidget existing_session_chooser;

	/* demo page: built only when the demo index address is set */
	struct DemoColumns : public Gtk::TreeModel::ColumnRecord {
		DemoColumns ()
		{
			add (name);
			add (size);
			add (size_text);
			add (url);
			add (archive);
			add (sha256);
			add (downloading);
			add (progress_visible);
			add (progress);
			add (status);
			add (description);
			add (license);
			add (author);
		}
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::string> size;
		Gtk::TreeModelColumn<std::string> size_text;
		Gtk::TreeModelColumn<std::string> url;
		Gtk::TreeModelColumn<std::string> archive;
		Gtk::TreeModelColumn<std::string> sha256;
		Gtk::TreeModelColumn<bool> downloading;
		Gtk::TreeModelColumn<bool> progress_visible;
		Gtk::TreeModelColumn<int> progress;
		Gtk::TreeModelColumn<int> status;
		Gtk::TreeModelColumn<std::string> description;
		Gtk::TreeModelColumn<std::string> license;
		Gtk::TreeModelColumn<std::string> author;
	};

	Gtk::VBox demo_page;
	DemoColumns demo_columns;
	Glib::RefPtr<Gtk::ListStore> demo_session_model;
	Gtk::TreeView demo_session_display;
	Gtk::ScrolledWindow demo_scroller;
	Gtk::FileChooserButton demo_folder_chooser;
	Gtk::Entry demo_name_entry;
	Gtk::TextView demo_desc_text;
	Gtk::Label demo_author_label;
	Gtk::Label demo_license_label;
	bool demo_name_edited;
	// a demo download runs (its loop runs on this dialog); cancel_download asks
	// it to stop, close_after_download closes the dialog once it has
	bool downloading;
	bool cancel_download;
	bool close_after_download;
	// close_and_delete has queued the dialog's deletion
	bool deletion_queued = false;

	/* news page */
	struct NewsItem {
		std::string link;
		Glib::RefPtr<Gdk::Pixbuf> image;
	};
	Gtk::VBox news_page;
	Gtk::EventBox news_area;
	std::vector<NewsItem> news_items;
	// the news item shown, and the pointer's zone over it: -1 the left edge,
	// 1 the right edge (a click there steps back or on), 0 elsewhere (a click
	// opens the item's link)
	unsigned int news_index;
	int news_hover_zone;
	bool news_pointer_inside;
	sigc::connection news_cycle_connection;
	Gtk::Label* info_scroller_label;
	unsigned int info_scroller_count;
	sigc::connection info_scroller_connection;
	VelmorWidgets::VelmorButton* updates_button;
	std::string news_button_name;

	void setup_new_session_page ();
	// "Untitled-<date and time>" as the new name, not counted as edited
	void setup_untitled_session ();
	void new_name_activated ();
	// the selected template's description shown below the list
	void template_row_selected ();
	// a context click offers deleting the template
	bool template_button_press (GdkEventButton*);
	void show_template_context_menu (int button, int time);

	void setup_recent_sessions ();
	void recent_session_row_selected ();
	// a double click on a recent session answers RESPONSE_ACCEPT (so does
	// activating a file on the Open page)
	void recent_row_activated (Gtk::TreePath const&, Gtk::TreeViewColumn*);
	void recent_session_sort_changed ();
	bool recent_button_press (GdkEventButton*);
	void recent_context_mennu (GdkEventButton*);
	/** The session folder of a row (a row may name the session file). */
	std::string recent_folder (Gtk::TreeModel::iterator const&) const;

	void setup_existing_box ();
	void existing_file_activated ();
	bool existing_location_typed (GdkEventKey*);

	void setup_demo_sessions ();
	void demo_session_selected ();
	void demo_row_activated (Gtk::TreePath const&, Gtk::TreeViewColumn*);
	bool demo_button_press (GdkEventButton*);
	void demo_name_changed ();
	void demo_name_activated ();
	bool demo_license_link (Glib::ustring const&);
	// while downloading, the page buttons and Open are insensitive
	void set_downloading (bool);
	bool download_demo_archive (Gtk::TreeModel::iterator const&, std::string const& archive_path);
	int unpack_demo_session (std::string const& archive_path, std::string const& session_folder, std::string const& name);
	void demo_error (std::string const&);
	// keeps the close box's answer from the owner during a download (the
	// dialog closes once the download loop has ended)
	void guard_response (int);
	// a name with characters sessions may not hold is cleaned after telling the
	// user (modal); false when it was changed (the entry's handler runs again)
	bool scrub_typed_name (Gtk::Entry&);
	void setup_news_page ();
	Gtk::Widget* setup_announcement ();
	bool news_item_expose (GdkEventExpose*);
	void updates_button_clicked ();
	void set_news_button_name (std::string const&);
	bool close_after_download_idle ();

	// cancels a running download, else answers RESPONSE_CANCEL; open answers
	// RESPONSE_ACCEPT (Primary held: safe mode, without plug-ins)
	bool cancel_button_pressed (GdkEventButton*);
	bool open_button_pressed (GdkEventButton*);
	void disable_plugins_clicked ();
};

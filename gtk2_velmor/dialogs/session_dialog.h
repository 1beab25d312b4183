/*
 * Declares a tabbed dialog that gathers a choice and leaves the caller to act on it: construct it
 * with a starting tab, let the user respond, then ask session_name(), session_folder() and the
 * other getters while the dialog still exists. The list pages follow one pattern: a column record
 * gives the model its layout, the model holds the rows and a tree view shows them. One open and
 * one cancel button serve the whole dialog. The demo and news pages are optional, each with its
 * own flag, and two stored connections tell whether the news rotation and the announcement text
 * are running.
 */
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

#include "widgets/velmor_button.h"

#include "config/velmor_dialog.h"

class SessionDialog : public VelmorDialog
{
public:
	/* Only these three pages can be asked for as the starting tab; the optional demo and news
	   pages have no value here, so the constructor cannot be told to open on them. */
	enum DialogTab {
		New = 0,
		Recent,
		Open
	};

	SessionDialog (DialogTab initial_tab, std::string const& session_name, std::string const& session_path,
	               std::string const& template_name, bool cancel_not_quit);
	~SessionDialog () override;

	void clear_name ();

	/* Gives two answers in one call: the name as the result, and through should_be_new whether it
	   stands for a new session. The reference is not const, so the caller has to pass a bool
	   variable of its own. */
	std::string session_name (bool& should_be_new);
	std::string session_folder ();
	bool use_session_template () const;
	std::string session_template_name () const;
	int master_channel_count ();
	Temporal::TimeDomain session_domain () const;
	bool new_name_was_edited () const { return _new_name_was_edited; }

	/* Static, so a script can be asked about without a dialog; it works from the path alone and
	   can use no page's state. */
	static int meta_master_bus_profile (std::string script_path);

	/* for tests and the page handlers */
	Gtk::Notebook& notebook () { return tab_notebook; }
	Gtk::Entry& name_entry () { return new_name_entry; }
	Gtk::TreeView& template_view () { return template_chooser; }
	Gtk::TreeView& recent_view () { return recent_session_display; }
	Gtk::FileChooserWidget& existing_chooser () { return existing_session_chooser; }
	Gtk::FileChooserButton& folder_chooser () { return new_folder_chooser; }
	Gtk::ComboBoxText& domain_selector () { return time_domain_selector; }
	Gtk::CheckButton& safe_mode () { return safe_mode_check; }
	Gtk::Widget* open_widget () { return open_button; }
	bool open_sensitive () const;
	int redisplay_recent_sessions ();
	void existing_file_selected ();
	void recent_remove_selected ();
	bool delete_selected_template (bool ask = true);
	void populate_session_templates ();
	void tab_page_switched (GtkNotebookPage*, guint);
	void new_name_changed ();
	bool name_edited (GdkEventKey*);
	bool recent_scroller_visible () const { return recent_scroller.get_visible (); }

	/* demo-session page */
	bool has_demo_page () const { return have_demo_tab; }
	/* The demo widgets are value members and exist even when their page was not built, so these
	   references are valid either way. Ask has_demo_page() to learn whether the user can see them. */
	Gtk::TreeView& demo_view () { return demo_session_display; }
	Gtk::Entry& demo_name () { return demo_name_entry; }
	Gtk::FileChooserButton& demo_folder () { return demo_folder_chooser; }
	Gtk::Label& demo_license () { return demo_license_label; }
	Gtk::Label& demo_author () { return demo_author_label; }
	void query_demo_sessions ();
	bool deploy_demo_session ();
	bool demo_downloading () const { return downloading; }
	/* Only raises a flag and returns at once; demo_downloading() can still be true straight
	   afterwards, until the download itself has ended. */
	void request_download_cancel () { cancel_download = true; }
	std::string demo_size_text (int row);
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
	/* An index past the end gives an empty string instead of reading outside the vector: with 3
	   items, 0 to 2 give links and 3 gives the empty string. */
	std::string news_link (size_t i) const { return i < news_items.size () ? news_items[i].link : std::string (); }
	/* Asks the stored connection instead of a separate flag, so the answer cannot drift from the
	   state of the timer. */
	bool news_cycling () const { return news_cycle_connection.connected (); }
	bool auto_cycle_callback ();
	void cycle_news_items (bool forward);
	bool news_item_enter (GdkEventCrossing*);
	bool news_item_leave (GdkEventCrossing*);
	bool news_item_motion (GdkEventMotion*);
	bool news_item_button_press (GdkEventButton*);
	Gtk::Label* announcement_label () { return info_scroller_label; }
	/* Turns false once info_scroller_update() has returned false, since that removes a Glib timer.
	   At one character every 50 ms, a text of 40 characters takes 2 seconds to appear. */
	bool announcement_running () const { return info_scroller_connection.connected (); }
	/* one more character of the announcement; its timer calls it every 50 ms */
	bool info_scroller_update ();
	Gtk::Widget* updates_widget () { return updates_button; }
	std::string const& name_of_news_button () const { return news_button_name; }
	/* the page that opens links (tests replace it) */
	static bool (*open_link) (std::string const&);

protected:
	void on_show () override;
	/* Returning true tells GTK that the request to close the window has been dealt with, and its
	   default handling is then skipped. */
	bool on_delete_event (GdkEventAny*) override;

private:
	struct TemplateColumns : public Gtk::TreeModel::ColumnRecord {
		TemplateColumns ()
		{
			/* The order of the add() calls fixes the column numbers, and a column that is never
			   added cannot be used with a model. A new field therefore needs both a member and an
			   add() here. */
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
		/* The time as a number, next to its text form below: numbers compare by value, whereas as
		   text "10" sorts before "9". */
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
	/* The constructor has a parameter of the same name, which hides this member inside the
	   constructor's body; write this->initial_tab there to reach the member. */
	DialogTab initial_tab;
	std::string template_override;
	bool _new_name_was_edited;
	bool have_demo_tab;
	bool have_news_tab;

	/* new-session page */
	Gtk::VBox new_session_page;
	Gtk::Entry new_name_entry;
	Gtk::FileChooserButton new_folder_chooser;
	Gtk::ComboBoxText time_domain_selector;
	/* Declared before the model on purpose or not, this order matters: members are built in
	   declaration order, and the columns must be complete before a store is created from them. */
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
	/* A tree store, so rows may have children; code that looks for a row must not assume that it
	   lies at the top level. */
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
	/* A flat list, unlike the template and recent stores, so a plain row number, as
	   demo_size_text() takes, is enough to name a row. */
	Glib::RefPtr<Gtk::ListStore> demo_session_model;
	Gtk::TreeView demo_session_display;
	Gtk::ScrolledWindow demo_scroller;
	Gtk::FileChooserButton demo_folder_chooser;
	Gtk::Entry demo_name_entry;
	Gtk::TextView demo_desc_text;
	Gtk::Label demo_author_label;
	Gtk::Label demo_license_label;
	bool demo_name_edited;
	/* These flags are plain bools without a lock or atomic access, so they must be read and
	   written on one thread. */
	bool downloading;
	bool cancel_download;
	bool close_after_download;

	/* news page */
	struct NewsItem {
		/* Link and picture are kept in one record so that a single index, news_index, finds both
		   and they cannot get out of step. */
		std::string link;
		Glib::RefPtr<Gdk::Pixbuf> image;
	};
	Gtk::VBox news_page;
	Gtk::EventBox news_area;
	std::vector<NewsItem> news_items;
	/* Unsigned: taking 1 from 0 gives the largest unsigned value, not -1, so a step backwards has
	   to treat the first item separately before it subtracts. */
	unsigned int news_index;
	int news_hover_zone;
	bool news_pointer_inside;
	/* Destroying a sigc::connection does not disconnect its slot. Call disconnect() to stop the
	   timer, or let its callback return false. */
	sigc::connection news_cycle_connection;
	Gtk::Label* info_scroller_label;
	unsigned int info_scroller_count;
	sigc::connection info_scroller_connection;
	VelmorWidgets::VelmorButton* updates_button;
	std::string news_button_name;

	void setup_new_session_page ();
	void setup_untitled_session ();
	void new_name_activated ();
	void template_row_selected ();
	bool template_button_press (GdkEventButton*);
	void show_template_context_menu (int button, int time);

	void setup_recent_sessions ();
	void recent_session_row_selected ();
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
	void set_downloading (bool);
	/* The iterator refers to a row of the demo store and is good only while that row exists, so
	   the store must not be cleared or refilled while a download still uses it. */
	bool download_demo_archive (Gtk::TreeModel::iterator const&, std::string const& archive_path);
	int unpack_demo_session (std::string const& archive_path, std::string const& session_folder, std::string const& name);
	void demo_error (std::string const&);
	void guard_response (int);
	bool scrub_typed_name (Gtk::Entry&);
	void setup_news_page ();
	Gtk::Widget* setup_announcement ();
	bool news_item_expose (GdkEventExpose*);
	void updates_button_clicked ();
	void set_news_button_name (std::string const&);
	bool close_after_download_idle ();

	/* Both handlers also run without a real event: cancel_pressed() and open_pressed() pass a null
	   pointer. They must not read the event without testing it first. */
	bool cancel_button_pressed (GdkEventButton*);
	bool open_button_pressed (GdkEventButton*);
	void disable_plugins_clicked ();
};

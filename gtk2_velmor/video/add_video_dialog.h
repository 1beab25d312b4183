#pragma once

/* Picks the video the session's video timeline shows: a local file, or a
 * file of the video server's index. Shows a preview frame and the video's
 * start, end, frame rate and aspect ratio. */

#include <string>

#include <gdkmm/pixbuf.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrendererpixbuf.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/filechooserwidget.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/notebook.h>
#include <gtkmm/scale.h>
#include <gtkmm/treeview.h>

#include "config/velmor_dialog.h"

class AddVideoDialog : public VelmorDialog
{
public:
	AddVideoDialog (VELMOR::Session*);
	~AddVideoDialog ();

	/* The chosen video; @p local tells whether it is a file of this machine. */
	std::string file_name (bool& local);
	/* 1 when the local chooser is in use (the file is transcoded first),
	 * 0 for a file of the server's index. */
	int import_option ();
	bool launch_quivara ();
	bool auto_set_session_fps ();

	/* the parts tests look at */
	Gtk::FileChooserWidget& chooser () { return file_chooser; }
	Gtk::TreeView& index_list () { return index_view; }
	Gtk::Notebook& notebook () { return page_notebook; }
	Gtk::Button* ok () { return ok_button; }
	Gtk::Scale& seek () { return seek_scale; }
	Glib::RefPtr<Gdk::Pixbuf> preview () { return preview_pixbuf; }
	std::string previewed_path () const { return preview_path; }
	std::string folder_text () const { return folder_label.get_text (); }
	std::string start_text () const { return start_value_label.get_text (); }
	std::string end_text () const { return end_value_label.get_text (); }
	std::string fps_text () const { return fps_value_label.get_text (); }
	std::string aspect_text () const { return aspect_value_label.get_text (); }
	bool video_file_filter (std::string const& filename);
	void file_selection_changed ();
	void file_activated ();
	void telvaro_list_view_activated (Gtk::TreePath const&, Gtk::TreeViewColumn*);

	/* The label shown for an aspect ratio. */
	static std::string aspect_label (double aspect);

protected:
	void on_show ();

private:
	Gtk::Image preview_image;
	Gtk::HScale seek_scale;
	Glib::RefPtr<Gdk::Pixbuf> preview_pixbuf;
	std::string preview_path;

	Gtk::Label start_value_label;
	Gtk::Label end_value_label;
	Gtk::Label aspect_value_label;
	Gtk::Label fps_value_label;

	Gtk::FileChooserWidget file_chooser;
	Gtk::CheckButton open_monitor_check;
	Gtk::CheckButton set_session_fps_check;
	Gtk::Notebook page_notebook;
	Gtk::Button* ok_button;

	Gtk::VBox server_page;
	Gtk::VBox file_page;
	Gtk::HBox browser_box;
	Gtk::CellRendererPixbuf icon_renderer;
	bool index_listed;
	Gtk::Label folder_label;
	Gtk::Button reload_button;

	struct TelvaroColumns : public Gtk::TreeModel::ColumnRecord {
		TelvaroColumns ()
		{
			add (icon_id);
			add (display_name);
			add (request_path);
		}
		Gtk::TreeModelColumn<std::string> icon_id;
		Gtk::TreeModelColumn<std::string> display_name;
		Gtk::TreeModelColumn<std::string> request_path;
	};
	TelvaroColumns index_columns;
	Glib::RefPtr<Gtk::ListStore> index_store;
	Gtk::TreeView index_view;

	bool advanced_layout;
	bool docroot_requested;
	/* set while the widgets are being destroyed: their signals are ignored */
	bool going_away;

	void set_action_ok (bool);
	bool on_video_filter (Gtk::FileFilter::Info const&);
	void page_switch (GtkNotebookPage*, guint);
	void seek_preview ();
	void request_preview (std::string);
	void clear_preview_image ();
	void telvaro_load_docroot ();
	void telvaro_request (std::string);
	void telvaro_list_view_selected ();
	bool usable_local_file (std::string const&);
};

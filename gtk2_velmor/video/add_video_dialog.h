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

#include "windows/velmor_dialog.h"

// Kept by VELMOR_UI's window proxy "add-video" and run for "Open Video...". GUI
// thread; the server's index and the preview are fetched over HTTP there, the
// dialog waiting for each answer.
class AddVideoDialog : public VelmorDialog
{
public:
	AddVideoDialog (VELMOR::Session*);
	~AddVideoDialog ();

	/* The chosen video; @p local tells whether it is a file of this machine. */
	// On the server page: the listed file as a local path when the server is this
	// machine and the file lies inside its document root (local true), else the
	// server's request path (local false); "" when nothing is listed as chosen.
	std::string file_name (bool& local);
	/* 1 when the local chooser is in use (the file is transcoded first),
	 * 0 for a file of the server's index. */
	int import_option ();
	// "Open Video Monitor Window" is ticked
	bool launch_quivara ();
	// "Adjust Session Framerate to Match Video Framerate" is ticked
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
	// The extensions taken as video (lower or upper case): .avi, .mov, .mp4, .mkv
	// and others.
	bool video_file_filter (std::string const& filename);
	// A usable file enables OK and shows its first frame and its timing.
	void file_selection_changed ();
	// A double click on a usable file answers with accept.
	void file_activated ();
	// A double click on a file answers with accept; on a folder it lists that
	// folder.
	void telvaro_list_view_activated (Gtk::TreePath const&, Gtk::TreeViewColumn*);

	/* The label shown for an aspect ratio. */
	// Common ratios by name (" 16:9"), any other as " N:1"; the leading space is
	// part of the label.
	static std::string aspect_label (double aspect);

protected:
	// Lays out the pages by the video set-up: the server's index (and the file
	// browser when a document root is set) in advanced mode, else the browser
	// alone.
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

	// A file or folder of the server's index per row: its icon's id, the
	// name shown and the path to ask the server for.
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

	// the server's index is offered (advanced video set-up)
	bool advanced_layout;
	bool docroot_requested;
	/* set while the widgets are being destroyed: their signals are ignored */
	bool going_away;

	void set_action_ok (bool);
	bool on_video_filter (Gtk::FileFilter::Info const&);
	void page_switch (GtkNotebookPage*, guint);
	// asks again for the frame at the seek bar's position
	void seek_preview ();
	// Asks the server for the video's timing and a frame; on failure the labels
	// show "-" and the picture is cleared.
	void request_preview (std::string);
	void clear_preview_image ();
	void telvaro_load_docroot ();
	// Lists a folder of the configured server (others are refused); a failed
	// request shows " - request failed -".
	void telvaro_request (std::string);
	void telvaro_list_view_selected ();
	bool usable_local_file (std::string const&);
};

#pragma once

/* The "Clips" page of the cue page's sidebar and of the editor's side
 * pane (one picker each): a dropdown of clip folders (the program's
 * media folders, the user's, the sound-search downloads, the sample library
 * path's folders and the clip library), and a tree of the chosen folder:
 * its sub-folders (read when first opened) before its sound and MIDI
 * files, in natural order, with ".." to go up from a folder below the
 * dropdown's. A folder is read in a worker thread and its rows come into
 * the tree a part at a time while the GUI idles, so that a folder of
 * thousands of files holds nothing up; meanwhile a line under the tree (a
 * row under a sub-folder opened) says it is still listing. Clips are dragged from here onto cue slots (as file URIs);
 * folders dropped here join the sample library path, a region dropped here
 * becomes a file of the clip library. The dropdown also edits the sample
 * library path ("Edit..."), lists or keeps another folder ("Other...") and
 * opens the library downloader ("Download...", which only fetches data into
 * the clip library). A folder shows the name its ".daw-meta.xml" gives it,
 * or its own.
 *
 * Below the list a clip is auditioned through the session's auditioner:
 * play and stop, its volume, a slider that shows and seeks its position,
 * "Auto-play" (the clip under the cursor plays at once), and for a MIDI
 * file what it holds and the instrument it is heard through. Auditioned
 * clips are listed in a second colour. */

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/label.h>
#include <gtkmm/scale.h>
#include <gtkmm/table.h>
#include <gtkmm/treestore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>

#include "zelt/signals.h"

#include "widgets/velmor_button.h"
#include "widgets/velmor_ctrl_base.h"
#include "widgets/velmor_dropdown.h"

#include "velmor/session/session_handle.h"
#include "velmor/util/types.h"

#include "plugins/selector/instrument_selector.h"
#include "plugins/windows/plugin_ui.h"

namespace VELMOR {
class Region;
}

// Held by the cue page's sidebar or the editor's side pane; GUI thread, but for the folder listing,
// which runs in its worker and hands its rows over through the GUI loop. A
// folder chosen while another is still being read drops that listing.
class TriggerClipPicker : public Gtk::VBox, public VELMOR::SessionHandlePtr
{
public:
	TriggerClipPicker ();
	~TriggerClipPicker () override;

	void set_session (VELMOR::Session*) override;

	/* The dropdown's folders again (the tree keeps its listing). */
	void refill ();
	/* Lists a folder at the top of the tree. */
	void list_folder (std::string const& dir);
	/* A clip was written into the clip library (by this picker when
	 * `source` is it): its folder is listed. */
	void clip_added (std::string const& path, void* source);
	/* the folder of the latest listing (also of a folder opened in the tree) */
	std::string const& folder () const { return _current_path; }
	/* the clip files listed at the top of the tree, in order */
	std::vector<std::string> listed_files () const;
	/* the user's clip folders in the value of "sample-lib-path" */
	static std::vector<std::string> split_library_path (std::string const&);
	/* the names of the top rows ("..", folders, then files) */
	std::vector<std::string> listed_names () const;
	/* whether a folder is still being listed (the one at the top of the
	 * tree, or one opened in it) */
	bool listing () const { return !_listings.empty (); }
	/* the line under the tree that says how far the top folder's listing is */
	Gtk::Label& listing_label () { return _listing_label; }
	Gtk::TreeView& view () { return _view; }
	Glib::RefPtr<Gtk::TreeStore> model () const { return _model; }
	VelmorWidgets::VelmorDropdown& folder_dropdown () { return _folder_dropdown; }
	/* the dropdown's folders none of which lies within another: their
	 * listings have no ".." */
	std::set<std::string> const& root_paths () const { return _root_paths; }
	Gtk::FileChooserDialog& folder_chooser () { return _folder_chooser; }
	VelmorWidgets::VelmorButton& open_library_button () { return _open_library_button; }
	VelmorWidgets::VelmorButton& refresh_button () { return _refresh_button; }

	/* ---- the folders kept: the engine's "sample-lib-path" */
	/* "Edit Sample Library Path": the list edited in a dialog */
	void edit_path ();
	/* "Other...": a folder chosen; Add keeps it in the list and lists it,
	 * Open only lists it */
	void open_dir ();
	void open_downloader ();
	/* folders kept (those not kept yet are added): false when one could
	 * not be (a ':' in its path, which separates the list's folders) */
	bool keep_folders (std::vector<std::string> const&);
	static std::vector<std::string> sample_lib_folders ();
	/* local paths dropped on the picker: its folders kept (files are not
	 * folders of clips), the last listed; false when none was a folder */
	bool folders_dropped (std::vector<std::string> const&);
	/* a region of the session as a new file of the clip library, then
	 * listed there; false when it could not be written */
	bool add_region_to_library (std::shared_ptr<VELMOR::Region>);
	/* whether `inner` lies within `outer` (as plain paths) */
	static bool path_is_inside (std::string const& outer, std::string const& inner);

	/* The name a folder shows: from its ".daw-meta.xml" (read as plain XML,
	 * no network, no entities, at most a small size), else its base name. */
	static std::string folder_display_name (std::string const& dir);
	/* The biggest ".daw-meta.xml" read. */
	static const size_t max_meta_size = 64 * 1024;

	/* ---- audition */
	/* Plays a clip file on its own through the session's auditioner (a
	 * running audition ends first); nothing when it cannot be read. */
	void audition (std::string const& path);
	/* the first selected clip, marked as auditioned */
	void audition_selected ();
	void stop_audition ();
	/* the region a clip file is auditioned as (null when it cannot be read) */
	std::shared_ptr<VELMOR::Region> audition_region_for (std::string const& path);
	/* whether the listed clip was auditioned */
	bool auditioned (std::string const& path) const;
	/* the instrument MIDI clips are heard through, also for MIDI files
	 * dropped on the cue page */
	InstrumentSelector& instrument_selector () { return _instrument_selector; }
	/* the instrument's window ("Audition Synth"), sensitive once a MIDI
	 * clip was heard through a plug-in; while the window shows, the
	 * instrument runs at the frame rate, so that it stays live */
	VelmorWidgets::VelmorButton& plugin_ui_button () { return _plugin_ui_button; }
	PluginUIWindow* plugin_window () const { return _plugin_window.get (); }
	void audition_show_plugin_ui ();
	VelmorWidgets::VelmorButton& play_button () { return _play_button; }
	VelmorWidgets::VelmorButton& stop_button () { return _stop_button; }
	Gtk::HScale& seek_slider () { return _seek_slider; }
	Gtk::CheckButton& autoplay_check () { return _autoplay_check; }
	Gtk::Table& midi_table () { return _midi_table; }
	Gtk::Label& midi_format_label () { return _midi_format_label; }
	Gtk::Label& midi_notes_label () { return _midi_notes_label; }
	/* a release on the slider after it was dragged there: seeks */
	void seek_to_slider ();

private:
	// A file or folder per row: its name and path, whether a folder was
	// read, whether it is a clip, its colour and whether it is being
	// auditioned.
	struct Columns : public Gtk::TreeModel::ColumnRecord {
		Columns () { add (name); add (path); add (listed); add (file); add (color); add (auditioned); }
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::string> path;
		/* a folder's rows were read into its children */
		Gtk::TreeModelColumn<bool> listed;
		/* a clip file */
		Gtk::TreeModelColumn<bool> file;
		Gtk::TreeModelColumn<Gdk::Color> color;
		Gtk::TreeModelColumn<bool> auditioned;
	};
	Columns _columns;
	VelmorWidgets::VelmorDropdown _folder_dropdown;
	Gtk::FileChooserDialog _folder_chooser;
	VelmorWidgets::VelmorButton _open_library_button;
	VelmorWidgets::VelmorButton _refresh_button;
	Glib::RefPtr<Gtk::TreeStore> _model;
	Gtk::TreeView _view;
	Gtk::ScrolledWindow _scroller;
	std::string _current_path;
	std::string _clip_library_dir;
	bool _listing = false;
	std::set<std::string> _root_paths;
	ZELT::ScopedConnection _config_connection;
	ZELT::ScopedConnection _clip_added_connection;

	bool maybe_add_dir (std::string const&);
	/* the dropdown shows the listed folder's name */
	void show_folder_name ();
	void list_first_folder ();
	/* a folder's rows at the top of the tree, or below `parent`: the
	 * folder is read in a worker thread, the rows come in fill_rows */
	void list_dir (std::string const& dir, Gtk::TreeModel::iterator const* parent = nullptr);
	/* one folder being listed (its worker's results, how many rows are in) */
	struct Listing;
	std::vector<std::shared_ptr<Listing>> _listings;
	Gtk::Label _listing_label;
	sigc::connection _fill_connection;
	static gboolean listing_read_idle (gpointer);
	void listing_read (std::shared_ptr<Listing> const&);
	/* rows of the listings read, for a few milliseconds; whether more are to come */
	bool fill_rows ();
	/* the listings no longer wanted: all of them, or the one below a row */
	void drop_listings (Gtk::TreeModel::Path const* below = nullptr);
	void end_listing (std::shared_ptr<Listing> const&);
	void show_listing_progress ();
	void add_row (GtkTreeIter* parent, std::string const& name, std::string const& path, bool file, GtkTreeIter* made = nullptr);
	bool test_expand (Gtk::TreeModel::iterator const&, Gtk::TreeModel::Path const&);
	void row_collapsed (Gtk::TreeModel::iterator const&, Gtk::TreeModel::Path const&);
	void open_library ();
	void refresh_library ();
	void config_parameter_changed (std::string const&);
	void drag_data_get (Glib::RefPtr<Gdk::DragContext> const&, Gtk::SelectionData&, guint, guint);
	void drag_begin (Glib::RefPtr<Gdk::DragContext> const&);
	void drag_end (Glib::RefPtr<Gdk::DragContext> const&);
	bool drag_motion (Glib::RefPtr<Gdk::DragContext> const&, int x, int y, guint time);
	void drag_data_received (Glib::RefPtr<Gdk::DragContext> const&, int x, int y, Gtk::SelectionData const&, guint info, guint time);

	VelmorWidgets::VelmorButton _play_button;
	VelmorWidgets::VelmorButton _stop_button;
	VelmorWidgets::VelmorKnob _volume_knob;
	Gtk::HScale _seek_slider;
	Gtk::CheckButton _autoplay_check;
	Gtk::Table _audition_table;
	Gtk::Table _midi_table;
	Gtk::Label _midi_format_label;
	Gtk::Label _midi_notes_label;
	InstrumentSelector _instrument_selector;
	VelmorWidgets::VelmorButton _plugin_ui_button;
	std::unique_ptr<PluginUIWindow> _plugin_window;
	ZELT::ScopedConnectionList _processor_connections;
	sigc::connection _idle_connection;
	Gdk::Color _fg_color;
	Gdk::Color _fg_audition;
	bool _seeking = false;
	ZELT::ScopedConnectionList _auditioner_connections;
	sigc::connection _option_connection;
	sigc::connection _colors_connection;
	/* the dropdown filled once more when the main loop is next idle */
	sigc::connection _refill_connection;

	void row_selected ();
	void cursor_changed ();
	void row_activated (Gtk::TreeModel::Path const&, Gtk::TreeViewColumn*);
	void autoplay_toggled ();
	void auditioner_combo_changed ();
	void audition_active (bool);
	void audition_processors_changed ();
	bool audition_processor_viz (bool);
	void audition_processor_idle ();
	void audition_processor_going_away ();
	void audition_progress (VELMOR::samplecnt_t pos, VELMOR::samplecnt_t len);
	bool is_clip (Gtk::TreeModel::Row const&) const;
	void mark_auditioned (Gtk::TreeModel::Row const&);
	/* every row in the normal colour, or only the marked ones */
	void reset_audition_marks (bool all);
	void on_theme_changed ();
	void ui_parameter_changed (std::string const&);
};

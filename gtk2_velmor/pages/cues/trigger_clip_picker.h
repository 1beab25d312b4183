#pragma once

/* The sidebar's "Clips" page: the clip library and the user's clip
 * folders, and the sound and MIDI files of the chosen one, which are
 * dragged from here onto cue slots (as file URIs). A folder shows the name
 * its ".daw-meta.xml" gives it, or its own.
 *
 * Below the list a clip is auditioned through the session's auditioner:
 * play and stop, its volume, a slider that shows and seeks its position,
 * "Auto-play" (the clip under the cursor plays at once), and for a MIDI
 * file what it holds and the instrument it is heard through. Auditioned
 * clips are listed in a second colour. */

#include <memory>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/scale.h>
#include <gtkmm/table.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>

#include "zelt/signals.h"

#include "widgets/velmor_button.h"
#include "widgets/velmor_ctrl_base.h"

#include "velmor/session/session_handle.h"
#include "velmor/util/types.h"

#include "plugins/selector/instrument_selector.h"
#include "plugins/windows/plugin_ui.h"

namespace VELMOR {
class Region;
}

class TriggerClipPicker : public Gtk::VBox, public VELMOR::SessionHandlePtr
{
public:
	TriggerClipPicker ();
	~TriggerClipPicker () override;

	void set_session (VELMOR::Session*) override;

	/* Lists the folders again, and the files of the chosen one. */
	void refill ();
	/* The folder whose files are listed. */
	void list_folder (std::string const& dir);
	std::string const& folder () const { return _folder; }
	/* the files listed, in order */
	std::vector<std::string> listed_files () const;
	/* the folders the folder chooser offers, in its order */
	std::vector<std::string> const& folder_paths () const { return _folder_paths; }
	/* the user's clip folders in the value of "sample-lib-path" */
	static std::vector<std::string> split_library_path (std::string const&);
	Gtk::TreeView& view () { return _view; }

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
	struct Columns : public Gtk::TreeModel::ColumnRecord {
		Columns () { add (name); add (path); add (color); add (auditioned); }
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::string> path;
		Gtk::TreeModelColumn<Gdk::Color> color;
		Gtk::TreeModelColumn<bool> auditioned;
	};
	Columns _columns;
	Gtk::ComboBoxText _folders;
	std::vector<std::string> _folder_paths;
	Glib::RefPtr<Gtk::ListStore> _model;
	Gtk::TreeView _view;
	Gtk::ScrolledWindow _scroller;
	std::string _folder;
	bool _filling = false;

	void folder_chosen ();
	void drag_data_get (Glib::RefPtr<Gdk::DragContext> const&, Gtk::SelectionData&, guint, guint);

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

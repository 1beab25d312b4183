/*
 * Browses clip folders in a tree, plays the chosen clip through the session's auditioner, gives
 * clips out as file URIs and takes in dropped regions and folders. The dropdown, rebuilt by
 * refill, leads to list_folder; list_dir starts a worker thread for the folder, an idle callback
 * brings the result to listing_read, and fill_rows adds the rows in short turns. Opening a row
 * lists its folder the same way and closing it discards those rows. Nothing is heard until
 * set_session has supplied a session, and the widgets and pending listings are handled on the GUI
 * thread.
 */
#include <algorithm>
#include <thread>
#include <sys/stat.h>

#include <glibmm/fileutils.h>
#include <glibmm/convert.h>
#include <glibmm/miscutils.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cerrno>
#include <cstring>

#include <gtkmm/cellrenderertext.h>
#include <gtkmm/stock.h>

#include "zelt/compose.h"
#include "zelt/failed_constructor.h"
#include "zelt/transmitter.h"

#include "noktal/smf.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/control/controls.h"
#include "velmor/media/audiofilesource.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/clip_library.h"
#include "velmor/media/auditioner.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/smf_source.h"
#include "velmor/media/source_factory.h"
#include "velmor/util/velmor.h"
#include "velmor/media/src_file_source.h"
#include "velmor/session/directory_names.h"
#include "velmor/session/session.h"
#include "velmor/util/filesystem_paths.h"
#include "velmor/util/utils.h"

#include "zelt/file_utils.h"
#include "zelt/openuri.h"

#include "zedor2ezu/utils.h"

#include "widgets/dialogs.h"
#include "widgets/misc_widgets.h"
#include "widgets/velmor_icon.h"

#include "program/actions.h"
#include "app/ui/velmor_ui.h"
#include "event_loop/gui_loop.h"
#include "event_loop/timers.h"
#include "audition/audition_region.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "utils/loop_libraries.h"
#include "utils/utils.h"

using ZELT::string_compose;
#include "text/natural_compare.h"
#include "pages/cues/trigger_clip_picker.h"

using namespace VELMOR;

// The order of the last steps counts: refill has to put the folders into the dropdown before
// list_first_folder can activate its first item. There is no session yet, so the play, stop and
// seek controls start insensitive; row_selected, audition_active and audition_progress enable them
// later.
TriggerClipPicker::TriggerClipPicker ()
	: _folder_chooser (_("Select clip folder"), Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER)
	, _model (Gtk::TreeStore::create (_columns))
	, _seek_slider (0, 1000, 1)
	, _autoplay_check (_("Auto-play"))
	, _audition_table (1, 1, false)
	, _midi_table (1, 1, false)
	, _instrument_selector (InstrumentSelector::ListForAuditioner)
{
	set_spacing (2);
	set_name ("TriggerClipPicker");
	_view.set_model (_model);
	Gtk::CellRendererText* cell = Gtk::manage (new Gtk::CellRendererText);
	Gtk::TreeViewColumn* col = Gtk::manage (new Gtk::TreeViewColumn (_("File Name"), *cell));
	col->add_attribute (cell->property_text (), _columns.name);
	col->add_attribute (cell->property_foreground_gdk (), _columns.color);
	_view.append_column (*col);
	_view.set_headers_visible (false);
	_view.set_tooltip_column (1);
	_view.get_selection ()->set_mode (Gtk::SELECTION_MULTIPLE);
	_scroller.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
	_scroller.set_border_width (4);
	_scroller.add (_view);
	_scroller.set_size_request (180, -1);

	/* the audition controls */
	_play_button.set_name ("generic button");
	_play_button.set_icon (VelmorWidgets::VelmorIcon::TransportPlay);
	_stop_button.set_name ("generic button");
	_stop_button.set_icon (VelmorWidgets::VelmorIcon::TransportStop);
	_volume_knob.set_name ("monitor section knob");
	// The knob grows with the GUI scale but never falls below 24 pixels: a scale of 1.5 gives 36,
	// while 0.75 would give 18 and is raised to 24.
	const int w = std::max (24, (int) std::lround (24 * UIConfiguration::instance ().get_ui_scale ()));
	_volume_knob.set_size_request (w, w);
	VelmorWidgets::set_tooltip (_play_button, _("Audition selected clip"));
	VelmorWidgets::set_tooltip (_stop_button, _("Stop the audition"));
	VelmorWidgets::set_tooltip (_volume_knob, _("Audition Volume"));
	VelmorWidgets::set_tooltip (_instrument_selector, _("Select the Synth used for auditioning"));
	_play_button.set_sensitive (false);
	_stop_button.set_sensitive (false);
	_play_button.signal_clicked.connect (sigc::mem_fun (*this, &TriggerClipPicker::audition_selected));
	_stop_button.signal_clicked.connect (sigc::mem_fun (*this, &TriggerClipPicker::stop_audition));
	_autoplay_check.set_active (UIConfiguration::instance ().get_autoplay_clips ());
	_autoplay_check.set_can_focus (false);
	_autoplay_check.signal_toggled ().connect (sigc::mem_fun (*this, &TriggerClipPicker::autoplay_toggled));
	_seek_slider.set_draw_value (false);
	_seek_slider.set_sensitive (false);
	_seek_slider.add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	// Both handlers run before the slider's own and return false, so the slider still moves as
	// usual. From press to release _seeking makes audition_progress leave the thumb alone.
	_seek_slider.signal_button_press_event ().connect ([this] (GdkEventButton*) { _seeking = true; return false; }, false);
	_seek_slider.signal_button_release_event ().connect ([this] (GdkEventButton*) { seek_to_slider (); return false; }, false);
	auditioner_combo_changed ();
	_instrument_selector.signal_changed ().connect (sigc::mem_fun (*this, &TriggerClipPicker::auditioner_combo_changed));
	_plugin_ui_button.set_name ("generic button");
	_plugin_ui_button.set_icon (VelmorWidgets::VelmorIcon::PluginGui);
	VelmorWidgets::set_tooltip (_plugin_ui_button, _("Show the GUI for the Auditioner Synth"));
	_plugin_ui_button.signal_clicked.connect (sigc::mem_fun (*this, &TriggerClipPicker::audition_show_plugin_ui));
	_plugin_ui_button.set_sensitive (false);

	const Gtk::AttachOptions fill = Gtk::EXPAND | Gtk::FILL, shrink = Gtk::SHRINK;
	for (Gtk::Table* t : { &_midi_table, &_audition_table }) {
		t->set_border_width (4);
		t->set_spacings (4);
	}
	_midi_format_label.set_alignment (0.0, 0.5);
	_midi_notes_label.set_alignment (0.0, 0.5);
	_midi_table.attach (_midi_format_label, 0, 1, 0, 1, fill, shrink);
	_midi_table.attach (_midi_notes_label, 0, 1, 1, 2, fill, shrink);
	_midi_table.attach (_instrument_selector, 0, 3, 2, 3, fill, shrink);
	_midi_table.attach (_plugin_ui_button, 3, 4, 2, 3, shrink, shrink);
	_audition_table.attach (_play_button, 0, 1, 0, 1, shrink, shrink);
	_audition_table.attach (_stop_button, 1, 2, 0, 1, shrink, shrink);
	_audition_table.attach (_volume_knob, 2, 3, 0, 1, shrink, shrink);
	_audition_table.attach (_autoplay_check, 3, 4, 0, 1, fill, shrink);
	_audition_table.attach (_seek_slider, 0, 5, 1, 2, fill, shrink);
	_audition_table.attach (_midi_table, 0, 5, 2, 3, fill, shrink);

	/* the folders: the loop libraries where the system has them, then the
	 * home folder and the mounted volumes */
	VELMOR_UI_UTILS::add_loop_library_shortcuts (_folder_chooser);
	Zedor2ezu::add_volume_shortcuts (_folder_chooser);
	_folder_chooser.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	// The two positive answers differ: ACCEPT keeps the folder in the sample library path and
	// lists it, OK only lists it. open_dir tells them apart by these response values.
	_folder_chooser.add_button (Gtk::Stock::ADD, Gtk::RESPONSE_ACCEPT);
	_folder_chooser.add_button (Gtk::Stock::OPEN, Gtk::RESPONSE_OK);
	VelmorWidgets::set_tooltip (_folder_dropdown, _("Click to select a clip folder and edit your available clip folders"));
	_open_library_button.set_name ("generic button");
	_open_library_button.set_icon (VelmorWidgets::VelmorIcon::Folder);
	VelmorWidgets::set_tooltip (_open_library_button, _("Open clip library folder"));
	_open_library_button.signal_clicked.connect (sigc::mem_fun (*this, &TriggerClipPicker::open_library));
	// Left out of show_all because list_dir decides on its visibility: it shows only while the
	// clip library itself is the current folder.
	_open_library_button.set_no_show_all (true);
	_refresh_button.set_name ("generic button");
	_refresh_button.set_icon (VelmorWidgets::VelmorIcon::TransportLoop);
	VelmorWidgets::set_tooltip (_refresh_button, _("Refresh clip list"));
	_refresh_button.signal_clicked.connect (sigc::mem_fun (*this, &TriggerClipPicker::refresh_library));
	Gtk::Table* folder_table = Gtk::manage (new Gtk::Table (1, 3, false));
	folder_table->set_border_width (4);
	folder_table->set_spacings (4);
	folder_table->attach (_folder_dropdown, 0, 1, 0, 1, fill, shrink);
	folder_table->attach (_open_library_button, 1, 2, 0, 1, shrink, shrink);
	folder_table->attach (_refresh_button, 2, 3, 0, 1, shrink, shrink);
	_clip_library_dir = clip_library_dir (false);

	pack_start (*folder_table, false, false);
	pack_start (_scroller, true, true);
	/* shown while a folder is listed */
	_listing_label.set_alignment (0.0, 0.5);
	_listing_label.set_padding (4, 0);
	_listing_label.set_ellipsize (Pango::ELLIPSIZE_END);
	_listing_label.set_no_show_all (true);
	pack_start (_listing_label, false, false);
	pack_start (_audition_table, false, false);
	_view.signal_test_expand_row ().connect (sigc::mem_fun (*this, &TriggerClipPicker::test_expand));
	_view.signal_row_collapsed ().connect (sigc::mem_fun (*this, &TriggerClipPicker::row_collapsed));
	// Config may be null here, as it may in sample_lib_folders, keep_folders and edit_path; the
	// picker then works without kept folders.
	if (Config) {
		Config->ParameterChanged.connect (_config_connection, ZELT::invalidator (*this), [this] (std::string const& k) { config_parameter_changed (k); },
		                                  gui_loop ());
	}
	/* a clip written into the library, from here or from elsewhere */
	LibraryClipAdded.connect (_clip_added_connection, ZELT::invalidator (*this), [this] (std::string path, void* source) { clip_added (path, source); },
	                          gui_loop ());

	_view.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &TriggerClipPicker::row_selected));
	_view.signal_row_activated ().connect (sigc::mem_fun (*this, &TriggerClipPicker::row_activated));
	_view.signal_cursor_changed ().connect (sigc::mem_fun (*this, &TriggerClipPicker::cursor_changed));
	_view.signal_realize ().connect (sigc::mem_fun (*this, &TriggerClipPicker::on_theme_changed));
	_view.ensure_style ();
	on_theme_changed ();
	_option_connection = UIConfiguration::instance ().ParameterChanged.connect (sigc::mem_fun (*this, &TriggerClipPicker::ui_parameter_changed));
	/* a new theme: the rows take its text colours, heard ones too */
	_colors_connection = UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &TriggerClipPicker::on_theme_changed));

	/* clips are dragged onto slots as file URIs */
	std::vector<Gtk::TargetEntry> targets;
	targets.push_back (Gtk::TargetEntry ("text/uri-list"));
	/* (with any button and modifier: the tree has no other use for them) */
	_view.drag_source_set (targets, Gdk::ModifierType (Gdk::MODIFIER_MASK), Gdk::ACTION_COPY);
	_view.signal_drag_data_get ().connect (sigc::mem_fun (*this, &TriggerClipPicker::drag_data_get));
	_view.signal_drag_end ().connect (sigc::mem_fun (*this, &TriggerClipPicker::drag_end));
	/* after the view's own, so that the row's picture is the icon */
	_view.signal_drag_begin ().connect (sigc::mem_fun (*this, &TriggerClipPicker::drag_begin), true);
	/* regions (of this program only) and folders come in */
	std::vector<Gtk::TargetEntry> in;
	in.push_back (Gtk::TargetEntry ("x-velmor/region.zeltid", Gtk::TARGET_SAME_APP));
	in.push_back (Gtk::TargetEntry ("text/uri-list"));
	_view.drag_dest_set (in, Gtk::DEST_DEFAULT_ALL, Gdk::ACTION_COPY | Gdk::ACTION_LINK);
	_view.signal_drag_motion ().connect (sigc::mem_fun (*this, &TriggerClipPicker::drag_motion), false);
	_view.signal_drag_data_received ().connect (sigc::mem_fun (*this, &TriggerClipPicker::drag_data_received));
	show_all ();
	_midi_table.hide ();
	/* shown for a MIDI file only, also when a window shows all it holds */
	_midi_table.set_no_show_all (true);
	refill ();
	/* the chooser learns its shortcut folders a moment later: fill again then */
	_refill_connection = Glib::signal_idle ().connect ([this] () { refill (); return false; });
	list_first_folder ();
}

void
TriggerClipPicker::list_first_folder ()
{
	/* the dropdown's first item: the first folder found (the data folders'
	 * media folders come first, the clip library last); when none was
	 * found before the kept folders it is their separator, which lists
	 * nothing */
	Gtk::Menu_Helpers::MenuList& items = _folder_dropdown.menu ().items ();
	if (!items.empty ()) {
		items.front ().activate ();
	}
}

TriggerClipPicker::~TriggerClipPicker ()
{
	/* workers still reading hand their folders to nobody */
	drop_listings ();
	// UIConfiguration is a single instance that lives on after the picker, and the timer and idle
	// slots hold a pointer to it, so each of these connections is cut by hand.
	_option_connection.disconnect ();
	_colors_connection.disconnect ();
	_idle_connection.disconnect ();
	_refill_connection.disconnect ();
	_processor_connections.drop_connections ();
	_auditioner_connections.drop_connections ();
}

void
TriggerClipPicker::set_session (Session* s)
{
	// The base class takes the session first, since the code below reads _session. The old
	// auditioner's connections are dropped before new ones are made, so that signals of a former
	// session no longer move these controls.
	SessionHandlePtr::set_session (s);
	_play_button.set_sensitive (false);
	_stop_button.set_sensitive (false);
	_midi_table.hide ();
	_auditioner_connections.drop_connections ();
	_processor_connections.drop_connections ();
	// The window shows the former session's synth, so it cannot stay. Its update timer stops
	// before the window goes.
	if (_plugin_window) {
		_idle_connection.disconnect ();
		_plugin_window.reset ();
	}
	std::shared_ptr<Auditioner> a = _session ? _session->the_auditioner () : std::shared_ptr<Auditioner> ();
	if (a) {
		a->SynthChanged.connect (_auditioner_connections, ZELT::invalidator (*this), [this] () { audition_processors_changed (); }, gui_loop ());
		_session->AuditionActive.connect (_auditioner_connections, ZELT::invalidator (*this), [this] (bool yn) { audition_active (yn); }, gui_loop ());
		a->AuditionProgress.connect (_auditioner_connections, ZELT::invalidator (*this), [this] (samplecnt_t p, samplecnt_t l) { audition_progress (p, l); },
		                             gui_loop ());
		_volume_knob.set_controllable (a->gain_control ());
	} else {
		_seek_slider.set_sensitive (false);
		_volume_knob.set_controllable (std::shared_ptr<ZELT::Controllable> ());
	}
	audition_processors_changed ();
	refill ();
}

/* ---- the instrument's window */

void
TriggerClipPicker::audition_processors_changed ()
{
	// A session that is being deleted counts as one without an auditioner, so the button goes
	// insensitive and nothing more is asked of the session.
	std::shared_ptr<Auditioner> a = _session && !_session->deletion_in_progress () ? _session->the_auditioner () : std::shared_ptr<Auditioner> ();
	if (!a) {
		_plugin_ui_button.set_sensitive (false);
		VelmorWidgets::set_tooltip (_plugin_ui_button, _("You must first play one midi file to show the plugin's GUI"));
		return;
	}
	if (a->synth_insert ()) {
		_plugin_ui_button.set_sensitive (true);
		VelmorWidgets::set_tooltip (_plugin_ui_button, _("Show the selected audition-instrument's GUI"));
	}
}

void
TriggerClipPicker::audition_show_plugin_ui ()
{
	std::shared_ptr<Auditioner> a = _session ? _session->the_auditioner () : std::shared_ptr<Auditioner> ();
	// The window is made once and then reused: a second click skips this block and only brings the
	// existing window to the front.
	if (!_plugin_window && a) {
		if (std::shared_ptr<VELMOR::PluginInsert> pi = a->synth_insert ()) {
			_plugin_window.reset (new PluginUIWindow (pi, false, true));
			_plugin_window->set_session (_session);
			_plugin_window->show_all ();
			_plugin_window->set_title (_("Audition Synth"));
			// The window must go before the plugin it shows, so the plugin's farewell signal
			// closes it. This connection sits in its own list, which can be dropped without
			// touching the auditioner's signals.
			pi->DropReferences.connect (_processor_connections, ZELT::invalidator (*this), [this] () { audition_processor_going_away (); }, gui_loop ());
			_plugin_window->signal_map_event ().connect ([this] (GdkEventAny*) { return audition_processor_viz (true); });
			_plugin_window->signal_unmap_event ().connect ([this] (GdkEventAny*) { return audition_processor_viz (false); });
			// show_all may have mapped the window before the map handler was connected, in which
			// case the update timer has to be started by hand.
			if (_plugin_window->get_mapped ()) {
				audition_processor_viz (true);
			}
		}
	}
	if (_plugin_window) {
		_plugin_window->present ();
	}
}

bool
TriggerClipPicker::audition_processor_viz (bool shown)
{
	// Cutting the timer first means that two calls with true in a row, such as the direct one and
	// a map event, still leave a single timer. The returned false lets the event go on to other
	// handlers.
	_idle_connection.disconnect ();
	if (shown) {
		_idle_connection = Timers::fps_connect (sigc::mem_fun (*this, &TriggerClipPicker::audition_processor_idle));
	}
	return false;
}

void
TriggerClipPicker::audition_processor_idle ()
{
	if (!_session || _session->deletion_in_progress ()) {
		return;
	}
	std::shared_ptr<Auditioner> a = _session->the_auditioner ();
	if (!a) {
		return;
	}
	VELMOR_UI* ui = VELMOR_UI::theVelmorUI;
	if (ui) {
		// The synth update runs between taking and giving back the process buffers. Both calls
		// depend on the same ui pointer, so they stay paired; an early return added between them
		// would leave the buffers taken.
		ui->get_process_buffers ();
	}
	a->idle_synth_update ();
	if (ui) {
		ui->drop_process_buffers ();
	}
}

void
TriggerClipPicker::audition_processor_going_away ()
{
	if (_plugin_window) {
		// Same order as in set_session: timer, connections, then the window. The button can build
		// a new window afterwards, because _plugin_window is null again.
		_idle_connection.disconnect ();
		_processor_connections.drop_connections ();
		_plugin_window.reset ();
	}
}

/* ---- audition */

bool
TriggerClipPicker::is_clip (Gtk::TreeModel::Row const& row) const
{
	/* (a clip's row, even when its file went since it was listed: the
	 * audition says so, and the row is marked as heard) */
	const std::string path = row[_columns.path];
	return row[_columns.file] && !path.empty ();
}

void
TriggerClipPicker::row_selected ()
{
	if (!_session) {
		return;
	}
	// With auto-play on, cursor_changed does the cancelling and playing, so this handler only
	// looks after the play button and the MIDI details.
	const bool autoplay = _autoplay_check.get_active ();
	if (!autoplay) {
		/* a new choice silences the clip before */
		_session->cancel_audition ();
	}
	std::vector<Gtk::TreeModel::Path> rows = _view.get_selection ()->get_selected_rows ();
	if (rows.empty ()) {
		_play_button.set_sensitive (false);
		_midi_table.hide ();
		return;
	}
	// Several rows may be selected for dragging, but the controls and the MIDI details follow the
	// first of them alone.
	Gtk::TreeModel::Row row = *_model->get_iter (rows.front ());
	_play_button.set_sensitive (is_clip (row) && !autoplay);
	const std::string path = row[_columns.path];
	if (!SMFSource::valid_midi_file (path)) {
		_midi_table.hide ();
		return;
	}
	Noktal::SMF smf;
	if (smf.open (path, 1, true) != 0) {
		ZELT::error << string_compose (_("Could not read file: %1 (%2)."), path, smf.last_error ()) << ZELT::endmsg;
		return;
	}
	if (smf.is_type0 ()) {
		_midi_format_label.set_text ("MIDI Type 0");
	} else {
		_midi_format_label.set_text (string_compose (_("%1 (%2 Tracks, only the first track will be used)"),
		                                             smf.smf_format () == 2 ? "MIDI Type 2" : "MIDI Type 1", smf.num_tracks ()));
	}
	_midi_notes_label.set_text (string_compose (_("%1 notes on channel: %2%3 "), smf.n_note_on_events (),
	                                            VELMOR_UI_UTILS::midi_channels_as_string (smf.used_channels ()),
	                                            smf.has_pgm_change () ? _(", with pgms") : ""));
	_midi_table.show ();
}

void
TriggerClipPicker::cursor_changed ()
{
	if (!_session || !_autoplay_check.get_active ()) {
		return;
	}
	// audition cancels too, but it is not reached when the cursor lands on a folder. Cancelling
	// here makes moving onto any row end the previous clip.
	_session->cancel_audition ();
	Gtk::TreeModel::Path path;
	Gtk::TreeViewColumn* col = nullptr;
	_view.get_cursor (path, col);
	if (path.empty ()) {
		return;
	}
	Gtk::TreeModel::iterator it = _model->get_iter (path);
	if (it && is_clip (*it)) {
		mark_auditioned (*it);
		audition ((*it)[_columns.path]);
	}
}

void
TriggerClipPicker::row_activated (Gtk::TreeModel::Path const& path, Gtk::TreeViewColumn*)
{
	Gtk::TreeModel::iterator it = _model->get_iter (path);
	if (!it) {
		return;
	}
	// File rows end here whether or not they can be played, so a file's path never reaches
	// list_folder.
	if ((*it)[_columns.file]) {
		if (is_clip (*it)) {
			mark_auditioned (*it);
			audition ((*it)[_columns.path]);
		}
		return;
	}
	/* a folder, or "..": listed in its place */
	const std::string dir = (*it)[_columns.path];
	if (!dir.empty ()) {
		list_folder (dir);
	}
}

void
TriggerClipPicker::audition_selected ()
{
	std::vector<Gtk::TreeModel::Path> rows = _view.get_selection ()->get_selected_rows ();
	if (rows.empty ()) {
		return;
	}
	Gtk::TreeModel::Row row = *_model->get_iter (rows.front ());
	mark_auditioned (row);
	audition (row[_columns.path]);
}

void
TriggerClipPicker::stop_audition ()
{
	if (_session) {
		_session->cancel_audition ();
	}
}

std::shared_ptr<Region>
TriggerClipPicker::audition_region_for (std::string const& path)
{
	if (!_session) {
		return std::shared_ptr<Region> ();
	}
	return audition_region_for_file (*_session, path);
}

void
TriggerClipPicker::audition (std::string const& path)
{
	if (!_session) {
		return;
	}
	// The running audition ends before the region is looked up, so a file that yields no region
	// leaves silence, not the clip before it.
	_session->cancel_audition ();
	std::shared_ptr<Region> r = audition_region_for (path);
	if (!r) {
		return;
	}
	// The region is moved to the start in its own kind of time: beats for MIDI, samples for
	// everything else.
	r->set_position (r->data_type () == DataType::MIDI ? Temporal::timepos_t (Temporal::Beats ()) : Temporal::timepos_t ((samplepos_t) 0));
	_session->audition_region (r);
}

void
TriggerClipPicker::audition_active (bool yn)
{
	if (yn) {
		_play_button.set_sensitive (false);
		_stop_button.set_sensitive (true);
		_seek_slider.set_sensitive (true);
		return;
	}
	// The end of an audition gives the play button back only when auto-play is off and something
	// is selected. The slider returns to zero, and a seek still in progress is forgotten.
	_play_button.set_sensitive (!_autoplay_check.get_active () && !_view.get_selection ()->get_selected_rows ().empty ());
	_stop_button.set_sensitive (false);
	_seek_slider.set_sensitive (false);
	_seek_slider.set_value (0);
	_seeking = false;
}

void
TriggerClipPicker::audition_progress (samplecnt_t pos, samplecnt_t len)
{
	// While the user holds the slider, progress reports would pull the thumb from under the
	// pointer, so they are dropped. The length test also keeps the division below from dividing by
	// zero.
	if (_seeking || len <= 0) {
		/* (a length of nothing has no position to show) */
		return;
	}
	// The slider runs from 0 to 1000: sample 2400 of 9600 puts it at 250.
	_seek_slider.set_value (1000.0 * (double) pos / (double) len);
	_seek_slider.set_sensitive (true);
}

void
TriggerClipPicker::seek_to_slider ()
{
	_seeking = false;
	if (_session && _session->the_auditioner ()) {
		// The slider counts in thousandths and the auditioner takes percent, so 250 becomes 25.
		_session->the_auditioner ()->seek_to_percent ((float) (_seek_slider.get_value () / 10.0));
	}
	// Stays insensitive until the next progress report enables it again, so a second seek waits
	// for the auditioner to report a position.
	_seek_slider.set_sensitive (false);
}

void
TriggerClipPicker::autoplay_toggled ()
{
	// Storing the option may come back through ui_parameter_changed, which finds the check button
	// already in that state and stops there. row_selected then refreshes the play button for the
	// new mode.
	UIConfiguration::instance ().set_autoplay_clips (_autoplay_check.get_active ());
	row_selected ();
}

void
TriggerClipPicker::auditioner_combo_changed ()
{
	if (_session && _session->the_auditioner ()) {
		_session->the_auditioner ()->set_audition_synth_info (_instrument_selector.selected_instrument ());
	}
}

void
TriggerClipPicker::mark_auditioned (Gtk::TreeModel::Row const& row)
{
	if (!UIConfiguration::instance ().get_highlight_auditioned_clips () || !is_clip (row)) {
		return;
	}
	// The colour is what the view draws, and the flag lets on_theme_changed pick the right colour
	// again when the theme's colours change.
	row[_columns.color] = _fg_audition;
	row[_columns.auditioned] = true;
}

bool
TriggerClipPicker::auditioned (std::string const& path) const
{
	// Goes through the top rows only; files below an opened folder are not looked at.
	for (auto const& row : _model->children ()) {
		if (std::string (row[_columns.path]) == path) {
			return row[_columns.auditioned];
		}
	}
	return false;
}

void
TriggerClipPicker::reset_audition_marks (bool all)
{
	for (auto const& row : _model->children ()) {
		if (all || row[_columns.auditioned]) {
			row[_columns.color] = _fg_color;
		}
	}
}

void
TriggerClipPicker::on_theme_changed ()
{
	_fg_color = _view.get_style ()->get_text (Gtk::STATE_NORMAL);
	_fg_audition = _view.get_style ()->get_text (Gtk::STATE_INSENSITIVE);
	for (auto const& row : _model->children ()) {
		row[_columns.color] = row[_columns.auditioned] ? _fg_audition : _fg_color;
	}
}

std::vector<std::string>
TriggerClipPicker::split_library_path (std::string const& value)
{
	/* the folders are joined with ':', and a folder's own name may hold
	 * one: only a ':' that starts another absolute (or home) path parts
	 * two folders */
	std::vector<std::string> dirs;
	size_t from = 0;
	// Runs one step past the last character so that the final folder is closed off like the
	// others. "/a:b:/c" gives "/a:b" and "/c", since the first ':' is followed by 'b' and the
	// second by '/'.
	for (size_t i = 0; i <= value.size (); ++i) {
		const bool end = i == value.size ();
		if (!end && !(value[i] == ':' && (i + 1 == value.size () || value[i + 1] == '/' || value[i + 1] == '~' || value[i + 1] == ':'))) {
			continue;
		}
		// Skips empty pieces: in "/a::/b" the second ':' directly follows the first, so only "/a"
		// and "/b" come out. An empty value gives an empty list.
		if (i > from) {
			dirs.push_back (value.substr (from, i - from));
		}
		from = i + 1;
	}
	return dirs;
}

void
TriggerClipPicker::ui_parameter_changed (std::string const& p)
{
	if (p == "highlight-auditioned-clips") {
		reset_audition_marks (true);
	} else if (p == "autoplay-clips") {
		/* changed elsewhere (the preferences, another picker) */
		const bool yn = UIConfiguration::instance ().get_autoplay_clips ();
		// Setting the button emits toggled, which stores the option again. Comparing first ends
		// that circle.
		if (_autoplay_check.get_active () != yn) {
			_autoplay_check.set_active (yn);
		}
	}
}

// Gives the name shown in the dropdown: a title from the folder's description file if there is a
// usable one, otherwise the last part of the path. Every failure falls back to that last part, so
// a missing, oversized or broken description never keeps a folder out of the list.
std::string
TriggerClipPicker::folder_display_name (std::string const& dir)
{
	const std::string base = Glib::path_get_basename (dir);
	const std::string meta = Glib::build_filename (dir, ".daw-meta.xml");
	struct stat st;
	if (stat (meta.c_str (), &st) != 0 || !S_ISREG (st.st_mode) || (size_t) st.st_size > max_meta_size) {
		/* none, or too big to be a folder's description */
		return base;
	}
	/* plain XML: nothing fetched from the network, no entities expanded, no DTD loaded */
	xmlDocPtr doc = xmlReadFile (meta.c_str (), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
	if (!doc) {
		return base;
	}
	std::string name = base;
	xmlNodePtr root = xmlDocGetRootElement (doc);
	/* a document with a type declaration is not a folder description */
	if (!doc->intSubset && root && xmlStrEqual (root->name, BAD_CAST "DAWDirectory")) {
		xmlChar* type = xmlGetProp (root, BAD_CAST "type");
		if (type && xmlStrEqual (type, BAD_CAST "bundled")) {
			name = string_compose (_("%1 Bundled Content"), "Praxel");
		} else {
			/* the English title is preferred only in a translated GUI;
			 * untranslated, the first title is the folder's name */
			const bool translated = VELMOR::translations_are_enabled ();
			xmlNodePtr first = nullptr, english = nullptr;
			for (xmlNodePtr c = root->children; c; c = c->next) {
				if (c->type != XML_ELEMENT_NODE || !xmlStrEqual (c->name, BAD_CAST "title")) {
					continue;
				}
				if (!first) {
					first = c;
				}
				// xmlGetProp and xmlNodeGetContent hand over copies that the caller has to
				// release, hence the xmlFree calls along every path through here.
				xmlChar* lang = xmlGetProp (c, BAD_CAST "lang");
				if (translated && lang && xmlStrEqual (lang, BAD_CAST "en_US") && !english) {
					english = c;
				}
				xmlFree (lang);
			}
			xmlNodePtr pick = english ? english : first;
			if (pick) {
				xmlChar* txt = xmlNodeGetContent (pick);
				// An empty title counts as none and leaves the folder's own name. The text is
				// copied into the string before it and the document are freed.
				if (txt && *txt) {
					name = (char const*) txt;
				}
				xmlFree (txt);
			}
		}
		xmlFree (type);
	}
	xmlFreeDoc (doc);
	return name;
}

void
TriggerClipPicker::refill ()
{
	// Rebuilds the dropdown and _root_paths together, because maybe_add_dir fills both. The tree
	// is not touched, so a refill while a folder is shown or still being read does no harm to its
	// rows.
	_folder_dropdown.clear_items ();
	_root_paths.clear ();
	ZELT::Searchpath media = velmor_data_search_path ();
	media.add_subdirectory_to_paths (media_dir_name);
	for (std::string const& d : media) {
		maybe_add_dir (d);
	}
	maybe_add_dir (Glib::build_filename (user_config_directory (-1), media_dir_name));
	maybe_add_dir (UIConfiguration::instance ().get_freesound_dir ());
	const std::vector<Glib::ustring> shortcuts = _folder_chooser.list_shortcut_folders ();
	for (Glib::ustring const& d : shortcuts) {
		maybe_add_dir (d);
	}
	const std::vector<std::string> kept = sample_lib_folders ();
	// Without kept folders there is no separator, which would otherwise stand next to an empty
	// group.
	if (!kept.empty ()) {
		_folder_dropdown.add_separator ();
		for (std::string const& d : kept) {
			maybe_add_dir (d);
		}
	}
	_clip_library_dir = clip_library_dir (false);
	maybe_add_dir (_clip_library_dir);
	_folder_dropdown.add_separator ();
	/* the tools are no folders: once one is done (or given up), the
	 * dropdown shows the listed folder again, not the tool's name */
	_folder_dropdown.add_menu_elem (_("Edit..."), [this] () { edit_path (); show_folder_name (); });
	_folder_dropdown.add_menu_elem (_("Other..."), [this] () { open_dir (); show_folder_name (); });
	_folder_dropdown.add_menu_elem (_("Download..."), [this] () { open_downloader (); show_folder_name (); });
	show_folder_name ();
}

void
TriggerClipPicker::show_folder_name ()
{
	// Before the first listing there is no current folder, and the dropdown's text stays as it is.
	if (!_current_path.empty ()) {
		_folder_dropdown.set_text (folder_display_name (_current_path));
	}
}

// Adds a menu item for an existing folder and updates _root_paths, which holds only outermost
// folders: with "/a/b" present, adding "/a" replaces it, and adding "/a/b/c" changes nothing. The
// menu still gets an item for each of them. Returns false only when the folder was not added to
// the menu.
bool
TriggerClipPicker::maybe_add_dir (std::string const& dir)
{
	if (dir.empty () || dir == "." || !Glib::file_test (dir, Glib::FILE_TEST_IS_DIR)) {
		return false;
	}
	/* (no mnemonic: a '_' in a folder's name stays) */
	_folder_dropdown.add_menu_elem (folder_display_name (dir), [this, dir] () { list_folder (dir); });
	for (std::set<std::string>::iterator i = _root_paths.begin (); i != _root_paths.end ();) {
		if (dir.size () < i->size () && path_is_inside (dir, *i)) {
			/* the new one holds it */
			i = _root_paths.erase (i);
			continue;
		}
		// A root already present holds the new folder, so the set stays as it is. No entry can
		// have been erased before this point, since that would mean one root lay within another.
		if (path_is_inside (*i, dir)) {
			return true;
		}
		++i;
	}
	_root_paths.insert (dir);
	return true;
}

// Climbs from inner towards the top and compares whole paths, so a shared beginning is not enough:
// "/a/b" holds "/a/b/c" but not "/a/bc". A folder is not inside itself. The test is on the text
// alone; links are not followed.
bool
TriggerClipPicker::path_is_inside (std::string const& outer, std::string const& inner)
{
	if (inner.size () <= outer.size ()) {
		return false;
	}
	std::string p = inner;
	while (outer.size () < p.size ()) {
		const std::string up = Glib::path_get_dirname (p);
		// The topmost path is its own parent, so without this test the loop could run for ever.
		if (up == p) {
			return false;
		}
		p = up;
		if (p == outer) {
			return true;
		}
	}
	return false;
}

void
TriggerClipPicker::list_folder (std::string const& dir)
{
	list_dir (dir, nullptr);
}

/* A folder being listed. The worker thread fills `folders` and `files`
 * and hands the listing to the GUI thread (listing_read_idle); from then
 * on, and for everything else, only the GUI thread touches it. */
struct TriggerClipPicker::Listing {
	std::string dir;
	/* the folder's row when it is listed below it; the top's has none */
	bool top = true;
	// A row reference follows its row while others come and go and turns invalid once the row is
	// removed, which a plain iterator or path would not tell. fill_rows relies on that.
	Gtk::TreeRowReference row;
	/* the picker, while it wants the rows */
	TriggerClipPicker* picker = nullptr;
	std::vector<std::string> folders;
	std::vector<std::string> files;
	/* handed over by the worker */
	bool read = false;
	/* the rows in the tree so far */
	size_t added = 0;
};

namespace {

/* a folder's sub-folders and clip files, each in natural order (hidden
 * entries and other files left out): any thread */
void
read_folder (std::string const& dir, std::vector<std::string>& folders, std::vector<std::string>& files)
{
	try {
		Glib::Dir d (dir);
		for (auto const& f : d) {
			if (f.empty () || f[0] == '.') {
				continue;
			}
			// The folder test comes first, so a folder whose name ends like an audio file is still
			// listed as a folder.
			if (Glib::file_test (Glib::build_filename (dir, f), Glib::FILE_TEST_IS_DIR)) {
				folders.push_back (f);
			} else if (AudioFileSource::safe_audio_file_extension (f) || SMFSource::safe_midi_file_extension (f)) {
				files.push_back (f);
			}
		}
	} catch (Glib::Error const&) {
		/* what was read so far */
	}
	/* clip2 before clip10 */
	const auto natural = [] (std::string const& a, std::string const& b) { return natural_compare (a.c_str (), b.c_str ()) < 0; };
	std::sort (folders.begin (), folders.end (), natural);
	std::sort (files.begin (), files.end (), natural);
}

} // namespace

void
TriggerClipPicker::list_dir (std::string const& dir, Gtk::TreeModel::iterator const* parent)
{
	// True only while this method sets a listing up, not while a worker reads. It turns away a
	// nested call from a signal raised by the changes below, yet a new folder can be chosen while
	// an old one is still being read.
	if (_listing) {
		return;
	}
	/* a folder that is gone (or never was one) leaves the tree as it is */
	if (dir.empty () || !Glib::file_test (dir, Glib::FILE_TEST_IS_DIR)) {
		return;
	}
	if (!parent) {
		/* what was still being listed is wanted no more; the rows go at
		 * once (the view lets go of them while they do) */
		drop_listings ();
		_view.unset_model ();
		_model->clear ();
		_view.set_model (_model);
	}
	_listing = true;
	if (!parent) {
		_folder_dropdown.set_text (folder_display_name (dir));
	}
	_current_path = dir;
	_open_library_button.set_visible (_current_path == _clip_library_dir);

	std::shared_ptr<Listing> l = std::make_shared<Listing> ();
	l->dir = dir;
	l->top = !parent;
	l->picker = this;
	if (parent) {
		l->row = Gtk::TreeRowReference (_model, _model->get_path (*parent));
	} else if (_root_paths.find (dir) == _root_paths.end ()) {
		add_row (nullptr, "..", Glib::path_get_dirname (dir), false);
	}
	_listings.push_back (l);
	// The worker captures the shared listing and not the picker, so it may finish after the picker
	// is gone. It fills the two name lists and leaves widgets and model alone; g_idle_add may be
	// called from any thread and passes the result to the GUI thread.
	std::thread ([l] () {
		read_folder (l->dir, l->folders, l->files);
		g_idle_add (&TriggerClipPicker::listing_read_idle, new std::shared_ptr<Listing> (l));
	}).detach ();
	show_listing_progress ();
	_listing = false;
}

gboolean
TriggerClipPicker::listing_read_idle (gpointer data)
{
	// Takes over the heap-allocated pointer made by the worker, so it is freed on every path. A
	// null picker means the listing was dropped meanwhile, and the names are then simply
	// discarded.
	std::unique_ptr<std::shared_ptr<Listing>> l (static_cast<std::shared_ptr<Listing>*> (data));
	if ((*l)->picker) {
		(*l)->picker->listing_read (*l);
	}
	return FALSE;
}

void
TriggerClipPicker::listing_read (std::shared_ptr<Listing> const& l)
{
	l->read = true;
	// One idle handler serves all listings. If it is already running it will find this one by its
	// read flag, and a second handler would only add rows twice as often.
	if (!_fill_connection.connected ()) {
		/* below the toolkit's redraws and resizes, so that the tree shows
		 * what it has while the rest comes */
		_fill_connection = Glib::signal_idle ().connect (sigc::mem_fun (*this, &TriggerClipPicker::fill_rows));
	}
	show_listing_progress ();
}

void
TriggerClipPicker::add_row (GtkTreeIter* parent, std::string const& name, std::string const& path, bool file, GtkTreeIter* made)
{
	/* all of a row's values at once: the view hears of the row once */
	GtkTreeIter it;
	// The first -1 appends the row after its siblings and the last one ends the list of column and
	// value pairs. The file flag is cast because the variable arguments are read as gboolean. With
	// made given, the caller receives the new row's iterator and can add children to it.
	gtk_tree_store_insert_with_values (_model->gobj (), made ? made : &it, parent, -1, _columns.name.index (), name.c_str (), _columns.path.index (), path.c_str (),
	                                   _columns.listed.index (), FALSE, _columns.file.index (), (gboolean) file, _columns.color.index (), _fg_color.gobj (),
	                                   _columns.auditioned.index (), FALSE, -1);
}

bool
TriggerClipPicker::fill_rows ()
{
	/* a few milliseconds of rows at a time */
	gint64 const until = g_get_monotonic_time () + 8000;
	for (;;) {
		// Takes the first listing whose worker is done, so a slow folder does not hold up those
		// behind it. Each one is finished before the next begins.
		std::vector<std::shared_ptr<Listing>>::iterator i = std::find_if (_listings.begin (), _listings.end (), [] (std::shared_ptr<Listing> const& l) { return l->read; });
		if (i == _listings.end ()) {
			/* the next folder read starts the rows again */
			show_listing_progress ();
			return false;
		}
		// A copy and not a reference: end_listing erases the vector's element, and the listing has
		// to survive that.
		std::shared_ptr<Listing> l = *i;
		Gtk::TreeModel::iterator parent;
		if (!l->top) {
			if (!l->row.is_valid ()) {
				/* the folder's row went (its parent was closed) */
				end_listing (l);
				continue;
			}
			parent = _model->get_iter (l->row.get_path ());
		}
		GtkTreeIter* under = l->top ? nullptr : parent.gobj ();
		size_t const total = l->folders.size () + l->files.size ();
		while (l->added < total) {
			// One counter runs over both lists, folders first. With 3 folders and 5 files, added =
			// 4 means files[1].
			bool const folder = l->added < l->folders.size ();
			std::string const& name = folder ? l->folders[l->added] : l->files[l->added - l->folders.size ()];
			if (folder) {
				/* with an expander's row, read when opened */
				GtkTreeIter made;
				add_row (under, name, Glib::build_filename (l->dir, name), false, &made);
				// The tree view draws an expander only for rows with children, so each folder gets
				// an empty child. Without it the row could not be opened and test_expand would
				// never run.
				add_row (&made, std::string (), std::string (), false);
			} else {
				add_row (under, name, Glib::build_filename (l->dir, name), true);
			}
			++l->added;
			// The clock is read once every 64 rows to keep the check cheap, so a listing with
			// fewer rows goes in without a pause. Returning true brings the handler back, and it
			// continues from the added count.
			if ((l->added % 64) == 0 && g_get_monotonic_time () >= until) {
				show_listing_progress ();
				return true;
			}
		}
		if (!l->top) {
			/* the row that said it was still listing goes last, so that the
			 * folder stays open while its rows come; an empty one closes */
			Gtk::TreeModel::Children kids = parent->children ();
			for (Gtk::TreeModel::iterator k = kids.begin (); k != kids.end ();) {
				if (std::string ((*k)[_columns.path]).empty ()) {
					k = _model->erase (k);
				} else {
					++k;
				}
			}
		}
		end_listing (l);
	}
}

void
TriggerClipPicker::end_listing (std::shared_ptr<Listing> const& l)
{
	// Clearing the picker is what cancels a listing for listing_read_idle; removing it from the
	// vector alone would not stop a late result.
	l->picker = nullptr;
	std::vector<std::shared_ptr<Listing>>::iterator i = std::find (_listings.begin (), _listings.end (), l);
	if (i != _listings.end ()) {
		_listings.erase (i);
	}
}

void
TriggerClipPicker::drop_listings (Gtk::TreeModel::Path const* below)
{
	for (std::vector<std::shared_ptr<Listing>>::iterator i = _listings.begin (); i != _listings.end ();) {
		std::shared_ptr<Listing> const& l = *i;
		// Without a path every listing goes. With one, only the listing of exactly that row goes;
		// the top folder's and those of other rows carry on. A listing whose row has vanished is
		// left for fill_rows to end.
		if (below && (l->top || !l->row.is_valid () || l->row.get_path () != *below)) {
			++i;
			continue;
		}
		// Has to come before the erase, because l refers to the element that the erase removes.
		l->picker = nullptr;
		i = _listings.erase (i);
	}
	// With nothing pending the idle handler has no work; listing_read connects it again when
	// needed.
	if (_listings.empty ()) {
		_fill_connection.disconnect ();
	}
	show_listing_progress ();
}

void
TriggerClipPicker::show_listing_progress ()
{
	for (std::shared_ptr<Listing> const& l : _listings) {
		if (!l->top) {
			continue;
		}
		if (!l->read) {
			_listing_label.set_text (_("Reading the folder..."));
		} else {
			_listing_label.set_text (string_compose (_("Listing %1 of %2..."), l->added, l->folders.size () + l->files.size ()));
		}
		_listing_label.show ();
		return;
	}
	_listing_label.hide ();
}

bool
TriggerClipPicker::test_expand (Gtk::TreeModel::iterator const& it, Gtk::TreeModel::Path const&)
{
	// The handler's result says whether to refuse the expansion, so false lets the row open here
	// and at the end. The flag keeps a folder that is already listed, or being listed, from being
	// read twice.
	if ((*it)[_columns.listed]) {
		return false;
	}
	(*it)[_columns.listed] = true;
	/* the expander's row says the folder is being listed, until its rows are in */
	Gtk::TreeModel::Children kids = (*it)->children ();
	if (kids.empty ()) {
		add_row (const_cast<GtkTreeIter*> (it.gobj ()), std::string (), std::string (), false);
	}
	(*kids.begin ())[_columns.name] = _("Listing...");
	const std::string dir = (*it)[_columns.path];
	list_dir (dir, &it);
	return false;
}

void
TriggerClipPicker::row_collapsed (Gtk::TreeModel::iterator const& it, Gtk::TreeModel::Path const& path)
{
	/* a listing below it is wanted no more (those of folders opened
	 * within it lose their rows) */
	drop_listings (&path);
	(*it)[_columns.listed] = false;
	Gtk::TreeModel::Children kids = (*it)->children ();
	// Removes from the front until none is left, as each erase makes an iterator to the erased row
	// useless. The folder is therefore read afresh on the next opening and shows changes on disk.
	while (!kids.empty ()) {
		_model->erase (kids.begin ());
	}
	/* read again when opened again */
	Gtk::TreeModel::Row placeholder = *_model->append ((*it)->children ());
	placeholder[_columns.listed] = false;
	placeholder[_columns.color] = _fg_color;
}

std::vector<std::string>
TriggerClipPicker::listed_files () const
{
	std::vector<std::string> v;
	// Gives the paths of files among the top rows, leaving out "..", folders and whatever lies
	// below an opened folder.
	for (auto const& row : _model->children ()) {
		if (row[_columns.file]) {
			v.push_back (row[_columns.path]);
		}
	}
	return v;
}

std::vector<std::string>
TriggerClipPicker::listed_names () const
{
	std::vector<std::string> v;
	for (auto const& row : _model->children ()) {
		v.push_back (row[_columns.name]);
	}
	return v;
}

/* ---- the folders kept */

std::vector<std::string>
TriggerClipPicker::sample_lib_folders ()
{
	std::vector<std::string> v;
	if (!Config) {
		return v;
	}
	for (std::string const& d : split_library_path (Config->get_sample_lib_path ())) {
		// A folder named twice in the setting is kept once, at its first place.
		if (!d.empty () && std::find (v.begin (), v.end (), d) == v.end ()) {
			v.push_back (d);
		}
	}
	return v;
}

// Adds folders to the sample library path and returns false if one of them could not be kept. The
// others are still added, and a folder that is already there counts as kept.
bool
TriggerClipPicker::keep_folders (std::vector<std::string> const& dirs)
{
	if (!Config) {
		return false;
	}
	std::vector<std::string> kept = sample_lib_folders ();
	bool all = true;
	bool added = false;
	for (std::string const& d : dirs) {
		// Tests the folder by a round trip through the splitter: "/a:b" comes back whole and is
		// accepted, while "/a:/b" comes back as "/a" and "/b" and is refused. This has to follow
		// any change to the separator rule in split_library_path.
		if (split_library_path (d) != std::vector<std::string> (1, d)) {
			/* the list's folders are parted by a ':' before a '/' or '~':
			 * such a folder would come back as two that do not exist */
			ZELT::warning << string_compose (_("The folder \"%1\" has a ':' before a '/' or '~' in its path and cannot be kept in the sample library path."), d)
			              << ZELT::endmsg;
			all = false;
			continue;
		}
		if (std::find (kept.begin (), kept.end (), d) == kept.end ()) {
			kept.push_back (d);
			added = true;
		}
	}
	// The setting is written and the dropdown rebuilt only for a real change, so dropping a known
	// folder again costs nothing.
	if (added) {
		std::string joined;
		for (std::string const& d : kept) {
			joined += (joined.empty () ? "" : ":") + d;
		}
		Config->set_sample_lib_path (joined);
		/* the dropdown has them before they are listed */
		refill ();
	}
	return all;
}

void
TriggerClipPicker::edit_path ()
{
	if (!Config) {
		return;
	}
	Gtk::Window* top = dynamic_cast<Gtk::Window*> (get_toplevel ());
	std::unique_ptr<VelmorWidgets::PathsDialog> d (top && top->get_is_toplevel ()
	                                                       ? new VelmorWidgets::PathsDialog (*top, _("Edit Sample Library Path"), Config->get_sample_lib_path (), "")
	                                                       : new VelmorWidgets::PathsDialog (_("Edit Sample Library Path"), Config->get_sample_lib_path (), ""));
	if (d->run () == Gtk::RESPONSE_ACCEPT) {
		// No refill here: config_parameter_changed rebuilds the dropdown when the setting's change
		// is reported.
		Config->set_sample_lib_path (d->get_serialized_paths ());
	}
}

void
TriggerClipPicker::open_dir ()
{
	const int answer = _folder_chooser.run ();
	_folder_chooser.hide ();
	const std::string dir = _folder_chooser.get_filename ();
	// The answer alone is not enough, since the chosen name may be empty or no longer a folder by
	// the time it is used.
	if ((answer != Gtk::RESPONSE_ACCEPT && answer != Gtk::RESPONSE_OK) || !Glib::file_test (dir, Glib::FILE_TEST_IS_DIR)) {
		return;
	}
	if (answer == Gtk::RESPONSE_ACCEPT) {
		keep_folders (std::vector<std::string> (1, dir));
	}
	list_folder (dir);
}

void
TriggerClipPicker::open_downloader ()
{
	/* (it only fetches libraries of data, checked, into the clip library) */
	if (VELMOR_UI::theVelmorUI) {
		VELMOR_UI::theVelmorUI->show_library_download_window ();
	}
}

void
TriggerClipPicker::open_library ()
{
	if (!_clip_library_dir.empty ()) {
		ZELT::open_folder (_clip_library_dir);
	}
}

void
TriggerClipPicker::refresh_library ()
{
	// Works on a copy because list_dir assigns _current_path while still using its argument.
	// Listing from the top again closes opened folders; before any folder was listed the path is
	// empty and nothing happens.
	const std::string dir = _current_path;
	list_folder (dir);
}

void
TriggerClipPicker::config_parameter_changed (std::string const& key)
{
	if (key == "sample-lib-path" || key == "clip-library-dir") {
		refill ();
	}
}

// Exports the region as a clip and lists the folder it was written to. Returns false for a null
// region or when the export gives no path, and drag_data_received passes that on as a failed drop.
bool
TriggerClipPicker::add_region_to_library (std::shared_ptr<Region> r)
{
	if (!r) {
		return false;
	}
	const std::string made = export_to_clip_library (r, nullptr, this);
	if (made.empty ()) {
		return false;
	}
	if (_clip_library_dir != clip_library_dir (false) || _root_paths.find (clip_library_dir (false)) == _root_paths.end ()) {
		/* the library folder may only now exist */
		refill ();
	}
	list_folder (Glib::path_get_dirname (made));
	return true;
}

void
TriggerClipPicker::clip_added (std::string const& path, void* source)
{
	const std::string lib = clip_library_dir (false);
	if (_clip_library_dir != lib || _root_paths.find (lib) == _root_paths.end ()) {
		/* the library folder may only now exist */
		_clip_library_dir = lib;
		refill ();
	}
	/* one of ours shows in the library; one written elsewhere in its folder */
	list_folder (source == this ? lib : Glib::path_get_dirname (path));
}

bool
TriggerClipPicker::drag_motion (Glib::RefPtr<Gdk::DragContext> const& ctx, int, int, guint time)
{
	const std::vector<std::string> offered = ctx->get_targets ();
	if (std::find (offered.begin (), offered.end (), "x-velmor/region.zeltid") != offered.end ()) {
		/* a region goes into the clip library: shown while it is dragged here */
		const std::string lib = clip_library_dir (false);
		// Motion events keep coming while the pointer moves, so the library is listed only if it
		// is not the current folder already. Otherwise each event would clear the tree and start
		// another worker.
		if (!lib.empty () && lib != _current_path && Glib::file_test (lib, Glib::FILE_TEST_IS_DIR)) {
			list_folder (lib);
		}
		ctx->drag_status (Gdk::ACTION_COPY, time);
	} else {
		ctx->drag_status (Gdk::ACTION_LINK, time);
	}
	return false;
}

void
TriggerClipPicker::drag_data_received (Glib::RefPtr<Gdk::DragContext> const& ctx, int, int, Gtk::SelectionData const& data, guint, guint time)
{
	if (data.get_target () == "x-velmor/region.zeltid") {
		const ZELT::ID id (data.get_data_as_string ());
		// An id that matches no region gives a null pointer, which add_region_to_library turns
		// down, so the drop ends as failed.
		const bool ok = add_region_to_library (RegionFactory::region_by_id (id));
		ctx->drag_finish (ok, false, time);
		return;
	}
	std::vector<std::string> paths;
	if (!VELMOR_UI_UTILS::convert_drop_to_paths (paths, data) || paths.empty ()) {
		ctx->drag_finish (false, false, time);
		return;
	}
	ctx->drag_finish (folders_dropped (paths), false, time);
}

bool
TriggerClipPicker::folders_dropped (std::vector<std::string> const& paths)
{
	std::vector<std::string> folders;
	// Files among the dropped paths are passed over. All folders are offered to keep_folders, and
	// the last one is listed even if it could not be kept, so the drop counts as a success
	// whenever it held a folder.
	for (std::string const& p : paths) {
		if (Glib::file_test (p, Glib::FILE_TEST_IS_DIR)) {
			folders.push_back (p);
		}
	}
	if (folders.empty ()) {
		/* files only: nothing to keep */
		return false;
	}
	keep_folders (folders);
	list_folder (folders.back ());
	return true;
}

void
TriggerClipPicker::drag_begin (Glib::RefPtr<Gdk::DragContext> const& ctx)
{
	/* the first chosen row's picture goes with the pointer, held at its left */
	std::vector<Gtk::TreeModel::Path> rows = _view.get_selection ()->get_selected_rows ();
	if (rows.empty ()) {
		return;
	}
	// The call returns a new pixmap that belongs to the caller. The drag takes its own reference,
	// so ours is released at the end.
	GdkPixmap* icon = gtk_tree_view_create_row_drag_icon (_view.gobj (), rows.front ().gobj ());
	if (!icon) {
		return;
	}
	gint w = 0, h = 0;
	gdk_drawable_get_size (GDK_DRAWABLE (icon), &w, &h);
	// The hot spot lies 4 pixels from the left and half way down: a row 20 pixels high is held at
	// (4, 10).
	gtk_drag_set_icon_pixmap (ctx->gobj (), gdk_drawable_get_colormap (GDK_DRAWABLE (icon)), icon, nullptr, 4, h / 2);
	g_object_unref (icon);
}

void
TriggerClipPicker::drag_end (Glib::RefPtr<Gdk::DragContext> const&)
{
	/* the clip dragged out is not heard on while it is placed */
	if (_session) {
		_session->cancel_audition ();
	}
}

void
TriggerClipPicker::drag_data_get (Glib::RefPtr<Gdk::DragContext> const&, Gtk::SelectionData& data, guint, guint)
{
	/* the clips leave: their marks go */
	reset_audition_marks (false);
	std::vector<Glib::ustring> uris;
	Glib::RefPtr<Gtk::TreeSelection> sel = _view.get_selection ();
	for (auto const& p : sel->get_selected_rows ()) {
		Gtk::TreeModel::iterator it = _model->get_iter (p);
		if (it && (*it)[_columns.file]) {
			uris.push_back (Glib::filename_to_uri ((*it)[_columns.path]));
		}
	}
	data.set_uris (uris);
}

#include <algorithm>
#include <sys/stat.h>

#include <glibmm/fileutils.h>
#include <glibmm/convert.h>
#include <glibmm/miscutils.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cerrno>
#include <cstring>

#include <gtkmm/cellrenderertext.h>

#include "zelt/compose.h"
#include "zelt/failed_constructor.h"
#include "zelt/transmitter.h"

#include "noktal/smf.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/control/controls.h"
#include "velmor/media/audiofilesource.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/auditioner.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/smf_source.h"
#include "velmor/media/source_factory.h"
#include "velmor/media/src_file_source.h"
#include "velmor/session/session.h"
#include "velmor/util/filesystem_paths.h"
#include "velmor/util/utils.h"

#include "widgets/misc_widgets.h"
#include "widgets/velmor_icon.h"

#include "app/ui/velmor_ui.h"
#include "config/gui_loop.h"
#include "config/timers.h"
#include "import/audition_region.h"
#include "config/i18n.h"
#include "config/ui_config.h"
#include "config/utils.h"

using ZELT::string_compose;
#include "config/natural_compare.h"
#include "pages/cues/trigger_clip_picker.h"

using namespace VELMOR;

TriggerClipPicker::TriggerClipPicker ()
	: _model (Gtk::ListStore::create (_columns))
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

	pack_start (_folders, false, false);
	pack_start (_scroller, true, true);
	pack_start (_audition_table, false, false);
	_folders.signal_changed ().connect (sigc::mem_fun (*this, &TriggerClipPicker::folder_chosen));

	_view.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &TriggerClipPicker::row_selected));
	_view.signal_row_activated ().connect (sigc::mem_fun (*this, &TriggerClipPicker::row_activated));
	_view.signal_cursor_changed ().connect (sigc::mem_fun (*this, &TriggerClipPicker::cursor_changed));
	_view.signal_realize ().connect (sigc::mem_fun (*this, &TriggerClipPicker::on_theme_changed));
	_view.ensure_style ();
	on_theme_changed ();
	_option_connection = UIConfiguration::instance ().ParameterChanged.connect (sigc::mem_fun (*this, &TriggerClipPicker::ui_parameter_changed));

	/* clips are dragged onto slots as file URIs */
	std::vector<Gtk::TargetEntry> targets;
	targets.push_back (Gtk::TargetEntry ("text/uri-list"));
	_view.drag_source_set (targets, Gdk::BUTTON1_MASK, Gdk::ACTION_COPY);
	_view.signal_drag_data_get ().connect (sigc::mem_fun (*this, &TriggerClipPicker::drag_data_get));
	show_all ();
	_midi_table.hide ();
}

TriggerClipPicker::~TriggerClipPicker ()
{
	_option_connection.disconnect ();
	_idle_connection.disconnect ();
	_processor_connections.drop_connections ();
	_auditioner_connections.drop_connections ();
}

void
TriggerClipPicker::set_session (Session* s)
{
	SessionHandlePtr::set_session (s);
	_play_button.set_sensitive (false);
	_stop_button.set_sensitive (false);
	_midi_table.hide ();
	_auditioner_connections.drop_connections ();
	_processor_connections.drop_connections ();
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
	if (!_plugin_window && a) {
		if (std::shared_ptr<VELMOR::PluginInsert> pi = a->synth_insert ()) {
			_plugin_window.reset (new PluginUIWindow (pi, false, true));
			_plugin_window->set_session (_session);
			_plugin_window->show_all ();
			_plugin_window->set_title (_("Audition Synth"));
			pi->DropReferences.connect (_processor_connections, ZELT::invalidator (*this), [this] () { audition_processor_going_away (); }, gui_loop ());
			_plugin_window->signal_map_event ().connect ([this] (GdkEventAny*) { return audition_processor_viz (true); });
			_plugin_window->signal_unmap_event ().connect ([this] (GdkEventAny*) { return audition_processor_viz (false); });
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
		_idle_connection.disconnect ();
		_processor_connections.drop_connections ();
		_plugin_window.reset ();
	}
}

/* ---- audition */

bool
TriggerClipPicker::is_clip (Gtk::TreeModel::Row const& row) const
{
	const std::string path = row[_columns.path];
	return !path.empty () && Glib::file_test (path, Glib::FILE_TEST_IS_REGULAR);
}

void
TriggerClipPicker::row_selected ()
{
	if (!_session) {
		return;
	}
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
	_midi_table.show_all ();
}

void
TriggerClipPicker::cursor_changed ()
{
	if (!_session || !_autoplay_check.get_active ()) {
		return;
	}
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
	if (it && is_clip (*it)) {
		mark_auditioned (*it);
		audition ((*it)[_columns.path]);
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
	_session->cancel_audition ();
	std::shared_ptr<Region> r = audition_region_for (path);
	if (!r) {
		return;
	}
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
	_play_button.set_sensitive (!_autoplay_check.get_active () && !_view.get_selection ()->get_selected_rows ().empty ());
	_stop_button.set_sensitive (false);
	_seek_slider.set_sensitive (false);
	_seek_slider.set_value (0);
	_seeking = false;
}

void
TriggerClipPicker::audition_progress (samplecnt_t pos, samplecnt_t len)
{
	if (_seeking || len <= 0) {
		/* (a length of nothing has no position to show) */
		return;
	}
	_seek_slider.set_value (1000.0 * (double) pos / (double) len);
	_seek_slider.set_sensitive (true);
}

void
TriggerClipPicker::seek_to_slider ()
{
	_seeking = false;
	if (_session && _session->the_auditioner ()) {
		_session->the_auditioner ()->seek_to_percent ((float) (_seek_slider.get_value () / 10.0));
	}
	_seek_slider.set_sensitive (false);
}

void
TriggerClipPicker::autoplay_toggled ()
{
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
	row[_columns.color] = _fg_audition;
	row[_columns.auditioned] = true;
}

bool
TriggerClipPicker::auditioned (std::string const& path) const
{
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
	for (size_t i = 0; i <= value.size (); ++i) {
		const bool end = i == value.size ();
		if (!end && !(value[i] == ':' && (i + 1 == value.size () || value[i + 1] == '/' || value[i + 1] == '~' || value[i + 1] == ':'))) {
			continue;
		}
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
		if (_autoplay_check.get_active () != yn) {
			_autoplay_check.set_active (yn);
		}
	}
}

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
			xmlNodePtr first = nullptr, english = nullptr;
			for (xmlNodePtr c = root->children; c; c = c->next) {
				if (c->type != XML_ELEMENT_NODE || !xmlStrEqual (c->name, BAD_CAST "title")) {
					continue;
				}
				if (!first) {
					first = c;
				}
				xmlChar* lang = xmlGetProp (c, BAD_CAST "lang");
				if (lang && xmlStrEqual (lang, BAD_CAST "en_US") && !english) {
					english = c;
				}
				xmlFree (lang);
			}
			xmlNodePtr pick = english ? english : first;
			if (pick) {
				xmlChar* txt = xmlNodeGetContent (pick);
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
	_filling = true;
	_folders.clear_items ();
	_folder_paths.clear ();
	std::vector<std::string> dirs;
	const std::string lib = clip_library_dir (false);
	if (!lib.empty ()) {
		dirs.push_back (lib);
	}
	if (Config) {
		/* the user's clip folders */
		for (std::string const& d : split_library_path (Config->get_sample_lib_path ())) {
			if (std::find (dirs.begin (), dirs.end (), d) == dirs.end ()) {
				dirs.push_back (d);
			}
		}
	}
	for (auto const& d : dirs) {
		if (!Glib::file_test (d, Glib::FILE_TEST_IS_DIR)) {
			continue;
		}
		_folder_paths.push_back (d);
		_folders.append_text (folder_display_name (d));
	}
	_filling = false;
	size_t keep = 0;
	for (size_t i = 0; i < _folder_paths.size (); ++i) {
		if (_folder_paths[i] == _folder) {
			keep = i;
		}
	}
	if (!_folder_paths.empty ()) {
		_folders.set_active ((int) keep);
	} else {
		list_folder (std::string ());
	}
}

void
TriggerClipPicker::folder_chosen ()
{
	if (_filling) {
		return;
	}
	const int i = _folders.get_active_row_number ();
	if (i >= 0 && i < (int) _folder_paths.size ()) {
		list_folder (_folder_paths[i]);
	}
}

void
TriggerClipPicker::list_folder (std::string const& dir)
{
	_folder = dir;
	_model->clear ();
	if (dir.empty () || !Glib::file_test (dir, Glib::FILE_TEST_IS_DIR)) {
		return;
	}
	std::vector<std::string> files;
	try {
		Glib::Dir d (dir);
		for (auto const& f : d) {
			if (f.empty () || f[0] == '.') {
				continue;
			}
			const std::string path = Glib::build_filename (dir, f);
			if (Glib::file_test (path, Glib::FILE_TEST_IS_REGULAR) && (AudioFileSource::safe_audio_file_extension (f) || SMFSource::safe_midi_file_extension (f))) {
				files.push_back (f);
			}
		}
	} catch (Glib::Error const&) {
		return;
	}
	/* clip2 before clip10 */
	std::sort (files.begin (), files.end (), [] (std::string const& a, std::string const& b) { return natural_compare (a.c_str (), b.c_str ()) < 0; });
	for (auto const& f : files) {
		Gtk::TreeModel::Row row = *_model->append ();
		row[_columns.name] = f;
		row[_columns.path] = Glib::build_filename (dir, f);
		row[_columns.color] = _fg_color;
		row[_columns.auditioned] = false;
	}
}

std::vector<std::string>
TriggerClipPicker::listed_files () const
{
	std::vector<std::string> v;
	for (auto const& row : _model->children ()) {
		v.push_back (row[_columns.path]);
	}
	return v;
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
		if (it) {
			uris.push_back (Glib::filename_to_uri ((*it)[_columns.path]));
		}
	}
	data.set_uris (uris);
}

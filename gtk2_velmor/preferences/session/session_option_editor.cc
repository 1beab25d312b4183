/*
 * Builds the tabbed window for one session's properties and keeps dependent rows in step with the
 * session configuration. Rows read and write that configuration through a getter and setter pair,
 * so an edit goes to the session without a separate apply step; the scale box is different and
 * waits for its button. The constructor fills the pages in order, and changes with side effects go
 * through parameter_changed, which is also called by hand to put rows into their first state. A
 * few rows are kept as members because parameter_changed must reach them later, and it checks
 * these pointers before using them.
 */
#include <memory>

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include "zelt/configuration.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/gtk_ui.h"

#include "velmor/config/session_configuration.h"
#include "velmor/session/session.h"
#include "velmor/transport/transport_master.h"
#include "velmor/transport/transport_master_manager.h"

#include "text/i18n.h"

#include "preferences/options/bool_option.h"
#include "preferences/options/check_option.h"
#include "preferences/options/clock_option.h"
#include "preferences/options/combo_option.h"
#include "preferences/options/entry_option.h"
#include "preferences/options/option_editor_blank.h"
#include "preferences/options/option_editor_heading.h"
#include "preferences/options/route_display_bool_option.h"
#include "preferences/session/foo_option.h"
#include "preferences/session/search_path_option.h"
#include "preferences/session/session_option_editor.h"
#include "editing/dialogs/scale_box.h"

// Expands to two lambdas separated by a comma, so it fits only where an argument list expects a
// getter followed by a setter. SC_ACCESS (timecode_format) gives one lambda calling
// get_timecode_format () and one calling set_timecode_format (v), with v typed as whatever the
// getter returns. Both capture this and look up _session_config when called, so they must not be
// called once the editor is gone.
#define SC_ACCESS(var) \
	[this] () { return _session_config->get_##var (); }, \
	[this] (decltype (_session_config->get_##var ()) v) { return _session_config->set_##var (v); }

// The session must not be null: its config is taken in the initialiser list, before the body runs.
// Rows appear in the order they are added here. Each id is the configuration name with hyphens in
// place of underscores, and has to match the names tested in parameter_changed and looked up in
// the metadata loop at the end.
SessionOptionEditor::SessionOptionEditor (VELMOR::Session* s)
	: OptionEditorWindow (&s->config, _("Session Properties"))
	, _session_config (&s->config)
{
	// Done before any row is built, as the button handlers connected further down work through
	// _session.
	set_session (s);
	set_name ("SessionProperties");

	// Adds a switch to its page and hands the same pointer back, so a row can be created and
	// placed in one expression.
	auto bool_row = [this] (std::string const& page, BoolOption* bo) { add_option (page, bo); return bo; };

	/* Timecode */
	add_option (_("Timecode"), new OptionEditorHeading (_("Timecode Settings")));

	// The template argument has to agree with the type used by the configuration's accessors,
	// because SC_ACCESS takes its setter argument from the getter.
	ComboOption<Timecode::TimecodeFormat>* smf = new ComboOption<Timecode::TimecodeFormat> ("timecode-format", _("Timecode frames-per-second"), SC_ACCESS (timecode_format));
	smf->add (Timecode::timecode_23976, _("23.976"));
	smf->add (Timecode::timecode_24, _("24"));
	smf->add (Timecode::timecode_24976, _("24.975"));
	smf->add (Timecode::timecode_25, _("25"));
	smf->add (Timecode::timecode_2997, _("29.97"));
	smf->add (Timecode::timecode_2997drop, _("29.97 drop"));
	smf->add (Timecode::timecode_30, _("30"));
	smf->add (Timecode::timecode_30drop, _("30 drop"));
	smf->add (Timecode::timecode_5994, _("59.94"));
	smf->add (Timecode::timecode_60, _("60"));
	add_option (_("Timecode"), smf);

	// Held in a member because parameter_changed ("external-sync") enables or disables this row
	// while the window is open.
	_pullup_option = new ComboOption<float> ("video-pullup", _("Pull-up / pull-down"), SC_ACCESS (video_pullup));
	_pullup_option->add (4.2667f, _("4.1667 + 0.1%"));
	_pullup_option->add (4.1667f, _("4.1667"));
	_pullup_option->add (4.0667f, _("4.1667 - 0.1%"));
	_pullup_option->add (0.1f, _("0.1"));
	_pullup_option->add (0.f, _("none"));
	_pullup_option->add (-0.1f, _("-0.1"));
	_pullup_option->add (-4.0667f, _("-4.1667 + 0.1%"));
	_pullup_option->add (-4.1667f, _("-4.1667"));
	_pullup_option->add (-4.2667f, _("-4.1667 - 0.1%"));
	add_option (_("Timecode"), _pullup_option);

	add_option (_("Timecode"), new OptionEditorHeading (_("Ext Timecode Offsets")));

	ClockOption* sco = new ClockOption ("slave-timecode-offset", _("Slave Timecode offset"), SC_ACCESS (slave_timecode_offset));
	sco->set_session (s);
	// A negative offset moves the time back: a received 01:00:00:00 with an offset of -00:00:10:00
	// is taken as 00:59:50:00.
	sco->clock ().set_negative_allowed (true);
	Zedor2ezu::UI::set_tip (sco->tip_widget (), _("The specified offset is added to the received timecode (MTC or LTC)."));
	add_option (_("Timecode"), sco);

	ClockOption* gco = new ClockOption ("timecode-generator-offset", _("Timecode Generator offset"), SC_ACCESS (timecode_generator_offset));
	gco->set_session (s);
	gco->clock ().set_negative_allowed (true);
	Zedor2ezu::UI::set_tip (gco->tip_widget (), _("Specify an offset which is added to the generated timecode (so far only LTC)."));
	add_option (_("Timecode"), gco);

	add_option (_("Timecode"), new OptionEditorHeading (_("JACK Transport/Time Settings")));
	bool_row (_("Timecode"), new BoolOption ("jack-time-master",
	                                          ZELT::string_compose (_("%1 is JACK Time Master (provides Bar|Beat|Tick and other information to JACK)"), PROGRAM_NAME),
	                                          SC_ACCESS (jack_time_master)));

	/* Sync */
	add_option (_("Sync"), new OptionEditorHeading (_("A/V Synchronization")));
	bool_row (_("Sync"), new BoolOption ("use-video-file-fps", _("Use Video File's FPS Instead of Timecode Value for Timeline and Video Monitor."), SC_ACCESS (use_video_file_fps)));
	bool_row (_("Sync"), new BoolOption ("videotimeline-pullup", _("Apply Pull-Up/Down to Video Timeline and Video Monitor (Unless using JACK-sync)."), SC_ACCESS (videotimeline_pullup)));
	add_option (_("Sync"), new OptionEditorBlank ());

	/* Fades */
	add_option (_("Fades"), new OptionEditorHeading (_("Audio Fades")));
	bool_row (_("Fades"), new BoolOption ("use-transport-fades", _("Declick when transport starts and stops"), SC_ACCESS (use_transport_fades)));
	bool_row (_("Fades"), new BoolOption ("use-monitor-fades", _("Declick when monitor state changes"), SC_ACCESS (use_monitor_fades)));
	bool_row (_("Fades"), new BoolOption ("use-region-fades", _("Region fades active"), SC_ACCESS (use_region_fades)));
	bool_row (_("Fades"), new BoolOption ("show-region-fades", _("Region fades visible"), SC_ACCESS (show_region_fades)));

	/* Media */
	add_option (_("Media"), new OptionEditorHeading (_("Audio File Format")));
	// Created without entries, since the formats on offer depend on the file type. The pointer
	// must be set before the parameter_changed call below, which returns without filling the list
	// while it is null.
	_sample_format_option = new ComboOption<VELMOR::SampleFormat> ("native-file-data-format", _("Sample format"), SC_ACCESS (native_file_data_format));
	add_option (_("Media"), _sample_format_option);
	// Fills the sample format list for the session's present file type. It can run before the file
	// type row exists because it reads the configuration, not that row. For a FLAC session still
	// set to 32-bit float it also changes the session's sample format, so merely opening this
	// window can alter the configuration.
	parameter_changed ("native-file-header-format");

	ComboOption<VELMOR::HeaderFormat>* hf = new ComboOption<VELMOR::HeaderFormat> ("native-file-header-format", _("File type"), SC_ACCESS (native_file_header_format));
	// Each row carries its own enum number, so the order shown is free: the second row holds 8 and
	// the third holds 1. The number 9, FLAC, is also tested in parameter_changed and has to stay
	// the same in both places.
	hf->add (VELMOR::HeaderFormat (0), _("Broadcast WAVE (4GB size limit)"));
	hf->add (VELMOR::HeaderFormat (8), _("Broadcast RF64"));
	hf->add (VELMOR::HeaderFormat (1), _("WAVE (4GB size limit)"));
	hf->add (VELMOR::HeaderFormat (2), _("WAVE-64"));
	hf->add (VELMOR::HeaderFormat (3), _("CAF"));
	hf->add (VELMOR::HeaderFormat (6), _("RF64"));
	hf->add (VELMOR::HeaderFormat (7), _("RF64 (WAV compatible)"));
	hf->add (VELMOR::HeaderFormat (9), _("FLAC"));
	add_option (_("Media"), hf);

	/* Locations */
	add_option (S_("Files|Locations"), new OptionEditorHeading (_("File Locations")));
	add_option (S_("Files|Locations"), new SearchPathOption ("audio-search-path", _("Search for audio files in:"), s->path (), SC_ACCESS (audio_search_path)));
	add_option (S_("Files|Locations"), new SearchPathOption ("midi-search-path", _("Search for MIDI files in:"), s->path (), SC_ACCESS (midi_search_path)));

	/* Filenames */
	add_option (_("Filenames"), new OptionEditorHeading (_("File Naming")));
	RouteDisplayBoolOption* tnn = new RouteDisplayBoolOption ("track-name-number", _("Prefix Track number"), SC_ACCESS (track_name_number));
	Zedor2ezu::UI::set_tip (tnn->tip_widget (), _("Adds the current track number to the beginning of the recorded file name."));
	add_option (_("Filenames"), tnn);
	BoolOption* tnt = new BoolOption ("track-name-take", _("Prefix Take Name"), SC_ACCESS (track_name_take));
	Zedor2ezu::UI::set_tip (tnt->tip_widget (), _("Adds the Take Name to the beginning of the recorded file name."));
	add_option (_("Filenames"), tnt);
	_take_name_option = new EntryOption ("take-name", _("Take Name"), SC_ACCESS (take_name));
	_take_name_option->set_invalid_chars (".");
	// Sets the first state only; later changes to the Prefix Take Name switch reach this row
	// through parameter_changed ("track-name-take").
	_take_name_option->set_sensitive (_session_config->get_track_name_take ());
	add_option (_("Filenames"), _take_name_option);

	/* Monitoring */
	add_option (_("Monitoring"), new OptionEditorHeading (_("Monitoring")));
	bool_row (_("Monitoring"), new BoolOption ("auto-input", _("Track Input Monitoring automatically follows transport state (\"auto-input\")"), SC_ACCESS (auto_input)));
	bool_row (_("Monitoring"), new BoolOption ("triggerbox-overrides-disk-monitoring", _("Cues containing clips disables implicit (auto) disk monitoring for the track"), SC_ACCESS (triggerbox_overrides_disk_monitoring)));
	// The row is added only if the action is found; otherwise the page simply goes without it.
	if (Glib::RefPtr<Gtk::Action> act = ActionManager::get_action ("Monitor", "UseMonitorSection", false)) {
		// This row is driven by the action instead of a configuration variable, which is why it
		// has no SC_ACCESS pair and its id matches no branch in parameter_changed.
		add_option (_("Monitoring"), new CheckOption ("unused", _("Use monitor section in this session"), act));
	}
	add_option (_("Monitoring"), new OptionEditorBlank ());

	/* Meterbridge */
	add_option (_("Meterbridge"), new OptionEditorHeading (_("Display Options")));
	bool_row (_("Meterbridge"), new BoolOption ("show-midi-on-meterbridge", _("Show Midi Tracks"), SC_ACCESS (show_midi_on_meterbridge)));
	bool_row (_("Meterbridge"), new BoolOption ("show-busses-on-meterbridge", _("Show Busses"), SC_ACCESS (show_busses_on_meterbridge)));
	bool_row (_("Meterbridge"), new BoolOption ("show-master-on-meterbridge", _("Include Master Bus"), SC_ACCESS (show_master_on_meterbridge)));
	add_option (_("Meterbridge"), new OptionEditorHeading (_("Button Area")));
	bool_row (_("Meterbridge"), new BoolOption ("show-rec-on-meterbridge", _("Rec-enable Button"), SC_ACCESS (show_rec_on_meterbridge)));
	bool_row (_("Meterbridge"), new BoolOption ("show-mute-on-meterbridge", _("Mute Button"), SC_ACCESS (show_mute_on_meterbridge)));
	bool_row (_("Meterbridge"), new BoolOption ("show-solo-on-meterbridge", _("Solo Button"), SC_ACCESS (show_solo_on_meterbridge)));
	bool_row (_("Meterbridge"), new BoolOption ("show-monitor-on-meterbridge", _("Monitor Buttons"), SC_ACCESS (show_monitor_on_meterbridge)));
	bool_row (_("Meterbridge"), new BoolOption ("show-fader-on-meterbridge", _("Fader as Gain Knob"), SC_ACCESS (show_fader_on_meterbridge)));
	add_option (_("Meterbridge"), new OptionEditorHeading (_("Name Labels")));
	bool_row (_("Meterbridge"), new BoolOption ("show-name-on-meterbridge", _("Track Name"), SC_ACCESS (show_name_on_meterbridge)));
	add_option (_("Meterbridge"), new OptionEditorBlank ());

	/* MIDI */
	add_option (_("MIDI"), new OptionEditorHeading (_("MIDI Options")));
	bool_row (_("MIDI"), new BoolOption ("draw-opaque-midi-regions", _("Draw tool creates opaque MIDI regions"), SC_ACCESS (draw_opaque_midi_regions)));
	bool_row (_("MIDI"), new BoolOption ("midi-copy-is-fork", _("MIDI region copies are independent"), SC_ACCESS (midi_copy_is_fork)));
	// The number beside each label is the value handed to the configuration, so labels may be
	// reworded or reordered but must keep their numbers.
	ComboOption<int>* imp = new ComboOption<int> ("insert-merge-policy", _("Policy for handling overlapping notes\n on the same MIDI channel"), SC_ACCESS (insert_merge_policy));
	imp->add (0, _("never allow them"));
	imp->add (1, _("don't do anything in particular"));
	imp->add (2, _("replace any overlapped existing note"));
	imp->add (3, _("shorten the overlapped existing note"));
	imp->add (4, _("shorten the overlapping new note"));
	imp->add (5, _("replace both overlapping notes with a single note"));
	add_option (_("MIDI"), imp);

	/* Scale & Tuning: the session's key */
	add_option (_("Scale & Tuning"), new OptionEditorHeading (_("Scale and Tuning")));
	// Not passed to Gtk::manage, unlike the button and the row around it: the destructor deletes
	// this box itself.
	_scale_box = new ScaleBox (_("Session"), false);
	_scale_box->show ();
	_scale_box->set (s->key ());
	Gtk::Button* use_scale = Gtk::manage (new Gtk::Button (_("Use this scale")));
	// Choosing a scale in the box does not go through a configuration setter; this click runs
	// scale_change, which hands the chosen key to the session.
	use_scale->signal_clicked ().connect (sigc::mem_fun (*this, &SessionOptionEditor::scale_change));
	use_scale->show ();
	_scale_box->pack_end (*use_scale, false, false, 12);
	Gtk::HBox* scale_row = Gtk::manage (new Gtk::HBox (false, 0));
	scale_row->pack_start (*_scale_box, false, false, 0);
	add_option (_("Scale & Tuning"), new FooOption (scale_row));

	/* Misc */
	add_option (_("Misc"), new OptionEditorHeading (_("Miscellaneous Options")));
	ComboOption<Temporal::TimeDomain>* tdo = new ComboOption<Temporal::TimeDomain> ("default-time-domain", _("Default time domain"), SC_ACCESS (default_time_domain));
	tdo->add (Temporal::AudioTime, _("Audio (wallclock) time"));
	tdo->add (Temporal::BeatTime, _("Musical (beats) time"));
	add_option (_("Misc"), tdo);
	add_option (_("Misc"), new OptionEditorHeading (_("Metronome")));
	bool_row (_("Misc"), new BoolOption ("count-in", _("Always count-in when recording"), SC_ACCESS (count_in)));
	add_option (_("Misc"), new OptionEditorHeading (_("Project Banner")));
	bool_row (_("Misc"), new BoolOption ("show-master-bus-comment-on-load", _("Show master bus comment window on session load"), SC_ACCESS (show_master_bus_comment_on_load)));
	add_option (_("Misc"), new OptionEditorHeading (_("Defaults")));
	Gtk::Button* save_defaults_button = Gtk::manage (new Gtk::Button (_("Use these settings as defaults")));
	save_defaults_button->signal_clicked ().connect (sigc::mem_fun (*this, &SessionOptionEditor::save_defaults));
	add_option (_("Misc"), new FooOption (save_defaults_button));

	/* the pull-up row is right from the start */
	parameter_changed ("external-sync");

	// The page has to exist by now, so this follows the add_option calls.
	set_current_page (_("Timecode"));
	_vbox.pack_end (_search_packer, false, false, 0);

	// Runs after the last add_option, since a row added later would miss its metadata. The cast
	// skips components that are not options, and ids without registered metadata give null and are
	// left as they are.
	for (auto& p : pages ()) {
		for (OptionEditorComponent* c : p.second->components) {
			if (Option* o = dynamic_cast<Option*> (c)) {
				if (std::vector<std::string> const* md = ZELT::Configuration::get_metadata (o->id ())) {
					o->set_metadata (*md);
				}
			}
		}
	}
}

// Runs before the base class is torn down, so the page's row may still hold the scale box.
SessionOptionEditor::~SessionOptionEditor ()
{
	/* the row's box goes with its page; the editor itself is ours */
	if (_scale_box) {
		if (Gtk::Container* parent = _scale_box->get_parent ()) {
			// Taken out of its container first, so that the row is not left holding a widget that
			// is about to be deleted.
			parent->remove (*_scale_box);
		}
		delete _scale_box;
	}
}

// Click handler of "Use this scale". Does nothing without a session or a scale box.
void
SessionOptionEditor::scale_change ()
{
	if (!_session || !_scale_box) {
		return;
	}
	// The key from the box is owned here and freed on return; set_key is given only a borrowed
	// pointer.
	std::unique_ptr<VELMOR::MusicalKey> k (_scale_box->get ());
	_session->set_key (k.get ());
}

// Takes the name of a changed parameter, lets the base class handle it first, then updates the
// rows that depend on it. It calls itself for related names; this ends because the names passed on
// match no branch here. The constructor also calls it directly to set up rows.
void
SessionOptionEditor::parameter_changed (std::string const& p)
{
	OptionEditor::parameter_changed (p);

	if (p == "external-sync") {
		std::shared_ptr<VELMOR::TransportMaster> tm = VELMOR::TransportMasterManager::instance ().current ();
		if (_pullup_option) {
			// The pull-up row is locked only when external sync is on and the current master is of
			// type 0 or there is none. With a master of another type it stays usable whatever the
			// external sync setting.
			if (tm && tm->type () != VELMOR::SyncSource (0)) {
				_pullup_option->set_sensitive (true);
			} else {
				_pullup_option->set_sensitive (!_session_config->get_external_sync ());
			}
		}
	} else if (p == "timecode-format") {
		// Both offsets are shown as timecode, so their rows are refreshed when the frame rate
		// changes although their own values did not.
		parameter_changed ("timecode-generator-offset");
		parameter_changed ("slave-timecode-offset");
	} else if (p == "track-name-take") {
		if (_take_name_option) {
			_take_name_option->set_sensitive (_session_config->get_track_name_take ());
		}
	} else if (p == "native-file-header-format") {
		if (!_sample_format_option) {
			return;
		}
		// Emptied before refilling, otherwise each change of file type would append the formats
		// again.
		_sample_format_option->clear ();
		// File types other than FLAC (9) offer all three formats; FLAC offers only the two integer
		// ones.
		if (_session_config->get_native_file_header_format () != VELMOR::HeaderFormat (9)) {
			_sample_format_option->add (VELMOR::SampleFormat (0), _("32-bit floating point"));
			_sample_format_option->add (VELMOR::SampleFormat (1), _("24-bit integer"));
			_sample_format_option->add (VELMOR::SampleFormat (2), _("16-bit integer"));
		} else {
			_sample_format_option->add (VELMOR::SampleFormat (1), _("24-bit integer"));
			_sample_format_option->add (VELMOR::SampleFormat (2), _("16-bit integer"));
			// Format 0, 32-bit float, is not in the FLAC list. A session that had it is moved to
			// 1, 24-bit integer, so the setting matches an entry on offer; formats 1 and 2 are
			// kept. This path returns without the explicit refresh below.
			if (_session_config->get_native_file_data_format () == VELMOR::SampleFormat (0)) {
				_session_config->set_native_file_data_format (VELMOR::SampleFormat (1));
				return;
			}
		}
		// Clearing the list dropped the shown choice, so the row is refreshed from the
		// configuration once the new entries are in.
		parameter_changed ("native-file-data-format");
	}
}

// Click handler of "Use these settings as defaults". Nothing is gathered from the rows here,
// because they have already written their values through their setters.
void
SessionOptionEditor::save_defaults ()
{
	_session->save_default_options ();
}

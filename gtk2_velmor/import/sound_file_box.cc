/* The sound-file browser's information and audition panel. */

#include <cerrno>
#include <cstring>
#include <sstream>

#include <glib/gstdio.h>
#include <glibmm/markup.h>
#include <glibmm/miscutils.h>
#include <gtkmm/image.h>
#include <gtkmm/stock.h>

#include "zelt/compose.h"
#include "zelt/transmitter.h"

#include "noktal/smf.h"

#include "velmor/media/audio_library.h"
#include "velmor/media/audiofilesource.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/auditioner.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/smf_source.h"
#include "velmor/media/source_factory.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"

#include "zedor2ezu/gtk_ui.h"

#include "app_hooks/gui_shell.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "editing/editor/public_editor.h"
#include "import/sound_file_box.h"
#include "audition/audition_region.h"
#include "shared_widgets/audio_clock.h"

using namespace VELMOR;
using ZELT::string_compose;

// Builds the panel from top to bottom in packing order: the table of file details, the tags box,
// the buttons and the seek slider. Signals are connected near the end, once the widgets are set
// up. The two clocks are made with plain new and not managed, so the destructor has to delete
// them.
SoundFileBox::SoundFileBox (bool /*persistent*/)
	: _table (7, 2)
	, _length (_("Length:"))
	, _format (_("Format:"))
	, _channels (_("Channels:"))
	, _samplerate (_("Sample Rate:"))
	, _timecode (_("Timestamp:"))
	, _tempomap (_("Tempo Map:"))
	, _length_clock (new AudioClock ("sfboxLengthClock", true, "", false, false, true, false))
	, _timecode_clock (new AudioClock ("sfboxTimecodeClock", true, "", false, false, false, false))
	, _main_box (false, 6)
	, _autoplay_btn (_("Auto-play"))
	, _seek_slider (0, 1000, 1)
	, _seek_button_pressed (false)
	, _src_quality (SrcBest)
	, _import_position (Editing::ImportAtTimestamp)
{
	set_name (X_("SoundFileBox"));
	set_border_width (6);

	_border_label.set_markup (_("<b>Sound File Information</b>"));
	// The frame's title becomes the file's name in setup_labels (), so a width cap and an ellipsis
	// keep a long name from widening the panel.
	_border_label.set_max_width_chars (50);
	_border_label.set_ellipsize (Pango::ELLIPSIZE_END);
	_border_frame.set_label_widget (_border_label);
	_main_box.set_border_width (6);
	_border_frame.add (_main_box);
	pack_start (_border_frame, true, true);

	_table.set_homogeneous (false);
	_table.set_row_spacings (6);
	_table.set_col_spacings (6);

	for (Gtk::Label* l : { &_format, &_channels, &_samplerate, &_length, &_timecode, &_tempomap }) {
		l->set_alignment (1, 0.5);
	}
	_format_text.set_alignment (0, 1);
	_format_text.set_max_width_chars (20);
	_format_text.set_ellipsize (Pango::ELLIPSIZE_END);
	_channels_value.set_alignment (0, 0.5);
	_samplerate_value.set_alignment (0, 0.5);
	_tempomap_value.set_alignment (0.5, 0.5);

	Gtk::AttachOptions const f = Gtk::FILL;
	// The format row spans table rows 0 to 2, twice the height of the others; the remaining five
	// take one row each, which uses up the seven rows.
	_table.attach (_format, 0, 1, 0, 2, f, f);
	_table.attach (_format_text, 1, 2, 0, 2, f, f);
	_table.attach (_channels, 0, 1, 2, 3, f, f);
	_table.attach (_channels_value, 1, 2, 2, 3, f, f);
	_table.attach (_samplerate, 0, 1, 3, 4, f, f);
	_table.attach (_samplerate_value, 1, 2, 3, 4, f, f);
	_table.attach (_length, 0, 1, 4, 5, f, f);
	_table.attach (*_length_clock, 1, 2, 4, 5, f, f);
	_table.attach (_timecode, 0, 1, 5, 6, f, f);
	_table.attach (*_timecode_clock, 1, 2, 5, 6, f, f);
	_table.attach (_tempomap, 0, 1, 6, 7, f, f);
	_table.attach (_tempomap_value, 1, 2, 6, 7, f, f);

	/* the length reads in the primary clock's mode */
	if (GUIShell::primary_clock_mode) {
		_length_clock->set_mode (AudioClock::Mode (GUIShell::primary_clock_mode ()));
	}
	_timecode_clock->set_mode (AudioClock::Timecode);

	_main_box.pack_start (_table, false, false);

	Gtk::Label* tags_label = Gtk::manage (new Gtk::Label (_("Tags:")));
	tags_label->set_alignment (0, 0.5);
	_main_box.pack_start (*tags_label, false, false);
	_tags.set_editable (true);
	_tags.set_wrap_mode (Gtk::WRAP_WORD);
	_main_box.pack_start (_tags, true, true);

	_button_box.set_homogeneous (false);
	_button_box.set_spacing (6);
	_play_btn.set_image (*Gtk::manage (new Gtk::Image (Gtk::Stock::MEDIA_PLAY, Gtk::ICON_SIZE_BUTTON)));
	_stop_btn.set_image (*Gtk::manage (new Gtk::Image (Gtk::Stock::MEDIA_STOP, Gtk::ICON_SIZE_BUTTON)));
	_play_btn.set_tooltip_text (_("Play"));
	_stop_btn.set_tooltip_text (_("Stop"));
	_button_box.pack_start (_play_btn, true, true);
	_button_box.pack_start (_stop_btn, true, true);
	_button_box.pack_start (_autoplay_btn, false, false);
	_main_box.pack_start (_button_box, false, false);

	_seek_slider.set_draw_value (false);
	// The two button handlers below need these events on the slider.
	_seek_slider.add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	_main_box.pack_start (_seek_slider, false, false);

	_tags.signal_focus_out_event ().connect (sigc::mem_fun (*this, &SoundFileBox::tags_entry_left));
	// The false argument runs these handlers before the slider's own. GTK's range widget consumes
	// button events, so a handler connected after it would not be reached.
	_seek_slider.signal_button_press_event ().connect (sigc::mem_fun (*this, &SoundFileBox::seek_button_press), false);
	_seek_slider.signal_button_release_event ().connect (sigc::mem_fun (*this, &SoundFileBox::seek_button_release), false);
	_play_btn.signal_clicked ().connect (sigc::mem_fun (*this, &SoundFileBox::audition));
	_stop_btn.signal_clicked ().connect (sigc::mem_fun (*this, &SoundFileBox::stop_audition));

	// The button takes its state from the configuration before the toggled handler is connected,
	// so building the panel doesn't write the setting back.
	_autoplay_btn.set_active (UIConfiguration::instance ().get_autoplay_files ());
	_autoplay_btn.signal_toggled ().connect (sigc::mem_fun (*this, &SoundFileBox::autoplay_toggled));

	// Stop and the slider stay off until audition_active () reports a running audition.
	_stop_btn.set_sensitive (false);
	_seek_slider.set_sensitive (false);
}

SoundFileBox::~SoundFileBox ()
{
	// Both connection lists go first, so no signal can reach a handler while the clocks and
	// widgets are being torn down.
	_auditioner_connections.drop_connections ();
	drop_connections ();
	delete _length_clock;
	delete _timecode_clock;
}

void
SoundFileBox::on_size_request (Gtk::Requisition* req)
{
	// The base class works out the natural size, then the width is raised to at least 300 pixels
	// times the UI scale: at a scale of 1.5 the minimum is 450. A larger natural width is kept.
	Gtk::VBox::on_size_request (req);
	req->width = std::max (req->width, (int) (300 * UIConfiguration::instance ().get_ui_scale ()));
}

void
SoundFileBox::set_session (Session* s)
{
	SessionHandlePtr::set_session (s);
	// Dropped before anything else, also when the session is null: otherwise the former session's
	// auditioner would go on moving this slider, and setting a session twice would call each
	// handler twice.
	_auditioner_connections.drop_connections ();
	if (!_session) {
		_play_btn.set_sensitive (false);
		_stop_btn.set_sensitive (false);
		return;
	}
	_length_clock->set_session (s);
	_timecode_clock->set_session (s);

	std::shared_ptr<Auditioner> a = _session->the_auditioner ();
	if (a) {
		Zedor2ezu::UI* gui = Zedor2ezu::UI::instance ();
		_session->AuditionActive.connect (_auditioner_connections, ZELT::invalidator (*this), std::bind (&SoundFileBox::audition_active, this, std::placeholders::_1), gui);
		a->AuditionProgress.connect (_auditioner_connections, ZELT::invalidator (*this),
		                             std::bind (&SoundFileBox::audition_progress, this, std::placeholders::_1, std::placeholders::_2), gui);
	}
}

void
SoundFileBox::audition_active (bool yn)
{
	_stop_btn.set_sensitive (yn);
	_seek_slider.set_sensitive (yn);
	if (!yn) {
		_seek_slider.set_value (0);
		// A drag may still be under way when the audition ends. Were the flag left set,
		// audition_progress () would ignore the next audition.
		_seek_button_pressed = false;
	}
}

// Moves the slider along with playback on its scale of 0 to 1000: sample 24000 of 96000 gives 250.
// Reports are ignored while the user holds the slider, which would otherwise jump away from the
// pointer, and when the length is zero or less, which can't be divided by.
void
SoundFileBox::audition_progress (samplecnt_t pos, samplecnt_t len)
{
	if (_seek_button_pressed || len <= 0) {
		return;
	}
	_seek_slider.set_value (pos * 1000.0 / len);
	// seek_button_release () turns the slider off; the first progress report after it turns it on
	// again here.
	_seek_slider.set_sensitive (true);
}

bool
SoundFileBox::seek_button_press (GdkEventButton*)
{
	_seek_button_pressed = true;
	// Returning false passes the event on to the slider's own handler, which does the dragging.
	return false;
}

bool
SoundFileBox::seek_button_release (GdkEventButton*)
{
	_seek_button_pressed = false;
	if (_session && _session->the_auditioner ()) {
		// The slider's 0 to 1000 becomes a percentage: 250 is sent as 25.
		_session->the_auditioner ()->seek_to_percent (_seek_slider.get_value () / 10.0);
	}
	_seek_slider.set_sensitive (false);
	return false;
}

// Shows the details of `filename` and makes it the file that audition () plays and save_tags ()
// writes to. MIDI is tested first, then audio. A file taken for MIDI gives true even if it can't
// be opened, with Play turned off; an empty path or an unreadable audio file gives false and blank
// fields.
bool
SoundFileBox::setup_labels (std::string const& filename)
{
	// This must come before _path changes, because save_tags () files the tags under the current
	// _path; afterwards the old file's tags would be stored for the new one.
	if (!_path.empty ()) {
		/* what was typed for the file shown until now */
		tags_changed ();
	}
	_path = filename;

	if (SMFSource::valid_midi_file (_path)) {
		Noktal::SMF smf;
		bool const opened = smf.open (_path, 1, true) == 0;
		if (!opened) {
			ZELT::error << string_compose (_("Could not read file: %1."), _path) << endmsg;
		}
		_border_label.set_markup (_("<b>MIDI File Information</b>"));
		_samplerate_value.set_text ("-");
		// set_text also drops the bold markup that an audio file with another sample rate may have
		// left here.
		_samplerate.set_text (_("Sample Rate:"));
		_samplerate.set_name ("NewSessionSR2Label");
		_samplerate_value.set_name ("NewSessionSR2Label");
		// Emptying the box matters beyond looks: the next setup_labels () call runs tags_changed
		// () for this path, and an empty box makes it return without saving the former file's tags
		// here.
		_tags.get_buffer ()->set_text ("");
		_timecode_clock->set (Temporal::timepos_t ((samplepos_t) 0), false);
		_length_clock->set_duration (Temporal::timecnt_t ((samplepos_t) 0), false);
		_tags.set_sensitive (false);

		if (opened) {
			if (smf.smf_format () == 0) {
				_format_text.set_text (_("MIDI Type 0"));
			} else {
				_format_text.set_text (string_compose (_("%1 (%2 Tracks)"), smf.smf_format () == 2 ? _("MIDI Type 2") : _("MIDI Type 1"), smf.num_tracks ()));
			}
			_channels_value.set_text (VELMOR_UI_UTILS::midi_channels_as_string (smf.used_channels ()));
			if (smf.num_tempos () == 0) {
				_tempomap_value.set_text (_("No tempo data"));
			} else if (smf.num_tempos () == 1) {
				Noktal::SMF::Tempo const* t = smf.nth_tempo (0);
				std::ostringstream qpm;
				// The tempo is stored as microseconds per quarter note, so 500000 gives 60000000 /
				// 500000 = 120.
				qpm << 60000000.0 / t->microseconds_per_quarter_note;
				_tempomap_value.set_text (string_compose (_("%1/%2 \u2669 = %3"), t->numerator, t->denominator, qpm.str ()));
			} else {
				_tempomap_value.set_text (string_compose (_("map with %1 sections"), smf.num_tempos ()));
			}
			_play_btn.set_sensitive (_session != nullptr);
		} else {
			_channels_value.set_text ("");
			_tempomap_value.set_text (_("No tempo data"));
			_play_btn.set_sensitive (false);
		}
		return true;
	}

	std::string error_msg;
	if (_path.empty () || !AudioFileSource::get_soundfile_info (_path, _sf_info, error_msg)) {
		_border_label.set_markup (_("<b>File Information</b>"));
		_format_text.set_text ("");
		_channels_value.set_text ("");
		_samplerate_value.set_text ("");
		_tempomap_value.set_text ("");
		_tags.get_buffer ()->set_text ("");
		_length_clock->set_duration (Temporal::timecnt_t ((samplepos_t) 0), false);
		_timecode_clock->set (Temporal::timepos_t ((samplepos_t) 0), false);
		_tags.set_sensitive (false);
		_play_btn.set_sensitive (false);
		return false;
	}

	// The name is set as markup, so characters such as & and < in it must be escaped.
	_border_label.set_markup (string_compose ("<b>%1</b>", Glib::Markup::escape_text (Glib::path_get_basename (_path))));
	std::string fmt = _sf_info.format_name;
	// Strips a leading "Format: " of eight characters, as the row has its own label; a shorter
	// name simply doesn't match.
	if (fmt.compare (0, 8, "Format: ") == 0) {
		fmt = fmt.substr (8);
	}
	_format_text.set_text (fmt);
	_channels_value.set_text (string_compose ("%1", _sf_info.channels));
	_tempomap_value.set_text ("");

	// A rate that differs from the session's is shown in bold and under another widget name. Both
	// branches set text and names, so nothing carries over from the file shown before.
	if (_session && _sf_info.samplerate != (float) _session->sample_rate ()) {
		_samplerate.set_markup (string_compose ("<b>%1</b>", _("Sample Rate:")));
		_samplerate_value.set_markup (string_compose (X_("<b>%1 Hz</b>"), _sf_info.samplerate));
		_samplerate.set_name ("NewSessionSR1Label");
		_samplerate_value.set_name ("NewSessionSR1Label");
	} else {
		_samplerate.set_text (_("Sample Rate:"));
		_samplerate_value.set_text (string_compose (X_("%1 Hz"), _sf_info.samplerate));
		_samplerate.set_name ("NewSessionSR2Label");
		_samplerate_value.set_name ("NewSessionSR2Label");
	}

	/* lengths in the session's samples; without a session, in the file's own */
	double src_coef = 1.0;
	if (_session && _sf_info.samplerate > 0) {
		// One second of a 44100 Hz file in a 48000 Hz session: 44100 * (48000 / 44100) = 48000
		// samples. The 0.5 added below rounds to the nearest sample instead of cutting off.
		src_coef = (double) _session->nominal_sample_rate () / _sf_info.samplerate;
	}
	_length_clock->set_duration (Temporal::timecnt_t ((samplepos_t) (_sf_info.length * src_coef + 0.5)), true);
	_timecode_clock->set (Temporal::timepos_t ((samplepos_t) (_sf_info.timecode * src_coef + 0.5)), true);

	// Reading and saving both go through tag_key (), so they have to keep using the same key for a
	// path.
	std::vector<std::string> const tags = Library->get_tags (tag_key (_path));
	std::string text;
	for (size_t i = 0; i < tags.size (); ++i) {
		// Joined with commas, which tags_changed () splits on again; a tag that itself holds a
		// comma would come back as two.
		text += (i ? ", " : "") + tags[i];
	}
	_tags.get_buffer ()->set_text (text);
	_tags.set_sensitive (true);
	if (_session) {
		_play_btn.set_sensitive (true);
	}
	return true;
}

bool
SoundFileBox::autoplay () const
{
	return _autoplay_btn.get_active ();
}

void
SoundFileBox::update_autoplay ()
{
	bool const config = UIConfiguration::instance ().get_autoplay_files ();
	if (_autoplay_btn.get_active () != config) {
		_autoplay_btn.set_active (config);
	}
}

void
SoundFileBox::autoplay_toggled ()
{
	UIConfiguration::instance ().set_autoplay_files (_autoplay_btn.get_active ());
}

// The false return lets this serve as a GLib timeout or idle handler that runs once.
bool
SoundFileBox::audition_oneshot ()
{
	audition ();
	return false;
}

// Dereferences _session unchecked, so a caller must have tested it, as audition () does.
std::shared_ptr<Region>
SoundFileBox::audition_region_for (std::string const& path)
{
	/* converted at the quality the import window offers for the import itself */
	return audition_region_for_file (*_session, path, _src_quality);
}

void
SoundFileBox::audition ()
{
	if (!_session) {
		return;
	}
	// Comes before the file is looked at, so whatever was playing stops even when the new file is
	// missing or gives no region.
	_session->cancel_audition ();

	if (!Glib::file_test (_path, Glib::FILE_TEST_EXISTS)) {
		ZELT::warning << string_compose (_("Could not read file: %1 (%2)."), _path, strerror (errno)) << endmsg;
		return;
	}
	std::shared_ptr<Region> r = audition_region_for (_path);
	if (!r) {
		return;
	}

	Temporal::timepos_t pos ((samplepos_t) 0);
	switch (_import_position) {
	case Editing::ImportAtEditPoint:
		if (PublicEditor::instance ()) {
			pos = PublicEditor::instance ()->get_preferred_edit_position (Editing::EDIT_IGNORE_NONE, false, false);
		}
		break;
	case Editing::ImportAtPlayhead:
		pos = Temporal::timepos_t (_session->transport_sample ());
		break;
	case Editing::ImportAtStart:
		pos = Temporal::timepos_t (_session->current_start_sample ());
		break;
	// Other import positions, among them the initial ImportAtTimestamp, leave the region at sample
	// 0.
	default:
		break;
	}
	r->set_position (pos);
	_session->audition_region (r);
}

void
SoundFileBox::stop_audition ()
{
	if (_session) {
		_session->cancel_audition ();
	}
}

bool
SoundFileBox::tags_entry_left (GdkEventFocus*)
{
	tags_changed ();
	return false;
}

// Splits the box's text at commas and line ends, trims each piece and saves the result. "drum,
// kick\n\nloop" gives drum, kick and loop; the empty piece between the line ends is not counted.
void
SoundFileBox::tags_changed ()
{
	std::string const text = _tags.get_buffer ()->get_text ();
	if (text.empty ()) {
		return;
	}
	std::vector<std::string> tags;
	size_t pieces = 0;
	size_t start = 0;
	// The test is <= because a text ending in a separator leaves start equal to the size: for "a,"
	// the last round starts at 2, where substr still gives a valid empty string, and then stops.
	while (start <= text.size ()) {
		size_t const end = text.find_first_of (",\n", start);
		std::string const piece = text.substr (start, end == std::string::npos ? std::string::npos : end - start);
		size_t const b = piece.find_first_not_of (" \t\r\n");
		if (!piece.empty ()) {
			// Counts pieces of blanks too, though they add no tag. A text of spaces alone
			// therefore saves an empty list, while one of separators alone counts zero and only
			// gives the warning.
			++pieces;
		}
		if (b != std::string::npos) {
			size_t const e = piece.find_last_not_of (" \t\r\n");
			tags.push_back (piece.substr (b, e - b + 1));
		}
		if (end == std::string::npos) {
			break;
		}
		start = end + 1;
	}
	if (pieces == 0) {
		ZELT::warning << "SoundFileBox: Could not tokenize string: " << text << endmsg;
		return;
	}
	save_tags (tags);
}

// Files the tags under _path as it is at the time of the call, then has the library save its
// changes at once.
void
SoundFileBox::save_tags (std::vector<std::string> const& tags)
{
	Library->set_tags (tag_key (_path), tags);
	Library->save_changes ();
}

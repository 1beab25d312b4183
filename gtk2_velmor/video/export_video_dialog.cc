/*
 * Exports the session's master bus together with a video file: the audio is first written to a
 * temporary file by the session's export handler, then ffmpeg encodes it with the video.
 * launch_export checks the choices, runs the audio export while keeping the window alive, and
 * hands over to encode_video; finished receives the encoder's end and answers the dialog. Input
 * files are probed beforehand in a worker thread, one at a time, and the results are cached by
 * path and checked against the file's state. The Export button depends on that cache, and the
 * transcoder made for a probe is reused for the encoding. Dialog state is touched in the GUI
 * thread, the worker writing just into its own shared job.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <sstream>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtk/gtk.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/frame.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "zelt/compose.h"
#include "zelt/file_utils.h"
#include "zelt/string_convert.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/backend/port.h"
#include "velmor/export/export_channel_configuration.h"
#include "velmor/export/export_filename.h"
#include "velmor/export/export_handler.h"
#include "velmor/export/export_status.h"
#include "velmor/export/export_timespan.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"
#include "velmor/session/session_directory.h"
#include "velmor/session/session_metadata.h"

#include "zedor2ezu/utils.h"

#include "widgets/misc_widgets.h"

#include "app_hooks/gui_shell.h"
#include "text/i18n.h"
#include "windows/velmor_message_dialog.h"

#include "video/export_video_dialog.h"
#include "video/transcode_ffmpeg.h"
#include "video/video_timeline.h"
#include "video/video_utils.h"

using std::string;

namespace {

// Identity, size and modification time to the nanosecond. The change time is left out, so a mere
// change of permissions on the output does not count as the encoder having written it.
bool
same_file_state (struct stat const& a, struct stat const& b)
{
	return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec
	       && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

/* the file as it was probed: its change time moves too when it is made
 * readable or rewritten with its old modification time */
bool
same_file_version (struct stat const& a, struct stat const& b)
{
	return same_file_state (a, b) && a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Comparing canonical paths comes first because it also works for an output that does not exist
// yet. Device and inode then catch hard links, which have different paths but share the contents.
bool
same_file (string const& a, string const& b)
{
	if (a.empty () || b.empty ()) {
		return false;
	}
	if (ZELT::canonical_path (a) == ZELT::canonical_path (b)) {
		return true;
	}
	struct stat sa, sb;
	return ::stat (a.c_str (), &sa) == 0 && ::stat (b.c_str (), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

/* worth handing to ffprobe: a file that is there */
bool
probeable (string const& path)
{
	// The test follows links, so a link to a regular file is probed, while directories and pipes
	// are not.
	return !path.empty () && Glib::file_test (path, Glib::FILE_TEST_IS_REGULAR);
}

} // namespace

/* One probe of an input file, made in a thread of its own. */
struct ExportVideoDialog::ProbeJob {
	// The worker fills in the fields below, and the GUI thread reads them after the worker has
	// handed the job over or been joined. That order is what makes a lock unnecessary.
	std::string path;
	/* the file as it was before it was probed */
	struct stat file;
	bool have_file = false;
	// Constructed in the worker, later moved into the cache and from there to an export.
	std::unique_ptr<TranscodeFfmpeg> transcoder;
	/* the dialog waiting for the result; null once it is gone or has it
	 * (only touched in the GUI thread) */
	ExportVideoDialog* dialog = nullptr;
};

// Without the encoder just a message and a closing button are built, and options_box,
// cancel_button and progress_box stay null. apply_state, look_up_input and launch_export therefore
// test _tools_found before they go on.
ExportVideoDialog::ExportVideoDialog ()
	: VelmorDialog (_("Export Video File "), true, false)
	, aborted (false)
	, normalize (false)
	, previous_progress (0)
	, transcoder (0)
	, output_label (_("File:"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER)
	, output_browse_button (_("Browse"))
	, input_label (_("Video:"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER)
	, input_browse_button (_("Browse"))
	, export_button (_("Export"))
	, options_box (0)
	, cancel_button (0)
	, abort_button (_("Abort"))
	, progress_box (0)
	, normalize_check (_("Normalize audio"))
	, copy_codec_check (_("Mux only - copy video codec"))
	, metadata_check (_("Include session metadata"))
	, debug_check (_("Debug Mode: Print ffmpeg command and output to stdout."))
	, _tools_found (false)
	, _input_readable (false)
	, _closing (false)
	, _output_existed (false)
	, _starting_encoder (false)
	, _export_start (0)
	, _export_end (0)
{
	set_name ("ExportVideoDialog");
	set_modal (true);
	set_skip_taskbar_hint (true);
	set_resizable (false);

	{
		/* only to learn whether the encoder can be run at all */
		TranscodeFfmpeg probe ("");
		_tools_found = probe.tools_found ();
	}

	if (!_tools_found) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label (_("ffmpeg installation was not found. Video Export is not possible. See the Log window for more information."), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER));
		l->set_line_wrap (true);
		get_vbox ()->pack_start (*l, false, false, 8);
		add_button (Gtk::Stock::OK, Gtk::RESPONSE_CANCEL);
		show_all_children ();
		return;
	}

	options_box = Gtk::manage (new Gtk::VBox);

	/* output */
	Gtk::Frame* f = Gtk::manage (new Gtk::Frame (_("Output (file extension defines format)")));
	Gtk::HBox* hbox = Gtk::manage (new Gtk::HBox);
	hbox->set_border_width (2);
	hbox->pack_start (output_label, false, false, 3);
	hbox->pack_start (output_entry, true, true, 3);
	hbox->pack_start (output_browse_button, false, false, 3);
	output_entry.set_width_chars (38);
	f->add (*hbox);
	options_box->pack_start (*f, false, true, 4);

	/* input */
	f = Gtk::manage (new Gtk::Frame (_("Input")));
	Gtk::VBox* vbox = Gtk::manage (new Gtk::VBox);
	vbox->set_border_width (2);
	hbox = Gtk::manage (new Gtk::HBox);
	hbox->pack_start (input_label, false, false, 3);
	hbox->pack_start (input_entry, true, true, 3);
	hbox->pack_start (input_browse_button, false, false, 3);
	vbox->pack_start (*hbox, false, false, 2);
	hbox = Gtk::manage (new Gtk::HBox);
	hbox->pack_start (*Gtk::manage (new Gtk::Label (_("Audio:"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER)), false, false, 3);
	hbox->pack_start (*Gtk::manage (new Gtk::Label (_("Master Bus"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER)), false, false, 2);
	vbox->pack_start (*hbox, false, false, 2);
	f->add (*vbox);
	options_box->pack_start (*f, false, true, 4);

	/* settings */
	f = Gtk::manage (new Gtk::Frame (_("Settings")));
	Gtk::Table* t = Gtk::manage (new Gtk::Table (7, 2));
	t->set_border_width (2);
	t->set_spacings (4);
	const Gtk::AttachOptions xy = Gtk::EXPAND | Gtk::FILL;
	// The three lists take rows 0 to 2 and the four check buttons rows 3 to 6, which fills the
	// table's seven rows.
	int row = 0;
	for (auto const& r : { std::make_pair (_("Range:"), (Gtk::Widget*) &range_combo), std::make_pair (_("Sample Rate:"), (Gtk::Widget*) &samplerate_combo),
	                       std::make_pair (_("Audio Quality:"), (Gtk::Widget*) &bitrate_combo) }) {
		t->attach (*Gtk::manage (new Gtk::Label (r.first, Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER)), 0, 1, row, row + 1, xy, xy);
		t->attach (*r.second, 1, 2, row, row + 1, xy, xy);
		++row;
	}
	for (Gtk::CheckButton* c : { &normalize_check, &copy_codec_check, &metadata_check, &debug_check }) {
		t->attach (*c, 0, 2, row, row + 1, xy, xy);
		++row;
	}
	f->add (*t);
	options_box->pack_start (*f, false, true, 4);

	// The first entry must stay first: encode_video passes a bitrate to the encoder from row 1 on.
	for (const char* b : { "(default for codec)", "64k", "128k", "192k", "256k", "320k" }) {
		bitrate_combo.append_text (b[0] == '(' ? _("(default for codec)") : b);
	}
	// launch_export switches on these row numbers and get_state saves them, so a new rate inserted
	// in between would change the meaning of saved settings.
	samplerate_combo.append_text (_("Session Rate"));
	samplerate_combo.append_text ("44100");
	samplerate_combo.append_text ("48000");

	progress_box = Gtk::manage (new Gtk::VBox);
	progress_box->pack_start (progress_bar, false, false);
	progress_box->pack_start (abort_button, false, false);

	get_vbox ()->set_spacing (4);
	get_vbox ()->pack_start (*options_box, false, false);
	get_vbox ()->pack_start (*progress_box, false, false);
	// Keeps show_all_children below from showing the progress part. The call does not reach its
	// children either, which is why launch_export shows the bar and the button one by one.
	progress_box->set_no_show_all (true);

	VelmorWidgets::set_tooltip (normalize_check, _("<b>When enabled</b>, the audio is normalized to 0dBFS during export."));
	VelmorWidgets::set_tooltip (copy_codec_check,
	                            _("<b>When enabled</b>, the video is not re-encoded, but the original video codec is reused. In some cases this can lead to audio/video synchronization issues. "
	                              "This also only works if the exported range is not longer than the video. Adding black space at the start or end requires encoding.\n"
	                              "<b>When disabled</b>, the video is re-encoded, this may lead to quality loss, but this is the safer option and generally preferable."));
	VelmorWidgets::set_tooltip (metadata_check, _("<b>When enabled</b>, information from Menu > Session > Metadata is included in the video file."));
	VelmorWidgets::set_tooltip (samplerate_combo, _("Select the sample rate of the audio track. Prefer 48kHz, which is the standard for video files."));
	VelmorWidgets::set_tooltip (bitrate_combo, _("Select the bitrate of the audio track in kbit/sec. Higher values result in better quality, but also a larger file."));

	output_browse_button.signal_clicked ().connect (sigc::mem_fun (*this, &ExportVideoDialog::open_outfn_dialog));
	input_browse_button.signal_clicked ().connect (sigc::mem_fun (*this, &ExportVideoDialog::open_invid_dialog));
	export_button.signal_clicked ().connect (sigc::mem_fun (*this, &ExportVideoDialog::launch_export));
	abort_button.signal_clicked ().connect (sigc::mem_fun (*this, &ExportVideoDialog::abort_clicked));
	input_entry.signal_changed ().connect (sigc::mem_fun (*this, &ExportVideoDialog::set_original_file_information));
	/* a name typed and committed is probed without waiting for the pause */
	input_entry.signal_activate ().connect (sigc::mem_fun (*this, &ExportVideoDialog::probe_input_now));
	input_entry.signal_focus_out_event ().connect ([this] (GdkEventFocus*) {
		probe_input_now ();
		// False lets the entry go on with its own handling of the lost focus.
		return false;
	});
	/* nothing is exported before a range is chosen */
	range_combo.signal_changed ().connect (sigc::mem_fun (*this, &ExportVideoDialog::update_export_sensitivity));

	cancel_button = add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	// Not added as a response button: a click has to start the export with the dialog still open.
	// The response follows from end_dialog.
	get_action_area ()->pack_start (export_button, false, false);

	show_all_children ();
}

ExportVideoDialog::~ExportVideoDialog ()
{
	// The timers and signals go first, since their handlers use this object.
	audio_progress_connection.disconnect ();
	_save_connection.disconnect ();
	/* the entry may still report a focus change while it goes */
	_closing = true;
	_probe_timer.disconnect ();
	if (_probe_job) {
		/* its result, when it comes, finds nobody */
		_probe_job->dialog = 0;
	}
	if (_probe_thread.joinable ()) {
		// The thread must be joined before its object is destroyed, or the program terminates.
		// This waits for a running probe to end. The job itself survives in the idle callback's
		// own reference.
		_probe_thread.join ();
	}
	drop_connections ();
	// Deleted directly rather than through drop_transcoder, as no signal of the transcoder is
	// being handled here.
	if (transcoder) {
		transcoder->cancel ();
		delete transcoder;
		transcoder = 0;
		/* the temporary audio of a run cut short */
		remove_file (audio_file);
	}
}

void
ExportVideoDialog::set_session (VELMOR::Session* s)
{
	VelmorDialog::set_session (s);
	// Dropped before connecting again, so a former session no longer asks this dialog for its
	// settings.
	_save_connection.disconnect ();
	if (_session) {
		/* the settings are kept with the session while this dialog exists */
		_session->SessionSaveUnderway.connect_same_thread (_save_connection, [this] () {
			if (_session) {
				_session->add_extra_xml (get_state ());
			}
		});
	}
}

VideoTimeLine*
ExportVideoDialog::video_timeline () const
{
	// The hook may be unset and its result may be null; callers treat both as having no timeline
	// and use an offset and duration of 0.
	return GUIShell::video_timeline ? GUIShell::video_timeline () : 0;
}

string
ExportVideoDialog::absolute_path (string const& path) const
{
	// An empty name stays empty so that launch_export can recognise it. "cut.mp4" becomes the path
	// of cut.mp4 in the export folder.
	if (path.empty () || Glib::path_is_absolute (path) || !_session) {
		return path;
	}
	/* a bare name is a file of the session's export folder, never an option
	 * or an address to the encoder */
	return Glib::build_filename (_session->session_directory ().export_path (), path);
}

/* ---- state */

XMLNode&
ExportVideoDialog::get_state () const
{
	// Range and sample rate are saved as row numbers, the bitrate as its text. The node is
	// allocated here and handed out by reference; it is not freed in this method.
	XMLNode* node = new XMLNode (X_("Videoexport"));
	node->set_property (X_("OutputFile"), string (output_entry.get_text ()));
	node->set_property (X_("ExportRange"), ZELT::int32_to_string (range_combo.get_active_row_number ()));
	node->set_property (X_("AudioSRChoice"), ZELT::int32_to_string (samplerate_combo.get_active_row_number ()));
	node->set_property (X_("AudioBitrate"), string (bitrate_combo.get_active_text ()));
	node->set_property (X_("NormalizeAudio"), ZELT::bool_to_string (normalize_check.get_active ()));
	node->set_property (X_("CopyVCodec"), ZELT::bool_to_string (copy_codec_check.get_active ()));
	node->set_property (X_("Metadata"), ZELT::bool_to_string (metadata_check.get_active ()));
	return *node;
}

// Fills the dialog in layers: defaults, then the video used by the timeline, then the settings
// saved with the session. The order matters because each later layer overrides the earlier one.
// With range set, the selection is what gets exported, whatever range was saved.
void
ExportVideoDialog::apply_state (TimeSelection& selection, bool range)
{
	export_range = selection;
	if (!_tools_found || !_session) {
		return;
	}

	output_entry.set_text (_session->session_directory ().export_path () + "/export.mp4");

	VideoTimeLine* vtl = video_timeline ();
	range_combo.clear_items ();
	range_combo.append_text (_("from session start marker to session end marker"));
	// A video that begins before zero is exported from zero on, as launch_export clamps the start,
	// so the row is named accordingly.
	if (vtl && vtl->video_offset () < 0) {
		range_combo.append_text (_("from 00:00:00:00 to the video end"));
	} else {
		range_combo.append_text (_("from video start to video end"));
	}
	// The third row exists just when there is a selection; launch_export can thus rely on row 2
	// having one.
	if (!export_range.empty ()) {
		range_combo.append_text (_("Selected range"));
	}
	if (range) {
		/* no row without a selection: Export waits for a choice */
		if (!export_range.empty ()) {
			range_combo.set_active (2);
		}
	} else {
		range_combo.set_active (1);
	}

	bitrate_combo.set_active (0);
	samplerate_combo.set_active (0);
	normalize_check.set_active (false);
	copy_codec_check.set_active (false);
	metadata_check.set_active (false);

	string input;
	if (XMLNode* node = _session->extra_xml (X_("Videotimeline"))) {
		string original;
		string filename;
		string local_text;
		bool local = false;
		// The original file is preferred as long as it still exists. Otherwise the timeline's own
		// file is taken, provided it is marked local.
		if (node->get_property (X_("OriginalVideoFile"), original) && Glib::file_test (original, Glib::FILE_TEST_EXISTS)) {
			input = original;
		} else if (node->get_property (X_("Filename"), filename) && !filename.empty () && node->get_property (X_("LocalFile"), local_text)
		           && ZELT::string_to_bool (local_text, local) && local) {
			// A relative name belongs to the session's video folder. Reading the first character
			// is allowed because the empty name was excluded above.
			if (filename.at (0) != '/') {
				filename = Glib::build_filename (_session->session_directory ().video_path (), filename);
			}
			if (Glib::file_test (filename, Glib::FILE_TEST_EXISTS)) {
				input = filename;
			}
		}
	}
	// Changing the text triggers a lookup that may start the typing pause; probe_input_now at the
	// end cancels that timer and probes at once.
	input_entry.set_text (input);

	if (XMLNode* node = _session->extra_xml (X_("Videoexport"))) {
		string v;
		int32_t i;
		bool b;
		if (node->get_property (X_("OutputFile"), v)) {
			output_entry.set_text (v);
		}
		// Row 0 is the one saved value that needs restoring. Row 1 is already the default, and row
		// 2 depends on a selection that may no longer exist.
		if (node->get_property (X_("ExportRange"), v) && ZELT::string_to_int32 (v, i) && i == 0 && !range) {
			range_combo.set_active (0);
		}
		// The limits match the three rows of the list, so a saved number outside them leaves the
		// session rate chosen.
		if (node->get_property (X_("AudioSRChoice"), v) && ZELT::string_to_int32 (v, i) && i >= 0 && i <= 2) {
			samplerate_combo.set_active (i);
		}
		if (node->get_property (X_("AudioBitrate"), v)) {
			Zedor2ezu::set_active_text_if_present (bitrate_combo, v);
		}
		struct {
			const char* name;
			Gtk::CheckButton* check;
		} const flags[] = { { "NormalizeAudio", &normalize_check }, { "CopyVCodec", &copy_codec_check }, { "Metadata", &metadata_check } };
		for (auto const& fl : flags) {
			// A property that is absent or cannot be parsed leaves the box at the default set
			// above.
			if (node->get_property (fl.name, v) && ZELT::string_to_bool (v, b)) {
				fl.check->set_active (b);
			}
		}
	}

	// By now the entry has its final text, so the probe starts for the right file.
	probe_input_now ();
	options_box->show ();
	cancel_button->show ();
	export_button.show ();
	progress_box->hide ();
}

/* The input's text changed: an input probed before is known at once; a new
 * one is probed once the typing pauses, in a thread of its own. Until then
 * it cannot be exported. */
void
ExportVideoDialog::set_original_file_information ()
{
	look_up_input (false);
}

/* The input is wanted now (the dialog opens, the entry is committed or
 * left): probe it unless it is known. */
void
ExportVideoDialog::probe_input_now ()
{
	look_up_input (true);
}

// Decides what is known of the current input. A cached result counts immediately, an existing file
// is probed now or after the pause, and anything else stays unreadable, which keeps Export
// disabled.
void
ExportVideoDialog::look_up_input (bool now)
{
	if (!_tools_found || _closing) {
		return;
	}
	// Each change cancels the pending timer, so the 300 ms count from the last keystroke.
	_probe_timer.disconnect ();
	const string infn = absolute_path (input_entry.get_text ());
	_input_readable = false;
	if (InputProbe* p = cached_probe (infn)) {
		_input_readable = p->readable;
	} else if (probeable (infn)) {
		if (now) {
			start_probe (infn);
		} else {
			_probe_timer = Glib::signal_timeout ().connect ([this] () {
				probe_input_now ();
				// Makes the timer fire once.
				return false;
			}, 300);
		}
	}
	update_export_sensitivity ();
}

// Starts the worker unless one is running. A single waiting path is kept: if A is being probed
// while B and then C are asked for, C follows A and B is skipped.
void
ExportVideoDialog::start_probe (string const& path)
{
	if (_probe_job) {
		/* one at a time: the latest wish waits for the running one */
		if (_probe_job->path == path) {
			// The wish has come back to the file being probed, so the one waiting is out of date.
			_probe_next.clear ();
		} else {
			_probe_next = path;
		}
		return;
	}
	_probe_next.clear ();
	std::shared_ptr<ProbeJob> job = std::make_shared<ProbeJob> ();
	job->path = path;
	job->dialog = this;
	_probe_job = job;
	// The thread captures the job and not the dialog, so it holds a reference of its own and
	// touches no member or widget.
	_probe_thread = std::thread ([job] () {
		/* a change of the file while it is probed makes it stale at once */
		job->have_file = ::stat (job->path.c_str (), &job->file) == 0;
		job->transcoder.reset (new TranscodeFfmpeg (job->path));
		// g_idle_add may be called from any thread and runs the callback in the main loop. The
		// pointer handed over is a heap copy of the shared pointer, which keeps the job alive
		// until then.
		g_idle_add (&ExportVideoDialog::probe_done_idle, new std::shared_ptr<ProbeJob> (job));
	});
}

int
ExportVideoDialog::probe_done_idle (void* data)
{
	// Takes back the heap copy made by the worker, so it is released on return whether or not a
	// dialog still waits.
	std::unique_ptr<std::shared_ptr<ProbeJob>> job (static_cast<std::shared_ptr<ProbeJob>*> (data));
	if ((*job)->dialog) {
		(*job)->dialog->probe_done (*job);
	}
	// Removes the idle source after this one call.
	return FALSE;
}

void
ExportVideoDialog::probe_done (std::shared_ptr<ProbeJob> job)
{
	// A job can arrive twice, through finish_probe_of and then through the idle callback.
	// Whichever comes first clears the dialog pointer, and the second call stops here.
	if (!job->dialog) {
		return;
	}
	job->dialog = 0;
	if (_probe_job == job) {
		/* it has handed over its result: it ends at once */
		if (_probe_thread.joinable ()) {
			// The join has to come before start_probe, since assigning to a thread object that is
			// still joinable terminates the program.
			_probe_thread.join ();
		}
		_probe_job.reset ();
	}
	// Stored even if the entry has changed meanwhile, so going back to that name needs no new
	// probe.
	store_probe (job->path, job->file, job->have_file, std::move (job->transcoder));
	// The lookup now finds the result in the cache and can enable Export. If the file changed
	// during the probe, the entry is dropped and the file is probed again after the pause.
	if (job->path == absolute_path (input_entry.get_text ())) {
		set_original_file_information ();
	}
	if (!_probe_next.empty ()) {
		string next;
		// Emptied before start_probe runs, so the same wish is not taken up twice.
		next.swap (_probe_next);
		if (!cached_probe (next) && probeable (next)) {
			start_probe (next);
		}
	}
}

/* The export needs the probe of @p path now: one running for it is waited for. */
void
ExportVideoDialog::finish_probe_of (string const& path)
{
	// A probe of another file is left running; the export does not need its result.
	if (!_probe_job || _probe_job->path != path) {
		return;
	}
	// This copy keeps the job alive while probe_done resets _probe_job.
	std::shared_ptr<ProbeJob> job = _probe_job;
	if (_probe_thread.joinable ()) {
		// Blocks the GUI thread until the probe ends. The idle callback already queued will find
		// no dialog and do nothing.
		_probe_thread.join ();
	}
	probe_done (job);
}

// Returns a pointer into the cache, valid until the entry is erased or the cache is cleared by
// store_probe. Do not keep it across another probe.
ExportVideoDialog::InputProbe*
ExportVideoDialog::cached_probe (string const& path)
{
	auto i = _probes.find (path);
	if (i == _probes.end ()) {
		return 0;
	}
	struct stat now;
	if (::stat (path.c_str (), &now) != 0 || !same_file_version (now, i->second.file)) {
		/* changed since, or gone */
		_probes.erase (i);
		return 0;
	}
	return &i->second;
}

ExportVideoDialog::InputProbe&
ExportVideoDialog::store_probe (string const& path, struct stat const& file, bool have_file, std::unique_ptr<TranscodeFfmpeg> t)
{
	// At most 16 paths are kept. Updating a known path does not count as growth, so it leaves the
	// others in place.
	if (_probes.size () >= 16 && _probes.find (path) == _probes.end ()) {
		/* names tried and left behind */
		_probes.clear ();
	}
	InputProbe& p = _probes[path];
	if (have_file) {
		p.file = file;
	} else {
		/* matches no file: asked again next time */
		memset (&p.file, 0, sizeof (p.file));
	}
	p.readable = have_file && t && t->probe_succeeded ();
	p.fps = t ? t->frame_rate () : 0;
	p.duration = t ? t->duration () : 0;
	// Comes last because the lines above still read from t, which is null after the move.
	p.transcoder = std::move (t);
	return p;
}

/* What is known of @p path for an export; probed here (once) when nothing is. */
ExportVideoDialog::InputProbe*
ExportVideoDialog::probe_for_export (string const& path)
{
	// If the worker is on this very file, waiting for it is quicker than starting a second probe
	// beside it.
	finish_probe_of (path);
	if (InputProbe* p = cached_probe (path)) {
		return p;
	}
	struct stat st;
	const bool have_file = ::stat (path.c_str (), &st) == 0;
	std::unique_ptr<TranscodeFfmpeg> t (new TranscodeFfmpeg (path));
	// When stat failed, st holds nothing usable; store_probe ignores it if have_file is false. The
	// result is therefore never null, though it may be marked unreadable.
	return &store_probe (path, st, have_file, std::move (t));
}

/* The transcoder that encodes from @p path: the one that probed it when it is
 * still unused and its tools are still the ones found, else a new one (which
 * looks for the tools again and probes it): the encoder that runs is the one
 * found now, never one that has gone since or that another now comes before. */
std::unique_ptr<TranscodeFfmpeg>
ExportVideoDialog::transcoder_for_export (string const& path)
{
	// Moving the transcoder out leaves the entry with its rate and duration but no transcoder. A
	// second export of the same file thus finds null here and makes a new one, as a transcoder
	// serves one run.
	InputProbe* p = probe_for_export (path);
	std::unique_ptr<TranscodeFfmpeg> t = std::move (p->transcoder);
	if (!t || !t->tools_still_found ()) {
		t.reset (new TranscodeFfmpeg (path));
		// The new probe may differ from the cached one, so the entry is brought up to date for
		// later lookups.
		p->readable = t->probe_succeeded ();
		p->fps = t->frame_rate ();
		p->duration = t->duration ();
	}
	return t;
}

void
ExportVideoDialog::update_export_sensitivity ()
{
	// The row number is -1 while no range is chosen, as after apply_state was asked for a
	// selection and there was none.
	export_button.set_sensitive (_input_readable && range_combo.get_active_row_number () >= 0);
}

/* ---- choosing files */

bool
ExportVideoDialog::output_chosen (string const& name, bool show_warning)
{
	// The result tells whether the extension is an unusual one: true for "clip.avi", false for
	// "clip.mp4" and for an empty name, which also leaves the entry unchanged.
	if (name.empty ()) {
		return false;
	}
	output_entry.set_text (name);
	const string ext = VideoUtils::get_file_extension (name);
	if (ext == "mp4" || ext == "mov" || ext == "mkv") {
		return false;
	}
	if (show_warning) {
		VelmorMessageDialog msg (*this, _("The file extension defines the format and codec.\nPrefer to use .mp4, .mov or .mkv. Otherwise encoding may fail."),
		                         false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, true);
		msg.run ();
	}
	return true;
}

void
ExportVideoDialog::open_outfn_dialog ()
{
	Gtk::FileChooserDialog chooser (_("Save Exported Video File"), Gtk::FILE_CHOOSER_ACTION_SAVE);
	Zedor2ezu::add_volume_shortcuts (chooser);
	chooser.set_filename (output_entry.get_text ());
	chooser.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	chooser.add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
	if (chooser.run () == Gtk::RESPONSE_OK) {
		const string name = chooser.get_filename ();
		// Hidden before output_chosen, which may open a message box of its own.
		chooser.hide ();
		output_chosen (name);
	}
}

void
ExportVideoDialog::open_invid_dialog ()
{
	Gtk::FileChooserDialog chooser (_("Input Video File"), Gtk::FILE_CHOOSER_ACTION_OPEN);
	Zedor2ezu::add_volume_shortcuts (chooser);
	chooser.set_filename (input_entry.get_text ());
	chooser.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	chooser.add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
	if (chooser.run () == Gtk::RESPONSE_OK) {
		const string name = chooser.get_filename ();
		if (!name.empty ()) {
			// The change signal starts the typing pause, which the next call cuts short.
			input_entry.set_text (name);
			/* a chosen file is not typed: no pause to wait for */
			probe_input_now ();
		}
	}
}

/* ---- the audio format */

/* The state the engine's export format is made from (the engine reads the
 * format's properties from it as it stores them). The format is the
 * dialog's own: it gets a new id from the engine each time. */
std::unique_ptr<XMLNode>
ExportVideoDialog::format_document (int32_t rate, bool normalize)
{
	typedef VELMOR::ExportFormatBase EFB;
	/* no silence added at either end (given in timecode) */
	VELMOR::AnyTime no_silence;
	no_silence.type = VELMOR::AnyTime::Timecode;

	// Describes the temporary audio as 16-bit WAV. Rate and normalizing are the two things that
	// vary between exports; trimming and silence stay off, so that the audio has exactly the
	// length of the range and remains aligned with the picture.
	std::unique_ptr<XMLNode> node (new XMLNode (X_("ExportFormatSpecification")));
	node->set_property (X_("name"), string ("VTL-WAV-16"));
	node->set_property (X_("format-id"), (int) EFB::F_WAV);
	node->set_property (X_("type"), (int) EFB::T_Sndfile);
	node->set_property (X_("sample-format"), (int) EFB::SF_16);
	node->set_property (X_("sample-rate"), rate);
	node->set_property (X_("src-quality"), (int) EFB::SRC_SincBest);
	node->set_property (X_("dither-type"), (int) EFB::D_None);
	node->set_property (X_("normalize"), normalize);
	node->set_property (X_("normalize-loudness"), false);
	node->set_property (X_("normalize-dbfs"), 0.f);
	node->set_property (X_("trim-beginning"), false);
	node->set_property (X_("trim-end"), false);
	node->set_property (X_("silence-beginning"), (VELMOR::samplecnt_t) 0);
	node->set_property (X_("silence-end"), (VELMOR::samplecnt_t) 0);
	node->set_property (X_("silence-beginning-time"), no_silence.to_s ());
	node->set_property (X_("silence-end-time"), no_silence.to_s ());
	node->set_property (X_("tag"), true);
	node->set_property (X_("supports-tagging"), false);
	node->set_property (X_("broadcast-info"), false);
	return node;
}

/* ---- the export */

void
ExportVideoDialog::end_dialog (int r)
{
	response (r);
}

void
ExportVideoDialog::drop_transcoder ()
{
	if (!transcoder) {
		return;
	}
	// The member is cleared at once, so the dialog counts as having no transcoder, while the
	// deletion waits for the main loop. The lambda captures just the pointer and works even if the
	// dialog has gone by then.
	TranscodeFfmpeg* t = transcoder;
	transcoder = 0;
	/* the transcoder may be the one whose signal brought us here */
	Glib::signal_idle ().connect_once ([t] () { delete t; });
}

// An empty path is ignored, as is a failed removal, so callers may clean up without checking
// first.
void
ExportVideoDialog::remove_file (string const& path)
{
	if (!path.empty ()) {
		::g_unlink (path.c_str ());
	}
}

// Tells whether a failed run left something to remove. No file at the path gives false; a file
// that is new, or differs from the state recorded just before encoding, gives true.
bool
ExportVideoDialog::output_changed_by_encoder () const
{
	struct stat now;
	const string outfn = absolute_path (output_entry.get_text ());
	if (::stat (outfn.c_str (), &now) != 0) {
		return false;
	}
	return !_output_existed || !same_file_state (now, _output_before);
}

/* The encoder overwrites its output and a failed run removes it: an output
 * that is one of the files the export reads is refused with a message. */
bool
ExportVideoDialog::refuse_output (string const& outfn, string const& other, char const* why)
{
	// Returns true when the export must stop. The caller decides how: before the audio export the
	// dialog stays open, later it is closed.
	if (!same_file (outfn, other)) {
		return false;
	}
	VelmorMessageDialog msg (*this, why, false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, true);
	msg.run ();
	return true;
}

// Runs the checks and the whole audio export within this one call, then starts the encoder and
// returns. Up to the point where the options are hidden, a return leaves the dialog usable; after
// that, each way out has to go through end_dialog.
void
ExportVideoDialog::launch_export ()
{
	if (!_session || !_tools_found || busy ()) {
		return;
	}

	_session->add_extra_xml (get_state ());

	const string outfn = absolute_path (output_entry.get_text ());
	if (outfn != output_entry.get_text ()) {
		// The user sees where the file will go, and the later steps, which read the entry again,
		// get the same path.
		output_entry.set_text (outfn);
	}
	if (outfn.empty ()) {
		return;
	}
	if (refuse_output (outfn, absolute_path (input_entry.get_text ()),
	                   _("Export Video: The output file is the input video. Choose another output file."))) {
		return;
	}
	if (!VideoUtils::confirm_video_outfn (*this, outfn)) {
		return;
	}

	// Replaces the settings by the progress display, with Abort as the one button left.
	options_box->hide ();
	cancel_button->hide ();
	export_button.hide ();
	progress_bar.set_size_request (300, -1);
	progress_bar.set_text (_("Exporting Audio..."));
	progress_bar.set_fraction (0);
	progress_box->show ();
	progress_bar.show ();
	abort_button.show ();

	aborted = false;
	// Copied because the progress methods use it to divide the bar into halves or thirds.
	normalize = normalize_check.get_active ();

	VELMOR::ExportHandler& handler = _session->get_export_handler ();
	VELMOR::ExportTimespanPtr tsp = handler.element_factory ().add_timespan ();
	VELMOR::ExportChannelConfigPtr ccp = handler.element_factory ().add_channel_config ();
	VELMOR::ExportFilenamePtr fnp = handler.element_factory ().add_filename ();

	int32_t format_rate;
	// The cases follow the rows of the list: session rate, 44100, 48000.
	switch (samplerate_combo.get_active_row_number ()) {
		case 0: format_rate = (int32_t) _session->nominal_sample_rate (); break;
		case 1: format_rate = 44100; break;
		default: format_rate = 48000; break;
	}
	VELMOR::ExportFormatSpecPtr fmp = handler.element_factory ().add_format (*format_document (format_rate, normalize));
	_format = fmp;

	const double rate = _session->nominal_sample_rate ();
	VideoTimeLine* vtl = video_timeline ();
	const VELMOR::sampleoffset_t video_offset = vtl ? vtl->video_offset () : 0;
	const VELMOR::samplecnt_t video_duration = vtl ? vtl->video_duration () : 0;

	VELMOR::samplepos_t start = 0;
	VELMOR::samplepos_t end = 0;
	const int range_row = range_combo.get_active_row_number ();
	// The range is the video itself, its length taken from the input file rather than from the
	// timeline. The probe made here is reused by encode_video.
	if (range_row == 1) {
		VELMOR::samplecnt_t video_length;
		InputProbe const* probe = probe_for_export (absolute_path (input_entry.get_text ()));
		if (probe->readable && probe->fps > 0) {
			// Converts frames to samples: 250 frames at 25 fps and 48000 Hz give 250 * 48000 / 25
			// = 480000.
			video_length = (VELMOR::samplecnt_t) ((double) (probe->duration * (int64_t) rate) / probe->fps);
		} else {
			ZELT::warning << _("Export Video: Cannot query duration of video-file, using duration from timeline instead.") << ZELT::endmsg;
			video_length = video_duration;
		}
		// Nothing can be exported from before zero. With an offset of -48000 and a length of
		// 480000 the range is 0 to 432000.
		start = std::max<VELMOR::sampleoffset_t> (0, video_offset);
		end = video_offset + video_length;
	} else if (range_row == 2) {
		// Snaps both ends to the nearest multiple of apv. With 1920 samples, a start of 5000 is
		// 2.6 units, rounded to 3, and becomes 5760. Without a timeline the value is -1 and the
		// selection is used as it is.
		const float apv = vtl ? vtl->get_apv () : -1;
		if (apv > 0) {
			start = (VELMOR::samplepos_t) (rintf (export_range.start_sample () / apv) * apv);
			end = (VELMOR::samplepos_t) (rintf (export_range.end_sample () / apv) * apv);
		} else {
			start = export_range.start_sample ();
			end = export_range.end_sample ();
		}
	}
	// Row 0 sets no range above, so end is still 0 and the session markers apply. A video that
	// ends at or before zero takes the same path.
	if (end <= 0) {
		start = _session->current_start_sample ();
		end = _session->current_end_sample ();
	}
	// Stops on an empty range and on one that lies wholly before or after the video on the
	// timeline.
	if (start >= end || end < video_offset || start > video_offset + video_duration) {
		VelmorMessageDialog msg (*this, _("Export Video: The export-range does not include video."), false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, true);
		msg.run ();
		end_dialog (Gtk::RESPONSE_CANCEL);
		return;
	}

	// Black frames at either end have to be encoded, which a copied stream does not allow, so the
	// user is asked. Any answer but Yes ends the dialog.
	if ((start < video_offset || end > video_offset + video_duration) && copy_codec_check.get_active ()) {
		VelmorMessageDialog msg (*this,
		                         _("The export-range is longer than the video file. To add black frames the video has to be encoded. Copying the codec may fail or not produce the intended result.\nContinue anyway?"),
		                         false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_YES_NO, true);
		msg.set_default_response (Gtk::RESPONSE_YES);
		const int answer = msg.run ();
		msg.hide ();
		if (answer != Gtk::RESPONSE_YES) {
			end_dialog (Gtk::RESPONSE_CANCEL);
			return;
		}
	}

	tsp->set_range (start, end);
	tsp->set_name ("mysession");
	tsp->set_range_id ("session");

	std::shared_ptr<VELMOR::Route> master = _session->master_out ();
	// The tests run from left to right: the output may be asked for its ports once both the bus
	// and its output are known to exist.
	if (!master || !master->output () || master->output ()->n_ports ().n_audio () == 0) {
		ZELT::warning << _("Export Video: No Master Out Ports to Connect for Audio Export") << ZELT::endmsg;
		end_dialog (Gtk::RESPONSE_CANCEL);
		return;
	}
	// One export channel per audio port, so the temporary file has as many channels as the master
	// bus.
	for (uint32_t n = 0; n < master->output ()->n_ports ().n_audio (); ++n) {
		std::shared_ptr<VELMOR::PortExportChannel> channel (new VELMOR::PortExportChannel ());
		channel->add_port (master->output ()->audio (n));
		ccp->register_channel (channel);
	}

	fnp->set_timespan (tsp);
	fnp->set_label ("vtl");
	fnp->include_label = true;
	// The path is fixed before anything is written, which allows the comparison with the chosen
	// output below.
	audio_file = fnp->get_path (fmp);
	fmp->set_soundcloud_upload (false);
	if (refuse_output (outfn, audio_file, _("Export Video: The output file is the temporary audio file of the export. Choose another output file."))) {
		// Here the name is that of the user's chosen output. Forgetting it keeps a later cleanup
		// from deleting that file.
		audio_file.clear ();
		end_dialog (Gtk::RESPONSE_CANCEL);
		return;
	}
	// Kept for encode_video, which needs the same range after snapping and clamping.
	_export_start = start;
	_export_end = end;

	handler.reset ();
	handler.add_export_config (tsp, ccp, fmp, fnp);
	if (handler.do_export () != 0) {
		/* nothing runs: say why rather than encode a missing file */
		export_status = _session->get_export_status ();
		ZELT::warning << ZELT::string_compose (_("Export Video: The audio export could not be started. %1"), export_status ? export_status->error_message () : string ())
		              << ZELT::endmsg;
		remove_file (audio_file);
		end_dialog (Gtk::RESPONSE_CANCEL);
		return;
	}
	export_status = _session->get_export_status ();

	// The timer fires from the loop below, which handles the main loop's events.
	audio_progress_connection = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &ExportVideoDialog::audio_progress_display), 100);
	previous_progress = 0;

	// Waits here while still handling events, so the window redraws and a click on Abort is seen.
	// With nothing pending it sleeps 10 ms instead of spinning.
	while (export_status->running ()) {
		if (aborted) {
			// The flag set by abort_clicked is passed on here; the loop goes on until the export
			// itself reports that it has stopped.
			export_status->abort (false);
		}
		if (gtk_events_pending ()) {
			gtk_main_iteration ();
		} else {
			::usleep (10000);
		}
	}
	audio_progress_connection.disconnect ();
	export_status->finish (VELMOR::TRS_UI);

	if (export_status->aborted ()) {
		// A failure is reported, an abort by the user is not. Both leave the audio incomplete, so
		// it is removed either way.
		if (!aborted && export_status->errors ()) {
			ZELT::warning << ZELT::string_compose (_("Export Video: The audio export failed. %1"), export_status->error_message ()) << ZELT::endmsg;
		}
		remove_file (audio_file);
		end_dialog (Gtk::RESPONSE_CANCEL);
		return;
	}

	progress_bar.set_text (_("Encoding Video..."));
	encode_video ();
}

// Shows the audio part of the whole job. It fills the first half of the bar, or the first two
// thirds when normalizing, and update_progress continues from there.
bool
ExportVideoDialog::audio_progress_display ()
{
	string label;
	float progress = -1;
	// Without a status the value is -1, which falls to the default case; progress then stays
	// negative and the bar pulses.
	switch (export_status ? export_status->active_job.load () : -1) {
		case VELMOR::ExportStatus::Exporting: {
			label = _("Exporting audio");
			const int64_t total = export_status->total_samples_current_timespan;
			const float done = total > 0 ? (float) export_status->processed_samples_current_timespan / (float) total : 0.f;
			// Half of the audio written gives 0.25, or about 0.17 when normalizing follows. The
			// test of total avoids a division by zero before the size is known.
			progress = done / (normalize ? 3.f : 2.f);
			break;
		}
		case VELMOR::ExportStatus::Normalizing: {
			label = _("Normalizing audio");
			const uint32_t total = export_status->total_postprocessing_cycles;
			const float done = total > 0 ? (float) export_status->current_postprocessing_cycle / (float) total : 0.f;
			// Normalizing is the second third: half of its cycles give 0.5 / 3 + 1 / 3 = 0.5.
			progress = done * (1.f / 3.f) + (1.f / 3.f);
			break;
		}
		default:
			label = _("Exporting audio");
			break;
	}

	if (progress < previous_progress) {
		/* going backwards: let the bar start over */
		progress_bar.hide ();
		progress_bar.show ();
	}
	previous_progress = progress;
	progress_bar.set_text (label);
	if (progress >= 0) {
		progress_bar.set_fraction (progress);
	} else {
		progress_bar.set_pulse_step (0.1);
		progress_bar.pulse ();
	}
	// Keeps the timer running; launch_export disconnects it when the audio is done.
	return true;
}

// Second stage, run when the temporary audio is complete. It translates the range into the
// encoder's terms of length, lead-in, lead-out and offset, and starts it; the outcome arrives
// through finished.
void
ExportVideoDialog::encode_video ()
{
	const string infn = absolute_path (input_entry.get_text ());
	const string outfn = absolute_path (output_entry.get_text ());

	/* the temporary audio goes with a run that cannot be made */
	auto give_up = [this] () {
		remove_file (audio_file);
		drop_transcoder ();
		end_dialog (Gtk::RESPONSE_CANCEL);
	};

	/* (the tools may have gone since the input was probed) */
	transcoder = transcoder_for_export (infn).release ();
	if (!transcoder->tools_found ()) {
		if (GUIShell::popup_error) {
			GUIShell::popup_error (_("Export Video: ffmpeg was not found, the video cannot be encoded."));
		}
		give_up ();
		return;
	}
	if (!transcoder->probe_succeeded ()) {
		ZELT::warning << _("Export Video: Video input file cannot be read.") << ZELT::endmsg;
		give_up ();
		return;
	}

	VideoTimeLine* vtl = video_timeline ();
	const double o = vtl ? (double) vtl->video_offset () : 0;
	const double d = vtl ? (double) vtl->video_duration () : 0;
	const double rate = _session->nominal_sample_rate ();
	const int range_row = range_combo.get_active_row_number ();

	TranscodeFfmpeg::FfmpegOptions ffs;
	const double s = (double) _export_start;
	const double e = (double) _export_end;
	const double length = e - s;
	{
		std::ostringstream t;
		// The length in seconds: 480000 samples at 48000 Hz give 10.
		t << length / rate;
		ffs["-t"] = t.str ();
	}
	// The same length counted in video frames, 10 seconds at 25 fps being 250.
	transcoder->set_duration ((int64_t) (length / rate * transcoder->frame_rate ()));

	if (range_row == 0 || range_row == 2) {
		if (o > s) {
			// The range begins before the video, so the gap is filled with a lead-in, and with a
			// lead-out if it also ends later. At 48000 Hz, a range of 48000 to 624000 around a
			// video from 96000 to 576000 gets one second at each end.
			transcoder->set_lead_in_out ((o - s) / rate, e > o + d ? (e - (o + d)) / rate : 0);
		} else {
			if (e > o + d) {
				transcoder->set_lead_in_out (0, (e - (o + d)) / rate);
			}
			// The range begins within the video, so the offset is zero or negative. A start 48000
			// samples into the video gives -1 second.
			transcoder->set_av_offset ((o - s) / rate);
		}
	} else if (o < 0) {
		// For the whole video, audio and picture begin together unless the video starts before
		// zero. The audio then begins at zero, and an offset of -48000 samples becomes -1 second.
		transcoder->set_av_offset (o / rate);
	}

	TranscodeFfmpeg::FfmpegOptions meta = TranscodeFfmpeg::default_meta_data ();
	if (metadata_check.get_active ()) {
		VELMOR::SessionMetadata::Metadata ()->av_export_tag (meta);
	}

	if (debug_check.get_active ()) {
		transcoder->set_debug (true);
	}
	if (copy_codec_check.get_active ()) {
		ffs["-codec:v"] = "copy";
	}
	if (bitrate_combo.get_active_row_number () >= 1) {
		ffs["-b:a"] = bitrate_combo.get_active_text ();
	}

	// Connected before the encoder starts, so that no early progress or end is missed.
	transcoder->ProgressUpdate.connect (sigc::mem_fun (*this, &ExportVideoDialog::update_progress));
	transcoder->ProcessDone.connect (sigc::mem_fun (*this, &ExportVideoDialog::finished));

	// Must be recorded before encode can touch the file; output_changed_by_encoder compares with
	// it after a failure.
	_output_existed = ::stat (outfn.c_str (), &_output_before) == 0;

	// While this is set, finished ignores the transcoder's signal. A start that fails is then
	// handled once, by the code below, and not a second time through ProcessDone.
	_starting_encoder = true;
	const bool started = transcoder->encode (outfn, audio_file, infn, ffs, meta, true);
	_starting_encoder = false;
	if (!started) {
		if (GUIShell::popup_error) {
			GUIShell::popup_error (_("Transcoding failed."));
		}
		give_up ();
	}
}

// Continues the bar where the audio left off. Frame 50 of 100 shows 0.5 + 50 / 200 = 0.75, or 2/3
// + 50 / 300, about 0.83, after normalizing. With an unknown total, or a count beyond it, the bar
// pulses.
void
ExportVideoDialog::update_progress (int64_t c, int64_t t)
{
	if (t != 0 && c <= t) {
		if (normalize) {
			progress_bar.set_fraction (2.0 / 3.0 + (float) c / (3.f * t));
		} else {
			progress_bar.set_fraction (.5 + (float) c / (2.f * t));
		}
	} else {
		progress_bar.set_pulse_step (.1);
		progress_bar.pulse ();
	}
}

void
ExportVideoDialog::finished (int status)
{
	if (_starting_encoder) {
		/* the encoder did not start: the failed start is shown, once */
		return;
	}
	// Called from the transcoder's own signal, so the object must outlive this call; the deletion
	// is deferred.
	drop_transcoder ();
	// A run that ended well after Abort was clicked still counts as aborted, and its output is
	// removed below.
	if (status == 0 && !aborted) {
		// In debug mode the temporary audio is kept after a successful run, so that the printed
		// command still has its input.
		if (!debug_check.get_active ()) {
			remove_file (audio_file);
		}
		end_dialog (Gtk::RESPONSE_ACCEPT);
		return;
	}
	// The user who aborted needs no message about it.
	if (!aborted && GUIShell::popup_error) {
		GUIShell::popup_error (_("Video transcoding failed."));
	}
	/* a file that was there before and that the encoder never touched stays */
	if (output_changed_by_encoder ()) {
		remove_file (absolute_path (output_entry.get_text ()));
	}
	remove_file (audio_file);
	end_dialog (Gtk::RESPONSE_CANCEL);
}

// Covers both stages. During the audio export the flag is picked up by the loop in launch_export;
// during encoding the transcoder is cancelled as well, and the flag makes finished treat the end
// as an abort.
void
ExportVideoDialog::abort_clicked ()
{
	aborted = true;
	if (transcoder) {
		transcoder->cancel ();
	}
}

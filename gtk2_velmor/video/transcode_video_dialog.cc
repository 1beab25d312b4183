/*
 * Lets the user choose how a video file enters the session, then drives the ffmpeg runs for it.
 * The constructor probes the file and offers what the probe allows; the change handlers keep size,
 * bitrate and audio choices consistent. OK leads to launch_transcode, which starts a video copy or
 * goes on to launch_audioonly. Each run reports back through finished, which may queue
 * launch_extract as a second stage and otherwise closes the dialog with accept or cancel. The
 * combo boxes are read by row number, so the order in which rows are appended is part of the
 * logic.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <glib/gstdio.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "zelt/compose.h"
#include "zelt/transmitter.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/session/session.h"
#include "velmor/session/session_directory.h"

#include "zedor2ezu/utils.h"

#include "text/i18n.h"
#include "windows/velmor_message_dialog.h"

#include "video/transcode_ffmpeg.h"
#include "video/transcode_video_dialog.h"
#include "video/video_utils.h"

using std::string;

namespace {

// The text must begin with the same number as `width`: the field decides whether the row is
// offered, but scale_width reads the chosen size back from the text.
struct Preset {
	const char* text;
	int width;
};

const Preset presets[] = {
	{ "1920 (hd1080)", 1920 }, { "1408 (16cif)", 1408 }, { "1280 (sxga, hd720)", 1280 }, { "1024 (xga)", 1024 },
	{ " 852 (hd480)", 852 }, { " 768 (PAL)", 768 }, { " 720 (PAL)", 720 }, { " 640 (vga, ega)", 640 },
	{ " 352 (cif)", 352 }, { " 320 (cga, qvga)", 320 }, { " 176 (qcif)", 176 },
};

} // namespace

string
TranscodeVideoDialog::duration_text (int64_t duration, double fps)
{
	// Zero stands for unknown in the probe results, and a zero rate cannot be divided by.
	if (duration == 0 || fps == 0) {
		return "??";
	}
	const int64_t secs = (int64_t) (duration / fps);
	const int64_t whole_fps = (int64_t) fps;
	// The last group is the frame within the second: 1562 frames at 25 fps give "00:01:02:12".
	// Rates below 1 truncate to zero, and the test avoids a modulo by zero.
	const int64_t frames = whole_fps ? duration % whole_fps : duration;
	char buf[64];
	snprintf (buf, sizeof (buf), "%02lld:%02lld:%02lld:%02lld", (long long) (secs / 3600), (long long) ((secs / 60) % 60), (long long) (secs % 60), (long long) frames);
	return buf;
}

TranscodeVideoDialog::TranscodeVideoDialog (VELMOR::Session* s, string infile)
	: VelmorDialog (_("Transcode/Import Video File "), false, false)
	, aborted (false)
	, pending_audio_extract (false)
	, transcode_started (false)
	, starting_run (false)
	, infn (infile)
	, m_aspect (16.0 / 9.0)
	, m_width (0)
	, m_height (0)
	, transcoder_ (0)
	, path_label (_("Output File:"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER)
	, browse_button (_("Browse"))
	, transcode_button (_("OK"))
	, vbox (0)
	, cancel_button (0)
	, abort_button (_("Abort"))
	, progress_box (0)
	, aspect_checkbox (_("Height = "))
	, height_adjustment (128, 0, 1920, 1, 16, 0)
	, height_spinbutton (height_adjustment, 0, 0)
	, ltc_detect (_("Extract LTC from audio and align video"))
	, bitrate_checkbox (_("Manual Override"))
	, bitrate_adjustment (2000, 500, 10000, 10, 100, 0)
	, bitrate_spinbutton (bitrate_adjustment, 0, 0)
	, debug_checkbox (_("Debug Mode: Print ffmpeg command and output to stdout."))
{
	// The session must be set before _session is read below for the destination directory.
	set_session (s);
	// Probes the file in its constructor, so opening this dialog waits for ffprobe; the results
	// are ready on the next line.
	transcoder_ = new TranscodeFfmpeg (infile);

	set_name ("TranscodeVideoDialog");
	set_modal (true);
	set_skip_taskbar_hint (true);
	set_resizable (false);

	Gtk::HBox* path_hbox = Gtk::manage (new Gtk::HBox);
	path_hbox->pack_start (path_label, false, false, 3);
	path_hbox->pack_start (path_entry, true, true, 3);
	path_hbox->pack_start (browse_button, false, false, 3);
	height_spinbutton.set_sensitive (false);
	bitrate_spinbutton.set_sensitive (false);

	const string dest_dir = VideoUtils::video_dest_dir (_session ? _session->session_directory ().video_path () : string (), VideoUtils::video_get_docroot (VELMOR::Config));
	path_entry.set_width_chars (38);
	path_entry.set_text (VideoUtils::video_dest_file (dest_dir, infile));

	Gtk::VBox* inner = Gtk::manage (new Gtk::VBox);
	Gtk::Label* l = Gtk::manage (new Gtk::Label ("", Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER));
	l->set_markup (_("<b>File Information</b>"));
	inner->pack_start (*l, false, true, 4);

	// Both stay false when the tools are missing or the probe failed, and the import settings
	// below then offer nothing to run.
	bool have_video = false;
	bool have_audio = false;
	if (!transcoder_->tools_found ()) {
		Gtk::Label* w = Gtk::manage (new Gtk::Label (_("ffmpeg installation was not found. Video Import is not possible. See the Log window for more information.")));
		w->set_line_wrap (true);
		inner->pack_start (*w, false, false, 4);
		aspect_checkbox.set_sensitive (false);
		bitrate_checkbox.set_sensitive (false);
	} else if (!transcoder_->probe_succeeded ()) {
		Gtk::Label* w = Gtk::manage (new Gtk::Label (ZELT::string_compose (_("File-info can not be read. Most likely '%1' is not a valid video-file or an unsupported video codec or format."), infn)));
		w->set_line_wrap (true);
		inner->pack_start (*w, false, false, 4);
		aspect_checkbox.set_sensitive (false);
		bitrate_checkbox.set_sensitive (false);
	} else {
		m_width = transcoder_->width ();
		m_height = transcoder_->height ();
		m_aspect = transcoder_->aspect ();
		// A successful probe may still lack a usable video stream. Rate and duration are required
		// too, since the bitrate estimate and the progress bar are computed from them.
		have_video = m_width > 0 && m_height > 0 && transcoder_->frame_rate () > 0 && transcoder_->duration () > 0;
		have_audio = !transcoder_->audio_streams ().empty ();

		Gtk::Table* t = Gtk::manage (new Gtk::Table (4, 2));
		t->set_spacings (4);
		std::ostringstream fps;
		fps << transcoder_->frame_rate ();
		const string cells[2][4] = {
			{ _("FPS:"), fps.str (), _("Duration:"), duration_text (transcoder_->duration (), transcoder_->frame_rate ()) },
			{ _("Codec:"), transcoder_->codec_description (), _("Geometry:"), ZELT::string_compose ("%1x%2", m_width, m_height) },
		};
		for (int r = 0; r < 2; ++r) {
			for (int c = 0; c < 4; ++c) {
				t->attach (*Gtk::manage (new Gtk::Label (cells[r][c], Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER)), c, c + 1, r, r + 1);
			}
		}
		inner->pack_start (*t, false, false, 4);
	}

	l = Gtk::manage (new Gtk::Label ("", Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER));
	l->set_markup (_("<b>Import Settings</b>"));
	inner->pack_start (*l, false, true, 4);

	if (have_video) {
		// Rows by number: 0 references the file, 1 transcodes, 2 imports audio alone.
		// launch_transcode and video_combo_changed test these numbers, so a new row must not shift
		// them.
		video_combo.append_text (_("Reference from Current Location (Previously Transcoded Files Only)"));
		video_combo.append_text (_("Import/Transcode Video to Session"));
		if (have_audio) {
			video_combo.append_text (_("Do Not Import Video (Audio Import Only)"));
		}
		video_combo.set_active (1);
		audio_combo.set_sensitive (have_audio);
	} else {
		// This single row is number 0 whatever its text says; import_option recognises the case by
		// the row count instead.
		video_combo.append_text (have_audio ? _("Do Not Import Video (Audio Import Only)") : _("Do Not Import Video"));
		video_combo.set_active (0);
		// An empty path makes launch_extract derive the audio file's name from the input.
		path_entry.set_text ("");
		video_combo.set_sensitive (false);
		path_entry.set_sensitive (false);
		browse_button.set_sensitive (false);
		audio_combo.set_sensitive (have_audio);
		// With neither video nor audio there is nothing to import, so OK is disabled.
		transcode_button.set_sensitive (have_audio);
	}
	inner->pack_start (video_combo, false, false, 4);

	Gtk::Table* t = Gtk::manage (new Gtk::Table (4, 4));
	t->set_spacings (4);
	t->attach (*Gtk::manage (new Gtk::Label (_("Scale Video: Width = "), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER)), 0, 1, 0, 1);
	t->attach (scale_combo, 1, 2, 0, 1);
	t->attach (aspect_checkbox, 2, 3, 0, 1);
	t->attach (height_spinbutton, 3, 4, 0, 1);
	t->attach (*Gtk::manage (new Gtk::Label (_("Bitrate (KBit/s):"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER)), 0, 1, 1, 2);
	t->attach (bitrate_checkbox, 2, 3, 1, 2);
	t->attach (bitrate_spinbutton, 3, 4, 1, 2);
	t->attach (*Gtk::manage (new Gtk::Label (_("Extract Audio:"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER)), 0, 1, 2, 3);
	t->attach (audio_combo, 1, 4, 2, 3);
	t->attach (ltc_detect, 1, 4, 3, 4);
	inner->pack_start (*t, true, true, 4);
	inner->pack_start (debug_checkbox, false, false, 4);

	scale_combo.append_text (_("Original Width"));
	for (Preset const& p : presets) {
		// Widths below the source's are offered, so a 1280 wide file starts at 1024 and cannot be
		// enlarged.
		if (m_width > p.width) {
			scale_combo.append_text (p.text);
		}
	}
	scale_combo.set_active (0);
	height_spinbutton.set_value (m_height);

	if (!have_audio) {
		audio_combo.append_text (_("No Audio Track Present"));
		audio_combo.set_sensitive (false);
	} else {
		// Row 0 means no extraction and row n is audio stream n - 1; launch_extract subtracts the
		// one.
		audio_combo.append_text (_("Do Not Extract Audio"));
		for (auto const& as : transcoder_->audio_streams ()) {
			audio_combo.append_text (as.description);
		}
	}
	audio_combo.set_active (0);
	ltc_detect.set_sensitive (false);

	vbox = Gtk::manage (new Gtk::VBox);
	vbox->pack_start (*path_hbox, false, false);
	vbox->pack_start (*inner, true, true);
	get_vbox ()->set_spacing (4);
	get_vbox ()->pack_start (*vbox, false, false);

	progress_box = Gtk::manage (new Gtk::VBox);
	progress_box->set_spacing (6);
	progress_box->pack_start (progress_label, false, false);
	progress_box->pack_start (pbar, false, false);
	progress_box->pack_start (abort_button, false, false);
	get_vbox ()->pack_start (*progress_box, false, false);

	// Connected after the widgets have their first values, so filling them does not run the change
	// handlers half-way through construction. The first bitrate is therefore computed by an
	// explicit call below.
	browse_button.signal_clicked ().connect (sigc::mem_fun (*this, &TranscodeVideoDialog::open_browse_dialog));
	transcode_button.signal_clicked ().connect (sigc::mem_fun (*this, &TranscodeVideoDialog::launch_transcode));
	abort_button.signal_clicked ().connect (sigc::mem_fun (*this, &TranscodeVideoDialog::abort_clicked));
	video_combo.signal_changed ().connect (sigc::mem_fun (*this, &TranscodeVideoDialog::video_combo_changed));
	audio_combo.signal_changed ().connect (sigc::mem_fun (*this, &TranscodeVideoDialog::audio_combo_changed));
	scale_combo.signal_changed ().connect (sigc::mem_fun (*this, &TranscodeVideoDialog::scale_combo_changed));
	aspect_checkbox.signal_toggled ().connect (sigc::mem_fun (*this, &TranscodeVideoDialog::aspect_checkbox_toggled));
	height_spinbutton.signal_changed ().connect (sigc::mem_fun (*this, &TranscodeVideoDialog::update_bitrate));
	bitrate_checkbox.signal_toggled ().connect (sigc::mem_fun (*this, &TranscodeVideoDialog::bitrate_checkbox_toggled));

	transcoder_->ProgressUpdate.connect (sigc::mem_fun (*this, &TranscodeVideoDialog::update_progress));
	transcoder_->ProcessDone.connect (sigc::mem_fun (*this, &TranscodeVideoDialog::finished));

	update_bitrate ();

	cancel_button = add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	get_action_area ()->pack_start (transcode_button, false, false);
	show_all_children ();
	// show_all_children has just shown the progress box as well, so hiding it must come after.
	progress_box->hide ();
}

TranscodeVideoDialog::~TranscodeVideoDialog ()
{
	// A run still going on ends with the transcoder, and its finished signal is not sent.
	delete transcoder_;
}

int
TranscodeVideoDialog::import_option ()
{
	// With a single row there is no video to import, and the answer is 2, the same as for audio
	// alone.
	if (video_combo.get_model ()->children ().size () < 2) {
		return 2;
	}
	return video_combo.get_active_row_number ();
}

int
TranscodeVideoDialog::scale_width ()
{
	const int row = scale_combo.get_active_row_number ();
	// Covers "Original Width" and no selection; transcode reads 0 as keeping the source size.
	if (row <= 0) {
		return 0;
	}
	// atoi skips the leading blank and stops after the digits: " 852 (hd480)" gives 852.
	return atoi (scale_combo.get_active_text ().c_str ());
}

void
TranscodeVideoDialog::scale_combo_changed ()
{
	// An unticked box lets the height follow the width: 720 at an aspect of 1.25 shows 576. This
	// is the division transcode_args makes when it is passed a height of 0. A ticked box leaves
	// the user's height alone.
	if (!aspect_checkbox.get_active ()) {
		const int w = scale_width ();
		if (w > 0 && m_aspect > 0) {
			height_spinbutton.set_value (floor (w / m_aspect));
		} else {
			height_spinbutton.set_value (m_height);
		}
	}
	update_bitrate ();
}

void
TranscodeVideoDialog::aspect_checkbox_toggled ()
{
	height_spinbutton.set_sensitive (aspect_checkbox.get_active ());
	// Recomputes the height when the box is unticked, replacing a value typed by hand, and
	// refreshes the bitrate either way.
	scale_combo_changed ();
}

void
TranscodeVideoDialog::bitrate_checkbox_toggled ()
{
	bitrate_spinbutton.set_sensitive (bitrate_checkbox.get_active ());
	if (!bitrate_checkbox.get_active ()) {
		update_bitrate ();
	}
}

void
TranscodeVideoDialog::update_bitrate ()
{
	// With the override ticked the value belongs to the user and must not be overwritten. Without
	// a probe there is no rate to compute from.
	if (bitrate_checkbox.get_active () || !transcoder_->probe_succeeded ()) {
		return;
	}
	const int w = scale_width () > 0 ? scale_width () : m_width;
	// Follows the estimate in transcode_args, so the field shows what an automatic run will use:
	// 25 fps at 640x512 gives 573.44, cut to 573 and shown as 5730. The spin button itself limits
	// the value to 500 to 10000.
	const double b = transcoder_->frame_rate () * (0.7 * height_spinbutton.get_value ()) * w;
	if (b != 0) {
		bitrate_spinbutton.set_value (floor (b * 0.0001) * 10);
	}
}

void
TranscodeVideoDialog::video_combo_changed ()
{
	const int row = video_combo.get_active_row_number ();
	// Row 1 counts as transcoding only if the list has more than one row.
	const bool transcode = row == 1 && video_combo.get_model ()->children ().size () > 1;
	for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*> { &scale_combo, &aspect_checkbox, &height_spinbutton, &bitrate_checkbox, &bitrate_spinbutton }) {
		w->set_sensitive (transcode);
	}
	if (transcode) {
		// The loop above enabled both spin buttons; each is now tied to its own tick box again.
		height_spinbutton.set_sensitive (aspect_checkbox.get_active ());
		bitrate_spinbutton.set_sensitive (bitrate_checkbox.get_active ());
		audio_combo_changed ();
	} else if (row == 2 && audio_combo.get_active_row_number () == 0) {
		// Importing audio alone needs a stream, so the first one is chosen. The change signal runs
		// audio_combo_changed, hence no direct call in this branch.
		audio_combo.set_active (1);
	} else {
		audio_combo_changed ();
	}
}

void
TranscodeVideoDialog::audio_combo_changed ()
{
	const bool audio_only = video_combo.get_active_row_number () == 2;
	if (audio_only && audio_combo.get_active_row_number () == 0 && audio_combo.get_model ()->children ().size () > 1) {
		// "Do Not Extract Audio" is refused while audio is the only import; the first stream is
		// selected instead. This re-enters the handler through the change signal, and the inner
		// call no longer meets the condition, so it ends there.
		audio_combo.set_active (1);
		ltc_detect.set_sensitive (false);
		ltc_detect.set_active (false);
	}
	const bool has_streams = !transcoder_->audio_streams ().empty ();
	// Aligning by LTC needs both a video and an extracted stream. Otherwise the box is unticked as
	// well as disabled, so a stale tick is not left behind.
	if (!audio_only && has_streams && audio_combo.get_active_row_number () >= 1) {
		ltc_detect.set_sensitive (true);
	} else {
		ltc_detect.set_sensitive (false);
		ltc_detect.set_active (false);
	}
}

void
TranscodeVideoDialog::dialog_progress_mode ()
{
	// Nothing in this dialog switches back to the settings; once a run begins, each outcome ends
	// in a response.
	vbox->hide ();
	cancel_button->hide ();
	transcode_button.hide ();
	pbar.set_size_request (300, -1);
	progress_box->show ();
}

void
TranscodeVideoDialog::fail (string const& why)
{
	ZELT::error << why << ZELT::endmsg;
	// The reason is logged in any case. The message box blocks until it is answered, and setting
	// this environment variable suppresses it for unattended use.
	if (!getenv ("PRAXEL_NO_FAILURE_DIALOGS")) {
		VelmorMessageDialog msg (*this, why, false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, true);
		msg.run ();
	}
}

void
TranscodeVideoDialog::launch_transcode ()
{
	if (video_combo.get_active_row_number () != 1 || import_option () == 2) {
		launch_audioonly ();
		return;
	}

	const string outfn = path_entry.get_text ();
	// Asked before anything changes, so a refusal leaves the settings on screen for another try.
	if (!VideoUtils::confirm_video_outfn (*this, outfn, VideoUtils::video_get_docroot (VELMOR::Config))) {
		return;
	}

	progress_label.set_text (_("Transcoding Video"));
	dialog_progress_mode ();
	transcoder_->set_debug (debug_checkbox.get_active ());
	aborted = false;
	// Extraction waits for the video copy, as the transcoder handles one run at a time; finished
	// picks this flag up.
	if (audio_combo.get_active_row_number () != 0) {
		pending_audio_extract = true;
	}

	const int w = scale_width ();
	// A height of 0 is derived from the width, and a bitrate of 0 below is estimated by the
	// transcoder.
	const int h = aspect_checkbox.get_active () ? (int) floor (height_spinbutton.get_value ()) : 0;
	const int kbitps = bitrate_checkbox.get_active () ? (int) floor (bitrate_spinbutton.get_value ()) : 0;

	// Tells finished that the output file is this dialog's work and may be deleted after a failure
	// or an abort.
	transcode_started = true;
	// A tool that fails to start emits ProcessDone from inside transcode, before it returns false.
	// The flag makes finished ignore that call; otherwise the error would be shown and the dialog
	// answered twice.
	starting_run = true;
	const bool started = transcoder_->transcode (outfn, w, h, kbitps);
	starting_run = false;
	if (!started) {
		transcode_started = false;
		fail (_("Transcoding Failed."));
		response (Gtk::RESPONSE_CANCEL);
	}
}

void
TranscodeVideoDialog::launch_audioonly ()
{
	if (audio_combo.get_active_row_number () == 0) {
		// No run is needed for a mere reference, so success is reported at once and the dialog
		// accepts.
		finished (0);
		return;
	}
	dialog_progress_mode ();
	transcoder_->set_debug (debug_checkbox.get_active ());
	launch_extract ();
}

void
TranscodeVideoDialog::launch_extract ()
{
	/* without a video copy the audio goes beside the session's video files,
	 * named after the input */
	string base = path_entry.get_text ();
	if (base.empty ()) {
		const string dest_dir = VideoUtils::video_dest_dir (_session ? _session->session_directory ().video_path () : string (), VideoUtils::video_get_docroot (VELMOR::Config));
		base = VideoUtils::strip_file_extension (VideoUtils::video_dest_file (dest_dir, infn));
	}
	// With a path in the entry the suffix goes after the full name: "clip.avi" gives
	// "clip.avi.wav", so the audio cannot land on the video copy.
	audiofile = base + ".wav";
	aborted = false;
	// Cleared before the run, or finished would queue this extraction again instead of accepting.
	pending_audio_extract = false;
	progress_label.set_text (_("Extracting Audio"));

	starting_run = true;
	const bool started = transcoder_->extract_audio (audiofile, audio_combo.get_active_row_number () - 1);
	starting_run = false;
	if (!started) {
		fail (_("Audio Extraction Failed."));
		// The failed start is handled here, so no audio file name is left for later readers.
		audiofile = "";
		response (Gtk::RESPONSE_CANCEL);
	}
}

void
TranscodeVideoDialog::finished (int status)
{
	if (starting_run) {
		/* the tool did not start: the failed start is shown, once */
		return;
	}
	// `aborted` is tested beside the status because a tool asked to quit may still exit with 0. An
	// abort shows no error message but cleans up the same way.
	if (status != 0 || aborted) {
		if (!aborted) {
			fail (_("Video transcoding failed."));
		}
		// Still set during the extraction stage, so a failure there also removes the video copy
		// finished before it. The user gets both files or neither.
		if (transcode_started) {
			::g_unlink (path_entry.get_text ().c_str ());
		}
		if (!audiofile.empty ()) {
			::g_unlink (audiofile.c_str ());
			audiofile = "";
		}
		response (Gtk::RESPONSE_CANCEL);
		return;
	}
	if (pending_audio_extract) {
		/* the next stage starts from the event loop, after this run's end */
		Glib::signal_idle ().connect_once (sigc::mem_fun (*this, &TranscodeVideoDialog::launch_extract));
		return;
	}
	response (Gtk::RESPONSE_ACCEPT);
}

void
TranscodeVideoDialog::abort_clicked ()
{
	// Set before the request so that finished sees it. cancel returns at once, and the dialog
	// stays open until the run has really ended.
	aborted = true;
	transcoder_->cancel ();
}

void
TranscodeVideoDialog::update_progress (int64_t pos, int64_t total)
{
	// 625 of 2500 frames fills a quarter of the bar. A total of zero, or a position beyond it, has
	// no usable fraction, so the bar pulses to show activity.
	if (total != 0 && pos <= total) {
		pbar.set_fraction ((double) pos / total);
	} else {
		pbar.set_pulse_step (0.5);
		pbar.pulse ();
	}
}

void
TranscodeVideoDialog::open_browse_dialog ()
{
	Gtk::FileChooserDialog chooser (_("Save Transcoded Video File"), Gtk::FILE_CHOOSER_ACTION_SAVE);
	Zedor2ezu::add_volume_shortcuts (chooser);
	chooser.set_filename (path_entry.get_text ());
	chooser.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	chooser.add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
	if (chooser.run () == Gtk::RESPONSE_OK) {
		const string name = chooser.get_filename ();
		if (!name.empty ()) {
			// Just the entry changes here; whether the file may be written is asked in
			// launch_transcode, which also covers names typed by hand.
			path_entry.set_text (name);
		}
	}
}

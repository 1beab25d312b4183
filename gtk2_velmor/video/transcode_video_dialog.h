#pragma once

/* Brings a video file into the session: shows what the file holds, makes
 * an editable copy in the session's video folder (or keeps the file where it
 * is, or takes no video) and extracts one of its audio streams as a WAV file
 * for import or for alignment by the timecode recorded on it. */

#include <string>

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/spinbutton.h>

#include "windows/velmor_dialog.h"

class TranscodeFfmpeg;

// Made by VELMOR_UI when a local file is opened as video, run modally, then
// its answers read and the dialog deleted. GUI thread; the transcoder runs
// the tools in the background and reports back there.
class TranscodeVideoDialog : public VelmorDialog
{
public:
	// Probes `infile` at once and fills the choices from what it holds.
	TranscodeVideoDialog (VELMOR::Session*, std::string infile);
	~TranscodeVideoDialog ();

	/* 0 keep the file where it is, 1 use the transcoded copy, 2 no video */
	int import_option ();
	// where the transcoded copy goes (the entry's text)
	std::string output_file () const { return path_entry.get_text (); }
	// the WAV file an audio stream was extracted to; "" when none was
	std::string extracted_audio_file () const { return audiofile; }
	// "Extract LTC from audio and align video" is ticked
	bool align_by_ltc () { return ltc_detect.get_active (); }

	/* the parts tests drive */
	Gtk::ComboBoxText& video_choice () { return video_combo; }
	Gtk::ComboBoxText& audio_choice () { return audio_combo; }
	Gtk::ComboBoxText& scale_choice () { return scale_combo; }
	Gtk::SpinButton& height_spinner () { return height_spinbutton; }
	Gtk::SpinButton& bitrate_spinner () { return bitrate_spinbutton; }
	Gtk::CheckButton& ltc_option () { return ltc_detect; }
	Gtk::Entry& output_entry () { return path_entry; }
	TranscodeFfmpeg* transcoder () { return transcoder_; }
	// OK: transcodes the video (after confirming the output name), then extracts
	// the chosen audio stream; with no video copy only the audio. The dialog
	// answers accept when all is done, cancel on failure or abort (half-written
	// files are removed).
	void launch_transcode ();
	// Abort: stops the running tool; its end answers cancel.
	void abort_clicked ();

	/* hours:minutes:seconds:frames of a duration in frames */
	// "??" when the duration or the rate is 0
	static std::string duration_text (int64_t duration, double fps);

private:
	bool aborted;
	// the audio stream is extracted after the video copy is done
	bool pending_audio_extract;
	bool transcode_started;
	// a run is being started: an end announced meanwhile is that of a run
	// that could not start, which the start's own result reports
	bool starting_run;
	std::string audiofile;
	std::string infn;
	double m_aspect;
	int m_width;
	int m_height;
	TranscodeFfmpeg* transcoder_;

	Gtk::Label path_label;
	Gtk::Entry path_entry;
	Gtk::Button browse_button;
	Gtk::Button transcode_button;
	Gtk::VBox* vbox;
	Gtk::Button* cancel_button;
	Gtk::Button abort_button;
	Gtk::VBox* progress_box;
	Gtk::Label progress_label;
	Gtk::ProgressBar pbar;
	Gtk::ComboBoxText video_combo;
	Gtk::ComboBoxText scale_combo;
	Gtk::CheckButton aspect_checkbox;
	Gtk::Adjustment height_adjustment;
	Gtk::SpinButton height_spinbutton;
	Gtk::ComboBoxText audio_combo;
	Gtk::CheckButton ltc_detect;
	Gtk::CheckButton bitrate_checkbox;
	Gtk::Adjustment bitrate_adjustment;
	Gtk::SpinButton bitrate_spinbutton;
	Gtk::CheckButton debug_checkbox;

	void open_browse_dialog ();
	void launch_audioonly ();
	void launch_extract ();
	void dialog_progress_mode ();
	void video_combo_changed ();
	void audio_combo_changed ();
	void scale_combo_changed ();
	void aspect_checkbox_toggled ();
	void bitrate_checkbox_toggled ();
	// a suggested bitrate from the frame rate and the size (unless set by hand)
	void update_bitrate ();
	// the progress bar: the fraction pos/total, or a pulse when total is unknown
	void update_progress (int64_t, int64_t);
	// the tool's end: the next stage, or the answer
	void finished (int status);
	// the width chosen in the scale list, 0 to keep the original
	int scale_width ();
	// logs and shows (unless PRAXEL_NO_FAILURE_DIALOGS is set) an error
	void fail (std::string const& why);
};

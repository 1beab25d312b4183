#pragma once

/* Writes a new video file that carries the session's master-bus audio over
 * a chosen range together with the picture of an existing video file: the
 * master bus is first exported into a temporary 16-bit WAV file, then ffmpeg
 * muxes it with the video (re-encoding or copying the picture, padding it
 * with black where the range reaches beyond the video). A progress bar and an
 * Abort button replace the settings while it works. */

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <sigc++/connection.h>

#include "zelt/signals.h"

#include "velmor/export/export_format.h"
#include "velmor/util/types.h"

#include "windows/velmor_dialog.h"

#include "selection/time_selection.h"

class XMLNode;
class TranscodeFfmpeg;
class VideoTimeLine;

namespace VELMOR {
class ExportStatus;
}

// Made on first use by the main window's window list; GUI thread, but for the
// input probes, which run in threads of their own; the audio export's
// progress is polled every 100 ms and ffmpeg's reported by the transcoder.
// The session's contents are not changed: the result is a new file.
class ExportVideoDialog : public VelmorDialog, public ZELT::ScopedConnectionList
{
public:
	ExportVideoDialog ();
	~ExportVideoDialog ();

	/* the dialog's settings go into the session's state at every save while
	 * the dialog exists */
	void set_session (VELMOR::Session*) override;

	/* Shows the settings again: defaults, the range choices for @p selection
	 * (the "Selected range" row chosen when @p range), then what the session
	 * saved of the video and of the last export. */
	void apply_state (TimeSelection& selection, bool range);
	/* a new "Videoexport" node (apply_state reads it back); the caller owns it */
	XMLNode& get_state () const;

	/* The audio format of the export, as the state the engine's export
	 * format is made from: 16-bit WAV at @p rate, normalised to 0 dBFS when
	 * @p normalize. */
	static std::unique_ptr<XMLNode> format_document (int32_t rate, bool normalize);

	/* the parts tests drive and inspect */
	Gtk::Entry& output () { return output_entry; }
	Gtk::Entry& input () { return input_entry; }
	Gtk::ComboBoxText& range_choice () { return range_combo; }
	Gtk::ComboBoxText& samplerate_choice () { return samplerate_combo; }
	Gtk::ComboBoxText& bitrate_choice () { return bitrate_combo; }
	Gtk::CheckButton& normalize_option () { return normalize_check; }
	Gtk::CheckButton& copy_codec_option () { return copy_codec_check; }
	Gtk::CheckButton& metadata_option () { return metadata_check; }
	Gtk::CheckButton& debug_option () { return debug_check; }
	Gtk::Button& export_button_widget () { return export_button; }
	Gtk::Button& abort_button_widget () { return abort_button; }
	Gtk::ProgressBar& progress () { return progress_bar; }
	Gtk::VBox* settings_box () const { return options_box; }
	Gtk::VBox* progress_area () const { return progress_box; }
	/* the temporary audio file of the running (or last) export */
	std::string audio_file_path () const { return audio_file; }
	/* the audio format of the running (or last) export */
	VELMOR::ExportFormatSpecPtr export_format () const { return _format; }
	/* the input video is waiting to be probed or being probed */
	bool probing_input () const { return _probe_timer.connected () || (bool) _probe_job; }
	bool busy () const { return transcoder != 0 || audio_progress_connection.connected (); }
	bool tools_available () const { return _tools_found; }

	/* "Export": keeps the settings in the session, checks the output (not the
	 * input video, overwrite confirmed) and starts the audio export; does
	 * nothing without a session or the tools, or while an export runs */
	void launch_export ();
	/* marks the running export aborted and cancels the transcoder if it runs */
	void abort_clicked ();
	/* the file chooser's answer for the output, as the Browse button takes it;
	 * false when the extension warning was shown */
	bool output_chosen (std::string const& name, bool show_warning = true);

private:
	bool aborted;
	bool normalize;
	std::shared_ptr<VELMOR::ExportStatus> export_status;
	TimeSelection export_range;
	sigc::connection audio_progress_connection;
	float previous_progress;
	TranscodeFfmpeg* transcoder;
	std::string audio_file;

	Gtk::Label output_label;
	Gtk::Entry output_entry;
	Gtk::Button output_browse_button;
	Gtk::Label input_label;
	Gtk::Entry input_entry;
	Gtk::Button input_browse_button;
	Gtk::ComboBoxText range_combo;
	Gtk::Button export_button;
	Gtk::VBox* options_box;
	Gtk::Button* cancel_button;
	Gtk::Button abort_button;
	Gtk::VBox* progress_box;
	Gtk::ProgressBar progress_bar;
	Gtk::ComboBoxText bitrate_combo;
	Gtk::ComboBoxText samplerate_combo;
	Gtk::CheckButton normalize_check;
	Gtk::CheckButton copy_codec_check;
	Gtk::CheckButton metadata_check;
	Gtk::CheckButton debug_check;

	bool _tools_found;
	/* the input named by input_entry was probed and can be read */
	bool _input_readable;
	VELMOR::ExportFormatSpecPtr _format;

	/* What ffprobe said about one input file, kept while the file stays as
	 * it was probed: each input is probed once, not at every keystroke, and
	 * never while the GUI waits for it. */
	struct InputProbe {
		struct stat file;
		bool readable;
		double fps;
		int64_t duration;
		/* the transcoder that probed it, until an export encodes with it */
		std::unique_ptr<TranscodeFfmpeg> transcoder;
	};
	struct ProbeJob;
	std::map<std::string, InputProbe> _probes;
	/* the probe running in its own thread (one at a time) */
	std::shared_ptr<ProbeJob> _probe_job;
	std::thread _probe_thread;
	/* the input to probe once the running probe is done */
	std::string _probe_next;
	/* a pause in typing before the input is probed */
	sigc::connection _probe_timer;
	/* going away: nothing more is probed */
	bool _closing;
	/* the output file as it was before the encoder ran: an existing file is
	 * removed after a failure only when the encoder has written to it */
	bool _output_existed;
	struct stat _output_before;
	/* the encoder is being started: an end announced meanwhile is that of
	 * an encoder that could not start, which the start's result reports */
	bool _starting_encoder;
	ZELT::ScopedConnection _save_connection;

	void open_outfn_dialog ();
	void open_invid_dialog ();
	void set_original_file_information ();
	void probe_input_now ();
	void look_up_input (bool now);
	void update_export_sensitivity ();
	void start_probe (std::string const& path);
	void probe_done (std::shared_ptr<ProbeJob>);
	static int probe_done_idle (void*);
	void finish_probe_of (std::string const& path);
	InputProbe* cached_probe (std::string const& path);
	InputProbe& store_probe (std::string const& path, struct stat const& file, bool have_file, std::unique_ptr<TranscodeFfmpeg>);
	InputProbe* probe_for_export (std::string const& path);
	std::unique_ptr<TranscodeFfmpeg> transcoder_for_export (std::string const& path);
	bool audio_progress_display ();
	void encode_video ();
	void update_progress (int64_t current, int64_t total);
	void finished (int status);

	void end_dialog (int response);
	void drop_transcoder ();
	void remove_file (std::string const& path);
	bool output_changed_by_encoder () const;
	bool refuse_output (std::string const& outfn, std::string const& other, char const* why);

	/* the range the audio was exported over; the encoder covers the same */
	VELMOR::samplepos_t _export_start;
	VELMOR::samplepos_t _export_end;
	std::string absolute_path (std::string const& path) const;
	VideoTimeLine* video_timeline () const;
};

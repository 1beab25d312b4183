#pragma once

/* Runs ffprobe and ffmpeg on one input file: probes it, makes an editable
 * intra-frame copy of its video, extracts one of its audio streams as a WAV
 * file, or encodes a new file from a video and an audio file. One run at a
 * time; the tools are started with argument lists, never through a shell. */

#include <cstdint>
#include <atomic>
#include <map>
#include <string>
#include <vector>

#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include "zelt/signals.h"
#include "zelt/system_exec.h"

// Made and owned by the dialog that runs it (transcode, export). Called from
// the GUI thread; the tool's output is read in a reader thread, which only
// stores the progress, and a 20 ms timeout in the GUI thread hands it on.
class TranscodeFfmpeg : public sigc::trackable, public ZELT::ScopedConnectionList
{
public:
	// one audio stream of the input, as the audio choice lists it
	struct AudioStreamInfo {
		std::string description;
		// the stream's number for ffmpeg's -map
		std::string index_text;
		int32_t channels;
	};
	typedef std::vector<AudioStreamInfo> AudioStreams;
	typedef std::map<std::string, std::string> FfmpegOptions;

	// Probes `infile` at once (ffprobe, waiting for it); tools_found is false
	// when ffmpeg and ffprobe cannot be found.
	TranscodeFfmpeg (std::string const& infile);
	virtual ~TranscodeFfmpeg ();

	bool tools_found () const { return ffexecok; }
	// the tools found when it was made are still the ones the lookup finds
	// now (none has gone, none of another place comes first since)
	bool tools_still_found () const;
	bool probe_succeeded () const { return probeok; }

	// the probe's results: frames per second, duration in video frames, size in
	// pixels, display aspect ratio; zero when the probe failed
	double frame_rate () const { return m_fps; }
	int64_t duration () const { return m_duration; }
	int32_t width () const { return m_width; }
	int32_t height () const { return m_height; }
	double aspect () const { return m_aspect; }
	std::string codec_description () const { return m_codec; }
	std::string get_fps_text () const { return m_fps_str; }
	std::string get_sar () const { return m_sar; }
	AudioStreams const& audio_streams () const { return m_audio; }

	// for encode: duration (frames), audio/video offset and lead-in/out (seconds)
	void set_duration (int64_t d) { m_duration = d; }
	void set_av_offset (double av) { m_avoffset = av; }
	void set_lead_in_out (double lin, double lout) { m_lead_in = lin; m_lead_out = lout; }
	void set_debug (bool yn) { debug_enable = yn; }

	// the encoder options and metadata an export starts from
	static FfmpegOptions default_encoder_settings ();
	static FfmpegOptions default_meta_data ();

	// transcode: an intra-frame copy, scaled to outw x outh (0 keeps the size),
	// at kbitps (0 lets the encoder choose)
	// Starts a run in the background; false when it could not start (probe
	// failed, no such audio stream, no tools, or a run is still going). A started
	// run ends with ProcessDone; so does a tool that fails to start, at once
	// and before the false.
	bool transcode (std::string outfile, int outw = 0, int outh = 0, int kbitps = 0);
	// extract_audio: the audio stream numbered `stream` of audio_streams as a WAV file
	bool extract_audio (std::string outfile, unsigned int stream);
	// encode: a new file from the audio of inf_a and the video of inf_v
	bool encode (std::string outfile, std::string inf_a, std::string inf_v, FfmpegOptions ffopts, FfmpegOptions meta, bool map = true);
	/* Asks the running tool to quit and ends it a second later if it has
	 * not; returns at once. */
	void cancel ();
	bool cancelling () const { return _cancel_timer.connected (); }
	// a run is going on
	bool running () const { return ffcmd != 0; }

	/* The argument lists of the runs (without the program), for the same
	 * settings the runs use. */
	std::vector<std::string> transcode_args (std::string const& outfile, int outw, int outh, int kbitps) const;
	std::vector<std::string> extract_audio_args (std::string const& outfile, unsigned int stream) const;
	std::vector<std::string> encode_args (std::string const& outfile, std::string const& inf_a, std::string const& inf_v,
	                                      FfmpegOptions const& ffopts, FfmpegOptions const& meta, bool map);

	/* @p path as the tools take it: a name starting with "-" is not read as
	 * an option */
	static std::string tool_path (std::string const& path);

	/* Reads ffprobe's CSV output into the probe results; false when it holds
	 * nothing. */
	bool parse_probe (std::string const& output);
	/* The handlers of the tools' output (reader thread). */
	void ffmpegparse_v (std::string d, size_t s);
	void ffmpegparse_a (std::string d, size_t s);

	/* The last progress report of the tool's output: position and total in
	 * video frames, (0, 0) when a report carried no measurable progress. */
	std::pair<int64_t, int64_t> last_progress () const { return std::make_pair (_pos.load (), _total.load ()); }

	/* the progress reports, handed on in the GUI thread */
	sigc::signal<void, int64_t, int64_t> ProgressUpdate;
	/* the run's process has ended with this status (GUI thread) */
	sigc::signal<void, int32_t> ProcessDone;

private:
	std::string infile;
	// the running tool, nullptr between runs
	ZELT::SystemExec* ffcmd;

	double m_fps;
	std::string m_fps_str;
	double m_aspect;
	std::string m_sar;
	int64_t m_duration;
	int32_t m_width;
	int32_t m_height;
	std::string m_codec;
	int32_t m_videoidx;
	double m_avoffset;
	double m_lead_in;
	double m_lead_out;
	bool ffexecok;
	bool probeok;
	AudioStreams m_audio;
	std::string ffoutput;
	std::string ffmpeg_exe;
	std::string ffprobe_exe;
	bool debug_enable;
	sigc::connection _exit_poll;
	sigc::connection _cancel_timer;
	// written by the reader thread, read by poll_exit
	std::atomic<int64_t> _pos;
	std::atomic<int64_t> _total;
	std::atomic<bool> _progress_pending;
	std::atomic<bool> _exited;

	void report (int64_t pos, int64_t total);

	bool probe ();
	/* @p heading: the line debug output prints before the command line */
	bool start_process (std::string const& exe, std::vector<std::string> const& args, int stderr_mode, bool video_output, char const* heading);
	bool poll_exit ();
	bool cancel_timed_out ();
	void ffexit ();
};

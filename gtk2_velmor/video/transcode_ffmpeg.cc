/*
 * Builds ffprobe and ffmpeg command lines, runs them as child processes and turns their text
 * output into probe results and progress. The constructor looks up the tools and, given an input
 * name, probes it while the caller waits; the stream facts found then shape the later argument
 * lists. Transcoding, extraction and encoding share start_process, which launches the tool and
 * returns. From there the output handlers store progress in atomics, and poll_exit, on a GUI
 * timeout, emits it and at last ProcessDone. The process pointer doubles as the busy mark: a new
 * run is refused until the last one has been collected.
 */
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>

#include <glibmm/main.h>

#include "zelt/compose.h"
#include "zelt/transmitter.h"

#include "text/i18n.h"

#include "video/transcode_ffmpeg.h"
#include "video/video_tool_paths.h"
#include "video/video_utils.h"

using std::string;

namespace {

string
format_double (double v)
{
	// Default stream formatting drops trailing zeros and keeps six significant digits: 1.0 gives
	// "1", 0.5 gives "0.5".
	std::ostringstream s;
	s << v;
	return s.str ();
}

/* a rate written as a number or as numerator/denominator */
double
rate_value (string const& v)
{
	const string::size_type slash = v.find ('/');
	if (slash == string::npos) {
		return atof (v.c_str ());
	}
	// atof stops at the slash, so the whole string yields the numerator: "30000/1001" gives 30000
	// / 1001, about 29.97. A zero denominator, as in "0/0", yields 0, which callers take as rate
	// unknown.
	const double den = atof (v.c_str () + slash + 1);
	return den != 0 ? atof (v.c_str ()) / den : 0;
}

/* the "key=value" fields of a CSV row, in order; fields without "=" are left out */
std::vector<std::pair<string, string> >
key_values (std::vector<string> const& fields)
{
	std::vector<std::pair<string, string> > kv;
	for (auto const& f : fields) {
		// Splitting at the first "=" leaves later ones in the value. The vector keeps the row's
		// order, which parse_probe needs because it converts a duration with a rate read earlier.
		const string::size_type eq = f.find ('=');
		if (eq != string::npos) {
			kv.emplace_back (f.substr (0, eq), f.substr (eq + 1));
		}
	}
	return kv;
}

} // namespace

string
TranscodeFfmpeg::tool_path (string const& path)
{
	/* a relative name starting with "-" would be read as an option */
	if (!path.empty () && path[0] == '-') {
		// "-clip.avi" becomes "./-clip.avi", which names the same file; absolute and empty paths
		// pass through unchanged.
		return "./" + path;
	}
	return path;
}

TranscodeFfmpeg::TranscodeFfmpeg (string const& f)
	: infile (f)
	, ffcmd (0)
	, m_fps (0)
	, m_aspect (0)
	, m_duration (0)
	, m_width (0)
	, m_height (0)
	, m_videoidx (0)
	, m_avoffset (0)
	, m_lead_in (0)
	, m_lead_out (0)
	, ffexecok (false)
	, probeok (false)
	, debug_enable (false)
	, _pos (0)
	, _total (0)
	, _progress_pending (false)
	, _exited (false)
{
	if (!VideoToolPaths::transcoder_exe (ffmpeg_exe, ffprobe_exe)) {
		ZELT::warning << ZELT::string_compose (
		                         _("ffmpeg installation was not found on this system.\n"
		                           "%1 requires ffmpeg and ffprobe from ffmpeg.org - version 1.1 or newer.\n"
		                           "Video import and export is not possible until you install tools.\n"
		                           "\n"
		                           "The tools are included with the %1 releases and with the video server.\n"
		                           "\n"
		                           "Important: the files need to be installed in $PATH and named ffmpeg_telvaro and ffprobe_telvaro.\n"
		                           "If you already have a suitable ffmpeg installation on your system, we recommend creating symbolic links from ffmpeg to ffmpeg_telvaro and from ffprobe to ffprobe_telvaro.\n"
		                           "\n"
		                           "see also the video timeline setup section of the manual."),
		                         PROGRAM_NAME)
		              << ZELT::endmsg;
		return;
	}
	ffexecok = true;
	// Without an input name there is nothing to probe. encode still works then, as it asks for
	// ffexecok alone, while transcode and extract_audio refuse because probeok stays false.
	if (infile.empty ()) {
		return;
	}
	probeok = probe ();
}

bool
TranscodeFfmpeg::tools_still_found () const
{
	string ffmpeg, ffprobe;
	return ffexecok && VideoToolPaths::transcoder_exe (ffmpeg, ffprobe) && ffmpeg == ffmpeg_exe && ffprobe == ffprobe_exe;
}

TranscodeFfmpeg::~TranscodeFfmpeg ()
{
	// Timers and output handlers go first, since they call into this object and use ffcmd;
	// deleting the process earlier would leave them a dangling pointer. A run ended this way emits
	// no ProcessDone.
	_exit_poll.disconnect ();
	_cancel_timer.disconnect ();
	drop_connections ();
	if (ffcmd) {
		/* deleting the process ends a run still going on */
		delete ffcmd;
	}
}

TranscodeFfmpeg::FfmpegOptions
TranscodeFfmpeg::default_encoder_settings ()
{
	FfmpegOptions ffs;
	ffs["-vcodec"] = "mpeg4";
	ffs["-acodec"] = "ac3";
	ffs["-b:v"] = "5000k";
	ffs["-b:a"] = "160k";
	return ffs;
}

TranscodeFfmpeg::FfmpegOptions
TranscodeFfmpeg::default_meta_data ()
{
	FfmpegOptions ffm;
	ffm["comment"] = ZELT::string_compose ("Created with %1", PROGRAM_NAME);
	return ffm;
}

bool
TranscodeFfmpeg::probe ()
{
	ffoutput.clear ();
	// "nk=0" keeps the key in front of each CSV value; key_values drops fields without one, so the
	// parser would otherwise find nothing.
	ZELT::SystemExec proc (ffprobe_exe, std::vector<string> { "-print_format", "csv=nk=0", "-show_format", "-show_streams", tool_path (infile) }, true);
	std::atomic<bool> done (false);
	// Declared after `done` and `proc`, so it is destroyed before them and the handlers are gone
	// before what they refer to.
	ZELT::ScopedConnectionList cons;
	proc.ReadStdout.connect_same_thread (cons, [this] (std::string d, size_t) { ffoutput += d; });
	proc.Terminated.connect_same_thread (cons, [&done] () { done = true; });
	if (proc.start (ZELT::SystemExec::IgnoreAndClose)) {
		return false;
	}
	proc.wait (0);
	// The Terminated signal may arrive after wait returns. It gets up to 299 pauses of 5 ms, about
	// 1.5 seconds; without it the output may be incomplete and the probe counts as failed.
	for (int i = 0; i < 299 && !done; ++i) {
		usleep (5000);
	}
	if (!done) {
		return false;
	}
	return parse_probe (ffoutput);
}

bool
TranscodeFfmpeg::parse_probe (string const& output)
{
	if (output.empty ()) {
		return false;
	}

	std::vector<std::vector<string> > lines;
	VideoUtils::ParseCSV (output, lines);

	// Results of an earlier call are cleared, because several tests below read zero as "not found
	// yet".
	m_fps = 0;
	m_aspect = 0;
	m_duration = 0;
	m_width = 0;
	m_height = 0;
	m_sar = "";
	m_codec = "";
	m_audio.clear ();
	string duration_from_format;

	auto append = [] (string& to, string const& what) {
		if (!to.empty ()) {
			to += " ";
		}
		to += what;
	};

	for (auto const& line : lines) {
		if (line.empty ()) {
			continue;
		}
		if (line[0] == "format") {
			for (auto const& kv : key_values (line)) {
				if (kv.first == "duration") {
					duration_from_format = kv.second;
				}
			}
			continue;
		}
		// The stream type is looked for in the sixth field, so shorter rows must be skipped before
		// line[5] is read.
		if (line[0] != "stream" || line.size () < 6) {
			continue;
		}

		// Once a video stream has given a width, later video streams are ignored.
		if (line[5] == "codec_type=video" && m_width == 0) {
			for (auto const& kv : key_values (line)) {
				string const& key = kv.first;
				string const& value = kv.second;
				if (key == "index") {
					m_videoidx = atoi (value.c_str ());
				} else if (key == "width") {
					m_width = atoi (value.c_str ());
				} else if (key == "height") {
					m_height = atoi (value.c_str ());
				} else if (key == "codec_name") {
					append (m_codec, value);
				} else if (key == "codec_long_name") {
					append (m_codec, "[" + value + "]");
				} else if (key == "codec_tag_string") {
					// r_frame_rate is preferred; avg_frame_rate is taken just while the rate is
					// still zero. The text is kept beside the number because encode_args hands the
					// exact fraction back to ffmpeg.
					append (m_codec, "(" + value + ")");
				} else if (key == "r_frame_rate" || (key == "avg_frame_rate" && m_fps == 0)) {
					m_fps_str = value;
					m_fps = rate_value (value);
				} else if (key == "duration" && m_fps != 0 && m_duration == 0) {
					// Seconds become whole video frames, cut off: 10.5 s at 25 fps is 262. This
					// needs the rate first, so a duration that comes before it is passed over.
					m_duration = (int64_t) (atof (value.c_str ()) * m_fps);
				} else if (key == "sample_aspect_ratio" || key == "display_aspect_ratio") {
					const string::size_type colon = value.find (':');
					// Values such as "N/A", or with a zero after the colon, carry no ratio and
					// would otherwise divide by zero.
					if (colon == string::npos || atof (value.c_str () + colon + 1) == 0) {
						continue;
					}
					if (key == "sample_aspect_ratio") {
						// Stored with a slash, "1:1" as "1/1", because a colon separates options
						// in the filter text that encode_args builds.
						m_sar = value.substr (0, colon) + "/" + value.substr (colon + 1);
					} else {
						m_aspect = atof (value.c_str ()) / atof (value.c_str () + colon + 1);
					}
				}
			}
			// With no display ratio given, pixels are taken as square: 720x576 yields 1.25.
			if (m_aspect == 0 && m_height > 0) {
				m_aspect = (double) m_width / (double) m_height;
			}
		} else if (line[5] == "codec_type=audio") {
			AudioStreamInfo as;
			as.channels = 0;
			for (auto const& kv : key_values (line)) {
				string const& key = kv.first;
				string const& value = kv.second;
				if (key == "channels") {
					as.channels = atoi (value.c_str ());
				} else if (key == "index") {
					as.index_text = value;
				} else if (key == "codec_long_name" || key == "codec_name") {
					append (as.description, value);
				} else if (key == "sample_fmt") {
					append (as.description, "FMT:" + value);
				} else if (key == "sample_rate") {
					append (as.description, "SR:" + value);
				}
			}
			// The position in this list is the `stream` number extract_audio takes; index_text
			// holds the file's own stream number, which also counts video streams.
			m_audio.push_back (as);
		}
	}

	// Some containers give no duration per stream. The whole file's duration then stands in, again
	// converted to frames, so a known rate is required.
	if (m_duration == 0 && !duration_from_format.empty () && m_fps > 0) {
		ZELT::warning << _("using video-duration from format (container).") << ZELT::endmsg;
		m_duration = (int64_t) (atof (duration_from_format.c_str ()) * m_fps);
	}
	// True means there was output to read, not that a video stream was found; callers must still
	// look at the size, rate and duration.
	return true;
}

std::vector<string>
TranscodeFfmpeg::transcode_args (string const& outfile, int outw, int outh, int kbitps) const
{
	// Sizes that are zero, negative or above the source fall back, so the picture is not enlarged.
	// The height then follows the chosen width: 640 at an aspect of 1.25 gives 512.
	if (outw <= 0 || outw > m_width) {
		outw = m_width;
	}
	if (outh <= 0 || outh > m_height) {
		outh = m_aspect > 0 ? (int) floor (outw / m_aspect) : m_height;
	}
	int bitrate;
	// Counted in steps of 10 kbit/s, hence the "0k" appended below: 2000 becomes 200 and then
	// "2000k". Left to the estimate, 640x512 at 25 fps gives 573, so "5730k". The clamp holds the
	// result between 100k and 10000k.
	if (kbitps != 0) {
		bitrate = kbitps / 10;
	} else {
		bitrate = (int) floor (outw * m_fps * outh * 0.00007);
	}
	bitrate = std::max (10, std::min (1000, bitrate));

	return { "-i", tool_path (infile), "-b:v", std::to_string (bitrate) + "0k", "-s", std::to_string (outw) + "x" + std::to_string (outh),
		     "-y", "-vcodec", "mjpeg", "-an", "-g", "0", tool_path (outfile) };
}

std::vector<string>
TranscodeFfmpeg::extract_audio_args (string const& outfile, unsigned int stream) const
{
	// at () throws for a number outside the list; extract_audio checks the range before it calls
	// this.
	AudioStreamInfo const& as = m_audio.at (stream);
	return { "-i", tool_path (infile), "-ac", std::to_string (as.channels), "-map", "0:" + as.index_text,
		     "-vn", "-acodec", "pcm_f32le", "-y", tool_path (outfile) };
}

std::vector<string>
TranscodeFfmpeg::encode_args (string const& outfile, string const& inf_a, string const& inf_v,
                              FfmpegOptions const& ffopts, FfmpegOptions const& meta, bool map)
{
	std::vector<string> args;
	if (m_avoffset != 0) {
		// ffmpeg applies these options to the next "-i", so they must precede the video input; the
		// offset then moves the picture and leaves the audio alone.
		args.insert (args.end (), { "-accurate_seek", "-itsoffset", format_double (m_avoffset), "-ss", "0" });
	}
	// Video is input 0 and audio input 1. The "-map" arguments below count on this order.
	args.insert (args.end (), { "-i", tool_path (inf_v), "-i", tool_path (inf_a) });
	for (auto const& o : ffopts) {
		args.push_back (o.first);
		args.push_back (o.second);
	}
	for (auto const& m : meta) {
		args.push_back ("-metadata");
		args.push_back (ZELT::SystemExec::format_key_value_parameter (m.first, m.second));
	}

	if (m_fps > 0 && !m_fps_str.empty ()) {
		// Lead times are rounded to whole frames, and the members keep the rounded value. At 25
		// fps, 0.5 s is 12.5 frames, which rounds to the even 12 and becomes 0.48 s.
		m_lead_in = nearbyint (m_lead_in * m_fps) / m_fps;
		m_lead_out = nearbyint (m_lead_out * m_fps) / m_fps;
	}

	if (m_lead_in != 0 || m_lead_out != 0) {
		std::ostringstream black;
		// concat joins only segments of equal size and pixel shape, so the black source copies the
		// input's geometry, rate and sample aspect.
		black << "color=c=black:s=" << m_width << "x" << m_height << ":r=" << m_fps_str;
		const string sar = m_sar.empty () ? string () : ":sar=" + m_sar;
		std::ostringstream vf;
		// The three forms are lead-in alone, lead-out alone and both. The bracketed labels set the
		// playing order, and n counts the segments including the picture itself, so it is 2, 2 or
		// 3.
		if (m_lead_in != 0 && m_lead_out == 0) {
			vf << black.str () << ":d=" << m_lead_in << sar << " [pre]; [pre] [in] concat=n=2";
		} else if (m_lead_in == 0) {
			vf << black.str () << ":d=" << m_lead_out << sar << " [post]; [in] [post] concat=n=2";
		} else {
			vf << black.str () << ":d=" << m_lead_in << sar << " [pre]; "
			   << black.str () << ":d=" << m_lead_out << sar << " [post]; [pre] [in] [post] concat=n=3";
		}
		args.push_back ("-vf");
		args.push_back (vf.str ());
	}

	if (map) {
		// Picks the probed video stream and the first audio stream explicitly; without `map` the
		// choice is left to ffmpeg.
		args.insert (args.end (), { "-map", ZELT::string_compose ("0:%1", m_videoidx), "-map", "1:0" });
	}
	args.insert (args.end (), { "-y", tool_path (outfile) });
	return args;
}

bool
TranscodeFfmpeg::transcode (string outfile, int outw, int outh, int kbitps)
{
	if (!probeok) {
		return false;
	}
	return start_process (ffmpeg_exe, transcode_args (outfile, outw, outh, kbitps), 2, true, "TRANSCODE VIDEO:");
}

bool
TranscodeFfmpeg::extract_audio (string outfile, unsigned int stream)
{
	if (!probeok || stream >= m_audio.size ()) {
		return false;
	}
	return start_process (ffmpeg_exe, extract_audio_args (outfile, stream), 2, false, "EXTRACT AUDIO:");
}

bool
TranscodeFfmpeg::encode (string outfile, string inf_a, string inf_v, FfmpegOptions ffopts, FfmpegOptions meta, bool map)
{
	if (!ffexecok) {
		return false;
	}
	return start_process (ffmpeg_exe, encode_args (outfile, inf_a, inf_v, ffopts, meta, map), 2, true, "EXPORT ENCODE:");
}

bool
TranscodeFfmpeg::start_process (string const& exe, std::vector<string> const& args, int stderr_mode, bool video_output, char const* heading)
{
	if (ffcmd) {
		return false;
	}
	if (debug_enable) {
		/* the run's heading, then its command line, each word followed by a blank */
		std::cout << heading << "\n" << exe << " ";
		for (auto const& a : args) {
			std::cout << a << " ";
		}
		std::cout << std::endl;
	}

	// Reset before the start, because the handlers may set them as soon as the process runs. A
	// leftover _exited would make the first poll end the new run.
	_exited = false;
	_progress_pending = false;
	ffcmd = new ZELT::SystemExec (exe, args, true);
	// Connected before the start so that no early output or exit is missed. The handlers run in
	// the thread that emits, which is why they hand results on through atomics and emit no GUI
	// signal.
	if (video_output) {
		ffcmd->ReadStdout.connect_same_thread (*this, [this] (std::string d, size_t s) { ffmpegparse_v (d, s); });
	} else {
		ffcmd->ReadStdout.connect_same_thread (*this, [this] (std::string d, size_t s) { ffmpegparse_a (d, s); });
	}
	ffcmd->Terminated.connect_same_thread (*this, [this] () { _exited = true; });

	if (ffcmd->start (stderr_mode)) {
		/* the run never started: its end is announced all the same, with
		 * what waiting for it gives, before the result says so */
		const int status = ffcmd->wait (0);
		delete ffcmd;
		// Cleared before ProcessDone is emitted, so a listener already finds running () false. The
		// signal arrives inside the caller's own start call.
		ffcmd = 0;
		ProcessDone (status);
		return false;
	}
	_exit_poll = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &TranscodeFfmpeg::poll_exit), 20);
	return true;
}

bool
TranscodeFfmpeg::poll_exit ()
{
	// exchange reads and clears the flag in one step. Reports that pile up between two ticks merge
	// into the latest, and one found here is emitted before the run's end.
	if (_progress_pending.exchange (false)) {
		ProgressUpdate (_pos.load (), _total.load ());
	}
	if (!_exited) {
		return true;
	}
	ffexit ();
	return false;
}

void
TranscodeFfmpeg::ffexit ()
{
	if (!ffcmd) {
		return;
	}
	// A cancel timer left running could fire during the next run and terminate the wrong process.
	_cancel_timer.disconnect ();
	const int status = ffcmd->wait (0);
	delete ffcmd;
	ffcmd = 0;
	ProcessDone (status);
}

void
TranscodeFfmpeg::cancel ()
{
	if (!ffcmd || !ffcmd->is_running ()) {
		return;
	}
	if (_cancel_timer.connected ()) {
		/* asked already: the tool has its second to quit */
		return;
	}
	// "q" is ffmpeg's own quit key and lets it close the output properly. The end is still
	// announced through poll_exit and ProcessDone.
	ffcmd->write_to_stdin ("q");
	/* the tool gets a second to finish its file; the GUI goes on meanwhile */
	_cancel_timer = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &TranscodeFfmpeg::cancel_timed_out), 1000);
}

bool
TranscodeFfmpeg::cancel_timed_out ()
{
	// Checked again because the tool may have quit within the second. Returning false makes the
	// timer fire once.
	if (ffcmd && ffcmd->is_running ()) {
		ffcmd->terminate ();
	}
	return false;
}

void
TranscodeFfmpeg::report (int64_t pos, int64_t total)
{
	_pos = pos;
	_total = total;
	// Set last, so that poll_exit finds the new numbers in place once it sees the flag.
	_progress_pending = true;
}

void
TranscodeFfmpeg::ffmpegparse_v (string d, size_t)
{
	static const char* const errors[] = { "No space left on device", "File too large", "ERROR", "Error", "error",
		                                  "Unrecognized option", "Missing argument", "Invalid argument" };
	// A match is logged and gives no progress, but it does not stop the run; success is judged by
	// the exit status.
	for (const char* e : errors) {
		if (d.find (e) != string::npos) {
			ZELT::error << "ffmpeg-error: " << d << ZELT::endmsg;
			return;
		}
	}
	if (d.compare (0, 6, "frame=") == 0) {
		// atol skips the padding: "frame=  250 fps=25" gives 250.
		const int32_t f = (int32_t) atol (d.c_str () + 6);
		if (f == 0) {
			report (0, 0);
		} else {
			report (f, m_duration);
		}
		return;
	}
	if (debug_enable) {
		string t = d;
		while (!t.empty () && strchr (" \t\r\n", t.back ())) {
			t.pop_back ();
		}
		printf ("ffmpeg: '%s'\n", t.c_str ());
	}
	// Other output still reports (0, 0), which tells the listener that the tool is alive.
	report (0, 0);
}

void
TranscodeFfmpeg::ffmpegparse_a (string d, size_t)
{
	const string::size_type t = d.find ("time=");
	int h = 0, m = 0, s = 0;
	char fraction[7] = { 0 };
	// "time=00:01:02.50" fills all four fields, while "time=N/A" falls to the else branch. The
	// limit of six digits leaves room for the terminator in fraction[7].
	if (t != string::npos && sscanf (d.c_str () + t + 5, "%d:%d:%d.%6[0-9]", &h, &m, &s, fraction) == 4) {
		// Dividing by the number of digits keeps leading zeros meaningful: "50" is 0.5 and "05" is
		// 0.05.
		const double frac = atof (fraction) / pow (10.0, strlen (fraction));
		const int64_t cs = (int64_t) floor (100.0 * (h * 3600 + m * 60 + s + frac));
		// Time is reported in video frames to match m_duration: 62.5 s is 6250 hundredths, at 25
		// fps 1562 frames. The minimum caps audio that outlasts the video. Without a video rate
		// both numbers are zero.
		const int64_t frames = (int64_t) (cs * (m_fps * 0.01));
		report (std::min (frames, m_duration), m_duration);
	} else {
		report (0, 0);
	}
}

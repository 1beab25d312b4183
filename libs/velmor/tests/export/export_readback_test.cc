/* Exported files read back by the outside tools a mastering engineer checks
 * them with: soxi for the sample format, rate and length, bs1770gain for the
 * loudness and true peak, metaflac and mediainfo for the tags; the noise
 * floor of dither measured in the samples. One table of format settings,
 * each exported from a track that plays a quarter second of silence, a
 * second of a 997 Hz sine at -20 dBFS and another quarter second of
 * silence. */

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>

#include "velmor/export/export_formats.h"
#include "velmor/export/export_handler.h"
#include "velmor/export/export_side_files.h"
#include "velmor/session/session_metadata.h"

#include "media_fixture.h"

using namespace VELMOR;
typedef ExportFormatBase EFB;

namespace {

const double pi = 3.14159265358979323846;
const int rate = 48000;
const samplecnt_t lead = rate / 4;  /* silence before the tone */
const samplecnt_t tone = rate;      /* the tone */
const samplecnt_t span = lead + tone + rate / 4;

/* What a tool prints for a file; the path is quoted for the shell that
 * popen runs (the test's own paths hold no single quotes). */
std::string
tool_output (std::string const& command, std::string const& path, bool with_errors = true)
{
	const std::string line = command + " '" + path + (with_errors ? "' 2>&1" : "' 2>/dev/null");
	FILE* p = popen (line.c_str (), "r");
	if (!p) {
		return std::string ();
	}
	std::string out;
	char buf[4096];
	size_t n;
	while ((n = fread (buf, 1, sizeof (buf), p)) > 0) {
		out.append (buf, n);
	}
	pclose (p);
	return out;
}

struct Loudness {
	double lufs = NAN;
	double dbtp = NAN;
};

/* bs1770gain's integrated loudness and true peak of the file. Debian's
 * bs1770gain cannot decode the WAV files libsndfile writes (its resampler
 * stops at the first frame), so those are measured as a lossless FLAC copy
 * that sox makes. */
Loudness
measure_loudness (std::string const& path)
{
	Loudness l;
	std::string file = path;
	if (path.size () > 4 && path.compare (path.size () - 4, 4, ".wav") == 0) {
		file = path.substr (0, path.size () - 4) + "-measured.flac";
		tool_output ("sox", path + "' -b 24 '" + file);
	}
	std::istringstream s (tool_output ("bs1770gain -i -t", file));
	std::string line;
	while (std::getline (s, line)) {
		size_t p;
		if ((p = line.find ("integrated (momentary mean):")) != std::string::npos && std::isnan (l.lufs)) {
			l.lufs = atof (line.c_str () + p + 28);
		} else if ((p = line.find ("true peak:")) != std::string::npos && std::isnan (l.dbtp)) {
			l.dbtp = atof (line.c_str () + p + 10);
		}
	}
	return l;
}

/* soxi's rate, bits per sample or sample count */
long
soxi (char const* opt, std::string const& path)
{
	/* (soxi warns of the short format chunk of libsndfile's float WAVs) */
	return atol (tool_output (std::string ("soxi ") + opt, path, false).c_str ());
}

/* RMS of a stretch of the first channel, in dBFS (-inf for digital silence) */
double
rms_dbfs (std::vector<float> const& d, size_t from, size_t to)
{
	double sq = 0;
	for (size_t i = from; i < to && i < d.size (); ++i) {
		sq += (double) d[i] * d[i];
	}
	return 10.0 * log10 (sq / std::max<size_t> (1, to - from));
}

/* the first and one past the last frame above the smallest 24-bit step */
std::pair<size_t, size_t>
sound_extent (std::vector<float> const& d)
{
	const float thr = 1.f / 16777216.f;
	size_t a = 0, b = d.size ();
	while (a < d.size () && fabsf (d[a]) < thr) {
		++a;
	}
	while (b > a && fabsf (d[b - 1]) < thr) {
		--b;
	}
	return { a, b };
}

struct Case {
	char const* name;
	std::function<void (ExportFormatSpecification&)> set;
	/* soxi: rate, bits and frames (within `slack` frames after a rate change) */
	int rate;
	int bits;
	long frames;
	long slack;
	/* where the tone begins and ends in the file (frames, exact); -1: not checked */
	long sound_from;
	long sound_to;
	/* the silent head's noise floor: below `floor_max` and above `floor_min` dBFS */
	double floor_min;
	double floor_max;
	/* bs1770gain: the integrated loudness within 0.1 LU; NAN: not checked */
	double lufs;
};

void
linear (ExportFormatSpecification& f, EFB::FormatId id, EFB::SampleFormat sf, EFB::SampleRate r = EFB::SR_Session)
{
	f.set_format_id (id);
	f.set_sample_format (sf);
	f.set_sample_rate (r);
}

class ExportReadbackTest : public MediaEngineTest
{
protected:
	void SetUp () override
	{
		MediaEngineTest::SetUp ();
		new_session ("readback");
		_signal.assign (span, 0.f);
		for (samplecnt_t i = 0; i < tone; ++i) {
			_signal[lead + i] = 0.1f * (float) sin (2 * pi * 997.0 * i / rate);
		}
	}

	std::string export_one (ExportFormatSpecPtr fmt, std::string const& folder, std::string const& label)
	{
		return master_export_file (span, fmt, folder, label);
	}

	ExportFormatSpecPtr new_format ()
	{
		return _session->get_export_handler ().element_factory ().add_format ();
	}

	std::vector<float> _signal;
};

} // namespace

TEST_F (ExportReadbackTest, FormatSettingsShowInTheFileReadBack)
{
	track_playing ({ _signal, _signal }, "tone");
	/* (the names become file names: no quotes) */
	const Case cases[] = {
		{ "WAV 16 bit, no dither", [] (ExportFormatSpecification& f) { linear (f, EFB::F_WAV, EFB::SF_16); },
		  48000, 16, span, 0, lead + 1, lead + tone, -INFINITY, -INFINITY, NAN },
		{ "WAV 16 bit, triangular dither", [] (ExportFormatSpecification& f) { linear (f, EFB::F_WAV, EFB::SF_16); f.set_dither_type (EFB::D_Tri); },
		  48000, 16, span, 0, -1, -1, -105.0, -93.0, NAN },
		{ "WAV 16 bit, shaped dither", [] (ExportFormatSpecification& f) { linear (f, EFB::F_WAV, EFB::SF_16); f.set_dither_type (EFB::D_Shaped); },
		  48000, 16, span, 0, -1, -1, -105.0, -85.0, NAN },
		{ "FLAC 24 bit at 44.1 kHz", [] (ExportFormatSpecification& f) { linear (f, EFB::F_FLAC, EFB::SF_24, EFB::SR_44_1); },
		  44100, 24, 66150, 64, -1, -1, NAN, NAN, NAN },
		{ "AIFF 24 bit at 96 kHz", [] (ExportFormatSpecification& f) { linear (f, EFB::F_AIFF, EFB::SF_24, EFB::SR_96); },
		  96000, 24, 2 * span, 64, -1, -1, NAN, NAN, NAN },
		{ "silence added at both ends", [] (ExportFormatSpecification& f) { linear (f, EFB::F_WAV, EFB::SF_Float); f.set_silence_beginning (4800); f.set_silence_end (2400); },
		  48000, 32, span + 7200, 0, 4800 + lead + 1, 4800 + lead + tone, -INFINITY, -INFINITY, NAN },
		{ "silence at the files own rate", [] (ExportFormatSpecification& f) { linear (f, EFB::F_WAV, EFB::SF_24, EFB::SR_96); f.set_silence_beginning (4800); f.set_silence_end (2400); },
		  96000, 24, 2 * (span + 7200), 64, -1, -1, -INFINITY, -INFINITY, NAN },
		{ "leading silence trimmed", [] (ExportFormatSpecification& f) { linear (f, EFB::F_WAV, EFB::SF_Float); f.set_trim_beginning (true); },
		  48000, 32, span - lead - 1, 0, 0, tone - 1, NAN, NAN, NAN },
		{ "both ends trimmed, silence added", [] (ExportFormatSpecification& f) { linear (f, EFB::F_WAV, EFB::SF_Float); f.set_trim_beginning (true); f.set_trim_end (true); f.set_silence_beginning (4800); f.set_silence_end (2400); },
		  48000, 32, 4800 + tone - 1 + 2400, 0, 4800, 4800 + tone - 1, NAN, NAN, NAN },
		{ "loudness normalised to -23 LUFS", [] (ExportFormatSpecification& f) { linear (f, EFB::F_WAV, EFB::SF_24); f.set_normalize (true); f.set_normalize_loudness (true); f.set_normalize_lufs (-23); f.set_normalize_dbtp (-1); },
		  48000, 24, span, 0, -1, -1, NAN, NAN, -23.0 },
		{ "loudness normalised to -16 LUFS", [] (ExportFormatSpecification& f) { linear (f, EFB::F_FLAC, EFB::SF_24); f.set_normalize (true); f.set_normalize_loudness (true); f.set_normalize_lufs (-16); f.set_normalize_dbtp (-1); f.set_use_tp_limiter (true); },
		  48000, 24, span, 0, -1, -1, NAN, NAN, -16.0 },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.name);
		ExportFormatSpecPtr fmt = new_format ();
		c.set (*fmt);
		fmt->set_name (c.name);
		const std::string path = export_one (fmt, "table", c.name);
		ASSERT_FALSE (path.empty ());
		EXPECT_EQ (soxi ("-r", path), c.rate);
		EXPECT_EQ (soxi ("-b", path), c.bits);
		EXPECT_NEAR (soxi ("-s", path), c.frames, c.slack);
		std::vector<std::vector<float>> d = MediaTest::read_sound_file (path);
		ASSERT_EQ (d.size (), 2u);
		if (c.sound_from >= 0) {
			const std::pair<size_t, size_t> e = sound_extent (d[0]);
			EXPECT_EQ ((long) e.first, c.sound_from);
			EXPECT_EQ ((long) e.second, c.sound_to);
		}
		if (!std::isnan (c.floor_max)) {
			const double floor = rms_dbfs (d[0], 0, (size_t) lead * 3 / 4);
			if (std::isinf (c.floor_max)) {
				EXPECT_TRUE (std::isinf (floor)) << floor;
			} else {
				EXPECT_GT (floor, c.floor_min);
				EXPECT_LT (floor, c.floor_max);
			}
		}
		if (!std::isnan (c.lufs)) {
			const Loudness l = measure_loudness (path);
			EXPECT_NEAR (l.lufs, c.lufs, 0.1);
			EXPECT_LE (l.dbtp, -1.0);
		}
	}
}

/* "limit to" keeps the loudness and limits the peaks to the ceiling;
 * "constrain to" gives up loudness so that the peaks reach the ceiling and
 * no further. The signal: the tone with four louder bursts of 1 ms. */
TEST_F (ExportReadbackTest, TruePeakCeilingIsLimitedOrConstrained)
{
	std::vector<float> sig = _signal;
	for (int b = 0; b < 4; ++b) {
		const samplecnt_t at = lead + b * rate / 4 + rate / 8;
		for (samplecnt_t i = 0; i < rate / 1000; ++i) {
			sig[at + i] = 0.5f * (float) sin (2 * pi * 1000.0 * i / rate);
		}
	}
	track_playing ({ sig, sig }, "bursts");

	for (bool limit : { true, false }) {
		SCOPED_TRACE (limit ? "limit to" : "constrain to");
		ExportFormatSpecPtr fmt = new_format ();
		linear (*fmt, EFB::F_WAV, EFB::SF_24);
		fmt->set_normalize (true);
		fmt->set_normalize_loudness (true);
		fmt->set_normalize_lufs (-12);
		fmt->set_normalize_dbtp (-1);
		fmt->set_use_tp_limiter (limit);
		const std::string p_ = export_one (fmt, "ceiling", limit ? "limited" : "constrained");
		const Loudness l = measure_loudness (p_);
		EXPECT_LE (l.dbtp, -1.0);
		if (limit) {
			EXPECT_NEAR (l.lufs, -12.0, 0.5);
		} else {
			/* the bursts hold the whole file down */
			EXPECT_GT (l.dbtp, -1.3);
			EXPECT_LT (l.lufs, -13.5);
		}
	}
}

/* Tags, the CUE and TOC files beside the audio, and the command run once
 * per file with the file's path as one argument, spaces and all. */
TEST_F (ExportReadbackTest, TagsSideFilesAndTheCommandFollowTheFile)
{
	SessionMetadata* md = SessionMetadata::Metadata ();
	md->set_value ("artist", "Read Back Artist");
	md->set_value ("title", "Read Back Title");
	track_playing ({ _signal, _signal }, "tone");
	const std::string log = _dir + "/command log.txt";
	const std::string script = _dir + "/log path.sh";
	{
		std::ofstream f (script);
		f << "#!/bin/sh\nprintf '%s|%s\\n' \"$1\" \"$2\" >> \"$3\"\n";
	}
	chmod (script.c_str (), 0755);

	for (EFB::FormatId id : { EFB::F_FLAC, EFB::F_WAV }) {
		SCOPED_TRACE (EFB::format_name (id));
		ExportFormatSpecPtr fmt = new_format ();
		linear (*fmt, id, EFB::SF_16);
		fmt->set_tag (true);
		fmt->set_supports_tagging (true);
		fmt->set_with_cue (true);
		fmt->set_with_toc (true);
		/* the codes stay inside their words: the path with its spaces is one argument */
		fmt->set_command ("'" + script + "' %f %b '" + log + "'");
		const std::string path = export_one (fmt, "out folder with spaces", "tagged mix");
		ASSERT_FALSE (path.empty ());
		EXPECT_NE (path.find ("out folder with spaces/"), std::string::npos);
		if (id == EFB::F_FLAC) {
			/* (Vorbis comment names are case-blind: libsndfile writes them in lower case) */
			EXPECT_EQ (tool_output ("metaflac --show-tag=ARTIST --show-tag=TITLE", path), "artist=Read Back Artist\ntitle=Read Back Title\n");
		} else {
			const std::string info = tool_output ("sndfile-metadata-get --str-artist --str-title", path);
			EXPECT_NE (info.find ("Artist                 : Read Back Artist"), std::string::npos) << info;
			EXPECT_NE (info.find ("Name                   : Read Back Title"), std::string::npos) << info;
		}
		const std::string cue = MediaTest::read_text (ExportSideFiles::path_for (path, ".cue"));
		EXPECT_NE (cue.find ("FILE \"" + path.substr (path.rfind ('/') + 1) + "\""), std::string::npos) << cue;
		EXPECT_NE (cue.find ("TRACK 01 AUDIO"), std::string::npos) << cue;
		const std::string toc = MediaTest::read_text (ExportSideFiles::path_for (path, ".toc"));
		EXPECT_EQ (toc.compare (0, 5, "CD_DA"), 0) << toc;
		EXPECT_NE (toc.find (path.substr (path.rfind ('/') + 1)), std::string::npos) << toc;
	}
	/* once per file, the path whole */
	std::vector<std::string> lines = MediaTest::lines_of (MediaTest::read_text (log));
	ASSERT_EQ (lines.size (), 2u);
	for (auto const& l : lines) {
		EXPECT_NE (l.find ("/out folder with spaces/tagged mix"), std::string::npos) << l;
		EXPECT_NE (l.find ("|tagged mix"), std::string::npos) << l;
	}
	md->set_value ("artist", "");
	md->set_value ("title", "");
}

namespace {

/* the body of the first chunk `id` of a RIFF file (empty when it has none) */
std::string
riff_chunk (std::string const& path, char const* id)
{
	const std::string f = MediaTest::read_text (path);
	for (size_t at = 12; at + 8 <= f.size ();) {
		const uint32_t size = (uint8_t) f[at + 4] | (uint8_t) f[at + 5] << 8 | (uint8_t) f[at + 6] << 16 | (uint32_t) (uint8_t) f[at + 7] << 24;
		if (f.compare (at, 4, id) == 0) {
			return f.substr (at + 8, size);
		}
		at += 8 + size + (size & 1);
	}
	return std::string ();
}

std::string
local_time (char const* format, time_t t)
{
	struct tm tm;
	localtime_r (&t, &tm);
	char s[64];
	strftime (s, sizeof (s), format, &tm);
	return s;
}

} // namespace

/* A broadcast-wave export says when it was made, whole: its bext chunk holds
 * the date as yyyy-mm-dd and the time as hh:mm:ss, each filling its fixed
 * field (10 and 8 bytes, no terminator), as the chunk's bytes, ffprobe and
 * mediainfo read them. */
TEST_F (ExportReadbackTest, BroadcastWaveHoldsTheWholeOriginationDateAndTime)
{
	track_playing ({ _signal, _signal }, "tone");
	ExportFormatSpecPtr fmt = new_format ();
	linear (*fmt, EFB::F_WAV, EFB::SF_24);
	fmt->set_has_broadcast_info (true);
	fmt->set_name ("BWF");
	const time_t before = time (0);
	const std::string path = export_one (fmt, "bwf", "dated mix");
	const time_t after = time (0);
	ASSERT_FALSE (path.empty ());

	const std::string bext = riff_chunk (path, "bext");
	ASSERT_GE (bext.size (), 348u) << "no broadcast-wave chunk";
	const std::string date = bext.substr (320, 10);
	const std::string clock = bext.substr (330, 8);
	/* made during the export (within a second of the clock read before or after it) */
	std::vector<std::string> dates, clocks;
	for (time_t t = before - 1; t <= after + 1; ++t) {
		dates.push_back (local_time ("%Y-%m-%d", t));
		clocks.push_back (local_time ("%H:%M:%S", t));
	}
	EXPECT_NE (std::find (dates.begin (), dates.end (), date), dates.end ()) << "the chunk's date: \"" << date << "\"";
	EXPECT_NE (std::find (clocks.begin (), clocks.end (), clock), clocks.end ()) << "the chunk's time: \"" << clock << "\"";
	EXPECT_EQ (bext.substr (256, 7), std::string ("Praxel\0", 7));

	/* what the outside tools show of it */
	if (system ("command -v ffprobe >/dev/null 2>&1") == 0) {
		const std::string tags = tool_output ("ffprobe -v error -show_entries format_tags=date,creation_time -of default=noprint_wrappers=1", path);
		EXPECT_NE (tags.find ("TAG:date=" + date + "\n"), std::string::npos) << tags;
		EXPECT_NE (tags.find ("TAG:creation_time=" + clock + "\n"), std::string::npos) << tags;
	}
	if (system ("command -v mediainfo >/dev/null 2>&1") == 0) {
		const std::string info = tool_output ("mediainfo --Inform='General;%Encoded_Date%'", path);
		EXPECT_EQ (info, date + " " + clock + "\n");
	}
}

namespace {

/* ffmpeg's integrated loudness of a file (NAN when it gave none) */
double
ffmpeg_loudness (std::string const& path)
{
	std::string out;
	if (FILE* p = popen (("ffmpeg -hide_banner -nostats -nostdin -i '" + path + "' -af ebur128 -f null - 2>&1").c_str (), "r")) {
		char buf[4096];
		size_t n;
		while ((n = fread (buf, 1, sizeof (buf), p)) > 0) {
			out.append (buf, n);
		}
		pclose (p);
	}
	const size_t s = out.rfind ("Summary:");
	const size_t i = s == std::string::npos ? s : out.find ("I:", s);
	return i == std::string::npos ? NAN : atof (out.c_str () + i + 2);
}

} // namespace

/* "MP3 (ffmpeg)" is normalised, analysed and tagged as the other formats
 * are: the file measures the loudness asked for, the report has its analysis,
 * and its ID3 tag holds the session's metadata (a value with a quote and a
 * semicolon reaches the tag as it is: no shell reads the command). */
TEST_F (ExportReadbackTest, FfmpegMp3IsNormalisedAnalysedAndTagged)
{
	if (ExportFormatFFMPEG::ffmpeg_path ().empty ()) {
		GTEST_SKIP () << "ffmpeg is not on the PATH";
	}
	SessionMetadata* md = SessionMetadata::Metadata ();
	md->set_value ("artist", "Mp3 Artist");
	md->set_value ("title", "It's; a \"title\" $(true)");
	track_playing ({ _signal, _signal }, "tone");
	ExportFormatSpecPtr fmt = new_format ();
	fmt->set_format (ExportFormatPtr (new ExportFormatFFMPEG ()));
	fmt->set_sample_rate (EFB::SR_Session);
	fmt->set_normalize (true);
	fmt->set_normalize_loudness (true);
	fmt->set_normalize_lufs (-16);
	fmt->set_normalize_dbtp (-1);
	fmt->set_use_tp_limiter (true);
	fmt->set_analyse (true);
	fmt->set_tag (true);
	fmt->set_supports_tagging (true);
	ASSERT_TRUE (fmt->is_complete ());
	const std::string path = export_one (fmt, "mp3", "normalised mp3");
	md->set_value ("artist", "");
	md->set_value ("title", "");
	ASSERT_FALSE (path.empty ());
	EXPECT_NEAR (ffmpeg_loudness (path), -16.0, 0.5);
	std::shared_ptr<ExportStatus> st = _session->get_export_status ();
	ASSERT_EQ (st->result_map.count (path), 1u);
	EXPECT_TRUE (st->result_map[path]->normalised);
	EXPECT_NEAR (st->result_map[path]->integrated_loudness, -16.0, 0.2);
	const std::string tags = tool_output ("ffprobe -v error -show_entries format_tags=artist,title -of default=nw=1", path);
	EXPECT_NE (tags.find ("TAG:artist=Mp3 Artist"), std::string::npos) << tags;
	EXPECT_NE (tags.find ("TAG:title=It's; a \"title\" $(true)"), std::string::npos) << tags;
}

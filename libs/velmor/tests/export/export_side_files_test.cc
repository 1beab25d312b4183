#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "zelt/file_utils.h"

#include "velmor/export/export_handler.h"
#include "velmor/export/export_side_files.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"
#include "velmor/session/session_metadata.h"

#include "media_fixture.h"

using namespace VELMOR;
using Temporal::timepos_t;
typedef ExportFormatBase EFB;

namespace {

/* "mm:ss:ff" -> CD frames, -1 when malformed */
long
cd_frames_of (std::string const& t)
{
	int m, s, f;
	char tail;
	if (sscanf (t.c_str (), "%d:%d:%d%c", &m, &s, &f, &tail) != 3 || s > 59 || f > 74) {
		return -1;
	}
	return (m * 60 + s) * 75 + f;
}

/* the quoted field that starts at `from` (a double quote) with TOC escapes
 * (\" \\ \ooo) undone; `end` is set after its closing quote */
std::string
unquote_toc (std::string const& line, size_t from, size_t& end)
{
	std::string r;
	size_t i = from + 1;
	for (; i < line.size () && line[i] != '"'; ++i) {
		if (line[i] == '\\' && i + 1 < line.size ()) {
			if (isdigit ((unsigned char) line[i + 1])) {
				r += (char) std::stoi (line.substr (i + 1, 3), nullptr, 8);
				i += 3;
			} else {
				r += line[++i];
			}
		} else {
			r += line[i];
		}
	}
	end = i + 1;
	return r;
}

long
expected_frames (samplecnt_t samples)
{
	return lround (samples * 75.0 / 48000.0);
}

class ExportSideFilesTest : public MediaEngineTest
{
protected:
	void SetUp () override
	{
		MediaEngineTest::SetUp ();
		new_session ("sides");
		track_playing ({ MediaTest::test_signal (100000, 48000, 5), MediaTest::test_signal (100000, 48000, 6) }, "music");
	}

	void add_marker (samplepos_t at, std::string const& name, Location::Flags flags)
	{
		_session->locations ()->add (new Location (*_session, timepos_t (at), timepos_t (at), name, flags));
	}

	/* exports [start, end) and returns the audio file's path */
	std::string export_span (ExportFormatSpecPtr f, samplepos_t start, samplepos_t end, std::string const& label, std::string const& span)
	{
		if (!start_master_export (start, end, f, "out", label, span)) {
			return std::string ();
		}
		EXPECT_TRUE (_session->get_export_handler ().wait_until_finished (120000));
		std::shared_ptr<ExportStatus> st = _session->get_export_status ();
		EXPECT_FALSE (st->errors ()) << st->error_message ();
		std::list<std::string> files = _session->get_export_handler ().exported_files ();
		EXPECT_EQ (files.size (), 1u);
		return files.empty () ? std::string () : files.front ();
	}
};

} // namespace

/* A session with two CD markers (one named with quotes and a line break),
 * a plain marker and a CD marker outside the timespan, exported into a
 * file whose name has quotes and a line break too: each side file is
 * well formed, names the file and has a track or chapter per marker. */
TEST_F (ExportSideFilesTest, CueTocAndChaptersDescribeTheMarkers)
{
	const std::string tricky = "Intro \"live\"\nTake";
	add_marker (24000, tricky, Location::Flags (Location::IsMark | Location::IsCDMarker));
	add_marker (30000, "plain", Location::IsMark);
	add_marker (60000, "Second", Location::Flags (Location::IsMark | Location::IsCDMarker));
	add_marker (99000, "outside", Location::Flags (Location::IsMark | Location::IsCDMarker));
	SessionMetadata::Metadata ()->set_value ("artist", "The \"Band\"");
	SessionMetadata::Metadata ()->set_value ("album", "Disc");

	struct Case {
		samplepos_t start;
		samplecnt_t lead_in;
		/* the CD tracks: name and position in the file (samples) */
		std::vector<std::pair<std::string, samplecnt_t>> tracks;
		std::vector<std::pair<std::string, samplecnt_t>> chapters;
	};
	const Case cases[] = {
		/* from the session's start: a first track up to the first marker */
		{ 0, 0,
		  { { "whole", 0 }, { tricky, 24000 }, { "Second", 60000 } },
		  { { "whole", 0 }, { tricky, 24000 }, { "plain", 30000 }, { "Second", 60000 } } },
		/* from the first marker on, with silence in front: the marker's
		 * track takes the silence, the others move by it */
		{ 24000, 4800,
		  { { tricky, 0 }, { "Second", 4800 + 36000 } },
		  { { tricky, 0 }, { "plain", 4800 + 6000 }, { "Second", 4800 + 36000 } } },
	};
	int n = 0;
	for (auto const& c : cases) {
		SCOPED_TRACE (c.start);
		ExportFormatSpecPtr f = _session->get_export_handler ().element_factory ().add_format ();
		f->set_format_id (EFB::F_WAV);
		f->set_sample_format (EFB::SF_16);
		f->set_sample_rate (EFB::SR_Session);
		f->set_silence_beginning (c.lead_in);
		f->set_with_cue (true);
		f->set_with_toc (true);
		f->set_with_mp4chaps (true);
		const samplepos_t end = 96000;
		const std::string audio = export_span (f, c.start, end, "it's \"mix\"\n" + std::to_string (++n), "whole");
		ASSERT_FALSE (audio.empty ());
		const std::string name = audio.substr (audio.find_last_of ('/') + 1);
		const std::string stem = audio.substr (0, audio.find_last_of ('.'));
		const samplecnt_t file_len = (end - c.start) + c.lead_in;
		ASSERT_EQ (MediaTest::read_sound_file (audio).at (0).size (), (size_t) file_len);

		/* CUE: every line a known statement, quotes balanced */
		{
			const std::vector<std::string> lines = MediaTest::lines_of (MediaTest::read_text (stem + ".cue"));
			std::string file_line;
			std::vector<std::string> titles;
			std::vector<long> indexes;
			int tracks = 0;
			for (auto const& l : lines) {
				const std::string t = l.substr (l.find_first_not_of (' '));
				const std::string word = t.substr (0, t.find (' '));
				ASSERT_TRUE (word == "REM" || word == "TITLE" || word == "PERFORMER" || word == "FILE" || word == "TRACK" || word == "INDEX") << l;
				EXPECT_EQ (std::count (t.begin (), t.end (), '"') % 2, 0) << l;
				if (word == "FILE") {
					file_line = t;
				} else if (word == "TRACK") {
					char num[16];
					snprintf (num, sizeof (num), "%02d", ++tracks);
					EXPECT_EQ (t, std::string ("TRACK ") + num + " AUDIO");
				} else if (word == "TITLE" && tracks > 0) {
					titles.push_back (t.substr (7, t.size () - 8));
				} else if (word == "INDEX") {
					ASSERT_EQ (t.substr (0, 9), "INDEX 01 ");
					indexes.push_back (cd_frames_of (t.substr (9)));
				}
			}
			std::string cue_name = name;
			std::replace (cue_name.begin (), cue_name.end (), '"', '\'');
			std::replace (cue_name.begin (), cue_name.end (), '\n', ' ');
			EXPECT_EQ (file_line, "FILE \"" + cue_name + "\" WAVE");
			EXPECT_NE (std::find (lines.begin (), lines.end (), "TITLE \"Disc\""), lines.end ());
			EXPECT_NE (std::find (lines.begin (), lines.end (), "PERFORMER \"The 'Band'\""), lines.end ());
			ASSERT_EQ ((size_t) tracks, c.tracks.size ());
			ASSERT_EQ (titles.size (), c.tracks.size ());
			for (size_t i = 0; i < c.tracks.size (); ++i) {
				std::string want = c.tracks[i].first;
				std::replace (want.begin (), want.end (), '"', '\'');
				std::replace (want.begin (), want.end (), '\n', ' ');
				EXPECT_EQ (titles[i], want);
				EXPECT_EQ (indexes[i], expected_frames (c.tracks[i].second)) << i;
			}
		}

		/* TOC: one FILE per track naming the file exactly; the tracks follow
		 * each other and fill the file's whole frames */
		{
			const std::string text = MediaTest::read_text (stem + ".toc");
			const std::vector<std::string> lines = MediaTest::lines_of (text);
			ASSERT_FALSE (lines.empty ());
			EXPECT_EQ (lines[0], "CD_DA");
			std::vector<std::pair<long, long>> spans;
			std::vector<std::string> titles;
			int open = 0;
			for (auto const& l : lines) {
				open += (int) std::count (l.begin (), l.end (), '{') - (int) std::count (l.begin (), l.end (), '}');
				const std::string t = l.empty () ? l : l.substr (l.find_first_not_of (' '));
				if (t.compare (0, 6, "TITLE ") == 0 && open == 2) {
					size_t e;
					titles.push_back (unquote_toc (t, 6, e));
				}
				if (t.compare (0, 5, "FILE ") != 0) {
					continue;
				}
				size_t e;
				EXPECT_EQ (unquote_toc (t, 5, e), name);
				std::istringstream rest (t.substr (e));
				std::string a, b;
				rest >> a >> b;
				spans.push_back (std::make_pair (cd_frames_of (a), cd_frames_of (b)));
			}
			EXPECT_EQ (open, 0);
			EXPECT_EQ (std::count (lines.begin (), lines.end (), "TRACK AUDIO"), (long) c.tracks.size ());
			ASSERT_EQ (spans.size (), c.tracks.size ());
			/* the disc's title first, then one per track */
			ASSERT_EQ (titles.size (), c.tracks.size () + 1);
			EXPECT_EQ (titles[0], "Disc");
			long at = 0;
			for (size_t i = 0; i < spans.size (); ++i) {
				EXPECT_EQ (spans[i].first, expected_frames (c.tracks[i].second)) << i;
				EXPECT_EQ (spans[i].first, at) << i;
				std::string want = c.tracks[i].first;
				std::replace (want.begin (), want.end (), '\n', ' ');
				EXPECT_EQ (titles[i + 1], want);
				at += spans[i].second;
			}
			EXPECT_EQ (at, (long) (file_len * 75 / 48000));
		}

		/* chapters: one line each, every visible marker */
		{
			const std::vector<std::string> lines = MediaTest::lines_of (MediaTest::read_text (stem + ".chapters.txt"));
			ASSERT_EQ (lines.size (), c.chapters.size ());
			for (size_t i = 0; i < lines.size (); ++i) {
				int h, m, s, ms;
				char name_buf[2];
				ASSERT_EQ (sscanf (lines[i].c_str (), "%d:%d:%d.%d%1c", &h, &m, &s, &ms, name_buf), 5) << lines[i];
				EXPECT_EQ (((h * 60 + m) * 60 + s) * 1000 + ms, lround (c.chapters[i].second / 48.0)) << lines[i];
				std::string want = c.chapters[i].first;
				std::replace (want.begin (), want.end (), '\n', ' ');
				EXPECT_EQ (lines[i].substr (13), want);
			}
		}
	}
	SessionMetadata::Metadata ()->set_value ("artist", "");
	SessionMetadata::Metadata ()->set_value ("album", "");
}

/* A side file sits next to its audio file: only the last extension of the
 * file's own name goes; the folder is kept as it stands. */
TEST (ExportSideFilesPath, ReplacesOnlyTheLastExtensionOfTheName)
{
	struct Case {
		const char* audio;
		const char* side;
	};
	const Case cases[] = {
		{ "/exports/mix.wav", "/exports/mix.cue" },
		{ "/exports/live.2024.05.final.flac", "/exports/live.2024.05.final.cue" },
		{ "/exports/no_extension", "/exports/no_extension.cue" },
		{ "/exports.d/take one", "/exports.d/take one.cue" },
		{ "/exports/.hidden", "/exports/.hidden.cue" },
		{ "/exports/..wav", "/exports/..cue" },
		{ "/exports/ends with dot.", "/exports/ends with dot.cue" },
		{ "mix.wav", "mix.cue" },
		{ "plain", "plain.cue" },
		{ "/top.wav", "/top.cue" },
		{ "a//b.wav", "a//b.cue" },
	};
	for (Case const& c : cases) {
		EXPECT_EQ (ExportSideFiles::path_for (c.audio, ".cue"), c.side) << c.audio;
	}
	EXPECT_EQ (ExportSideFiles::path_for ("/exports/mix.wav", ".chapters.txt"), "/exports/mix.chapters.txt");
}

/* Without the flags no side file is written. */
TEST_F (ExportSideFilesTest, NoSideFilesUnlessAskedFor)
{
	add_marker (24000, "one", Location::Flags (Location::IsMark | Location::IsCDMarker));
	ExportFormatSpecPtr f = _session->get_export_handler ().element_factory ().add_format ();
	f->set_format_id (EFB::F_WAV);
	f->set_sample_format (EFB::SF_16);
	f->set_sample_rate (EFB::SR_Session);
	const std::string audio = export_span (f, 0, 48000, "plain", "whole");
	ASSERT_FALSE (audio.empty ());
	for (const char* suffix : { ".cue", ".toc", ".chapters.txt" }) {
		EXPECT_FALSE (ZELT::is_regular_file (ExportSideFiles::path_for (audio, suffix))) << suffix;
	}
}

/* Text fields go into WAV files after the audio, as a stage of their own;
 * FLAC takes them in front of the audio. Either way the file reads back
 * whole with its tags. */
TEST_F (ExportSideFilesTest, TaggingIsAStageAfterTheAudio)
{
	SessionMetadata::Metadata ()->set_value ("title", "Late Title");
	struct Case {
		EFB::FormatId format;
		bool tag;
		ExportStatus::Stage stage_when_done;
	};
	const Case cases[] = {
		{ EFB::F_WAV, true, ExportStatus::Tagging },
		{ EFB::F_WAV, false, ExportStatus::Exporting },
		{ EFB::F_FLAC, true, ExportStatus::Exporting },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (std::string (EFB::format_name (c.format)) + (c.tag ? " tagged" : ""));
		ExportFormatSpecPtr f = _session->get_export_handler ().element_factory ().add_format ();
		f->set_format_id (c.format);
		f->set_sample_format (EFB::SF_16);
		f->set_sample_rate (EFB::SR_Session);
		f->set_supports_tagging (true);
		f->set_tag (c.tag);
		int stage = -1;
		ZELT::ScopedConnection con;
		_session->Exported.connect_same_thread (con, [&] (std::string, std::string, bool, samplepos_t) {
			stage = _session->get_export_status ()->active_job.load ();
		});
		const std::string audio = export_span (f, 0, 48000, std::string ("tags-") + (c.tag ? "on" : "off"), "whole");
		ASSERT_FALSE (audio.empty ());
		EXPECT_EQ (stage, (int) c.stage_when_done);
		SF_INFO info;
		memset (&info, 0, sizeof (info));
		SNDFILE* sf = sf_open (audio.c_str (), SFM_READ, &info);
		ASSERT_TRUE (sf);
		EXPECT_EQ (info.frames, 48000);
		const char* title = sf_get_string (sf, SF_STR_TITLE);
		EXPECT_EQ (std::string (title ? title : ""), c.tag ? "Late Title" : "");
		sf_close (sf);
	}
	SessionMetadata::Metadata ()->set_value ("title", "");
}

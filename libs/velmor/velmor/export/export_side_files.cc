/*
 * Builds the text of the side files from the session's markers and writes them next to the audio.
 * write() is the entry: for a side file the format asks for, it takes a list from marks(), has
 * cue_sheet(), toc() or mp4_chapters() turn it into text, and stores that under path_for().
 * marks() does the timeline work, so the text makers see only positions in the file, sorted and
 * starting at 0. cd_frames() serves both to drop markers that share a frame and to print disc
 * times, so two tracks from marks() cannot show the same index. The functions are static and keep
 * no state between calls.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "zelt/compose.h"
#include "zelt/file_utils.h"

#include "velmor/export/export_side_files.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"

using namespace VELMOR;
using ZELT::string_compose;

namespace {

/* a CD holds at most 99 tracks */
const size_t max_cd_tracks = 99;

bool
is_control (char c)
{
	// The cast matters where char is signed: bytes of UTF-8 letters, such as 0xC3, would be
	// negative there and pass for control characters.
	return (unsigned char) c < 0x20 || c == 0x7f;
}

/* CUE sheets have no escapes: a double quote becomes a single one and line
 * breaks and other control characters become spaces, so that a name always
 * stays one quoted field on its line */
std::string
cue_text (std::string const& s)
{
	std::string r;
	r.reserve (s.size ());
	for (char c : s) {
		r += c == '"' ? '\'' : is_control (c) ? ' ' : c;
	}
	return r;
}

/* TOC strings take backslash escapes; `octal` writes control characters as
 * \ooo (a file name must stay exact), otherwise they become spaces */
std::string
toc_text (std::string const& s, bool octal)
{
	std::string r;
	r.reserve (s.size ());
	for (char c : s) {
		if (c == '"' || c == '\\') {
			r += '\\';
			r += c;
		} else if (is_control (c)) {
			if (octal) {
				char buf[8];
				// Three digits keep the escape apart from a digit that follows it in the name: a
				// tab before "1" gives \0111, read as \011 and then 1.
				snprintf (buf, sizeof (buf), "\\%03o", (unsigned) (unsigned char) c);
				r += buf;
			} else {
				r += ' ';
			}
		} else {
			r += c;
		}
	}
	return r;
}

/* a chapter name is the rest of its line */
std::string
line_text (std::string const& s)
{
	std::string r = s;
	for (auto& c : r) {
		if (is_control (c)) {
			c = ' ';
		}
	}
	return r;
}

/* the FILE types of CUE sheets */
std::string
cue_file_type (ExportFormatBase::FormatId f, ExportFormatBase::Endianness e)
{
	switch (f) {
	case ExportFormatBase::F_AIFF: return "AIFF";
	case ExportFormatBase::F_FLAC: return "FLAC";
	case ExportFormatBase::F_MPEG:
	case ExportFormatBase::F_FFMPEG: return "MP3";
	case ExportFormatBase::F_Ogg: return "OGG";
	// Raw data has no header to tell its byte order, so the type has to say it; anything but an
	// explicit big-endian setting counts as BINARY.
	case ExportFormatBase::F_RAW: return e == ExportFormatBase::E_Big ? "MOTOROLA" : "BINARY";
	default: return "WAVE";
	}
}

} /* namespace */

// Rounds to the nearest CD frame, of which there are 75 a second. At 48000 a frame is 640 samples:
// 319 samples give 0, 320 give 1. A rate of 0 or less gives 0 instead of a division by zero.
samplecnt_t
ExportSideFiles::cd_frames (samplecnt_t samples, int rate)
{
	return rate > 0 ? (samplecnt_t) llround ((double) samples * 75.0 / rate) : 0;
}

// Minutes are not wrapped into hours: 10000 frames give "02:13:25", and 100 minutes give
// "100:00:00". Negative counts print as zero.
std::string
ExportSideFiles::cd_time (samplecnt_t frames)
{
	frames = std::max<samplecnt_t> (0, frames);
	char buf[32];
	snprintf (buf, sizeof (buf), "%02lld:%02lld:%02lld", (long long) (frames / (75 * 60)), (long long) ((frames / 75) % 60), (long long) (frames % 75));
	return buf;
}

// Rounds once, to whole milliseconds, and splits that integer, so the fields cannot disagree:
// 3000000 samples at 48000 are 62500 ms, "00:01:02.500".
std::string
ExportSideFiles::clock_time (samplecnt_t samples, int rate)
{
	const long long ms = rate > 0 ? llround ((double) std::max<samplecnt_t> (0, samples) * 1000.0 / rate) : 0;
	char buf[40];
	snprintf (buf, sizeof (buf), "%02lld:%02lld:%02lld.%03lld", ms / 3600000, (ms / 60000) % 60, (ms / 1000) % 60, ms % 1000);
	return buf;
}

std::string
ExportSideFiles::path_for (std::string const& audio_path, std::string const& suffix)
{
	/* the folder as it stands, then the name without its last extension (a name whose
	 * only dot leads it has none) */
	const size_t slash = audio_path.find_last_of ('/');
	// Cutting the folder off first keeps its dots out of the suffix search: "/a.b/mix.wav" with
	// ".cue" gives "/a.b/mix.cue". The slash stays in the folder part; a bare file name has an
	// empty one.
	const std::string folder = slash == std::string::npos ? std::string () : audio_path.substr (0, slash + 1);
	return folder + ZELT::basename_nosuffix (audio_path) + suffix;
}

// Collects the markers of [start, end), sorts them, converts them to file positions and thins them
// out. The result is never empty: without a usable marker it is one entry at 0 named
// fi.first_name.
std::vector<ExportSideFiles::Mark>
ExportSideFiles::marks (Session& s, samplepos_t start, samplepos_t end, FileInfo const& fi, bool chapters)
{
	struct Raw {
		samplepos_t pos;
		std::string name;
	};
	std::vector<Raw> raw;
	if (Locations* locs = s.locations ()) {
		locs->apply ([&] (Locations::LocationList const& ll) {
			for (Location const* l : ll) {
				if (l->is_session_range () || l->is_xrun () || l->is_cue_marker () || l->is_skip () || l->is_auto_loop () || l->is_auto_punch ()) {
					continue;
				}
				// Being hidden matters to chapters alone; a hidden CD marker still starts a track.
				const bool take = chapters ? ((l->is_mark () || l->is_cd_marker ()) && !l->is_hidden ()) : l->is_cd_marker ();
				const samplepos_t p = l->start_sample ();
				if (take && p >= start && p < end) {
					raw.push_back (Raw { p, l->name () });
				}
			}
		});
	}
	// Stable, so markers at the same position stay in the order of the location list; this decides
	// which of them gives the name below.
	std::stable_sort (raw.begin (), raw.end (), [] (Raw const& a, Raw const& b) { return a.pos < b.pos; });

	std::vector<Mark> out;
	auto frame_of = [&] (samplecnt_t pos) { return cd_frames (pos, fi.rate); };
	for (auto const& r : raw) {
		/* a marker at the start of the timespan starts the file (with the
		 * silence put in front of it) */
		const samplecnt_t pos = r.pos == start ? 0 : fi.lead_in + (samplecnt_t) llrint ((double) (r.pos - start) * fi.ratio);
		// Rounding can push a late marker onto the end: at ratio 0.5, sample 47999 of a
		// 48000-sample span becomes 24000, the file's length, and would start an empty track. A
		// length of 0 turns the check off.
		if (fi.length > 0 && pos >= fi.length) {
			continue;
		}
		// The list is sorted, so comparing with the last entry kept is enough. This also holds for
		// chapters, though their times are printed in milliseconds.
		if (!out.empty () && frame_of (out.back ().position) == frame_of (pos)) {
			continue; /* two markers on one frame: the first names it */
		}
		out.push_back (Mark { pos, r.name });
	}
	// The first entry has to start at 0. A marker later than frame 0 gets an entry put before it;
	// one that rounds to frame 0, such as sample 200 at 44100, is moved to 0 instead and keeps its
	// name.
	if (out.empty () || frame_of (out.front ().position) != 0) {
		out.insert (out.begin (), Mark { 0, fi.first_name });
	} else {
		out.front ().position = 0;
	}
	// Done after the insertion above, so the opening track counts towards the limit. The last
	// track kept then runs on to the end of the file.
	if (!chapters && out.size () > max_cd_tracks) {
		out.resize (max_cd_tracks);
	}
	return out;
}

std::string
ExportSideFiles::cue_sheet (FileInfo const& fi, std::vector<Mark> const& marks)
{
	std::string t;
	t += "REM COMMENT \"Praxel\"\n";
	if (!fi.title.empty ()) {
		t += "TITLE \"" + cue_text (fi.title) + "\"\n";
	}
	if (!fi.performer.empty ()) {
		t += "PERFORMER \"" + cue_text (fi.performer) + "\"\n";
	}
	// Only the base name is written, so the sheet finds its audio as long as both stay in one
	// folder, which path_for() sees to.
	t += "FILE \"" + cue_text (path_basename (fi.audio_path)) + "\" " + cue_file_type (fi.format_id, fi.endianness) + "\n";
	int n = 0;
	for (auto const& m : marks) {
		char num[16];
		snprintf (num, sizeof (num), "%02d", ++n);
		t += std::string ("  TRACK ") + num + " AUDIO\n";
		t += "    TITLE \"" + cue_text (m.name) + "\"\n";
		if (!fi.performer.empty ()) {
			t += "    PERFORMER \"" + cue_text (fi.performer) + "\"\n";
		}
		t += "    INDEX 01 " + cd_time (cd_frames (m.position, fi.rate)) + "\n";
	}
	return t;
}

std::string
ExportSideFiles::toc (FileInfo const& fi, std::vector<Mark> const& marks)
{
	std::string t = "CD_DA\n\n";
	t += "CD_TEXT {\n  LANGUAGE_MAP {\n    0 : EN\n  }\n  LANGUAGE 0 {\n";
	t += "    TITLE \"" + toc_text (fi.title, false) + "\"\n";
	t += "    PERFORMER \"" + toc_text (fi.performer, false) + "\"\n";
	t += "  }\n}\n";
	/* the file's whole frames: a burner reads no further */
	const samplecnt_t total = fi.rate > 0 ? (samplecnt_t) ((double) fi.length * 75.0 / fi.rate) : 0;
	const std::string file = toc_text (path_basename (fi.audio_path), true);
	for (size_t i = 0; i < marks.size (); ++i) {
		const samplecnt_t from = std::min (total, cd_frames (marks[i].position, fi.rate));
		// A track ends on the very frame value where the next one starts, so there is neither gap
		// nor overlap; the last one takes the rest of the file. FILE takes a start and a length,
		// not an end.
		const samplecnt_t to = i + 1 < marks.size () ? std::min (total, cd_frames (marks[i + 1].position, fi.rate)) : total;
		t += string_compose ("\n// Track %1\nTRACK AUDIO\n", i + 1);
		t += "CD_TEXT {\n  LANGUAGE 0 {\n";
		t += "    TITLE \"" + toc_text (marks[i].name, false) + "\"\n";
		t += "    PERFORMER \"" + toc_text (fi.performer, false) + "\"\n";
		t += "  }\n}\n";
		t += "FILE \"" + file + "\" " + cd_time (from) + " " + cd_time (std::max<samplecnt_t> (0, to - from)) + "\n";
	}
	return t;
}

std::string
ExportSideFiles::mp4_chapters (FileInfo const& fi, std::vector<Mark> const& marks)
{
	std::string t;
	for (auto const& m : marks) {
		t += clock_time (m.position, fi.rate) + " " + line_text (m.name) + "\n";
	}
	return t;
}

// Stops at the first file that fails: if the TOC cannot be written, the CUE sheet before it stays
// and the chapters are not tried. `error` is set only on failure.
bool
ExportSideFiles::write (Session& s, ExportFormatSpecification const& fmt, samplepos_t start, samplepos_t end, FileInfo const& fi, std::string& error)
{
	struct Side {
		bool wanted;
		const char* suffix;
		bool chapters;
		std::string (*make) (FileInfo const&, std::vector<Mark> const&);
	};
	const Side sides[] = {
		{ fmt.with_cue (), ".cue", false, &cue_sheet },
		{ fmt.with_toc (), ".toc", false, &toc },
		{ fmt.with_mp4chaps (), ".chapters.txt", true, &mp4_chapters },
	};
	/* the CD tracks serve both the CUE sheet and the TOC file */
	std::vector<Mark> found[2];
	bool made[2] = { false, false };
	for (auto const& side : sides) {
		if (!side.wanted) {
			continue;
		}
		// `chapters` doubles as the index: 0 holds the CD tracks, 1 the chapters. The separate
		// flag records that a list was made, whatever it contains.
		if (!made[side.chapters]) {
			found[side.chapters] = marks (s, start, end, fi, side.chapters);
			made[side.chapters] = true;
		}
		const std::string path = path_for (fi.audio_path, side.suffix);
		std::string why;
		if (!write_file_atomically (path, side.make (fi, found[side.chapters]), &why)) {
			error = why.empty () ? string_compose ("cannot write %1", path) : why;
			return false;
		}
	}
	return true;
}

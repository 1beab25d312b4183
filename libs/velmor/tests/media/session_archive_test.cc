/* Session > Archive as the engine writes it: the archive unpacked into a fresh
 * folder (the original moved away, so that nothing is found there) opens as a
 * session of the archive's name whose regions play their audio; FLAC is chosen
 * and written as FLAC; the sources no region plays are left out when asked;
 * exports, other snapshots and peaks stay behind; progress is reported. */

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>

#include "zelt/progress.h"

#include "velmor/media/audiofilesource.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/import_status.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/track.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/session/session.h"
#include "velmor/session/session_archive.h"
#include "velmor/session/session_directory.h"
#include "velmor/util/utils.h"

#include "media_fixture.h"

using namespace VELMOR;

namespace {

/* the names of the files an archive holds */
std::set<std::string>
entries_of (std::string const& path)
{
	std::set<std::string> out;
	struct archive* a = archive_read_new ();
	archive_read_support_filter_all (a);
	archive_read_support_format_all (a);
	if (archive_read_open_filename (a, path.c_str (), 65536) == ARCHIVE_OK) {
		struct archive_entry* e;
		while (archive_read_next_header (a, &e) == ARCHIVE_OK) {
			out.insert (archive_entry_pathname (e));
			archive_read_data_skip (a);
		}
	}
	archive_read_free (a);
	return out;
}

/* the progress as the engine reports it: the fractions, and the stages it
 * names (below 0 packing, above 1 encoding audio) in the order they came */
class Seen : public ZELT::Progress
{
public:
	std::vector<float> values;
	std::vector<float> stages;
	/* how many fractions came before each stage */
	std::vector<size_t> stage_at;

protected:
	void set_overall_progress (float p) override
	{
		if (p < 0 || p > 1) {
			stages.push_back (p);
			stage_at.push_back (values.size ());
		} else {
			values.push_back (p);
		}
	}
};

/* the file format of a sound file (0 when it does not read) */
int
major_format (std::string const& path)
{
	SF_INFO info;
	memset (&info, 0, sizeof (info));
	SNDFILE* sf = sf_open (path.c_str (), SFM_READ, &info);
	if (!sf) {
		return 0;
	}
	sf_close (sf);
	return info.format & SF_FORMAT_TYPEMASK;
}

class SessionArchiveTest : public MediaEngineTest
{
protected:
	void SetUp () override
	{
		MediaEngineTest::SetUp ();
		new_session ("song");
		_data = { MediaTest::test_signal (_n, 48000, 7, 0.3f), MediaTest::test_signal (_n, 48000, 8, 0.3f) };
		std::shared_ptr<AudioTrack> t = track_playing (_data, "tone");
		/* a source the session has and no region plays */
		const std::string spare = _dir + "/spare.wav";
		ASSERT_TRUE (MediaTest::write_sound_file (spare, { MediaTest::test_signal (4800, 48000, 9, 0.2f) }, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
		ImportStatus st;
		st.paths.push_back (spare);
		_session->import_files (st);
		ASSERT_EQ (st.sources.size (), 1u) << st.error;
		/* an export and another snapshot, which an archive leaves behind */
		SessionDirectory sd (_session->path ());
		make_dirs (sd.export_path ());
		std::ofstream (path_join (sd.export_path (), "mix.wav")) << std::string (100000, 'x');
		ASSERT_EQ (_session->save_state ("other snapshot", false, false), 0);
		ASSERT_EQ (_session->save_state ("", false, false), 0);
	}

	/* the archive unpacked into a folder of its own, and the folder of its session */
	std::string unpack (std::string const& archive, std::string const& where)
	{
		const std::string target = _dir + "/" + where;
		make_dirs (target);
		std::string path, snapshot;
		EXPECT_EQ (inflate_session (archive, target, path, snapshot), 0) << inflate_error (inflate_session (archive, target, path, snapshot));
		return path;
	}

	const samplecnt_t _n = 24000;
	std::vector<std::vector<float>> _data;
};

} // namespace

TEST_F (SessionArchiveTest, TheUnpackedArchiveOpensAndPlaysItsAudio)
{
	struct Case {
		const char* what;
		Session::ArchiveEncode encode;
		bool only_used;
		int audio_format;
		float tolerance;
	};
	const Case cases[] = {
		{ "FLAC 24 bit, used sources only", Session::FLAC_24BIT, true, SF_FORMAT_FLAC, 2e-7f },
		{ "as they are, every source", Session::NO_ENCODE, false, SF_FORMAT_WAV, 0.f },
		{ "FLAC 16 bit, every source", Session::FLAC_16BIT, false, SF_FORMAT_FLAC, 4e-5f },
	};
	int run = 0;
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		const std::string name = "archived " + std::to_string (++run);
		Seen seen;
		ASSERT_EQ (_session->archive_session (_dir + "/archives", name, c.encode, 6, c.only_used, &seen), 0);
		const std::string archive = _dir + "/archives/" + legalize_for_path (name) + session_archive_suffix;
		ASSERT_TRUE (file_exists (archive));
		/* the progress went up to the end in steps */
		ASSERT_GE (seen.values.size (), 3u);
		EXPECT_FLOAT_EQ (seen.values.back (), 1.f);
		EXPECT_TRUE (std::is_sorted (seen.values.begin (), seen.values.end ()));
		/* the stages are named: packing from the start, encoding while
		 * audio is made FLAC (then packing again), never encoding otherwise */
		ASSERT_FALSE (seen.stages.empty ());
		EXPECT_LT (seen.stages.front (), 0.f);
		EXPECT_EQ (seen.stage_at.front (), 0u) << "the packing stage was named only after the bar moved";
		const bool encoded = std::find_if (seen.stages.begin (), seen.stages.end (), [] (float s) { return s > 1.f; }) != seen.stages.end ();
		EXPECT_EQ (encoded, c.encode != Session::NO_ENCODE);
		EXPECT_LT (seen.stages.back (), 0.f) << "the last stage is the packing of the encoded file";
		for (size_t i = 1; i < seen.stages.size (); ++i) {
			EXPECT_NE (seen.stages[i] < 0, seen.stages[i - 1] < 0) << "a stage named twice in a row at " << i;
		}

		const std::string top = legalize_for_path (name);
		const std::set<std::string> entries = entries_of (archive);
		std::vector<std::string> audio;
		for (std::string const& e : entries) {
			SCOPED_TRACE (e);
			EXPECT_EQ (e.compare (0, top.size () + 1, top + "/"), 0);
			EXPECT_EQ (e.find ("/export/"), std::string::npos) << "the exports went into the archive";
			EXPECT_EQ (e.find ("other snapshot"), std::string::npos) << "another snapshot went into the archive";
			EXPECT_EQ (e.find ("interchange/song"), std::string::npos) << "the old session's folder went into the archive";
			if (e.find ("/audiofiles/") != std::string::npos) {
				audio.push_back (e);
			}
		}
		EXPECT_EQ (entries.count (top + "/" + top + statefile_suffix), 1u);
		/* the track's two channels, and the spare file unless left out */
		EXPECT_EQ (audio.size (), c.only_used ? 2u : 3u);

		const std::string path = unpack (archive, "unpacked " + std::to_string (run));
		ASSERT_FALSE (path.empty ());
		for (std::string const& e : audio) {
			EXPECT_EQ (major_format (path_join (path_dirname (path), e)), c.audio_format) << e;
		}

		/* opened where the original cannot be reached */
		_session.reset ();
		RegionFactory::delete_all_regions ();
		ASSERT_EQ (::rename ((_dir + "/song").c_str (), (_dir + "/song away").c_str ()), 0);
		std::shared_ptr<Session> opened (new Session (*_engine, path, top));
		std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (opened->route_by_name ("tone"));
		ASSERT_TRUE (t);
		ASSERT_EQ (t->playlist ()->n_regions (), 1u);
		std::shared_ptr<AudioRegion> r = std::dynamic_pointer_cast<AudioRegion> (t->playlist ()->region_list ().front ());
		ASSERT_TRUE (r);
		ASSERT_EQ (r->n_channels (), 2u);
		for (uint32_t ch = 0; ch < 2; ++ch) {
			std::shared_ptr<AudioFileSource> f = std::dynamic_pointer_cast<AudioFileSource> (r->source (ch));
			ASSERT_TRUE (f);
			EXPECT_FALSE (f->missing ());
			EXPECT_EQ (f->path ().rfind (path_dirname (path), 0), 0u) << f->path () << " is not the unpacked session's";
			std::vector<Sample> got (_n);
			ASSERT_EQ (r->read (got.data (), 0, _n, ch), _n);
			float worst = 0;
			for (samplecnt_t i = 0; i < _n; ++i) {
				worst = std::max (worst, std::fabs (got[i] - _data[ch][i]));
			}
			EXPECT_LE (worst, c.tolerance) << "channel " << ch;
		}
		opened.reset ();
		RegionFactory::delete_all_regions ();
		ASSERT_EQ (::rename ((_dir + "/song away").c_str (), (_dir + "/song").c_str ()), 0);
		new_session ("song");
	}
}

/* An archive is never written over, and a cancelled one leaves no file. */
TEST_F (SessionArchiveTest, AnArchiveIsNotWrittenOverAndACancelledOneLeavesNothing)
{
	ASSERT_EQ (_session->archive_session (_dir + "/archives", "once", Session::NO_ENCODE, -1, false, nullptr), 0);
	const std::string archive = _dir + "/archives/once" + std::string (session_archive_suffix);
	EXPECT_TRUE (file_exists (archive));
	EXPECT_EQ (_session->archive_session (_dir + "/archives", "once", Session::NO_ENCODE, -1, false, nullptr), -2);

	Seen cancelled;
	cancelled.cancel ();
	EXPECT_NE (_session->archive_session (_dir + "/archives", "stopped", Session::FLAC_16BIT, 6, false, &cancelled), 0);
	EXPECT_FALSE (file_exists (_dir + "/archives/stopped" + std::string (session_archive_suffix)));
	EXPECT_FALSE (file_exists (_dir + "/archives/stopped" + std::string (session_archive_suffix) + temp_suffix));
	EXPECT_FALSE (dir_exists (_dir + "/archives/.stopped.encoding" + std::string (temp_suffix))) << "the encoding's scratch folder was left";
}

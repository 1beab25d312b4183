/* Auditioning a region, cleaning up unused media, the wastebasket, peak
 * files and the recording room left. */

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "velmor/media/audio_playlist.h"
#include "velmor/mixer/track.h"
#include "velmor/media/audiofilesource.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/auditioner.h"
#include "velmor/media/cleanup_report.h"
#include "velmor/media/import_status.h"
#include "velmor/media/playlist_factory.h"
#include "velmor/media/session_playlists.h"
#include "velmor/media/smf_source.h"
#include "velmor/media/region_factory.h"
#include "velmor/session/session.h"
#include "velmor/session/session_directory.h"
#include "velmor/media/source_factory.h"

#include "media_fixture.h"

using namespace VELMOR;
using namespace Temporal;

namespace {

// True when stat succeeds. stat follows symbolic links, so a link whose target is gone counts as
// absent, as does a path that cannot be reached.
bool
exists (std::string const& p)
{
	struct stat st;
	return ::stat (p.c_str (), &st) == 0;
}

// Each test starts inside a session named "house". Tests that need a reload drop _session, clear
// the region factory and call new_session with the same name, which brings back the tracks saved
// before.
class HousekeepingTest : public MediaEngineTest
{
protected:
	void SetUp () override
	{
		MediaEngineTest::SetUp ();
		new_session ("house");
	}

	/* imports a mono file into the session; its source */
	std::shared_ptr<AudioFileSource> import (std::string const& name, std::vector<float> const& data)
	{
		const std::string path = _dir + "/" + name + ".wav";
		// EXPECT rather than ASSERT in this helper: a googletest ASSERT returns without a value,
		// which does not compile in a function that returns a pointer. Float samples let what is
		// read back equal what was written.
		EXPECT_TRUE (MediaTest::write_sound_file (path, { data }, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
		ImportStatus st;
		st.paths.push_back (path);
		_session->import_files (st);
		EXPECT_EQ (st.sources.size (), 1u) << st.error;
		// Null when the import gave no source or one that is not an audio file. The failure is
		// already recorded by then, but the test goes on, so callers check the pointer before they
		// rely on it.
		return st.sources.empty () ? std::shared_ptr<AudioFileSource> () : std::dynamic_pointer_cast<AudioFileSource> (st.sources.front ());
	}

	// A region over the source, placed on no playlist until the caller adds it. Both fades are
	// switched off so that its edges sound at the level written to the file.
	std::shared_ptr<AudioRegion> whole_region (std::shared_ptr<Source> src)
	{
		ZELT::PropertyList plist;
		plist.add (Properties::name, std::string ("r"));
		std::shared_ptr<AudioRegion> r = std::dynamic_pointer_cast<AudioRegion> (RegionFactory::create (src, plist, true));
		r->set_fade_in_active (false);
		r->set_fade_out_active (false);
		return r;
	}
};

} // namespace

/* An audition plays the region through the master's outputs and reports
 * its start, progress and end; cancel and seek act on the running one. */
TEST_F (HousekeepingTest, AuditionPlaysReportsAndStops)
{
	std::vector<float> sig (48000 / 2, 0.25f); /* half a second at a known level */
	std::shared_ptr<AudioRegion> r = whole_region (import ("aud", sig));
	ASSERT_TRUE (r);

	std::vector<bool> active;
	std::mutex m;
	// Declared after the vector and the mutex, so it is destroyed before them and the handler does
	// not outlive what it captures. The handler locks because the signal may be emitted from a
	// thread other than the test's.
	ZELT::ScopedConnection c;
	_session->AuditionActive.connect_same_thread (c, [&] (bool yn) {
		std::lock_guard<std::mutex> lm (m);
		active.push_back (yn);
	});
	EXPECT_FALSE (_session->is_auditioning ());
	// Passing true clears the held peak as it is read. The value is dropped here, so the reading
	// after the audition covers just what was played since.
	_dummy->playback_peak (0, true);
	_session->audition_region (r);
	EXPECT_TRUE (_session->is_auditioning ());
	ASSERT_TRUE (MediaTest::wait_for ([&] { return !_session->is_auditioning (); }, 10000));
	/* the region's level came out on both outputs of the master (a mono region feeds each) */
	EXPECT_NEAR (_dummy->playback_peak (0, true), 0.25f, 1e-6);
	// The reading above cleared the peak, so these four cycles start from zero and show that the
	// output is silent once the region has ended.
	run_cycles (4);
	EXPECT_EQ (_dummy->playback_peak (0, true), 0.f);
	{
		std::lock_guard<std::mutex> lm (m);
		// One start and one end, in that order. This is an ASSERT because the next two lines index
		// the vector.
		ASSERT_EQ (active.size (), 2u);
		EXPECT_TRUE (active[0]);
		EXPECT_FALSE (active[1]);
	}

	/* a long one: seek, then cancel */
	std::shared_ptr<AudioRegion> longr = whole_region (import ("long", std::vector<float> (48000 * 20, 0.1f)));
	// With -1 as the starting value, the wait below cannot succeed before a progress report has
	// arrived.
	samplecnt_t last_pos = -1, last_len = -1;
	ZELT::ScopedConnection pc;
	_session->the_auditioner ()->AuditionProgress.connect_same_thread (pc, [&] (samplecnt_t p, samplecnt_t l) {
		std::lock_guard<std::mutex> lm (m);
		last_pos = p;
		last_len = l;
	});
	_session->audition_region (longr);
	run_cycles (4);
	// Half of 20 s is sample 480000. A few cycles from the start come nowhere near it, so a
	// reported position at or past 480000 shows that the seek was taken.
	_session->the_auditioner ()->seek_to_percent (50.f);
	ASSERT_TRUE (MediaTest::wait_for ([&] { std::lock_guard<std::mutex> lm (m); return last_pos >= 48000 * 10; }, 5000));
	{
		std::lock_guard<std::mutex> lm (m);
		EXPECT_EQ (last_len, 48000 * 20);
		// The first check gives the lower bound of 10 s; this one allows at most 2 s more, so a
		// jump towards the end of the region would fail.
		EXPECT_LT (last_pos, 48000 * 12);
	}
	_session->cancel_audition ();
	// Checked without waiting: the state has to be off as soon as cancel_audition returns.
	EXPECT_FALSE (_session->is_auditioning ());
	run_cycles (4);
	// The order matters. The first cycles let the sound stop, this read throws away the peak still
	// held from the 0.1 signal, and the next cycles are then measured alone.
	_dummy->playback_peak (0, true);
	run_cycles (4);
	EXPECT_EQ (_dummy->playback_peak (0, true), 0.f);
	{
		std::lock_guard<std::mutex> lm (m);
		// A start and an end for each of the two auditions: a cancelled one reports its end just
		// as one that ran out does.
		EXPECT_EQ (active.size (), 4u);
		EXPECT_FALSE (active.back ());
	}
	/* nothing to play is refused */
	_session->audition_region (std::shared_ptr<Region> ());
	EXPECT_FALSE (_session->is_auditioning ());
}

/* Clean-up moves what nothing uses to the dead folder (keeping what a
 * playlist or another snapshot needs), the session still loads, and the
 * wastebasket flush deletes the moved files. */
TEST_F (HousekeepingTest, CleanupMovesUnusedFilesAndFlushDeletesThem)
{
	std::shared_ptr<AudioFileSource> used = import ("used", MediaTest::test_signal (4800, 48000, 1));
	std::shared_ptr<AudioFileSource> unused = import ("unused", MediaTest::test_signal (4800, 48000, 2));
	std::shared_ptr<AudioFileSource> other = import ("other", MediaTest::test_signal (4800, 48000, 3));
	ASSERT_TRUE (used && unused && other);
	AudioTrackList tl = _session->new_audio_track (1, 2, 0, 1, "t", PresentationInfo::max_order);
	// Of the three sources, this is the one that a playlist uses. "other" will be kept by the
	// older snapshot alone, and "unused" by nothing.
	tl.front ()->playlist ()->add_region (whole_region (used), timepos_t (0));
	/* another snapshot still names "other" */
	ASSERT_EQ (_session->save_state ("older"), 0);
	{
		/* make the older snapshot name only "other" and "used" (as if made before "unused" came) */
		std::ifstream in (_session->path () + "/older.praxel");
		std::stringstream ss;
		ss << in.rdbuf ();
		std::string xml = ss.str ();
		// The part after the last slash, so the search below finds the file name whether or not
		// the snapshot writes a folder before it.
		const std::string unused_name = unused->path ().substr (unused->path ().rfind ('/') + 1);
		size_t p;
		// Ends because the replacement does not contain the name searched for; a replacement that
		// did would be found again on each turn.
		while ((p = xml.find (unused_name)) != std::string::npos) {
			xml.replace (p, unused_name.size (), "not-there.wav");
		}
		// Opening for output truncates the file, so the whole text has to be in xml by now.
		std::ofstream out (_session->path () + "/older.praxel");
		out << xml;
	}
	/* and a stray file nobody knows */
	const std::string stray = _session->session_directory ().sound_path () + "/stray.wav";
	// Written straight into the session's sound folder without an import, so the session has no
	// source for it and clean-up has to find it by looking in the folder.
	ASSERT_TRUE (MediaTest::write_sound_file (stray, { std::vector<float> (100, 0.f) }, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
	struct stat st;
	ASSERT_EQ (::stat (unused->path ().c_str (), &st), 0);
	const uint64_t unused_size = st.st_size;
	ASSERT_EQ (::stat (stray.c_str (), &st), 0);
	const uint64_t stray_size = st.st_size;
	// Paths, sizes and the id are copied while the files are still in place and the pointers are
	// set; after the clean-up neither could be asked for "unused".
	const std::string used_path = used->path (), unused_path = unused->path (), other_path = other->path ();
	const ZELT::ID unused_id = unused->id ();
	// Gives up the test's own hold on the source, so that it does not count as a user of it.
	unused.reset ();

	CleanupReport rep;
	ASSERT_EQ (_session->cleanup_sources (rep), 0);
	// The two are "unused" and the stray file. "used" stays because of the track's playlist,
	// "other" because the older snapshot names it.
	ASSERT_EQ (rep.paths.size (), 2u);
	EXPECT_EQ (rep.space, unused_size + stray_size);
	const std::string dead = _session->session_directory ().dead_path ();
	for (auto const& p : rep.paths) {
		// rfind with position 0 can match at the very start alone, so this asks whether the path
		// begins with the dead folder. The report therefore gives the new places of the files, not
		// the old ones.
		EXPECT_EQ (p.rfind (dead, 0), 0u) << p;
		EXPECT_TRUE (exists (p)) << p;
	}
	EXPECT_FALSE (exists (unused_path));
	EXPECT_FALSE (exists (stray));
	EXPECT_TRUE (exists (used_path));
	EXPECT_TRUE (exists (other_path));
	EXPECT_FALSE (_session->source_by_id (unused_id));

	/* the session loads again without asking for the moved file */
	int asked = 0;
	ZELT::ScopedConnection c;
	// The signal belongs to the class, not to one session, so the handler can be in place before
	// the session that might emit it is loaded.
	Session::MissingFile.connect_same_thread (c, [&] (Session*, std::string, DataType) -> int { ++asked; return 0; });
	_session.reset ();
	// Regions are held by the factory and not by the session object, so they are cleared
	// separately; otherwise the reload would start with the old ones still registered.
	RegionFactory::delete_all_regions ();
	new_session ("house");
	EXPECT_EQ (asked, 0);
	EXPECT_EQ (_session->get_tracks ()->size (), 1u);

	CleanupReport trash;
	ASSERT_EQ (_session->cleanup_trash_sources (trash), 0);
	EXPECT_EQ (trash.paths.size (), 2u);
	EXPECT_EQ (trash.space, unused_size + stray_size);
	// rep.paths still holds the places in the dead folder, which makes it the list of files that
	// must be gone now.
	for (auto const& p : rep.paths) {
		EXPECT_FALSE (exists (p)) << p;
	}
	// Flushing an empty wastebasket succeeds and reports no files and no space.
	CleanupReport again;
	ASSERT_EQ (_session->cleanup_trash_sources (again), 0);
	EXPECT_TRUE (again.paths.empty ());
	EXPECT_EQ (again.space, 0u);
}

/* Peak files are thrown away and built again; the recording room is told. */
TEST_F (HousekeepingTest, PeakFilesAreRebuiltAndCaptureRoomIsKnown)
{
	// The flag is shared by all audio sources in the process, so its value is remembered here and
	// put back after the peak checks.
	const bool was = AudioSource::_build_peakfiles;
	AudioSource::_build_peakfiles = true;
	std::shared_ptr<AudioFileSource> s = import ("peaky", MediaTest::test_signal (48000, 48000, 5));
	ASSERT_TRUE (s);
	SourceFactory::setup_peakfile (s, true);
	// Peak files are built in the background; without this wait the file might not be there yet,
	// or might still be written to while the test spoils it.
	SourceFactory::wait_for_peak_builds ();
	const std::string pf = s->peak_path ();
	ASSERT_TRUE (exists (pf)) << pf;
	/* spoil it: the rebuilt file must be whole again */
	{
		// Leaves a file of one byte. It still exists, so the existence check after the rebuild
		// proves little, and the size and the peaks are looked at as well.
		std::ofstream out (pf, std::ios::trunc);
		out << "x";
	}
	ASSERT_TRUE (_session->can_cleanup_peakfiles ());
	ASSERT_EQ (_session->cleanup_peakfiles (), 0);
	// The clean-up starts the builds again but does not promise that they are finished when it
	// returns.
	SourceFactory::wait_for_peak_builds ();
	ASSERT_TRUE (exists (pf));
	struct stat st;
	ASSERT_EQ (::stat (pf.c_str (), &st), 0);
	EXPECT_GT (st.st_size, 100);
	PeakData pk[4];
	// Four peaks of 12000 samples each cover the 48000 samples of the source. The first one must
	// show real signal, which a file that was merely recreated would not.
	ASSERT_EQ (s->read_peaks (pk, 4, 0, 48000, 12000), 0);
	EXPECT_GT (pk[0].max, 0.1f);
	AudioSource::_build_peakfiles = was;

	std::optional<samplecnt_t> room = _session->available_capture_duration ();
	// The duration is optional, so it must be present before it is dereferenced below.
	ASSERT_TRUE (room.has_value ());
	EXPECT_GT (*room, 0);
}

/* Which tracks have material where, which playlists play, new MIDI files. */
TEST_F (HousekeepingTest, TracksWithRegionsActivePlaylistsAndNewMidiFiles)
{
	std::shared_ptr<AudioFileSource> s = import ("a", MediaTest::test_signal (10000, 48000, 9));
	AudioTrackList tl = _session->new_audio_track (1, 2, 0, 2, "t", PresentationInfo::max_order);
	ASSERT_EQ (tl.size (), 2u);
	std::shared_ptr<AudioTrack> a = tl.front (), b = tl.back ();
	// The source is 10000 samples long, so track a has material from 0 to 9999 and track b from
	// 20000 to 29999. Positions 5000, 25000 and 15000 then hit a, b and the gap between them.
	a->playlist ()->add_region (whole_region (s), timepos_t (0));
	b->playlist ()->add_region (whole_region (s), timepos_t (20000));
	std::shared_ptr<RouteList> at = _session->get_routes_with_regions_at (timepos_t (5000));
	ASSERT_EQ (at->size (), 1u);
	EXPECT_EQ (at->front (), a);
	EXPECT_EQ (_session->get_routes_with_regions_at (timepos_t (25000))->front (), b);
	EXPECT_TRUE (_session->get_routes_with_regions_at (timepos_t (15000))->empty ());

	// Keeps the playlist alive after the track has let go of it, so that the same object can be
	// asked about before and after the switch.
	std::shared_ptr<Playlist> old = a->playlist ();
	EXPECT_TRUE (_session->playlist_is_active (old));
	ASSERT_EQ (a->use_new_playlist (DataType::AUDIO), 0);
	EXPECT_FALSE (_session->playlist_is_active (old));
	EXPECT_TRUE (_session->playlist_is_active (a->playlist ()));

	// The slash is deliberate: taken literally, it would name a file in a subfolder "Bass".
	std::shared_ptr<MidiSource> m1 = _session->create_midi_source_for_session ("Bass/Line");
	std::shared_ptr<MidiSource> m2 = _session->create_midi_source_by_stealing_name (a);
	ASSERT_TRUE (m1 && m2);
	EXPECT_TRUE (_session->source_by_id (m1->id ()));
	std::shared_ptr<FileSource> f1 = std::dynamic_pointer_cast<FileSource> (m1);
	ASSERT_TRUE (f1);
	/* the name cannot lead out of the session's MIDI folder */
	EXPECT_EQ (f1->path ().rfind (_session->session_directory ().midi_path () + "/", 0), 0u) << f1->path ();
	// The search starts just past the slash that follows the folder, at the first character of the
	// file name. Finding no further slash means the file lies directly in the MIDI folder.
	EXPECT_EQ (f1->path ().find ('/', _session->session_directory ().midi_path ().size () + 1), std::string::npos) << f1->path ();
	EXPECT_NE (std::dynamic_pointer_cast<FileSource> (m2)->path (), f1->path ());
}

/* A temporary source (a preview, a scratch file) stays where it is: only the
 * lasting outside files are copied in. */
TEST_F (HousekeepingTest, TemporaryOutsideSourcesStayOutside)
{
	const std::string kept = _dir + "/kept.wav", scratch = _dir + "/scratch.wav";
	ASSERT_TRUE (MediaTest::write_sound_file (kept, { MediaTest::test_signal (3000, 48000, 31) }, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
	ASSERT_TRUE (MediaTest::write_sound_file (scratch, { MediaTest::test_signal (3000, 48000, 32) }, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
	// The two sources differ in their flags: this one has none and counts as lasting, the next is
	// marked Temporary.
	std::shared_ptr<Source> sk = SourceFactory::createExternal (DataType::AUDIO, *_session, kept, 0, Source::Flag (0), true, false);
	std::shared_ptr<Source> st = SourceFactory::createExternal (DataType::AUDIO, *_session, scratch, 0, Source::Temporary, true, false);
	ASSERT_TRUE (st->temporary ());
	_session->add_source (st);
	_session->add_source (sk);

	std::vector<std::string> names;
	// The second argument is the number of files to copy. It is 1 although two outside sources
	// were added, so the temporary one is left out of the count as well as of the copying.
	ASSERT_EQ (_session->bring_all_sources_into_session ([&] (uint32_t, uint32_t c, std::string name) { names.push_back (name); EXPECT_EQ (c, 1u); }), 0);
	EXPECT_EQ (names, std::vector<std::string> { "kept.wav" });
	std::shared_ptr<FileSource> fk = std::dynamic_pointer_cast<FileSource> (sk), ft = std::dynamic_pointer_cast<FileSource> (st);
	EXPECT_TRUE (fk->within_session ());
	EXPECT_FALSE (ft->within_session ());
	EXPECT_EQ (ft->path (), scratch);
	struct stat sb;
	// lstat does not follow links, so a link to the scratch file left in the sound folder would be
	// noticed too, even a broken one.
	EXPECT_NE (::lstat ((_session->session_directory ().sound_path () + "/scratch.wav").c_str (), &sb), 0);
}

/* Files used from outside the session are copied in and used from there;
 * regions nothing uses are forgotten. */
TEST_F (HousekeepingTest, ExternalFilesComeInAndUnusedRegionsGo)
{
	const std::string outside = _dir + "/outside.wav";
	std::vector<float> l = MediaTest::test_signal (6000, 48000, 21), r = MediaTest::test_signal (6000, 48000, 22);
	ASSERT_TRUE (MediaTest::write_sound_file (outside, { l, r }, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
	// Two sources for one stereo file, channel 0 and channel 1. The copying has to treat them as a
	// single file.
	std::shared_ptr<Source> s0 = SourceFactory::createExternal (DataType::AUDIO, *_session, outside, 0, Source::Flag (0), true, false);
	std::shared_ptr<Source> s1 = SourceFactory::createExternal (DataType::AUDIO, *_session, outside, 1, Source::Flag (0), true, false);
	_session->add_source (s0);
	_session->add_source (s1);
	ZELT::PropertyList plist;
	plist.add (Properties::name, std::string ("ext"));
	std::shared_ptr<Region> reg = RegionFactory::create (Region::SourceList { s0, s1 }, plist, true);
	AudioTrackList tl = _session->new_audio_track (2, 2, 0, 1, "t", PresentationInfo::max_order);
	tl.front ()->playlist ()->add_region (reg, timepos_t (0));

	std::vector<std::tuple<uint32_t, uint32_t, std::string>> calls;
	ASSERT_EQ (_session->bring_all_sources_into_session ([&] (uint32_t n, uint32_t c, std::string name) { calls.emplace_back (n, c, name); }), 0);
	ASSERT_EQ (calls.size (), 1u);
	// File 1 of 1: progress is counted in files, not in sources.
	EXPECT_EQ (calls[0], std::make_tuple (1u, 1u, std::string ("outside.wav")));
	std::shared_ptr<FileSource> f0 = std::dynamic_pointer_cast<FileSource> (s0), f1 = std::dynamic_pointer_cast<FileSource> (s1);
	EXPECT_TRUE (f0->within_session ());
	// Both channels must point at the same copy; two copies of the stereo file would be a failure.
	EXPECT_EQ (f0->path (), f1->path ());
	EXPECT_EQ (f0->path ().rfind (_session->session_directory ().sound_path () + "/", 0), 0u) << f0->path ();
	std::vector<std::vector<float>> copy = MediaTest::read_sound_file (f0->path ());
	ASSERT_EQ (copy.size (), 2u);
	// Exact comparison is possible because the file holds float samples, and it also shows that
	// the channels were not swapped.
	EXPECT_EQ (copy[0], l);
	EXPECT_EQ (copy[1], r);
	/* nothing left outside: a second call copies nothing */
	calls.clear ();
	EXPECT_EQ (_session->bring_all_sources_into_session ([&] (uint32_t n, uint32_t c, std::string name) { calls.emplace_back (n, c, name); }), 0);
	EXPECT_TRUE (calls.empty ());

	/* the session no longer needs the outside file */
	ASSERT_EQ (_session->save_state (), 0);
	::unlink (outside.c_str ());
	int asked = 0;
	ZELT::ScopedConnection c;
	Session::MissingFile.connect_same_thread (c, [&] (Session*, std::string, DataType) -> int { ++asked; return 0; });
	// All that the test holds from the old session is released before the session itself, so the
	// reload does not meet objects left over from it.
	s0.reset ();
	s1.reset ();
	f0.reset ();
	f1.reset ();
	reg.reset ();
	tl.clear ();
	_session.reset ();
	RegionFactory::delete_all_regions ();
	new_session ("house");
	EXPECT_EQ (asked, 0);

	/* unused regions: a piece nobody plays goes, whole-file regions of used sources stay */
	std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (_session->get_tracks ()->front ());
	std::shared_ptr<Region> played = t->playlist ()->region_list ().front ();
	ZELT::PropertyList piece;
	piece.add (Properties::name, std::string ("piece"));
	piece.add (Properties::start, timepos_t (100));
	piece.add (Properties::length, timecnt_t (1000));
	// Made from the played region but put on no playlist. It is not a whole-file region, so
	// nothing speaks for keeping it.
	std::shared_ptr<Region> unused_piece = RegionFactory::create (played, piece, true);
	ZELT::PropertyList whole;
	whole.add (Properties::name, std::string ("whole"));
	whole.add (Properties::whole_file, true);
	// On no playlist either, but it stands for the whole of sources that the played region uses,
	// and that is what keeps it.
	std::shared_ptr<Region> whole_used = RegionFactory::create (played->sources (), whole, true);
	std::shared_ptr<AudioFileSource> lonely = import ("lonely", MediaTest::test_signal (1000, 48000, 23));
	// Whole-file as well, but no playlist uses its source, so the flag alone does not save it.
	std::shared_ptr<Region> whole_unused = RegionFactory::create (std::static_pointer_cast<Source> (lonely), whole, true);
	// The ids are taken before the pointers are dropped. The pointers have to go so that the test
	// is not itself a user of these regions when the clean-up runs.
	const ZELT::ID a = unused_piece->id (), b = whole_used->id (), d = whole_unused->id (), p = played->id ();
	unused_piece.reset ();
	whole_used.reset ();
	whole_unused.reset ();
	_session->cleanup_regions ();
	EXPECT_FALSE (RegionFactory::region_by_id (a));
	EXPECT_TRUE (RegionFactory::region_by_id (b));
	EXPECT_FALSE (RegionFactory::region_by_id (d));
	EXPECT_TRUE (RegionFactory::region_by_id (p));
}

/* Before cleaning up, each playlist no track uses is asked about: kept,
 * deleted, all the rest deleted or kept, or the clean-up cancelled. A
 * deleted playlist's own material is cleaned with the other unused files. */
TEST_F (HousekeepingTest, UnusedPlaylistsAreAskedAboutBeforeTheCleanUp)
{
	// The answers, as the table uses them: 0 keeps the playlist asked about, 1 deletes it, 2
	// deletes it and all the rest, -2 keeps it and all the rest, -1 cancels, which cleanup_sources
	// then returns as its result.
	struct Case {
		const char* what;
		std::vector<int> answers; /* empty: nobody asks */
		int result;
		size_t asked;
		std::vector<bool> kept; /* of the three unused playlists, in the order asked */
	} const cases[] = {
		{ "keep, delete, keep", { 0, 1, 0 }, 0, 3, { true, false, true } },
		{ "delete all unused", { 2 }, 0, 1, { false, false, false } },
		{ "keep remaining", { -2 }, 0, 1, { true, true, true } },
		{ "delete one, then keep remaining", { 1, -2 }, 0, 2, { false, true, true } },
		{ "cancel", { -1 }, -1, 1, { true, true, true } },
		{ "nobody to ask", {}, 0, 0, { true, true, true } },
	};
	AudioTrackList tl = _session->new_audio_track (1, 2, 0, 1, "t", PresentationInfo::max_order);
	ASSERT_EQ (tl.size (), 1u);
	// Counts on across the cases, so file and playlist names do not repeat: the first case makes
	// take0 to take2, the second take3 to take5.
	int n = 0;
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		// Playlists kept by the case before are still unused and would be asked about again, so
		// they are removed to leave exactly the three made below.
		for (std::shared_ptr<Playlist> const& pl : _session->playlists ()->get_unused ()) {
			_session->playlists ()->remove (pl);
		}
		std::vector<std::shared_ptr<Playlist>> made;
		std::vector<std::string> paths;
		for (int i = 0; i < 3; ++i) {
			std::shared_ptr<AudioFileSource> src = import ("take" + std::to_string (n++), MediaTest::test_signal (4800, 48000, 1));
			ASSERT_TRUE (src);
			paths.push_back (src->path ());
			std::shared_ptr<Playlist> pl = PlaylistFactory::create (DataType::AUDIO, *_session, "unused " + std::to_string (n));
			ASSERT_TRUE (pl);
			_session->playlists ()->add (pl);
			pl->add_region (whole_region (src), timepos_t (0));
			made.push_back (pl);
		}
		// Holds pointers in the order the questions must come, and keeps deleted playlists alive
		// so that they can still be compared afterwards.
		std::vector<std::shared_ptr<Playlist>> const unused = _session->playlists ()->get_unused ();
		ASSERT_EQ (unused.size (), 3u);

		size_t asked = 0;
		ZELT::ScopedConnection conn;
		if (!c.answers.empty ()) {
			Session::AskAboutPlaylistDeletion.connect_same_thread (conn, [&] (std::shared_ptr<Playlist> pl) -> int {
				EXPECT_EQ (pl, unused[asked]);
				// Uses the old value of asked as the index and then counts up, stopping at the
				// last answer. With { 1, -2 } the first call gets 1 and the second -2; a third
				// would get -2 again and be caught by the count below.
				return c.answers[std::min (asked++, c.answers.size () - 1)];
			});
		}
		CleanupReport rep;
		// With no handler connected, the clean-up must go ahead and keep all three playlists
		// instead of failing.
		EXPECT_EQ (c.result, _session->cleanup_sources (rep));
		EXPECT_EQ (c.asked, asked);
		std::vector<std::shared_ptr<Playlist>> const all = _session->playlists ()->all ();
		for (size_t i = 0; i < 3; ++i) {
			const bool kept = std::find (all.begin (), all.end (), unused[i]) != all.end ();
			EXPECT_EQ (c.kept[i], kept) << i;
		}
		// The signal is shared by the class, so a handler left connected would still be there to
		// answer in the next case.
		conn.disconnect ();
		made.clear ();
	}
}

/*
 * Checks that playlists, regions and sources survive a session being saved, closed and opened
 * again, and that recording and source removal behave as a session expects. The reload tests share
 * one path: build a track over a sound file, note IDs and rendered samples, save, drop the session
 * and empty the static region factory, then open the same session name and compare. IDs carry the
 * comparison across the reload, because the objects themselves are built anew. The remaining tests
 * record through a loopback device and look at how whole-file regions are copied and their sources
 * removed.
 */
#include <cmath>
#include <cstdio>
#include <set>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

#include "zelt/xml.h"

#include "velmor/media/audio_playlist.h"
#include "velmor/media/audio_playlist_source.h"
#include "velmor/mixer/track.h"
#include "velmor/media/audiofilesource.h"
#include "velmor/media/audioregion.h"
#include "velmor/mixer/delivery.h"
#include "velmor/media/disk_io.h"
#include "velmor/media/import_status.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/panner_shell.h"
#include "velmor/media/region_factory.h"
#include "velmor/session/session.h"
#include "velmor/session/session_directory.h"
#include "velmor/media/session_media.h"
#include "velmor/media/session_playlists.h"
#include "velmor/media/source_factory.h"

#include "media_fixture.h"

using namespace VELMOR;
using namespace Temporal;

namespace {

// Adds to the media engine fixture the one piece of setup these tests share: a track that already
// plays a known signal. The session and the working folder come from the base class.
class SessionMediaTest : public MediaEngineTest
{
protected:
	// Writes the signal to a file, imports it, and places one region over the imported sources on
	// a new track. The outer vector holds one entry per channel and its size also sets the track's
	// input count, so two signals give a stereo file and a two-channel region. The write is
	// checked with EXPECT because the ASSERT macros return without a value and cannot be used in a
	// function that returns one.
	std::shared_ptr<AudioTrack> add_track_with_file (std::string const& name, std::vector<std::vector<float>> const& data)
	{
		const std::string path = _dir + "/" + name + ".wav";
		EXPECT_TRUE (MediaTest::write_sound_file (path, data, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
		ImportStatus st;
		st.paths.push_back (path);
		_session->import_files (st);
		AudioTrackList tl = _session->new_audio_track ((int) data.size (), 2, 0, 1, name, PresentationInfo::max_order);
		std::shared_ptr<AudioTrack> t = tl.front ();
		ZELT::PropertyList plist;
		plist.add (Properties::name, name);
		// The region is built from the whole source list the import filled in, one source per
		// channel. The properties give no start or length, and the region then spans the file:
		// 20000 samples in, 20000 samples long.
		std::shared_ptr<AudioRegion> r = std::dynamic_pointer_cast<AudioRegion> (RegionFactory::create (st.sources, plist, true));
		/* no default fades: the tests compare samples from the region's first one */
		r->set_fade_in_active (false);
		r->set_fade_out_active (false);
		// The tests count on this position. A 20000 sample signal occupies 1000 to 21000 on the
		// timeline, so split points and expected offsets further down are worked out from 1000,
		// not from 0.
		t->playlist ()->add_region (r, timepos_t (1000));
		return t;
	}
};

}

/* A session saved with its media loads again with the same playlists and regions. */
TEST_F (SessionMediaTest, MediaIsSavedAndLoaded)
{
	new_session ("keep");
	std::shared_ptr<AudioTrack> t = add_track_with_file ("drums", { MediaTest::test_signal (20000, 48000, 71) });
	std::shared_ptr<Playlist> pl = t->playlist ();
	ASSERT_TRUE (pl);
	// The split point is a timeline position, so it falls 4000 samples into the material: one
	// region covers 1000 to 5000 and the other 5000 to 21000.
	pl->split (timepos_t (5000));
	ASSERT_EQ (pl->n_regions (), 2u);
	XMLTree tree;
	tree.set_root (&pl->get_state ());
	// The serialised text is kept, not the objects, so the later comparison covers whatever the
	// playlist writes about itself, including the order in which it writes it.
	const std::string before = tree.write_buffer ();
	const ZELT::ID pid = pl->id ();
	ASSERT_EQ (_session->save_state (), 0);
	// Closing the session and then emptying the factory means the second load has to rebuild its
	// regions from the saved state and cannot lean on those of the first.
	_session.reset ();
	RegionFactory::delete_all_regions ();

	new_session ("keep");
	std::shared_ptr<Playlist> again = _session->playlists ()->by_id (pid);
	ASSERT_TRUE (again);
	XMLTree t2;
	t2.set_root (&again->get_state ());
	EXPECT_EQ (t2.write_buffer (), before);
	std::shared_ptr<RouteList> tracks = _session->get_tracks ();
	ASSERT_EQ (tracks->size (), 1u);
	std::shared_ptr<Track> tr = std::dynamic_pointer_cast<Track> (tracks->front ());
	// The track must hold the very playlist object found by ID. Together with the count of one
	// below, this rules out a load that makes a second playlist for the track.
	EXPECT_EQ (tr->playlist (), again);
	EXPECT_EQ (_session->playlists ()->n_playlists (), 1u);
	EXPECT_TRUE (again->used ());
}

/* A session whose media file went missing asks about it and still loads,
 * keeping the regions (silent) so that nothing is lost when it is saved again. */
TEST_F (SessionMediaTest, MissingFileIsAskedAboutAndTheSessionLoads)
{
	new_session ("lost");
	std::shared_ptr<AudioTrack> t = add_track_with_file ("gone", { MediaTest::test_signal (20000, 48000, 72) });
	std::shared_ptr<AudioFileSource> src = std::dynamic_pointer_cast<AudioFileSource> (t->playlist ()->region_list ().front ()->source ());
	ASSERT_TRUE (src);
	const std::string path = src->path ();
	ASSERT_EQ (_session->save_state (), 0);
	_session.reset ();
	RegionFactory::delete_all_regions ();
	// The file goes while no session is open, so its absence is first met by the load below. The
	// path had to be read from the source before that.
	ASSERT_EQ (::unlink (path.c_str ()), 0);

	std::vector<std::string> asked;
	ZELT::ScopedConnection c;
	// The signal is static and is raised while a session loads, so the handler has to be connected
	// before new_session is called; there is no session object to connect to at that point. The
	// return value steers the load: -1 passes over the file, 0 looks again and 1 stops.
	Session::MissingFile.connect_same_thread (c, [&] (Session*, std::string p, DataType) -> int {
		asked.push_back (p);
		return -1; /* skip this file */
	});
	new_session ("lost");
	ASSERT_EQ (asked.size (), 1u);
	EXPECT_NE (asked[0].find ("gone"), std::string::npos);
	std::shared_ptr<Track> tr = std::dynamic_pointer_cast<Track> (_session->get_tracks ()->front ());
	ASSERT_TRUE (tr->playlist ());
	ASSERT_EQ (tr->playlist ()->n_regions (), 1u);
	std::shared_ptr<AudioRegion> r = std::dynamic_pointer_cast<AudioRegion> (tr->playlist ()->region_list ().front ());
	// With the file gone, the length can only come from the saved state. The region keeps its
	// 20000 samples and its place in the playlist.
	EXPECT_EQ (r->length_samples (), 20000);
	EXPECT_TRUE (r->source ()->missing ());
	EXPECT_EQ (_session->missing_filesources (DataType::AUDIO).size (), 1u);
	// Filled with ones, so that the zero checked below proves the read wrote silence and did not
	// just leave the buffer as it was. The read must also report the full 100 samples, not a short
	// count.
	std::vector<Sample> buf (100, 1.f);
	EXPECT_EQ (r->read (buf.data (), 5000, 100, 0), 100);
	EXPECT_EQ (buf[50], 0.f);

	/* "Stop loading this session" stops it */
	_session.reset ();
	// The first handler is disconnected before the second is connected, so the load gets just the
	// one answer, 1. new_session reports the stopped load by throwing.
	c.disconnect ();
	Session::MissingFile.connect_same_thread (c, [&] (Session*, std::string, DataType) -> int { return 1; });
	EXPECT_ANY_THROW (new_session ("lost"));
}

/* A missing file given by its full path is looked for, by its own name, in
 * the folder the answer to the question named for such files; the search
 * path is not changed. */
TEST_F (SessionMediaTest, AMissingFileGivenByItsFullPathIsFoundInTheFolderNamedForIt)
{
	// An empty session is saved and closed only to get a state file, which is then edited on disk.
	// It has to be closed first, so that the edit is made on a file no open session is working
	// with.
	new_session ("moved");
	ASSERT_EQ (_session->save_state (), 0);
	_session.reset ();

	// Nothing here creates old-disk, so the full path leads nowhere, while a file with the same
	// last name, take.wav, lies in new-disk.
	const std::string gone = _dir + "/old-disk/take.wav";
	const std::string moved = _dir + "/new-disk";
	ASSERT_EQ (::mkdir (moved.c_str (), 0755), 0);
	ASSERT_TRUE (MediaTest::write_sound_file (moved + "/take.wav", { MediaTest::test_signal (4800, 48000, 73) }, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));

	const std::string state = _dir + "/moved/moved.praxel";
	XMLTree tree;
	ASSERT_TRUE (tree.read (state));
	XMLNode* media = tree.root ()->child ("Media");
	ASSERT_TRUE (media);
	XMLNode* sources = media->child ("Sources");
	// A session without media may have written no list of sources, so the node is added when it is
	// not there.
	if (!sources) {
		sources = media->add_child ("Sources");
	}
	// The source is written in by hand with a full path as its name and a fixed ID, by which it is
	// looked up after the load. No region refers to it, so it has to be loaded from the source
	// list alone.
	XMLNode* src = sources->add_child ("Source");
	src->set_property ("name", gone);
	src->set_property ("type", "audio");
	src->set_property ("channel", "0");
	src->set_property ("id", "4711");
	ASSERT_TRUE (tree.write (state));

	int asked = 0;
	ZELT::ScopedConnection c;
	Session::MissingFile.connect_same_thread (c, [&] (Session* s, std::string p, DataType) -> int {
		EXPECT_EQ (p, gone);
		// Guards against going round without end: if the file is not found after the first answer
		// and the question comes again, the load is stopped. The count of one after the load shows
		// that the first answer was enough.
		if (++asked > 1) {
			return 1;
		}
		// The handler works on the session it is handed, since the load that raised the question
		// is still under way. The folder must be set before returning 0, because that answer
		// starts the new search.
		s->media ().set_missing_file_replacement (moved);
		return 0; /* look again */
	});
	new_session ("moved");
	EXPECT_EQ (asked, 1);
	std::shared_ptr<AudioFileSource> found = std::dynamic_pointer_cast<AudioFileSource> (_session->media ().source_by_id (ZELT::ID ("4711")));
	ASSERT_TRUE (found);
	EXPECT_FALSE (found->missing ());
	EXPECT_EQ (found->path (), moved + "/take.wav");
	EXPECT_TRUE (_session->missing_filesources (DataType::AUDIO).empty ());
	EXPECT_EQ (_session->config.get_audio_search_path (), "");
}

namespace {
class LoopbackTest : public SessionMediaTest
{
protected:
	void SetUp () override
	{
		// The device is named before the base SetUp runs, so that the choice is already in place
		// when the base class does its setup.
		_device = "Loopback";
		MediaEngineTest::SetUp ();
	}
};
}

/* Recording through the dummy's loopback writes a file equal to what came in:
 * a track plays a file to the outputs, which come back at the inputs of a
 * second, armed track. */
TEST_F (LoopbackTest, RecordingWritesWhatCameIn)
{
	new_session ("rec");
	std::vector<float> sig = MediaTest::test_signal (48000, 48000, 73, 0.4f);
	std::shared_ptr<AudioTrack> player = add_track_with_file ("player", { sig });
	// The comparison at the end is exact, so nothing on the way out may scale the signal. A panner
	// left in the path could apply a gain of its own to the mono track.
	player->main_outs ()->panner_shell ()->set_bypassed (true);
	AudioTrackList tl = _session->new_audio_track (1, 2, 0, 1, "taker", PresentationInfo::max_order);
	std::shared_ptr<AudioTrack> taker = tl.front ();
	/* the taker listens to the first physical input only, and sends nowhere (no feedback) */
	taker->input ()->disconnect (this);
	taker->input ()->connect (taker->input ()->audio (0), "system:capture_1", this);
	taker->output ()->disconnect (this);
	taker->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);
	ASSERT_TRUE (taker->record_enabled ());
	// A failed ASSERT inside a helper leaves only that helper, so the wrapper is needed to end the
	// test here as well.
	ASSERT_NO_FATAL_FAILURE (roll_recording_from_start (60000, 20, 20000));
	EXPECT_EQ (_session->record_status (), Session::Recording);
	EXPECT_TRUE (taker->disk_writer ()->capturing ());
	// Stopping is only a request, and the writer finishes its files after that. The transport is
	// awaited first and the writer second; reading the take earlier could find it incomplete.
	_session->request_stop ();
	ASSERT_TRUE (MediaTest::wait_for ([&] { return !_session->transport_rolling (); }, 5000));
	ASSERT_TRUE (taker->disk_writer ()->wait_until_finished (10000));
	std::vector<std::shared_ptr<AudioFileSource>> srcs = taker->disk_writer ()->last_capture_sources ();
	ASSERT_EQ (srcs.size (), 1u);
	ASSERT_EQ (taker->playlist ()->n_regions (), 1u);
	std::vector<std::vector<float>> file = MediaTest::read_sound_file (srcs[0]->path ());
	ASSERT_EQ (file.size (), 1u);
	// The signal ends at 49000 on the timeline, 48000 samples from position 1000. Beyond 50000
	// samples, the take has room for all of it as long as the loop's delay is small.
	ASSERT_GT (file[0].size (), 50000u);
	/* find where the played signal begins in the take (the loop's delay) ... */
	const samplepos_t played_at = 1000; /* the player's region position */
	long offset = -1;
	// Looks for the first place where 64 samples in a row equal the start of the signal. The bound
	// on i keeps i + k inside the file, and the loop ends as soon as an offset is set.
	for (size_t i = 0; i + 64 < file[0].size () && offset < 0; ++i) {
		bool match = true;
		for (int k = 0; k < 64 && match; ++k) {
			match = file[0][i + k] == sig[k];
		}
		if (match) {
			offset = (long) i;
		}
	}
	// Recording began at 0 and the player's region at 1000, so the signal cannot arrive before
	// sample 1000. An offset of 1256, for example, would mean a delay of 256 samples. The value
	// -1, for no match, fails here too, which keeps a negative offset out of the unsigned
	// subtraction below.
	ASSERT_GE (offset, played_at);
	/* ... and from there the take holds the signal sample for sample */
	const size_t n = std::min (sig.size (), file[0].size () - offset);
	ASSERT_GT (n, 40000u);
	for (size_t i = 0; i < n; ++i) {
		ASSERT_EQ (file[0][offset + i], sig[i]) << i;
	}
	/* the take sits where the recording began */
	EXPECT_EQ (taker->playlist ()->region_list ().front ()->position_sample (), 0);
	EXPECT_GT (taker->disk_writer ()->available_capture_duration (), 0);
}

/* An embedded file (used where it lies, not copied) stays outside the
 * session across a save and a load, and plays the same. */
TEST_F (SessionMediaTest, EmbeddedFilesStayWhereTheyAre)
{
	new_session ("embed");
	const std::string outside = _dir + "/elsewhere.wav";
	std::vector<float> sig = MediaTest::test_signal (8000, 48000, 77);
	// The file is 24 bit, so reading it back gives rounded values, not those of sig. That is why
	// the samples read before the save are compared with those read after the load, and sig itself
	// is not used.
	ASSERT_TRUE (MediaTest::write_sound_file (outside, { sig }, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_24));
	std::shared_ptr<Source> src = SourceFactory::createExternal (DataType::AUDIO, *_session, outside, 0, Source::Flag (0), true, false);
	// A source made directly from an outside file has not gone through import_files, so it is
	// added to the session by hand here.
	_session->add_source (src);
	const ZELT::ID sid = src->id ();
	AudioTrackList tl = _session->new_audio_track (1, 2, 0, 1, "e", PresentationInfo::max_order);
	ZELT::PropertyList plist;
	plist.add (Properties::name, std::string ("embedded"));
	tl.front ()->playlist ()->add_region (RegionFactory::create (src, plist, true), timepos_t (0));
	ASSERT_EQ (_session->save_state (), 0);
	std::vector<Sample> before (8000);
	std::dynamic_pointer_cast<AudioSource> (src)->read (before.data (), 0, 8000);
	// The local pointers are dropped before the session, so that the test does not keep its source
	// and track alive beyond it.
	src.reset ();
	tl.clear ();
	_session.reset ();
	RegionFactory::delete_all_regions ();

	new_session ("embed");
	std::shared_ptr<AudioFileSource> again = std::dynamic_pointer_cast<AudioFileSource> (_session->source_by_id (sid));
	ASSERT_TRUE (again);
	EXPECT_EQ (again->path (), outside);
	EXPECT_FALSE (again->within_session ());
	std::vector<Sample> after (8000);
	ASSERT_EQ (again->read (after.data (), 0, 8000), 8000);
	EXPECT_EQ (after, before);
	/* nothing was copied into the session */
	EXPECT_TRUE (MediaTest::read_sound_file (_session->session_directory ().sound_path () + "/elsewhere.wav").empty ());
}

/* A compound region (regions combined) is saved and loads again, sounding
 * the same; its channels still read their inner playlist together (one
 * playlist for every channel's source, as when it was made). */
TEST_F (SessionMediaTest, CompoundRegionsSaveAndLoad)
{
	new_session ("compound");
	std::shared_ptr<AudioTrack> t = add_track_with_file ("parts", { MediaTest::test_signal (20000, 48000, 81), MediaTest::test_signal (20000, 48000, 82) });
	std::shared_ptr<Playlist> pl = t->playlist ();
	// The region from 1000 to 21000 becomes 1000 to 9000 and 9000 to 21000. The second part is
	// found by a position inside it, 15000, and moved to cover 30000 to 42000, so the compound has
	// to keep a silent gap in its middle.
	pl->split (timepos_t (9000));
	std::shared_ptr<Region> second = pl->top_region_at (timepos_t (15000));
	second->set_position (timepos_t (30000));
	RegionList both = pl->region_list ();
	ASSERT_EQ (both.size (), 2u);
	std::shared_ptr<AudioPlaylist> apl = std::dynamic_pointer_cast<AudioPlaylist> (pl);
	// Renders 50000 samples from 0, past the last region's end at 42000, for each channel on its
	// own. The mix and gain buffers are scratch space for the read and must be as long as the
	// stretch read.
	auto render = [] (std::shared_ptr<AudioPlaylist> p) {
		std::vector<std::vector<Sample>> out (2, std::vector<Sample> (50000));
		std::vector<Sample> mix (50000);
		std::vector<float> gain (50000);
		for (uint32_t c = 0; c < 2; ++c) {
			p->read (out[c].data (), mix.data (), gain.data (), (samplepos_t) 0, 50000, c);
		}
		return out;
	};
	// Collects the distinct playlists behind a region's channels. A shared inner playlist gives a
	// set of one; channels with separate copies would give two. A channel whose source is not a
	// playlist source adds a null entry.
	auto inner_playlists = [] (std::shared_ptr<Region> r) {
		std::set<AudioPlaylist*> s;
		for (uint32_t c = 0; c < r->n_channels (); ++c) {
			std::shared_ptr<AudioPlaylistSource> src = std::dynamic_pointer_cast<AudioPlaylistSource> (r->source (c));
			s.insert (src ? src->playlist ().get () : nullptr);
		}
		return s;
	};
	const std::vector<std::vector<Sample>> before = render (apl);
	// The two channels must differ, otherwise a compound that mixed up its channels would still
	// render the same.
	ASSERT_NE (before[0], before[1]);
	std::shared_ptr<Region> compound = pl->combine (both);
	ASSERT_TRUE (compound);
	ASSERT_EQ (pl->n_regions (), 1u);
	ASSERT_EQ (compound->n_channels (), 2u);
	EXPECT_EQ (inner_playlists (compound).size (), 1u);
	EXPECT_EQ (render (apl), before);
	const ZELT::ID pid = pl->id ();
	ASSERT_EQ (_session->save_state (), 0);
	// Everything that holds a region, playlist or track is released before the session closes, the
	// region list included, because its entries are shared pointers as well.
	compound.reset ();
	apl.reset ();
	pl.reset ();
	second.reset ();
	both.clear ();
	t.reset ();
	_session.reset ();
	RegionFactory::delete_all_regions ();

	new_session ("compound");
	std::shared_ptr<AudioPlaylist> again = std::dynamic_pointer_cast<AudioPlaylist> (_session->playlists ()->by_id (pid));
	ASSERT_TRUE (again);
	ASSERT_EQ (again->n_regions (), 1u);
	const std::set<AudioPlaylist*> inner = inner_playlists (again->region_list ().front ());
	EXPECT_EQ (inner.size (), 1u);
	// A set of one could also hold just the null entry, when no channel reads a playlist; this
	// excludes that case.
	EXPECT_EQ (inner.count (nullptr), 0u);
	EXPECT_EQ (render (again), before);
	/* and it still comes apart */
	again->uncombine (again->region_list ().front ());
	EXPECT_EQ (again->n_regions (), 2u);
	EXPECT_EQ (render (again), before);
}

/* A compound region made of a compound region and another region is saved
 * and loads again, sounding the same, and comes apart level by level. */
TEST_F (SessionMediaTest, NestedCompoundRegionsSaveAndLoad)
{
	new_session ("nested");
	std::shared_ptr<AudioTrack> t = add_track_with_file ("layers", { MediaTest::test_signal (30000, 48000, 91), MediaTest::test_signal (30000, 48000, 92) });
	std::shared_ptr<Playlist> pl = t->playlist ();
	// The two splits cut 1000 to 31000 into 1000 to 8000, 8000 to 16000 and 16000 to 31000. The
	// last part is then moved to 40000 and ends at 55000.
	pl->split (timepos_t (8000));
	pl->split (timepos_t (16000));
	ASSERT_EQ (pl->n_regions (), 3u);
	std::shared_ptr<Region> last = pl->top_region_at (timepos_t (20000));
	last->set_position (timepos_t (40000));
	auto render = [] (std::shared_ptr<Playlist> p) {
		std::shared_ptr<AudioPlaylist> ap = std::dynamic_pointer_cast<AudioPlaylist> (p);
		std::vector<std::vector<Sample>> out (2, std::vector<Sample> (60000));
		std::vector<Sample> mix (60000);
		std::vector<float> gain (60000);
		for (uint32_t c = 0; c < 2; ++c) {
			ap->read (out[c].data (), mix.data (), gain.data (), (samplepos_t) 0, 60000, c);
		}
		return out;
	};
	const std::vector<std::vector<Sample>> before = render (pl);
	RegionList first_two;
	for (auto const& r : pl->region_list ()) {
		if (r != last) {
			first_two.push_back (r);
		}
	}
	std::shared_ptr<Region> inner = pl->combine (first_two);
	ASSERT_TRUE (inner);
	std::shared_ptr<Region> outer = pl->combine (RegionList { inner, last });
	ASSERT_TRUE (outer);
	ASSERT_EQ (pl->n_regions (), 1u);
	// The outer compound runs from the first region's start to the last one's end, gap included:
	// 55000 - 1000 = 54000.
	EXPECT_EQ (outer->length_samples (), 54000);
	EXPECT_EQ (render (pl), before);
	const ZELT::ID pid = pl->id ();
	ASSERT_EQ (_session->save_state (), 0);
	inner.reset ();
	outer.reset ();
	last.reset ();
	first_two.clear ();
	pl.reset ();
	t.reset ();
	_session.reset ();
	RegionFactory::delete_all_regions ();

	new_session ("nested");
	std::shared_ptr<Playlist> again = _session->playlists ()->by_id (pid);
	ASSERT_TRUE (again);
	ASSERT_EQ (again->n_regions (), 1u);
	EXPECT_EQ (render (again), before);
	/* the outer level gives the inner compound and the last region back */
	again->uncombine (again->region_list ().front ());
	ASSERT_EQ (again->n_regions (), 2u);
	EXPECT_EQ (render (again), before);
	std::shared_ptr<Region> compound;
	for (auto const& r : again->region_list ()) {
		// After one level is undone, two regions are left, and the compound is the one whose
		// source is a playlist. The first channel is enough to tell them apart.
		if (std::dynamic_pointer_cast<AudioPlaylistSource> (r->source (0))) {
			compound = r;
		}
	}
	ASSERT_TRUE (compound);
	again->uncombine (compound);
	EXPECT_EQ (again->n_regions (), 3u);
	EXPECT_EQ (render (again), before);
}

/* Takes of a track (new and copied playlists) and a playlist shared with a
 * second track are found for their tracks, before and after a reload. */
TEST_F (SessionMediaTest, TakesAndSharedPlaylists)
{
	new_session ("takes");
	std::shared_ptr<AudioTrack> a = add_track_with_file ("a", { MediaTest::test_signal (10000, 48000, 83) });
	std::shared_ptr<AudioTrack> b = _session->new_audio_track (1, 2, 0, 1, "b", PresentationInfo::max_order).front ();
	std::shared_ptr<Playlist> take1 = a->playlist ();
	ASSERT_EQ (a->use_copy_playlist (), 0);
	std::shared_ptr<Playlist> take2 = a->playlist ();
	ASSERT_NE (take2, take1);
	EXPECT_NE (take2->name (), take1->name ());
	EXPECT_EQ (take2->n_regions (), 1u);
	// The copied playlist holds region objects of its own, not the same ones as the first take.
	EXPECT_NE (take2->region_list ().front (), take1->region_list ().front ());
	ASSERT_EQ (a->use_new_playlist (DataType::AUDIO), 0);
	std::shared_ptr<Playlist> take3 = a->playlist ();
	EXPECT_TRUE (take3->empty ());

	/* b plays a's first take */
	std::shared_ptr<Playlist> b_own = b->playlist ();
	ASSERT_EQ (b->use_playlist (DataType::AUDIO, take1), 0);
	take1->share_with (b->id ());
	EXPECT_TRUE (take1->shared ());
	EXPECT_TRUE (take1->used ());
	// The group takes in one playlist from each track, so the lookup by group has to cut across
	// tracks.
	take2->set_pgroup_id ("grp");
	b_own->set_pgroup_id ("grp");

	// Turns playlists into a set of ID strings. Pointers would be of no use after the reload, and
	// a set makes the order of the results irrelevant.
	auto ids = [] (std::vector<std::shared_ptr<Playlist>> v) {
		std::set<std::string> s;
		for (auto const& p : v) {
			s.insert (p->id ().to_s ());
		}
		return s;
	};
	const std::set<std::string> for_a = ids (_session->playlists ()->playlists_for_track (a));
	const std::set<std::string> for_b = ids (_session->playlists ()->playlists_for_track (b));
	// The first take still counts as a's although b is now playing it, and a itself has moved on
	// to the third.
	EXPECT_EQ (for_a, (std::set<std::string> { take1->id ().to_s (), take2->id ().to_s (), take3->id ().to_s () }));
	EXPECT_TRUE (for_b.count (take1->id ().to_s ()));
	EXPECT_TRUE (for_b.count (b_own->id ().to_s ()));
	EXPECT_EQ (ids (_session->playlists ()->playlists_for_pgroup ("grp")), (std::set<std::string> { take2->id ().to_s (), b_own->id ().to_s () }));

	const ZELT::ID aid = a->id (), bid = b->id (), t1 = take1->id (), t3 = take3->id ();
	ASSERT_EQ (_session->save_state (), 0);
	a.reset ();
	b.reset ();
	take1.reset ();
	take2.reset ();
	take3.reset ();
	b_own.reset ();
	_session.reset ();
	RegionFactory::delete_all_regions ();

	new_session ("takes");
	std::shared_ptr<Track> a2 = std::dynamic_pointer_cast<Track> (_session->route_by_id (aid));
	std::shared_ptr<Track> b2 = std::dynamic_pointer_cast<Track> (_session->route_by_id (bid));
	ASSERT_TRUE (a2 && b2);
	// Each track comes back on the playlist it was using when saved: a on its empty third take, b
	// on the first take of a.
	EXPECT_EQ (a2->playlist ()->id (), t3);
	EXPECT_EQ (b2->playlist ()->id (), t1);
	EXPECT_TRUE (b2->playlist ()->shared_with (bid));
	EXPECT_EQ (ids (_session->playlists ()->playlists_for_track (a2)), for_a);
	EXPECT_EQ (ids (_session->playlists ()->playlists_for_track (b2)), for_b);
	EXPECT_EQ (_session->playlists ()->playlists_for_pgroup ("grp").size (), 2u);
}

/* The whole-file region stands alone for its sources: every copy of it
 * (plain, from an offset, from derived properties) is an ordinary region.
 * Removing a source announces it once, while the source still exists. */
TEST_F (SessionMediaTest, CopiesOfTheWholeFileRegionAreOrdinaryAndRemovedSourcesAreAnnounced)
{
	new_session ("wholefile");
	std::shared_ptr<AudioTrack> t = add_track_with_file ("w", { MediaTest::test_signal (8000, 48000, 3) });
	std::shared_ptr<Region> placed = t->playlist ()->region_list ().front ();
	ZELT::PropertyList plist;
	plist.add (Properties::whole_file, true);
	plist.add (Properties::name, std::string ("whole"));
	std::shared_ptr<Region> whole = RegionFactory::create (placed->sources (), plist, true);
	ASSERT_TRUE (whole->whole_file ());

	ZELT::PropertyList part;
	part.add (Properties::length, timecnt_t (100));
	// Goes through four ways of making a region from the whole-file one, each with a label that
	// names it in a failure. The second starts 10 samples in with a length of 100, well inside the
	// 8000 sample file.
	const std::vector<std::pair<const char*, std::shared_ptr<Region>>> copies = {
		{ "plain copy", RegionFactory::create (whole, true, false) },
		{ "from an offset", RegionFactory::create (whole, timecnt_t (10), part, true) },
		{ "with properties", RegionFactory::create (whole, part, true) },
		{ "derived", RegionFactory::create (whole, whole->derive_properties (true, false), true) },
	};
	for (auto const& c : copies) {
		ASSERT_TRUE (c.second) << c.first;
		EXPECT_FALSE (c.second->whole_file ()) << c.first;
		EXPECT_TRUE (c.second->uses_source (whole->source (0))) << c.first;
	}
	// None of the copies may have taken the place of the whole-file region in the lookup by
	// source.
	EXPECT_EQ (whole, RegionFactory::get_whole_region_for_source (whole->source (0)));

	std::vector<std::string> announced;
	ZELT::ScopedConnection c;
	_session->SourceRemoved.connect_same_thread (c, [&announced] (std::weak_ptr<Source> w) {
		std::shared_ptr<Source> s = w.lock ();
		announced.push_back (s ? s->name () : std::string ("(gone)"));
	});
	// This pointer keeps the source alive past its removal, because its ID is still needed to
	// check that the session no longer finds it. The name is noted beforehand to compare with the
	// one announced.
	std::shared_ptr<Source> src = whole->source (0);
	const std::string name = src->name ();
	_session->remove_source (src, false);
	EXPECT_FALSE (_session->source_by_id (src->id ()));
	ASSERT_EQ (1u, announced.size ());
	EXPECT_EQ (name, announced.front ());
	/* a source that is already gone is not announced again */
	_session->remove_source (std::weak_ptr<Source> (), false);
	EXPECT_EQ (1u, announced.size ());
}

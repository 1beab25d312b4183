/* The application object's AAF import, in process on the dummy backend: AAF
 * files written to order (a table of cases) become saved sessions whose
 * tracks, regions, gains, envelopes, fades, mutes, markers, range and
 * timecode format follow the import's rules to the sample, and whose audio is
 * the audio written. Damaged files, a destination that exists and a track the
 * engine cannot make end the import with -1, a message and no session folder;
 * an import with the engine stopped leaves the engine's backend as it was.
 * One application object serves every test; each works in a folder of its own. */

#include <cmath>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>
#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/dialog.h>
#include <gtkmm/main.h>

#include "aaf/aaf_ids.h"
#include "aaf_writer.h"
#include "mutator.h"

#include "velmor/backend/audio_backend.h"
#include "velmor/backend/audioengine.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/config/session_configuration.h"
#include "velmor/control/automation_list.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/audiosource.h"
#include "velmor/media/playlist.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/stripable.h"
#include "velmor/mixer/track.h"
#include "velmor/session/location.h"
#include "velmor/session/recent_sessions.h"
#include "velmor/session/session.h"
#include "velmor/session/session_directory.h"
#include "velmor/util/velmor.h"

#include "config/ui_config.h"

#include "config/command_line.h"
#include "app/startup/gtk_velmor_enums.h"
#include "app/ui/velmor_ui.h"
#include "dialogs/session/session_dialog.h"

#include "session_test_env.h"

using namespace SessionTest;
using namespace AAFTest;
using AAF::aafRational_t;

namespace {

// Nothing in these tests assigns ui or root_dir: the environment registered below gets both and
// fills them before the first test runs. They stand above ui_env because objects of one source
// file are initialised in the order they are written, so both exist by the time the environment is
// handed them.
VELMOR_UI* ui = 0;
std::string root_dir;

::testing::Environment* const ui_env = ::testing::AddGlobalTestEnvironment (new ProgramEnvironment ("praxel-aaf", true, ui, root_dir));

VELMOR::AudioEngine*
engine ()
{
	return VELMOR::AudioEngine::instance ();
}

// The names in a folder as a sorted set, so that a test can compare them without regard to the
// order readdir gives. Names with a leading dot are skipped, which drops "." and ".." as well as
// hidden files. A folder that cannot be opened gives an empty set, just like an empty one.
std::set<std::string>
entries (std::string const& dir)
{
	std::set<std::string> out;
	if (DIR* d = opendir (dir.c_str ())) {
		while (struct dirent* e = readdir (d)) {
			if (e->d_name[0] != '.') {
				out.insert (e->d_name);
			}
		}
		closedir (d);
	}
	return out;
}

// The essence keeps its signal as a function of frame and channel, so the same function that fills
// the file later tells expect_audio what to expect. Essences within one composition take different
// seeds, so that audio from the wrong file shows up as a mismatch. Rate and channel count stay at
// their defaults; tests that need others set them on the result.
Essence
mono (std::string const& name, int64_t frames, unsigned seed, Essence::Kind kind = Essence::EmbeddedWave, int bits = 24)
{
	Essence e;
	e.kind = kind;
	e.name = name;
	e.frames = frames;
	e.bits = bits;
	e.sample = test_signal (bits, seed);
	return e;
}

// Items are laid end to end in the order given, so a clip's position is the sum of what stands
// before it: after a filler of 4800 a clip starts at 4800. A transition moves the next item back
// by its length instead. The edit rate stays at its default unless the test sets it.
Track
track (std::string const& name, uint32_t number, std::vector<Item> items)
{
	Track t;
	t.name = name;
	t.number = number;
	t.items = std::move (items);
	return t;
}

// Time in samples and gain value of every point in order, held in a plain vector so that a whole
// envelope can be compared at once.
struct Envelope {
	std::vector<std::pair<VELMOR::samplepos_t, double>> points;
};

// A test builds a Composition, calls import and then looks at the open session through tracks,
// regions, envelope and expect_audio. SetUp provides a fresh folder and a running 48 kHz engine,
// whatever state the test before left the engine in; TearDown closes the session, if one is still
// open.
class AAFImport : public ::testing::Test
{
protected:
	// A fatal failure here, or in start_dummy, keeps googletest from running the test body, so the
	// bodies may use ui and the engine without checking them again.
	void SetUp () override
	{
		ASSERT_TRUE (ui);
		folder_root = new_test_folder (root_dir);
		start_dummy (48000);
	}

	void TearDown () override
	{
		// Goes first, because the AutoAnswer objects live on the test body's stack and are gone by
		// now. A test that ended early at a failed ASSERT may have left the answering switched on
		// with a pointer to one of them.
		stop_auto_answers ();
		if (ui->session ()) {
			ui->unload_session (false, true);
		}
		// Gives the main loop a chance to run what closing the session has queued, before the next
		// test starts.
		run_main_loop (20);
	}

	static void start_dummy (float rate)
	{
		// Restarting is skipped just when all three hold: running, on the dummy backend, at this
		// rate. A stopped engine, another backend or no backend at all, as the last test leaves
		// it, falls through to a full set-up.
		if (engine ()->running () && engine ()->current_backend_name () == "None (Dummy)" && engine ()->sample_rate () == rate) {
			return;
		}
		engine ()->stop ();
		ASSERT_TRUE (engine ()->set_backend ("None (Dummy)", "praxel", ""));
		// Rate and device are set between choosing the backend and starting it, since start runs
		// with the settings the backend has at that moment.
		engine ()->current_backend ()->set_sample_rate (rate);
		engine ()->current_backend ()->set_device_name ("Silence");
		ASSERT_EQ (engine ()->start (), 0);
		ui->attach_to_engine ();
	}

	/* writes the composition as <name>.aaf and imports it into a session
	 * beside it; the import's result */
	int import (Composition const& c, std::string const& name)
	{
		// The name serves twice: "clips" gives the file folder_root/clips.aaf and, after a good
		// import, the session folder folder_root/clips. Two imports in one test therefore need
		// different names, as an existing destination is refused.
		aaf = folder_root + "/" + name + ".aaf";
		std::string error;
		EXPECT_TRUE (write_aaf (c, aaf, &error)) << error;
		return import_file (aaf);
	}

	int import_file (std::string const& file)
	{
		// Both are cleared so that what they hold afterwards comes from this call. The failure
		// tests rely on it when they expect an empty path. The result is 0 for a session made, 1
		// for something that is not an AAF file, and -1 for an import that failed.
		path.clear ();
		snapshot.clear ();
		return ui->new_session_from_aaf (file, folder_root, path, snapshot);
	}

	VELMOR::Session* session () const { return ui->session (); }

	std::vector<std::shared_ptr<VELMOR::AudioTrack>> tracks () const
	{
		std::shared_ptr<VELMOR::RouteList const> routes = session ()->get_routes ();
		std::vector<std::shared_ptr<VELMOR::Route>> sorted (routes->begin (), routes->end ());
		// The route list is copied and sorted, so that t[0], t[1] and so on mean the session's
		// track order and not the order the list happens to have. The cast below then drops routes
		// that are not audio tracks.
		std::sort (sorted.begin (), sorted.end (), VELMOR::Stripable::Sorter ());
		std::vector<std::shared_ptr<VELMOR::AudioTrack>> out;
		for (auto const& r : sorted) {
			if (auto t = std::dynamic_pointer_cast<VELMOR::AudioTrack> (r)) {
				out.push_back (t);
			}
		}
		return out;
	}

	static std::vector<std::shared_ptr<VELMOR::AudioRegion>> regions (std::shared_ptr<VELMOR::AudioTrack> const& t)
	{
		std::vector<std::shared_ptr<VELMOR::AudioRegion>> out;
		for (auto const& r : t->playlist ()->region_list ()) {
			out.push_back (std::dynamic_pointer_cast<VELMOR::AudioRegion> (r));
		}
		// The tests index regions from left to right, so they are sorted by position instead of
		// trusting the playlist's own order. Regions at the same position would come out in no
		// fixed order.
		std::sort (out.begin (), out.end (), [] (auto const& a, auto const& b) { return a->position () < b->position (); });
		return out;
	}

	static Envelope envelope (std::shared_ptr<VELMOR::AudioRegion> const& r)
	{
		Envelope e;
		for (auto const* ev : r->envelope ()->events ()) {
			e.points.push_back ({ ev->when.samples (), ev->value });
		}
		return e;
	}

	/* the region plays, on each channel, the essence's frames from `from` */
	static void expect_audio (std::shared_ptr<VELMOR::AudioRegion> const& r, std::vector<Essence const*> const& channels, int64_t from)
	{
		// Checked before the loop, so that r->source (c) is asked just for channels the region
		// has. An ASSERT in this helper ends the helper, not the calling test.
		ASSERT_EQ (r->n_channels (), channels.size ());
		const VELMOR::samplecnt_t n = r->length ().samples ();
		for (uint32_t c = 0; c < channels.size (); ++c) {
			auto src = std::dynamic_pointer_cast<VELMOR::AudioSource> (r->source (c));
			ASSERT_TRUE (src);
			std::vector<VELMOR::Sample> buf ((size_t) n);
			// Reads from the region's own start in the imported source, while the expected samples
			// count from the caller's offset. The comparison therefore fails both when the audio
			// is wrong and when the region starts at the wrong place in its file.
			ASSERT_EQ (src->read (buf.data (), r->start ().samples (), n), n);
			Essence const& e = *channels[c];
			// An essence with several channels is listed once per channel, and c picks the channel
			// inside it: { &room, &room } compares channels 0 and 1 of one file. A one-channel
			// essence is read at channel 0 wherever it stands in the list, as with the left and
			// right files of a stereo clip.
			const int file_channel = e.channels > 1 ? (int) c : 0;
			// Full scale is 2 to the power bits - 1: 8388608 for 24 bits, so a sample of -4194304
			// is expected as -0.5.
			const double full = std::ldexp (1.0, e.bits - 1);
			for (VELMOR::samplecnt_t i = 0; i < n; ++i) {
				// Exact equality is meant. Dividing by a power of two loses nothing, and a 16 or
				// 24 bit sample fits a float's significand, so audio that was copied without
				// conversion matches bit for bit.
				ASSERT_EQ (buf[(size_t) i], (float) (e.sample (from + i, file_channel) / full)) << "channel " << c << " frame " << i;
			}
		}
	}

	::testing::AssertionResult session_saved () const
	{
		if (!session ()) {
			return ::testing::AssertionFailure () << "no session";
		}
		// Checks three things against one another: the folder the session reports, the path the
		// import handed back, and the folder expected from the parent folder and the snapshot
		// name.
		if (session ()->path () != path || path != folder_root + "/" + snapshot) {
			return ::testing::AssertionFailure () << "the session is in " << session ()->path () << ", the import says " << path;
		}
		if (!exists (path + "/" + snapshot + ".praxel")) {
			return ::testing::AssertionFailure () << "no state file in " << path;
		}
		if (session ()->dirty ()) {
			return ::testing::AssertionFailure () << "the session is not saved";
		}
		return ::testing::AssertionSuccess ();
	}

	/* no media cache is left in the temporary folder */
	static bool caches_gone ()
	{
		for (auto const& e : entries (root_dir + "/tmp")) {
			// The prefix is 10 characters long. A shorter name compares unequal and does no harm,
			// since compare clips the range to the name's end.
			if (e.compare (0, 10, "aaf-cache-") == 0) {
				return false;
			}
		}
		return true;
	}

	std::string folder_root;
	std::string aaf;
	// Filled in by new_session_from_aaf: the session's folder and its snapshot name. Both are
	// expected to stay empty when an import fails.
	std::string path;
	std::string snapshot;
};

} // namespace

TEST_F (AAFImport, ClipsOfEmbeddedAndExternalAudioBecomeRegionsOfTheSameAudio)
{
	Composition c;
	c.essences.push_back (mono ("Vox take", 48000, 1));
	c.essences.push_back (mono ("Gtr L", 30000, 2));
	c.essences.push_back (mono ("Gtr R", 30000, 3));
	Essence room = mono ("Room", 20000, 4, Essence::External);
	// Two channels in one file, against the stereo clip made from two mono files below. With three
	// mono essences and this one the session should hold 3 + 2 = 5 sound files, the number checked
	// near the end.
	room.channels = 2;
	room.external_path = folder_root + "/room.wav";
	// An external essence has its audio outside the AAF file, so the wave file must be on disk
	// before the import. It is written from room.sample, the function the imported audio is
	// compared with later.
	ASSERT_TRUE (write_wave (room.external_path, 2, 24, 48000, room.frames, room.sample));
	c.essences.push_back (room);
	Item stereo = Item::clip (1, 10000, 500);
	// Replaces the single essence given to Item::clip by a pair: channel 0 plays Gtr L and channel
	// 1 Gtr R, both from frame 500.
	stereo.essences = { 1, 2 };
	c.tracks.push_back (track ("Vox", 1, { Item::filler (4800), Item::clip (0, 24000, 1000), Item::clip (0, 6000, 30000) }));
	c.tracks.push_back (track ("Gtr", 2, { Item::filler (100), stereo }));
	c.tracks.push_back (track ("Room", 3, { Item::clip (3, 20000) }));
	// Taken before the import, to show afterwards that the external file still has the same bytes.
	const std::string room_bytes = read_file (room.external_path);

	test_support::Messages messages;
	ASSERT_EQ (import (c, "clips"), 0);
	EXPECT_EQ (snapshot, "clips");
	EXPECT_TRUE (session_saved ());
	EXPECT_TRUE (caches_gone ());

	auto t = tracks ();
	ASSERT_EQ (t.size (), 3u);
	EXPECT_EQ (t[0]->name (), "Vox");
	EXPECT_EQ (t[1]->name (), "Gtr");
	EXPECT_EQ (t[2]->name (), "Room");
	// The inputs follow the clip's channels: one for the mono clip, two for the stereo pair and
	// for the two-channel file. The output has two ports even on the mono track.
	EXPECT_EQ (t[0]->input ()->n_ports ().n_audio (), 1u);
	EXPECT_EQ (t[1]->input ()->n_ports ().n_audio (), 2u);
	EXPECT_EQ (t[2]->input ()->n_ports ().n_audio (), 2u);
	EXPECT_EQ (t[0]->output ()->n_ports ().n_audio (), 2u);

	auto vox = regions (t[0]);
	ASSERT_EQ (vox.size (), 2u);
	EXPECT_EQ (vox[0]->position ().samples (), 4800);
	EXPECT_EQ (vox[0]->start ().samples (), 1000);
	EXPECT_EQ (vox[0]->length ().samples (), 24000);
	EXPECT_EQ (vox[0]->name (), "Vox take");
	EXPECT_EQ (vox[1]->position ().samples (), 4800 + 24000);
	EXPECT_EQ (vox[1]->start ().samples (), 30000);
	EXPECT_EQ (vox[0]->scale_amplitude (), 1.0);
	EXPECT_FALSE (vox[0]->envelope_active ());
	EXPECT_FALSE (vox[0]->muted ());
	expect_audio (vox[0], { &c.essences[0] }, 1000);
	expect_audio (vox[1], { &c.essences[0] }, 30000);
	/* one file played by two clips is imported once */
	EXPECT_EQ (vox[0]->source (0), vox[1]->source (0));

	auto gtr = regions (t[1]);
	ASSERT_EQ (gtr.size (), 1u);
	EXPECT_EQ (gtr[0]->position ().samples (), 100);
	expect_audio (gtr[0], { &c.essences[1], &c.essences[2] }, 500);

	auto rm = regions (t[2]);
	ASSERT_EQ (rm.size (), 1u);
	expect_audio (rm[0], { &room, &room }, 0);
	/* the external file is read, never changed */
	EXPECT_EQ (read_file (room.external_path), room_bytes);

	/* the sound files: one per channel of each file, inside the session */
	EXPECT_EQ (entries (VELMOR::SessionDirectory (path).sound_path ()).size (), 5u);
	EXPECT_EQ (session ()->config.get_native_file_data_format (), VELMOR::FormatInt24);
	// The text after << is evaluated just when the check fails, so front () is not called on an
	// empty list.
	EXPECT_TRUE (messages.error.empty ()) << messages.error.front ();
}

TEST_F (AAFImport, GainsEnvelopesFadesCrossfadesAndMutesFollowTheirClips)
{
	Composition c;
	c.essences.push_back (mono ("G", 200000, 5));
	// Each clip plays its own stretch of the one essence, so a region that took its neighbour's
	// audio would be noticed.
	Item half = Item::clip (0, 10000);
	half.gain.constant = true;
	half.gain.value = { 1, 2 };
	Item ramp = Item::clip (0, 10000, 10000);
	// A point is a time as a share of the clip's length, then a gain, both as fractions. On 10000
	// frames, 1/4 falls at 2500 with gain 1, 1/2 at 5000 with gain 0.25, and 3/4 at 7500 with gain
	// 1.5.
	ramp.gain.points = { { { 1, 4 }, { 1, 1 } }, { { 1, 2 }, { 1, 4 } }, { { 3, 4 }, { 3, 2 } } };
	Item zero_den = Item::clip (0, 10000, 20000);
	zero_den.gain.constant = true;
	zero_den.gain.value = { 3, 0 };
	// Constant gain and points together: the constant goes to the region's amplitude, the points
	// to its envelope. The second point's time, 1/0, counts as 0 and so meets the first point at
	// 0. Its gain of 1 replaces the 0.5 there.
	zero_den.gain.points = { { { 0, 1 }, { 1, 2 } }, { { 1, 0 }, { 1, 1 } } };
	c.tracks.push_back (track ("Gain", 1, { half, Item::filler (1000), ramp, Item::filler (1000), zero_den }));

	Item muted = Item::clip (0, 5000, 50000);
	muted.muted = true;
	// A transition takes its length back from the timeline. The filler ends at 1000, and the
	// transition of 500 pulls the clip's start to 500. The clip ends at 20500, the transition of
	// 300 pulls the filler to 20200, and the muted clip follows at 21200.
	c.tracks.push_back (track ("Fade", 2,
	                           { Item::filler (1000), Item::transition (500, AAF::InterpolationDef::Linear), Item::clip (0, 20000, 60000),
	                             Item::transition (300, AAF::InterpolationDef::Power), Item::filler (1000), muted }));

	Item own = Item::clip (0, 8000, 120000);
	own.own_fade_in = 700;
	// Type 1 is expected as FadeLinear. The crossfade before this clip is of the Power kind and
	// 1000 long, so both shape and length tell which of the two was used.
	own.own_fade_type = 1;
	// The first clip ends at 10000 and the overlap of 2000 puts the second at 8000. That one ends
	// at 16000, and the overlap of 1000 puts the third at 15000, even though that crossfade is
	// then dropped as a fade.
	c.tracks.push_back (track ("XFade", 3,
	                           { Item::clip (0, 10000, 90000), Item::transition (2000, AAF::InterpolationDef::Linear),
	                             Item::clip (0, 8000, 100000), Item::transition (1000, AAF::InterpolationDef::Power), own }));

	test_support::Messages messages;
	ASSERT_EQ (import (c, "shapes"), 0);
	ASSERT_TRUE (session_saved ());
	auto t = tracks ();
	ASSERT_EQ (t.size (), 3u);

	auto g = regions (t[0]);
	ASSERT_EQ (g.size (), 3u);
	EXPECT_EQ (g[0]->scale_amplitude (), 0.5);
	EXPECT_FALSE (g[0]->envelope_active ());
	// Points without a constant gain leave the amplitude at 1, so the envelope alone shapes the
	// level.
	EXPECT_EQ (g[1]->scale_amplitude (), 1.0);
	ASSERT_TRUE (g[1]->envelope_active ());
	/* a point at 0 with the first value, the points at their share of the
	 * length, one at the end with the last value */
	const std::vector<std::pair<VELMOR::samplepos_t, double>> want = { { 0, 1.0 }, { 2500, 1.0 }, { 5000, 0.25 }, { 7500, 1.5 }, { 10000, 1.5 } };
	// Plain equality works on these doubles, because 1, 0.25 and 1.5 have exact binary forms.
	EXPECT_EQ (envelope (g[1]).points, want);
	/* rationals over 0 count as 0: both points fall at the start, where the
	 * later one holds, and the envelope closes with it */
	EXPECT_EQ (g[2]->scale_amplitude (), 0.0);
	const std::vector<std::pair<VELMOR::samplepos_t, double>> zero = { { 0, 1.0 }, { 10000, 1.0 } };
	EXPECT_EQ (envelope (g[2]).points, zero);
	expect_audio (g[1], { &c.essences[0] }, 10000);

	auto f = regions (t[1]);
	ASSERT_EQ (f.size (), 2u);
	EXPECT_EQ (f[0]->position ().samples (), 500);
	EXPECT_EQ (f[0]->fade_in_length (), 500);
	EXPECT_EQ (f[0]->fade_in_shape (), VELMOR::FadeLinear);
	EXPECT_EQ (f[0]->fade_out_length (), 300);
	EXPECT_EQ (f[0]->fade_out_shape (), VELMOR::FadeConstantPower);
	EXPECT_FALSE (f[0]->muted ());
	EXPECT_TRUE (f[1]->muted ());
	EXPECT_EQ (f[1]->position ().samples (), 500 + 20000 - 300 + 1000);

	auto x = regions (t[2]);
	ASSERT_EQ (x.size (), 3u);
	EXPECT_EQ (x[1]->position ().samples (), 8000);
	/* the crossfade is the next clip's fade in */
	EXPECT_EQ (x[1]->fade_in_length (), 2000);
	EXPECT_EQ (x[1]->fade_in_shape (), VELMOR::FadeLinear);
	/* a clip with a fade of its own keeps it, and the crossfade is dropped with a warning */
	EXPECT_EQ (x[2]->position ().samples (), 15000);
	EXPECT_EQ (x[2]->fade_in_length (), 700);
	EXPECT_EQ (x[2]->fade_in_shape (), VELMOR::FadeLinear);
	EXPECT_TRUE (messages.any_warning_contains ("Clip has both fadein and crossfade : crossfade will be ignored."));
}

TEST_F (AAFImport, MarkersRangeAndTimecodeFollowTheCompositionStart)
{
	Composition c;
	c.has_timecode = true;
	/* one hour of 25 fps timecode: everything moves by 172,800,000 samples */
	c.timecode = { 90000, 25, false, { 25, 1 }, 50 };
	c.essences.push_back (mono ("T", 48000, 6));
	c.tracks.push_back (track ("T", 1, { Item::filler (2400), Item::clip (0, 24000) }));
	// A marker is given as start, length, name and the rate its numbers count in. Length 0 becomes
	// a mark; the one below, 24000 long from 96000, becomes a range that ends at 120000.
	c.markers.push_back ({ 48000, 0, "Verse", { 48000, 1 } });
	c.markers.push_back ({ 96000, 24000, "Chorus", { 48000, 1 } });
	ASSERT_EQ (import (c, "offset"), 0);
	ASSERT_TRUE (session_saved ());
	// 90000 frames at 25 per second are 3600 seconds, and 3600 * 48000 = 172800000 samples.
	const VELMOR::samplepos_t offset = 172800000;

	auto r = regions (tracks ().at (0));
	ASSERT_EQ (r.size (), 1u);
	EXPECT_EQ (r[0]->position ().samples (), offset + 2400);
	// The source remembers the shifted place too, not just the region.
	EXPECT_EQ (r[0]->source (0)->natural_position ().samples (), offset + 2400);

	std::vector<VELMOR::Location*> marks, ranges;
	for (VELMOR::Location* l : session ()->locations ()->list ()) {
		// The size checks below expect exactly one of each kind, so the session's own range,
		// fetched separately further down, must not be counted among the imported ranges.
		if (l->is_mark ()) {
			marks.push_back (l);
		} else if (l->is_range_marker ()) {
			ranges.push_back (l);
		}
	}
	ASSERT_EQ (marks.size (), 1u);
	EXPECT_EQ (marks[0]->name (), "Verse");
	EXPECT_EQ (marks[0]->start ().samples (), offset + 48000);
	ASSERT_EQ (ranges.size (), 1u);
	EXPECT_EQ (ranges[0]->name (), "Chorus");
	EXPECT_EQ (ranges[0]->start ().samples (), offset + 96000);
	EXPECT_EQ (ranges[0]->end ().samples (), offset + 120000);

	VELMOR::Location* range = session ()->locations ()->session_range_location ();
	ASSERT_TRUE (range);
	EXPECT_EQ (range->start ().samples (), offset);
	// The range ends with the last clip, 2400 + 24000 = 26400 after the start. The markers lie
	// later, at 48000 and 96000, and do not stretch it.
	EXPECT_EQ (range->end ().samples (), offset + 26400);
	EXPECT_EQ (session ()->config.get_timecode_format (), Timecode::timecode_25);

	/* what was saved is what is loaded */
	const std::string saved = read_file (path + "/" + snapshot + ".praxel");
	EXPECT_NE (saved.find ("Chorus"), std::string::npos);
}

TEST_F (AAFImport, TimecodeRatesSampleSizesTrackNumbersAndAMissingRate)
{
	/* the timecode table: fps, edit rate, drop flag, the format */
	const struct {
		// The whole-number fps alone does not settle the format: 30 appears four times and gives
		// four formats, told apart by whether the rate is 30000/1001 or 30/1 and by the drop flag.
		uint16_t fps;
		aafRational_t rate;
		bool drop;
		Timecode::TimecodeFormat format;
	} timecodes[] = {
		{ 24, { 24000, 1001 }, false, Timecode::timecode_23976 },
		{ 24, { 24, 1 }, false, Timecode::timecode_24 },
		{ 25, { 25000, 1001 }, false, Timecode::timecode_24976 },
		{ 25, { 25, 1 }, false, Timecode::timecode_25 },
		{ 30, { 30000, 1001 }, true, Timecode::timecode_2997drop },
		{ 30, { 30000, 1001 }, false, Timecode::timecode_2997 },
		{ 30, { 30, 1 }, true, Timecode::timecode_30drop },
		{ 30, { 30, 1 }, false, Timecode::timecode_30 },
		{ 60, { 60000, 1001 }, false, Timecode::timecode_5994 },
		{ 60, { 60, 1 }, false, Timecode::timecode_60 },
	};
	int n = 0;
	for (auto const& tc : timecodes) {
		SCOPED_TRACE (testing::Message () << tc.fps << " fps at " << tc.rate.numerator << "/" << tc.rate.denominator);
		Composition c;
		c.has_timecode = true;
		c.timecode = { 0, tc.fps, tc.drop, tc.rate, 10 };
		c.essences.push_back (mono ("tc", 1000, 7));
		c.tracks.push_back (track ("tc", 1, { Item::clip (0, 1000) }));
		// The counter gives every pass a file and session name of its own (tc1, tc2 and so on), as
		// the import refuses a folder that exists.
		ASSERT_EQ (import (c, "tc" + std::to_string (++n)), 0);
		EXPECT_EQ (session ()->config.get_timecode_format (), tc.format);
		ui->unload_session (false, true);
	}

	/* a rate the session does not know: the format stays, and the user hears why */
	{
		test_support::Messages messages;
		Composition c;
		c.has_timecode = true;
		c.timecode = { 0, 48, false, { 48, 1 }, 10 };
		c.essences.push_back (mono ("tc", 1000, 7));
		c.tracks.push_back (track ("tc", 1, { Item::clip (0, 1000) }));
		// An unknown timecode rate is reported but does not end the import: the result is still 0
		// and the session is made.
		ASSERT_EQ (import (c, "tc-odd"), 0);
		EXPECT_EQ (session ()->config.get_timecode_format (), Timecode::timecode_30);
		EXPECT_TRUE (messages.any_error_contains ("Unknown AAF timecode fps : 48 (48/1)."));
		ui->unload_session (false, true);
	}

	/* the sample size sets the session's file format */
	const struct {
		int bits;
		VELMOR::SampleFormat format;
	} sizes[] = { { 16, VELMOR::FormatInt16 }, { 24, VELMOR::FormatInt24 }, { 32, VELMOR::FormatFloat } };
	for (auto const& s : sizes) {
		SCOPED_TRACE (s.bits);
		Composition c;
		c.essences.push_back (mono ("bits", 1000, 8, Essence::EmbeddedPcm, s.bits));
		c.tracks.push_back (track ("bits", 1, { Item::clip (0, 1000) }));
		ASSERT_EQ (import (c, "bits" + std::to_string (s.bits)), 0);
		EXPECT_EQ (session ()->config.get_native_file_data_format (), s.format);
		if (s.bits == 16) {
			expect_audio (regions (tracks ().at (0)).at (0), { &c.essences[0] }, 0);
		}
		ui->unload_session (false, true);
	}

	/* two tracks numbered 1 share the session's first track; the next is the second */
	{
		Composition c;
		c.essences.push_back (mono ("N", 10000, 9));
		c.tracks.push_back (track ("One", 1, { Item::clip (0, 1000) }));
		// The second track's items count from the composition's start, not from the end of the
		// track that shares its number. Its filler of 5000 therefore puts the clip at 5000, and
		// the shared track keeps the name of the first.
		c.tracks.push_back (track ("Also one", 1, { Item::filler (5000), Item::clip (0, 1000, 2000) }));
		c.tracks.push_back (track ("Two", 2, { Item::clip (0, 1000) }));
		ASSERT_EQ (import (c, "numbers"), 0);
		auto t = tracks ();
		ASSERT_EQ (t.size (), 2u);
		EXPECT_EQ (t[0]->name (), "One");
		auto r = regions (t[0]);
		ASSERT_EQ (r.size (), 2u);
		EXPECT_EQ (r[1]->position ().samples (), 5000);
		EXPECT_EQ (r[1]->start ().samples (), 2000);
		EXPECT_EQ (regions (t[1]).size (), 1u);
		ui->unload_session (false, true);
	}

	/* a file that states no rate: its edit units are placed at the session's */
	{
		Composition c;
		Essence e = mono ("norate", 10000, 10, Essence::EmbeddedPcm);
		// With no rate stated there is nothing to convert by, so the filler of 1234 units must
		// come out as exactly 1234 samples and the audio must match unconverted.
		e.state_rate = false;
		c.essences.push_back (e);
		c.tracks.push_back (track ("R", 1, { Item::filler (1234), Item::clip (0, 4000, 10) }));
		ASSERT_EQ (import (c, "norate"), 0);
		auto r = regions (tracks ().at (0));
		ASSERT_EQ (r.size (), 1u);
		EXPECT_EQ (r[0]->position ().samples (), 1234);
		EXPECT_EQ (r[0]->length ().samples (), 4000);
		expect_audio (r[0], { &c.essences[0] }, 10);
	}
}

TEST_F (AAFImport, WithTheEngineAtAnotherRateClipsKeepTheirTimes)
{
	/* a composition at 44.1 kHz into a session at 48 kHz: a clip one second
	 * in starts one second in, its audio converted */
	Composition c;
	// 88200 frames at 44.1 kHz last two seconds, hence about 96000 samples once converted to 48
	// kHz.
	Essence e = mono ("rate", 88200, 19);
	e.rate = 44100;
	c.essences.push_back (e);
	Track t = track ("Rate", 1, { Item::filler (44100), Item::clip (0, 22050, 4410) });
	// The track's edit rate is separate from the essence's sample rate, and the clip's numbers
	// count in the edit rate. So the filler of 44100 is 1 s or 48000 samples, the offset of 4410
	// is 0.1 s or 4800, and the length of 22050 is 0.5 s or 24000.
	t.rate = { 44100, 1 };
	c.tracks.push_back (t);
	c.markers.push_back ({ 88200, 0, "Two seconds", { 44100, 1 } });
	ASSERT_EQ (import (c, "rate"), 0);
	// A running engine decides the session's rate. With the engine stopped, as in the last test,
	// the composition's rate is used instead.
	ASSERT_EQ (session ()->nominal_sample_rate (), 48000);
	auto r = regions (tracks ().at (0));
	ASSERT_EQ (r.size (), 1u);
	EXPECT_EQ (r[0]->position ().samples (), 48000);
	EXPECT_EQ (r[0]->start ().samples (), 4800);
	EXPECT_EQ (r[0]->length ().samples (), 24000);
	// Positions must be exact, but the length of converted audio may differ by a sample or two
	// from the rounding in the conversion, hence the tolerance.
	EXPECT_NEAR ((double) r[0]->source (0)->length ().samples (), 96000.0, 2.0);
	bool marker = false;
	for (VELMOR::Location* l : session ()->locations ()->list ()) {
		if (l->is_mark () && l->name () == "Two seconds") {
			marker = true;
			EXPECT_EQ (l->start ().samples (), 96000);
		}
	}
	EXPECT_TRUE (marker);
}

/* A damaged file can put a clip or a marker a lifetime away (a position in seconds
 * at the edge of what the file format holds): those are left out with a word, the
 * rest of the composition imports, and nothing lands past any sane timeline. */
TEST_F (AAFImport, ClipsAndMarkersAtImpossibleTimesAreLeftOutWithAWord)
{
	Composition c;
	c.essences.push_back (mono ("Near", 48000, 21));
	c.essences.push_back (mono ("Far", 48000, 22));
	c.tracks.push_back (track ("Near", 1, { Item::filler (4800), Item::clip (0, 24000) }));
	// At one edit unit per second the filler lasts 2^40 seconds, about 34,800 years or roughly
	// 5.3e16 samples at 48 kHz. The count still fits 64 bits, so the clip must be turned away for
	// its time and not for an unreadable number.
	Track far = track ("Far", 2, { Item::filler (int64_t (1) << 40), Item::clip (1, 10) });
	far.rate = { 1, 1 };
	c.tracks.push_back (far);
	c.markers.push_back ({ int64_t (1) << 40, 0, "Lost", { 1, 1 } });
	c.markers.push_back ({ 48000, 0, "Kept", { 48000, 1 } });

	test_support::Messages messages;
	ASSERT_EQ (import (c, "impossible"), 0);
	ASSERT_TRUE (session_saved ());
	auto t = tracks ();
	// The far track is still made and merely stays empty, since its one clip is left out.
	ASSERT_EQ (t.size (), 2u);
	auto near = regions (t[0]);
	ASSERT_EQ (near.size (), 1u);
	EXPECT_EQ (near[0]->position ().samples (), 4800);
	EXPECT_TRUE (regions (t[1]).empty ());
	EXPECT_TRUE (messages.any_error_contains ("AAF: Could not create new region for clip"));
	EXPECT_TRUE (messages.any_warning_contains ("AAF: marker 'Lost' lies at an impossible time and is left out."));

	bool kept = false;
	for (VELMOR::Location* l : session ()->locations ()->list ()) {
		EXPECT_NE (l->name (), "Lost");
		// The limit is one week, 29,030,400,000 samples. The cast applies to 48000 and so makes
		// the whole product 64 bits wide; as plain ints it would overflow.
		EXPECT_LT (l->end ().samples (), (VELMOR::samplepos_t) 48000 * 7 * 24 * 3600);
		kept = kept || l->name () == "Kept";
	}
	EXPECT_TRUE (kept);
}

/* From the session dialog with a session open that has unsaved changes:
 * keeping it leaves the AAF file alone (no second question, no session made
 * of the file's name); closing it imports the file. */
TEST_F (AAFImport, TheSessionDialogImportsOnlyOnceTheOpenSessionIsClosed)
{
	Composition first;
	first.essences.push_back (mono ("Kept", 1000, 20));
	first.tracks.push_back (track ("Kept", 1, { Item::clip (0, 1000) }));
	ASSERT_EQ (import (first, "kept"), 0);
	VELMOR::Session* const kept = session ();
	// The extra track is a change made after the import's save, and together with set_dirty it
	// makes the session one that closing has to ask about.
	kept->new_audio_track (1, 2, 0, 1, "Unsaved", VELMOR::PresentationInfo::max_order);
	kept->set_dirty ();

	Composition next;
	next.essences.push_back (mono ("Next", 1000, 21));
	next.tracks.push_back (track ("Next", 1, { Item::clip (0, 1000) }));
	// The file lies in a subfolder, apart from the default parent folder set below. This tells a
	// session made in the default folder, which is where it belongs, from one made beside the AAF
	// file.
	const std::string file = folder_root + "/media/next take.aaf";
	g_mkdir_with_parents ((folder_root + "/media").c_str (), 0755);
	ASSERT_TRUE (write_aaf (next, file));
	VELMOR::Config->set_default_session_parent_dir (folder_root);

	SessionDialog* sd = new SessionDialog (SessionDialog::Open, "", "", "", true);
	sd->show ();
	sd->existing_chooser ().set_filename (file);
	// The file chooser takes up a file name while the main loop runs, not inside set_filename. The
	// response handler reads the chooser, so the test waits until the name is there.
	ASSERT_TRUE (run_main_loop_until ([&] { return sd->existing_chooser ().get_filename () == file; }, 5000));

	// Rejecting the question stands for keeping the open session. The object must stay alive until
	// stop_auto_answers, as the answering works through the pointer and counts its answers in it.
	AutoAnswer keep { "Unsaved Session", Gtk::RESPONSE_REJECT };
	auto_answer (&keep);
	ui->session_dialog_response_handler (Gtk::RESPONSE_ACCEPT, sd);
	stop_auto_answers ();
	EXPECT_EQ (keep.answered, 1);
	// The same Session pointer and the dirty mark show that the old session was neither closed and
	// reopened nor saved on the way.
	EXPECT_EQ (session (), kept);
	EXPECT_TRUE (session ()->dirty ());
	EXPECT_FALSE (exists (folder_root + "/next take"));
	EXPECT_FALSE (exists (folder_root + "/media/next take.aaf.praxel"));
	EXPECT_EQ (entries (folder_root + "/media"), std::set<std::string> { "next take.aaf" });

	AutoAnswer close { "Unsaved Session", Gtk::RESPONSE_ACCEPT };
	auto_answer (&close);
	// The same dialog gets the same response again; just the answer to the question differs, so
	// the outcome depends on that answer alone.
	ui->session_dialog_response_handler (Gtk::RESPONSE_ACCEPT, sd);
	stop_auto_answers ();
	EXPECT_EQ (close.answered, 1);
	ASSERT_TRUE (session ());
	EXPECT_EQ (session ()->path (), folder_root + "/next take");
	EXPECT_TRUE (exists (folder_root + "/next take/next take.praxel"));
	EXPECT_TRUE (run_main_loop_until ([&] { return !sd->get_visible (); }, 5000));
	// The configuration is shared by the whole program and outlives this test's folder, so the
	// parent folder is moved back out of it.
	VELMOR::Config->set_default_session_parent_dir (root_dir + "/home");
}

TEST_F (AAFImport, WhatIsNoAAFFileIsLeftToTheCaller)
{
	write_file (folder_root + "/notes.txt", "not an AAF file");
	// A result of 1 is kept apart from -1: it means the file was not taken for AAF at all, so the
	// caller may try it as something else. The plain text file and the missing file both count as
	// that.
	EXPECT_EQ (import_file (folder_root + "/notes.txt"), 1);
	EXPECT_EQ (import_file (folder_root + "/missing.aaf"), 1);
	/* a folder whose name holds the suffix is no AAF file either */
	g_mkdir_with_parents ((folder_root + "/take.aaf.d").c_str (), 0755);
	EXPECT_EQ (import_file (folder_root + "/take.aaf.d"), 1);
	EXPECT_FALSE (session ());
}

TEST_F (AAFImport, ADestinationThatExistsIsLeftAlone)
{
	Composition c;
	c.essences.push_back (mono ("D", 1000, 11));
	c.tracks.push_back (track ("D", 1, { Item::clip (0, 1000) }));
	g_mkdir_with_parents ((folder_root + "/taken").c_str (), 0755);
	write_file (folder_root + "/taken/keep.txt", "mine");
	test_support::Messages messages;
	EXPECT_EQ (import (c, "taken"), -1);
	EXPECT_TRUE (messages.any_error_contains ("AAF: Destination '" + folder_root + "/taken' already exists."));
	EXPECT_TRUE (path.empty ());
	EXPECT_TRUE (snapshot.empty ());
	EXPECT_EQ (entries (folder_root + "/taken"), std::set<std::string> { "keep.txt" });
	EXPECT_TRUE (caches_gone ());
}

TEST_F (AAFImport, DamagedFilesEndWithAMessageAndNoSessionAndTheOpenSessionStays)
{
	/* a session open before: a damaged file does not close it */
	Composition first;
	first.essences.push_back (mono ("Open", 1000, 12));
	first.tracks.push_back (track ("Open", 1, { Item::clip (0, 1000) }));
	ASSERT_EQ (import (first, "open"), 0);
	// Kept so that each damaged import can be checked to leave this very object open, not a
	// reloaded session of the same name.
	VELMOR::Session* const open = session ();

	Composition c;
	c.essences.push_back (mono ("Dmg", 20000, 13));
	c.essences.push_back (mono ("Loop", 2000, 14));
	// No clip in c plays this essence, so the self-reference comes into play just in the copy
	// further down that adds a clip for it.
	c.essences.back ().loop_back = true;
	c.tracks.push_back (track ("Dmg", 1, { Item::clip (0, 20000) }));
	const std::string good_file = folder_root + "/good.aaf";
	ASSERT_TRUE (write_aaf (c, good_file));
	const std::string good = read_file (good_file);

	std::vector<std::pair<std::string, std::string>> table;
	table.push_back ({ "cut short", good.substr (0, good.size () / 2) });
	{
		std::string b = good;
		/* the directory's chain of sectors leads back to its start */
		auto le32 = [&b] (size_t at) {
			// Each byte goes through uint8_t first. Where char is signed, a byte of 0x80 or more
			// would otherwise spread its sign into the higher bits and spoil the sum.
			return (uint32_t) (uint8_t) b[at] | ((uint32_t) (uint8_t) b[at + 1] << 8) | ((uint32_t) (uint8_t) b[at + 2] << 16) |
			       ((uint32_t) (uint8_t) b[at + 3] << 24);
		};
		const uint32_t dir = le32 (0x30);
		// The list starting at 0x4c has 109 entries of 4 bytes, and 76 + 4 * 109 = 512, the end of
		// the header. The check keeps the next read inside that list.
		ASSERT_LT (dir / 128, 109u);
		const uint32_t fat = le32 (0x4c + 4 * (dir / 128));
		// One table sector of 512 bytes holds 128 entries of 4 bytes, and the + 1 steps over the
		// header block. For dir = 130 the table sector is entry 1 of the list, and the directory's
		// own entry lies 4 * 2 = 8 bytes into it.
		const size_t at = (size_t) (fat + 1) * 512 + 4 * (dir % 128);
		// Writes dir, lowest byte first, into the entry that belongs to dir, so the sector names
		// itself as its successor and a reader without a loop check would go round for ever.
		for (int i = 0; i < 4; ++i) {
			b[at + i] = (char) (dir >> (8 * i));
		}
		table.push_back ({ "a sector chain that loops", b });
	}
	{
		std::string b = good;
		// Sets the three low bytes of a little-endian count, which makes it at least 16,777,215,
		// far more sectors than the file has.
		b[0x2c] = (char) 0xff;
		b[0x2d] = (char) 0xff;
		b[0x2e] = (char) 0xff;
		table.push_back ({ "a huge count of allocation-table sectors", b });
	}
	/* the second essence's master refers to itself */
	{
		Composition loop = c;
		loop.tracks.push_back (track ("Loop", 2, { Item::clip (1, 2000) }));
		ASSERT_TRUE (write_aaf (loop, folder_root + "/loop.aaf"));
		table.push_back ({ "source references that loop", read_file (folder_root + "/loop.aaf") });
	}
	int n = 0;
	for (auto const& t : table) {
		SCOPED_TRACE (t.first);
		const std::string file = folder_root + "/damaged" + std::to_string (++n) + ".aaf";
		write_file (file, t.second);
		// Made anew in every pass, so a message from an earlier damaged file cannot satisfy the
		// checks for this one.
		test_support::Messages messages;
		EXPECT_EQ (import_file (file), -1);
		/* the reader's reason comes with it, in the same message */
		EXPECT_TRUE (messages.any_error_contains ("AAF: Could not load AAF file."));
		EXPECT_TRUE (messages.any_error_contains ("[libaaf] "));
		EXPECT_TRUE (messages.any_error_contains ("Could not read \"" + file + "\": "));
		EXPECT_FALSE (exists (folder_root + "/damaged" + std::to_string (n)));
		EXPECT_EQ (session (), open);
		EXPECT_TRUE (caches_gone ());
	}
	EXPECT_EQ (session ()->path (), folder_root + "/open");
}

TEST_F (AAFImport, MutatedFilesImportOrFailCleanly)
{
	Composition c;
	c.has_timecode = true;
	c.timecode = { 0, 25, false, { 25, 1 }, 10 };
	// Short essences keep the audio small, which leaves more of the changes to fall on the
	// structure around it. The composition still has timecode, two kinds of essence, a transition,
	// gain points and a marker, so the changes can reach the reading of each.
	c.essences.push_back (mono ("M", 300, 15));
	c.essences.push_back (mono ("N", 300, 16, Essence::EmbeddedAifc));
	Item g = Item::clip (0, 200, 5);
	g.gain.points = { { { 0, 1 }, { 1, 1 } }, { { 1, 1 }, { 1, 2 } } };
	c.tracks.push_back (track ("M", 1, { Item::filler (10), Item::transition (5, AAF::InterpolationDef::Linear), g, Item::clip (1, 100) }));
	c.markers.push_back ({ 5, 0, "m", { 48000, 1 } });
	const std::string file = folder_root + "/base.aaf";
	ASSERT_TRUE (write_aaf (c, file));
	const std::string good = read_file (file);
	int made = 0, failed = 0;
	// The seeds are fixed and the trace names the one at work, so a failing file can be made again
	// exactly.
	for (uint32_t seed = 1; seed <= 150; ++seed) {
		SCOPED_TRACE (testing::Message () << "seed " << seed);
		VelmorTest::Mutator m (seed);
		const std::string name = "mut" + std::to_string (seed);
		// Every seed starts from the good bytes, so changes do not pile up. The second argument
		// runs from 1 to 5: seed 4 gives 5, seed 5 gives 1.
		write_file (folder_root + "/" + name + ".aaf", m.bytes (good, 1 + (int) (seed % 5)));
		test_support::Messages messages;
		const int r = import_file (folder_root + "/" + name + ".aaf");
		// A result of 1 is not accepted here: however it was changed, the file must still be
		// treated as AAF and either import or fail.
		ASSERT_TRUE (r == 0 || r == -1) << r;
		if (r == 0) {
			++made;
			EXPECT_TRUE (session_saved ());
			// Closed inside the loop, because the failing branch of a later pass expects no
			// session to be open.
			ui->unload_session (false, true);
		} else {
			++failed;
			EXPECT_FALSE (messages.error.empty ());
			EXPECT_FALSE (exists (folder_root + "/" + name));
			EXPECT_FALSE (session ());
		}
		EXPECT_TRUE (caches_gone ());
	}
	// Both outcomes must turn up at least once; otherwise one branch of the loop would have
	// checked nothing.
	EXPECT_GT (made, 0);
	EXPECT_GT (failed, 0);
}

TEST_F (AAFImport, ATrackTheEngineCannotMakeEndsTheImportAndRemovesTheHalfBuiltSession)
{
	Composition c;
	c.essences.push_back (mono ("Fine", 1000, 17));
	c.tracks.push_back (track ("Fine", 1, { Item::clip (0, 1000) }));
	// The track that fails comes second, so by then the session and the track "Fine" exist and
	// there is something half built to remove.
	c.tracks.push_back (track ("Doomed", 2, { Item::clip (0, 1000) }));
	/* another client holds the port the track's first input would get */
	VELMOR::PortHandle squat =
	        engine ()->current_backend ()->register_port ("Doomed/audio_in 1", VELMOR::DataType::AUDIO, VELMOR::IsInput);
	ASSERT_TRUE (squat);
	test_support::Messages messages;
	const int r = import (c, "doomed");
	// The port is given back before any check, so neither the result nor a failed expectation
	// leaves the name taken for the imports that follow.
	engine ()->current_backend ()->unregister_port (squat);
	EXPECT_EQ (r, -1);
	EXPECT_TRUE (messages.any_error_contains ("AAF: Could not create new audio track."));
	EXPECT_FALSE (session ());
	EXPECT_FALSE (exists (folder_root + "/doomed"));
	EXPECT_TRUE (path.empty ());
	VELMOR::RecentSessions recent;
	VELMOR::read_recent_sessions (recent);
	for (auto const& s : recent) {
		// A session is entered in the recent list by its path, and a removed session must not stay
		// behind there.
		EXPECT_NE (s.second, folder_root + "/doomed");
	}
	EXPECT_TRUE (caches_gone ());
	/* and the program goes on: the next import works */
	c.tracks.pop_back ();
	EXPECT_EQ (import (c, "fine"), 0);
}

TEST_F (AAFImport, WithTheEngineStoppedTheImportRunsOnTheDummyAndThePreviousBackendReturns)
{
	Composition c;
	c.essences.push_back (mono ("Stopped", 8000, 18));
	// Essence and track both get 44100, so the session's rate can be told from the 48000 the
	// engine ran at before.
	c.essences.front ().rate = 44100;
	c.tracks.push_back (track ("S", 1, { Item::clip (0, 8000) }));
	c.tracks.front ().rate = { 44100, 1 };

	std::unique_ptr<JackServer> jack;
	std::string previous = "None (Dummy)";
	// With a JACK server at hand the engine is first moved to JACK, so the import has a different
	// backend to bring back. Without one the dummy stays the previous backend, and the engine
	// being stopped again is still checked.
	if (JackServer::available ()) {
		jack.reset (new JackServer);
		ASSERT_TRUE (jack->start (48000, 256));
		engine ()->stop ();
		ASSERT_TRUE (engine ()->set_backend ("JACK", VELMOR_COMMAND_LINE::backend_client_name, ""));
		previous = "JACK";
	}
	engine ()->stop ();
	// Without this the import would run on the live engine and take its rate, and the rest of the
	// test would check the wrong case.
	ASSERT_FALSE (engine ()->running ());

	ASSERT_EQ (import (c, "stopped"), 0);
	ASSERT_TRUE (session_saved ());
	/* made at the composition's rate, its audio as written */
	EXPECT_EQ (session ()->nominal_sample_rate (), 44100);
	// Session and composition have the same rate, so nothing is converted and the samples can be
	// compared exactly.
	expect_audio (regions (tracks ().at (0)).at (0), { &c.essences[0] }, 0);
	EXPECT_FALSE (engine ()->running ());
	EXPECT_EQ (engine ()->current_backend_name (), previous);
	ui->unload_session (false, true);

	/* and on the way out of a failure: the session cannot be made in a folder under a file */
	write_file (folder_root + "/plain", "a file");
	// Written by hand, since import and import_file put the session under folder_root, and here
	// the parent has to be the plain file. For the same reason path and snapshot are cleared by
	// hand below.
	aaf = folder_root + "/stopped2.aaf";
	ASSERT_TRUE (write_aaf (c, aaf));
	// Failing to make the session brings up a dialog, which has to be answered for the import to
	// return.
	AutoAnswer error { "Could not create session", Gtk::RESPONSE_OK };
	auto_answer (&error);
	path.clear ();
	snapshot.clear ();
	test_support::Messages messages;
	EXPECT_EQ (ui->new_session_from_aaf (aaf, folder_root + "/plain", path, snapshot), -1);
	stop_auto_answers ();
	EXPECT_TRUE (messages.any_error_contains ("AAF: Could not create new session for AAF import ."));
	EXPECT_TRUE (path.empty ());
	EXPECT_FALSE (engine ()->running ());
	EXPECT_EQ (engine ()->current_backend_name (), previous);
	EXPECT_TRUE (caches_gone ());

	/* without any backend before, none after */
	engine ()->drop_backend ();
	ASSERT_EQ (import (c, "nobackend"), 0);
	EXPECT_FALSE (engine ()->running ());
	EXPECT_EQ (engine ()->current_backend_name (), "");
	ui->unload_session (false, true);
	// The server goes last, after the backend was dropped and the session closed, so nothing is
	// using it any more. The engine is left without a backend; start_dummy sets one up again for
	// any test that follows.
	jack.reset ();
}

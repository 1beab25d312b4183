#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <optional>

#include "zelt/xml.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/edit/region_group_retainer.h"
#include "velmor/media/audio_playlist.h"
#include "velmor/media/playlist_factory.h"
#include "velmor/media/audio_playlist_source.h"
#include "velmor/mixer/track.h"
#include "velmor/session/location.h"
#include "velmor/media/audiofilesource.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/region_factory.h"
#include "velmor/session/session.h"
#include "velmor/media/session_playlists.h"
#include "velmor/media/source_factory.h"

#include "media_fixture.h"

using namespace VELMOR;
using namespace Temporal;

namespace {

std::string
xml_of (Playlist const& pl)
{
	XMLTree t;
	t.set_root (&pl.get_state ());
	return t.write_buffer ();
}

class PlaylistTest : public MediaEngineTest
{
protected:
	void SetUp () override
	{
		MediaEngineTest::SetUp ();
		new_session ();
		_signal = MediaTest::test_signal (96000, 48000, 11);
		const std::string path = _dir + "/src.wav";
		ASSERT_TRUE (MediaTest::write_sound_file (path, { _signal }, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
		_src = SourceFactory::createExternal (DataType::AUDIO, *_session, path, 0, Source::Flag (0), true, false);
		_session->add_source (_src);
		_pl = std::dynamic_pointer_cast<AudioPlaylist> (PlaylistFactory::create (DataType::AUDIO, *_session, "pl"));
		_session->playlists ()->add (_pl);
	}

	std::shared_ptr<AudioRegion> region (samplepos_t start, samplecnt_t len, std::string const& name)
	{
		ZELT::PropertyList plist;
		plist.add (Properties::start, timepos_t (start));
		plist.add (Properties::length, timecnt_t (len));
		plist.add (Properties::name, name);
		return std::dynamic_pointer_cast<AudioRegion> (RegionFactory::create (_src, plist, true));
	}

	/* adds three regions: A [0, 10000), B [20000, 30000) from 5000 into the file, C [5000, 13000) over A */
	void fill ()
	{
		_a = region (0, 10000, "A");
		_b = region (5000, 10000, "B");
		_c = region (40000, 8000, "C");
		_pl->add_region (_a, timepos_t (0));
		_pl->add_region (_b, timepos_t (20000));
		_pl->add_region (_c, timepos_t (5000));
	}

	/* one undoable edit, as the editor makes it */
	void edit (std::string const& name, std::function<void ()> op)
	{
		_session->begin_reversible_command (name);
		_pl->clear_changes ();
		_pl->clear_owned_changes ();
		op ();
		_pl->rdiff_and_add_command (_session.get ());
		_session->commit_reversible_command ();
	}

	std::vector<float> _signal;
	std::shared_ptr<Source> _src;
	std::shared_ptr<AudioPlaylist> _pl;
	std::shared_ptr<AudioRegion> _a, _b, _c;
};

} // namespace

/* Every editing operation undoes to the exact state before it and redoes to
 * the exact state after it. */
TEST_F (PlaylistTest, EditsUndoAndRedoToIdenticalState)
{
	fill ();
	struct Op {
		const char* name;
		std::function<void ()> fn;
	};
	const std::vector<Op> ops = {
		{ "split", [&] { _pl->split_region (_a, timepos_t (4000)); } },
		{ "split all", [&] { _pl->split (timepos_t (7000)); } },
		{ "partition", [&] { _pl->partition (timepos_t (2000), timepos_t (25000), false); } },
		{ "partition cut", [&] { _pl->partition (timepos_t (2000), timepos_t (25000), true); } },
		{ "cut", [&] { std::list<TimelineRange> r { TimelineRange (timepos_t (3000), timepos_t (22000), 0) }; EXPECT_TRUE (_pl->cut (r)); } },
		{ "paste", [&] { std::shared_ptr<Playlist> c = _pl->copy (timepos_t (0), timecnt_t (12000)); _pl->paste (c, timepos_t (60000), 2); } },
		{ "duplicate", [&] { timepos_t p (30000); _pl->duplicate (_b, p, 2.5f); } },
		{ "duplicate until", [&] { timepos_t p (30000); _pl->duplicate_until (_b, p, timecnt_t (12000), timepos_t (70000)); } },
		{ "duplicate range", [&] { TimelineRange r (timepos_t (1000), timepos_t (9000), 0); _pl->duplicate_range (r, 1); } },
		{ "shift", [&] { _pl->shift (timepos_t (15000), timecnt_t (3000), false, false); } },
		{ "ripple back", [&] { _pl->ripple (timepos_t (15000), -timecnt_t (4000), std::shared_ptr<Region> ()); } },
		{ "nudge", [&] { _pl->nudge_after (timepos_t (4000), timecnt_t (500), true); } },
		{ "remove gaps", [&] { _pl->remove_gaps (timecnt_t (100), timecnt_t (10), [] (timepos_t, timecnt_t) {}); } },
		{ "fade range", [&] { std::list<TimelineRange> r { TimelineRange (timepos_t (0), timepos_t (3000), 0) }; _pl->fade_range (r); } },
		{ "raise", [&] { _pl->raise_region_to_top (_a); } },
		{ "lower", [&] { _pl->lower_region_to_bottom (_c); } },
		{ "remove", [&] { _pl->remove_region (_b); } },
		{ "trim", [&] { _a->trim_front (timepos_t (1000)); _c->trim_end (timepos_t (9000)); } },
		{ "move", [&] { _b->set_position (timepos_t (33333)); } },
	};
	for (auto const& op : ops) {
		const std::string before = xml_of (*_pl);
		edit (op.name, op.fn);
		const std::string after = xml_of (*_pl);
		EXPECT_NE (before, after) << op.name << " changed nothing";
		_session->undo (1);
		EXPECT_EQ (xml_of (*_pl), before) << "undo of " << op.name;
		_session->redo (1);
		EXPECT_EQ (xml_of (*_pl), after) << "redo of " << op.name;
		_session->undo (1);
		EXPECT_EQ (xml_of (*_pl), before) << "second undo of " << op.name;
	}
}

/* What the operations do to the regions. */
TEST_F (PlaylistTest, OperationsPlaceRegionsWhereExpected)
{
	fill ();
	/* split: two regions meeting at the point, together the original */
	_pl->split_region (_b, timepos_t (24000));
	std::shared_ptr<RegionList> at = _pl->regions_touched (timepos_t (20000), timepos_t (29999));
	ASSERT_EQ (at->size (), 2u);
	EXPECT_EQ (at->front ()->position ().samples (), 20000);
	EXPECT_EQ (at->front ()->length ().samples (), 4000);
	EXPECT_EQ (at->back ()->position ().samples (), 24000);
	EXPECT_EQ (at->back ()->start ().samples (), 9000);
	EXPECT_EQ (at->back ()->length ().samples (), 6000);
	EXPECT_FALSE (_pl->region_is_in (_b));

	/* cut leaves a hole and returns the material relative to the range start */
	std::list<TimelineRange> r { TimelineRange (timepos_t (21000), timepos_t (26000), 0) };
	std::shared_ptr<Playlist> cut = _pl->cut (r);
	ASSERT_TRUE (cut);
	EXPECT_EQ (_pl->count_regions_at (timepos_t (22000)), 0u);
	EXPECT_EQ (_pl->count_regions_at (timepos_t (20500)), 1u);
	EXPECT_EQ (_pl->count_regions_at (timepos_t (26500)), 1u);
	ASSERT_EQ (cut->n_regions (), 2u);
	EXPECT_EQ (cut->get_extent ().first.samples (), 0);
	EXPECT_EQ (cut->get_extent ().second.samples (), 5000);

	/* ripple moves everything after the point */
	const samplepos_t c_before = _c->position ().samples ();
	_pl->ripple (timepos_t (20000), -timecnt_t (1000), std::shared_ptr<Region> ());
	EXPECT_EQ (_c->position ().samples (), c_before);
	EXPECT_EQ (_pl->count_regions_at (timepos_t (19500)), 1u);

	/* later regions are layered above earlier ones; raising moves one on top */
	EXPECT_GT (_c->layer (), _a->layer ());
	_pl->raise_region_to_top (_a);
	EXPECT_GT (_a->layer (), _c->layer ());
	EXPECT_EQ (_pl->top_region_at (timepos_t (6000)), _a);
	EXPECT_TRUE (_pl->region_is_audible_at (_a, timepos_t (6000)));
	EXPECT_FALSE (_pl->region_is_audible_at (_c, timepos_t (6000)));
	EXPECT_TRUE (_pl->region_is_audible_at (_c, timepos_t (11000)));

	/* boundaries and neighbours */
	EXPECT_EQ (_pl->find_next_region_boundary (timepos_t (0), 1).samples (), 5000);
	EXPECT_EQ (_pl->find_next_region (timepos_t (1), Start, 1), _c);
	EXPECT_EQ (_pl->find_next_region_boundary (timepos_t (200000), 1), timepos_t::max (AudioTime));
}

/* Fades over a range: an edge of the range inside a region is where its
 * fade-in ends or its fade-out begins; a region wholly inside the range, or
 * one the range lies inside, keeps its fades. */
TEST_F (PlaylistTest, FadeRangeFadesOnlyAtTheRangesEdges)
{
	struct Case {
		const char* what;
		samplepos_t s, e;
		samplecnt_t fade_in, fade_out; /* of the region [20000, 30000) */
	};
	const Case cases[] = {
		{ "over its start", 18000, 23000, 3000, 64 },
		{ "over its end", 26000, 32000, 64, 4000 },
		{ "from its start", 20000, 21000, 1000, 64 },
		{ "to its end", 29000, 30000, 64, 1000 },
		{ "around it", 19000, 31000, 64, 64 },
		{ "exactly it", 20000, 30000, 64, 64 },
		{ "inside it", 22000, 28000, 64, 64 },
		{ "before it", 0, 20000, 64, 64 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		_pl->clear ();
		std::shared_ptr<AudioRegion> r = region (0, 10000, "R");
		_pl->add_region (r, timepos_t (20000));
		r->set_fade_in_length (64);
		r->set_fade_out_length (64);
		std::list<TimelineRange> ranges { TimelineRange (timepos_t (c.s), timepos_t (c.e), 0) };
		_pl->fade_range (ranges);
		EXPECT_EQ (c.fade_in, r->fade_in_length ());
		EXPECT_EQ (c.fade_out, r->fade_out_length ());
		EXPECT_EQ (20000, r->position_sample ());
		EXPECT_EQ (10000, r->length_samples ());
	}
}

/* Reading mixes layers: an opaque upper region replaces what lies below
 * except in its fades; gain, polarity and mute apply. */
TEST_F (PlaylistTest, ReadingFollowsLayersFadesAndGain)
{
	std::shared_ptr<AudioRegion> low = region (0, 20000, "low");
	std::shared_ptr<AudioRegion> high = region (50000, 4000, "high");
	low->set_fade_in_active (false);
	low->set_fade_out_active (false);
	high->set_fade_in (FadeLinear, 1000);
	high->set_fade_out_active (false);
	_pl->add_region (low, timepos_t (0));
	_pl->add_region (high, timepos_t (10000));
	ASSERT_GT (high->layer (), low->layer ());

	std::vector<Sample> out (20000), mix (20000);
	std::vector<float> gain (20000);
	_pl->read (out.data (), mix.data (), gain.data (), (samplepos_t) 0, 20000, 0);
	for (int i = 0; i < 10000; ++i) {
		ASSERT_EQ (out[i], _signal[i]) << i;
	}
	/* inside the fade: the sum of both, weighted */
	for (int i = 0; i < 1000; i += 97) {
		const float g = (float) i / 1000;
		EXPECT_NEAR (out[10000 + i], _signal[10000 + i] * (1 - g) + _signal[50000 + i] * g, 1e-5) << i;
	}
	for (int i = 1000; i < 4000; ++i) {
		ASSERT_EQ (out[10000 + i], _signal[50000 + i]) << i;
	}
	for (int i = 14000; i < 20000; ++i) {
		ASSERT_EQ (out[i], _signal[i]) << i;
	}
	/* read in pieces (some inside the upper region between its fades, where
	 * nothing below is heard) the same comes out; also when the upper
	 * region lets the lower one through */
	for (bool opaque : { true, false }) {
		high->set_opaque (opaque);
		std::vector<Sample> whole (20000), pieces (20000);
		_pl->read (whole.data (), mix.data (), gain.data (), (samplepos_t) 0, 20000, 0);
		for (samplepos_t p = 0; p < 20000; p += 500) {
			_pl->read (pieces.data () + p, mix.data (), gain.data (), p, 500, 0);
		}
		EXPECT_EQ (pieces, whole) << (opaque ? "opaque" : "transparent");
		if (!opaque) {
			EXPECT_NEAR (whole[12000], _signal[12000] + _signal[52000], 1e-6);
		}
	}
	high->set_opaque (true);

	/* gain and polarity of the lower region; a muted upper region lets it through */
	low->set_scale_amplitude (0.5f);
	low->set_polarity_inverted (true);
	high->set_muted (true);
	_pl->read (out.data (), mix.data (), gain.data (), (samplepos_t) 12000, 100, 0);
	for (int i = 0; i < 100; ++i) {
		EXPECT_FLOAT_EQ (out[i], -0.5f * _signal[12000 + i]);
	}
	/* the default fade of a region: 64 samples rising from silence (linear
	 * here, the user's choice of shape is tested on its own) */
	const FadeShape was = Config->get_default_fade_shape ();
	Config->set_default_fade_shape (FadeLinear);
	std::shared_ptr<AudioRegion> plain = region (0, 1000, "plain");
	Config->set_default_fade_shape (was);
	std::vector<Sample> b (1000);
	plain->read (b.data (), 0, 1000, 0);
	EXPECT_EQ (b[0], 0.f);
	EXPECT_NEAR (b[32], _signal[32] * 0.5f, 1e-6);
	EXPECT_EQ (b[500], _signal[500]);
}

/* Fresh fades (a new region's, a cut part's fresh edge, a reset) take the
 * user's default fade shape; fades already made keep theirs. */
TEST_F (PlaylistTest, FreshFadesTakeTheDefaultFadeShape)
{
	const FadeShape was = Config->get_default_fade_shape ();
	std::shared_ptr<AudioRegion> before = region (0, 1000, "before");
	const FadeShape before_shape = before->fade_in_shape ();
	for (FadeShape shape : { FadeLinear, FadeFast, FadeSlow, FadeConstantPower, FadeSymmetric }) {
		Config->set_default_fade_shape (shape);
		std::shared_ptr<AudioRegion> r = region (0, 10000, "r");
		EXPECT_EQ (r->fade_in_shape (), shape);
		EXPECT_EQ (r->fade_out_shape (), shape);
		EXPECT_TRUE (r->fade_in_is_default ());
		std::vector<Sample> b (10000);
		r->read (b.data (), 0, 10000, 0);
		EXPECT_EQ (b[0], 0.f) << shape;
		EXPECT_NEAR (b[32], _signal[32] * fade_gain (shape, 0.5), 1e-6) << shape;
		EXPECT_NEAR (b[9999 - 16], _signal[9999 - 16] * fade_gain (shape, 17.0 / 64), 1e-6) << shape;
		/* a made fade is no default; a reset gives the chosen shape back */
		r->set_fade_in (FadeLinear == shape ? FadeSlow : FadeLinear, 500);
		EXPECT_FALSE (r->fade_in_is_default ());
		r->set_default_fades ();
		EXPECT_EQ (r->fade_in_shape (), shape);
		EXPECT_EQ (r->fade_in_length (), (samplecnt_t) AudioRegion::default_fade_length);
		/* a part cut from the middle: its fresh edges take the shape too */
		_pl->clear ();
		_pl->add_region (r, timepos_t (0));
		_pl->split (timepos_t (4000));
		std::shared_ptr<AudioRegion> right = std::dynamic_pointer_cast<AudioRegion> (_pl->top_region_at (timepos_t (6000)));
		ASSERT_TRUE (right);
		EXPECT_EQ (right->fade_in_shape (), shape);
		EXPECT_EQ (right->fade_in_length (), (samplecnt_t) AudioRegion::default_fade_length);
	}
	/* what was made before the choice keeps its shape */
	EXPECT_EQ (before->fade_in_shape (), before_shape);
	Config->set_default_fade_shape (was);
}

/* A playlist saved and loaded again holds the same regions. */
TEST_F (PlaylistTest, StateRoundTrip)
{
	fill ();
	_a->set_fade_in (FadeConstantPower, 500);
	_b->set_muted (true);
	_c->set_sync_position (timepos_t (7000));
	const std::string before = xml_of (*_pl);
	XMLNode& node = _pl->get_state ();
	/* regions are found again by id when they exist; else made from the state */
	RegionFactory::remove_regions_of_session (*_session);
	std::shared_ptr<Playlist> again = PlaylistFactory::create (*_session, node);
	delete &node;
	ASSERT_TRUE (again);
	EXPECT_EQ (xml_of (*again), before);
	std::shared_ptr<AudioRegion> c2 = std::dynamic_pointer_cast<AudioRegion> (again->top_region_at (timepos_t (12000)));
	ASSERT_TRUE (c2);
	EXPECT_EQ (c2->sync_position ().samples (), 7000);
}

/* Section operations move the material of every track and the markers, and
 * undo in one step. Each case: where the timeline's samples come from
 * afterwards (-1: silence). */
TEST_F (PlaylistTest, SectionOperationsMoveMaterialAndMarkers)
{
	std::shared_ptr<AudioTrack> t = _session->new_audio_track (1, 2, 0, 1, "sec", PresentationInfo::max_order).front ();
	std::shared_ptr<AudioPlaylist> pl = std::dynamic_pointer_cast<AudioPlaylist> (t->playlist ());
	ASSERT_TRUE (pl);
	std::shared_ptr<AudioRegion> r = region (0, 30000, "R");
	r->set_fade_in_active (false);
	r->set_fade_out_active (false);
	pl->add_region (r, timepos_t (0));
	_session->locations ()->add (new Location (*_session, timepos_t (25000), timepos_t (25000), "mark", Location::IsMark));

	struct Case {
		const char* name;
		samplepos_t start, end, to;
		SectionOperation op;
		/* (timeline from, timeline to, source offset or -1) */
		std::vector<std::tuple<samplepos_t, samplepos_t, samplepos_t>> map;
		samplepos_t mark;
	} const cases[] = {
		{ "delete", 10000, 20000, 0, Delete, { { 0, 10000, 0 }, { 10000, 20000, 20000 }, { 20000, 40000, -1 } }, 15000 },
		{ "insert", 5000, 15000, 5000, Insert, { { 0, 5000, 0 }, { 5000, 15000, -1 }, { 15000, 40000, 5000 } }, 35000 },
		{ "copy", 0, 10000, 20000, CopyPaste, { { 0, 20000, 0 }, { 20000, 30000, 0 }, { 30000, 40000, 20000 } }, 35000 },
		{ "cut", 0, 10000, 20000, CutPaste, { { 0, 10000, 10000 }, { 10000, 20000, 0 }, { 20000, 30000, 20000 }, { 30000, 40000, -1 } }, 25000 },
	};
	for (auto const& c : cases) {
		const std::string before = xml_of (*pl);
		_session->cut_copy_section (timepos_t (c.start), timepos_t (c.end), timepos_t (c.to), c.op);
		std::vector<Sample> got (40000), mix (40000);
		std::vector<float> gain (40000);
		pl->read (got.data (), mix.data (), gain.data (), 0, 40000, 0);
		for (auto const& m : c.map) {
			for (samplepos_t i = std::get<0> (m); i < std::get<1> (m); ++i) {
				const samplepos_t so = std::get<2> (m);
				const float want = so < 0 ? 0.f : _signal[so + (i - std::get<0> (m))];
				ASSERT_EQ (got[i], want) << c.name << " at " << i;
			}
		}
		Location* mark = _session->locations ()->mark_at (timepos_t (c.mark), timecnt_t (1));
		EXPECT_TRUE (mark) << c.name << ": the marker is not at " << c.mark;
		_session->undo (1);
		EXPECT_EQ (xml_of (*pl), before) << "undo of " << c.name;
		EXPECT_TRUE (_session->locations ()->mark_at (timepos_t (25000), timecnt_t (1))) << "undo of " << c.name;
	}
}

/* The marks inside a section go with it: deleted with it, moved with it,
 * and a section's own mark copied with it, so that the sections read as
 * before the edit; the edit and the marks' changes undo in one step. */
TEST_F (PlaylistTest, MarksInsideASectionGoWithIt)
{
	Locations* locs = _session->locations ();
	for (Location* l : locs->list_copy ()) {
		if (l->is_mark ()) {
			locs->remove (l);
		}
	}
	const Location::Flags section = Location::Flags (Location::IsMark | Location::IsSection);
	for (int k = 1; k <= 3; ++k) {
		locs->add (new Location (*_session, timepos_t (k * 10000), timepos_t (k * 10000), "S" + std::to_string (k), section));
	}
	auto marks = [locs] {
		std::vector<std::pair<samplepos_t, std::string>> v;
		for (Location* l : locs->list_copy ()) {
			if (l->is_mark ()) {
				v.push_back (std::make_pair (l->start ().samples (), l->name ()));
			}
		}
		std::sort (v.begin (), v.end ());
		std::string out;
		for (auto const& m : v) {
			out += m.second + "@" + std::to_string (m.first / 1000) + " ";
		}
		return out;
	};
	const std::string before = marks ();
	ASSERT_EQ ("S1@10 S2@20 S3@30 ", before);
	struct Case {
		const char* name;
		samplepos_t start, end, to;
		SectionOperation op;
		const char* after;
	} const cases[] = {
		{ "delete S2", 20000, 30000, 0, Delete, "S1@10 S3@20 " },
		{ "S1 after S3", 10000, 20000, 40000, CutPaste, "S2@10 S3@20 S1@30 " },
		{ "S3 before S1", 30000, 40000, 10000, CutPaste, "S3@10 S1@20 S2@30 " },
		{ "S1 copied after itself", 10000, 20000, 20000, CopyPaste, "S1@10 S1@20 S2@30 S3@40 " },
	};
	for (Case const& c : cases) {
		const uint32_t undo = _session->undo_depth ();
		_session->cut_copy_section (timepos_t (c.start), timepos_t (c.end), timepos_t (c.to), c.op);
		EXPECT_EQ (c.after, marks ()) << c.name;
		EXPECT_EQ (undo + 1, _session->undo_depth ()) << c.name;
		_session->undo (1);
		EXPECT_EQ (before, marks ()) << "undo of " << c.name;
	}
}

/* Reading every channel at once gives what reading them one by one gives:
 * layers, fades, envelope, gain, transparency, and a mono region over a
 * stereo one (heard on both channels). */
TEST_F (PlaylistTest, AllChannelsInOneReadAsEachOnItsOwn)
{
	const std::string path = _dir + "/stereo.wav";
	std::vector<std::vector<float>> data { MediaTest::test_signal (60000, 48000, 31), MediaTest::test_signal (60000, 48000, 32) };
	ASSERT_TRUE (MediaTest::write_sound_file (path, data, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
	Region::SourceList stereo;
	for (int c = 0; c < 2; ++c) {
		stereo.push_back (SourceFactory::createExternal (DataType::AUDIO, *_session, path, c, Source::Flag (0), true, false));
	}
	auto make = [&] (Region::SourceList const& srcs, samplepos_t start, samplecnt_t len, std::string const& name) {
		ZELT::PropertyList plist;
		plist.add (Properties::start, timepos_t (start));
		plist.add (Properties::length, timecnt_t (len));
		plist.add (Properties::name, name);
		return std::dynamic_pointer_cast<AudioRegion> (RegionFactory::create (srcs, plist, true));
	};
	std::shared_ptr<AudioRegion> low = make (stereo, 0, 40000, "low");
	low->set_fade_in (FadeConstantPower, 3000);
	low->envelope ()->clear ();
	low->envelope ()->fast_simple_add (timepos_t (0), 0.2);
	low->envelope ()->fast_simple_add (timepos_t (39999), 1.0);
	low->set_envelope_active (true);
	std::shared_ptr<AudioRegion> high = make (stereo, 10000, 8000, "high");
	high->set_fade_in (FadeSymmetric, 1500);
	high->set_fade_out (FadeSlow, 2000);
	high->set_scale_amplitude (0.7f);
	std::shared_ptr<AudioRegion> mono = make (Region::SourceList { _src }, 1000, 5000, "mono");
	mono->set_opaque (false);
	_pl->add_region (low, timepos_t (100));
	_pl->add_region (high, timepos_t (15000));
	_pl->add_region (mono, timepos_t (20000));
	/* (read in pieces of several sizes: region edges fall anywhere in them) */
	for (samplecnt_t piece : { 48000, 4096, 777 }) {
		std::vector<Sample> both (2 * 48000), one (48000), mix (48000);
		std::vector<float> gain (48000);
		Sample* ptrs[2] = { both.data (), both.data () + 48000 };
		for (samplepos_t pos = 0; pos < 45000; pos += piece) {
			const samplecnt_t n = std::min<samplecnt_t> (piece, 45000 - pos);
			ASSERT_EQ (_pl->read (ptrs, 2, mix.data (), gain.data (), pos, n), n);
			for (uint32_t c = 0; c < 2; ++c) {
				_pl->read (one.data (), mix.data (), gain.data (), pos, n, c);
				for (samplecnt_t i = 0; i < n; ++i) {
					ASSERT_EQ (ptrs[c][i], one[i]) << piece << " " << c << " " << pos + i;
				}
			}
		}
	}
	/* and the channels are the right way round */
	std::vector<Sample> l (100), r (100), mix (100);
	std::vector<float> gain (100);
	Sample* ptrs[2] = { l.data (), r.data () };
	low->set_envelope_active (false);
	_pl->read (ptrs, 2, mix.data (), gain.data (), (samplepos_t) 5100, 100);
	for (int i = 0; i < 100; ++i) {
		ASSERT_EQ (l[i], data[0][5000 + i]) << i;
		ASSERT_EQ (r[i], data[1][5000 + i]) << i;
	}
}

/* A channel the region lacks plays silence, or with "replicate-missing-region-channels"
 * the region's channels over again, in every way a playlist is read. */
TEST_F (PlaylistTest, MissingRegionChannelsAreSilentUnlessReplicated)
{
	const bool was = Config->get_replicate_missing_region_channels ();
	const std::string path = _dir + "/stereo.wav";
	std::vector<std::vector<float>> data { MediaTest::test_signal (20000, 48000, 41), MediaTest::test_signal (20000, 48000, 42) };
	ASSERT_TRUE (MediaTest::write_sound_file (path, data, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
	Region::SourceList stereo;
	for (int c = 0; c < 2; ++c) {
		stereo.push_back (SourceFactory::createExternal (DataType::AUDIO, *_session, path, c, Source::Flag (0), true, false));
	}
	ZELT::PropertyList plist;
	plist.add (Properties::start, timepos_t (0));
	plist.add (Properties::length, timecnt_t (10000));
	plist.add (Properties::name, std::string ("st"));
	std::shared_ptr<AudioRegion> st = std::dynamic_pointer_cast<AudioRegion> (RegionFactory::create (stereo, plist, true));
	std::shared_ptr<AudioRegion> mono = region (0, 10000, "mono");
	/* (one with a gain change, so that the mixing path is read as well as the plain copy) */
	mono->set_scale_amplitude (0.5f);
	_pl->add_region (st, timepos_t (0));
	_pl->add_region (mono, timepos_t (20000));

	const samplecnt_t n = 1000;
	for (bool replicate : { false, true }) {
		Config->set_replicate_missing_region_channels (replicate);
		for (samplepos_t at : { (samplepos_t) 5000, (samplepos_t) 25000 }) {
			/* what the track's channel c should hear from channel src of the region */
			auto expect = [&] (uint32_t c, samplecnt_t i) -> float {
				if (at < 20000) {
					return c < 2 ? data[c][at + i] : (replicate ? data[c % 2][at + i] : 0.f);
				}
				return c < 1 || replicate ? 0.5f * _signal[at - 20000 + i] : 0.f;
			};
			std::vector<Sample> a (n), b (n), c3 (n), mix (n);
			std::vector<float> gain (n);
			Sample* ptrs[3] = { a.data (), b.data (), c3.data () };
			ASSERT_EQ (_pl->read (ptrs, 3, mix.data (), gain.data (), at, n), n);
			for (uint32_t c = 0; c < 3; ++c) {
				std::vector<Sample> one (n, 9.f);
				_pl->read (one.data (), mix.data (), gain.data (), at, n, c);
				for (samplecnt_t i = 0; i < n; i += 37) {
					ASSERT_FLOAT_EQ (ptrs[c][i], expect (c, i)) << replicate << " " << at << " " << c << " " << i;
					ASSERT_FLOAT_EQ (one[i], expect (c, i)) << replicate << " " << at << " " << c << " " << i;
				}
			}
		}
		/* the region read on its own: past its fades the same rule */
		std::vector<Sample> own (n, 9.f);
		mono->read (own.data (), 5000, n, 1);
		EXPECT_FLOAT_EQ (own[10], replicate ? 0.5f * _signal[5010] : 0.f) << replicate;
	}
	Config->set_replicate_missing_region_channels (was);
}

/* A region's gain envelope shapes what it plays, between its points. */
TEST_F (PlaylistTest, GainEnvelopeShapesTheRegion)
{
	std::shared_ptr<AudioRegion> r = region (0, 10000, "env");
	r->set_fade_in_active (false);
	r->set_fade_out_active (false);
	ASSERT_TRUE (r->envelope ());
	r->envelope ()->clear ();
	r->envelope ()->fast_simple_add (timepos_t (0), 0.0);
	r->envelope ()->fast_simple_add (timepos_t (5000), 1.0);
	r->envelope ()->fast_simple_add (timepos_t (9999), 1.0);
	r->set_envelope_active (true);
	std::vector<Sample> b (10000);
	r->read (b.data (), 0, 10000, 0);
	for (int i : { 0, 1250, 2500, 4000 }) {
		EXPECT_NEAR (b[i], _signal[i] * (i / 5000.f), 1e-4) << i;
	}
	for (int i = 5000; i < 10000; i += 250) {
		EXPECT_NEAR (b[i], _signal[i], 1e-6) << i;
	}
	/* switched off, the envelope is not heard */
	r->set_envelope_active (false);
	r->read (b.data (), 0, 10000, 0);
	EXPECT_EQ (b[1000], _signal[1000]);
}

/* Combining regions keeps the sound and is one region; uncombining brings
 * back the regions it was made of. Both undo. */
TEST_F (PlaylistTest, CombineKeepsTheSoundAndUncombineRestores)
{
	fill ();
	auto render = [&] () {
		std::vector<Sample> out (40000), mix (40000);
		std::vector<float> gain (40000);
		_pl->read (out.data (), mix.data (), gain.data (), (samplepos_t) 0, 40000, 0);
		return out;
	};
	const std::vector<Sample> before = render ();
	const std::string before_xml = xml_of (*_pl);
	RegionList sel { _a, _b, _c };
	std::shared_ptr<Region> compound;
	edit ("combine", [&] { compound = _pl->combine (sel); });
	ASSERT_TRUE (compound);
	EXPECT_EQ (_pl->n_regions (), 1u);
	EXPECT_EQ (compound->position ().samples (), 0);
	EXPECT_EQ (compound->length ().samples (), 30000);
	EXPECT_EQ (render (), before);
	const std::string combined_xml = xml_of (*_pl);
	edit ("uncombine", [&] { _pl->uncombine (compound); });
	EXPECT_EQ (_pl->n_regions (), 3u);
	EXPECT_EQ (render (), before);
	_session->undo (1);
	EXPECT_EQ (xml_of (*_pl), combined_xml);
	_session->undo (1);
	EXPECT_EQ (xml_of (*_pl), before_xml);
	EXPECT_EQ (render (), before);
}

/* A combined region of several channels reads its inner playlist once per
 * block for all of them; what each channel gets is what reading the
 * regions channel by channel gives, also after the inside is edited. */
TEST_F (PlaylistTest, CompoundRegionReadsAllChannelsAtOnce)
{
	const std::string path = _dir + "/two.wav";
	std::vector<float> right (_signal.size ());
	for (size_t i = 0; i < right.size (); ++i) {
		right[i] = -0.5f * _signal[(i * 7) % _signal.size ()];
	}
	ASSERT_TRUE (MediaTest::write_sound_file (path, { _signal, right }, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
	Region::SourceList srcs;
	for (uint32_t c = 0; c < 2; ++c) {
		std::shared_ptr<Source> s = SourceFactory::createExternal (DataType::AUDIO, *_session, path, c, Source::Flag (0), true, false);
		ASSERT_TRUE (s);
		_session->add_source (s);
		srcs.push_back (s);
	}
	auto stereo = [&] (samplepos_t start, samplecnt_t len, std::string const& name) {
		ZELT::PropertyList plist;
		plist.add (Properties::start, timepos_t (start));
		plist.add (Properties::length, timecnt_t (len));
		plist.add (Properties::name, name);
		return std::dynamic_pointer_cast<AudioRegion> (RegionFactory::create (srcs, plist, true));
	};
	std::shared_ptr<AudioRegion> a = stereo (0, 10000, "A"), b = stereo (5000, 10000, "B"), c = stereo (40000, 8000, "C");
	ASSERT_TRUE (a && b && c);
	_pl->add_region (a, timepos_t (0));
	_pl->add_region (b, timepos_t (20000));
	_pl->add_region (c, timepos_t (5000));
	b->set_scale_amplitude (0.5f);

	const samplecnt_t total = 32000, block = 1024;
	/* channel by channel, or both at once, in blocks */
	auto by_channel = [&] () {
		std::vector<std::vector<Sample>> out (2, std::vector<Sample> (total));
		std::vector<Sample> mix (block);
		std::vector<float> gain (block);
		for (uint32_t ch = 0; ch < 2; ++ch) {
			for (samplepos_t p = 0; p < total; p += block) {
				_pl->read (out[ch].data () + p, mix.data (), gain.data (), p, std::min (block, total - p), ch);
			}
		}
		return out;
	};
	auto at_once = [&] () {
		std::vector<std::vector<Sample>> out (2, std::vector<Sample> (total));
		std::vector<Sample> mix (block);
		std::vector<float> gain (block);
		for (samplepos_t p = 0; p < total; p += block) {
			Sample* d[2] = { out[0].data () + p, out[1].data () + p };
			_pl->read (d, 2, mix.data (), gain.data (), p, std::min (block, total - p));
		}
		return out;
	};
	const std::vector<std::vector<Sample>> before = by_channel ();
	ASSERT_NE (before[0], before[1]);

	std::shared_ptr<Region> compound;
	edit ("combine", [&] { compound = _pl->combine (RegionList { a, b, c }); });
	ASSERT_TRUE (compound);
	ASSERT_EQ (compound->n_channels (), 2u);
	std::shared_ptr<AudioPlaylistSource> s0 = std::dynamic_pointer_cast<AudioPlaylistSource> (compound->source (0));
	std::shared_ptr<AudioPlaylistSource> s1 = std::dynamic_pointer_cast<AudioPlaylistSource> (compound->source (1));
	ASSERT_TRUE (s0 && s1);
	ASSERT_EQ (s0->playlist (), s1->playlist ());
	EXPECT_EQ (by_channel (), before);
	EXPECT_EQ (at_once (), before);

	/* a block the first channel read before the inside changed is not
	 * handed to the second */
	const std::vector<Sample> first (before[1].begin (), before[1].begin () + block);
	std::vector<Sample> again (block), mix (block);
	std::vector<float> gain (block);
	_pl->read (again.data (), mix.data (), gain.data (), (samplepos_t) 0, block, 0);
	std::shared_ptr<Region> inner_a;
	for (auto const& r : s0->playlist ()->region_list ()) {
		if (r->position_sample () == 0) {
			inner_a = r;
		}
	}
	ASSERT_TRUE (inner_a);
	std::dynamic_pointer_cast<AudioRegion> (inner_a)->set_scale_amplitude (0.25f);
	_pl->read (again.data (), mix.data (), gain.data (), (samplepos_t) 0, block, 1);
	for (samplecnt_t i = 0; i < block; ++i) {
		ASSERT_FLOAT_EQ (again[i], first[i] * 0.25f) << i;
	}
}

/* Regions made by one operation share a group: inside a retention scope, the
 * copies of one group get one new group, other groups another; the explicit
 * bit stays; ungrouped stays ungrouped. Property changes are announced. */
TEST_F (PlaylistTest, RegionGroupsAndPropertyChanges)
{
	/* an operation's retention scope, as an edit holds it */
	std::optional<RegionGroupRetainer> scope;
	auto open_scope = [&scope] () { scope.emplace (); };
	auto close_scope = [&scope] () { scope.reset (); };
	const uint64_t g1 = 1 << 4, g2 = (2 << 4) | 1; /* g2 explicitly set */
	open_scope ();
	const uint64_t a = Region::get_region_operation_group_id (g1, Region::Paste);
	const uint64_t b = Region::get_region_operation_group_id (g1, Region::Paste);
	const uint64_t c = Region::get_region_operation_group_id (g2, Region::Paste);
	const uint64_t d = Region::get_region_operation_group_id (g1, Region::LeftOfSplit);
	EXPECT_EQ (Region::get_region_operation_group_id (0, Region::Paste), 0u);
	close_scope ();
	EXPECT_EQ (a, b);
	EXPECT_NE (a, c);
	EXPECT_NE (a, d);
	EXPECT_NE (a & ~1ull, g1);
	EXPECT_EQ (a & 1, 0u);
	EXPECT_EQ (c & 1, 1u);
	/* the next operation never reuses those groups */
	open_scope ();
	const uint64_t e = Region::get_region_operation_group_id (g1, Region::Paste);
	close_scope ();
	for (uint64_t x : { a, c, d }) {
		EXPECT_NE (e & ~1ull, x & ~1ull);
	}

	/* a change of a property reaches both the region's and the class-wide signal */
	fill ();
	int own = 0, any = 0;
	ZELT::ScopedConnection c1, c2;
	_a->PropertyChanged.connect_same_thread (c1, [&] (ZELT::PropertyChange const& what) { own += what.contains (Properties::muted) ? 1 : 0; });
	Region::RegionsPropertyChanged.connect_same_thread (c2, [&] (std::shared_ptr<Region> r, ZELT::PropertyChange const& what) { any += (r == _a && what.contains (Properties::muted)) ? 1 : 0; });
	_a->set_muted (true);
	_a->set_muted (true); /* no change, no signal */
	EXPECT_EQ (own, 1);
	EXPECT_EQ (any, 1);
}

/* A region's own tempo and meter: announced, copied with it, saved and loaded. */
TEST_F (PlaylistTest, RegionTempoAndMeter)
{
	std::shared_ptr<AudioRegion> r = region (0, 10000, "clip");
	EXPECT_FALSE (r->tempo ());
	EXPECT_FALSE (r->meter ());
	int tempo_changes = 0, meter_changes = 0;
	ZELT::ScopedConnection c;
	r->PropertyChanged.connect_same_thread (c, [&] (ZELT::PropertyChange const& w) {
		tempo_changes += w.contains (Properties::region_tempo);
		meter_changes += w.contains (Properties::region_meter);
	});
	r->set_tempo (Temporal::Tempo (96.5, 4));
	r->set_meter (Temporal::Meter (7, 8));
	EXPECT_EQ (tempo_changes, 1);
	EXPECT_EQ (meter_changes, 1);
	std::shared_ptr<Region> copy = RegionFactory::create (r, false);
	ASSERT_TRUE (copy->tempo () && copy->meter ());
	EXPECT_NEAR (copy->tempo ()->note_types_per_minute (), 96.5, 1e-6);
	XMLNode& node = r->get_state ();
	RegionFactory::remove_regions_of_session (*_session);
	std::shared_ptr<Region> again = RegionFactory::create (*_session, node, false);
	delete &node;
	ASSERT_TRUE (again);
	ASSERT_TRUE (again->tempo () && again->meter ());
	EXPECT_NEAR (again->tempo ()->note_types_per_minute (), 96.5, 1e-6);
	EXPECT_EQ (again->tempo ()->note_type (), 4);
	EXPECT_EQ (again->meter ()->divisions_per_bar (), 7);
	EXPECT_EQ (again->meter ()->note_value (), 8);
}

/* A region added with auto-partition takes the place of what lay under it
 * and nothing more: the material before it plays to its last sample, the
 * new region from its first, and what was under its end plays again after
 * it. A region that ends just before the new one is untouched. */
TEST_F (PlaylistTest, AutoPartitionCutsExactlyUnderTheNewRegion)
{
	std::shared_ptr<AudioRegion> low = region (0, 20000, "low");
	std::shared_ptr<AudioRegion> touching = region (30000, 5000, "touching");
	std::shared_ptr<AudioRegion> high = region (50000, 4000, "high");
	for (auto const& r : { low, touching, high }) {
		r->set_fade_in_active (false);
		r->set_fade_out_active (false);
	}
	_pl->add_region (low, timepos_t (0));
	_pl->add_region (touching, timepos_t (25000));
	_pl->add_region (high, timepos_t (10000), 1, true);
	std::shared_ptr<AudioRegion> late = region (60000, 2000, "late");
	late->set_fade_in_active (false);
	late->set_fade_out_active (false);
	_pl->add_region (late, timepos_t (30000), 1, true);

	/* (position, length) of what is on the playlist */
	std::vector<std::pair<samplepos_t, samplecnt_t>> got;
	for (auto const& r : _pl->region_list ()) {
		got.emplace_back (r->position_sample (), r->length_samples ());
		/* the cut edges' default fades would hide the boundary sample */
		std::shared_ptr<AudioRegion> ar = std::dynamic_pointer_cast<AudioRegion> (r);
		ar->set_fade_in_active (false);
		ar->set_fade_out_active (false);
	}
	std::sort (got.begin (), got.end ());
	const std::vector<std::pair<samplepos_t, samplecnt_t>> want = {
		{ 0, 10000 }, { 10000, 4000 }, { 14000, 6000 }, { 25000, 5000 }, { 30000, 2000 } };
	EXPECT_EQ (got, want);

	std::vector<Sample> out (40), mix (40);
	std::vector<float> gain (40);
	struct Case {
		const char* what;
		samplepos_t at;        /* the first sample of the new material */
		samplepos_t before;    /* the file sample heard just before it */
		samplepos_t after;     /* the file sample heard from it on */
	};
	const Case cases[] = {
		{ "start of the new region", 10000, 9999, 50000 },
		{ "end of the new region", 14000, 53999, 14000 },
		{ "a region that ended just before", 30000, 34999, 60000 },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		_pl->read (out.data (), mix.data (), gain.data (), k.at - 20, 40, 0);
		for (int i = 0; i < 20; ++i) {
			ASSERT_EQ (out[i], _signal[k.before - 19 + i]) << i;
			ASSERT_EQ (out[20 + i], _signal[k.after + i]) << i;
		}
	}
}

/* Layering by its rule: each region one above the highest of the regions
 * under it in the stacking order (added earlier, or raised less) that it
 * overlaps, 0 over nothing. Heaps of regions, many overlapping, some meeting
 * end to start (which is no overlap), raised and lowered, a region of no
 * length among them; and thousands of pieces side by side all on layer 0. */
TEST_F (PlaylistTest, LayersFollowTheStackingRuleOverHeapsOfRegions)
{
	auto expected = [this] () {
		std::vector<std::shared_ptr<Region>> order;
		for (auto const& r : _pl->region_list ()) {
			order.push_back (r);
		}
		std::stable_sort (order.begin (), order.end (), [] (std::shared_ptr<Region> const& a, std::shared_ptr<Region> const& b) {
			if (a->layering_index () != b->layering_index ()) {
				return a->layering_index () < b->layering_index ();
			}
			return a->position () < b->position ();
		});
		std::map<Region const*, layer_t> layers;
		for (size_t i = 0; i < order.size (); ++i) {
			layer_t l = 0;
			const samplepos_t si = order[i]->position ().superclocks (), ei = order[i]->end_position ().superclocks ();
			for (size_t j = 0; j < i; ++j) {
				const samplepos_t sj = order[j]->position ().superclocks (), ej = order[j]->end_position ().superclocks ();
				if (sj < ei && si < ej) {
					l = std::max<layer_t> (l, layers[order[j].get ()] + 1);
				}
			}
			layers[order[i].get ()] = l;
		}
		return layers;
	};
	auto check = [&] (char const* what) {
		SCOPED_TRACE (what);
		const std::map<Region const*, layer_t> want = expected ();
		size_t wrong = 0;
		for (auto const& r : _pl->region_list ()) {
			if (r->layer () != want.at (r.get ())) {
				++wrong;
			}
		}
		EXPECT_EQ (wrong, 0u) << "of " << want.size () << " regions";
	};

	std::mt19937 rng (83);
	std::vector<std::shared_ptr<Region>> added;
	_pl->freeze ();
	for (int i = 0; i < 400; ++i) {
		const samplepos_t len = 100 + (samplepos_t) (rng () % 9000);
		/* starts on a coarse grid, so that many meet end to start */
		const samplepos_t at = (samplepos_t) (rng () % 400) * 100;
		std::shared_ptr<Region> r = region ((samplepos_t) (rng () % 20000), len, "r");
		_pl->add_region (r, timepos_t (at));
		added.push_back (r);
	}
	_pl->thaw ();
	check ("added in one freeze");
	uint32_t top = 0;
	for (auto const& r : _pl->region_list ()) {
		top = std::max (top, r->layer ());
	}
	EXPECT_GT (top, 10u) << "the regions were meant to pile up";

	for (int i = 0; i < 40; ++i) {
		std::shared_ptr<Region> r = added[rng () % added.size ()];
		switch (i % 4) {
		case 0: _pl->raise_region_to_top (r); break;
		case 1: _pl->lower_region_to_bottom (r); break;
		case 2: _pl->raise_region (r); break;
		default: _pl->lower_region (r); break;
		}
	}
	check ("raised and lowered");

	/* one of no length, inside others */
	std::shared_ptr<Region> point = region (0, 1000, "point");
	_pl->add_region (point, timepos_t (15050));
	point->set_length (timecnt_t (0, timepos_t (15050)));
	check ("with a region of no length");

	/* a long take cut into thousands of pieces, laid end to end */
	_pl->clear ();
	_pl->freeze ();
	for (int i = 0; i < 5000; ++i) {
		_pl->add_region (region (0, 10, "piece"), timepos_t ((samplepos_t) i * 10));
	}
	_pl->thaw ();
	size_t above = 0;
	for (auto const& r : _pl->region_list ()) {
		above += r->layer () != 0;
	}
	EXPECT_EQ (above, 0u);
	EXPECT_EQ (_pl->n_regions (), 5000u);
}

/* With the session's region fades off, every region plays at full level to
 * its edges, over what lies below, as read whole or by channel; the
 * regions keep their own fades, which are heard again once the option is
 * back on. Each change tells every audio playlist that its contents
 * changed. */
TEST_F (PlaylistTest, SessionRegionFadesOptionSwitchesEveryRegionsFades)
{
	std::shared_ptr<AudioRegion> low = region (0, 20000, "low");
	std::shared_ptr<AudioRegion> high = region (50000, 4000, "high");
	low->set_fade_in_active (false);
	low->set_fade_out_active (false);
	high->set_fade_in (FadeLinear, 1000);
	high->set_fade_out (FadeLinear, 1000);
	_pl->add_region (low, timepos_t (0));
	_pl->add_region (high, timepos_t (10000));
	int changes = 0;
	ZELT::ScopedConnection c;
	_pl->ContentsChanged.connect_same_thread (c, [&changes] () { ++changes; });

	const bool was = _session->config.get_use_region_fades ();
	ASSERT_TRUE (was);
	for (bool on : { false, true }) {
		SCOPED_TRACE (on);
		const int before = changes;
		_session->config.set_use_region_fades (on);
		EXPECT_EQ (before + 1, changes);
		EXPECT_TRUE (high->fade_in_active ()) << "the region's own setting stays";

		std::vector<Sample> out (20000), mix (20000);
		std::vector<float> gain (20000);
		_pl->read (out.data (), mix.data (), gain.data (), (samplepos_t) 0, 20000, 0);
		for (int i : { 0, 1, 500, 999, 3000, 3500, 3999 }) {
			const samplepos_t o = 10000 + i;
			float expected = _signal[50000 + i];
			if (on && i < 1000) {
				const float g = (float) i / 1000;
				expected = _signal[o] * (1 - g) + _signal[50000 + i] * g;
			} else if (on && i >= 3000) {
				const float g = (float) (4000 - i) / 1000;
				expected = _signal[o] * (1 - g) + _signal[50000 + i] * g;
			}
			EXPECT_NEAR (out[o], expected, 1e-5) << i;
		}
		std::vector<Sample> b (4000);
		high->read (b.data (), 0, 4000, 0);
		EXPECT_NEAR (b[0], on ? 0.f : _signal[50000], 1e-6);
		EXPECT_NEAR (b[500], on ? _signal[50500] * 0.5f : _signal[50500], 1e-6);
		EXPECT_EQ (b[2000], _signal[52000]);
	}
	_session->config.set_use_region_fades (was);
}

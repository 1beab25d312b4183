/* Tempo mapping: while the tempo map is re-shaped, what lies in beat time is
 * held where it sounds and, once the new map is in use, takes the beats
 * that keep it there: regions, what MIDI regions play of their sources
 * (notes, controller data, patch changes), also of a source several regions
 * play, and location markers, locked ones too. One undo step puts it all
 * back. */

#include <algorithm>
#include <map>

#include "temporal/tempo_map.h"

#include "velmor/control/automation_list.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/track.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "media_fixture.h"

using namespace VELMOR;
using namespace Temporal;

namespace {

class TempoMappingTest : public MediaEngineTest
{
protected:
	void SetUp () override
	{
		MediaEngineTest::SetUp ();
		new_session ("mapping");
		TempoMap::WritableSharedPtr map = TempoMap::write_copy ();
		map->set_tempo (Tempo (120, 4), timepos_t (Beats ()));
		TempoMap::update (map);
		MidiTrackList mt = _session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1), true, std::shared_ptr<PluginInfo> (), nullptr, nullptr, 1, "Keys", PresentationInfo::max_order);
		ASSERT_EQ (mt.size (), 1u);
		_track = mt.front ();
		_track->input ()->disconnect (this);
	}

	/* notes on every beat of four, the volume controller stepping on beats
	 * 0, 1.5 and 3, a patch change on beat 2 */
	std::shared_ptr<MidiSource> source (std::string const& name)
	{
		std::shared_ptr<MidiSource> src = _session->create_midi_source_for_session (name);
		EXPECT_TRUE (src);
		std::shared_ptr<MidiModel> m = src->model ();
		if (!m) {
			m.reset (new MidiModel ());
			src->set_model (m);
		}
		auto lm = m->write_lock ();
		for (int b = 0; b < 4; ++b) {
			m->add_note_unlocked (MidiModel::NotePtr (new Noktal::Note<Beats> (0, Beats (b, 0), Beats (0, 960), 60 + b, 100)));
		}
		m->add_patch_change_unlocked (MidiModel::PatchChangePtr (new Noktal::PatchChange<Beats> (Beats (2, 0), 0, 5, 0)));
		std::shared_ptr<Noktal::ControlList> vol = m->control (Noktal::Parameter (MidiCCAutomation, 0, 7), true)->list ();
		vol->fast_simple_add (timepos_t (Beats (0, 0)), 64);
		vol->fast_simple_add (timepos_t (Beats (1, 960)), 100);
		vol->fast_simple_add (timepos_t (Beats (3, 0)), 50);
		return src;
	}

	/* a region over the source's beats `from` to `from` + `length` at `beat` on the track */
	std::shared_ptr<MidiRegion> place (std::shared_ptr<MidiSource> src, int beat, int from = 0, int length = 4)
	{
		ZELT::PropertyList plist;
		plist.add (Properties::name, std::string ("keys"));
		plist.add (Properties::start, timepos_t (Beats (from, 0)));
		plist.add (Properties::length, timecnt_t (Beats (length, 0), timepos_t (Beats (beat, 0))));
		std::shared_ptr<MidiRegion> r = std::dynamic_pointer_cast<MidiRegion> (RegionFactory::create (std::static_pointer_cast<Source> (src), plist, true));
		EXPECT_TRUE (r);
		_track->playlist ()->add_region (r, timepos_t (Beats (beat, 0)));
		return r;
	}

public:
	/* where everything a region plays sounds, in samples, in the model's order */
	struct Heard {
		std::vector<samplepos_t> note_on, note_off, patch, control;
		bool operator== (Heard const& o) const { return note_on == o.note_on && note_off == o.note_off && patch == o.patch && control == o.control; }
	};
protected:
	static Heard heard (std::shared_ptr<MidiRegion> const& r)
	{
		Heard h;
		std::shared_ptr<MidiModel> m = r->model ();
		auto at = [&] (Beats const& b) { return r->source_beats_to_absolute_time (b).samples (); };
		/* what it plays: its part of the source */
		const Beats s0 = r->start ().beats ();
		const Beats s1 = s0 + r->length ().beats ();
		auto inside = [&] (Beats const& b) { return !(b < s0) && b < s1; };
		for (MidiModel::NotePtr const& n : m->notes ()) {
			if (inside (n->time ())) {
				h.note_on.push_back (at (n->time ()));
				h.note_off.push_back (at (n->end_time ()));
			}
		}
		for (MidiModel::PatchChangePtr const& p : m->patch_changes ()) {
			if (inside (p->time ())) {
				h.patch.push_back (at (p->time ()));
			}
		}
		for (Noktal::ControlEvent const* e : m->control (Noktal::Parameter (MidiCCAutomation, 0, 7))->list ()->events ()) {
			if (inside (e->when.beats ())) {
				h.control.push_back (at (e->when.beats ()));
			}
		}
		return h;
	}

	/* the first beat's tempo changed as a mapping drag does it, between
	 * the start and the finish of the bounce, in one undo step */
	void remap (double bpm, bool move_markers)
	{
		DomainBounceInfo info (BeatTime, AudioTime, move_markers);
		_session->begin_reversible_command ("mapping");
		_session->start_domain_bounce (info);
		TempoMap::WritableSharedPtr map = TempoMap::write_copy ();
		map->change_tempo (map->tempo_at (timepos_t (Beats ())), Tempo (bpm, 4));
		TempoMap::update (map);
		_session->finish_domain_bounce (info);
		_session->commit_reversible_command ();
	}

	static samplepos_t sample_of (Beats const& b) { return TempoMap::use ()->sample_at (b); }

	std::shared_ptr<MidiTrack> _track;
};

void
expect_near (TempoMappingTest::Heard const& got, TempoMappingTest::Heard const& want, char const* what)
{
	auto near = [&] (std::vector<samplepos_t> const& g, std::vector<samplepos_t> const& w, char const* kind) {
		ASSERT_EQ (g.size (), w.size ()) << what << " " << kind;
		for (size_t i = 0; i < g.size (); ++i) {
			/* one tick at 90 bpm is about 17 samples: within half a tick */
			EXPECT_NEAR ((double) g[i], (double) w[i], 9.0) << what << " " << kind << " " << i;
		}
	};
	near (got.note_on, want.note_on, "note on");
	near (got.note_off, want.note_off, "note off");
	near (got.patch, want.patch, "patch change");
	near (got.control, want.control, "controller");
}

} // namespace

/* A source of its own, one shared by two regions side by side in it, and
 * one shared by two regions over the same part: every one of them sounds
 * where it did after the tempo has changed; the overlapping pair no longer
 * share their source. Undo puts the beats and the sources back. */
TEST_F (TempoMappingTest, MidiRegionsKeepSoundingWhereTheyWere)
{
	std::shared_ptr<MidiRegion> alone = place (source ("alone"), 4);
	std::shared_ptr<MidiSource> shared = source ("shared");
	/* the first half of a source, and its second half */
	std::shared_ptr<MidiRegion> left = place (shared, 12, 0, 2);
	std::shared_ptr<MidiRegion> right = place (shared, 22, 2, 2);
	std::shared_ptr<MidiSource> dup = source ("dup");
	std::shared_ptr<MidiRegion> first = place (dup, 28);
	std::shared_ptr<MidiRegion> second = place (dup, 36);
	ASSERT_EQ (right->start ().beats (), Beats (2, 0));
	ASSERT_EQ (first->model (), second->model ());

	const std::vector<std::shared_ptr<MidiRegion>> regions = { alone, left, right, first, second };
	std::vector<Heard> before;
	std::vector<samplepos_t> starts;
	for (auto const& r : regions) {
		before.push_back (heard (r));
		starts.push_back (r->position_sample ());
	}
	ASSERT_EQ (left->length ().beats (), Beats (2, 0));
	ASSERT_EQ (before[1].note_on[0], sample_of (Beats (12, 0)));

	const uint32_t depth = _session->undo_depth ();
	remap (90, false);
	EXPECT_EQ (_session->undo_depth (), depth + 1);
	EXPECT_EQ (_session->next_undo (), "mapping");
	ASSERT_EQ (sample_of (Beats (4, 0)), 4 * 48000 * 60 / 90) << "the new map is in use";

	/* the regions in the playlist now: the overlapping second has a copy */
	std::vector<std::shared_ptr<MidiRegion>> now;
	for (std::shared_ptr<Region> const& r : _track->playlist ()->region_list ()) {
		now.push_back (std::dynamic_pointer_cast<MidiRegion> (r));
	}
	ASSERT_EQ (now.size (), 5u);
	std::sort (now.begin (), now.end (), [] (std::shared_ptr<MidiRegion> const& a, std::shared_ptr<MidiRegion> const& b) { return a->position_sample () < b->position_sample (); });
	char const* names[] = { "alone", "left", "right", "first", "second" };
	for (size_t i = 0; i < now.size (); ++i) {
		EXPECT_NEAR ((double) now[i]->position_sample (), (double) starts[i], 1.0) << names[i];
		expect_near (heard (now[i]), before[i], names[i]);
	}
	EXPECT_TRUE (now[1]->model () == now[2]->model ()) << "side by side, the source stays shared";
	EXPECT_TRUE (now[3]->model () != now[4]->model ()) << "overlapping, the later one has its own";
	EXPECT_TRUE (now[3]->model () == dup->model ());
	/* the alone region now stands on other beats: 4 beats at 120 are 3 at 90 */
	EXPECT_EQ (now[0]->position ().beats (), Beats (3, 0));

	_session->undo (1);
	ASSERT_EQ (sample_of (Beats (4, 0)), 4 * 48000 * 60 / 90) << "undo keeps the map (its own step elsewhere)";
	now.clear ();
	for (std::shared_ptr<Region> const& r : _track->playlist ()->region_list ()) {
		now.push_back (std::dynamic_pointer_cast<MidiRegion> (r));
	}
	ASSERT_EQ (now.size (), 5u);
	std::sort (now.begin (), now.end (), [] (std::shared_ptr<MidiRegion> const& a, std::shared_ptr<MidiRegion> const& b) { return a->position_sample () < b->position_sample (); });
	EXPECT_TRUE (now[3]->model () == now[4]->model ()) << "undo shares the source again";
	const int beats[] = { 4, 12, 22, 28, 36 };
	for (size_t i = 0; i < now.size (); ++i) {
		EXPECT_EQ (now[i]->position ().beats (), Beats (beats[i], 0)) << names[i];
	}
	std::shared_ptr<MidiModel> m = now[0]->model ();
	std::vector<Beats> on;
	for (MidiModel::NotePtr const& n : m->notes ()) {
		on.push_back (n->time ());
	}
	EXPECT_EQ (on, (std::vector<Beats> { Beats (0, 0), Beats (1, 0), Beats (2, 0), Beats (3, 0) }));
	std::vector<Beats> cc;
	for (Noktal::ControlEvent const* e : m->control (Noktal::Parameter (MidiCCAutomation, 0, 7))->list ()->events ()) {
		cc.push_back (e->when.beats ());
	}
	EXPECT_EQ (cc, (std::vector<Beats> { Beats (0, 0), Beats (1, 960), Beats (3, 0) }));
}

/* A faster tempo makes regions held in audio time longer in beats, so the
 * first of two regions side by side in one source would reach into the
 * second's part: each still plays only what it played, where it played it,
 * and undo gives both their source and their beats back. */
TEST_F (TempoMappingTest, RegionsSideBySideInASourceKeepTheirOwnUnderAFasterTempo)
{
	std::shared_ptr<MidiSource> shared = source ("shared");
	std::shared_ptr<MidiRegion> left = place (shared, 12, 0, 2);
	std::shared_ptr<MidiRegion> right = place (shared, 22, 2, 2);
	const Heard left_before = heard (left);
	const Heard right_before = heard (right);
	ASSERT_EQ (left_before.note_on.size (), 2u);
	ASSERT_EQ (left_before.patch.size (), 0u);
	ASSERT_EQ (right_before.note_on.size (), 2u);
	ASSERT_EQ (right_before.patch.size (), 1u);
	std::shared_ptr<MidiModel> m = shared->model ();
	/* the source as it was: every note, patch change and controller event */
	auto content = [] (std::shared_ptr<MidiModel> const& mm) {
		std::vector<Beats> all;
		for (MidiModel::NotePtr const& n : mm->notes ()) {
			all.push_back (n->time ());
			all.push_back (n->end_time ());
		}
		for (MidiModel::PatchChangePtr const& p : mm->patch_changes ()) {
			all.push_back (p->time ());
		}
		for (Noktal::ControlEvent const* e : mm->control (Noktal::Parameter (MidiCCAutomation, 0, 7))->list ()->events ()) {
			all.push_back (e->when.beats ());
		}
		return all;
	};
	const std::vector<Beats> source_before = content (m);

	remap (150, false);
	ASSERT_EQ (sample_of (Beats (5, 0)), 5 * 48000 * 60 / 150) << "the new map is in use";
	std::vector<std::shared_ptr<MidiRegion>> now;
	for (std::shared_ptr<Region> const& r : _track->playlist ()->region_list ()) {
		now.push_back (std::dynamic_pointer_cast<MidiRegion> (r));
	}
	ASSERT_EQ (now.size (), 2u);
	std::sort (now.begin (), now.end (), [] (std::shared_ptr<MidiRegion> const& a, std::shared_ptr<MidiRegion> const& b) { return a->position_sample () < b->position_sample (); });
	/* 2 beats at 120 are 2.5 at 150: the left one now plays beats 0 to 2.5 of its source */
	EXPECT_EQ (now[0]->length ().beats (), Beats (2, 960));
	expect_near (heard (now[0]), left_before, "left");
	expect_near (heard (now[1]), right_before, "right");
	EXPECT_TRUE (now[0]->model () != now[1]->model ()) << "their parts overlap now: one has a copy";

	_session->undo (1);
	now.clear ();
	for (std::shared_ptr<Region> const& r : _track->playlist ()->region_list ()) {
		now.push_back (std::dynamic_pointer_cast<MidiRegion> (r));
	}
	ASSERT_EQ (now.size (), 2u);
	std::sort (now.begin (), now.end (), [] (std::shared_ptr<MidiRegion> const& a, std::shared_ptr<MidiRegion> const& b) { return a->position_sample () < b->position_sample (); });
	EXPECT_TRUE (now[0]->model () == m);
	EXPECT_TRUE (now[1]->model () == m) << "undo shares the source again";
	EXPECT_EQ (content (m), source_before);
	const int beats[] = { 12, 22 };
	const int starts[] = { 0, 2 };
	for (size_t i = 0; i < 2; ++i) {
		EXPECT_EQ (now[i]->position ().beats (), Beats (beats[i], 0)) << i;
		EXPECT_EQ (now[i]->start ().beats (), Beats (starts[i], 0)) << i;
		EXPECT_EQ (now[i]->length ().beats (), Beats (2, 0)) << i;
	}
	/* so each plays its own again, on its old beats under the map now in use */
	const Heard left_after = heard (now[0]);
	const Heard right_after = heard (now[1]);
	EXPECT_EQ (left_after.note_on, (std::vector<samplepos_t> { sample_of (Beats (12, 0)), sample_of (Beats (13, 0)) }));
	EXPECT_TRUE (left_after.patch.empty ());
	EXPECT_EQ (right_after.note_on, (std::vector<samplepos_t> { sample_of (Beats (22, 0)), sample_of (Beats (23, 0)) }));
	EXPECT_EQ (right_after.patch, (std::vector<samplepos_t> { sample_of (Beats (22, 0)) }));
}

/* With markers adjusted, beat-time markers keep their samples, locked ones
 * too (and stay locked); without, they keep their beats, except the locked
 * ones, which never move. Audio-time markers are never touched. */
TEST_F (TempoMappingTest, MarkersKeepTheirPlaceAsAskedAndLockedOnesAlways)
{
	struct Case {
		bool move_markers;
		bool locked;
		bool keeps_samples;
	} const cases[] = {
		{ true, false, true },
		{ true, true, true },
		{ false, false, false },
		{ false, true, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (testing::Message () << "move markers " << c.move_markers << ", locked " << c.locked);
		TempoMap::WritableSharedPtr map = TempoMap::write_copy ();
		map->change_tempo (map->tempo_at (timepos_t (Beats ())), Tempo (120, 4));
		TempoMap::update (map);
		Location* beat = new Location (*_session, timepos_t (Beats (6, 0)), timepos_t (Beats (10, 0)), "beats", Location::IsRangeMarker);
		Location* audio = new Location (*_session, timepos_t ((samplepos_t) 96000), timepos_t ((samplepos_t) 96000), "audio", Location::IsMark);
		_session->locations ()->add (beat);
		_session->locations ()->add (audio);
		if (c.locked) {
			beat->lock ();
		}
		const samplepos_t s0 = beat->start_sample ();
		const samplepos_t e0 = beat->end_sample ();
		ASSERT_EQ (s0, 6 * 24000);
		remap (90, c.move_markers);
		if (c.keeps_samples) {
			EXPECT_NEAR ((double) beat->start_sample (), (double) s0, 1.0);
			EXPECT_NEAR ((double) beat->end_sample (), (double) e0, 1.0);
			EXPECT_EQ (beat->start ().beats (), Beats (4, 960)) << "6 beats at 120 are 4.5 at 90";
		} else {
			EXPECT_EQ (beat->start ().beats (), Beats (6, 0));
			EXPECT_EQ (beat->start_sample (), 6 * 32000);
		}
		EXPECT_EQ (beat->locked (), c.locked);
		EXPECT_EQ (audio->start_sample (), 96000);
		_session->locations ()->remove (beat);
		_session->locations ()->remove (audio);
	}
}

/* With "glue-new-markers-to-bars-and-beats" the markers and ranges made
 * from then on are counted in beats, so a tempo change carries them along;
 * the session range, loop and dropout marks, and every marker made while
 * the option is off, stay in audio time and keep their samples. */
TEST_F (TempoMappingTest, NewMarkersGlueToBarsAndBeatsWhenTheSessionSays)
{
	const bool was = _session->config.get_glue_new_markers_to_bars_and_beats ();
	struct Made {
		const char* what;
		Location::Flags flags;
		bool glued; /* with the option on */
	} const kinds[] = {
		{ "mark", Location::IsMark, true },
		{ "range", Location::IsRangeMarker, true },
		{ "cd mark", Location::Flags (Location::IsMark | Location::IsCDMarker), true },
		{ "section", Location::Flags (Location::IsMark | Location::IsSection), true },
		{ "dropout", Location::Flags (Location::IsMark | Location::IsXrun), false },
		{ "loop", Location::IsAutoLoop, false },
	};
	for (bool glue : { false, true }) {
		_session->config.set_glue_new_markers_to_bars_and_beats (glue);
		TempoMap::WritableSharedPtr map = TempoMap::write_copy ();
		map->change_tempo (map->tempo_at (timepos_t (Beats ())), Tempo (120, 4));
		TempoMap::update (map);
		std::vector<Location*> made;
		for (Made const& k : kinds) {
			/* 3 s and 5 s: beats 6 and 10 at 120 bpm */
			Location* l = new Location (*_session, timepos_t ((samplepos_t) 144000), timepos_t ((samplepos_t) 240000), k.what, k.flags);
			_session->locations ()->add (l);
			made.push_back (l);
		}
		remap (90, false);
		for (size_t i = 0; i < made.size (); ++i) {
			SCOPED_TRACE (testing::Message () << kinds[i].what << (glue ? ", glued" : ", not glued"));
			const bool glued = glue && kinds[i].glued;
			EXPECT_EQ (glued ? BeatTime : AudioTime, made[i]->position_time_domain ());
			if (glued) {
				EXPECT_EQ (made[i]->start ().beats (), Beats (6, 0));
				EXPECT_EQ (made[i]->start_sample (), 6 * 32000);
			} else {
				EXPECT_EQ (made[i]->start_sample (), 144000);
			}
			_session->locations ()->remove (made[i]);
		}
	}
	_session->config.set_glue_new_markers_to_bars_and_beats (was);
}

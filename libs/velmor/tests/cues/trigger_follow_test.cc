/* Clip launching beyond a single clip, on the dummy backend: follow actions
 * (which slot plays next and from which sample), follow counts and lengths,
 * legato launches, cue isolation, velocity, MIDI clips placed by the tempo
 * where they play, MIDI recording into a slot, MIDI learn, and slots found
 * by their id. Read back where the clips leave the track. */

#include <atomic>
#include <cmath>
#include <vector>

#include "temporal/tempo_map.h"

#include "noktal/smf.h"

#include "zelt/xml.h"

#include "velmor/backend/port.h"
#include "velmor/cues/midi_trigger.h"
#include "velmor/cues/trigger.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/track.h"
#include "velmor/process/processor.h"

#include "fixture.h"
#include "test_util.h"

using namespace VELMOR;
using Temporal::BBT_Offset;

namespace {

const samplecnt_t bar = 96000; /* 120 per minute, 4/4, 48 kHz */
const samplecnt_t beat = 24000;

/* Keeps what reaches it at its timeline position: audio levels, and the
 * MIDI events with their timeline samples. */
class Tap : public Processor
{
public:
	Tap (Session& s, samplecnt_t capacity)
		: Processor (s, "tap")
		, level ((size_t) capacity, 0.f)
	{
		events.reserve (4096);
		activate ();
	}

	void run (BufferSet& bufs, samplepos_t start, samplepos_t end, double, pframes_t n, bool) override
	{
		if (end <= start) {
			return;
		}
		if (bufs.count ().n_audio () > 0) {
			float const* src = bufs.get_audio (0).data ();
			for (pframes_t k = 0; k < n; ++k) {
				if (start + k < (samplepos_t) level.size ()) {
					level[start + k] = src[k];
				}
			}
		}
		if (bufs.count ().n_midi () > 0) {
			for (auto ev : bufs.get_midi (0)) {
				if (events.size () < events.capacity () && ev.size == 3) {
					events.push_back (Event { start + ev.time, ev.buffer[0], ev.buffer[1], ev.buffer[2] });
				}
			}
		}
		_reached.store (end);
	}

	struct Event {
		samplepos_t at;
		uint8_t status, data1, data2;
	};

	samplepos_t reached () const { return _reached.load (); }
	/* (while the transport stands) */
	void reset () { _reached.store (0); }

	std::vector<float> level;
	std::vector<Event> events;

private:
	std::atomic<samplepos_t> _reached { 0 };
};

} // namespace

class TriggerFollowTest : public EngineTest
{
protected:
	void SetUp () override
	{
		EngineTest::SetUp ();
		Temporal::TempoMap::reset_to_default ();
		new_session ("follow");
	}

	void TearDown () override
	{
		if (_engine && _engine->freewheeling ()) {
			_engine->freewheel (false);
		}
		EngineTest::TearDown ();
	}

	std::shared_ptr<AudioTrack> cue_track (std::string const& name)
	{
		AudioTrackList tl = _session->new_audio_track (1, 1, 0, 1, name, PresentationInfo::max_order, Normal, false, true);
		EXPECT_EQ (tl.size (), 1u);
		return tl.front ();
	}

	std::shared_ptr<Tap> tap (std::shared_ptr<Track> t, samplecnt_t capacity = bar * 6)
	{
		std::shared_ptr<Tap> p (new Tap (*_session, capacity));
		EXPECT_EQ (t->add_processor (p, PreFader), 0);
		return p;
	}

	/* A clip of one level throughout, `len` samples long: the level tells
	 * which slot sounds where. */
	std::string level_clip (std::string const& name, float lvl, samplecnt_t len)
	{
		const std::string path = _dir + "/" + name + ".wav";
		EXPECT_TRUE (VelmorTest::write_wav (path, std::vector<std::vector<float>> (1, std::vector<float> ((size_t) len, lvl)), 48000));
		return path;
	}

	/* Rolls from `from` as fast as the machine goes until `until`, then stops. */
	void roll_through (samplepos_t until, Tap& t, samplepos_t from = 0)
	{
		_session->request_locate (from, false, MustStop);
		ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_sample () == from && !_session->transport_rolling (); }, 3000));
		t.reset ();
		_engine->freewheel (true);
		_session->request_roll ();
		ASSERT_TRUE (VelmorTest::wait_for ([&] () { return t.reached () >= until; }, 20000)) << t.reached ();
		_engine->freewheel (false);
		_session->request_stop ();
		VelmorTest::wait_for ([&] () { return !_session->transport_rolling (); }, 3000);
		run_cycles (4);
	}

	/* which of the level clips sounds at a sample: 0 for silence */
	static int slot_at (Tap const& t, samplepos_t p)
	{
		const float v = t.level[p];
		return (int) lrintf (v * 10.f);
	}
};

/* Slots 0, 1 and 2 hold one-bar clips (levels 0.1, 0.2, 0.3); slot 1 is
 * launched on the first bar. Where it ends (or its count or follow length
 * ends) the follow action runs: which slot sounds next, from which sample. */
TEST_F (TriggerFollowTest, FollowActionsPickTheNextSlotAtTheEndOfTheClip)
{
	using FA = FollowAction;
	struct Case {
		char const* what;
		FA first;
		FA second;
		int probability;
		uint32_t count;
		int32_t follow_beats; /* 0: the clip's length */
		samplepos_t ends;     /* where slot 1 stops sounding */
		int next;             /* the level sounding from there: 0 silence */
	} cases[] = {
		{ "none", FA (FA::None), FA (FA::None), 0, 1, 0, bar, 0 },
		{ "stop", FA (FA::Stop), FA (FA::Again), 0, 1, 0, bar, 0 },
		{ "again", FA (FA::Again), FA (FA::Stop), 0, 1, 0, bar, 2 },
		{ "forward", FA (FA::ForwardTrigger), FA (FA::Stop), 0, 1, 0, bar, 3 },
		{ "reverse", FA (FA::ReverseTrigger), FA (FA::Stop), 0, 1, 0, bar, 1 },
		{ "first", FA (FA::FirstTrigger), FA (FA::Stop), 0, 1, 0, bar, 1 },
		{ "last", FA (FA::LastTrigger), FA (FA::Stop), 0, 1, 0, bar, 3 },
		{ "jump to C", FA::jump_to (2), FA (FA::Stop), 0, 1, 0, bar, 3 },
		{ "jump to an empty slot", FA::jump_to (7), FA (FA::Stop), 0, 1, 0, bar, 0 },
		{ "probability 0 keeps the first", FA (FA::ForwardTrigger), FA (FA::ReverseTrigger), 0, 1, 0, bar, 3 },
		{ "probability 100 takes the second", FA (FA::ForwardTrigger), FA (FA::ReverseTrigger), 100, 1, 0, bar, 1 },
		{ "count 2", FA (FA::ForwardTrigger), FA (FA::Stop), 0, 2, 0, 2 * bar, 3 },
		{ "follow length 2 beats", FA (FA::ForwardTrigger), FA (FA::Stop), 0, 1, 2, 2 * beat, 3 },
		{ "follow length 6 beats loops the clip", FA (FA::ReverseTrigger), FA (FA::Stop), 0, 1, 6, 6 * beat, 1 },
		{ "count 3 of 1 beat", FA (FA::LastTrigger), FA (FA::Stop), 0, 3, 1, 3 * beat, 3 },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		std::shared_ptr<AudioTrack> t = cue_track (c.what);
		std::shared_ptr<Tap> out = tap (t);
		std::shared_ptr<TriggerBox> tb = t->triggerbox ();
		for (uint32_t s = 0; s < 3; ++s) {
			ASSERT_EQ (tb->set_from_path (s, level_clip (std::string ("l") + std::to_string (s), 0.1f * (s + 1), bar)), 0);
		}
		TriggerPtr tr = tb->trigger (1);
		tr->set_follow_action0 (c.first);
		tr->set_follow_action1 (c.second);
		tr->set_follow_action_probability (c.probability);
		tr->set_follow_count (c.count);
		if (c.follow_beats) {
			tr->set_follow_length (BBT_Offset (0, c.follow_beats, 0));
			tr->set_use_follow_length (true);
		}
		/* banged while the transport stands: it starts with the roll, on bar 1 */
		tr->bang ();
		roll_through (c.ends + bar + 10, *out);

		EXPECT_EQ (slot_at (*out, 0), 2);
		EXPECT_EQ (slot_at (*out, c.ends - 1), 2);
		EXPECT_EQ (slot_at (*out, c.ends), c.next);
		EXPECT_EQ (slot_at (*out, c.ends + beat), c.next);
		if (c.next != 2) {
			EXPECT_EQ (tb->trigger (1)->state (), Trigger::Stopped);
		}
		ASSERT_EQ (t->remove_processor (out), 0);
	}
}

/* A follow action leads on through a chain: A -> B -> C (forward), C stops. */
TEST_F (TriggerFollowTest, FollowChainPlaysEachClipOnce)
{
	std::shared_ptr<AudioTrack> t = cue_track ("chain");
	std::shared_ptr<Tap> out = tap (t);
	std::shared_ptr<TriggerBox> tb = t->triggerbox ();
	for (uint32_t s = 0; s < 3; ++s) {
		ASSERT_EQ (tb->set_from_path (s, level_clip (std::string ("c") + std::to_string (s), 0.1f * (s + 1), beat * (s + 1))), 0);
		tb->trigger (s)->set_follow_action0 (FollowAction (s < 2 ? FollowAction::ForwardTrigger : FollowAction::Stop));
	}
	tb->trigger (0)->bang ();
	roll_through (bar * 2, *out);
	EXPECT_EQ (slot_at (*out, beat - 1), 1);
	EXPECT_EQ (slot_at (*out, beat), 2);
	EXPECT_EQ (slot_at (*out, 3 * beat - 1), 2);
	EXPECT_EQ (slot_at (*out, 3 * beat), 3);
	EXPECT_EQ (slot_at (*out, 6 * beat - 1), 3);
	EXPECT_EQ (slot_at (*out, 6 * beat), 0);
}

/* A clip launched while another plays takes over on the quantisation point:
 * from its own start, or, when legato, from where the other had got to. A
 * quantised stop ends it on the next grid point. Read back as a ramp clip's
 * values: the value is the clip position. */
TEST_F (TriggerFollowTest, LaunchLegatoAndStopLandOnGridSamples)
{
	for (bool legato : { false, true }) {
		SCOPED_TRACE (legato ? "legato" : "from its start");
		std::shared_ptr<AudioTrack> t = cue_track (legato ? "legato" : "plain");
		std::shared_ptr<Tap> out = tap (t);
		std::shared_ptr<TriggerBox> tb = t->triggerbox ();
		std::vector<float> ramp ((size_t) (4 * bar));
		for (size_t i = 0; i < ramp.size (); ++i) {
			ramp[i] = (float) (i + 1) / (float) (1 << 20);
		}
		const std::string a = _dir + "/ramp-a.wav";
		ASSERT_TRUE (VelmorTest::write_wav (a, std::vector<std::vector<float>> (1, ramp), 48000, 32));
		std::vector<float> neg (ramp);
		for (auto& v : neg) {
			v = -v;
		}
		const std::string b = _dir + "/ramp-b.wav";
		ASSERT_TRUE (VelmorTest::write_wav (b, std::vector<std::vector<float>> (1, neg), 48000, 32));
		ASSERT_EQ (tb->set_from_path (0, a), 0);
		ASSERT_EQ (tb->set_from_path (1, b), 0);
		tb->trigger (1)->set_legato (legato);
		tb->trigger (1)->set_quantization (BBT_Offset (0, 1, 0));

		tb->trigger (0)->bang ();
		_session->request_locate (0, false, MustStop);
		ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_sample () == 0; }, 3000));
		_session->request_roll ();
		/* past the first bar, launch B: it takes over at the next beat */
		ASSERT_TRUE (VelmorTest::wait_for ([&] () { return out->reached () > bar + 100; }, 8000));
		ASSERT_LT (out->reached (), bar + beat - 4800) << "the test thread was too slow to launch before the beat";
		tb->trigger (1)->bang ();
		ASSERT_TRUE (VelmorTest::wait_for ([&] () { return tb->trigger (1)->state () == Trigger::Running; }, 4000));
		/* and stop B at the next beat after a while */
		ASSERT_TRUE (VelmorTest::wait_for ([&] () { return out->reached () > bar + beat + 100; }, 8000));
		const samplepos_t asked = out->reached ();
		tb->stop_all_quantized ();
		ASSERT_TRUE (VelmorTest::wait_for ([&] () { return tb->trigger (1)->state () == Trigger::Stopped; }, 4000));
		_session->request_stop ();
		VelmorTest::wait_for ([&] () { return !_session->transport_rolling (); }, 3000);

		const samplepos_t take = bar + beat;
		auto pos = [&] (samplepos_t p) { return lrintf (fabsf (out->level[p]) * (1 << 20)) - 1; };
		/* A up to the beat, at its own positions */
		EXPECT_GT (out->level[take - 1], 0.f);
		EXPECT_EQ (pos (take - 1), take - 1);
		/* B from the beat on (A fading out over its first 64 samples) */
		EXPECT_LT (out->level[take + 64], 0.f);
		EXPECT_EQ (pos (take + 64), (legato ? take : 0) + 64);
		EXPECT_EQ (pos (take + 1000), (legato ? take : 0) + 1000);
		/* the quantised stop: B sounds to the beat after the request, then fades within 64 samples */
		const samplepos_t stop_at = (asked / beat + 1) * beat;
		EXPECT_LT (out->level[stop_at - 1], 0.f);
		EXPECT_EQ (pos (stop_at - 1), (legato ? take : 0) + (stop_at - 1 - take));
		EXPECT_EQ (out->level[stop_at + 64], 0.f);
		ASSERT_EQ (t->remove_processor (out), 0);
	}
}

/* A cue launches the slots of its row, except an isolated one; velocity
 * scales a sensitive slot's level. */
TEST_F (TriggerFollowTest, CueIsolationAndVelocity)
{
	std::shared_ptr<AudioTrack> a = cue_track ("a");
	std::shared_ptr<AudioTrack> b = cue_track ("b");
	std::shared_ptr<Tap> ta = tap (a);
	std::shared_ptr<Tap> tb = tap (b);
	ASSERT_EQ (a->triggerbox ()->set_from_path (2, level_clip ("a", 0.5f, bar)), 0);
	ASSERT_EQ (b->triggerbox ()->set_from_path (2, level_clip ("b", 0.5f, bar)), 0);
	b->triggerbox ()->trigger (2)->set_cue_isolated (true);
	_session->trigger_cue_row (2);
	roll_through (beat, *ta);
	EXPECT_FLOAT_EQ (ta->level[100], 0.5f);
	EXPECT_EQ (tb->level[100], 0.f);

	/* a bang at half velocity: full effect halves the level, none keeps it */
	struct Case {
		float effect;
		float expect;
	} cases[] = { { 1.f, 0.25f }, { 0.f, 0.5f }, { 0.5f, 0.375f } };
	for (auto const& c : cases) {
		SCOPED_TRACE (c.effect);
		TriggerPtr tr = b->triggerbox ()->trigger (2);
		tr->set_velocity_effect (c.effect);
		tr->bang (0.5f);
		roll_through (beat, *tb);
		EXPECT_FLOAT_EQ (tb->level[100], c.expect);
		tr->stop_immediately ();
		run_cycles (4);
	}
}

/* The settings of a slot come back with the session; a slot is found by its id. */
TEST_F (TriggerFollowTest, SettingsSurviveStateAndIdFindsTheSlot)
{
	std::shared_ptr<AudioTrack> t = cue_track ("saved");
	TriggerPtr tr = t->triggerbox ()->trigger (5);
	FollowAction jump (FollowAction::JumpTrigger);
	jump.targets.set (1).set (9);
	tr->set_follow_action0 (jump);
	tr->set_follow_action1 (FollowAction (FollowAction::LastTrigger));
	tr->set_follow_action_probability (70);
	tr->set_follow_count (4);
	tr->set_follow_length (BBT_Offset (1, 2, 0));
	tr->set_use_follow_length (true);
	tr->set_legato (true);
	tr->set_cue_isolated (true);
	tr->set_velocity_effect (0.25f);
	tr->set_color (0x336699ff);
	tr->set_midi_binding (0xb0 << 8 | 20);

	XMLNode& node = tr->get_state ();
	std::shared_ptr<AudioTrack> u = cue_track ("loaded");
	TriggerPtr back = u->triggerbox ()->trigger (5);
	ASSERT_EQ (back->set_state (node, 0), 0);
	delete &node;
	EXPECT_EQ (back->follow_action0 (), jump);
	EXPECT_EQ (back->follow_action1 ().type, FollowAction::LastTrigger);
	EXPECT_EQ (back->follow_action_probability (), 70);
	EXPECT_EQ (back->follow_count (), 4u);
	EXPECT_EQ (back->follow_length (), BBT_Offset (1, 2, 0));
	EXPECT_TRUE (back->use_follow_length ());
	EXPECT_TRUE (back->legato ());
	EXPECT_TRUE (back->cue_isolated ());
	EXPECT_FLOAT_EQ (back->velocity_effect (), 0.25f);
	EXPECT_EQ (back->color (), 0x336699ffu);
	EXPECT_EQ (back->midi_binding (), 0xb0 << 8 | 20);
	EXPECT_EQ (back->id (), tr->id ());

	EXPECT_EQ (_session->trigger_by_id (t->triggerbox ()->trigger (3)->id ()), t->triggerbox ()->trigger (3));
	EXPECT_FALSE (_session->trigger_by_id (ZELT::ID ((uint64_t) 1)));

	/* out-of-range settings are held to their ranges */
	tr->set_follow_action_probability (250);
	EXPECT_EQ (tr->follow_action_probability (), 100);
	tr->set_follow_count (0);
	EXPECT_EQ (tr->follow_count (), 1u);
	tr->set_velocity_effect (-3.f);
	EXPECT_EQ (tr->velocity_effect (), 0.f);
	EXPECT_EQ (FollowAction::from_string ("junk").type, FollowAction::None);
	EXPECT_EQ (FollowAction::from_string (jump.to_string ()), jump);
}

class TriggerMidiTest : public TriggerFollowTest
{
protected:
	std::shared_ptr<MidiTrack> midi_track (std::string const& name)
	{
		MidiTrackList mt = _session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1), true, std::shared_ptr<PluginInfo> (), nullptr, nullptr, 1, name, PresentationInfo::max_order, Normal, false, true);
		EXPECT_EQ (mt.size (), 1u);
		return mt.front ();
	}

	/* A MIDI file with a note every beat (notes 60 .. 63), half a beat long,
	 * loaded into a slot. */
	void fill_with_notes (std::shared_ptr<MidiTrack> t, uint32_t slot)
	{
		const std::string path = _dir + "/notes.mid";
		Noktal::SMF smf;
		ASSERT_EQ (smf.create (path, 1, 1920), 0);
		smf.begin_write ();
		for (int i = 0; i < 4; ++i) {
			const uint8_t on[3] = { 0x90, (uint8_t) (60 + i), 100 };
			const uint8_t off[3] = { 0x80, (uint8_t) (60 + i), 0 };
			ASSERT_TRUE (smf.append_event_delta (i == 0 ? 0 : 960, 3, on));
			ASSERT_TRUE (smf.append_event_delta (960, 3, off));
		}
		ASSERT_EQ (smf.end_write (path), 0);
		ASSERT_EQ (t->triggerbox ()->set_from_path (slot, path), 0);
	}
};

TEST_F (TriggerMidiTest, NotesLeaveTheTrackWhereTheTempoPlacesThem)
{
	std::shared_ptr<MidiTrack> t = midi_track ("keys");
	std::shared_ptr<Tap> out = tap (t);
	fill_with_notes (t, 0);
	TriggerPtr tr = t->triggerbox ()->trigger (0);
	/* loaded at 120 per minute; the tempo then halves from bar 2 on, and the
	 * clip, launched there, plays at 60 per minute: a beat is 48000 samples */
	{
		Temporal::TempoMap::WritableSharedPtr tm = Temporal::TempoMap::write_copy ();
		tm->set_tempo (Temporal::Tempo (60, 4), Temporal::BBT_Argument (Temporal::BBT_Time (2, 1, 0)));
		Temporal::TempoMap::update (tm);
	}
	tr->set_velocity_effect (1.f);
	tr->bang (0.5f);
	const samplepos_t start = bar;
	roll_through (start + 4 * 48000 + 100, *out, start);
	std::vector<Tap::Event> ons;
	for (auto const& e : out->events) {
		if ((e.status & 0xf0) == 0x90 && e.data2 > 0) {
			ons.push_back (e);
		}
	}
	ASSERT_EQ (ons.size (), 4u);
	for (int i = 0; i < 4; ++i) {
		EXPECT_EQ (ons[i].at, start + i * 48000) << i;
		EXPECT_EQ (ons[i].data1, 60 + i);
		EXPECT_EQ (ons[i].data2, 50); /* velocity 100 at half velocity, fully sensitive */
	}
}

/* An armed MIDI slot records what the input sends; the clip plays it back. */
TEST_F (TriggerMidiTest, ArmedSlotRecordsTheInput)
{
	std::shared_ptr<MidiTrack> t = midi_track ("rec");
	ASSERT_EQ (t->input ()->midi (0)->connect ("system:midi_capture_1"), 0);
	std::shared_ptr<TriggerBox> tb = t->triggerbox ();
	TriggerPtr tr = tb->trigger (3);
	tr->set_quantization (BBT_Offset (0, 1, 0));
	tr->arm (BBT_Offset (1, 0, 0)); /* one bar */
	EXPECT_TRUE (tr->armed ());
	tb->set_record_enabled (true);
	_session->request_locate (0, false, MustStop);
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_sample () == 0; }, 3000));
	_session->request_roll ();
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_sample () > 2000; }, 3000));
	const uint8_t on[3] = { 0x90, 64, 90 };
	const uint8_t off[3] = { 0x80, 64, 0 };
	_dummy->inject_midi (0, on, 3);
	run_cycles (20);
	_dummy->inject_midi (0, off, 3);
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return !tr->armed (); }, 6000));
	_session->request_stop ();
	VelmorTest::wait_for ([&] () { return !_session->transport_rolling (); }, 3000);
	EXPECT_TRUE (tr->has_data ());
	EXPECT_EQ (tr->data_length (), bar);

	/* saving writes the clip to a MIDI file that loads back */
	XMLNode& node = tr->get_state ();
	std::string path;
	ASSERT_TRUE (node.get_property ("path", path));
	EXPECT_NE (path.find (".mid"), std::string::npos);
	std::shared_ptr<MidiTrack> u = midi_track ("back");
	ASSERT_EQ (u->triggerbox ()->trigger (0)->set_state (node, 0), 0);
	delete &node;
	EXPECT_TRUE (u->triggerbox ()->trigger (0)->has_data ());

	/* and plays the recorded note back */
	std::shared_ptr<Tap> out = tap (t);
	tr->set_quantization (BBT_Offset (-1, 0, 0));
	tr->bang ();
	roll_through (bar, *out);
	int notes = 0;
	for (auto const& e : out->events) {
		notes += (e.status & 0xf0) == 0x90 && e.data1 == 64 && e.data2 == 90;
	}
	EXPECT_EQ (notes, 1);
}

/* While an armed MIDI slot records, what comes in reaches the box's GUI
 * feed before the capture ends, timed from the capture's start, each event
 * once; an audio box has no feed, and what a capture left unread is not
 * handed out with the next one. */
TEST_F (TriggerMidiTest, RecordingSlotFeedsTheGuiAsItRecords)
{
	EXPECT_TRUE (cue_track ("audio")->triggerbox ()->get_gui_feed_buffer ().empty ());
	std::shared_ptr<MidiTrack> t = midi_track ("live");
	ASSERT_EQ (t->input ()->midi (0)->connect ("system:midi_capture_1"), 0);
	std::shared_ptr<TriggerBox> tb = t->triggerbox ();
	TriggerPtr tr = tb->trigger (1);
	tr->set_quantization (BBT_Offset (-1, 0, 0));
	struct Seen {
		int64_t time;
		std::vector<uint8_t> bytes;
	};
	std::vector<Seen> seen;
	auto read_feed = [&] {
		for (auto e : tb->get_gui_feed_buffer ()) {
			seen.push_back (Seen { e.time, std::vector<uint8_t> (e.buffer, e.buffer + e.size) });
		}
		return !seen.empty ();
	};
	auto capture = [&] (uint8_t note) {
		tr->arm ();
		tb->set_record_enabled (true);
		_session->request_locate (0, false, MustStop);
		ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_sample () == 0; }, 3000));
		_session->request_roll ();
		ASSERT_TRUE (VelmorTest::wait_for ([&] () { return tb->record_enabled () == TriggerBox::Recording; }, 3000));
		run_cycles (10);
		const uint8_t on[3] = { 0x90, note, 90 };
		_dummy->inject_midi (0, on, 3);
		run_cycles (2);
	};

	capture (64);
	ASSERT_TRUE (VelmorTest::wait_for (read_feed, 3000));
	EXPECT_EQ (tb->record_enabled (), TriggerBox::Recording) << "read while the slot records";
	ASSERT_EQ (seen.size (), 1u);
	EXPECT_EQ (seen[0].bytes, (std::vector<uint8_t> { 0x90, 64, 90 }));
	/* ten cycles and more after the capture started, within the capture */
	EXPECT_GE (seen[0].time, 10 * (int64_t) _session->get_block_size ());
	EXPECT_LE (seen[0].time, tr->captured_length ());
	read_feed ();
	EXPECT_EQ (seen.size (), 1u) << "each event once";

	/* a note off the GUI never reads, then a capture of its own */
	const uint8_t off[3] = { 0x80, 64, 0 };
	_dummy->inject_midi (0, off, 3);
	run_cycles (4);
	tb->finish_recording ();
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return !tr->armed (); }, 3000));
	_session->request_stop ();
	VelmorTest::wait_for ([&] () { return !_session->transport_rolling (); }, 3000);
	seen.clear ();
	capture (67);
	ASSERT_TRUE (VelmorTest::wait_for (read_feed, 3000));
	ASSERT_EQ (seen.size (), 1u) << "the first capture's note off came along";
	EXPECT_EQ (seen[0].bytes, (std::vector<uint8_t> { 0x90, 67, 90 }));
	tb->finish_recording ();
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return !tr->armed (); }, 3000));
	_session->request_stop ();
	VelmorTest::wait_for ([&] () { return !_session->transport_rolling (); }, 3000);
}

/* A slot learnt to a controller of the cue control input bangs when that
 * controller is sent; clearing every binding stops that. */
TEST_F (TriggerFollowTest, LearntSlotBangsOnItsController)
{
	std::shared_ptr<AudioTrack> t = cue_track ("learn");
	std::shared_ptr<TriggerBox> tb = t->triggerbox ();
	ASSERT_EQ (tb->set_from_path (4, level_clip ("cc", 0.5f, bar * 8)), 0);
	tb->trigger (4)->set_quantization (BBT_Offset (-1, 0, 0));
	std::shared_ptr<MidiPort> port = TriggerBox::cue_control_port ();
	ASSERT_TRUE (port);
	ASSERT_EQ (port->connect ("system:midi_capture_1"), 0);

	tb->begin_midi_learn (4);
	EXPECT_EQ (TriggerBox::learning (), tb->trigger (4).get ());
	const uint8_t cc[3] = { 0xb2, 21, 127 };
	_dummy->inject_midi (0, cc, 3);
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return TriggerBox::learning () == nullptr; }, 3000));
	EXPECT_EQ (tb->trigger (4)->midi_binding (), 0xb2 << 8 | 21);
	EXPECT_EQ (tb->trigger (4)->state (), Trigger::Stopped); /* learning does not bang */

	_session->request_roll ();
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_rolling (); }, 3000));
	const uint8_t other[3] = { 0xb2, 22, 127 };
	_dummy->inject_midi (0, other, 3);
	run_cycles (10);
	EXPECT_EQ (tb->trigger (4)->state (), Trigger::Stopped);
	_dummy->inject_midi (0, cc, 3);
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return tb->trigger (4)->state () == Trigger::Running; }, 3000));
	tb->trigger (4)->stop_immediately ();
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return tb->trigger (4)->state () == Trigger::Stopped; }, 3000));

	TriggerBox::clear_custom_midi_bindings ();
	EXPECT_FALSE (tb->trigger (4)->midi_bound ());
	_dummy->inject_midi (0, cc, 3);
	run_cycles (10);
	EXPECT_EQ (tb->trigger (4)->state (), Trigger::Stopped);
	_session->request_stop ();
}

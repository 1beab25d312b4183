/* Clip launching on the dummy backend: slots play their clips on the track
 * at the quantisation point, stop quantised or at once, cue rows launch every
 * cue track, cue recording captures the input, and slots come back with the
 * session. */

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

#include "temporal/tempo_map.h"
#include "zelt/file_utils.h"
#include "zelt/transmitter.h"

#include "noktal/smf.h"

#include "velmor/mixer/track.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/media/playlist.h"
#include "velmor/media/import_status.h"
#include "velmor/media/region_factory.h"
#include "velmor/process/processor.h"
#include "velmor/cues/trigger.h"
#include "velmor/cues/midi_trigger.h"

#include "fixture.h"
#include "test_util.h"

using namespace VELMOR;
using VelmorTest::write_wav;

namespace {

/* A clip that is never zero, so that its first and last samples show. */
std::vector<float>
clip_signal (size_t n, float offset = 0.25f)
{
	std::vector<float> v (n);
	for (size_t i = 0; i < n; ++i) {
		v[i] = offset + 0.1f * (float) sin (2 * M_PI * 440.0 * i / 48000.0);
	}
	return v;
}

/* Writes what reaches it (before the fader) at its timeline position. */
class Tap : public Processor
{
public:
	Tap (Session& s, samplecnt_t capacity)
		: Processor (s, "tap")
		, data (2, std::vector<float> ((size_t) capacity, 0.f))
	{
		activate ();
	}

	void run (BufferSet& bufs, samplepos_t start, samplepos_t end, double, pframes_t n, bool) override
	{
		Trigger* w = _watched.load ();
		if (w && w->state () == Trigger::Running && !_saw_running) {
			_playing_while_running = w->box ().currently_playing ();
			_saw_running = true;
		}
		if (end <= start) {
			return;
		}
		for (uint32_t c = 0; c < 2 && c < bufs.count ().n_audio (); ++c) {
			float const* src = bufs.get_audio (c).data ();
			for (pframes_t k = 0; k < n; ++k) {
				const samplepos_t p = start + k;
				if (p >= 0 && p < (samplepos_t) data[c].size ()) {
					data[c][p] = src[k];
				}
			}
		}
	}

	/* first and last index (in [from, to)) of channel c that is not silent; -1 without */
	std::pair<samplepos_t, samplepos_t> extent (uint32_t c, samplepos_t from, samplepos_t to) const
	{
		samplepos_t first = -1, last = -1;
		for (samplepos_t i = from; i < to && i < (samplepos_t) data[c].size (); ++i) {
			if (data[c][i] != 0.f) {
				if (first < 0) first = i;
				last = i;
			}
		}
		return { first, last };
	}

	/* Looks at a slot's state in every cycle it runs (after the box, in the
	 * process thread): a clip shorter than a starved test thread's pause
	 * between two looks still shows that it played. */
	void watch (TriggerPtr t)
	{
		_saw_running = false;
		_playing_while_running = -2;
		_watched = t.get ();
	}
	bool saw_running () const { return _saw_running; }
	/* the box's playing slot in the first cycle the watched slot ran */
	int32_t playing_while_running () const { return _playing_while_running; }

	std::vector<std::vector<float>> data;

private:
	std::atomic<Trigger*> _watched { nullptr };
	std::atomic<int32_t> _playing_while_running { -2 };
	std::atomic<bool> _saw_running { false };
};

} // namespace

class TriggerBoxTest : public EngineTest
{
protected:
	void SetUp () override
	{
		EngineTest::SetUp ();
		Temporal::TempoMap::reset_to_default (); /* 120 per minute, 4/4: a bar is 96000 samples */
		new_session ("cues");
	}

	std::shared_ptr<AudioTrack> cue_track (std::string const& name, bool cue_visible = true)
	{
		AudioTrackList tl = _session->new_audio_track (2, 2, 0, 1, name, PresentationInfo::max_order, Normal, false, cue_visible);
		EXPECT_EQ (tl.size (), 1u);
		return tl.front ();
	}

	std::shared_ptr<Tap> tap (std::shared_ptr<Track> t, samplecnt_t capacity = 48000 * 6)
	{
		std::shared_ptr<Tap> p (new Tap (*_session, capacity));
		EXPECT_EQ (t->add_processor (p, PreFader), 0);
		return p;
	}

	std::string clip_file (std::string const& name, std::vector<float> const& v, int channels = 1)
	{
		const std::string path = _dir + "/" + name + ".wav";
		EXPECT_TRUE (write_wav (path, std::vector<std::vector<float>> (channels, v), 48000));
		return path;
	}

	void roll_from (samplepos_t pos)
	{
		_session->request_locate (pos, false, MustStop);
		ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_sample () == pos && !_session->transport_rolling (); }, 3000));
		_session->request_roll ();
		ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_rolling (); }, 3000));
	}

	void stop ()
	{
		_session->request_stop ();
		VelmorTest::wait_for ([&] () { return !_session->transport_rolling (); }, 3000);
		run_cycles (4);
	}

	static bool wait_state (TriggerPtr t, Trigger::State s, int ms = 4000)
	{
		return VelmorTest::wait_for ([&] () { return t->state () == s; }, ms);
	}

	/* Waits until the slot runs, as the tap that watches it saw in a cycle or
	 * as it is now: a short clip may have ended before this thread looks. */
	static bool wait_running (TriggerPtr t, Tap const& tap, int ms = 4000)
	{
		return VelmorTest::wait_for ([&] () { return tap.saw_running () || t->state () == Trigger::Running; }, ms);
	}

	/* The slot banged with the transport rolling from `pos`, watched by
	 * `tap`: waits until it has run and then stopped (within `ms`), and
	 * stops the transport (call it in ASSERT_NO_FATAL_FAILURE). */
	void play_once (TriggerPtr t, Tap& tap, samplepos_t pos, int ms = 4000)
	{
		tap.watch (t);
		ASSERT_NO_FATAL_FAILURE (roll_from (pos));
		t->bang ();
		ASSERT_TRUE (wait_running (t, tap));
		ASSERT_TRUE (wait_state (t, Trigger::Stopped, ms));
		stop ();
	}

	/* The track's first slot banged a whole second before the second bar
	 * (so that a slow test thread still bangs before it), watched by `tap`:
	 * waits until it runs (call it in ASSERT_NO_FATAL_FAILURE). */
	void bang_before_the_bar (std::shared_ptr<Track> const& t, Tap& tap)
	{
		TriggerPtr tr = t->triggerbox ()->trigger (0);
		tap.watch (tr);
		ASSERT_NO_FATAL_FAILURE (roll_from (96000 - 48000));
		t->triggerbox ()->bang_trigger_at (0);
		ASSERT_LT (_session->transport_sample (), 96000);
		ASSERT_TRUE (wait_running (tr, tap));
	}
};

TEST_F (TriggerBoxTest, BoxHasItsSlotsAndCueNames)
{
	std::shared_ptr<AudioTrack> t = cue_track ("one");
	ASSERT_TRUE (t->triggerbox ());
	EXPECT_EQ (t->triggerbox ()->count (), TriggerBox::default_triggers_per_box);
	EXPECT_EQ (t->triggerbox ()->count (), 16u);
	EXPECT_FALSE (t->triggerbox ()->trigger (16));
	EXPECT_EQ (cue_marker_name (0), "A");
	EXPECT_EQ (cue_marker_name (15), "P");
	EXPECT_EQ (cue_marker_name (INT32_MAX), "");
}

/* The next grid point of the default map (120/min, 4/4, 48 kHz). */
TEST_F (TriggerBoxTest, QuantisedPositions)
{
	struct Case {
		samplepos_t pos;
		Temporal::BBT_Offset q;
		samplepos_t expect;
	} cases[] = {
		{ 0, { 1, 0, 0 }, 0 },
		{ 1, { 1, 0, 0 }, 96000 },
		{ 96000, { 1, 0, 0 }, 96000 },
		{ 100000, { 2, 0, 0 }, 192000 },     /* bars 1, 3, 5 ... */
		{ 96001, { 2, 0, 0 }, 192000 },
		{ 1, { 0, 1, 0 }, 24000 },           /* one beat */
		{ 24000, { 0, 1, 0 }, 24000 },
		{ 24001, { 0, 0, 960 }, 36000 },     /* an eighth */
		{ 5, { -1, 0, 0 }, 5 },              /* none: at once */
		{ 5, { 0, 0, 0 }, 5 },
	};
	for (auto const& c : cases) {
		EXPECT_EQ (TriggerBox::quantized_position (c.pos, c.q, 48000), c.expect) << c.pos << " " << c.q.bars << "|" << c.q.beats << "|" << c.q.ticks;
	}
}

/* A banged slot plays its file's samples on the track, from the next bar on. */
TEST_F (TriggerBoxTest, BangedSlotPlaysFromNextBar)
{
	std::shared_ptr<AudioTrack> t = cue_track ("one");
	std::shared_ptr<Tap> out = tap (t);
	const std::vector<float> clip = clip_signal (4800);
	ASSERT_EQ (t->triggerbox ()->set_from_path (0, clip_file ("clip", clip)), 0);
	TriggerPtr tr = t->triggerbox ()->trigger (0);
	EXPECT_EQ (tr->name (), "clip");
	EXPECT_EQ (tr->data_length (), 4800);

	ASSERT_NO_FATAL_FAILURE (bang_before_the_bar (t, *out));
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return out->saw_running (); }, 4000));
	EXPECT_EQ (out->playing_while_running (), 0);
	ASSERT_TRUE (wait_state (tr, Trigger::Stopped)); /* a one-shot clip ends by itself */
	stop ();

	auto ext = out->extent (0, 48000, 96000 + 20000);
	EXPECT_EQ (ext.first, 96000);
	EXPECT_EQ (ext.second, 96000 + 4800 - 1);
	for (uint32_t c = 0; c < 2; ++c) {
		for (size_t k = 0; k < clip.size (); ++k) {
			ASSERT_FLOAT_EQ (out->data[c][96000 + k], clip[k]) << "channel " << c << " sample " << k;
		}
	}
	EXPECT_EQ (t->triggerbox ()->currently_playing (), -1);
}

/* Banged while the transport stands, a clip waits and starts with the roll. */
TEST_F (TriggerBoxTest, BangWhileStoppedWaitsForRoll)
{
	std::shared_ptr<AudioTrack> t = cue_track ("one");
	std::shared_ptr<Tap> out = tap (t);
	ASSERT_EQ (t->triggerbox ()->set_from_path (2, clip_file ("clip", clip_signal (2400))), 0);
	TriggerPtr tr = t->triggerbox ()->trigger (2);
	tr->set_quantization (Temporal::BBT_Offset (0, 1, 0));
	tr->bang ();
	run_cycles (10);
	EXPECT_EQ (tr->state (), Trigger::WaitingToStart);
	/* the box's current slot is the waiting one (its slot shows it queued),
	 * though nothing plays yet */
	EXPECT_EQ (t->triggerbox ()->current_slot (), 2);
	EXPECT_EQ (t->triggerbox ()->currently_playing (), -1);
	roll_from (10000);
	ASSERT_TRUE (wait_state (tr, Trigger::Stopped));
	stop ();
	run_cycles (10);
	EXPECT_EQ (t->triggerbox ()->current_slot (), -1) << "a clip played out is still the box's current slot";
	EXPECT_EQ (out->extent (0, 10000, 60000).first, 24000);
}

/* Stopping at the next quantisation point plays the clip up to it (then
 * fades out); stopping at once cuts it well before. */
TEST_F (TriggerBoxTest, StopQuantisedOrAtOnce)
{
	for (bool now : { false, true }) {
		SCOPED_TRACE (now ? "at once" : "quantised");
		std::shared_ptr<AudioTrack> t = cue_track (now ? "now" : "soon");
		std::shared_ptr<Tap> out = tap (t);
		const std::vector<float> clip = clip_signal (48000 * 3);
		ASSERT_EQ (t->triggerbox ()->set_from_path (0, clip_file (now ? "now" : "soon", clip)), 0);
		TriggerPtr tr = t->triggerbox ()->trigger (0);
		tr->set_quantization (Temporal::BBT_Offset (0, 1, 0));

		roll_from (0);
		tr->bang ();
		ASSERT_TRUE (wait_state (tr, Trigger::Running));
		/* past the start beat, ask for the stop */
		ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_sample () > 24000 + 2400; }, 3000));
		const samplepos_t asked = _session->transport_sample ();
		const samplepos_t next_beat = (asked / 24000 + 1) * 24000;
		t->triggerbox ()->stop_all (now);
		ASSERT_TRUE (wait_state (tr, Trigger::Stopped));
		run_cycles (4);
		stop ();

		auto ext = out->extent (0, 0, 48000 * 6);
		ASSERT_GE (ext.first, 0);
		const samplepos_t started = ext.first;
		EXPECT_LE (started, 24000); /* the clip's first sample may be at the first beat (0) or the next */
		if (now) {
			EXPECT_LT (ext.second, next_beat);
			EXPECT_GE (ext.second, asked);
		} else {
			EXPECT_GE (ext.second, next_beat);
			EXPECT_LT (ext.second, next_beat + 64);
			/* up to the beat the clip is untouched */
			for (samplepos_t p = next_beat - 256; p < next_beat; ++p) {
				ASSERT_FLOAT_EQ (out->data[0][p], clip[p - started]);
			}
		}
		ASSERT_EQ (t->remove_processor (out), 0);
	}
}

/* Launch styles: a second bang of a toggled clip stops it; of a one-shot
 * clip it changes nothing; a gate plays until released. */
TEST_F (TriggerBoxTest, LaunchStyles)
{
	struct Case {
		Trigger::LaunchStyle style;
		bool second_bang;
		bool unbang;
		Trigger::State after;
	} cases[] = {
		{ Trigger::Toggle, true, false, Trigger::Stopped },
		{ Trigger::OneShot, true, false, Trigger::Running },
		{ Trigger::Gate, false, true, Trigger::Stopped },
		{ Trigger::OneShot, false, true, Trigger::Running },
	};
	std::shared_ptr<AudioTrack> t = cue_track ("styles");
	ASSERT_EQ (t->triggerbox ()->set_from_path (0, clip_file ("long", clip_signal (48000 * 20))), 0);
	TriggerPtr tr = t->triggerbox ()->trigger (0);
	tr->set_quantization (Temporal::BBT_Offset (-1, 0, 0));
	roll_from (0);
	for (auto const& c : cases) {
		SCOPED_TRACE ((int) c.style);
		tr->set_launch_style (c.style);
		tr->bang ();
		ASSERT_TRUE (wait_state (tr, Trigger::Running));
		if (c.second_bang) {
			tr->bang ();
		}
		if (c.unbang) {
			tr->unbang ();
		}
		run_cycles (10);
		EXPECT_EQ (tr->state (), c.after);
		tr->stop_immediately ();
		ASSERT_TRUE (wait_state (tr, Trigger::Stopped));
	}
	stop ();
}

/* One clip plays per track: banging another slot ends the first where the
 * second starts. */
TEST_F (TriggerBoxTest, OneClipPerTrack)
{
	std::shared_ptr<AudioTrack> t = cue_track ("one");
	ASSERT_EQ (t->triggerbox ()->set_from_path (0, clip_file ("a", clip_signal (48000 * 10))), 0);
	ASSERT_EQ (t->triggerbox ()->set_from_path (1, clip_file ("b", clip_signal (48000 * 10, -0.25f))), 0);
	for (uint32_t s : { 0u, 1u }) {
		t->triggerbox ()->trigger (s)->set_quantization (Temporal::BBT_Offset (-1, 0, 0));
	}
	roll_from (0);
	t->triggerbox ()->bang_trigger_at (0);
	ASSERT_TRUE (wait_state (t->triggerbox ()->trigger (0), Trigger::Running));
	t->triggerbox ()->bang_trigger_at (1);
	ASSERT_TRUE (wait_state (t->triggerbox ()->trigger (1), Trigger::Running));
	EXPECT_EQ (t->triggerbox ()->trigger (0)->state (), Trigger::Stopped);
	EXPECT_EQ (t->triggerbox ()->currently_playing (), 1);
	stop ();
	EXPECT_EQ (t->triggerbox ()->trigger (1)->state (), Trigger::Stopped); /* clips stop with the transport */
}

/* A cue row launches that row in every cue track (only those); stop-all
 * stops them. */
TEST_F (TriggerBoxTest, CueRowLaunchesEveryCueTrack)
{
	std::vector<std::shared_ptr<AudioTrack>> tracks = { cue_track ("a"), cue_track ("hidden-from-cues", false), cue_track ("b") };
	const std::string f = clip_file ("row", clip_signal (48000 * 10));
	for (auto const& t : tracks) {
		ASSERT_EQ (t->triggerbox ()->set_from_path (3, f), 0);
		t->triggerbox ()->trigger (3)->set_quantization (Temporal::BBT_Offset (-1, 0, 0));
	}
	std::shared_ptr<RouteList> cols = _session->trigger_tracks ();
	ASSERT_EQ (cols->size (), 2u);
	EXPECT_EQ (cols->front (), tracks[0]);
	EXPECT_EQ (cols->back (), tracks[2]);

	roll_from (0);
	_session->trigger_cue_row (3);
	ASSERT_TRUE (wait_state (tracks[0]->triggerbox ()->trigger (3), Trigger::Running));
	ASSERT_TRUE (wait_state (tracks[2]->triggerbox ()->trigger (3), Trigger::Running));
	EXPECT_EQ (tracks[1]->triggerbox ()->trigger (3)->state (), Trigger::Stopped);

	_session->trigger_cue_row (99); /* beyond the slots: nothing */
	_session->trigger_stop_all (true);
	ASSERT_TRUE (wait_state (tracks[0]->triggerbox ()->trigger (3), Trigger::Stopped));
	ASSERT_TRUE (wait_state (tracks[2]->triggerbox ()->trigger (3), Trigger::Stopped));
	stop ();
}

/* Loading refuses what is not audio and keeps the slot as it was. */
TEST_F (TriggerBoxTest, LoadingFailures)
{
	std::shared_ptr<AudioTrack> t = cue_track ("one");
	const std::string bad = _dir + "/not-audio.wav";
	std::ofstream (bad) << "hello";
	ASSERT_EQ (t->triggerbox ()->set_from_path (0, clip_file ("ok", clip_signal (100))), 0);
	EXPECT_EQ (t->triggerbox ()->set_from_path (0, bad), -1);
	EXPECT_EQ (t->triggerbox ()->set_from_path (0, _dir + "/missing.wav"), -1);
	EXPECT_EQ (t->triggerbox ()->set_from_path (99, bad), -1);
	EXPECT_EQ (t->triggerbox ()->trigger (0)->data_length (), 100);
	EXPECT_EQ (t->triggerbox ()->trigger (0)->name (), "ok");

	std::shared_ptr<MidiTrack> m = _session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1), false, nullptr, nullptr, nullptr, 1, "m", PresentationInfo::max_order).front ();
	EXPECT_EQ (m->triggerbox ()->set_from_path (0, clip_file ("ok2", clip_signal (100))), -1);

	t->triggerbox ()->trigger (0)->clear ();
	EXPECT_FALSE (t->triggerbox ()->trigger (0)->has_data ());
}

namespace {

/* What the error and warning channels say while it lives. */
struct Said : public ZELT::Receiver {
	Said ()
	{
		listen_to (ZELT::error);
		listen_to (ZELT::warning);
	}
	~Said () override { hangup (); }
	std::vector<std::string> lines;
	bool contain (std::string const& part) const
	{
		for (auto const& l : lines) {
			if (l.find (part) != std::string::npos) {
				return true;
			}
		}
		return false;
	}

protected:
	void receive (ZELT::Transmitter::Channel, const char* text) override { lines.push_back (text); }
};

} // namespace

/* Clip files damaged or made to hurt: a header claiming a sample rate of 1 Hz is refused
 * by name before anything is sized from it (gigabytes were reserved for the conversion
 * once), and samples that are not finite play as silence, with a word, instead of as
 * they are. */
TEST_F (TriggerBoxTest, DamagedClipFilesAreRefusedByNameOrPlayRepaired)
{
	std::shared_ptr<AudioTrack> t = cue_track ("one");
	std::shared_ptr<Tap> out = tap (t);
	TriggerPtr tr = t->triggerbox ()->trigger (0);
	std::vector<float> clip = clip_signal (4800);
	const std::vector<size_t> bad_at = { 10, 20, 30, 4799 };
	clip[10] = NAN;
	clip[20] = INFINITY;
	clip[30] = -INFINITY;
	clip[4799] = NAN;
	const std::string path = clip_file ("holes", clip);

	for (int rate : { 1, 100 }) {
		SCOPED_TRACE (rate);
		const std::string slow = _dir + "/slow-" + std::to_string (rate) + ".wav";
		ASSERT_TRUE (write_wav (slow, { std::vector<float> (4800, 0.25f) }, rate, 16));
		Said said;
		EXPECT_EQ (t->triggerbox ()->set_from_path (0, slow), -1);
		EXPECT_TRUE (said.contain ("\"" + slow + "\" as a clip: its sample rate of " + std::to_string (rate) + " Hz")) << (said.lines.empty () ? "nothing said" : said.lines.front ());
		EXPECT_FALSE (tr->has_data ());
	}

	Said said;
	ASSERT_EQ (t->triggerbox ()->set_from_path (0, path), 0);
	EXPECT_TRUE (said.contain ("\"" + path + "\": 4 samples")) << (said.lines.empty () ? "nothing said" : said.lines.front ());
	EXPECT_EQ (tr->data_length (), 4800);
	ASSERT_NO_FATAL_FAILURE (bang_before_the_bar (t, *out));
	ASSERT_TRUE (wait_state (tr, Trigger::Stopped));
	stop ();
	for (uint32_t c = 0; c < 2; ++c) {
		for (size_t k = 0; k < clip.size (); ++k) {
			const bool bad = std::find (bad_at.begin (), bad_at.end (), k) != bad_at.end ();
			ASSERT_EQ (out->data[c][96000 + k], bad ? 0.f : clip[k]) << "channel " << c << " sample " << k;
		}
	}
}

/* The slots' clips and settings come back with the session; a clip whose
 * file has gone keeps its reference. */
TEST_F (TriggerBoxTest, SlotsComeBackWithTheSession)
{
	std::shared_ptr<AudioTrack> t = cue_track ("keeper");
	const std::vector<float> clip = clip_signal (3000);
	const std::string f = clip_file ("kept", clip, 2);
	const std::string gone = clip_file ("gone", clip_signal (500));
	ASSERT_EQ (t->triggerbox ()->set_from_path (4, f), 0);
	TriggerPtr tr = t->triggerbox ()->trigger (4);
	tr->set_launch_style (Trigger::Toggle);
	tr->set_quantization (Temporal::BBT_Offset (0, 2, 0));
	tr->set_gain (0.5f);
	tr->set_name ("my clip");
	ASSERT_EQ (t->triggerbox ()->set_from_path (7, gone), 0);

	ASSERT_EQ (_session->save_state (), 0);
	const std::string path = _session->path ();
	std::remove (gone.c_str ());
	_session.reset ();
	_session.reset (new Session (*_engine, path, "cues"));

	std::shared_ptr<Track> back = std::dynamic_pointer_cast<Track> (_session->route_by_name ("keeper"));
	ASSERT_TRUE (back);
	EXPECT_TRUE (back->presentation_info ().trigger_track ());
	TriggerPtr b = back->triggerbox ()->trigger (4);
	EXPECT_EQ (b->data_length (), 3000);
	EXPECT_EQ (b->data_channels (), 2u);
	EXPECT_EQ (b->launch_style (), Trigger::Toggle);
	EXPECT_EQ (b->quantization ().beats, 2);
	EXPECT_EQ (b->quantization ().bars, 0);
	EXPECT_FLOAT_EQ (b->gain (), 0.5f);
	EXPECT_EQ (b->name (), "my clip");
	EXPECT_EQ (b->path (), f);

	TriggerPtr g = back->triggerbox ()->trigger (7);
	EXPECT_FALSE (g->has_data ());
	EXPECT_EQ (g->path (), gone);
	XMLNode& again = g->get_state ();
	std::string p;
	EXPECT_TRUE (again.get_property ("path", p));
	EXPECT_EQ (p, gone);
	delete &again;
}

/* Cue recording: an armed slot of a record-enabled box records the input
 * while the transport rolls; finishing makes it the slot's clip, which is
 * written to a file when the session is saved. */
TEST_F (TriggerBoxTest, CueRecording)
{
	_dummy->set_generator (0, DummyBackend::SineWave, 1000.f, 0.25f);
	_dummy->set_generator (1, DummyBackend::SineWave, 1000.f, 0.25f);
	AudioTrackList tl = _session->new_audio_track (2, 2, 0, 1, "rec", PresentationInfo::max_order, Normal, true, true);
	ASSERT_EQ (tl.size (), 1u);
	std::shared_ptr<TriggerBox> tb = tl.front ()->triggerbox ();
	EXPECT_FALSE (_session->rec_enabled_triggerbox ());
	EXPECT_FALSE (_session->armed_triggerbox ());

	tb->set_record_enabled (true);
	EXPECT_EQ (_session->rec_enabled_triggerbox (), tb);
	TriggerPtr tr = tb->trigger (2);
	tr->set_quantization (Temporal::BBT_Offset (-1, 0, 0));
	tr->arm ();
	EXPECT_TRUE (tr->armed ());
	EXPECT_EQ (_session->armed_triggerbox (), tb);

	roll_from (0);
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return tb->record_enabled () == TriggerBox::Recording; }, 3000));
	run_cycles (40);
	tb->finish_recording ();
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return !tr->armed (); }, 3000));
	EXPECT_TRUE (tr->has_data ());
	EXPECT_GE (tr->data_length (), 40 * 256);
	EXPECT_EQ (tb->record_enabled (), TriggerBox::Enabled);
	EXPECT_FALSE (_session->armed_triggerbox ());
	stop ();

	ASSERT_EQ (_session->save_state (), 0);
	EXPECT_FALSE (tr->path ().empty ());
	EXPECT_EQ (access (tr->path ().c_str (), R_OK), 0);

	/* the recorded clip plays back what came in */
	std::shared_ptr<Tap> out = tap (tl.front ());
	ASSERT_NO_FATAL_FAILURE (play_once (tr, *out, 0));
	float peak = 0.f;
	for (float v : out->data[0]) {
		peak = std::max (peak, std::fabs (v));
	}
	EXPECT_NEAR (peak, 0.25f, 0.02f);

	tb->set_record_enabled (false);
	EXPECT_FALSE (_session->rec_enabled_triggerbox ());
}

/* Recording disabled and enabled again with no cycle between (the engine
 * busy elsewhere), then a slot armed: the slot stays armed and waits to
 * record; the disable's request to finish a capture ended it before. */
TEST_F (TriggerBoxTest, ASlotArmedAfterRecordingWasDisabledAndEnabledAgainStaysArmed)
{
	AudioTrackList tl = _session->new_audio_track (1, 2, 0, 1, "again", PresentationInfo::max_order, Normal, true, true);
	ASSERT_EQ (tl.size (), 1u);
	std::shared_ptr<TriggerBox> tb = tl.front ()->triggerbox ();
	TriggerPtr tr = tb->trigger (1);
	tb->set_record_enabled (true);
	run_cycles (4);

	/* no cycle runs while the engine is stopped */
	_engine->stop ();
	tb->set_record_enabled (false);
	tb->set_record_enabled (true);
	tr->arm ();
	ASSERT_TRUE (tr->armed ());
	ASSERT_EQ (_engine->start (), 0);
	run_cycles (16);
	EXPECT_TRUE (tr->armed ()) << "the finish asked by the disable ended the new arm";
	EXPECT_EQ (tb->record_enabled (), TriggerBox::Enabled);

	/* a disable the cycles see still ends the arm */
	tb->set_record_enabled (false);
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return !tr->armed () && !_session->armed_triggerbox (); }, 3000));
}

/* A retriggered clip starts again from its beginning; a repeated one restarts
 * at every grid point while held. */
TEST_F (TriggerBoxTest, RetriggerAndRepeatRestartTheClip)
{
	std::shared_ptr<AudioTrack> t = cue_track ("again");
	ASSERT_EQ (t->triggerbox ()->set_from_path (0, clip_file ("long", clip_signal (48000 * 20))), 0);
	TriggerPtr tr = t->triggerbox ()->trigger (0);
	roll_from (0);

	tr->set_quantization (Temporal::BBT_Offset (-1, 0, 0));
	tr->set_launch_style (Trigger::ReTrigger);
	tr->bang ();
	ASSERT_TRUE (wait_state (tr, Trigger::Running));
	run_cycles (30);
	const double before = tr->position_as_fraction ();
	EXPECT_GT (before, 0.0);
	tr->bang ();
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return tr->state () == Trigger::Running && tr->position_as_fraction () < before / 2; }, 3000));
	tr->stop_immediately ();
	ASSERT_TRUE (wait_state (tr, Trigger::Stopped));

	/* repeat on a grid of a sixty-fourth (120 ticks: 1500 samples) */
	tr->set_launch_style (Trigger::Repeat);
	tr->set_quantization (Temporal::BBT_Offset (0, 0, 120));
	tr->bang ();
	ASSERT_TRUE (wait_state (tr, Trigger::Running));
	double highest = 0;
	for (int i = 0; i < 40; ++i) {
		run_cycles (1);
		highest = std::max (highest, tr->position_as_fraction ());
	}
	EXPECT_LE (highest * 48000 * 20, 1500 + 256);
	tr->unbang ();
	ASSERT_TRUE (wait_state (tr, Trigger::Stopped));
	stop ();
}

/* A region's part of its sources becomes the clip (two channels, from the
 * region's start in its files); it comes back from the same files. */
TEST_F (TriggerBoxTest, RegionBecomesTheClip)
{
	std::vector<float> left = clip_signal (8000), right = clip_signal (8000, -0.25f);
	const std::string path = _dir + "/stereo.wav";
	ASSERT_TRUE (write_wav (path, { left, right }, 48000));
	ImportStatus st;
	st.paths.push_back (path);
	_session->import_files (st);
	ASSERT_EQ (st.sources.size (), 2u) << st.error;
	ZELT::PropertyList plist;
	plist.add (Properties::name, std::string ("piece"));
	std::shared_ptr<AudioRegion> r = std::dynamic_pointer_cast<AudioRegion> (RegionFactory::create (st.sources, plist, true));
	ASSERT_TRUE (r);
	r->set_fade_in_active (false);
	r->set_fade_out_active (false);
	r->trim_front (Temporal::timepos_t ((samplepos_t) 1000));
	r->set_length (Temporal::timecnt_t ((samplepos_t) 3000));
	ASSERT_EQ (r->start_sample (), 1000);
	ASSERT_EQ (r->length_samples (), 3000);

	std::shared_ptr<AudioTrack> t = cue_track ("regions");
	std::shared_ptr<Tap> out = tap (t);
	ASSERT_EQ (t->triggerbox ()->set_from_selection (1, r), 0);
	TriggerPtr tr = t->triggerbox ()->trigger (1);
	EXPECT_EQ (tr->name (), "piece");
	EXPECT_EQ (tr->data_length (), 3000);
	EXPECT_EQ (tr->data_channels (), 2u);

	/* what is saved reloads the same part of the files */
	XMLNode& saved = tr->get_state ();
	TriggerPtr other = t->triggerbox ()->trigger (9);
	other->set_state (saved, 0);
	delete &saved;
	EXPECT_EQ (other->data_length (), 3000);
	EXPECT_EQ (other->data_channels (), 2u);

	for (TriggerPtr p : { tr, other }) {
		p->set_quantization (Temporal::BBT_Offset (0, 1, 0));
		std::fill (out->data[0].begin (), out->data[0].end (), 0.f);
		std::fill (out->data[1].begin (), out->data[1].end (), 0.f);
		ASSERT_NO_FATAL_FAILURE (play_once (p, *out, 0));
		const samplepos_t at = out->extent (0, 0, 48000 * 2).first;
		ASSERT_TRUE (at == 0 || at == 24000) << at;
		for (samplepos_t k = 0; k < 3000; ++k) {
			ASSERT_FLOAT_EQ (out->data[0][at + k], left[1000 + k]) << k;
			ASSERT_FLOAT_EQ (out->data[1][at + k], right[1000 + k]) << k;
		}
		EXPECT_EQ (out->data[0][at + 3000], 0.f);
	}
}

/* A clip copied from slot to slot: the settings queued for its region go
 * with the next clip made from that region (once), the source slot keeps
 * its clip, and the box says which slot took a new clip; a failed load
 * says nothing and leaves the queued settings waiting. */
TEST_F (TriggerBoxTest, CopiedClipTakesItsQueuedSettingsAndTheSlotIsAnnounced)
{
	std::shared_ptr<AudioTrack> t = cue_track ("copies");
	std::shared_ptr<TriggerBox> box = t->triggerbox ();
	std::vector<uint32_t> swapped;
	ZELT::ScopedConnection c;
	box->TriggerSwapped.connect_same_thread (c, [&] (uint32_t s) { swapped.push_back (s); });

	ASSERT_EQ (box->set_from_path (2, clip_file ("copied", clip_signal (4000))), 0);
	TriggerPtr src = box->trigger (2);
	src->set_launch_style (Trigger::Toggle);
	src->set_quantization (Temporal::BBT_Offset (0, 0, 480));
	src->set_follow_action0 (FollowAction (FollowAction::Again));
	src->set_follow_action_probability (30);
	src->set_follow_count (3);
	src->set_cue_isolated (true);
	src->set_color (0x336699ff);
	src->set_gain (0.5f);
	EXPECT_EQ (swapped, std::vector<uint32_t> { 2 });

	std::shared_ptr<Region> r = src->region ();
	ASSERT_TRUE (r);
	std::shared_ptr<Trigger::UIState> st (new Trigger::UIState);
	src->get_ui_state (*st);
	box->enqueue_trigger_state_for_region (r, st);
	/* a load that fails announces nothing and keeps the queue */
	EXPECT_NE (box->set_from_selection (99, r), 0);
	EXPECT_EQ (swapped, std::vector<uint32_t> { 2 });

	ASSERT_EQ (box->set_from_selection (5, r), 0);
	TriggerPtr dst = box->trigger (5);
	EXPECT_TRUE (dst->has_data ());
	EXPECT_EQ (dst->data_length (), src->data_length ());
	EXPECT_EQ (dst->launch_style (), Trigger::Toggle);
	EXPECT_EQ (dst->quantization (), Temporal::BBT_Offset (0, 0, 480));
	EXPECT_EQ (dst->follow_action0 ().type, FollowAction::Again);
	EXPECT_EQ (dst->follow_action_probability (), 30);
	EXPECT_EQ (dst->follow_count (), 3u);
	EXPECT_TRUE (dst->cue_isolated ());
	EXPECT_EQ (dst->color (), 0x336699ffu);
	EXPECT_FLOAT_EQ (dst->gain (), 0.5f);
	EXPECT_TRUE (src->has_data ()) << "the source slot keeps its clip";
	EXPECT_EQ (swapped, (std::vector<uint32_t> { 2, 5 }));

	/* the settings went with that clip: the next one made from the region has the defaults */
	ASSERT_EQ (box->set_from_selection (6, r), 0);
	EXPECT_EQ (box->trigger (6)->launch_style (), Trigger::OneShot);
	EXPECT_EQ (box->trigger (6)->follow_action_probability (), 0);
	EXPECT_EQ (swapped, (std::vector<uint32_t> { 2, 5, 6 }));
}

/* The slots of a MIDI track carry a patch per channel (set, changed,
 * removed, announced once per change) and keep them through save and
 * reload; an audio track's slots carry none. */
TEST_F (TriggerBoxTest, MidiSlotsKeepTheirPatchesThroughSaveAndReload)
{
	EXPECT_FALSE (std::dynamic_pointer_cast<MIDITrigger> (cue_track ("audio")->triggerbox ()->trigger (0)));
	MidiTrackList mt = _session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1), true, std::shared_ptr<PluginInfo> (), nullptr, nullptr, 1, "Synth", PresentationInfo::max_order);
	ASSERT_EQ (mt.size (), 1u);
	std::shared_ptr<MIDITrigger> t = std::dynamic_pointer_cast<MIDITrigger> (mt.front ()->triggerbox ()->trigger (2));
	ASSERT_TRUE (t);
	int heard = 0;
	ZELT::ScopedConnection c;
	t->PatchPropertyChanged.connect_same_thread (c, [&] (ZELT::PropertyChange const& p) { heard += p.contains (Properties::patch_change); });

	for (uint8_t ch = 0; ch < 16; ++ch) {
		EXPECT_FALSE (t->patch_change_set (ch));
	}
	t->set_patch_change (MIDITrigger::PatchChange (Temporal::Beats (), 3, 42, 130));
	t->set_patch_change (MIDITrigger::PatchChange (Temporal::Beats (), 3, 42, 130)); /* the same again: no news */
	t->set_patch_change (MIDITrigger::PatchChange (Temporal::Beats (), 9, 5, -1));
	t->set_patch_change (MIDITrigger::PatchChange (Temporal::Beats (), 12, 7, 0));
	t->unset_patch_change (12);
	t->unset_patch_change (13); /* none there: no news */
	t->set_allow_patch_changes (false);
	EXPECT_EQ (heard, 5);
	EXPECT_TRUE (t->patch_change_set (3));
	EXPECT_EQ (t->patch_change (3).program (), 42);
	EXPECT_EQ (t->patch_change (3).bank (), 130);
	EXPECT_EQ (t->patch_change (3).channel (), 3);
	EXPECT_FALSE (t->patch_change_set (12));

	ASSERT_EQ (_session->save_state (), 0);
	const std::string path = _session->path ();
	c.disconnect ();
	t.reset ();
	mt.clear ();
	_session.reset ();
	_session.reset (new Session (*_engine, path, "cues"));
	std::shared_ptr<Track> back = std::dynamic_pointer_cast<Track> (_session->route_by_name ("Synth"));
	ASSERT_TRUE (back);
	std::shared_ptr<MIDITrigger> b = std::dynamic_pointer_cast<MIDITrigger> (back->triggerbox ()->trigger (2));
	ASSERT_TRUE (b);
	EXPECT_FALSE (b->allow_patch_changes ());
	struct Want {
		uint8_t ch;
		bool set;
		int program;
		int bank;
	} const want[] = { { 3, true, 42, 130 }, { 9, true, 5, -1 }, { 12, false, 0, 0 }, { 0, false, 0, 0 } };
	for (auto const& w : want) {
		EXPECT_EQ (b->patch_change_set (w.ch), w.set) << (int) w.ch;
		if (w.set) {
			EXPECT_EQ (b->patch_change (w.ch).program (), w.program) << (int) w.ch;
			EXPECT_EQ (b->patch_change (w.ch).bank (), w.bank) << (int) w.ch;
		}
	}
	/* the other slots of the box have none */
	std::shared_ptr<MIDITrigger> other = std::dynamic_pointer_cast<MIDITrigger> (back->triggerbox ()->trigger (3));
	ASSERT_TRUE (other);
	EXPECT_FALSE (other->patch_change_set (3));
	EXPECT_TRUE (other->allow_patch_changes ());
}

namespace {

/* Keeps the MIDI events that reach it (before the fader), at their timeline positions. */
class MidiTap : public Processor
{
public:
	MidiTap (Session& s)
		: Processor (s, "midi tap")
	{
		activate ();
	}

	void run (BufferSet& bufs, samplepos_t start, samplepos_t end, double, pframes_t, bool) override
	{
		if (end <= start || bufs.count ().n_midi () == 0) {
			return;
		}
		std::lock_guard<std::mutex> lm (lock);
		for (auto e : bufs.get_midi (0)) {
			events.push_back ({ start + (samplepos_t) e.time, std::vector<uint8_t> (e.buffer, e.buffer + e.size) });
		}
	}

	std::vector<std::pair<samplepos_t, std::vector<uint8_t>>> taken ()
	{
		std::lock_guard<std::mutex> lm (lock);
		auto v = events;
		events.clear ();
		return v;
	}

	std::mutex lock;
	std::vector<std::pair<samplepos_t, std::vector<uint8_t>>> events;
};

} // namespace

/* A MIDI region in the slot of a MIDI track plays its notes out of the
 * track where the slot starts, led by the slot's own patch (which stands in
 * for the clip's program change on that channel); a slot that sends no
 * patch changes sends neither; the clip comes back from its saved state. */
TEST_F (TriggerBoxTest, MidiRegionClipPlaysItsNotesLedByTheSlotsPatch)
{
	/* two quarter notes, 60 then 64, after a program change to 7 of the file's own */
	const std::string path = _dir + "/riff.mid";
	{
		Noktal::SMF smf;
		ASSERT_EQ (smf.create (path, 1, 1920), 0);
		smf.begin_write ();
		const uint8_t pc[2] = { 0xc0, 7 };
		const uint8_t on1[3] = { 0x90, 60, 100 }, off1[3] = { 0x80, 60, 0 };
		const uint8_t on2[3] = { 0x90, 64, 90 }, off2[3] = { 0x80, 64, 0 };
		ASSERT_TRUE (smf.append_event_delta (0, 2, pc));
		ASSERT_TRUE (smf.append_event_delta (0, 3, on1));
		ASSERT_TRUE (smf.append_event_delta (1920, 3, off1));
		ASSERT_TRUE (smf.append_event_delta (0, 3, on2));
		ASSERT_TRUE (smf.append_event_delta (1920, 3, off2));
		ASSERT_EQ (smf.end_write (path), 0);
	}
	ImportStatus st;
	st.paths.push_back (path);
	_session->import_files (st);
	ASSERT_EQ (st.sources.size (), 1u) << st.error;
	ZELT::PropertyList plist;
	plist.add (Properties::name, std::string ("riff"));
	plist.add (Properties::start, Temporal::timepos_t (Temporal::Beats ()));
	plist.add (Properties::length, Temporal::timecnt_t (Temporal::Beats (2, 0)));
	std::shared_ptr<Region> r = RegionFactory::create (st.sources, plist, true);
	ASSERT_TRUE (std::dynamic_pointer_cast<MidiRegion> (r));

	MidiTrackList mt = _session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1), false, std::shared_ptr<PluginInfo> (), nullptr, nullptr, 1, "Keys", PresentationInfo::max_order);
	ASSERT_EQ (mt.size (), 1u);
	std::shared_ptr<TriggerBox> box = mt.front ()->triggerbox ();
	std::shared_ptr<MidiTap> out (new MidiTap (*_session));
	ASSERT_EQ (mt.front ()->add_processor (out, PreFader), 0);

	/* an audio track's slot takes no MIDI region */
	EXPECT_EQ (cue_track ("audio")->triggerbox ()->set_from_selection (0, r), -1);

	ASSERT_EQ (box->set_from_selection (0, r), 0);
	std::shared_ptr<MIDITrigger> tr = std::dynamic_pointer_cast<MIDITrigger> (box->trigger (0));
	ASSERT_TRUE (tr);
	EXPECT_EQ (tr->name (), "riff");
	EXPECT_EQ (tr->data_length (), 48000); /* two quarters at 120 per minute */
	EXPECT_EQ (tr->used_channels (), 1u);

	/* the same clip again, from what the slot saves */
	XMLNode& saved = tr->get_state ();
	std::shared_ptr<MIDITrigger> back = std::dynamic_pointer_cast<MIDITrigger> (box->trigger (5));
	back->set_state (saved, 0);
	delete &saved;
	EXPECT_EQ (back->data_length (), 48000);

	typedef std::vector<uint8_t> M;
	const M note_on_60 = { 0x90, 60, 100 }, note_off_60 = { 0x80, 60, 0 }, note_on_64 = { 0x90, 64, 90 }, note_off_64 = { 0x80, 64, 0 };
	struct Case {
		char const* label;
		std::shared_ptr<MIDITrigger> slot;
		bool own_patch;
		bool allow;
		std::vector<M> lead; /* what comes before the first note, where the clip starts */
	};
	const Case cases[] = {
		{ "the slot's patch", tr, true, true, { { 0xb0, 0x00, 1 }, { 0xb0, 0x20, 2 }, { 0xc0, 42 } } },
		{ "the clip's own program", tr, false, true, { { 0xc0, 7 } } },
		{ "no patch changes", tr, true, false, {} },
		{ "reloaded, the slot's patch", back, true, true, { { 0xb0, 0x00, 1 }, { 0xb0, 0x20, 2 }, { 0xc0, 42 } } },
	};
	for (Case const& c : cases) {
		if (c.own_patch) {
			c.slot->set_patch_change (MIDITrigger::PatchChange (Temporal::Beats (), 0, 42, 130));
		} else {
			c.slot->unset_patch_change (0);
		}
		c.slot->set_allow_patch_changes (c.allow);
		c.slot->set_quantization (Temporal::BBT_Offset (0, 1, 0));
		roll_from (0);
		out->taken ();
		c.slot->bang ();
		ASSERT_TRUE (wait_state (c.slot, Trigger::Running)) << c.label;
		ASSERT_TRUE (wait_state (c.slot, Trigger::Stopped)) << c.label;
		stop ();
		auto got = out->taken ();
		ASSERT_EQ (got.size (), c.lead.size () + 4) << c.label;
		const samplepos_t at = got.front ().first;
		size_t k = 0;
		for (M const& m : c.lead) {
			EXPECT_EQ (got[k].first, at) << c.label << " " << k;
			EXPECT_EQ (got[k].second, m) << c.label << " " << k;
			++k;
		}
		const std::pair<samplepos_t, M> notes[] = { { at, note_on_60 }, { at + 24000, note_off_60 }, { at + 24000, note_on_64 }, { at + 47999, note_off_64 } };
		for (auto const& n : notes) {
			EXPECT_EQ (got[k].first, n.first) << c.label << " " << k;
			EXPECT_EQ (got[k].second, n.second) << c.label << " " << k;
			++k;
		}
	}
}

/* A MIDI file at path of one note: its on and off messages, `length` ticks
 * (1920 a beat) apart. */
static void
write_one_note (std::string const& path, uint8_t const (&on)[3], uint8_t const (&off)[3], uint32_t length)
{
	Noktal::SMF smf;
	ASSERT_EQ (smf.create (path, 1, 1920), 0);
	smf.begin_write ();
	ASSERT_TRUE (smf.append_event_delta (0, 3, on));
	ASSERT_TRUE (smf.append_event_delta (length, 3, off));
	ASSERT_EQ (smf.end_write (path), 0);
}

/* A MIDI clip stopped at once while a note sounds lets go of it. */
TEST_F (TriggerBoxTest, MidiClipStoppedAtOnceEndsItsNotes)
{
	const std::string path = _dir + "/long.mid";
	ASSERT_NO_FATAL_FAILURE (write_one_note (path, { 0x91, 50, 80 }, { 0x81, 50, 0 }, 1920 * 16));
	MidiTrackList mt = _session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1), false, std::shared_ptr<PluginInfo> (), nullptr, nullptr, 1, "Pad", PresentationInfo::max_order);
	std::shared_ptr<TriggerBox> box = mt.front ()->triggerbox ();
	std::shared_ptr<MidiTap> out (new MidiTap (*_session));
	ASSERT_EQ (mt.front ()->add_processor (out, PreFader), 0);
	ASSERT_EQ (box->set_from_path (0, path), 0);
	TriggerPtr tr = box->trigger (0);
	EXPECT_EQ (tr->name (), "long");
	tr->set_quantization (Temporal::BBT_Offset (0, 1, 0));
	roll_from (0);
	tr->bang ();
	ASSERT_TRUE (wait_state (tr, Trigger::Running));
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_sample () > 48000; }, 4000));
	tr->stop_immediately ();
	ASSERT_TRUE (wait_state (tr, Trigger::Stopped));
	run_cycles (2);
	stop ();
	auto got = out->taken ();
	ASSERT_EQ (got.size (), 2u);
	EXPECT_EQ (got[0].second, (std::vector<uint8_t> { 0x91, 50, 80 }));
	EXPECT_EQ (got[1].second, (std::vector<uint8_t> { 0x81, 50, 0 }));
	EXPECT_GT (got[1].first, got[0].first + 24000);
	EXPECT_LT (got[1].first, got[0].first + 1920 * 16 * 12);
}

namespace {

/* four beats at 100 per minute (2.4 s) of a sine of 440 Hz at half scale */
std::vector<float>
bar_at_100 ()
{
	std::vector<float> sine (115200);
	for (size_t i = 0; i < sine.size (); ++i) {
		sine[i] = 0.5f * (float) sin (2 * M_PI * 440.0 * i / 48000.0);
	}
	return sine;
}

/* the timeline's tempo from its start made `bpm` per minute */
void
publish_tempo (double bpm)
{
	Temporal::TempoMap::WritableSharedPtr tm = Temporal::TempoMap::write_copy ();
	tm->set_tempo (Temporal::Tempo (bpm, 4), Temporal::timepos_t ((samplepos_t) 0));
	Temporal::TempoMap::update (tm);
}

/* the frequency of a sine in [from, to), by its rising zero crossings */
double
measured_hz (std::vector<float> const& v, samplepos_t from, samplepos_t to, double rate)
{
	samplepos_t first = -1, last = -1;
	int n = 0;
	for (samplepos_t i = from + 1; i < to; ++i) {
		if (v[i - 1] < 0.f && v[i] >= 0.f) {
			if (first < 0) {
				first = i;
			}
			last = i;
			++n;
		}
	}
	return n > 1 ? rate * (n - 1) / (double) (last - first) : 0;
}

} // namespace

/* A stretchable clip of one bar at 100 per minute lasts one bar of the
 * timeline at 120, its pitch unchanged; other clip tempos and a change of
 * the timeline's tempo give the lengths their ratios ask for, in each mode. */
TEST_F (TriggerBoxTest, StretchedClipsLastTheirBeatsAtTheTimelinesTempo)
{
	std::shared_ptr<AudioTrack> t = cue_track ("stretch");
	std::shared_ptr<Tap> out = tap (t, 48000 * 6);
	ASSERT_EQ (t->triggerbox ()->set_from_path (0, clip_file ("bar100", bar_at_100 ())), 0);
	TriggerPtr tr = t->triggerbox ()->trigger (0);
	EXPECT_DOUBLE_EQ (tr->estimated_tempo (), 100.0);
	EXPECT_DOUBLE_EQ (tr->segment_tempo (), 100.0);
	EXPECT_DOUBLE_EQ (tr->segment_beatcnt (), 4.0);
	EXPECT_FALSE (tr->stretchable ());
	EXPECT_EQ (tr->data_length (), 115200);

	tr->set_stretchable (true);
	EXPECT_EQ (tr->data_length (), 96000);
	EXPECT_EQ (tr->unstretched_length (), 115200);

	/* played from bar 2: one bar of sound, at 440 Hz */
	ASSERT_NO_FATAL_FAILURE (play_once (tr, *out, 48000, 8000));
	const auto ext = out->extent (0, 48000, 48000 * 6);
	EXPECT_GE (ext.first, 96000);
	EXPECT_LT (ext.first, 96000 + 480);
	EXPECT_LE (ext.second, 2 * 96000 - 1);
	EXPECT_GT (ext.second, 2 * 96000 - 4800);
	EXPECT_NEAR (measured_hz (out->data[0], 96000 + 9600, 2 * 96000 - 9600, 48000), 440.0, 440.0 * 0.01);

	struct Case {
		Trigger::StretchMode mode;
		double clip_tempo;
		double timeline_tempo;
		samplecnt_t length;
	} const cases[] = {
		{ Trigger::Crisp, 100, 120, 96000 },
		{ Trigger::Mixed, 200, 120, 192000 },  /* twice as fast a clip lasts twice as long */
		{ Trigger::Smooth, 60, 120, 57600 },
		{ Trigger::Crisp, 100, 100, 115200 },  /* at its own tempo: as loaded */
		{ Trigger::Mixed, 100, 60, 192000 },
	};
	for (auto const& c : cases) {
		publish_tempo (c.timeline_tempo);
		tr->set_stretch_mode (c.mode);
		tr->set_segment_tempo (c.clip_tempo);
		EXPECT_EQ (tr->data_length (), c.length) << c.clip_tempo << " at " << c.timeline_tempo;
		EXPECT_EQ (tr->stretch_mode (), c.mode);
	}

	/* the length in beats sets the tempo; stretching off plays the clip as loaded */
	tr->set_segment_beatcnt (8);
	EXPECT_DOUBLE_EQ (tr->segment_tempo (), 200.0);
	tr->set_stretchable (false);
	EXPECT_EQ (tr->data_length (), 115200);
	/* bad tempos change nothing */
	tr->set_segment_tempo (-1);
	tr->set_segment_tempo (std::nan (""));
	tr->set_segment_beatcnt (0);
	EXPECT_DOUBLE_EQ (tr->segment_tempo (), 200.0);
	/* a MIDI clip is not stretched */
	MidiTrackList mt = _session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1), false, std::shared_ptr<PluginInfo> (), nullptr, nullptr, 1, "notes", PresentationInfo::max_order);
	TriggerPtr m = mt.front ()->triggerbox ()->trigger (0);
	m->set_stretchable (true);
	EXPECT_FALSE (m->stretchable ());
}

/* A slot's clip is a region its editors can show: the part of the file it
 * plays, or a copy of a track's region (trimming it leaves the track's
 * alone), in the clip's tempo map; the stretch settings and the clip's
 * tempo come back with the session. */
TEST_F (TriggerBoxTest, SlotsKeepTheirRegionTempoAndStretch)
{
	std::shared_ptr<AudioTrack> t = cue_track ("keeper");
	const std::string f = clip_file ("two", clip_signal (96000), 2);
	ASSERT_EQ (t->triggerbox ()->set_from_path (3, f), 0);
	TriggerPtr tr = t->triggerbox ()->trigger (3);
	std::shared_ptr<AudioRegion> r = std::dynamic_pointer_cast<AudioRegion> (tr->region ());
	ASSERT_TRUE (r);
	EXPECT_EQ (r->n_channels (), 2u);
	EXPECT_EQ (r->start_sample (), 0);
	EXPECT_EQ (r->length_samples (), 96000);
	EXPECT_EQ (tr->region (), r) << "made once";
	/* two seconds suggest 120 per minute */
	EXPECT_DOUBLE_EQ (tr->tempo_map ()->tempo_at (Temporal::superclock_t (0)).quarter_notes_per_minute (), 120.0);
	tr->set_segment_tempo (90);
	EXPECT_DOUBLE_EQ (tr->tempo_map ()->tempo_at (Temporal::superclock_t (0)).quarter_notes_per_minute (), 90.0);

	/* trimmed and given back: the slot plays the trimmed part, at the tempo it had */
	r->trim_front (Temporal::timepos_t ((samplepos_t) 24000));
	ASSERT_EQ (tr->set_region (r), 0);
	EXPECT_EQ (tr->data_length (), 72000);
	EXPECT_EQ (tr->region (), r);
	EXPECT_DOUBLE_EQ (tr->segment_tempo (), 90.0);
	tr->set_stretchable (true);
	tr->set_stretch_mode (Trigger::Smooth);
	/* 2.25 beats at 90, at the timeline's 120 */
	EXPECT_EQ (tr->data_length (), 54000);

	/* a region on a playlist is copied */
	std::shared_ptr<Region> whole = tr->region ();
	std::shared_ptr<Playlist> pl = t->playlist ();
	std::shared_ptr<Region> on_track = RegionFactory::create (std::shared_ptr<Region const> (whole), true);
	pl->add_region (on_track, Temporal::timepos_t ((samplepos_t) 0));
	ASSERT_EQ (t->triggerbox ()->set_from_selection (5, on_track), 0);
	TriggerPtr copy = t->triggerbox ()->trigger (5);
	ASSERT_TRUE (copy->region ());
	EXPECT_NE (copy->region (), on_track);
	EXPECT_EQ (copy->region ()->length_samples (), on_track->length_samples ());
	copy->region ()->trim_front (Temporal::timepos_t ((samplepos_t) 48000));
	EXPECT_EQ (on_track->start_sample (), 24000);

	/* an empty slot has none */
	EXPECT_FALSE (t->triggerbox ()->trigger (6)->region ());
	/* how long the slot records is the slot's own too */
	tr->set_capture_duration (Temporal::BBT_Offset (4, 0, 0));
	tr->set_capture_duration (Temporal::BBT_Offset (-1, 0, 0));
	EXPECT_DOUBLE_EQ (t->triggerbox ()->trigger (6)->segment_tempo (), 0.0);

	ASSERT_EQ (_session->save_state (), 0);
	const std::string path = _session->path ();
	_session.reset ();
	_session.reset (new Session (*_engine, path, "cues"));
	std::shared_ptr<Track> back = std::dynamic_pointer_cast<Track> (_session->route_by_name ("keeper"));
	ASSERT_TRUE (back);
	TriggerPtr b = back->triggerbox ()->trigger (3);
	EXPECT_TRUE (b->stretchable ());
	EXPECT_EQ (b->stretch_mode (), Trigger::Smooth);
	EXPECT_DOUBLE_EQ (b->segment_tempo (), 90.0);
	EXPECT_EQ (b->data_length (), 54000);
	EXPECT_EQ (b->capture_duration (), Temporal::BBT_Offset (4, 0, 0));
	std::shared_ptr<AudioRegion> br = std::dynamic_pointer_cast<AudioRegion> (b->region ());
	ASSERT_TRUE (br);
	EXPECT_EQ (br->start_sample (), 24000);
	EXPECT_EQ (br->length_samples (), 72000);
	/* the slot's clip put on the track is still there */
	ASSERT_EQ (back->playlist ()->n_regions (), 1u);
	std::shared_ptr<Region> placed = back->playlist ()->region_list ().front ();
	EXPECT_EQ (placed->start_sample (), 24000);
	EXPECT_EQ (placed->length_samples (), 72000);
}

/* A track (and so its cue box) may outlive its session, held by a view or
 * a script while the next session loads. The next session's tempo map must
 * leave such a box alone: it would stretch the clips again at the rate of a
 * session that is gone (reading freed memory, once sizing gigabytes). */
TEST_F (TriggerBoxTest, BoxesOfAClosedSessionIgnoreTheNextTempoMap)
{
	std::shared_ptr<AudioTrack> t = cue_track ("held");
	ASSERT_EQ (t->triggerbox ()->set_from_path (0, clip_file ("loop", clip_signal (96000), 2)), 0);
	TriggerPtr tr = t->triggerbox ()->trigger (0);
	tr->set_stretchable (true);
	tr->set_segment_tempo (60);
	ASSERT_EQ (tr->data_length (), 48000) << "two seconds at 60, played at 120";
	int heard = 0;
	ZELT::ScopedConnection c;
	tr->PropertyChanged.connect_same_thread (c, [&] (ZELT::PropertyChange const&) { ++heard; });

	/* while the session is there, a new tempo stretches the clip again */
	publish_tempo (60);
	EXPECT_EQ (tr->data_length (), 96000);
	EXPECT_GT (heard, 0);

	_session.reset ();
	heard = 0;
	publish_tempo (90);
	EXPECT_EQ (tr->data_length (), 96000);
	EXPECT_EQ (heard, 0) << "a box of a closed session answered the tempo map";

	/* a session loaded meanwhile, with a tempo map of its own */
	new_session ("next");
	std::shared_ptr<AudioTrack> n = cue_track ("fresh");
	ASSERT_EQ (_session->save_state (), 0);
	const std::string path = _session->path ();
	n.reset ();
	_session.reset ();
	_session.reset (new Session (*_engine, path, "next"));
	ASSERT_TRUE (_session->route_by_name ("fresh"));
	EXPECT_EQ (tr->data_length (), 96000);
	EXPECT_EQ (heard, 0);
}

/* A MIDI clip edited in its slot never writes the file it came from: a
 * clip library's file stays as it was, the edit goes into a file of the
 * session (the same one for the next edit); a track's MIDI region put in a
 * slot is a copy whose notes are the slot's own. */
TEST_F (TriggerBoxTest, EditedMidiClipsLeaveTheirOriginalsAlone)
{
	const std::string lib = _dir + "/library-clip.mid";
	ASSERT_NO_FATAL_FAILURE (write_one_note (lib, { 0x90, 60, 100 }, { 0x80, 60, 0 }, 1920 * 4));
	ASSERT_FALSE (ZELT::path_is_within (_session->path (), lib));
	auto read_bytes = [] (std::string const& path) {
		std::ifstream f (path, std::ios::binary);
		return std::string ((std::istreambuf_iterator<char> (f)), std::istreambuf_iterator<char> ());
	};
	const std::string original = read_bytes (lib);
	auto note_ons = [] (std::string const& path) {
		Noktal::SMF smf;
		return smf.open (path, 1, true) == 0 ? (int) smf.n_note_on_events () : -1;
	};
	auto add_note = [&] (std::shared_ptr<MidiRegion> const& r, uint8_t pitch) {
		MidiModel::NoteDiffCommand* c = r->model ()->new_note_diff_command ("add note");
		c->add (MidiModel::NotePtr (new Noktal::Note<Temporal::Beats> (0, Temporal::Beats (1, 0), Temporal::Beats (1, 0), pitch, 90)));
		r->model ()->apply_diff_command_as_commit (*_session, c);
	};

	MidiTrackList mt = _session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1), false, std::shared_ptr<PluginInfo> (), nullptr, nullptr, 1, "Edits", PresentationInfo::max_order);
	std::shared_ptr<TriggerBox> box = mt.front ()->triggerbox ();
	ASSERT_EQ (box->set_from_path (0, lib), 0);
	TriggerPtr tr = box->trigger (0);
	std::shared_ptr<MidiRegion> r = std::dynamic_pointer_cast<MidiRegion> (tr->region ());
	ASSERT_TRUE (r);
	EXPECT_EQ (r->length ().beats (), Temporal::Beats (4, 0));

	/* an edit, given to the slot as the clip editor does */
	add_note (r, 64);
	ASSERT_EQ (tr->set_region (r), 0);
	const std::string own = tr->path ();
	EXPECT_NE (own, lib);
	EXPECT_TRUE (ZELT::path_is_within (_session->path (), own)) << own;
	EXPECT_EQ (note_ons (own), 2);
	EXPECT_EQ (read_bytes (lib), original) << "the library's file was written";
	EXPECT_EQ (tr->region (), r) << "the editor keeps its region";
	/* the next edit: the same file */
	add_note (r, 67);
	ASSERT_EQ (tr->set_region (r), 0);
	EXPECT_EQ (tr->path (), own);
	EXPECT_EQ (note_ons (own), 3);
	EXPECT_EQ (read_bytes (lib), original);

	/* a track's region: the slot's copy has notes of its own */
	std::shared_ptr<MidiRegion> on_track = std::dynamic_pointer_cast<MidiRegion> (RegionFactory::create (std::shared_ptr<Region const> (r), true));
	ASSERT_TRUE (on_track);
	mt.front ()->playlist ()->add_region (on_track, Temporal::timepos_t (Temporal::Beats (4, 0)));
	ASSERT_EQ (box->set_from_selection (1, on_track), 0);
	TriggerPtr t1 = box->trigger (1);
	std::shared_ptr<MidiRegion> copy = std::dynamic_pointer_cast<MidiRegion> (t1->region ());
	ASSERT_TRUE (copy);
	EXPECT_NE (copy->model (), on_track->model ());
	EXPECT_TRUE (ZELT::path_is_within (_session->path (), t1->path ()));
	const size_t notes_on_track = on_track->model ()->notes ().size ();
	add_note (copy, 72);
	EXPECT_EQ (on_track->model ()->notes ().size (), notes_on_track);
}

/* A slot's stretch changed again and again from another thread while the
 * clip is banged and played by the engine's cycles: every new stretch reaches
 * the process thread whole, what plays stays the clip's sound, and the slot
 * ends up with the length its last tempo asks for. */
TEST_F (TriggerBoxTest, StretchChangedOverAndOverWhileTheClipPlays)
{
	std::shared_ptr<AudioTrack> t = cue_track ("restretch");
	std::shared_ptr<Tap> out = tap (t, 48000 * 20);
	ASSERT_EQ (t->triggerbox ()->set_from_path (0, clip_file ("churn100", bar_at_100 (), 2)), 0);
	TriggerPtr tr = t->triggerbox ()->trigger (0);
	tr->set_stretchable (true);
	ASSERT_EQ (tr->data_length (), 96000);

	roll_from (0);
	std::atomic<bool> done (false);
	std::thread editor ([&] {
		const Trigger::StretchMode modes[] = { Trigger::Crisp, Trigger::Mixed, Trigger::Smooth };
		for (int i = 0; i < 24; ++i) {
			tr->set_stretch_mode (modes[i % 3]);
			tr->set_segment_tempo (i % 2 ? 90.0 : 110.0);
			tr->set_stretchable (i % 5 != 4);
			tr->set_stretchable (true);
		}
		tr->set_segment_tempo (100.0);
		done.store (true);
	});
	while (!done.load ()) {
		tr->bang ();
		VelmorTest::wait_for ([&] { return done.load (); }, 20);
	}
	editor.join ();
	stop ();

	EXPECT_EQ (tr->data_length (), 96000) << "the last tempo's stretch";
	for (uint32_t c = 0; c < 2; ++c) {
		for (size_t i = 0; i < out->data[c].size (); ++i) {
			ASSERT_TRUE (std::isfinite (out->data[c][i]) && std::fabs (out->data[c][i]) <= 1.f) << "channel " << c << " at " << i;
		}
	}
	/* and it plays as it should once the changes are over */
	ASSERT_NO_FATAL_FAILURE (play_once (tr, *out, 0, 8000));
	EXPECT_NEAR (measured_hz (out->data[0], 48000 + 9600, 96000 + 48000 - 9600, 48000), 440.0, 440.0 * 0.01);
}

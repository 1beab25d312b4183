#include <atomic>
#include <cmath>
#include <thread>
#include <dirent.h>

#include "velmor/control/controls.h"
#include "velmor/export/export_handler.h"
#include "velmor/media/audio_playlist.h"
#include "velmor/media/audiofilesource.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/import_status.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/session_playlists.h"
#include "velmor/mixer/amp.h"
#include "velmor/mixer/delivery.h"
#include "velmor/mixer/polarity_processor.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/session/session.h"
#include "velmor/session/session_directory.h"

#include "media_fixture.h"

using namespace VELMOR;
using namespace Temporal;

namespace {

size_t
files_in (std::string const& dir)
{
	size_t n = 0;
	if (DIR* d = opendir (dir.c_str ())) {
		while (struct dirent* e = readdir (d)) {
			if (e->d_name[0] != '.') {
				++n;
			}
		}
		closedir (d);
	}
	return n;
}

/* A step of a chain that scales every channel, and may fold them into one. */
class ScaleProcessor : public Processor
{
public:
	ScaleProcessor (Session& s, float g, bool to_mono = false) : Processor (s, "scale"), _g (g), _to_mono (to_mono) {}
	bool can_support_io_configuration (ChanCount const& in, ChanCount& out) override
	{
		out = _to_mono ? ChanCount (DataType::AUDIO, 1) : in;
		return true;
	}
	void run (BufferSet& bufs, samplepos_t, samplepos_t, double, pframes_t n, bool) override
	{
		const uint32_t nch = input_streams ().n_audio ();
		for (uint32_t c = 0; c < nch; ++c) {
			Sample* d = bufs.get_audio (c).data ();
			for (pframes_t i = 0; i < n; ++i) {
				d[i] *= _g;
			}
		}
		++runs;
	}
	std::atomic<int> runs { 0 };

private:
	float _g;
	bool _to_mono;
};

/* A step that passes the signal on and, while held, keeps a cycle's thread
 * inside until let go; it counts the runs of the thread named its renderer (a
 * bounce's) and tells whether two threads were ever inside it at once. */
class HoldingProcessor : public Processor
{
public:
	HoldingProcessor (Session& s) : Processor (s, "hold") {}
	bool can_support_io_configuration (ChanCount const& in, ChanCount& out) override
	{
		out = in;
		return true;
	}
	void run (BufferSet&, samplepos_t, samplepos_t, double, pframes_t, bool) override
	{
		if (inside.fetch_add (1) > 0) {
			beside = true;
		}
		if (std::this_thread::get_id () == renderer.load ()) {
			++others;
		} else if (hold.load ()) {
			/* a cycle's thread: the process thread or, with several routes,
			 * any of the graph's helpers */
			held = true;
			VelmorTest::wait_for ([this] () { return !hold.load (); }, 60000);
		}
		inside.fetch_sub (1);
	}
	std::atomic<std::thread::id> renderer;
	std::atomic<bool> hold { false };
	std::atomic<bool> held { false };
	std::atomic<bool> beside { false };
	std::atomic<int> inside { 0 };
	std::atomic<int> others { 0 };
};

class TrackBounceTest : public MediaEngineTest
{
protected:
	void SetUp () override
	{
		MediaEngineTest::SetUp ();
		new_session ("bounce");
		_data = { MediaTest::test_signal (_n, 48000, 41, 0.3f), MediaTest::test_signal (_n, 48000, 42, 0.3f) };
	}
	void TearDown () override
	{
		if (_dummy) {
			_dummy->set_manual_cycles (false);
		}
		MediaEngineTest::TearDown ();
	}

	std::vector<std::vector<float>> region_samples (std::shared_ptr<Region> r)
	{
		std::vector<std::vector<float>> out;
		for (uint32_t c = 0; c < r->n_channels (); ++c) {
			std::shared_ptr<AudioFileSource> f = std::dynamic_pointer_cast<AudioFileSource> (r->source (c));
			if (!f) {
				ADD_FAILURE () << "channel " << c << " has no file";
				return {};
			}
			std::vector<std::vector<float>> file = MediaTest::read_sound_file (f->path ());
			if (file.size () != 1) {
				ADD_FAILURE () << f->path () << " is not one channel";
				return {};
			}
			out.push_back (file[0]);
		}
		return out;
	}

	std::vector<std::vector<float>> export_master (samplepos_t start, samplepos_t end, std::string const& label)
	{
		ExportFormatSpecPtr f = _session->get_export_handler ().element_factory ().add_format ();
		f->set_format_id (ExportFormatBase::F_WAV);
		f->set_sample_format (ExportFormatBase::SF_Float);
		f->set_sample_rate (ExportFormatBase::SR_Session);
		EXPECT_TRUE (start_master_export (start, end, f, "export", label));
		EXPECT_TRUE (_session->get_export_handler ().wait_until_finished (120000));
		std::list<std::string> files = _session->get_export_handler ().exported_files ();
		return files.size () == 1 ? MediaTest::read_sound_file (files.front ()) : std::vector<std::vector<float>> ();
	}

	static ::testing::AssertionResult close (std::vector<std::vector<float>> const& got, std::vector<std::vector<float>> const& want, float tol = 1e-6f)
	{
		if (got.size () != want.size ()) {
			return ::testing::AssertionFailure () << got.size () << " channels, not " << want.size ();
		}
		for (size_t c = 0; c < want.size (); ++c) {
			if (got[c].size () != want[c].size ()) {
				return ::testing::AssertionFailure () << "channel " << c << ": " << got[c].size () << " samples, not " << want[c].size ();
			}
			for (size_t i = 0; i < want[c].size (); ++i) {
				if (std::fabs (got[c][i] - want[c][i]) > tol) {
					return ::testing::AssertionFailure () << "channel " << c << " sample " << i << ": " << got[c][i] << ", not " << want[c][i];
				}
			}
		}
		return ::testing::AssertionSuccess ();
	}

	const samplecnt_t _n = 24000;
	std::vector<std::vector<float>> _data;
};

} // namespace

/* A range renders with or without the track's processing before the fader: the
 * trim, the polarity and the chain's own steps are in the new files, the fader
 * is not; the region covers the files whole at the range's start. */
TEST_F (TrackBounceTest, RangeRendersTheProcessingBeforeTheFader)
{
	struct Case {
		const char* what;
		bool with_processing;
		double trim;
		bool invert_left;
		float chain_gain;
		float want_left, want_right;
	};
	const Case cases[] = {
		{ "plain", false, 2.0, true, 0.5f, 1.f, 1.f },
		{ "trim", true, 2.0, false, 1.f, 2.f, 2.f },
		{ "polarity", true, 1.0, true, 1.f, -1.f, 1.f },
		{ "chain step and trim", true, 0.5, false, 3.f, 1.5f, 1.5f },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		std::shared_ptr<AudioTrack> t = track_playing (_data, std::string ("t-") + k.what);
		t->trim ()->activate ();
		t->trim_control ()->set_value (k.trim, ZELT::Controllable::NoGroup);
		t->phase_control ()->set_phase_invert (0, k.invert_left);
		t->gain_control ()->set_value (0.25, ZELT::Controllable::NoGroup); /* the fader stays out */
		std::shared_ptr<ScaleProcessor> sp (new ScaleProcessor (*_session, k.chain_gain));
		ASSERT_EQ (t->add_processor (sp, PreFader), 0);
		run_cycles (4);
		const samplepos_t a = 1000, b = 13000;
		InterThreadInfo itt;
		std::shared_ptr<Region> r = t->bounce_range (a, b, itt, k.with_processing ? t->main_outs () : std::shared_ptr<Processor> (), false, k.what);
		ASSERT_TRUE (r);
		EXPECT_EQ (r->name (), k.what);
		EXPECT_EQ (r->position ().samples (), a);
		EXPECT_EQ (r->length_samples (), b - a);
		EXPECT_TRUE (r->whole_file ());
		EXPECT_FLOAT_EQ (itt.progress.load (), 1.f);
		std::vector<std::vector<float>> want (2);
		for (samplepos_t i = a; i < b; ++i) {
			want[0].push_back (_data[0][i] * k.want_left);
			want[1].push_back (_data[1][i] * k.want_right);
		}
		EXPECT_TRUE (close (region_samples (r), want));
		/* the files are the session's own */
		std::shared_ptr<AudioFileSource> f = std::dynamic_pointer_cast<AudioFileSource> (r->source (0));
		ASSERT_TRUE (f);
		EXPECT_EQ (f->path ().rfind (_session->session_directory ().sound_path (), 0), 0u) << f->path ();
		/* the track itself is as it was */
		EXPECT_EQ (t->playlist ()->n_regions (), 1u);
		EXPECT_EQ (t->freeze_state (), Track::NoFreeze);
	}
}

/* A control changed just before a render is in the file at its new value from
 * the first sample: the render does not take over the de-click ramp that the
 * next cycle would have run towards it. The cycles are held still between the
 * change and the render, as a loaded machine may hold them. */
TEST_F (TrackBounceTest, ARenderHasTheControlsAsTheyAreFromItsFirstSample)
{
	struct Case {
		const char* what;
		bool freeze;
		double trim;
		bool invert_left;
		float want_left, want_right;
	};
	const Case cases[] = {
		{ "trim raised", false, 2.0, false, 2.f, 2.f },
		{ "polarity flipped", false, 1.0, true, -1.f, 1.f },
		{ "trim lowered, frozen", true, 0.5, false, 0.5f, 0.5f },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		std::shared_ptr<AudioTrack> t = track_playing (_data, std::string ("held-") + (k.freeze ? "f" : k.invert_left ? "p" : "t"));
		t->trim ()->activate ();
		t->trim_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
		run_cycles (8);
		_dummy->set_manual_cycles (true);
		t->trim_control ()->set_value (k.trim, ZELT::Controllable::NoGroup);
		t->phase_control ()->set_phase_invert (0, k.invert_left);
		const samplepos_t a = k.freeze ? 0 : 1000, b = k.freeze ? _n : 13000;
		InterThreadInfo itt;
		std::shared_ptr<Region> r;
		if (k.freeze) {
			ASSERT_EQ (t->freeze_me (itt), 0);
			r = t->playlist ()->region_list ().front ();
		} else {
			r = t->bounce_range (a, b, itt, t->main_outs (), false, k.what);
		}
		ASSERT_TRUE (r);
		std::vector<std::vector<float>> want (2);
		for (samplepos_t i = a; i < b; ++i) {
			want[0].push_back (_data[0][i] * k.want_left);
			want[1].push_back (_data[1][i] * k.want_right);
		}
		EXPECT_TRUE (close (region_samples (r), want));
		_dummy->set_manual_cycles (false);
		if (k.freeze) {
			t->unfreeze ();
		}
		t->set_active (false, nullptr);
	}
}

/* A chain that ends with fewer channels than the track plays cannot be rendered
 * for it; without processing it can. A cancelled render leaves no file behind. */
TEST_F (TrackBounceTest, RefusesChannelChangesAndLeavesNothingWhenCancelled)
{
	std::shared_ptr<AudioTrack> t = track_playing (_data, "fold");
	std::shared_ptr<ScaleProcessor> fold (new ScaleProcessor (*_session, 1.f, true));
	ASSERT_EQ (t->add_processor (fold, PreFader), 0);
	EXPECT_FALSE (t->bounceable (t->main_outs (), false));
	EXPECT_FALSE (t->bounceable (t->main_outs (), true));
	EXPECT_TRUE (t->bounceable (std::shared_ptr<Processor> (), false));
	InterThreadInfo itt;
	EXPECT_FALSE (t->bounce_range (0, 1000, itt, t->main_outs (), false));
	EXPECT_EQ (t->freeze_me (itt), -1);
	EXPECT_EQ (t->freeze_state (), Track::NoFreeze);
	fold->deactivate ();
	EXPECT_TRUE (t->bounceable (t->main_outs (), true));

	const std::string sounds = _session->session_directory ().sound_path ();
	const size_t before = files_in (sounds);
	InterThreadInfo cancelled;
	cancelled.cancel = true;
	EXPECT_FALSE (t->bounce_range (0, 10000, cancelled, t->main_outs (), false, "gone"));
	EXPECT_EQ (files_in (sounds), before);
	/* an empty range renders nothing */
	EXPECT_FALSE (t->bounce_range (500, 500, itt, std::shared_ptr<Processor> (), false));
}

/* Freezing plays a render of the processing with that processing bypassed: the
 * master hears the same, the frozen file holds the processed signal, the state
 * survives a reload, and unfreezing puts back the playlist and the processors. */
TEST_F (TrackBounceTest, FreezeBypassesTheProcessingAndSurvivesAReload)
{
	std::shared_ptr<AudioTrack> t = track_playing (_data, "frz", 2000);
	t->trim ()->activate ();
	t->trim_control ()->set_value (2.0, ZELT::Controllable::NoGroup);
	std::shared_ptr<ScaleProcessor> sp (new ScaleProcessor (*_session, 0.75f));
	ASSERT_EQ (t->add_processor (sp, PreFader), 0);
	run_cycles (4);
	const samplepos_t end = 2000 + _n;
	const std::vector<std::vector<float>> live = export_master (0, end, "live");
	ASSERT_EQ (live.size (), 2u);
	std::shared_ptr<Playlist> orig = t->playlist ();

	InterThreadInfo itt;
	ASSERT_EQ (t->freeze_me (itt), 0);
	EXPECT_EQ (t->freeze_state (), Track::Frozen);
	EXPECT_NE (t->playlist (), orig);
	EXPECT_EQ (t->freeze_original_playlist (), orig);
	EXPECT_FALSE (sp->active ());
	EXPECT_FALSE (t->trim ()->active ());
	EXPECT_FALSE (t->can_be_record_enabled ());
	ASSERT_EQ (t->playlist ()->n_regions (), 1u);
	std::shared_ptr<Region> fr = t->playlist ()->region_list ().front ();
	EXPECT_EQ (fr->position ().samples (), 2000);
	EXPECT_EQ (fr->length_samples (), _n);
	EXPECT_EQ (fr->source (0)->length ().samples (), _n);
	std::vector<std::vector<float>> want (2);
	for (int c = 0; c < 2; ++c) {
		for (samplecnt_t i = 0; i < _n; ++i) {
			want[c].push_back (_data[c][i] * 1.5f);
		}
	}
	EXPECT_TRUE (close (region_samples (fr), want));
	const int runs = sp->runs.load ();
	const std::vector<std::vector<float>> frozen = export_master (0, end, "frozen");
	EXPECT_TRUE (close (frozen, live));
	EXPECT_EQ (sp->runs.load (), runs) << "a bypassed step ran";

	/* saved and loaded again (without the test's own step, which a session
	 * cannot load: the freeze forgets a processor that went away) */
	ASSERT_EQ (t->remove_processor (sp), 0);
	const ZELT::ID tid = t->id ();
	const ZELT::ID oid = orig->id ();
	t.reset ();
	sp.reset ();
	orig.reset ();
	fr.reset ();
	ASSERT_EQ (_session->save_state (), 0);
	_session.reset ();
	RegionFactory::delete_all_regions ();
	new_session ("bounce");
	std::shared_ptr<Track> back;
	std::shared_ptr<RouteList> tracks = _session->get_tracks ();
	for (auto const& r : *tracks) {
		if (r->id () == tid) {
			back = std::dynamic_pointer_cast<Track> (r);
		}
	}
	ASSERT_TRUE (back);
	EXPECT_EQ (back->freeze_state (), Track::Frozen);
	ASSERT_TRUE (back->freeze_original_playlist ());
	EXPECT_EQ (back->freeze_original_playlist ()->id (), oid);
	EXPECT_FALSE (back->trim ()->active ());

	back->unfreeze ();
	EXPECT_EQ (back->freeze_state (), Track::UnFrozen);
	EXPECT_EQ (back->playlist ()->id (), oid);
	EXPECT_TRUE (back->trim ()->active ());
	EXPECT_FALSE (back->freeze_original_playlist ());
	run_cycles (4);
	const std::vector<std::vector<float>> thawed = export_master (0, end, "thawed");
	ASSERT_EQ (thawed.size (), 2u);
	for (int c = 0; c < 2; ++c) {
		for (samplecnt_t i = 0; i < _n; i += 997) {
			EXPECT_NEAR (thawed[c][2000 + i], _data[c][i] * 2.f, 1e-6f) << c << " " << i;
		}
	}
}

/* The freeze renders the whole chain up to the main outputs: processing after
 * the fader hears the fader's level, so the fader goes into the render with it
 * and both stop running; with nothing active after the fader, the fader stays
 * out of the render and live. Either way the frozen track plays what it played. */
TEST_F (TrackBounceTest, FreezeTakesWhatFollowsTheFaderAndTheFaderOnlyWithIt)
{
	struct Case {
		const char* what;
		bool post_active;
		float want; /* the render over the source */
		bool fader_rendered;
	};
	const Case cases[] = {
		{ "processing after the fader", true, 0.5f * 0.25f * 3.f, true },
		{ "a bypassed step after the fader", false, 0.5f, false },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		std::shared_ptr<AudioTrack> t = track_playing (_data, std::string ("post-") + (k.post_active ? "on" : "off"), 1000);
		std::shared_ptr<ScaleProcessor> pre (new ScaleProcessor (*_session, 0.5f));
		std::shared_ptr<ScaleProcessor> post (new ScaleProcessor (*_session, 3.f));
		ASSERT_EQ (t->add_processor (pre, PreFader), 0);
		ASSERT_EQ (t->add_processor (post, PostFader), 0);
		if (!k.post_active) {
			post->deactivate ();
		}
		t->gain_control ()->set_value (0.25, ZELT::Controllable::NoGroup);
		run_cycles (8);
		EXPECT_TRUE (t->freezable ());
		EXPECT_EQ (t->freeze_renders_fader (), k.fader_rendered);
		const samplepos_t end = 1000 + _n;
		const std::vector<std::vector<float>> live = export_master (0, end, std::string ("live ") + k.what);
		ASSERT_EQ (live.size (), 2u);

		InterThreadInfo itt;
		ASSERT_EQ (t->freeze_me (itt), 0);
		EXPECT_FALSE (pre->active ());
		EXPECT_FALSE (post->active ());
		EXPECT_EQ (t->amp ()->active (), !k.fader_rendered);
		std::shared_ptr<Region> fr = t->playlist ()->region_list ().front ();
		std::vector<std::vector<float>> want (2);
		for (int c = 0; c < 2; ++c) {
			for (samplecnt_t i = 0; i < _n; ++i) {
				want[c].push_back (_data[c][i] * k.want);
			}
		}
		EXPECT_TRUE (close (region_samples (fr), want, 2e-6f));
		const int pre_runs = pre->runs.load (), post_runs = post->runs.load ();
		const std::vector<std::vector<float>> frozen = export_master (0, end, std::string ("frozen ") + k.what);
		EXPECT_TRUE (close (frozen, live, 2e-6f));
		EXPECT_EQ (pre->runs.load (), pre_runs) << "a frozen step ran";
		EXPECT_EQ (post->runs.load (), post_runs) << "a frozen step after the fader ran";

		t->unfreeze ();
		EXPECT_TRUE (pre->active ());
		EXPECT_EQ (post->active (), k.post_active);
		EXPECT_TRUE (t->amp ()->active ());
		ASSERT_EQ (t->remove_processor (pre), 0);
		ASSERT_EQ (t->remove_processor (post), 0);
		t->set_active (false, nullptr);
	}
}

/* A plug-in keeps what it heard (here a bell filter's memory, ringing for a
 * good part of a second): a freeze and an export each start the plug-ins from
 * silence, so silence in the source stays silence from the first sample, and
 * the export of the frozen track nulls against the export of the live one,
 * whatever played just before either. */
TEST_F (TrackBounceTest, FreezeAndExportStartThePlugInsFromSilence)
{
	PluginManager::instance ().reset ();
	PluginInfoPtr info = PluginManager::instance ().find_plugin (LV2, "urn:peer-audio:lv2:bell");
	ASSERT_TRUE (info) << "the test's bell filter is not on LV2_PATH";
	const samplecnt_t quiet = 2400;
	std::vector<std::vector<float>> data (2, std::vector<float> (quiet, 0.f));
	for (int c = 0; c < 2; ++c) {
		data[c].insert (data[c].end (), _data[c].begin (), _data[c].end ());
	}
	std::shared_ptr<AudioTrack> t = track_playing (data, "ringing");
	std::shared_ptr<PluginInsert> bell (new PluginInsert (*_session, info->load (*_session)));
	ASSERT_EQ (t->add_processor (bell, PreFader), 0);
	std::shared_ptr<Plugin> p = bell->plugin ();
	for (uint32_t i = 0; i < p->parameter_count (); ++i) {
		const std::string sym = p->parameter_symbol (i);
		const double v = sym == "gain" ? 24.0 : sym == "freq" ? 20.0 : sym == "q" ? 10.0 : NAN;
		if (!std::isnan (v)) {
			bell->plugin_control (i)->set_value (v, ZELT::Controllable::NoGroup);
		}
	}
	const samplepos_t end = quiet + _n;
	/* the loud middle heard just before: the filter rings with it */
	auto play_loud = [&] () {
		_session->request_locate (quiet + _n / 2, false, MustStop);
		ASSERT_TRUE (MediaTest::wait_for ([&] { return _session->transport_sample () == quiet + _n / 2; }));
		_session->request_roll ();
		ASSERT_TRUE (MediaTest::wait_for ([&] { return _session->transport_sample () > quiet + _n / 2 + 4800; }));
		_session->request_stop ();
		ASSERT_TRUE (MediaTest::wait_for ([&] { return _session->transport_stopped (); }));
	};
	ASSERT_NO_FATAL_FAILURE (play_loud ());
	const std::vector<std::vector<float>> live = export_master (0, end, "live");
	ASSERT_EQ (live.size (), 2u);
	ASSERT_EQ (live[0].size (), (size_t) end);
	for (samplecnt_t i = 0; i < quiet; ++i) {
		ASSERT_EQ (live[0][i], 0.f) << "the export opens with what the filter heard before, at sample " << i;
	}

	ASSERT_NO_FATAL_FAILURE (play_loud ());
	InterThreadInfo itt;
	ASSERT_EQ (t->freeze_me (itt), 0);
	std::shared_ptr<Region> fr = t->playlist ()->region_list ().front ();
	const std::vector<std::vector<float>> file = region_samples (fr);
	ASSERT_EQ (file.size (), 2u);
	ASSERT_EQ (file[0].size (), (size_t) end);
	for (samplecnt_t i = 0; i < quiet; ++i) {
		ASSERT_EQ (file[0][i], 0.f) << "the frozen file opens with what the filter heard before, at sample " << i;
	}
	ASSERT_NO_FATAL_FAILURE (play_loud ());
	EXPECT_TRUE (close (export_master (0, end, "frozen"), live, 1e-6f));
	bell.reset ();
	t.reset ();
	PluginManager::instance ().reset ();
}

/* A bounce asked for while a cycle is inside the track (a plug-in that stalls, a
 * loaded machine) waits for that cycle however long it takes, for many
 * seconds, and never runs the processing beside it: it renders once the cycle
 * ends, or, cancelled while it waits, fails and leaves no file. */
TEST_F (TrackBounceTest, ARenderWaitsForTheCycleInsideTheTrackAndNeverRunsBesideIt)
{
	const std::string sounds = _session->session_directory ().sound_path ();
	for (bool cancel : { false, true }) {
		SCOPED_TRACE (cancel ? "cancelled while waiting" : "the cycle let go");
		std::shared_ptr<AudioTrack> t = track_playing (_data, cancel ? "held-c" : "held-w");
		std::shared_ptr<HoldingProcessor> hp (new HoldingProcessor (*_session));
		ASSERT_EQ (t->add_processor (hp, PreFader), 0);
		run_cycles (8);
		_dummy->set_manual_cycles (true);
		const size_t before = files_in (sounds);
		hp->hold = true;
		InterThreadInfo itt;
		std::shared_ptr<Region> r;
		std::atomic<bool> bounced { false };
		std::thread cycler;
		std::thread bouncer;
		/* whatever the assertions leave: the cycle let go, both threads joined */
		struct Join {
			HoldingProcessor& hp;
			std::thread& a;
			std::thread& b;
			~Join ()
			{
				hp.hold = false;
				if (a.joinable ()) a.join ();
				if (b.joinable ()) b.join ();
			}
		} const join { *hp, cycler, bouncer };
		/* a stopped, silent track rests and skips its chain: the cycle held has
		 * to run it */
		t->unsettle ();
		cycler = std::thread ([this] () {
			_dummy->run_cycle ();
		});
		ASSERT_TRUE (VelmorTest::wait_for ([&] () { return hp->held.load (); }, 10000));
		/* (the runs of the cycles before were counted too) */
		hp->others = 0;
		bouncer = std::thread ([&] () {
			hp->renderer = std::this_thread::get_id ();
			r = t->bounce_range (1000, 13000, itt, t->main_outs (), false, cancel ? "held-c" : "held-w");
			bounced = true;
		});
		/* the render waits: while let go, well beyond the seconds after which it once
		 * gave up and went ahead (a cycle that long had been taken for a halted
		 * backend); cancelled, a while before the user gives up */
		EXPECT_FALSE (VelmorTest::wait_for ([&] () { return bounced.load () || hp->others.load () > 0; }, cancel ? 1500 : 15000));
		if (cancel) {
			itt.cancel = true;
			EXPECT_TRUE (VelmorTest::wait_for ([&] () { return bounced.load (); }, 10000));
			EXPECT_FALSE (r);
			EXPECT_EQ (hp->others.load (), 0);
			EXPECT_EQ (files_in (sounds), before);
		}
		hp->hold = false;
		cycler.join ();
		bouncer.join ();
		EXPECT_FALSE (hp->beside.load ());
		if (!cancel) {
			ASSERT_TRUE (r);
			EXPECT_GT (hp->others.load (), 0);
			std::vector<std::vector<float>> want (2);
			for (samplepos_t i = 1000; i < 13000; ++i) {
				want[0].push_back (_data[0][i]);
				want[1].push_back (_data[1][i]);
			}
			EXPECT_TRUE (close (region_samples (r), want));
		}
		_dummy->set_manual_cycles (false);
		t->set_active (false, nullptr);
	}
}

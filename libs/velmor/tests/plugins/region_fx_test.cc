#include <atomic>
#include <cmath>
#include <thread>

#include "plugin_fixture.h"

#include "velmor/media/audioregion.h"
#include "velmor/media/butler.h"
#include "velmor/media/import_status.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/session_media.h"
#include "velmor/control/automation_list.h"
#include "velmor/export/export_channel_configuration.h"
#include "velmor/plugins/region_fx_plugin.h"

using namespace VELMOR;

/* Effects on a region: the bell EQ run over a region of a 1 kHz sine at -12 dBFS as
 * the region is read. */
class RegionFxTest : public PluginEngineTest
{
protected:
	void SetUp () override
	{
		PluginEngineTest::SetUp ();
		std::vector<float> sine (96000);
		for (size_t i = 0; i < sine.size (); ++i) {
			sine[i] = 0.25f * sinf (2.f * float (M_PI) * 1000.f * i / 48000.f);
		}
		const std::string path = _dir + "/sine.wav";
		ASSERT_TRUE (VelmorTest::write_wav (path, { sine }, 48000));
		ImportStatus st;
		st.paths.push_back (path);
		_session->import_files (st);
		ASSERT_EQ (st.sources.size (), 1u) << st.error;
		ZELT::PropertyList plist;
		plist.add (Properties::name, std::string ("sine"));
		_region = std::dynamic_pointer_cast<AudioRegion> (RegionFactory::create (st.sources, plist, true));
		ASSERT_TRUE (_region);
		_region->set_fade_in_active (false);
		_region->set_fade_out_active (false);
		_track->playlist ()->add_region (_region, Temporal::timepos_t (0));
	}

	void TearDown () override
	{
		_region.reset ();
		PluginEngineTest::TearDown ();
	}

	std::shared_ptr<RegionFxPlugin> bell (double gain_db)
	{
		PluginInfoPtr info = PluginManager::instance ().find_plugin (LV2, "urn:peer-audio:lv2:bell");
		EXPECT_TRUE (info);
		std::shared_ptr<RegionFxPlugin> fx (new RegionFxPlugin (*_session, Temporal::AudioTime, info ? info->load (*_session) : PluginPtr ()));
		gain (fx)->set_value (gain_db, ZELT::Controllable::NoGroup);
		return fx;
	}
	static std::shared_ptr<AutomationControl> gain (std::shared_ptr<RegionFxPlugin> const& fx)
	{
		for (uint32_t i = 0; i < fx->plugin ()->parameter_count (); ++i) {
			if (fx->plugin ()->parameter_is_control (i) && fx->plugin ()->parameter_symbol (i) == "gain") return fx->plugin_control (i);
		}
		return std::shared_ptr<AutomationControl> ();
	}

	/* The effect's gain automated and played in the region's time: 0 dB for
	 * its first second, +12 dB for its second. */
	static std::shared_ptr<AutomationControl> step_up_after_a_second (std::shared_ptr<RegionFxPlugin> const& fx)
	{
		std::shared_ptr<AutomationControl> g = gain (fx);
		g->alist ()->add (Temporal::timepos_t (0), 0.0);
		g->alist ()->add (Temporal::timepos_t (48000), 0.0);
		g->alist ()->add (Temporal::timepos_t (48001), 12.0);
		g->alist ()->add (Temporal::timepos_t (96000), 12.0);
		g->set_automation_state (Play);
		return g;
	}

	/* the peaks of [from, to) of the region as the disk reader reads it (in steps) */
	static float peak (std::shared_ptr<AudioRegion> const& r, samplepos_t from, samplepos_t to, samplepos_t read_from = 0)
	{
		std::vector<Sample> buf (1024), mix (1024), g (1024);
		float p = 0;
		for (samplepos_t pos = read_from; pos < to; pos += 1024) {
			Sample* b = buf.data ();
			std::fill (buf.begin (), buf.end (), 0.f);
			r->read_channels_at (&b, 0, 1, mix.data (), g.data (), pos, 1024);
			for (int i = 0; i < 1024; ++i) {
				if (pos + i >= from && pos + i < to) p = std::max (p, std::fabs (buf[i]));
			}
		}
		return p;
	}

	/* peak () of a region the track plays, once the butler has read what the last
	 * change made it read again: it reads the region through the same effects, and
	 * a read of its in between starts them afresh from another position */
	float peak_read_alone (std::shared_ptr<AudioRegion> const& r, samplepos_t from, samplepos_t to)
	{
		EXPECT_TRUE (_session->media ().butler ().wait_for_pass (30000)) << "the butler did not come round";
		return peak (r, from, to);
	}

	std::shared_ptr<AudioRegion> _region;
};

TEST_F (RegionFxTest, TheEffectsRunAsTheRegionIsRead)
{
	EXPECT_NEAR (peak_read_alone (_region, 4800, 48000), 0.25f, 0.002f);
	std::shared_ptr<RegionFxPlugin> up = bell (12);
	int changed = 0;
	ZELT::ScopedConnection c;
	_region->PropertyChanged.connect_same_thread (c, [&] (ZELT::PropertyChange const& w) { changed += w.contains (Properties::region_fx_changed); });
	ASSERT_TRUE (_region->add_plugin (up));
	EXPECT_EQ (changed, 1);
	EXPECT_TRUE (_region->has_region_fx ());
	EXPECT_NEAR (db (peak_read_alone (_region, 4800, 48000)) - db (0.25f), 12.f, 0.3f);
	/* a second one after it, and both are heard */
	std::shared_ptr<RegionFxPlugin> down = bell (-6);
	ASSERT_TRUE (_region->add_plugin (down));
	EXPECT_NEAR (db (peak_read_alone (_region, 4800, 48000)) - db (0.25f), 6.f, 0.3f);
	std::vector<std::shared_ptr<RegionFxPlugin>> order;
	_region->foreach_plugin ([&] (std::weak_ptr<RegionFxPlugin> w) { order.push_back (w.lock ()); });
	EXPECT_EQ (order, (std::vector<std::shared_ptr<RegionFxPlugin>> { up, down }));
	ASSERT_TRUE (_region->remove_plugin (down));
	EXPECT_FALSE (_region->remove_plugin (down));

	/* automation in the region's time: a step half way */
	std::shared_ptr<AutomationControl> g = step_up_after_a_second (up);
	EXPECT_NEAR (peak_read_alone (_region, 4800, 47000), 0.25f, 0.01f);
	EXPECT_NEAR (db (peak_read_alone (_region, 52800, 90000)) - db (0.25f), 12.f, 0.3f);
	g->set_automation_state (Off);
	g->set_value (12, ZELT::Controllable::NoGroup);

	/* a copy of the region takes its effects along */
	std::shared_ptr<AudioRegion> copy = std::dynamic_pointer_cast<AudioRegion> (RegionFactory::create (_region, false));
	ASSERT_TRUE (copy && copy->has_region_fx ());
	EXPECT_NEAR (db (peak (copy, 4800, 48000)) - db (0.25f), 12.f, 0.3f);
}

/* A region's effects and their values come back with the session. */
TEST_F (RegionFxTest, EffectsSurviveSaveAndReload)
{
	ASSERT_TRUE (_region->add_plugin (bell (9)));
	const ZELT::ID rid = _region->id ();
	ASSERT_EQ (_session->save_state (), 0);
	const std::string path = _session->path ();
	_region.reset ();
	_track.reset ();
	_session.reset ();

	_session.reset (new Session (*_engine, path, "plugins"));
	std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (_session->route_by_name ("Track"));
	ASSERT_TRUE (t && t->playlist ());
	std::shared_ptr<AudioRegion> r = std::dynamic_pointer_cast<AudioRegion> (t->playlist ()->region_by_id (rid));
	ASSERT_TRUE (r);
	size_t n = 0;
	std::shared_ptr<RegionFxPlugin> fx;
	r->foreach_plugin ([&] (std::weak_ptr<RegionFxPlugin> w) { ++n; fx = w.lock (); });
	ASSERT_EQ (n, 1u);
	EXPECT_NEAR (gain (fx)->get_value (), 9.0, 1e-6);
	EXPECT_NEAR (db (peak_read_alone (r, 4800, 48000)) - db (0.25f), 9.f, 0.3f);
}

/* An effect with lookahead (the console's master limiter, 280 samples at 48 kHz, at
 * rest below its threshold) does not shift the region: what is read lines up with the
 * region read without it, from a fresh start and from read to read. */
TEST_F (RegionFxTest, AnEffectsLatencyIsMadeUpFor)
{
	auto read = [&] (samplepos_t from, samplecnt_t n) {
		std::vector<Sample> out (n, 0.f), mix (1024), g (1024);
		for (samplecnt_t pos = 0; pos < n; pos += 1024) {
			Sample* b = out.data () + pos;
			_region->read_channels_at (&b, 0, 1, mix.data (), g.data (), from + pos, std::min<samplecnt_t> (1024, n - pos));
		}
		return out;
	};
	const std::vector<Sample> dry = read (12000, 8192);
	PluginInfoPtr info = PluginManager::instance ().find_plugin (LADSPA, "9339");
	ASSERT_TRUE (info);
	std::shared_ptr<RegionFxPlugin> lim (new RegionFxPlugin (*_session, Temporal::AudioTime, info->load (*_session)));
	ASSERT_TRUE (_region->add_plugin (lim));
	ASSERT_EQ (lim->latency (), 280);
	/* twice: the second read starts afresh (it does not go on from the first) */
	for (int pass = 0; pass < 2; ++pass) {
		SCOPED_TRACE (pass);
		const std::vector<Sample> wet = read (12000, 8192);
		float worst = 0;
		for (size_t i = 1024; i < wet.size (); ++i) {
			worst = std::max (worst, std::fabs (wet[i] - dry[i]));
		}
		/* half a sample off would leave about 0.01 */
		EXPECT_LT (worst, 2e-3f);
	}
}

/* Two readers of one region through a filter that keeps state from read to read (the
 * bell EQ): one plays it on (as the disk reader does) while, between its reads, another
 * one on a thread of its own reads elsewhere in it (as an export or an analysis does).
 * Each hears exactly what it hears reading the region alone. */
TEST_F (RegionFxTest, EachReaderHearsTheEffectsAsIfItReadAlone)
{
	/* regions of their own, on no playlist: no one else reads them */
	auto region_with_bell = [&] () {
		std::shared_ptr<AudioRegion> r = std::dynamic_pointer_cast<AudioRegion> (RegionFactory::create (_region, false));
		EXPECT_TRUE (r && r->add_plugin (bell (12)));
		return r;
	};
	const samplecnt_t block = 512;
	const int blocks = 40;
	auto read_block = [&] (std::shared_ptr<AudioRegion> const& r, samplepos_t offset, Sample* out) {
		std::vector<Sample> mix (block), g (block);
		std::fill (out, out + block, 0.f);
		r->read_channels_at (&out, 0, 1, mix.data (), g.data (), r->position_sample () + offset, block);
	};
	const samplepos_t starts[2] = { 0, 30000 };
	std::vector<Sample> alone[2], together[2];
	for (int k = 0; k < 2; ++k) {
		std::shared_ptr<AudioRegion> r = region_with_bell ();
		ASSERT_TRUE (r);
		alone[k].resize (block * blocks);
		for (int i = 0; i < blocks; ++i) {
			read_block (r, starts[k] + i * block, alone[k].data () + i * block);
		}
		together[k].resize (block * blocks);
	}
	/* the two take turns, block by block */
	std::shared_ptr<AudioRegion> shared = region_with_bell ();
	ASSERT_TRUE (shared);
	std::atomic<int> turn { 0 };
	auto reader = [&] (int k) {
		for (int i = 0; i < blocks; ++i) {
			while (turn.load () != 2 * i + k) {
				std::this_thread::yield ();
			}
			read_block (shared, starts[k] + i * block, together[k].data () + i * block);
			++turn;
		}
	};
	std::thread playback (reader, 0);
	std::thread other (reader, 1);
	playback.join ();
	other.join ();
	for (int k = 0; k < 2; ++k) {
		float worst = 0;
		for (size_t i = 0; i < alone[k].size (); ++i) {
			worst = std::max (worst, std::fabs (together[k][i] - alone[k][i]));
		}
		EXPECT_LT (worst, 1e-6f) << (k ? "the other reader" : "playback") << " heard the other one's reads";
		/* and the filter is heard: 12 dB up */
		float p = 0;
		for (size_t i = alone[k].size () / 2; i < alone[k].size (); ++i) {
			p = std::max (p, std::fabs (alone[k][i]));
		}
		EXPECT_NEAR (db (p) - db (0.25f), 12.f, 0.3f);
	}
}

/* The pan and gain stage writes nothing while it is silent (gain 0, glided down): what
 * the region then gives is silence, never what an earlier read at gain 12 left in the
 * effect's buffers, whether the same reader starts again from the region's start (a
 * locate) or another reader, on a thread of its own, read loud before. */
TEST_F (RegionFxTest, AnEffectThatWritesNothingGivesSilence)
{
	PluginInfoPtr info = PluginManager::instance ().find_plugin (LADSPA, "9396");
	ASSERT_TRUE (info) << "no pan and gain stage";
	const samplecnt_t block = 1024;
	auto read = [block] (std::shared_ptr<AudioRegion> const& r, samplepos_t offset, samplecnt_t n) {
		std::vector<Sample> out (n, 0.5f), mix (block), g (block);
		for (samplecnt_t pos = 0; pos < n; pos += block) {
			Sample* b = out.data () + pos;
			r->read_channels_at (&b, 0, 1, mix.data (), g.data (), r->position_sample () + offset + pos, std::min (block, n - pos));
		}
		return out;
	};
	for (bool other_thread : { false, true }) {
		SCOPED_TRACE (other_thread ? "another reader read loud" : "the same reader read loud");
		/* a region of its own, on no playlist: no one else reads it */
		std::shared_ptr<AudioRegion> r = std::dynamic_pointer_cast<AudioRegion> (RegionFactory::create (_region, false));
		ASSERT_TRUE (r);
		std::shared_ptr<RegionFxPlugin> fx (new RegionFxPlugin (*_session, Temporal::AudioTime, info->load (*_session)));
		std::shared_ptr<AutomationControl> g = fx->plugin_control (1);
		ASSERT_TRUE (g);
		g->set_value (12, ZELT::Controllable::NoGroup);
		ASSERT_TRUE (r->add_plugin (fx));
		std::vector<Sample> loud;
		if (other_thread) {
			std::thread t ([&] { loud = read (r, 40000, 8 * block); });
			t.join ();
		} else {
			loud = read (r, 40000, 8 * block);
		}
		float peak = 0;
		for (Sample s : loud) {
			peak = std::max (peak, std::fabs (s));
		}
		EXPECT_GT (peak, 2.f) << "the stage was not heard at gain 12";

		g->set_value (0, ZELT::Controllable::NoGroup);
		const std::vector<Sample> quiet = read (r, 0, 8 * block);
		float worst = 0;
		samplecnt_t worst_at = 0;
		for (samplecnt_t i = 0; i < (samplecnt_t) quiet.size (); ++i) {
			if (std::fabs (quiet[i]) > worst) {
				worst = std::fabs (quiet[i]);
				worst_at = i;
			}
		}
		EXPECT_EQ (worst, 0.f) << "at " << worst_at;
	}
}

/* A new state for the effect (undo, a preset) reaches every reader's instances: both
 * readers hear the new setting at once. */
TEST_F (RegionFxTest, EveryReaderFollowsANewState)
{
	std::shared_ptr<AudioRegion> shared = std::dynamic_pointer_cast<AudioRegion> (RegionFactory::create (_region, false));
	std::shared_ptr<RegionFxPlugin> fx = bell (12);
	ASSERT_TRUE (shared && shared->add_plugin (fx));
	const samplecnt_t block = 4096;
	auto read_peak = [&] (samplepos_t offset) {
		std::vector<Sample> out (block), mix (block), g (block);
		Sample* o = out.data ();
		shared->read_channels_at (&o, 0, 1, mix.data (), g.data (), shared->position_sample () + offset, block);
		float p = 0;
		for (samplecnt_t i = block / 2; i < block; ++i) p = std::max (p, std::fabs (out[i]));
		return p;
	};
	/* two readers, each on instances of its own */
	float before[2];
	std::thread other ([&] { before[1] = read_peak (40000); });
	other.join ();
	before[0] = read_peak (0);
	for (float p : before) {
		EXPECT_NEAR (db (p) - db (0.25f), 12.f, 0.3f);
	}
	/* the state of a flat bell, whole and as the plug-in's own state alone */
	for (bool whole : { true, false }) {
		std::shared_ptr<RegionFxPlugin> flat = bell (whole ? 0 : -6);
		XMLNode& st = flat->get_state ();
		if (!whole) {
			st.remove_nodes_and_delete ("Port");
		}
		ASSERT_EQ (fx->set_state (st, ZELT::Stateful::current_state_version), 0);
		delete &st;
		const float want = whole ? 0.f : -6.f;
		EXPECT_NEAR (gain (fx)->get_value (), want, 1e-3);
		float after[2];
		const samplepos_t at = whole ? block : 2 * block;
		after[0] = read_peak (at);
		std::thread again ([&] { after[1] = read_peak (40000 + at); });
		again.join ();
		for (int k = 0; k < 2; ++k) {
			EXPECT_NEAR (db (after[k]) - db (0.25f), want, 0.3f) << (k ? "the other reader" : "playback") << " kept the old setting"
			                                                     << (whole ? "" : " (the plug-in's state alone)");
		}
	}
}

/* A region exported on its own: its processed export runs its audio through
 * its effects (and nothing of the track's), their automation placed from the
 * region's start wherever the region lies; its raw export is the source as
 * it is. */
TEST_F (RegionFxTest, ARegionExportRunsItsAudioThroughItsEffectsAlone)
{
	const samplepos_t at = 24000;
	_region->set_position (Temporal::timepos_t (at));
	std::shared_ptr<RegionFxPlugin> up = bell (0);
	ASSERT_TRUE (_region->add_plugin (up));
	/* 0 dB for the first second of the region, +12 dB for the rest */
	std::shared_ptr<AutomationControl> g = step_up_after_a_second (up);
	/* the track's own gain is not the region's */
	_track->gain_control ()->set_value (0.25, ZELT::Controllable::NoGroup);

	/* what an export of the region writes, block by block, from its position */
	auto exported = [&] (RegionExportChannelFactory::Type t) {
		std::shared_ptr<RegionExportChannelFactory> f (new RegionExportChannelFactory (_session.get (), *_region, *_track, t));
		f->prepare (at);
		std::vector<Sample> out;
		for (samplecnt_t done = 0; done < _region->length_samples (); done += 1024) {
			Sample const* b = f->read (0, 1024);
			EXPECT_NE (b, nullptr);
			if (!b) {
				break;
			}
			out.insert (out.end (), b, b + 1024);
		}
		return out;
	};
	auto peak_of = [] (std::vector<Sample> const& v, size_t from, size_t to) {
		float p = 0;
		for (size_t i = from; i < to && i < v.size (); ++i) {
			p = std::max (p, std::fabs (v[i]));
		}
		return p;
	};

	struct Case {
		char const* what;
		RegionExportChannelFactory::Type type;
		float first_db, second_db;
	};
	for (Case const& c : { Case { "processed", RegionExportChannelFactory::RegionProcessed, 0.f, 12.f },
	                       Case { "raw", RegionExportChannelFactory::UnprocessedRaw, 0.f, 0.f } }) {
		SCOPED_TRACE (c.what);
		std::vector<Sample> const v = exported (c.type);
		ASSERT_GE (v.size (), 96000u);
		EXPECT_NEAR (db (peak_of (v, 4800, 47000)) - db (0.25f), c.first_db, 0.3f);
		EXPECT_NEAR (db (peak_of (v, 52800, 90000)) - db (0.25f), c.second_db, 0.3f);
	}
	g->set_automation_state (Off);
}

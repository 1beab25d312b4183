#include <mutex>
#include <set>
#include <thread>

#include "plugin_fixture.h"

#include "velmor/mixer/io.h"
#include "velmor/mixer/send.h"

using namespace VELMOR;

namespace {

/* Notes which threads ran it (into room made beforehand: nothing is allocated while
 * it runs). */
class ThreadProbe : public Processor
{
public:
	ThreadProbe (Session& s) : Processor (s, "thread probe") { _seen.reserve (1 << 16); activate (); }
	void run (BufferSet&, samplepos_t, samplepos_t, double, pframes_t, bool) override
	{
		if (_seen.size () < _seen.capacity ()) {
			_seen.push_back (std::this_thread::get_id ());
		}
	}
	bool can_support_io_configuration (ChanCount const& in, ChanCount& out) override
	{
		out = in;
		return true;
	}
	std::vector<std::thread::id> _seen;
};

} // namespace

/* A session of 64 routes with every kind of connection between them: the console's
 * mix busses and bus sends, aux sends to effect busses with plug-ins, and outputs wired
 * into other routes' inputs. */
class ParallelGraphTest : public PluginEngineTest
{
protected:
	void build ()
	{
		_session->add_praxel_busses ();
		RouteList fx = _session->new_audio_route (2, 2, nullptr, 4, "FX", PresentationInfo::AudioBus, PresentationInfo::max_order);
		ASSERT_EQ (fx.size (), 4u);
		std::vector<std::shared_ptr<Route>> fxv (fx.begin (), fx.end ());
		ASSERT_TRUE (add_insert (fxv[1], LV2, line_eq_uri (true)));
		const uint32_t ncap = std::min<uint32_t> (6, _dummy->input_channels ());
		/* 12 mix busses + 4 effect busses + the track + 47 channels = 64 routes */
		for (uint32_t i = 0; i < 47; ++i) {
			RouteList rl = _session->new_audio_route (1, 2, nullptr, 1, "Ch" + std::to_string (i), PresentationInfo::AudioBus, PresentationInfo::max_order);
			ASSERT_EQ (rl.size (), 1u);
			std::shared_ptr<Route> r = rl.front ();
			r->input ()->disconnect (nullptr);
			r->input ()->audio (0)->connect ("system:capture_" + std::to_string (1 + i % ncap));
			r->send_enable_control (i % 12)->set_value (1, ZELT::Controllable::NoGroup);
			r->send_level_control (i % 12, 0)->set_value (0.3 + 0.01 * i, ZELT::Controllable::NoGroup);
			r->send_point_controllable (i % 12)->set_value (i % 3 == 0, ZELT::Controllable::NoGroup);
			r->pan_azimuth_control ()->set_value ((i % 7) / 6.0, ZELT::Controllable::NoGroup);
			r->gain_control ()->set_value (0.2 + 0.015 * i, ZELT::Controllable::NoGroup);
			r->strip_control (2, i % 4)->set_value (0.2 + 0.1 * (i % 6), ZELT::Controllable::NoGroup);
			ASSERT_EQ (r->add_aux_send (fxv[i % 4], std::shared_ptr<Processor> ()), 0);
			if (i % 5 == 0) {
				/* wired straight into an effect bus as well */
				for (uint32_t c = 0; c < 2; ++c) {
					r->output ()->audio (c)->connect (fxv[(i / 5) % 4]->input ()->audio (c)->full_name ());
				}
			}
			if (i % 2) {
				r->master_send_enable_control ()->set_value (0, ZELT::Controllable::NoGroup);
			}
		}
		for (uint32_t n = 0; n < 8; ++n) {
			_session->get_praxel (n)->send_enable_control (n % 4)->set_value (1, ZELT::Controllable::NoGroup);
		}
		ASSERT_EQ (_session->get_routes ()->size (), 65u); /* and the master */
	}

	void reset_generators ()
	{
		const DummyBackend::GeneratorType kinds[] = { DummyBackend::SineWave, DummyBackend::PinkNoise, DummyBackend::SquareWave,
			                                          DummyBackend::GaussianWhiteNoise, DummyBackend::SineSweep, DummyBackend::Impulses };
		for (uint32_t i = 0; i < _dummy->input_channels (); ++i) {
			_dummy->set_generator (i, kinds[i % 6], 220.f * (i + 1), 0.2f);
		}
	}

	/* what the playback ports carry over `cycles` cycles of the saved session, run on
	 * `threads` threads; `threads_seen` gets how many threads ran the routes */
	std::vector<float> play (std::string const& path, uint32_t threads, uint32_t cycles, size_t& threads_seen)
	{
		std::vector<float> out;
		_track.reset ();
		_session.reset ();
		/* both runs start from the same state: the loaded session and a fixed number of
		 * cycles, all run here */
		_dummy->set_manual_cycles (true);
		reset_generators ();
		_session.reset (new Session (*_engine, path, "plugins"));
		_session->set_process_threads (threads);
		EXPECT_EQ (_session->process_threads (), threads);
		std::vector<std::shared_ptr<ThreadProbe>> probes;
		for (auto const& r : *_session->get_routes ()) {
			std::shared_ptr<ThreadProbe> p (new ThreadProbe (*_session));
			EXPECT_EQ (r->add_processor (p, PreFader), 0);
			probes.push_back (p);
		}
		for (uint32_t c = 0; c < 32; ++c) {
			EXPECT_TRUE (_dummy->run_cycle ());
		}
		reset_generators ();
		AudioBackend& be = *_engine->current_backend ();
		PortHandle pb[2] = { be.get_port_by_name ("system:playback_1"), be.get_port_by_name ("system:playback_2") };
		const pframes_t n = _engine->samples_per_cycle ();
		for (uint32_t c = 0; c < cycles; ++c) {
			if (!_dummy->run_cycle ()) {
				ADD_FAILURE () << "no manual cycle";
				break;
			}
			for (auto h : pb) {
				float const* s = static_cast<float const*> (be.get_buffer (h, n));
				out.insert (out.end (), s, s + n);
			}
		}
		/* the threads are counted before the backend's own thread runs cycles again
		 * (it would run the probes as well) */
		std::set<std::thread::id> ids;
		for (auto const& p : probes) {
			ids.insert (p->_seen.begin (), p->_seen.end ());
		}
		threads_seen = ids.size ();
		_dummy->set_manual_cycles (false);
		probes.clear ();
		_session.reset ();
		return out;
	}
};

/* The routes on all process threads give what they give on one, sample for sample,
 * on 4 threads and on 8. */
TEST_F (ParallelGraphTest, SixtyFourRoutesGiveOnManyThreadsWhatTheyGiveOnOne)
{
	build ();
	ASSERT_EQ (_session->save_state (), 0);
	const std::string path = _session->path ();

	size_t seen_one = 0;
	const std::vector<float> one = play (path, 1, 200, seen_one);
	EXPECT_EQ (seen_one, 1u);
	ASSERT_FALSE (one.empty ());
	float peak = 0;
	for (float v : one) {
		peak = std::max (peak, std::fabs (v));
	}
	EXPECT_GT (peak, 0.05f) << "the mix is (nearly) silent";
	for (uint32_t threads : { 4u, 8u }) {
		SCOPED_TRACE (std::to_string (threads) + " threads");
		size_t seen_many = 0;
		const std::vector<float> many = play (path, threads, 200, seen_many);
		EXPECT_GT (seen_many, 1u) << "the routes all ran on one thread";
		ASSERT_EQ (one.size (), many.size ());
		size_t differ = 0, first = one.size ();
		for (size_t i = 0; i < one.size (); ++i) {
			if (one[i] != many[i]) {
				++differ;
				first = std::min (first, i);
			}
		}
		EXPECT_EQ (differ, 0u) << "first difference at sample " << first;
	}
}

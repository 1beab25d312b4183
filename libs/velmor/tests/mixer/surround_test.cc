#include <cmath>
#include <random>

#include "mixer/surround_fixture.h"

#include "velmor/control/automation_control.h"
#include "velmor/mixer/surround_pannable.h"
#include "velmor/mixer/surround_return.h"

using namespace VELMOR;
using namespace SurroundSpeakers;

/* Where the amplitude panner puts an object, and that it keeps the energy. */
TEST (SurroundPanning, ObjectsLandOnTheirSpeakersWithTheirEnergy)
{
	const float h = sqrtf (0.5f);
	struct Case {
		const char* where;
		float x, y, z, size;
		bool snap;
		std::vector<std::pair<int, float>> expect; /* speakers with gain; the rest 0 */
	};
	const float spread = 1.f / sqrtf (11.f);
	const Case cases[] = {
		{ "front left", 0, 0, 0, 0, false, { { L, 1 } } },
		{ "front centre", 0.5f, 0, 0, 0, false, { { C, 1 } } },
		{ "rear right", 1, 1, 0, 0, false, { { Rrs, 1 } } },
		{ "left side", 0, 0.5f, 0, 0, false, { { Lss, 1 } } },
		{ "top front left", 0, 0, 1, 0, false, { { Ltf, 1 } } },
		{ "top rear right", 1, 1, 1, 0, false, { { Rtr, 1 } } },
		{ "between left and centre", 0.25f, 0, 0, 0, false, { { L, h }, { C, h } } },
		{ "half way up the left", 0, 0, 0.5f, 0, false, { { L, h }, { Ltf, h } } },
		{ "near the left, snapped", 0.1f, 0.1f, 0.1f, 0, true, { { L, 1 } } },
		{ "the whole room", 0.3f, 0.7f, 0.2f, 1, false,
		  { { L, spread }, { R, spread }, { C, spread }, { Lss, spread }, { Rss, spread }, { Lrs, spread }, { Rrs, spread }, { Ltf, spread }, { Rtf, spread }, { Ltr, spread }, { Rtr, spread } } },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.where);
		float g[SurroundSend::bed_channels];
		SurroundSend::bed_gains (c.x, c.y, c.z, c.size, c.snap, g);
		std::vector<float> want (SurroundSend::bed_channels, 0.f);
		for (auto const& e : c.expect) want[e.first] = e.second;
		for (uint32_t k = 0; k < SurroundSend::bed_channels; ++k) {
			EXPECT_NEAR (g[k], want[k], 1e-5) << "speaker " << k;
		}
	}
	/* anywhere, at any size: the energy is the object's, and the LFE gets none */
	std::mt19937 rng (7);
	std::uniform_real_distribution<float> u (-0.2f, 1.2f);
	for (int i = 0; i < 500; ++i) {
		float g[SurroundSend::bed_channels];
		SurroundSend::bed_gains (u (rng), u (rng), u (rng), std::max (0.f, u (rng)), i % 7 == 0, g);
		float e = 0;
		for (float v : g) e += v * v;
		ASSERT_NEAR (e, 1.f, 1e-4) << i;
		ASSERT_EQ (g[LFE], 0.f);
	}
	/* what is not a number is placed at the default position */
	float g[SurroundSend::bed_channels];
	SurroundSend::bed_gains (NAN, NAN, NAN, NAN, false, g);
	EXPECT_NEAR (g[C], 1.f, 1e-5);
}

/* A session with a surround master and a channel (a bus hearing a -20 dBFS sine). */
class SurroundTest : public SurroundSessionTest
{
protected:
	void SetUp () override
	{
		SurroundSessionTest::SetUp ();
		start ("surround", [this] () {
			_session->SurroundMasterAddedOrRemoved.connect_same_thread (_conn, [this] () { ++_announced; });
			_chan = channel ("Chan", 1);
		});
	}

	void TearDown () override
	{
		_conn.drop_connections ();
		_chan.reset ();
		SurroundSessionTest::TearDown ();
	}

	std::shared_ptr<Route> _chan;
	ZELT::ScopedConnectionList _conn;
	int _announced = 0;
};

/* The surround master comes and goes with its option; every channel sends to it, one
 * pannable per channel, switched out until switched in. */
TEST_F (SurroundTest, TheSurroundMasterAndItsSends)
{
	EXPECT_EQ (_announced, 1);
	EXPECT_TRUE (_session->zephal_barrier ());
	/* the bed, then the headphone pair the sends render their objects into */
	EXPECT_EQ (_srnd->n_inputs ().n_audio (), 14u);
	/* the bed, then its headphone pair */
	EXPECT_EQ (_srnd->n_outputs ().n_audio (), 14u);
	ASSERT_TRUE (_srnd->surround_return ());
	EXPECT_FALSE (_srnd->surround_send ());
	EXPECT_FALSE (_session->master_out ()->surround_send ());
	std::shared_ptr<SurroundSend> s = _chan->surround_send ();
	ASSERT_TRUE (s);
	EXPECT_FALSE (s->active ());
	EXPECT_EQ (s->n_pannables (), 1u);
	EXPECT_TRUE (s->pannable (0));
	EXPECT_FALSE (s->pannable (1));
	/* a stereo channel made later has two, starting left and right */
	std::shared_ptr<Route> st = channel ("Stereo", 2);
	ASSERT_TRUE (st->surround_send ());
	EXPECT_EQ (st->surround_send ()->n_pannables (), 2u);
	EXPECT_EQ (st->surround_send ()->pannable (0)->pan_pos_x->get_value (), 0.0);
	EXPECT_EQ (st->surround_send ()->pannable (1)->pan_pos_x->get_value (), 1.0);
	/* switched in, the channel is the surround master's as measured: nothing before */
	EXPECT_LT (bed_levels ()[C], -90.f);

	_session->config.set_use_surround_master (false);
	EXPECT_FALSE (_session->surround_master ());
	EXPECT_FALSE (_chan->surround_send ());
	EXPECT_EQ (_announced, 2);
	_srnd.reset ();
}

/* A switched-in send puts the channel where its pannable says, at the send's level,
 * and the surround master measures its loudness and true peak. */
TEST_F (SurroundTest, TheSendPansIntoTheBedAndTheMasterMeasuresIt)
{
	std::shared_ptr<SurroundSend> s = _chan->surround_send ();
	std::shared_ptr<SurroundPannable> p = s->pannable (0);
	s->activate ();
	struct Case {
		const char* where;
		double x, y, z;
		int speaker;
	};
	const Case cases[] = {
		{ "front centre", 0.5, 0, 0, C },
		{ "front right", 1, 0, 0, R },
		{ "rear left", 0, 1, 0, Lrs },
		{ "top rear right", 1, 1, 1, Rtr },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.where);
		p->pan_pos_x->set_value (c.x, ZELT::Controllable::NoGroup);
		p->pan_pos_y->set_value (c.y, ZELT::Controllable::NoGroup);
		p->pan_pos_z->set_value (c.z, ZELT::Controllable::NoGroup);
		const std::vector<float> lv = bed_levels ();
		for (int k = 0; k < 12; ++k) {
			if (k == c.speaker) {
				EXPECT_NEAR (lv[k], -20.f, 0.3f);
			} else {
				EXPECT_LT (lv[k], -90.f) << "speaker " << k;
			}
		}
	}
	/* the send's level, and the route's mute */
	s->gain_control ()->set_value (0.5, ZELT::Controllable::NoGroup);
	EXPECT_NEAR (bed_levels ()[Rtr], -26.02f, 0.3f);
	s->gain_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
	_chan->mute_control ()->set_value (1, ZELT::Controllable::NoGroup);
	EXPECT_LT (bed_levels ()[Rtr], -90.f);
	_chan->mute_control ()->set_value (0, ZELT::Controllable::NoGroup);

	/* a -20 dBFS 1 kHz sine on one front speaker reads -23 LUFS and -20 dBTP */
	p->pan_pos_x->set_value (0.5, ZELT::Controllable::NoGroup);
	p->pan_pos_y->set_value (0, ZELT::Controllable::NoGroup);
	p->pan_pos_z->set_value (0, ZELT::Controllable::NoGroup);
	std::shared_ptr<SurroundReturn> ret = _srnd->surround_return ();
	run_cycles (16);
	ret->reset ();
	run_cycles (200); /* a second */
	EXPECT_NEAR (ret->momentary (), -23.0f, 0.3f);
	EXPECT_NEAR (ret->integrated_loudness (), -23.0f, 0.3f);
	EXPECT_NEAR (ret->max_dbtp (), -20.0f, 0.3f);
	/* on a side speaker it counts 1.41 times (1.5 dB more) */
	p->pan_pos_x->set_value (0, ZELT::Controllable::NoGroup);
	p->pan_pos_y->set_value (0.5, ZELT::Controllable::NoGroup);
	run_cycles (16);
	ret->reset ();
	run_cycles (200);
	EXPECT_NEAR (ret->momentary (), -21.5f, 0.3f);
	/* one object in use besides the ten bed channels */
	EXPECT_EQ (ret->total_n_inputs (), 11u);
	s->deactivate ();
	EXPECT_EQ (ret->total_n_inputs (), 10u);
	ret->reset ();
	run_cycles (4);
	EXPECT_LE (ret->momentary (), -90.f);
}

/* The headphone pair: each bed speaker heard from its place. With the spherical
 * head the far ear is quieter and later by the interaural time (more to the side,
 * more later); the crossfeed sends the far ear the low end without delay; the LFE
 * reaches both ears alike; muted, the pair is silent and the bed unchanged. */
TEST_F (SurroundTest, TheBedIsRenderedForHeadphones)
{
	const pframes_t n = 1024;
	SurroundReturn ret (*_session);
	const ChanCount bed (DataType::AUDIO, 12);
	ChanCount out;
	ASSERT_TRUE (ret.can_support_io_configuration (bed, out));
	ASSERT_EQ (out.n_audio (), 14u);
	ASSERT_TRUE (ret.configure_io (bed, out));
	BufferSet bufs;
	bufs.ensure_buffers (out, n);

	struct Case {
		const char* what;
		int speaker;
		int renderer;
		int louder;        /* 0 left, 1 right, -1 alike */
		int min_lag, max_lag; /* samples the other ear is later at 48 kHz */
	} const cases[] = {
		{ "front left, head", 0, SurroundReturn::SphericalHead, 0, 10, 15 },
		{ "front right, head", 1, SurroundReturn::SphericalHead, 1, 10, 15 },
		{ "side left, head", 4, SurroundReturn::SphericalHead, 0, 28, 34 },
		{ "rear right, head", 7, SurroundReturn::SphericalHead, 1, 10, 15 },
		{ "centre, head", 2, SurroundReturn::SphericalHead, -1, 0, 0 },
		{ "LFE, head", 3, SurroundReturn::SphericalHead, -1, 0, 0 },
		{ "side left, crossfeed", 4, SurroundReturn::Crossfeed, 0, 0, 3 },
		{ "top front right, crossfeed", 9, SurroundReturn::Crossfeed, 1, 0, 3 },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		ret.binaural_renderer_control ()->set_value (c.renderer, ZELT::Controllable::NoGroup);
		/* an impulse on one speaker, after a block of silence that clears the lines */
		double energy[2] = { 0, 0 };
		int first[2] = { -1, -1 };
		for (int block = 0; block < 3; ++block) {
			bufs.set_count (bed);
			for (uint32_t k = 0; k < 12; ++k) {
				std::fill (bufs.get_audio (k).data (), bufs.get_audio (k).data () + n, 0.f);
			}
			if (block == 1) {
				bufs.get_audio (c.speaker).data ()[0] = 1.f;
			}
			ret.run (bufs, 0, n, 1.0, n, true);
			ASSERT_EQ (bufs.count ().n_audio (), 14u);
			if (block != 1) {
				continue;
			}
			EXPECT_EQ (bufs.get_audio (c.speaker).data ()[0], 1.f) << "the bed passes unchanged";
			for (int e = 0; e < 2; ++e) {
				Sample const* y = bufs.get_audio (12 + e).data ();
				for (pframes_t i = 0; i < n; ++i) {
					energy[e] += y[i] * y[i];
					if (first[e] < 0 && fabsf (y[i]) > 1e-3f) {
						first[e] = (int) i;
					}
				}
			}
		}
		ASSERT_GE (first[0], 0);
		ASSERT_GE (first[1], 0);
		if (c.louder < 0) {
			EXPECT_NEAR (energy[0], energy[1], 1e-6);
			EXPECT_EQ (first[0], first[1]);
			continue;
		}
		const int near = c.louder, far = 1 - c.louder;
		EXPECT_GT (energy[near], 1.5 * energy[far]);
		EXPECT_EQ (first[near], 0);
		EXPECT_GE (first[far] - first[near], c.min_lag);
		EXPECT_LE (first[far] - first[near], c.max_lag);
	}

	/* muted: the pair fades to silence, the bed stays */
	ret.binaural_mute_control ()->set_value (1, ZELT::Controllable::NoGroup);
	float last_peak = 1.f;
	for (int block = 0; block < 3; ++block) {
		bufs.set_count (bed);
		for (uint32_t k = 0; k < 12; ++k) {
			std::fill (bufs.get_audio (k).data (), bufs.get_audio (k).data () + n, 0.25f);
		}
		ret.run (bufs, 0, n, 1.0, n, true);
		last_peak = 0.f;
		for (int e = 0; e < 2; ++e) {
			for (pframes_t i = n / 2; i < n; ++i) {
				last_peak = std::max (last_peak, fabsf (bufs.get_audio (12 + e).data ()[i]));
			}
		}
		EXPECT_EQ (bufs.get_audio (0).data ()[n - 1], 0.25f);
	}
	EXPECT_EQ (last_peak, 0.f);
}

/* The 5.1 speaker mode: each bed channel lands on its 5.1 speaker (the heights on
 * the floor speakers below, the rears on the sides, 3 dB down), the last six
 * outputs are silent, and the headphone pair still hears the whole bed. */
TEST_F (SurroundTest, TheFiveOneFoldDown)
{
	const pframes_t n = 256;
	SurroundReturn ret (*_session);
	const ChanCount bed (DataType::AUDIO, 12);
	ChanCount out;
	ASSERT_TRUE (ret.can_support_io_configuration (bed, out));
	ASSERT_TRUE (ret.configure_io (bed, out));
	BufferSet bufs;
	bufs.ensure_buffers (out, n);
	EXPECT_EQ (ret.speaker_mode_control ()->get_value (), (double) SurroundReturn::Speakers714);
	ret.speaker_mode_control ()->set_value (SurroundReturn::Speakers51, ZELT::Controllable::NoGroup);
	const float h = 0.70710678f;
	struct Case {
		int from;
		int to;
		float gain;
	} const cases[] = { { 0, 0, 1 }, { 1, 1, 1 }, { 2, 2, 1 }, { 3, 3, 1 }, { 4, 4, 1 }, { 5, 5, 1 },
	                    { 6, 4, h }, { 7, 5, h }, { 8, 0, h }, { 9, 1, h }, { 10, 4, h }, { 11, 5, h } };
	for (auto const& c : cases) {
		SCOPED_TRACE (c.from);
		bufs.set_count (bed);
		for (uint32_t k = 0; k < 12; ++k) {
			std::fill (bufs.get_audio (k).data (), bufs.get_audio (k).data () + n, k == (uint32_t) c.from ? 0.5f : 0.f);
		}
		ret.run (bufs, 0, n, 1.0, n, true);
		for (uint32_t k = 0; k < 12; ++k) {
			EXPECT_NEAR (bufs.get_audio (k).data ()[n - 1], k == (uint32_t) c.to ? 0.5f * c.gain : 0.f, 1e-6) << "output " << k;
		}
		float ears = 0;
		for (int e = 12; e < 14; ++e) {
			ears = std::max (ears, fabsf (bufs.get_audio (e).data ()[n - 1]));
		}
		EXPECT_GT (ears, 0.05f) << "the headphones hear the whole bed";
	}
}

/* Through the engine: the surround master's outputs go to the hardware (with the
 * dummy's eight outputs, the headphone pair to the first two), the headphone pair
 * follows where the send places the channel, and its mute silences it. */
TEST_F (SurroundTest, TheHeadphonePairReachesTheHardware)
{
	std::vector<std::string> outs;
	_engine->get_physical_outputs (DataType::AUDIO, outs);
	ASSERT_EQ (outs.size (), 8u);
	for (uint32_t i = 0; i < 12; ++i) {
		EXPECT_FALSE (_srnd->output ()->audio (i)->connected ()) << i;
	}
	EXPECT_TRUE (_srnd->output ()->audio (12)->connected_to (outs[0]));
	EXPECT_TRUE (_srnd->output ()->audio (13)->connected_to (outs[1]));

	/* only the surround master is heard */
	_session->master_out ()->output ()->disconnect (this);
	std::shared_ptr<SurroundSend> s = _chan->surround_send ();
	std::shared_ptr<SurroundPannable> p = s->pannable (0);
	s->activate ();
	struct Case {
		const char* where;
		double x, y;
		int louder;
	} const cases[] = { { "front left", 0, 0, 0 }, { "front right", 1, 0, 1 }, { "side right", 1, 0.5, 1 } };
	for (auto const& c : cases) {
		SCOPED_TRACE (c.where);
		p->pan_pos_x->set_value (c.x, ZELT::Controllable::NoGroup);
		p->pan_pos_y->set_value (c.y, ZELT::Controllable::NoGroup);
		const float l = settled_peak (0);
		const float r = settled_peak (1);
		const float near = c.louder ? r : l, far = c.louder ? l : r;
		EXPECT_GT (near, 0.05f);
		EXPECT_GT (db (near) - db (far), 1.f);
	}
	_srnd->surround_return ()->binaural_mute_control ()->set_value (1, ZELT::Controllable::NoGroup);
	EXPECT_EQ (settled_peak (0), 0.f);
	EXPECT_EQ (settled_peak (1), 0.f);

	/* the renderer choice and the mute are kept with the session */
	_srnd->surround_return ()->binaural_renderer_control ()->set_value (SurroundReturn::Crossfeed, ZELT::Controllable::NoGroup);
	_srnd->surround_return ()->speaker_mode_control ()->set_value (SurroundReturn::Speakers51, ZELT::Controllable::NoGroup);
	ASSERT_EQ (_session->save_state (), 0);
	const std::string path = _session->path ();
	_chan.reset ();
	_srnd.reset ();
	s.reset ();
	p.reset ();
	_session.reset ();
	_session.reset (new Session (*_engine, path, "surround"));
	ASSERT_TRUE (_session->surround_master ());
	std::shared_ptr<SurroundReturn> back = _session->surround_master ()->surround_return ();
	ASSERT_TRUE (back);
	EXPECT_EQ (back->binaural_renderer_control ()->get_value (), (double) SurroundReturn::Crossfeed);
	EXPECT_EQ (back->binaural_mute_control ()->get_value (), 1.0);
	EXPECT_EQ (back->speaker_mode_control ()->get_value (), (double) SurroundReturn::Speakers51);
	EXPECT_EQ (_session->surround_master ()->n_outputs ().n_audio (), 14u);
	EXPECT_TRUE (_session->surround_master ()->output ()->audio (12)->connected_to (outs[0]));
}

/* Each object's binaural render mode decides how it is heard on headphones
 * (the speakers hear it the same way in every mode): an object at the left
 * side is louder and wider close by, quieter and narrower far away, and with
 * no head model only the left ear hears it. */
TEST_F (SurroundTest, BinauralModesActPerObject)
{
	_session->master_out ()->output ()->disconnect (this);
	std::shared_ptr<SurroundSend> s = _chan->surround_send ();
	std::shared_ptr<SurroundPannable> p = s->pannable (0);
	s->activate ();
	p->pan_pos_x->set_value (0, ZELT::Controllable::NoGroup);
	p->pan_pos_y->set_value (0.5, ZELT::Controllable::NoGroup);
	struct Heard {
		float left, right, side_speaker;
	};
	auto hear = [&] (int mode) {
		p->binaural_render_mode->set_value (mode, ZELT::Controllable::NoGroup);
		Heard h;
		h.left = db (settled_peak (0));
		h.right = db (settled_peak (1));
		h.side_speaker = bed_levels ()[Lss];
		return h;
	};
	const Heard mid = hear (SurroundReturn::DistanceMid);
	const Heard off = hear (SurroundReturn::DistanceOff);
	const Heard near = hear (SurroundReturn::DistanceNear);
	const Heard far = hear (SurroundReturn::DistanceFar);
	EXPECT_GT (mid.left, -30.f);
	EXPECT_GT (mid.left - mid.right, 1.f);
	EXPECT_LT (off.right, -80.f) << "no head: the far ear hears nothing of a source at the side";
	EXPECT_GT (near.left, mid.left + 2.5f);
	EXPECT_GT (near.left - near.right, mid.left - mid.right + 2.f);
	EXPECT_LT (far.left, mid.left - 4.f);
	EXPECT_LT (far.left - far.right, mid.left - mid.right);
	for (Heard const* h : { &off, &near, &far }) {
		EXPECT_NEAR (h->side_speaker, mid.side_speaker, 0.01f) << "the speakers do not hear the mode";
	}

	/* two objects of one send, each in its own mode: one stereo channel at the
	 * left with no head, the other at the right far away */
	std::shared_ptr<Route> pair_route = channel ("Pair", 2);
	std::shared_ptr<SurroundSend> ps = pair_route->surround_send ();
	ASSERT_EQ (ps->n_pannables (), 2u);
	s->deactivate ();
	ps->activate ();
	ps->pannable (0)->pan_pos_x->set_value (0, ZELT::Controllable::NoGroup);
	ps->pannable (0)->pan_pos_y->set_value (0.5, ZELT::Controllable::NoGroup);
	ps->pannable (0)->binaural_render_mode->set_value (SurroundReturn::DistanceOff, ZELT::Controllable::NoGroup);
	ps->pannable (1)->pan_pos_x->set_value (1, ZELT::Controllable::NoGroup);
	ps->pannable (1)->pan_pos_y->set_value (0.5, ZELT::Controllable::NoGroup);
	ps->pannable (1)->binaural_render_mode->set_value (SurroundReturn::DistanceFar, ZELT::Controllable::NoGroup);
	/* the same sine on both: the right ear hears only the far object (the one with
	 * no head reaches the left ear alone), the left ear mostly the unshaded one */
	const float right = db (settled_peak (1));
	EXPECT_NEAR (right, far.left, 0.5f);
	EXPECT_GT (db (settled_peak (0)), right + 4.f);
}

/* Switching the surround sends of all tracks or all mix busses at once. */
TEST_F (SurroundTest, AllSurroundBussing)
{
	_session->add_praxel_busses (12);
	std::shared_ptr<Route> other = channel ("Other", 1);
	_chan->send_enable_control (2)->set_value (1, ZELT::Controllable::NoGroup);
	_chan->send_enable_control (9)->set_value (1, ZELT::Controllable::NoGroup);
	std::shared_ptr<Route> bus = _session->get_praxel (0);
	ASSERT_TRUE (bus->surround_send ());

	_session->set_all_srnd_bussing (false, true);
	EXPECT_TRUE (_chan->surround_send ()->active ());
	EXPECT_TRUE (other->surround_send ()->active ());
	EXPECT_FALSE (bus->surround_send ()->active ());
	/* not heard twice: off mix bus 3, still on the effect bus 10 */
	EXPECT_EQ (_chan->send_enable_control (2)->get_value (), 0.0);
	EXPECT_EQ (_chan->send_enable_control (9)->get_value (), 1.0);

	_session->set_all_srnd_bussing (true, true);
	EXPECT_TRUE (bus->surround_send ()->active ());
	_session->set_all_srnd_bussing (false, false);
	EXPECT_FALSE (_chan->surround_send ()->active ());
	EXPECT_TRUE (bus->surround_send ()->active ());
}

/* The surround master, its sends and their positions come back with the session. */
TEST_F (SurroundTest, SurroundSurvivesSaveAndReload)
{
	std::shared_ptr<SurroundSend> s = _chan->surround_send ();
	s->activate ();
	s->gain_control ()->set_value (0.5, ZELT::Controllable::NoGroup);
	s->pannable (0)->pan_pos_x->set_value (0.8, ZELT::Controllable::NoGroup);
	s->pannable (0)->pan_pos_z->set_value (0.3, ZELT::Controllable::NoGroup);
	s->pannable (0)->pan_size->set_value (0.4, ZELT::Controllable::NoGroup);
	s->pannable (0)->binaural_render_mode->set_value (2, ZELT::Controllable::NoGroup);
	ASSERT_EQ (_session->save_state (), 0);
	const std::string path = _session->path ();
	_chan.reset ();
	_srnd.reset ();
	s.reset ();
	_session.reset ();

	_session.reset (new Session (*_engine, path, "surround"));
	ASSERT_TRUE (_session->surround_master ());
	EXPECT_TRUE (_session->config.get_use_surround_master ());
	std::shared_ptr<Route> c = _session->route_by_name ("Chan");
	ASSERT_TRUE (c && c->surround_send ());
	std::shared_ptr<SurroundSend> l = c->surround_send ();
	EXPECT_TRUE (l->active ());
	EXPECT_EQ (l->target_route (), _session->surround_master ());
	EXPECT_NEAR (l->gain_control ()->get_value (), 0.5, 1e-6);
	ASSERT_EQ (l->n_pannables (), 1u);
	EXPECT_NEAR (l->pannable (0)->pan_pos_x->get_value (), 0.8, 1e-6);
	EXPECT_NEAR (l->pannable (0)->pan_pos_z->get_value (), 0.3, 1e-6);
	EXPECT_NEAR (l->pannable (0)->pan_size->get_value (), 0.4, 1e-6);
	EXPECT_EQ (l->pannable (0)->binaural_render_mode->get_value (), 2.0);
	/* one surround master, one send */
	size_t masters = 0;
	for (auto const& r : *_session->get_routes ()) masters += r->is_surround_master ();
	EXPECT_EQ (masters, 1u);
	size_t sends = 0;
	for (auto const& p : c->processors ()) sends += bool (std::dynamic_pointer_cast<SurroundSend> (p));
	EXPECT_EQ (sends, 1u);
}

/* The pannables' automation plays: the object moves from the left to the right
 * speaker where its x says, and the control shows where it is. */
TEST_F (SurroundTest, PannerAutomationPlays)
{
	std::shared_ptr<SurroundSend> s = _chan->surround_send ();
	s->activate ();
	std::shared_ptr<AutomationControl> x = s->pannable (0)->pan_pos_x;
	x->alist ()->add (Temporal::timepos_t (0), 0.0);
	x->alist ()->add (Temporal::timepos_t (96000), 0.0);
	x->alist ()->add (Temporal::timepos_t (96001), 1.0);
	x->alist ()->add (Temporal::timepos_t (10000000), 1.0);
	x->set_automation_state (Play);
	int announced = 0;
	ZELT::ScopedConnection c;
	x->Changed.connect_same_thread (c, [&] (bool, ZELT::Controllable::GroupControlDisposition) { ++announced; });
	_session->request_locate (0, false, MustRoll);
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_rolling () && _session->audible_sample () > 4800; }, 10000));
	std::vector<float> before = bed_levels ();
	/* (two seconds in: the step is still well ahead, whatever the machine's pace) */
	ASSERT_LT (_session->audible_sample (), 96000);
	EXPECT_NEAR (before[L], -20.f, 0.3f);
	EXPECT_LT (before[R], -90.f);
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->audible_sample () > 110000; }, 10000));
	std::vector<float> after = bed_levels ();
	EXPECT_NEAR (after[R], -20.f, 0.3f);
	EXPECT_LT (after[L], -90.f);
	EXPECT_EQ (x->get_value (), 1.0);
	_session->request_stop ();
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { _srnd->deliver_processor_notices (); _chan->deliver_processor_notices (); return announced > 0; }, 5000));
}

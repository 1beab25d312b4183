/* The monitor section as a user meets it: one tone played into the first two
 * inputs (one signal split to both, in phase) feeds a new stereo track,
 * which listens to its input while the transport is stopped. In the mixer
 * the "MON" button adds the monitor section, and from then on what the sound
 * card plays follows its buttons: "Dim" lowers both outputs by the dim level
 * (-20 dB), and the left channel's invert with "Mono" cancels the tone on
 * both. Saved with Ctrl+S, the session keeps the section's state. */

#include <cmath>
#include <functional>

#include "journey.h"

#include "zelt/xml.h"

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/session/session.h"


using namespace journey;

namespace {

uint64_t
cycles ()
{
	VELMOR::AudioEngine* e = VELMOR::AudioEngine::instance ();
	VELMOR::DummyBackend* d = e ? dynamic_cast<VELMOR::DummyBackend*> (e->current_backend ().get ()) : nullptr;
	return d ? d->cycle_count () : 0;
}

/* the peaks of both outputs over some thirty cycles, once what came before
 * has passed */
std::pair<float, float>
settled_peaks (User& u)
{
	for (int pass = 0; pass < 2; ++pass) {
		u.playback_peak (0);
		u.playback_peak (1);
		uint64_t const c0 = u.gui ([] { return cycles (); });
		EXPECT_TRUE (u.wait_until ("thirty cycles of the engine", [&] { return u.gui ([] { return cycles (); }) > c0 + 30; }));
	}
	float const l = u.playback_peak (0);
	float const r = u.playback_peak (1);
	return std::make_pair (l, r);
}

/* the same tone on both of the first capture channels, from the backend's
 * sample clock, so the two are in phase */
bool
split_tone_into_both_inputs (float hz, float amplitude)
{
	VELMOR::AudioEngine* e = VELMOR::AudioEngine::instance ();
	VELMOR::DummyBackend* d = e ? dynamic_cast<VELMOR::DummyBackend*> (e->current_backend ().get ()) : nullptr;
	if (!d) {
		return false;
	}
	double const rate = e->sample_rate ();
	VELMOR::DummyBackend::CaptureFeed const tone = [hz, amplitude, rate] (VELMOR::Sample* buf, VELMOR::pframes_t n, VELMOR::samplepos_t t) {
		for (VELMOR::pframes_t i = 0; i < n; ++i) {
			buf[i] = amplitude * (float) sin (2 * M_PI * hz * (double) (t + i) / rate);
		}
	};
	d->set_capture_feed (0, amplitude > 0 ? tone : VELMOR::DummyBackend::CaptureFeed ());
	d->set_capture_feed (1, amplitude > 0 ? tone : VELMOR::DummyBackend::CaptureFeed ());
	return true;
}

float
db (float v)
{
	return v > 0 ? 20.f * log10f (v) : -200.f;
}

} // namespace

TEST (Journeys, MonitorSectionDimMonoAndInvertChangeWhatTheOutputsCarry)
{
	JourneyHome home ("monitor");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "listen"));
		std::string name;
		ASSERT_TRUE (add_audio_track (u, name));
		ASSERT_TRUE (u.gui ([] { return split_tone_into_both_inputs (1000.f, 0.25f); }));
		/* the track is not armed: with the transport stopped it hears its input as talkback */
		u.gui ([] { VELMOR::Config->set_auto_input_does_talkback (true); return true; });

		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.click (Look::text ("MON").in_main_window ()));
		ASSERT_TRUE (u.click (Look::text ("Yes")));
		Look const dim = Look::action ("Monitor Section/monitor-dim-all").in_main_window ();
		Look const mono = Look::action ("Monitor Section/monitor-mono").in_main_window ();
		Look const invert_left = Look::action ("Monitor/monitor-invert-0").in_main_window ();
		ASSERT_TRUE (u.wait_for (dim, 10000)) << "the monitor section in the mixer";
		ASSERT_TRUE (u.wait_until ("the monitor bus", [&] { return u.gui ([] { return program_session ()->monitor_out () != nullptr; }); }));

		std::pair<float, float> const open = settled_peaks (u);
		ASSERT_GT (open.first, 0.05f) << "the tone reaches the left output through the monitor bus";
		ASSERT_GT (open.second, 0.05f) << "and the right one";

		ASSERT_TRUE (u.click (dim));
		std::pair<float, float> const dimmed = settled_peaks (u);
		EXPECT_NEAR (db (dimmed.first), db (open.first) - 20.f, 1.f);
		EXPECT_NEAR (db (dimmed.second), db (open.second) - 20.f, 1.f);
		ASSERT_TRUE (u.click (dim));
		std::pair<float, float> const back = settled_peaks (u);
		EXPECT_NEAR (db (back.first), db (open.first), 1.f) << "undimmed";

		ASSERT_TRUE (u.click (invert_left));
		std::pair<float, float> const inverted = settled_peaks (u);
		EXPECT_NEAR (db (inverted.first), db (open.first), 1.f) << "inverted alone, the level stays";
		ASSERT_TRUE (u.click (mono));
		std::pair<float, float> const cancelled = settled_peaks (u);
		EXPECT_LT (cancelled.first, open.first * 0.01f) << "left inverted and summed with the right, the tone cancels";
		EXPECT_LT (cancelled.second, open.second * 0.01f);

		ASSERT_TRUE (u.gui ([] { return split_tone_into_both_inputs (1000.f, 0.f); }));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "listen" }, steps));

	/* the monitor processor's state in the saved session */
	XMLTree tree;
	ASSERT_TRUE (tree.read (home.home () + "/listen/listen.praxel"));
	XMLNode const* monitor = nullptr;
	std::function<void (XMLNode const&)> find = [&] (XMLNode const& n) {
		std::string type;
		if (!monitor && n.name () == "Processor" && n.get_property ("type", type) && type == "monitor") {
			monitor = &n;
		}
		for (XMLNode const* c : n.children ()) {
			find (*c);
		}
	};
	find (*tree.root ());
	ASSERT_NE (monitor, nullptr) << "a monitor processor in the saved session";
	bool yn = false;
	EXPECT_TRUE (monitor->get_property ("mono", yn) && yn);
	EXPECT_TRUE (monitor->get_property ("dim-all", yn) && !yn);
	bool left_inverted = false, right_inverted = true;
	for (XMLNode const* c : monitor->children ()) {
		uint32_t id;
		if (c->name () == "Channel" && c->get_property ("id", id)) {
			(id == 0 ? left_inverted : right_inverted) = c->get_property ("invert", yn) && yn;
		}
	}
	EXPECT_TRUE (left_inverted);
	EXPECT_FALSE (right_inverted);
}

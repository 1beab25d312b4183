#include "plugin_fixture.h"

#include "velmor/control/automation_list.h"

using namespace VELMOR;

/* Where automation of a plug-in parameter takes effect: a step of the bell EQ's gain
 * (a filter whose output equals its input at 0 dB) at a sample of the timeline shows
 * in the output within the insert's automation step (32 samples) of that sample. */
class AutomationPositionTest : public PluginEngineTest
{
protected:
	/* the timeline position of the first output sample that differs from the input */
	samplepos_t first_change (std::shared_ptr<Route> const& bus, bool automate, samplepos_t step_at)
	{
		std::shared_ptr<PluginInsert> bell = add_insert (bus, LV2, "urn:peer-audio:lv2:bell");
		EXPECT_TRUE (bell);
		if (!bell) return -1;
		std::shared_ptr<AutomationControl> gain = bell->plugin_control (port (bell, "gain"));
		std::shared_ptr<AutomationList> l = gain->alist ();
		l->add (Temporal::timepos_t (0), 0.0);
		l->add (Temporal::timepos_t (step_at - 1), 0.0);
		l->add (Temporal::timepos_t (step_at), automate ? 12.0 : 0.0);
		l->add (Temporal::timepos_t (step_at + 48000), automate ? 12.0 : 0.0);
		gain->set_automation_state (Play);

		_dummy->set_manual_cycles (true);
		_session->request_locate (0, false, MustRoll);
		for (int k = 0; k < 16 && !_session->transport_rolling (); ++k) {
			_dummy->run_cycle ();
		}
		EXPECT_TRUE (_session->transport_rolling ());
		AudioBackend& be = *_engine->current_backend ();
		PortHandle in = be.get_port_by_name ("system:capture_1");
		PortHandle out = be.get_port_by_name ("system:playback_1");
		const pframes_t n = _engine->samples_per_cycle ();
		samplepos_t found = -1;
		for (int k = 0; k < 1000 && found < 0; ++k) {
			const samplepos_t t = _session->transport_sample ();
			_dummy->run_cycle ();
			float const* x = static_cast<float const*> (be.get_buffer (in, n));
			float const* y = static_cast<float const*> (be.get_buffer (out, n));
			for (pframes_t i = 0; i < n; ++i) {
				/* the bus sends its mono input to both sides at -3 dB */
				if (std::fabs (y[i] - x[i] * 0.70710678f) > 1e-3f) {
					found = t + i;
					break;
				}
			}
			if (t > step_at + 4 * n) {
				break;
			}
		}
		_dummy->set_manual_cycles (false);
		_session->request_stop ();
		return found;
	}
};

TEST_F (AutomationPositionTest, AStepLandsWithinTheAutomationStep)
{
	/* the track silent: a bus hears the hardware input, rolling or not */
	_track->gain_control ()->set_value (0, ZELT::Controllable::NoGroup);
	std::shared_ptr<Route> bus = input_bus ("Bus");
	/* straight to the hardware (the master's limiter would delay it) */
	for (uint32_t c = 0; c < 2; ++c) {
		bus->output ()->audio (c)->disconnect_all ();
		bus->output ()->audio (c)->connect ("system:playback_" + std::to_string (c + 1));
	}
	_session->master_out ()->output ()->disconnect (nullptr);
	const samplepos_t step = 24000 + 77;
	const samplepos_t at = first_change (bus, true, step);
	ASSERT_GE (at, 0) << "the step never showed";
	EXPECT_GE (at, step - 32);
	EXPECT_LE (at, step + 32);
}

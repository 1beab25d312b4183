/* The surround master's capture for an immersive export: the objects leave the
 * bed that their sends feed, the return puts them back as the sends would have,
 * so the master's bed is heard and measured as without a capture; and the
 * capture holds the direct bed and each object apart. */

#include <cmath>

#include "mixer/surround_fixture.h"

#include "velmor/control/automation_control.h"
#include "velmor/mixer/surround_capture.h"
#include "velmor/mixer/surround_pannable.h"
#include "velmor/mixer/surround_return.h"

using namespace VELMOR;
using namespace SurroundSpeakers;

class SurroundCaptureTest : public SurroundSessionTest
{
protected:
	void SetUp () override
	{
		SurroundSessionTest::SetUp ();
		start ("capture");
	}

	/* the same levels, speaker by speaker (silent where they were silent) */
	static void expect_alike (std::vector<float> const& levels, std::vector<float> const& were)
	{
		ASSERT_EQ (levels.size (), were.size ());
		for (size_t k = 0; k < levels.size (); ++k) {
			SCOPED_TRACE (k);
			if (were[k] < -90.f) {
				EXPECT_LT (levels[k], -90.f);
			} else {
				EXPECT_NEAR (levels[k], were[k], 0.05f);
			}
		}
	}
};

TEST_F (SurroundCaptureTest, ObjectsAreCapturedApartAndStillHeardInTheBed)
{
	std::shared_ptr<Route> a = channel ("A", 2);
	std::shared_ptr<Route> b = channel ("B", 1);
	std::shared_ptr<Route> off = channel ("Off", 1);
	for (auto const& r : { a, b }) {
		r->surround_send ()->activate ();
	}
	std::shared_ptr<SurroundSend> sa = a->surround_send ();
	std::shared_ptr<SurroundSend> sb = b->surround_send ();
	sb->pannable (0)->pan_pos_x->set_value (1, ZELT::Controllable::NoGroup);
	sb->pannable (0)->pan_pos_y->set_value (1, ZELT::Controllable::NoGroup);
	sb->pannable (0)->pan_pos_z->set_value (1, ZELT::Controllable::NoGroup);
	sb->gain_control ()->set_value (0.5, ZELT::Controllable::NoGroup);
	std::shared_ptr<SurroundReturn> ret = _srnd->surround_return ();
	/* the bed and the three channels switched in; the switched-out send is none */
	EXPECT_EQ (ret->adm_channel_count (), 15u);

	const std::vector<float> before = bed_levels ();
	std::vector<SurroundReturn::CapturedObject> objs = ret->start_capture (8192);
	ASSERT_EQ (objs.size (), 3u);
	/* in the order of the strips, a channel each */
	EXPECT_EQ (objs[0].route, "A");
	EXPECT_EQ (objs[0].channel, 0u);
	EXPECT_EQ (objs[1].route, "A");
	EXPECT_EQ (objs[1].channel, 1u);
	EXPECT_EQ (objs[2].route, "B");
	EXPECT_EQ (sa->capture_first (), 0);
	EXPECT_EQ (sb->capture_first (), 2);
	EXPECT_EQ (off->surround_send ()->capture_first (), -1);
	SurroundCapture& cap = ret->capture ();
	EXPECT_TRUE (cap.active ());
	EXPECT_EQ (cap.n_bed (), SurroundSend::bed_channels);
	EXPECT_EQ (cap.n_objects (), 3u);

	/* heard as before, speaker by speaker */
	const std::vector<float> during = bed_levels ();
	expect_alike (during, before);
	EXPECT_NEAR (during[Rtr], -26.02f, 0.3f);

	/* the capture: the objects at their sends' levels, where their pannables are;
	 * nothing reaches the master's inputs directly */
	auto peak = [&] (Sample const* s) {
		float p = 0;
		for (pframes_t i = 0; i < 256; ++i) p = std::max (p, fabsf (s[i]));
		return p;
	};
	ASSERT_TRUE (VelmorTest::wait_for ([&] { return peak (cap.object_audio (2)) > 0.04f; }, 5000));
	EXPECT_NEAR (peak (cap.object_audio (0)), 0.1f, 0.01f);
	EXPECT_NEAR (peak (cap.object_audio (1)), 0.1f, 0.01f);
	EXPECT_NEAR (peak (cap.object_audio (2)), 0.05f, 0.005f);
	EXPECT_FLOAT_EQ (cap.object (2).x, 1.f);
	EXPECT_FLOAT_EQ (cap.object (2).z, 1.f);
	EXPECT_FLOAT_EQ (cap.object (0).x, 0.f);
	EXPECT_FLOAT_EQ (cap.object (1).x, 1.f);
	for (uint32_t k = 0; k < SurroundSend::bed_channels; ++k) {
		EXPECT_EQ (peak (cap.bed (k)), 0.f) << k;
	}

	/* given back, the objects are the bed's again */
	ret->stop_capture ();
	EXPECT_FALSE (cap.active ());
	EXPECT_EQ (sa->capture_first (), -1);
	EXPECT_EQ (sb->capture_first (), -1);
	EXPECT_NEAR (bed_levels ()[Rtr], -26.02f, 0.3f);
}

/* A send's own meter shows what it sends, capture or not: its objects, taken
 * out of the bed it feeds, are still metered where they are placed. */
TEST_F (SurroundCaptureTest, ASendsMeterShowsItsObjectsDuringACapture)
{
	std::shared_ptr<Route> a = channel ("A", 1);
	std::shared_ptr<SurroundSend> sa = a->surround_send ();
	sa->activate ();
	sa->pannable (0)->pan_pos_x->set_value (1, ZELT::Controllable::NoGroup);
	sa->gain_control ()->set_value (0.5, ZELT::Controllable::NoGroup);
	sa->set_metering (true);
	auto send_levels = [&] () { return settled_levels (sa->meter ()); };
	const std::vector<float> before = send_levels ();
	/* the front right speaker, at the send's level: 0.1 * 0.5 */
	EXPECT_NEAR (before[R], -26.02f, 0.3f);

	std::shared_ptr<SurroundReturn> ret = _srnd->surround_return ();
	ASSERT_EQ (ret->start_capture (8192).size (), 1u);
	ASSERT_EQ (sa->capture_first (), 0);
	expect_alike (send_levels (), before);
	/* and the send meters a change of its level, in a capture and after it */
	sa->gain_control ()->set_value (0.25, ZELT::Controllable::NoGroup);
	EXPECT_NEAR (send_levels ()[R], -32.04f, 0.3f);
	ret->stop_capture ();
	EXPECT_NEAR (send_levels ()[R], -32.04f, 0.3f);
}

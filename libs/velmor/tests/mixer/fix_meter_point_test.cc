/* A route's meter point is saved under the name the enum registry gives it and
 * read back from it; a name the registry does not know meters post-fader. */

#include "fixture.h"

#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "zelt/enumwriter.h"
#include "zelt/xml.h"

using namespace VELMOR;

class MeterPointStateTest : public EngineTest
{
protected:
	void SetUp () override
	{
		EngineTest::SetUp ();
		new_session ("meterpoint");
		AudioTrackList tl = _session->new_audio_track (1, 2, nullptr, 1, "M", PresentationInfo::max_order);
		ASSERT_EQ (tl.size (), 1u);
		_route = tl.front ();
	}

	/* the route's own state with the meter point written as `text`, loaded while it meters at `before` */
	MeterPoint load (std::string const& text, MeterPoint before)
	{
		std::unique_ptr<XMLNode> node (&_route->get_state ());
		node->set_property ("meter-point", text);
		_route->set_meter_point (before);
		EXPECT_EQ (_route->set_state (*node, ZELT::Stateful::current_state_version), 0) << text;
		return _route->meter_point ();
	}

	std::shared_ptr<Route> _route;
};

TEST_F (MeterPointStateTest, EveryPointRoundTripsUnderItsRegisteredName)
{
	const struct {
		MeterPoint point;
		char const* name;
	} cases[] = {
		{ MeterInput, "MeterInput" },
		{ MeterPreFader, "MeterPreFader" },
		{ MeterPostFader, "MeterPostFader" },
		{ MeterOutput, "MeterOutput" },
		{ MeterCustom, "MeterCustom" },
	};
	for (auto const& c : cases) {
		EXPECT_EQ (ZELT::enum_2_string (c.point), c.name);
		_route->set_meter_point (c.point);
		std::unique_ptr<XMLNode> node (&_route->get_state ());
		std::string saved;
		ASSERT_TRUE (node->get_property ("meter-point", saved)) << c.name;
		EXPECT_EQ (saved, c.name);
		/* read back into a route that meters elsewhere */
		const MeterPoint other = c.point == MeterInput ? MeterOutput : MeterInput;
		EXPECT_EQ (load (saved, other), c.point) << c.name;
	}
}

TEST_F (MeterPointStateTest, UnknownNameMetersPostFader)
{
	for (char const* bad : { "Sideways", "", "MeterNowhere" }) {
		EXPECT_EQ (load (bad, MeterInput), MeterPostFader) << "'" << bad << "'";
	}
}

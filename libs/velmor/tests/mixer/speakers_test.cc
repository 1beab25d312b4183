/* The speaker layout: ids that stay with their speakers, every kind of change
 * announced, places as text and XML, and the session's layout kept in its
 * configuration. */

#include <cmath>

#include "fixture.h"

#include "zelt/xml.h"

#include "velmor/mixer/speakers.h"

using namespace VELMOR;

TEST (Speakers, IdsStayWithTheirSpeakersAndEveryChangeIsAnnounced)
{
	Speakers sp;
	int changes = 0;
	ZELT::ScopedConnection c;
	sp.Changed.connect_same_thread (c, [&changes] () { ++changes; });

	int const a = sp.add (ZELT::AngularVector (30, 0, 1));
	int const b = sp.add (ZELT::AngularVector (330, 0, 1));
	int const d = sp.add (ZELT::AngularVector (180, 10, 2));
	EXPECT_EQ (changes, 3);

	EXPECT_TRUE (sp.remove (b));
	EXPECT_FALSE (sp.remove (b));
	ASSERT_EQ (sp.size (), 2u);
	EXPECT_EQ (sp.speakers ()[0]->id (), a);
	EXPECT_EQ (sp.speakers ()[1]->id (), d);
	EXPECT_EQ (changes, 4);

	/* moved through the layout, or on the speaker itself (a drag) */
	EXPECT_TRUE (sp.move (d, ZELT::AngularVector (90, 10, 2)));
	EXPECT_EQ (changes, 5);
	sp.speakers ()[0]->move (ZELT::AngularVector (45, 0, 1));
	EXPECT_EQ (changes, 6);
	/* to where it is: nothing changes */
	sp.speakers ()[0]->move (ZELT::AngularVector (45, 0, 1));
	EXPECT_EQ (changes, 6);
	EXPECT_FALSE (sp.move (b, ZELT::AngularVector (0, 0, 1)));
	EXPECT_DOUBLE_EQ (sp.speaker_by_id (d)->angles ().ele, 10);
	EXPECT_DOUBLE_EQ (sp.speaker_by_id (d)->angles ().length, 2);
}

TEST (Speakers, PlacesBecomeCoordinates)
{
	struct Case {
		ZELT::AngularVector place;
		double x, y, azi;
	} cases[] = {
		{ ZELT::AngularVector (0, 0, 1), 0, 1, 0 },
		{ ZELT::AngularVector (90, 0, 1), -1, 0, 90 },
		/* no distance is the unit distance: every speaker has a direction */
		{ ZELT::AngularVector (180, 0, 0), 0, -1, 180 },
		/* the azimuth is kept within 0 to 360 */
		{ ZELT::AngularVector (-90, 0, 1), 1, 0, 270 },
		{ ZELT::AngularVector (450, 0, 1), -1, 0, 90 },
	};
	for (auto const& c : cases) {
		Speakers sp;
		sp.add (c.place);
		std::shared_ptr<Speaker> s = sp.speakers ().front ();
		EXPECT_NEAR (s->coords ().x, c.x, 1e-9) << c.place.azi;
		EXPECT_NEAR (s->coords ().y, c.y, 1e-9) << c.place.azi;
		EXPECT_NEAR (s->angles ().azi, c.azi, 1e-9) << c.place.azi;
	}
}

TEST (Speakers, TextAndStateRoundTrip)
{
	Speakers sp;
	sp.add (ZELT::AngularVector (30, 0, 1));
	sp.add (ZELT::AngularVector (250.5, 15, 1.5));
	std::string const text = sp.to_string ();
	EXPECT_EQ (text, "30:0:1;250.5:15:1.5");

	Speakers copy;
	ASSERT_TRUE (copy.set_from_string (text));
	EXPECT_EQ (copy.to_string (), text);

	/* a text that is no layout leaves the layout as it was */
	for (char const* bad : { "30:0", "a:b:c", "30:0:1;;", "30:0:1x" }) {
		EXPECT_FALSE (copy.set_from_string (bad)) << bad;
		EXPECT_EQ (copy.to_string (), text) << bad;
	}
	ASSERT_TRUE (copy.set_from_string (""));
	EXPECT_EQ (copy.size (), 0u);

	XMLNode& state = sp.get_state ();
	Speakers from_state;
	EXPECT_EQ (from_state.set_state (state, 0), 0);
	EXPECT_EQ (from_state.to_string (), text);
	delete &state;
}

TEST_F (EngineTest, SessionKeepsItsSpeakerLayoutInItsConfiguration)
{
	new_session ("speakers");
	std::shared_ptr<Speakers> sp = _session->speakers ();
	ASSERT_TRUE (sp);
	EXPECT_EQ (sp, _session->speakers ());
	sp->add (ZELT::AngularVector (30, 0, 1));
	int const right = sp->add (ZELT::AngularVector (330, 0, 1));
	EXPECT_EQ (_session->config.get_speaker_config (), "30:0:1;330:0:1");
	sp->remove (right);
	EXPECT_EQ (_session->config.get_speaker_config (), "30:0:1");
}

/*
 * Clears a session's location list once per table row, each time with a different current
 * location, and records what the signals report. Every pass adds a mark and a range beside the
 * session range, picks the current one, then connects its listeners and clears. The session range
 * outlives the clear, so the passes can share one session.
 */
#include "fixture.h"

#include "velmor/session/location.h"
#include "velmor/control/automation_control.h"

#include <vector>

using namespace VELMOR;

/* Clearing the locations leaves no current location and says so exactly once, whether
 * the current one is removed, kept (the session range) or there was none. */
class LocationCurrentTest : public EngineTest
{
};

TEST_F (LocationCurrentTest, ClearAnnouncesTheLostCurrentOnce)
{
	new_session ("locations");
	Locations* locs = _session->locations ();
	ASSERT_TRUE (locs);
	if (!locs->session_range_location ()) {
		locs->add (new Location (*_session, Temporal::timepos_t (0), Temporal::timepos_t (480000), "session", Location::IsSessionRange));
	}
	ASSERT_TRUE (locs->session_range_location ());

	enum Current { AMark, TheSessionRange, Nothing };
	struct Case {
		char const* what;
		Current current;
	} const cases[] = {
		{ "a marker that goes", AMark },
		{ "the session range, which stays", TheSessionRange },
		{ "nothing", Nothing },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		Location* mark = new Location (*_session, Temporal::timepos_t (48000), Temporal::timepos_t (48000), "mark 1", Location::IsMark);
		locs->add (mark);
		locs->add (new Location (*_session, Temporal::timepos_t (96000), Temporal::timepos_t (144000), "range 1", Location::IsRangeMarker));
		switch (c.current) {
		case AMark: locs->set_current (mark); break;
		case TheSessionRange: locs->set_current (locs->session_range_location ()); break;
		case Nothing: locs->set_current (nullptr); break;
		}

		std::vector<Location*> announced;
		// A non-null value that is compared but never dereferenced: if no removal were signalled
		// for the mark, it would stay and fail the null check below.
		Location* current_when_removed = reinterpret_cast<Location*> (1);
		// Connected after the adds and set_current, so their signals are not counted; declared
		// after the captured variables, so they disconnect before those go.
		ZELT::ScopedConnection cc, rc;
		locs->current_changed.connect_same_thread (cc, [&] (Location* l) { announced.push_back (l); });
		locs->removed.connect_same_thread (rc, [&] (Location* l) {
			if (l == mark) current_when_removed = locs->current ();
		});
		locs->clear ();
		ASSERT_EQ (announced.size (), 1u);
		EXPECT_EQ (announced.front (), nullptr);
		EXPECT_EQ (locs->current (), nullptr);
		EXPECT_EQ (current_when_removed, nullptr) << "listeners never see a removed location as the current one";
		EXPECT_TRUE (locs->session_range_location ());
		// The mark and the range are gone, so the next pass starts from the same list.
		EXPECT_EQ (locs->list ().size (), 1u);
	}
}

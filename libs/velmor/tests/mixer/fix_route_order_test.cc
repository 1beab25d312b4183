#include "fixture.h"

#include "velmor/mixer/route.h"
#include "velmor/mixer/io.h"

#include <atomic>
#include <map>
#include <string>
#include <vector>

using namespace VELMOR;

/* The process order puts every route after the routes that feed it, keeps the list
 * order among routes that do not depend on each other, and puts routes in a loop
 * (and what they feed) last, with a feedback report. */
class RouteOrderTest : public EngineTest
{
protected:
	void SetUp () override
	{
		EngineTest::SetUp ();
		new_session ("order");
		_feedback = _sorted = 0;
		_session->FeedbackDetected.connect_same_thread (_c, [this] () { ++_feedback; });
		_session->SuccessfulGraphSort.connect_same_thread (_c, [this] () { ++_sorted; });
	}

	/* n buses named b0 .. b(n-1), listed in that order, none connected */
	std::vector<std::shared_ptr<Route>> buses (int n)
	{
		std::vector<std::shared_ptr<Route>> v;
		for (int i = 0; i < n; ++i) {
			RouteList rl = _session->new_audio_route (1, 1, nullptr, 1, "b" + std::to_string (i), PresentationInfo::AudioBus, PresentationInfo::max_order);
			EXPECT_EQ (rl.size (), 1u);
			rl.front ()->output ()->disconnect (this);
			v.push_back (rl.front ());
		}
		return v;
	}

	void feed (std::shared_ptr<Route> a, std::shared_ptr<Route> b)
	{
		ASSERT_EQ (a->output ()->connect (a->output ()->nth (0), b->input ()->nth (0)->name (), this), 0);
	}

	/* the process order of the named routes only (the master and others left out) */
	std::string order ()
	{
		_session->resort_routes ();
		std::string s;
		for (auto const& r : *_session->get_routes_in_process_order ()) {
			if (r->name ().size () > 1 && r->name ()[0] == 'b' && isdigit (r->name ()[1])) {
				s += (s.empty () ? "" : " ") + r->name ().substr (0, r->name ().find (' '));
			}
		}
		return s;
	}

	std::atomic<int> _feedback, _sorted; /* counted on the butler too */
	ZELT::ScopedConnectionList _c;
};

TEST_F (RouteOrderTest, FeedersFirstListOrderOtherwiseLoopsLast)
{
	struct Case {
		char const* what;
		int n;
		std::vector<std::pair<int, int>> edges;
		char const* expected;
		bool feedback;
	} const cases[] = {
		{ "independent", 4, {}, "b0 b1 b2 b3", false },
		{ "chain listed against its flow", 5, { { 4, 3 }, { 3, 2 }, { 2, 1 }, { 1, 0 } }, "b4 b3 b2 b1 b0", false },
		{ "chain with the flow", 4, { { 0, 1 }, { 1, 2 }, { 2, 3 } }, "b0 b1 b2 b3", false },
		/* b2 feeds b0: b1 and b2 go first in list order, b0 as soon as b2 has gone, b3 in its turn */
		{ "one late feeder", 4, { { 2, 0 } }, "b1 b2 b3 b0", false },
		{ "diamond", 4, { { 3, 1 }, { 3, 2 }, { 1, 0 }, { 2, 0 } }, "b3 b1 b2 b0", false },
		{ "a loop and what it feeds go last", 5, { { 1, 2 }, { 2, 1 }, { 2, 4 } }, "b0 b3 b1 b2 b4", true },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		std::vector<std::shared_ptr<Route>> v = buses (c.n);
		for (auto const& e : c.edges) {
			feed (v[e.first], v[e.second]);
		}
		/* a sort the butler began before the last connection (its verdict is of an
		 * earlier graph) is over once this one has had its turn */
		_session->resort_routes ();
		_feedback = _sorted = 0;
		EXPECT_EQ (order (), c.expected);
		EXPECT_EQ (_feedback > 0, c.feedback);
		EXPECT_EQ (_sorted > 0, !c.feedback);
		std::shared_ptr<RouteList> gone (new RouteList (v.begin (), v.end ()));
		_session->remove_routes (gone);
	}
}

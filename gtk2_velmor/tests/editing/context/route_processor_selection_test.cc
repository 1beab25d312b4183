/* The selection of a page of strips mirrors the session's selection of
 * stripables: its changes go to the session's selection, and its set of
 * strips follows that selection when the owner reports a change. Over a
 * session of the dummy backend, with plain strips of three tracks. */

#include <map>
#include <memory>

#include <gtest/gtest.h>

#include "zelt/xml.h"

#include "velmor/mixer/core_selection.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"
#include "velmor/session/session_handle.h"

#include "app/ui/velmor_ui.h"
#include "editing/context/editing_context.h"
#include "editing/context/route_processor_selection.h"
#include "editing/rows/axis_view.h"

#include "../../common/program_fixture.h"

using namespace VELMOR;

namespace {

std::string home;
VELMOR_UI* app = nullptr;
Session* session = nullptr;

class Strip : public AxisView
{
public:
	explicit Strip (std::shared_ptr<Stripable> s) : _s (s) {}
	std::string name () const override { return _s->name (); }
	std::string state_id () const override { return "strip " + _s->name (); }
	std::shared_ptr<Stripable> stripable () const override { return _s; }

private:
	std::shared_ptr<Stripable> _s;
};

class Page : public SessionHandlePtr, public AxisViewProvider
{
public:
	std::map<std::shared_ptr<Stripable>, AxisView*> strips;
	AxisView* axis_view_by_stripable (std::shared_ptr<Stripable> s) const override
	{
		auto i = strips.find (s);
		return i == strips.end () ? nullptr : i->second;
	}
	AxisView* axis_view_by_control (std::shared_ptr<AutomationControl>) const override { return nullptr; }
};

} // namespace

class RouteProcessorSelectionTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (program_fixture::start_with_session ("praxel-route-sel", "praxel-route-sel-test", home, app, session));
	}
	static void TearDownTestSuite () { program_fixture::unload_and_remove_home (app, home); }

protected:
	void SetUp () override
	{
		AudioTrackList tl = session->new_audio_track (1, 2, nullptr, 3, "Sel", PresentationInfo::max_order, Normal, false);
		ASSERT_EQ (tl.size (), 3u);
		for (std::shared_ptr<AudioTrack> const& t : tl) {
			_tracks.push_back (t);
			_strips.emplace_back (new Strip (t));
			_page.strips[t] = _strips.back ().get ();
		}
		_page.set_session (session);
		session->selection ().clear_stripables ();
	}
	void TearDown () override
	{
		session->selection ().clear_stripables ();
		std::shared_ptr<RouteList> rl (new RouteList (_tracks.begin (), _tracks.end ()));
		session->remove_routes (rl);
	}
	bool in_session (int i) const { return session->selection ().selected (std::shared_ptr<const Stripable> (_tracks[i])); }
	AxisView* strip (int i) const { return _strips[i].get (); }

	std::vector<std::shared_ptr<Route>> _tracks;
	std::vector<std::unique_ptr<Strip>> _strips;
	Page _page;
	ZELT::PropertyChange const _selected;
};

/* add and remove change the session's selection; the page's strips follow
 * only when the owner reports the change */
TEST_F (RouteProcessorSelectionTest, TheStripsFollowTheSessionsSelection)
{
	RouteProcessorSelection sel (_page, _page);
	EXPECT_TRUE (sel.empty ());
	sel.add (strip (0), false);
	EXPECT_TRUE (in_session (0));
	EXPECT_TRUE (sel.selected (strip (0)));

	/* a strip already held is not added to the session's selection again */
	session->selection ().clear_stripables ();
	sel.add (strip (0), false);
	EXPECT_FALSE (in_session (0));

	sel.add (strip (1), false);
	sel.presentation_info_changed (_selected);
	EXPECT_FALSE (sel.selected (strip (0))) << "the rebuild follows the session";
	EXPECT_TRUE (sel.selected (strip (1)));
	EXPECT_TRUE (strip (1)->selected ());
	EXPECT_FALSE (strip (0)->selected ());

	/* remove and set answer from the old set until the rebuild */
	sel.remove (strip (1), false);
	EXPECT_FALSE (in_session (1));
	EXPECT_TRUE (sel.selected (strip (1)));
	sel.set (strip (2));
	EXPECT_TRUE (in_session (2));
	EXPECT_FALSE (sel.selected (strip (2)));
	sel.presentation_info_changed (_selected);
	EXPECT_FALSE (sel.selected (strip (1)));
	EXPECT_TRUE (sel.selected (strip (2)));
	EXPECT_EQ (sel.axes ().size (), 1u);

	/* selected elsewhere (the editor): here at the next rebuild */
	session->selection ().select_stripable_and_maybe_group (_tracks[0], SelectionAdd, false, false, nullptr);
	sel.presentation_info_changed (_selected);
	EXPECT_TRUE (sel.selected (strip (0)));
	EXPECT_EQ (sel.axes ().size (), 2u);

	sel.clear_routes ();
	EXPECT_EQ (session->selection ().selected (), 0u);
	sel.presentation_info_changed (_selected);
	EXPECT_TRUE (sel.empty ());
	EXPECT_FALSE (strip (0)->selected ());
}

/* equal with the same strips whatever processors each holds; not empty
 * while it holds processors */
TEST_F (RouteProcessorSelectionTest, ProcessorsCountForEmptinessNotForEquality)
{
	RouteProcessorSelection a (_page, _page);
	RouteProcessorSelection b (_page, _page);
	a.add (strip (0), false);
	b.add (strip (0), false);
	a.presentation_info_changed (_selected);
	b.presentation_info_changed (_selected);
	XMLNode* copy = new XMLNode ("copy");
	copy->add_child ("Processor");
	static_cast<ProcessorSelection&> (a).set (copy);
	EXPECT_TRUE (a == b);
	a.clear_routes ();
	a.presentation_info_changed (_selected);
	EXPECT_FALSE (a.empty ()) << "processors are held";
	EXPECT_FALSE (a == b);
	a.clear ();
	EXPECT_TRUE (a.empty ());

	/* without a session nothing happens */
	Page none;
	RouteProcessorSelection c (none, none);
	c.add (strip (1), false);
	EXPECT_FALSE (in_session (1));
	EXPECT_FALSE (c.selected (strip (1)));
}

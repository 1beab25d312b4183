/* The held text on a strip's name slate: a text shows at once, the route's
 * name comes back by itself after a second; no text, or no slate, shows
 * nothing. */

#include <memory>
#include <string>

#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "strips/console/praxel_slate.h"
#include "strips/console/praxel_spill_slate.h"
#include "strips/console/slate_text_hold.h"

#include "strips_test_env.h"

using namespace VELMOR;
using namespace StripsTest;

namespace {

class StripSlateTextTest : public SessionFixture
{
protected:
	void SetUp () override
	{
		SessionFixture::SetUp ();
		_route = add_tracks (1).front ();
		_canvas = Gtk::manage (new PraxelStripSlateCanvas);
		_window->add (*_canvas);
		show_window_with (*_canvas);
		_canvas->set_route (_route, false);
	}
	std::string text () const { return _canvas->section ()->slate ()->slate_text; }

	std::shared_ptr<Route> _route;
	PraxelStripSlateCanvas* _canvas = nullptr;
};

} // namespace

TEST_F (StripSlateTextTest, TextShowsThenTheNameComesBack)
{
	SlateTextHold hold ([this] () { return _canvas; }, [this] () { return _route; });
	ASSERT_EQ (_route->name (), text ());

	hold.show ("");
	EXPECT_FALSE (hold.shown ());
	EXPECT_EQ (_route->name (), text ());

	hold.show ("-6.0 dB");
	EXPECT_TRUE (hold.shown ());
	EXPECT_EQ ("-6.0 dB", text ());

	/* the rapid timer brings the name back */
	EXPECT_TRUE (run_until ([&hold] () { return !hold.shown (); }));
	EXPECT_EQ (_route->name (), text ());
}

TEST_F (StripSlateTextTest, NoSlateShowsNothing)
{
	SlateTextHold hold ([] () { return (PraxelStripSlateCanvas*) nullptr; }, [this] () { return _route; });
	hold.show ("-6.0 dB");
	EXPECT_FALSE (hold.shown ());
	EXPECT_EQ (_route->name (), text ());
}

/* A control surface's requests reach whoever listens, with their arguments, from the
 * surface's own thread; switching a surface on and off is announced once each. */

#include <thread>

#include "velmor/plugins/plugin_insert.h"

#include "velmorcp/control_protocol.h"

#include "fixture.h"

using namespace VELMOR;

class ControlProtocolTest : public EngineTest
{
};

TEST_F (ControlProtocolTest, RequestsCarryTheirArgumentsAcrossThreads)
{
	new_session ("surface");
	ControlProtocol cp (*_session, "Test Surface");
	EXPECT_EQ (cp.name (), "Test Surface");
	EXPECT_EQ (cp.session (), _session.get ());
	int toggles = 0;
	ZELT::ScopedConnectionList c;
	cp.ActiveChanged.connect_same_thread (c, [&] () { ++toggles; });
	EXPECT_EQ (cp.set_active (true), 0);
	EXPECT_EQ (cp.set_active (true), 0);
	EXPECT_TRUE (cp.active ());
	EXPECT_EQ (cp.set_active (false), 0);
	EXPECT_EQ (toggles, 2);

	float scrolled = 0;
	uint32_t view = 0;
	int zooms = 0;
	std::thread::id from;
	ControlProtocol::ScrollTimeline.connect_same_thread (c, [&] (float f) { scrolled = f; from = std::this_thread::get_id (); });
	ControlProtocol::GotoView.connect_same_thread (c, [&] (uint32_t v) { view = v; });
	for (auto* s : { &ControlProtocol::ZoomIn, &ControlProtocol::ZoomOut, &ControlProtocol::ZoomToSession, &ControlProtocol::VerticalZoomInAll, &ControlProtocol::VerticalZoomOutSelected }) {
		s->connect_same_thread (c, [&] () { ++zooms; });
	}
	std::thread surface ([] () {
		ControlProtocol::ScrollTimeline (-0.25f);
		ControlProtocol::GotoView (3);
		ControlProtocol::ZoomIn ();
		ControlProtocol::ZoomOut ();
		ControlProtocol::ZoomToSession ();
		ControlProtocol::VerticalZoomInAll ();
		ControlProtocol::VerticalZoomOutSelected ();
	});
	const std::thread::id sid = surface.get_id ();
	surface.join ();
	EXPECT_EQ (scrolled, -0.25f);
	EXPECT_EQ (from, sid);
	EXPECT_EQ (view, 3u);
	EXPECT_EQ (zooms, 5);

	/* the selected plug-in arrives as a weak reference: it does not keep it alive */
	std::weak_ptr<PluginInsert> got;
	ControlProtocol::PluginSelected.connect_same_thread (c, [&] (std::weak_ptr<PluginInsert> p) { got = p; });
	ControlProtocol::PluginSelected (std::weak_ptr<PluginInsert> ());
	EXPECT_TRUE (got.expired ());
}

/* The control-protocol manager: surfaces made known, started on a device and
 * stopped (each change announced once), refused starts, restarts on another
 * device, the selection handed to running surfaces, their state kept between
 * runs and sessions and through the manager's own state. */

#include <algorithm>

#include "zelt/xml.h"

#include "velmor/backend/bundle.h"
#include "velmor/mixer/route.h"

#include "velmor/config/rc_configuration.h"

#include "velmorcp/control_protocol.h"
#include "velmorcp/control_protocol_manager.h"

#include "fixture.h"

using namespace VELMOR;

namespace {

/* a surface that counts what it is asked and keeps a number as its state */
class CountingSurface : public ControlProtocol
{
public:
	CountingSurface (Session& s, bool refuse) : ControlProtocol (s, "Counting"), _refuse (refuse) { ++alive; }
	~CountingSurface () { --alive; }

	int set_active (bool yn) override
	{
		if (yn && _refuse) {
			return -1;
		}
		return ControlProtocol::set_active (yn);
	}
	bool has_editor () const override { return true; }
	void tear_down_gui () override { ++guis_torn_down; }
	std::list<std::shared_ptr<Bundle>> bundles () override
	{
		std::list<std::shared_ptr<Bundle>> l;
		l.push_back (std::shared_ptr<Bundle> (new Bundle ("Counting In", true)));
		return l;
	}
	void stripable_selection_changed (std::vector<std::weak_ptr<Stripable>> const& s) override { selected = s.size (); }
	XMLNode& get_state () const override
	{
		XMLNode& n = ControlProtocol::get_state ();
		n.set_property ("count", count);
		return n;
	}
	int set_state (XMLNode const& n, int) override
	{
		n.get_property ("count", count);
		return 0;
	}

	int count = 0;
	size_t selected = 0;
	static int alive;
	static int guis_torn_down;

private:
	bool _refuse;
};
int CountingSurface::alive = 0;
int CountingSurface::guis_torn_down = 0;

class ControlProtocolManagerTest : public EngineTest
{
protected:
	void SetUp () override
	{
		EngineTest::SetUp ();
		ControlProtocolManager::instance ().drop_protocols ();
		CountingSurface::alive = 0;
		CountingSurface::guis_torn_down = 0;
		ControlProtocolDescriptor d;
		d.name = "Counting Surface";
		d.id = "counting";
		d.initialize = [] (Session& s) { return new CountingSurface (s, false); };
		d.devices = [] { return std::map<std::string, std::vector<std::string>> { { "Counters", { "Counter A", "Counter B" } } }; };
		ASSERT_TRUE (m ().register_protocol (d));
		ControlProtocolDescriptor r;
		r.id = "refusing";
		r.initialize = [] (Session& s) { return new CountingSurface (s, true); };
		ASSERT_TRUE (m ().register_protocol (r));
		ControlProtocolDescriptor absent;
		absent.id = "absent";
		absent.probe = [] { return false; };
		absent.initialize = [] (Session& s) { return new CountingSurface (s, false); };
		EXPECT_FALSE (m ().register_protocol (absent)) << "one that cannot run here is left out";
		EXPECT_FALSE (m ().register_protocol (d)) << "an id is known once";
		m ().ProtocolStatusChange.connect_same_thread (_c, [this] (ControlProtocolInfo* i) { _changes.push_back (i->protocol != nullptr); });
	}
	void TearDown () override
	{
		_c.drop_connections ();
		m ().drop_protocols ();
		EngineTest::TearDown ();
	}
	static ControlProtocolManager& m () { return ControlProtocolManager::instance (); }
	static CountingSurface* surface (ControlProtocolInfo* i) { return dynamic_cast<CountingSurface*> (i->protocol); }

	ZELT::ScopedConnectionList _c;
	std::vector<bool> _changes;
};

} // namespace

TEST_F (ControlProtocolManagerTest, SurfacesStartStopAndKeepTheirState)
{
	ASSERT_EQ (m ().control_protocol_info ().size (), 2u);
	ControlProtocolInfo* c = m ().info_by_id ("counting");
	ControlProtocolInfo* r = m ().info_by_id ("refusing");
	ASSERT_TRUE (c && r);
	EXPECT_EQ (c->name, "Counting Surface");
	EXPECT_EQ (r->name, "refusing");
	EXPECT_EQ (c->available_devices ().at ("Counters").size (), 2u);
	EXPECT_TRUE (r->available_devices ().at ("refusing").empty ()) << "without a device list the protocol is its own device";

	/* nothing runs without a session */
	EXPECT_NE (m ().activate (*c, "Counter A"), 0);
	EXPECT_FALSE (c->protocol);
	EXPECT_TRUE (_changes.empty ());

	new_session ("surfaces");
	m ().set_session (_session.get ());
	ASSERT_EQ (m ().activate (*c, "Counter A"), 0);
	ASSERT_TRUE (surface (c));
	EXPECT_TRUE (c->protocol->active ());
	EXPECT_EQ (c->device, "Counter A");
	EXPECT_EQ (m ().activate (*c, "Counter A"), 0) << "running there already";
	EXPECT_EQ (_changes, std::vector<bool> ({ true }));
	EXPECT_EQ (CountingSurface::alive, 1);

	/* a surface that refuses to start is not running, and nothing is announced */
	EXPECT_NE (m ().activate (*r, "refusing"), 0);
	EXPECT_FALSE (r->protocol);
	EXPECT_EQ (CountingSurface::alive, 1);
	EXPECT_NE (m ().deactivate (*r), 0);
	EXPECT_EQ (_changes.size (), 1u);

	/* what running surfaces get from the program */
	std::shared_ptr<Stripable> master = _session->master_out ();
	std::vector<std::weak_ptr<Stripable>> sel { master, master };
	m ().stripable_selection_changed (sel);
	EXPECT_EQ (surface (c)->selected, 2u);
	std::list<std::shared_ptr<Bundle>> b = m ().bundles ();
	ASSERT_EQ (b.size (), 1u);
	EXPECT_EQ (b.front ()->name (), "Counting In");
	m ().tear_down_guis ();
	EXPECT_EQ (CountingSurface::guis_torn_down, 1);

	/* on another device: stopped there and started again, its state kept */
	surface (c)->count = 7;
	ASSERT_EQ (m ().activate (*c, "Counter B"), 0);
	EXPECT_EQ (c->device, "Counter B");
	EXPECT_EQ (surface (c)->count, 7);
	EXPECT_EQ (_changes, std::vector<bool> ({ true, false, true }));
	EXPECT_EQ (CountingSurface::alive, 1);

	/* stopped: gone, its state kept for the next start */
	surface (c)->count = 9;
	EXPECT_EQ (m ().deactivate (*c), 0);
	EXPECT_FALSE (c->protocol);
	EXPECT_EQ (CountingSurface::alive, 0);
	EXPECT_EQ (_changes.back (), false);
	ASSERT_EQ (m ().activate (*c, "Counter B"), 0);
	EXPECT_EQ (surface (c)->count, 9);

	/* the session goes: the surface stops, still asked for, and starts with the next */
	_session.reset ();
	EXPECT_EQ (m ().session (), nullptr);
	EXPECT_FALSE (c->protocol);
	EXPECT_TRUE (c->requested);
	EXPECT_EQ (CountingSurface::alive, 0);
	new_session ("again");
	m ().set_session (_session.get ());
	ASSERT_TRUE (surface (c));
	EXPECT_EQ (surface (c)->count, 9);
	EXPECT_EQ (c->device, "Counter B");
	m ().set_session (nullptr);
}

TEST_F (ControlProtocolManagerTest, TheManagersStateBringsBackWhatRan)
{
	ControlProtocolInfo* c = m ().info_by_id ("counting");
	new_session ("surfaces");
	m ().set_session (_session.get ());
	ASSERT_EQ (m ().activate (*c, "Counter A"), 0);
	surface (c)->count = 4;
	std::unique_ptr<XMLNode> state (&m ().get_state ());
	EXPECT_EQ (state->name (), "ControlProtocols");

	/* a fresh manager state: nothing runs */
	m ().set_session (nullptr);
	EXPECT_EQ (m ().deactivate (*c), -1);
	EXPECT_FALSE (c->requested);
	std::unique_ptr<XMLNode> off (&m ().get_state ());

	/* with a session, the saved state starts the surface on its device with its own state */
	m ().set_session (_session.get ());
	EXPECT_FALSE (c->protocol);
	/* an unknown protocol in the state is left out */
	XMLNode* unknown = state->add_child ("Protocol");
	unknown->set_property ("id", std::string ("gone"));
	unknown->set_property ("active", true);
	ASSERT_EQ (m ().set_state (*state, 0), 0);
	ASSERT_TRUE (surface (c));
	EXPECT_EQ (c->device, "Counter A");
	EXPECT_EQ (surface (c)->count, 4);
	/* and the state that says it is off stops it */
	ASSERT_EQ (m ().set_state (*off, 0), 0);
	EXPECT_FALSE (c->protocol);
	EXPECT_EQ (CountingSurface::alive, 0);
	XMLNode bad ("Other");
	EXPECT_NE (m ().set_state (bad, 0), 0);
	m ().set_session (nullptr);
}

/* What ran is kept in the engine's configuration: a surface made known again
 * (the next start of the program) comes back on its device with its state. */
TEST_F (ControlProtocolManagerTest, TheConfigurationRemembersWhatRan)
{
	new_session ("surfaces");
	m ().set_session (_session.get ());
	ASSERT_EQ (m ().activate (*m ().info_by_id ("counting"), "Counter B"), 0);
	surface (m ().info_by_id ("counting"))->count = 11;
	/* the state is taken when the surface stops */
	m ().set_session (nullptr);
	ASSERT_TRUE (Config->extra_xml ("ControlProtocols"));

	m ().drop_protocols ();
	EXPECT_TRUE (m ().control_protocol_info ().empty ());
	m ().set_session (_session.get ());
	ControlProtocolDescriptor d;
	d.id = "counting";
	d.initialize = [] (Session& s) { return new CountingSurface (s, false); };
	ASSERT_TRUE (m ().register_protocol (d));
	ControlProtocolInfo* c = m ().info_by_id ("counting");
	ASSERT_TRUE (surface (c));
	EXPECT_EQ (c->device, "Counter B");
	EXPECT_EQ (surface (c)->count, 11);
	m ().set_session (nullptr);
}

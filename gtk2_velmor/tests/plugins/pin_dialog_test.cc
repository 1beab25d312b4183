/* The pin configuration window of a route: one pin editor per plug-in and a
 * name row per other processor, in the route's order, rebuilt as the route's
 * processors change, titled after the route and left empty when the route
 * goes; its editors' buttons change what the engine runs (measured at the
 * master). And the window of a single insert, titled after it. */

#include "plugin_test_util.h"

#include <gtkmm/label.h>

#include "velmor/session/session_object.h"

#include "plugins/pins/plugin_pin_dialog.h"
#include "plugins/pins/plugin_pin_widget.h"
#include "widgets/velmor_button.h"

using namespace VELMOR;
using namespace PluginsTest;

namespace {

class PinDialogTest : public PluginFixture
{
protected:
	/* what the window should list for the route: "pins: <name>" for a plug-in,
	 * the display name of any other processor shown to people */
	static std::vector<std::string> expected_rows (std::shared_ptr<Route> const& r)
	{
		std::vector<std::string> v;
		for (auto const& p : r->processors ()) {
			if (!p->display_to_user ()) {
				continue;
			}
			std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (p);
			v.push_back (pi && !pi->is_channelstrip () ? "pins: " + pi->name () : p->display_name ());
		}
		return v;
	}

	static std::vector<PluginPinWidget*> editors (PluginPinDialog const& d)
	{
		std::vector<PluginPinWidget*> v;
		for (auto const& e : d.editors ()) {
			v.push_back (e.get ());
		}
		return v;
	}

	static void click_button (VelmorWidgets::VelmorButton& b)
	{
		ASSERT_TRUE (b.get_sensitive ()) << b.get_text ();
		RouteTest::click (b, 1);
		drain ();
	}

	float right_level (uint64_t settle = 64, uint64_t measure = 16)
	{
		run_cycles (settle);
		_dummy->playback_peak (1, true);
		run_cycles (measure);
		return _dummy->playback_peak (1, true);
	}
};

} // namespace

/* The rows follow the route's processors: name rows only without plug-ins, a
 * pin editor per plug-in in processor order (the console's own inserts are
 * name rows), and a reorder rebuilds them in the new order. */
TEST_F (PinDialogTest, RouteFormListsTheProcessorsInTheirOrder)
{
	std::shared_ptr<Route> bus = add_bus ("Pins", 1);
	PluginPinDialog d (bus);
	d.set_session (_session.get ());
	EXPECT_EQ (d.get_title (), "Pin Configuration: Pins");
	EXPECT_TRUE (d.editors ().empty ());
	ASSERT_FALSE (d.rows ().empty ()) << "the fader and the other processors people see";
	EXPECT_EQ (joined (d.rows ()), joined (expected_rows (bus)));
	for (auto const& r : d.rows ()) {
		EXPECT_EQ (r.find ("pins: "), std::string::npos) << r;
	}

	std::shared_ptr<PluginInsert> a = add (bus, eq_uri);
	std::shared_ptr<PluginInsert> b = add (bus, geq_uri);
	ASSERT_TRUE (run_until ([&] () { return d.editors ().size () == 2u; }));
	EXPECT_EQ (joined (d.rows ()), joined (expected_rows (bus)));
	EXPECT_EQ (d.editors ()[0]->insert (), a);
	EXPECT_EQ (d.editors ()[1]->insert (), b);

	/* swapped on the route: swapped in the window */
	ProcessorList order = bus->processors ();
	auto ia = std::find (order.begin (), order.end (), std::shared_ptr<Processor> (a));
	auto ib = std::find (order.begin (), order.end (), std::shared_ptr<Processor> (b));
	ASSERT_TRUE (ia != order.end () && ib != order.end ());
	std::iter_swap (ia, ib);
	ASSERT_EQ (bus->reorder_processors (order), 0);
	ASSERT_TRUE (run_until ([&] () { return d.editors ().size () == 2u && d.editors ()[0]->insert () == b; }));
	EXPECT_EQ (d.editors ()[1]->insert (), a);
	EXPECT_EQ (joined (d.rows ()), joined (expected_rows (bus)));

	/* removed: its editor goes */
	ASSERT_EQ (bus->remove_processor (b), 0);
	ASSERT_TRUE (run_until ([&] () { return d.editors ().size () == 1u; }));
	EXPECT_EQ (d.editors ()[0]->insert (), a);
	EXPECT_EQ (joined (d.rows ()), joined (expected_rows (bus)));
}

/* Which processor changes rebuild the column (new editors) and which leave it. */
TEST_F (PinDialogTest, OnlyChangesThatCanAlterTheListRebuildIt)
{
	std::shared_ptr<Route> bus = add_bus ("Pins", 1);
	add (bus, eq_uri);
	PluginPinDialog d (bus);
	ASSERT_EQ (d.editors ().size (), 1u);
	struct Case {
		RouteProcessorChange change;
		bool rebuilds;
		const char* what;
	} cases[] = {
		{ RouteProcessorChange (RouteProcessorChange::MeterPointChange, false), false, "meter moved out of sight" },
		{ RouteProcessorChange (RouteProcessorChange::PinMapChange, true), false, "a pin map" },
		{ RouteProcessorChange (RouteProcessorChange::PinMapChange, false), false, "a pin map, flag clear" },
		{ RouteProcessorChange (RouteProcessorChange::MeterPointChange, true), true, "meter moved in sight" },
		{ RouteProcessorChange (), true, "a general change" },
		{ RouteProcessorChange (RouteProcessorChange::SendReturnChange, false), true, "a send or return" },
		{ RouteProcessorChange (RouteProcessorChange::CustomPinChange, true), true, "a custom configuration" },
	};
	for (auto const& c : cases) {
		std::vector<PluginPinWidget*> const before = editors (d);
		/* a weak handle tells a new editor from one at a reused address */
		std::weak_ptr<PluginPinWidget> old = d.editors ().front ();
		bus->processors_changed (c.change);
		drain ();
		ASSERT_EQ (d.editors ().size (), 1u) << c.what;
		if (c.rebuilds) {
			EXPECT_TRUE (old.expired ()) << c.what << ": the old editor should be gone";
		} else {
			EXPECT_FALSE (old.expired ()) << c.what << ": the editor should be kept";
			EXPECT_EQ (editors (d), before) << c.what;
		}
	}
}

/* The window asks for the column's height plus 2, at most 600, once per column. */
TEST_F (PinDialogTest, HeightRequestFollowsTheColumnOncePerRebuild)
{
	std::shared_ptr<Route> bus = add_bus ("Pins", 1);
	PluginPinDialog d (bus);
	d.show_all ();
	ASSERT_TRUE (run_until ([&] () { return d.get_mapped (); }));
	Gtk::ScrolledWindow* s = d.scrolled_area ();
	ASSERT_TRUE (s);
	int w = 0, h = 0;
	ASSERT_TRUE (run_until ([&] () { s->get_size_request (w, h); return h > 0; }));
	EXPECT_EQ (w, -1);
	/* the column, inside the viewport that scrolls it */
	Gtk::Bin* view = dynamic_cast<Gtk::Bin*> (s->get_child ());
	ASSERT_TRUE (view);
	Gtk::Widget* col = view->get_child ();
	ASSERT_TRUE (dynamic_cast<Gtk::VBox*> (col));
	const int name_rows = col->get_allocation ().get_height ();
	EXPECT_LT (name_rows, 598) << "a few name rows";
	EXPECT_EQ (h, name_rows + 2);

	/* three pin editors are taller than the window may grow: 600 */
	for (int i = 0; i < 3; ++i) {
		add (bus, eq_uri);
	}
	ASSERT_TRUE (run_until ([&] () { return d.editors ().size () == 3u; }));
	ASSERT_TRUE (run_until ([&] () { s->get_size_request (w, h); return h == 600; })) << "asked for " << h;

	/* once asked, growing content scrolls instead: the request stays */
	const int asked = h;
	d.resize (800, 900);
	drain ();
	s->get_size_request (w, h);
	EXPECT_EQ (h, asked);
}

/* The title follows the route's name (and a single insert's window its
 * insert's); when the route goes, the window is left empty with its title. */
TEST_F (PinDialogTest, TitlesFollowNamesAndTheRouteGoing)
{
	std::shared_ptr<Route> bus = add_bus ("Pins", 1);
	std::shared_ptr<PluginInsert> pi = add (bus, eq_uri);
	PluginPinDialog d (bus);
	PluginPinDialog single (pi);
	EXPECT_EQ (single.get_title (), "Pin Configuration: " + pi->name ());
	EXPECT_EQ (single.editors ().size (), 1u);
	EXPECT_EQ (&single.widget (), single.get_child ()) << "the editor is the window's only child";
	EXPECT_EQ (single.get_transient_for (), nullptr) << "a window of its own";

	ASSERT_TRUE (bus->set_name ("Renamed"));
	ASSERT_TRUE (run_until ([&] () { return d.get_title () == "Pin Configuration: Renamed"; })) << d.get_title ();
	ASSERT_TRUE (pi->set_name ("My EQ"));
	ASSERT_TRUE (run_until ([&] () { return single.get_title () == "Pin Configuration: My EQ"; })) << single.get_title ();
	EXPECT_EQ (d.get_title (), "Pin Configuration: Renamed") << "an insert's name is not the route's";

	std::weak_ptr<PluginPinWidget> editor = d.editors ().front ();
	std::weak_ptr<Route> wr (bus);
	pi.reset ();
	_session->remove_route (bus);
	bus.reset ();
	ASSERT_TRUE (run_until ([&] () { return d.editors ().empty (); }));
	EXPECT_TRUE (editor.expired ());
	EXPECT_EQ (d.get_child (), nullptr) << "an empty window";
	EXPECT_EQ (d.get_title (), "Pin Configuration: Renamed");
	EXPECT_TRUE (d.rows ().empty ());
	/* the window held the route: it let go */
	ASSERT_TRUE (run_until ([&] () { return wr.expired (); }));
}

/* A session reaches every editor, those made before it came too; none is not passed on. */
TEST_F (PinDialogTest, SessionReachesEveryEditor)
{
	std::shared_ptr<Route> bus = add_bus ("Pins", 1);
	add (bus, eq_uri);
	add (bus, geq_uri);
	PluginPinDialog d (bus);
	ASSERT_EQ (d.editors ().size (), 2u);
	for (auto const& e : d.editors ()) {
		EXPECT_EQ (e->session (), nullptr);
	}
	d.set_session (_session.get ());
	for (auto const& e : d.editors ()) {
		EXPECT_EQ (e->session (), _session.get ());
	}
	d.set_session (nullptr);
	EXPECT_EQ (d.session (), nullptr);
	for (auto const& e : d.editors ()) {
		EXPECT_EQ (e->session (), _session.get ()) << "none is not passed on";
	}
	/* an editor made by a rebuild gets the window's session */
	d.set_session (_session.get ());
	add (bus, eq_uri);
	ASSERT_TRUE (run_until ([&] () { return d.editors ().size () == 3u; }));
	for (auto const& e : d.editors ()) {
		EXPECT_EQ (e->session (), _session.get ());
	}
}

/* Through the route's window: "Manual Config" and the instance buttons of a
 * mono EQ on a stereo bus decide which sides it processes, as heard. */
TEST_F (PinDialogTest, EditorButtonsInTheRouteWindowChangeWhatIsHeard)
{
	std::shared_ptr<Route> bus = add_bus ("Stereo", 2);
	bus->input ()->disconnect (nullptr);
	bus->input ()->audio (0)->connect ("system:capture_1");
	bus->input ()->audio (1)->connect ("system:capture_1");
	const float dry_left = level ();
	const float dry_right = right_level ();
	ASSERT_GT (dry_left, 0.05f);
	ASSERT_GT (dry_right, 0.05f);

	std::shared_ptr<PluginInsert> pi = add (bus, geq_uri);
	ASSERT_EQ (pi->get_count (), 2u);
	std::shared_ptr<AutomationControl> trim = pi->plugin_control (port (pi->plugin (), "trim"));
	ASSERT_TRUE (trim);
	trim->set_value (-12.0, ZELT::Controllable::NoGroup);
	EXPECT_NEAR (db (level ()) - db (dry_left), -12.f, 0.5f);
	EXPECT_NEAR (db (right_level ()) - db (dry_right), -12.f, 0.5f);

	PluginPinDialog d (bus);
	d.set_session (_session.get ());
	d.show_all ();
	ASSERT_TRUE (run_until ([&] () { return d.get_mapped (); }));
	ASSERT_EQ (d.editors ().size (), 1u);
	auto editor = [&] () -> PluginPinWidget& { return *d.editors ().front (); };

	click_button (editor ().manual_button ());
	ASSERT_TRUE (pi->custom_cfg ());
	ASSERT_TRUE (run_until ([&] () { return d.editors ().size () == 1u && editor ().instance_button (false).get_sensitive (); }));
	click_button (editor ().instance_button (false));
	EXPECT_EQ (pi->get_count (), 1u);
	EXPECT_NEAR (db (level ()) - db (dry_left), -12.f, 0.5f) << "the one instance on the left";
	EXPECT_NEAR (db (right_level ()) - db (dry_right), 0.f, 0.5f) << "the right passes by";

	ASSERT_TRUE (run_until ([&] () { return d.editors ().size () == 1u && editor ().instance_button (true).get_sensitive (); }));
	click_button (editor ().instance_button (true));
	EXPECT_EQ (pi->get_count (), 2u);
	EXPECT_NEAR (db (right_level ()) - db (dry_right), -12.f, 0.5f) << "a second instance on the right";
	EXPECT_TRUE (_reports.empty ()) << _reports.front ();
}

/* A warning runs modally inside an editor's click handler, and the program goes
 * on meanwhile: the route's processors change, or the route goes. The editor
 * whose handler shows the warning lives until the handler has returned; then
 * the window catches up. */
TEST_F (PinDialogTest, EditorShowingAWarningOutlivesItsHandler)
{
	enum What { ProcessorsChange, RouteGoes };
	for (What what : { ProcessorsChange, RouteGoes }) {
		SCOPED_TRACE (what == ProcessorsChange ? "the processors change" : "the route goes");
		std::shared_ptr<Route> bus = add_bus (what == ProcessorsChange ? "Changing" : "Going", 1);
		std::shared_ptr<PluginInsert> eq = add (bus, eq_uri);
		PluginPinDialog d (bus);
		d.show_all ();
		ASSERT_EQ (d.editors ().size (), 1u);
		std::weak_ptr<PluginPinWidget> editor = d.editors ().front ();

		bool alive_in_warning = false;
		PluginReport::report = [&] (std::string const& title, std::string const& text) {
			_reports.push_back (title + ": " + text);
			if (what == ProcessorsChange) {
				bus->processors_changed (RouteProcessorChange ());
			} else {
				_session->remove_route (bus);
			}
			/* what the modal dialog's own loop lets happen */
			drain ();
			alive_in_warning = !editor.expired () && d.editors ().size () == 1u && d.editors ().front () == editor.lock ();
		};
		/* the EQ offers no channel presets: the route refuses, the user is warned */
		EXPECT_FALSE (editor.lock ()->select_output_preset (2));
		ASSERT_EQ (_reports.size (), 1u);
		_reports.clear ();
		EXPECT_TRUE (alive_in_warning) << "the editor went while its handler ran";

		eq.reset ();
		bus.reset ();
		if (what == ProcessorsChange) {
			ASSERT_TRUE (run_until ([&] () { return editor.expired (); })) << "rebuilt once the handler returned";
			ASSERT_EQ (d.editors ().size (), 1u);
			EXPECT_NE (d.rows ().size (), 0u);
		} else {
			ASSERT_TRUE (run_until ([&] () { return d.editors ().empty (); })) << "emptied once the handler returned";
			EXPECT_TRUE (editor.expired ());
			EXPECT_EQ (d.get_child (), nullptr);
		}
		/* warnings from now on are counted only */
		PluginReport::report = [this] (std::string const& title, std::string const& text) { _reports.push_back (title + ": " + text); };
	}
}

/* Drawing a pin map changes no processor: the route says so and the window
 * keeps its editors (each follows its own insert's maps). */
TEST_F (PinDialogTest, DrawnMapsKeepTheEditors)
{
	std::shared_ptr<Route> bus = add_bus ("Pins", 2);
	std::shared_ptr<PluginInsert> eq = add (bus, eq_uri);
	PluginPinDialog d (bus);
	d.show_all ();
	drain ();
	ASSERT_EQ (d.editors ().size (), 1u);
	std::weak_ptr<PluginPinWidget> editor = d.editors ().front ();

	std::vector<RouteProcessorChange> seen;
	ZELT::ScopedConnectionList c;
	bus->processors_changed.connect_same_thread (c, [&seen] (RouteProcessorChange rc) { seen.push_back (rc); });
	ASSERT_GE (eq->get_count (), 1u);
	ChanMapping none;
	ASSERT_TRUE (eq->set_input_map (0, none));
	drain ();
	ASSERT_EQ (seen.size (), 1u);
	EXPECT_EQ (seen[0].type, RouteProcessorChange::PinMapChange);
	EXPECT_FALSE (editor.expired ()) << "a drawn map rebuilt the window";
	EXPECT_EQ (eq->input_map (0), none);

	/* a change of the processors still rebuilds */
	std::shared_ptr<PluginInsert> geq = add (bus, geq_uri);
	ASSERT_TRUE (run_until ([&] () { return d.editors ().size () == 2u; }));
	EXPECT_TRUE (editor.expired ());
}

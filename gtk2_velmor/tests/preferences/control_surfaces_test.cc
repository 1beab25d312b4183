/* The control surfaces row of the running program: the generic MIDI surface
 * switched on from its row drives the transport from the dummy backend's MIDI
 * input; a surface that fails to start stays unticked; the surfaces running
 * when the row is made are listed at once; a surface's settings open in a
 * window of their own. */

#include <memory>
#include <string>
#include <vector>

#include <gtkmm/label.h>
#include <gtkmm/window.h>
#include <gtest/gtest.h>

#include "../common/program_fixture.h"
#include "../common/test_support.h"

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/session/session.h"

#include "velmorcp/control_protocol.h"
#include "velmorcp/control_protocol_manager.h"
#include "velmorcp/generic_midi_control_protocol.h"

#include "app/ui/velmor_ui.h"

#include "preferences/editor/option_editor_container.h"
#include "preferences/rc/control_surfaces_options.h"

using program_fixture::iterate_for;
using program_fixture::wait_for;
using VELMOR::ControlProtocolInfo;
using VELMOR::ControlProtocolManager;

namespace {

// Checks one control surfaces row against the real ControlProtocolManager and a running session,
// both shared by the whole suite. The program is started once and two test surfaces are registered
// with the manager, one that starts and one that refuses. SetUp then makes a fresh window and
// editor for each test, but the test calls make_row itself, so that it can activate a surface
// before the row exists. Ticks are made by writing the enabled column of the row's model, and the
// effects are read back from the manager, the active list and the transport. TearDown deactivates
// the surfaces again, so none runs on into the next test.
std::string tmpdir;
VELMOR_UI* app = nullptr;
VELMOR::Session* session = nullptr;

/* A surface that starts or refuses to, with a settings panel. */
class TestSurface : public VELMOR::ControlProtocol
{
public:
	TestSurface (VELMOR::Session& s, bool fail)
		: VELMOR::ControlProtocol (s, "Test Surface")
		, _fail (fail)
	{}
	// The surface owns its settings widget; a surface whose settings were never asked for deletes
	// a null pointer, which does nothing.
	~TestSurface () override { delete _gui; }
	// Only switching on can fail. Switching off goes to the base class even for the failing
	// surface, so the clean-up loops can deactivate it like the others.
	int set_active (bool yn) override { return (yn && _fail) ? -1 : ControlProtocol::set_active (yn); }
	bool has_editor () const override { return true; }
	// Makes the label at the first call and returns the same one afterwards, which lets a test
	// find the settings window through the label's toplevel.
	void* get_gui () const override
	{
		if (!_gui) {
			_gui = new Gtk::Label ("test surface settings");
		}
		return _gui;
	}

private:
	bool _fail;
	mutable Gtk::Label* _gui = nullptr;
};

// The id doubles as the name, so device_row can look the surface up by the same string as
// info_by_id.
void
register_test_surface (char const* id, bool fail)
{
	VELMOR::ControlProtocolDescriptor d;
	d.name = id;
	d.id = id;
	// The flag is captured by value because the manager calls this after register_test_surface has
	// returned.
	d.initialize = [fail] (VELMOR::Session& s) -> VELMOR::ControlProtocol* { return new TestSurface (s, fail); };
	ControlProtocolManager::instance ().register_protocol (d);
}

// Looks through the top rows and one level of children, and returns the first row with that name.
// With no match it returns an empty row, which tests as false; check it before reading or writing
// a column.
Gtk::TreeModel::Row
device_row (ControlSurfacesOptions& o, std::string const& name)
{
	ControlSurfacesOptions::ControlSurfacesModelColumns const& c = o.columns ();
	for (Gtk::TreeModel::Row r : o.device_store ()->children ()) {
		if (std::string (r[c.name]) == name) {
			return r;
		}
		for (Gtk::TreeModel::Row ch : r.children ()) {
			if (std::string (ch[c.name]) == name) {
				return ch;
			}
		}
	}
	return Gtk::TreeModel::Row ();
}

class ControlSurfaces : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (program_fixture::start_with_session ("praxel-surfaces", "praxel-surfaces-test", tmpdir, app, session));
		register_test_surface ("test-surface", false);
		register_test_surface ("failing-surface", true);
	}

	static void TearDownTestSuite ()
	{
		// The surfaces were given a reference to the session, so they are stopped before the
		// program is.
		for (ControlProtocolInfo* i : ControlProtocolManager::instance ().control_protocol_info ()) {
			ControlProtocolManager::instance ().deactivate (*i);
		}
		program_fixture::stop_and_remove_home (tmpdir);
	}

protected:
	void SetUp () override
	{
		window.reset (new Gtk::Window);
		editor.reset (new OptionEditorContainer (nullptr));
		window->add (*editor);
	}

	void make_row ()
	{
		// Handed to the editor and not deleted by the fixture; the member is just a way to reach
		// it during the test.
		row = new ControlSurfacesOptions ();
		editor->add_option ("Control Surfaces", row);
		window->show_all ();
		iterate_for (20);
	}

	void TearDown () override
	{
		for (ControlProtocolInfo* i : ControlProtocolManager::instance ().control_protocol_info ()) {
			ControlProtocolManager::instance ().deactivate (*i);
		}
		// The editor belongs to its own pointer, not to the window, so it is taken out before
		// either is destroyed.
		window->remove ();
		editor.reset ();
		window.reset ();
	}

	std::unique_ptr<Gtk::Window> window;
	std::unique_ptr<OptionEditorContainer> editor;
	ControlSurfacesOptions* row = nullptr;
};

} // namespace

TEST_F (ControlSurfaces, TheMidiSurfaceSwitchedOnFromItsRowMovesTheTransport)
{
	VELMOR::AudioEngine* engine = VELMOR::AudioEngine::instance ();
	VELMOR::DummyBackend* dummy = dynamic_cast<VELMOR::DummyBackend*> (engine->current_backend ().get ());
	ASSERT_NE (dummy, nullptr);
	std::vector<std::string> inputs;
	// A hardware MIDI input is an output port to the engine, because it sends data into the graph;
	// hence IsOutput here.
	engine->get_ports ("", VELMOR::DataType::MIDI, VELMOR::PortFlags (VELMOR::IsOutput | VELMOR::IsPhysical), inputs);
	ASSERT_FALSE (inputs.empty ()) << "the dummy backend has a MIDI input";

	make_row ();
	Gtk::TreeModel::Row r = device_row (*row, inputs.front ());
	ASSERT_TRUE (r) << "the surface offers the hardware's MIDI inputs";
	// Writing the column starts the surface before the assignment returns: info->protocol is
	// checked below without running the main loop. The active list is waited for instead.
	r[row->columns ().enabled] = true;

	ControlProtocolInfo* info = ControlProtocolManager::instance ().info_by_id (VELMOR::GenericMidiControlProtocol::id);
	ASSERT_NE (info, nullptr);
	ASSERT_NE (info->protocol, nullptr);
	EXPECT_EQ (info->device, inputs.front ());
	EXPECT_TRUE (wait_for ([&] { return row->active_store ()->children ().size () == 1; }, 2000)) << "listed as active";

	// The transport has to stand still first, or the start below would not prove that the message
	// caused it.
	session->request_stop ();
	ASSERT_TRUE (wait_for ([] { return !session->transport_rolling (); }, 5000));

	// A control change on the first MIDI channel: controller 117 with value 127 starts the
	// transport, and controller 116 below stops it.
	uint8_t const play[3] = { 0xb0, 117, 127 };
	dummy->inject_midi (0, play, 3);
	EXPECT_TRUE (wait_for ([] { return session->transport_rolling (); }, 5000));

	uint8_t const stop[3] = { 0xb0, 116, 127 };
	dummy->inject_midi (0, stop, 3);
	EXPECT_TRUE (wait_for ([] { return !session->transport_rolling (); }, 5000));

	/* unticked: it stops, and the controller moves nothing any more */
	r[row->columns ().enabled] = false;
	EXPECT_EQ (info->protocol, nullptr);
	dummy->inject_midi (0, play, 3);
	// That nothing happens cannot be waited for, so the loop runs for a fixed time before the
	// check.
	iterate_for (300);
	EXPECT_FALSE (session->transport_rolling ());
}

TEST_F (ControlSurfaces, ASurfaceThatFailsToStartStaysUnticked)
{
	make_row ();
	Gtk::TreeModel::Row r = device_row (*row, "failing-surface");
	ASSERT_TRUE (r);
	r[row->columns ().enabled] = true;
	// The same cell that was just set to true reads false, so the refused start has already been
	// undone in the model.
	EXPECT_FALSE (r[row->columns ().enabled]);
	EXPECT_EQ (ControlProtocolManager::instance ().info_by_id ("failing-surface")->protocol, nullptr);
	EXPECT_EQ (row->active_store ()->children ().size (), 0u);
}

TEST_F (ControlSurfaces, SurfacesAlreadyRunningAreListedAndTheirSettingsOpen)
{
	ControlProtocolInfo* info = ControlProtocolManager::instance ().info_by_id ("test-surface");
	ASSERT_NE (info, nullptr);
	// Activated before make_row, so the row gets no change to react to and must find the surface
	// while it is built.
	ASSERT_EQ (ControlProtocolManager::instance ().activate (*info, "test-surface"), 0);

	make_row ();
	ASSERT_EQ (row->active_store ()->children ().size (), 1u);
	Gtk::TreeModel::Row active = *row->active_store ()->children ().begin ();
	EXPECT_TRUE (active[row->columns ().has_settings]);
	EXPECT_TRUE (device_row (*row, "test-surface")[row->columns ().enabled]);

	row->show_protocol_settings (&row->active_view (), const_cast<ControlSurfacesOptions::ControlSurfacesModelColumns*> (&row->columns ()), active);
	Gtk::Widget* gui = static_cast<Gtk::Widget*> (info->protocol->get_gui ());
	ASSERT_TRUE (gui->get_parent ());
	Gtk::Window* w = dynamic_cast<Gtk::Window*> (gui->get_toplevel ());
	ASSERT_NE (w, nullptr);
	EXPECT_EQ (w->get_title (), "Control Protocol Settings");
	EXPECT_TRUE (wait_for ([&] { return w->get_visible (); }, 2000));
	/* asked again, the same window comes up */
	row->show_protocol_settings (&row->active_view (), const_cast<ControlSurfacesOptions::ControlSurfacesModelColumns*> (&row->columns ()), active);
	EXPECT_EQ (dynamic_cast<Gtk::Window*> (gui->get_toplevel ()), w);
	// Empties the window before deleting it, because the label inside belongs to the surface,
	// which deletes it when it goes.
	w->remove ();
	delete w;
}

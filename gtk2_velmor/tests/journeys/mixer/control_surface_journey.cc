/* A MIDI controller on the strips the user sees: Preferences > Control
 * Surfaces, "Generic MIDI" ticked for the sound card's MIDI input (the dummy
 * backend's); a controller there moving channel 1's fader (CC7) and channel
 * 2's mute (CC9) moves the first and second tracks, in the mixer's order,
 * not the console's mix busses (which have their own pane) nor the master;
 * the saved session keeps what it moved. */

#include <gtkmm/treeview.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

#include "velmorcp/control_protocol_manager.h"
#include "velmorcp/generic_midi_control_protocol.h"

#include "app/ui/velmor_ui.h"
#include "preferences/editor/option_editor_page.h"
#include "preferences/rc/control_surfaces_options.h"
#include "preferences/rc/rc_option_editor.h"

using namespace journey;

namespace {

/* GUI thread: the preferences' control surface row (null before they are built) */
ControlSurfacesOptions*
surfaces_row ()
{
	RCOptionEditor* e = VELMOR_UI::theVelmorUI ? dynamic_cast<RCOptionEditor*> (VELMOR_UI::theVelmorUI->tabbable_by_name ("preferences")) : nullptr;
	if (!e) {
		return nullptr;
	}
	auto p = e->pages ().find ("Control Surfaces");
	if (p == e->pages ().end ()) {
		return nullptr;
	}
	for (OptionEditorComponent* c : p->second->components) {
		if (ControlSurfacesOptions* s = dynamic_cast<ControlSurfacesOptions*> (c)) {
			return s;
		}
	}
	return nullptr;
}

/* GUI thread: where the row of a device, under its protocol's heading,
 * shows in the row's list (empty while it does not) */
Area
device_cell (ControlSurfacesOptions& s, std::string const& device)
{
	if (!s.device_view ().get_mapped ()) {
		return Area ();
	}
	for (auto const& group : s.device_store ()->children ()) {
		for (auto const& row : group.children ()) {
			if (std::string (row[s.columns ().name]) == device) {
				return cell_on_screen (s.device_view (), s.device_store ()->get_path (row), 0);
			}
		}
	}
	return Area ();
}

/* GUI thread: the sound card's first MIDI input ("" when it has none) */
std::string
midi_input ()
{
	std::vector<std::string> ports;
	VELMOR::AudioEngine::instance ()->get_ports ("", VELMOR::DataType::MIDI, VELMOR::PortFlags (VELMOR::IsOutput | VELMOR::IsPhysical), ports);
	return ports.empty () ? std::string () : ports.front ();
}

/* GUI thread: a controller message arriving at that input, as the device sends it */
void
controller_sends (uint8_t channel, uint8_t controller, uint8_t value)
{
	VELMOR::DummyBackend* d = dynamic_cast<VELMOR::DummyBackend*> (VELMOR::AudioEngine::instance ()->current_backend ().get ());
	uint8_t const msg[3] = { (uint8_t) (0xb0 | (channel - 1)), controller, value };
	if (d) {
		d->inject_midi (0, msg, 3);
	}
}

bool
muted (std::string const& name)
{
	std::shared_ptr<VELMOR::Route> r = route_named (name);
	return r && r->mute_control ()->get_value () > 0.5;
}

/* the saved gain of the route of that name (-1 without one) */
double
saved_gain (std::string const& state, std::string const& route)
{
	std::string::size_type const at = state.find ("<Route ");
	for (std::string::size_type r = at; r != std::string::npos; r = state.find ("<Route ", r + 1)) {
		if (attribute_at (state, r, "name") != route) {
			continue;
		}
		std::string::size_type const g = state.find ("name=\"gaincontrol\"", r);
		if (g == std::string::npos) {
			return -1;
		}
		std::string const v = attribute_at (state, state.rfind ('<', g), "value");
		return v.empty () ? -1 : std::stod (v);
	}
	return -1;
}

} // namespace

TEST (Journeys, AMidiControllersChannelsMoveTheTracksTheUserSees)
{
	JourneyHome home ("surface");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "desk"));
		ASSERT_TRUE (add_audio_tracks (u, 2));
		ASSERT_TRUE (u.gui ([] { return route_named ("Audio 1") && route_named ("Audio 2") && route_named ("Praxel 1"); }))
		    << "two tracks beside the console's mix busses";

		/* Preferences > Control Surfaces: "Generic MIDI" on the sound card's MIDI input */
		ASSERT_TRUE (u.open_menu ("Window"));
		ASSERT_TRUE (u.click (Look::action ("Common/menu-show-preferences")));
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in_main_window (), "Control Surfaces"));
		std::string const input = u.gui ([] { return midi_input (); });
		ASSERT_FALSE (input.empty ()) << "the dummy backend has a MIDI input";
		Area box;
		ASSERT_TRUE (u.wait_until ("the input's row among the surfaces' devices", [&] {
			box = u.gui ([&] {
				ControlSurfacesOptions* s = surfaces_row ();
				return s ? device_cell (*s, input) : Area ();
			});
			return !box.empty ();
		}));
		/* the check box at the start of the row */
		u.click_point (Point { box.x + 8, box.y + box.height / 2 });
		ASSERT_TRUE (u.wait_until ("Generic MIDI running", [&] {
			return u.gui ([] {
				VELMOR::ControlProtocolInfo* i = VELMOR::ControlProtocolManager::instance ().info_by_id (VELMOR::GenericMidiControlProtocol::id);
				return i && i->protocol && i->protocol->active ();
			});
		}));

		/* channel 1's fader down: the first track, not the first mix bus nor the master */
		u.gui ([] { controller_sends (1, 7, 0); });
		ASSERT_TRUE (u.wait_until ("the first track's fader down", [&] { return u.gui ([] { return gain_of ("Audio 1"); }) < 0.001; }));
		EXPECT_DOUBLE_EQ (u.gui ([] { return gain_of ("Praxel 1"); }), 1.0);
		EXPECT_DOUBLE_EQ (u.gui ([] { return gain_of ("Master"); }), 1.0);
		EXPECT_DOUBLE_EQ (u.gui ([] { return gain_of ("Audio 2"); }), 1.0);

		/* channel 2's mute: the second track */
		u.gui ([] { controller_sends (2, 9, 127); });
		ASSERT_TRUE (u.wait_until ("the second track muted", [&] { return u.gui ([] { return muted ("Audio 2"); }); }));
		EXPECT_FALSE (u.gui ([] { return muted ("Praxel 2"); }));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "desk" }, steps));
	/* the saved session keeps the levels the controller left */
	std::string const state = test_support::read_file (home.home () + "/desk/desk.praxel");
	EXPECT_EQ (saved_gain (state, "Audio 1"), 0.0);
	EXPECT_EQ (saved_gain (state, "Audio 2"), 1.0);
	EXPECT_EQ (saved_gain (state, "Praxel 1"), 1.0);
}

/* A MIDI user plays the virtual keyboard and watches it in the MIDI tracer:
 * Window > Virtual Keyboard and Window > MIDI Tracer open their windows, the
 * tracer is set to the keyboard's port, and a key of the computer keyboard
 * played on the virtual keyboard shows as a note-on and a note-off. Hidden,
 * the keyboard gives up the keyboard focus. */

#include "velmor/backend/audioengine.h"
#include "velmor/backend/port.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "midi/virtual_keyboard_window.h"
#include "pages/midi_tracer.h"

#include "journey.h"

using namespace journey;

TEST (Journeys, VirtualKeyboardPlaysIntoTheTracer)
{
	JourneyHome home ("vkbd");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (u.menu ({ "Window", "MIDI Tracer" }));
		ASSERT_TRUE (u.wait_for_window ("MIDI Tracer"));
		ASSERT_TRUE (u.menu ({ "Window", "Virtual Keyboard" }));
		const std::string vk = "Virtual MIDI Keyboard";
		ASSERT_TRUE (u.wait_for_window (vk));
		/* the tracer's port: the keyboard's (chosen in its list) */
		MidiTracer* tracer = nullptr;
		ASSERT_TRUE (u.gui ([&] {
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				if (MidiTracer* t = dynamic_cast<MidiTracer*> (w)) {
					tracer = t;
				}
			}
			std::shared_ptr<VELMOR::AsyncMIDIPort> p = program_session ()->vkbd_output_port ();
			return tracer && p && tracer->trace_port (p->name ());
		}));
		/* "a" is C on the keyboard's default layout, octave 4: note 60 */
		ASSERT_TRUE (u.key ("a", vk));
		ASSERT_TRUE (u.wait_until ("the note in the tracer", [&] {
			return u.gui ([&] { return tracer->text ().find ("NoteOn chn  1 3c 64") != std::string::npos && tracer->text ().find ("NoteOff chn  1 3c 00") != std::string::npos; });
		}));
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/midi-virtual-keyboard-and-tracer.png");
		/* a hidden tracer lists nothing: D played meanwhile never shows, E
		 * played after Window > MIDI Tracer brought it back does */
		ASSERT_TRUE (u.gui ([&] { tracer->hide (); return !tracer->get_visible (); }));
		ASSERT_TRUE (u.key ("s", vk));
		/* the D leaves the keyboard's port at the engine's next cycle: two
		 * cycles on, it has gone by the hidden tracer (a busy machine runs
		 * the menus faster than the engine's cycles) */
		auto processed = [&] { return u.gui ([] { return (long long) VELMOR::AudioEngine::instance ()->processed_samples (); }); };
		long long const period = u.gui ([] { return (long long) VELMOR::AudioEngine::instance ()->samples_per_cycle (); });
		long long const typed = processed ();
		ASSERT_TRUE (u.wait_until ("two engine cycles after the D", [&] { return processed () >= typed + 2 * period; }));
		ASSERT_TRUE (u.menu ({ "Window", "MIDI Tracer" }));
		ASSERT_TRUE (u.wait_for_window ("MIDI Tracer"));
		ASSERT_TRUE (u.key ("d", vk));
		ASSERT_TRUE (u.wait_until ("E in the tracer", [&] {
			return u.gui ([&] { return tracer->text ().find ("NoteOff chn  1 40 00") != std::string::npos; });
		}));
		EXPECT_TRUE (u.gui ([&] { return tracer->text ().find ("chn  1 3e") == std::string::npos; })) << u.gui ([&] { return tracer->text (); });
		/* the keyboard hidden: nothing in it keeps the focus */
		VirtualKeyboardWindow* keyboard = nullptr;
		ASSERT_TRUE (u.gui ([&] {
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				if (VirtualKeyboardWindow* k = dynamic_cast<VirtualKeyboardWindow*> (w)) {
					keyboard = k;
				}
			}
			return keyboard && keyboard->get_focus () == &keyboard->piano ();
		}));
		ASSERT_TRUE (u.gui ([&] { keyboard->hide (); return !keyboard->get_mapped (); }));
		EXPECT_TRUE (u.gui ([&] { return keyboard->get_focus () == nullptr; }));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
}

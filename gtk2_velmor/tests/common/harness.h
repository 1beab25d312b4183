#pragma once

/* What the look-at harnesses (the mixer's, the strips', the plug-in
 * windows') share: the program's set-up against the build tree, an engine
 * on the dummy backend, the first inputs carrying sines, and pictures of
 * their windows. Each harness compiles harness.cc with its own
 * PRAXEL_BUILD_DIR. */

#include <string>

namespace Gtk {
class Window;
}
namespace VELMOR {
class DummyBackend;
}

namespace Harness {

/* Points the engine's configuration, data and LADSPA search paths at the
 * build tree, starts the GUI (`name` is its program name and the prefix of
 * a fresh folder under /tmp) and the engine library as the program does,
 * with the stored UI configuration and colour theme. Returns the folder
 * ("/tmp" when none could be made). */
std::string start_program (char const* name, char** argv);

/* Starts the engine on the dummy backend at 48 kHz with 256-frame cycles,
 * on the device `device` (empty: the backend's own). Null when it does not
 * start. */
VELMOR::DummyBackend* start_dummy_engine (std::string const& device = std::string ());

/* Sines on the first four inputs: 440 Hz times the input's number, at -6,
 * -12, -18 and -30 dBFS. */
void feed_sines (VELMOR::DummyBackend&);

/* Writes what the window shows now to the PNG file `file`. */
void shoot (Gtk::Window&, std::string const& file);

/* After `ms` milliseconds, writes a picture of the window to `file` and
 * quits the GUI's loop; nothing when `file` is empty. */
void shoot_and_quit_later (Gtk::Window&, std::string const& file, unsigned ms = 2500);

/* Stops and destroys the engine and cleans up the engine library. */
void stop_engine ();

} // namespace Harness

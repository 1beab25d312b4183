/*
 * Supplies fixed macOS library paths as the default folder list and turns those present on the
 * machine into file chooser shortcuts.
 */
#include "utils/loop_libraries.h"

#include <iostream>

#include <glibmm/convert.h>
#include <glibmm/fileutils.h>
#include <gtkmm/filechooser.h>

namespace VELMOR_UI_UTILS {

std::vector<std::string>
loop_library_folders ()
{
	return { "/Library/GarageBand/Apple Loops", "/Library/Audio/Apple Loops", "/Library/Application Support/GarageBand/Instrument Library/Sampler/Sampler Files" };
}

void
add_loop_library_shortcuts (Gtk::FileChooser& chooser, std::vector<std::string> const& folders)
{
	try {
		for (std::string const& f : folders) {
			if (Glib::file_test (f, Glib::FILE_TEST_IS_DIR)) {
				// The chooser takes a URI, so the path is escaped: the space in "Apple Loops"
				// becomes %20.
				chooser.add_shortcut_folder_uri (Glib::filename_to_uri (f));
			}
		}
	} catch (Glib::Error const& e) {
		std::cerr << "sfdb.add_shortcut_folder() threw Glib::Error " << e.what () << std::endl;
	}
}

} // namespace VELMOR_UI_UTILS

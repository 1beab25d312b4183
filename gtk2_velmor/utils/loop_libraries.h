#pragma once

/* The loop libraries the file choosers of clips offer as shortcuts: the
 * folders where the system's loop and sampler libraries are kept, where it
 * has them. GUI thread. */

#include <string>
#include <vector>

namespace Gtk {
class FileChooser;
}

namespace VELMOR_UI_UTILS {

/* "/Library/GarageBand/Apple Loops", "/Library/Audio/Apple Loops" and the
 * sampler files of "/Library/Application Support/GarageBand", in that order */
std::vector<std::string> loop_library_folders ();

/* Adds those of `folders` that exist to the chooser's shortcuts, in order:
 * a shortcut to a missing folder would only show a dead entry. Should the
 * toolkit refuse one, that is reported on the error stream and the rest are
 * left out. */
void add_loop_library_shortcuts (Gtk::FileChooser&, std::vector<std::string> const& folders = loop_library_folders ());

} // namespace VELMOR_UI_UTILS

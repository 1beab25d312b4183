/* The single-file sound-file chooser. */

#include <glibmm/fileutils.h>

#include "velmor/session/session.h"

#include "import/sound_file_chooser.h"

// Restricts the chooser and both result lists to one selected file, so that get_filename can take
// the front of get_paths as the whole answer.
SoundFileChooser::SoundFileChooser (std::string title, VELMOR::Session* s)
	: SoundFileBrowser (title, s, false)
{
	chooser.set_select_multiple (false);
	found_list_view.get_selection ()->set_mode (Gtk::SELECTION_SINGLE);
	freesound_list_view.get_selection ()->set_mode (Gtk::SELECTION_SINGLE);
}

void
SoundFileChooser::on_hide ()
{
	VelmorWindow::on_hide ();
	/* nothing to meter while nobody looks */
	stop_metering ();
	if (_session) {
		_session->cancel_audition ();
	}
}

std::string
SoundFileChooser::get_filename ()
{
	std::vector<std::string> const paths = get_paths ();
	if (paths.empty ()) {
		return std::string ();
	}
	// The test follows symbolic links, so a link to a regular file passes while a folder fails.
	if (!Glib::file_test (paths.front (), Glib::FILE_TEST_IS_REGULAR)) {
		return std::string ();
	}
	return paths.front ();
}

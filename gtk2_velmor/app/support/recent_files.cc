#include <glibmm/convert.h>
#include <glibmm/fileutils.h>
#include <gtkmm/recentmanager.h>

#include "app/support/recent_files.h"

void
RecentFiles::note (std::string const& path)
{
	if (path.empty () || !Glib::file_test (path, Glib::FILE_TEST_IS_REGULAR)) {
		return;
	}
	try {
		Glib::RefPtr<Gtk::RecentManager> rm = Gtk::RecentManager::get_default ();
		if (rm) {
			rm->add_item (Glib::filename_to_uri (path));
		}
	} catch (Glib::Error const&) {
		/* a path that is no URI, or no list to write: nothing to remember */
	}
}

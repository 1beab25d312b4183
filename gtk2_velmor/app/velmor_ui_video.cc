/*
 * Gives VELMOR_UI's video entry points bodies that do nothing, with start_video_server reporting
 * false, while video_server_command checks a server's launch settings and builds its argument
 * list. Its checks run in order, and the first to fail returns false with its message in why and
 * argv empty. It launches no process itself; on success the caller gets just the list.
 */
#include <sys/stat.h>

#include <cstdio>

#include "zelt/compose.h"

#include "app/program.h"
#include "app/velmor_ui.h"

/* The video timeline and its server come with the video part of the
 * program; without a video timeline there is no video to open or export,
 * and no server to start. */

void
VELMOR_UI::add_video (Gtk::Window*)
{
}

void
VELMOR_UI::remove_video ()
{
}

void
VELMOR_UI::export_video (bool)
{
}

bool
VELMOR_UI::start_video_server (Gtk::Window*, bool)
{
	return false;
}

void
VELMOR_UI::stop_video_server (bool)
{
}

void
VELMOR_UI::flush_videotimeline_cache (bool)
{
}

bool
VELMOR_UI::video_server_command (std::string const& executable, std::string const& docroot_in,
                                 std::string const& listen_address, int port, int cache_size,
                                 bool user_allows_remote, std::vector<std::string>& argv, std::string& why)
{
	// Emptied before the first check, so a refused call can't leave an earlier call's arguments in
	// the caller's vector.
	argv.clear ();

	std::string docroot = docroot_in;
	// "/srv/video//" becomes "/srv/video", while "///" shrinks to "/" and stops there, so the root
	// test below catches it.
	while (docroot.size () > 1 && docroot.back () == '/') {
		docroot.pop_back ();
	}

	/* the server hands out every file below its document root */
	if (docroot.empty () || docroot == "/" || docroot == "C:\\" || (docroot.size () == 3 && docroot[1] == ':' && docroot[2] == '\\')) {
		why = _("The video server's document root may not be the root of a file system.");
		return false;
	}

	struct stat sb;
	// lstat reports on a link itself, so a docroot that is a symbolic link to a directory is
	// refused too.
	if (lstat (docroot.c_str (), &sb) != 0 || !S_ISDIR (sb.st_mode)) {
		why = _("Specified docroot is not an existing directory.");
		return false;
	}

	if (lstat (executable.c_str (), &sb) != 0 || !(sb.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) || S_ISDIR (sb.st_mode)) {
		why = _("Given Video Server is not an executable file.");
		return false;
	}

	const bool loopback = listen_address == "127.0.0.1" || listen_address == "localhost" || listen_address == "::1";
	if (!loopback && !user_allows_remote) {
		why = _("The video server listens only on this computer (127.0.0.1) unless you allow other addresses.");
		return false;
	}

	if (port < 1 || port > 65535 || cache_size < 0) {
		why = _("The video server's port or cache size is out of range.");
		return false;
	}

	char addr[16];
	char port_text[6];
	char cache_text[6];
	snprintf (addr, sizeof (addr), "%s", listen_address.c_str ());
	snprintf (port_text, sizeof (port_text), "%i", port);
	snprintf (cache_text, sizeof (cache_text), "%i", cache_size);

	// Passes on the docroot with its trailing slashes stripped, the same text that the checks
	// above tested.
	argv = { executable, "-P", addr, "-p", port_text, "-C", cache_text, docroot };
	return true;
}

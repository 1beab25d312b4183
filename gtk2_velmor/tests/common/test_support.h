/* Helpers that the program's test programs share: a home of their own in a
 * temporary folder, temporary folders removed when they go, removing
 * folders, opening the display, running the main loop, finding windows,
 * loopback ports kept for a test, collecting the messages of the error,
 * warning and info channels, and a file size limit standing in for a full
 * disk. Header only, so that a test program needs no
 * further source file. */

#pragma once

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <glib.h>
#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtk/gtk.h>
#include <gtkmm/container.h>
#include <gtkmm/main.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include "zelt/transmitter.h"

namespace test_support {

/* The temporary folder: TMPDIR, else /tmp. Read each time: a test run
 * (or a test) may give its programs a folder of their own. */
inline std::string
temp_folder ()
{
	char const* t = getenv ("TMPDIR");
	return t && *t ? std::string (t) : std::string ("/tmp");
}

/* A fresh folder <temporary folder>/<prefix>-XXXXXX (/tmp/<prefix>-XXXXXX
 * unless TMPDIR says otherwise); empty when none could be made. */
inline std::string
make_temp_dir (std::string const& prefix)
{
	std::string tmpl = temp_folder () + "/" + prefix + "-XXXXXX";
	return g_mkdtemp (&tmpl[0]) ? tmpl : std::string ();
}

/* Points the XDG configuration, data and cache folders at <dir>/config,
 * <dir>/data and <dir>/cache. */
inline void
point_xdg_into (std::string const& dir)
{
	g_setenv ("XDG_CONFIG_HOME", (dir + "/config").c_str (), 1);
	g_setenv ("XDG_DATA_HOME", (dir + "/data").c_str (), 1);
	g_setenv ("XDG_CACHE_HOME", (dir + "/cache").c_str (), 1);
}

/* A user's home inside `dir`: HOME is <dir>/home (made here), the XDG
 * folders as point_xdg_into gives them. */
inline void
make_home_in (std::string const& dir)
{
	std::string const home = dir + "/home";
	g_mkdir_with_parents (home.c_str (), 0755);
	g_setenv ("HOME", home.c_str (), 1);
	point_xdg_into (dir);
}

/* Removes a file or a folder with everything in it, read-only folders too;
 * links are removed, not followed. */
inline void
remove_tree (std::string const& path)
{
	if (Glib::file_test (path, Glib::FILE_TEST_IS_DIR) && !Glib::file_test (path, Glib::FILE_TEST_IS_SYMLINK)) {
		{
			g_chmod (path.c_str (), 0755);
			Glib::Dir d (path);
			std::vector<std::string> names (d.begin (), d.end ());
			for (auto const& n : names) {
				remove_tree (Glib::build_filename (path, n));
			}
		}
		g_rmdir (path.c_str ());
	} else {
		g_unlink (path.c_str ());
	}
}

/* A fresh folder as make_temp_dir makes it (empty `path` when none could
 * be made), removed with everything in it when it goes, however the test
 * ends. */
struct TempDir {
	explicit TempDir (std::string const& prefix)
		: path (make_temp_dir (prefix))
	{
	}
	~TempDir ()
	{
		if (!path.empty ()) {
			remove_tree (path);
		}
	}
	TempDir (TempDir const&) = delete;
	TempDir& operator= (TempDir const&) = delete;
	std::string const path;
};

/* The whole content of a file; empty when it cannot be read. */
inline std::string
read_file (std::string const& path)
{
	std::ifstream f (path.c_str ());
	std::stringstream ss;
	ss << f.rdbuf ();
	return ss.str ();
}

/* Writes a file, making its folder first. */
inline void
write_file (std::string const& path, std::string const& text)
{
	g_mkdir_with_parents (Glib::path_get_dirname (path).c_str (), 0755);
	std::ofstream f (path.c_str ());
	f << text;
}

inline bool
exists (std::string const& path)
{
	return Glib::file_test (path, Glib::FILE_TEST_EXISTS);
}

/* A limit on the size of the files the test writes, a full disk's stand-in
 * (a write past it fails as one on a full disk does), with SIGXFSZ ignored,
 * for its scope. */
class FileSizeLimit
{
public:
	explicit FileSizeLimit (rlim_t bytes)
	{
		if (getrlimit (RLIMIT_FSIZE, &_old) != 0) {
			return;
		}
		_old_handler = signal (SIGXFSZ, SIG_IGN);
		struct rlimit lim = _old;
		lim.rlim_cur = bytes;
		_set = setrlimit (RLIMIT_FSIZE, &lim) == 0;
	}
	~FileSizeLimit ()
	{
		if (_set) {
			setrlimit (RLIMIT_FSIZE, &_old);
		}
		if (_old_handler) {
			signal (SIGXFSZ, _old_handler);
		}
	}
	/* whether the limit could be set */
	bool in_force () const { return _set; }

private:
	struct rlimit _old;
	void (*_old_handler) (int) = nullptr;
	bool _set = false;
};

/* Opens the display. Many test programs start at once: the X server may turn
 * one away for a moment, so it is asked again for up to five seconds. */
inline bool
init_gtk (int* argc = nullptr, char*** argv = nullptr)
{
	for (int attempt = 0; attempt < 50; ++attempt) {
		if (gtk_init_check (argc, argv)) {
			return true;
		}
		g_usleep (100 * 1000);
	}
	return false;
}

/* Opens the display as init_gtk does, for a test program called `name`, and
 * makes the program's one Gtk::Main (once: later calls only open the display
 * again); whether the display opened. */
inline bool
init_gtk_main (char const* name)
{
	static std::string arg0 (name);
	static char* argv_store[] = { &arg0[0], nullptr };
	static int argc = 1;
	static char** argv = argv_store;
	bool const opened = init_gtk (&argc, &argv);
	static Gtk::Main kit (argc, argv);
	return opened;
}

/* Handles every event and source that is ready now. */
inline void
drain_events ()
{
	while (Gtk::Main::events_pending ()) {
		Gtk::Main::iteration (false);
	}
}

/* Runs the default main loop for about `ms` milliseconds. */
inline void
run_main_loop (unsigned int ms)
{
	gint64 const end = g_get_monotonic_time () + (gint64) ms * 1000;
	while (g_get_monotonic_time () < end) {
		drain_events ();
		g_usleep (1000);
	}
}

/* Runs it until `done` returns true or `ms` have passed; returns done().
 * Nothing runs when `done` holds from the start. */
inline bool
run_main_loop_until (std::function<bool ()> done, unsigned int ms)
{
	gint64 const end = g_get_monotonic_time () + (gint64) ms * 1000;
	while (!done () && g_get_monotonic_time () < end) {
		drain_events ();
		g_usleep (1000);
	}
	return done ();
}

/* The first toplevel window of type T that `accept` takes (any, without
 * one); null when there is none. */
template <typename T>
T*
find_toplevel (std::function<bool (T*)> accept = nullptr)
{
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		T* t = dynamic_cast<T*> (w);
		if (t && (!accept || accept (t))) {
			return t;
		}
	}
	return nullptr;
}

/* The first widget of type T in `w` or below it, depth first in the order
 * the containers hold their children; null when there is none. */
template <typename T>
T*
find_descendant (Gtk::Widget& w)
{
	if (T* t = dynamic_cast<T*> (&w)) {
		return t;
	}
	if (Gtk::Container* box = dynamic_cast<Gtk::Container*> (&w)) {
		for (Gtk::Widget* child : box->get_children ()) {
			if (T* t = find_descendant<T> (*child)) {
				return t;
			}
		}
	}
	return nullptr;
}

/* Every widget of type T below `c` (not `c` itself), depth first in the
 * order the containers hold their children. */
template <typename T>
std::vector<T*>
find_descendants (Gtk::Container& c)
{
	std::vector<T*> out;
	for (Gtk::Widget* w : c.get_children ()) {
		if (T* t = dynamic_cast<T*> (w)) {
			out.push_back (t);
		}
		if (Gtk::Container* sub = dynamic_cast<Gtk::Container*> (w)) {
			std::vector<T*> more = find_descendants<T> (*sub);
			out.insert (out.end (), more.begin (), more.end ());
		}
	}
	return out;
}

/* Binds the socket `fd` to a port of the loopback address that the system
 * picks; that port. */
inline int
bind_loopback (int fd)
{
	sockaddr_in a {};
	a.sin_family = AF_INET;
	a.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
	a.sin_port = 0;
	bind (fd, (sockaddr*) &a, sizeof (a));
	socklen_t len = sizeof (a);
	getsockname (fd, (sockaddr*) &a, &len);
	return ntohs (a.sin_port);
}

/* A port of the loopback address kept for one test while it lives: bound
 * and not listening, so the system gives it to no other socket, connections
 * to it are refused, and a server that sets SO_REUSEADDR (the stand-in
 * servers and the program's own do) can still listen on it. A port closed
 * again before its server starts could be taken by a server of another test
 * running beside, and the test would talk to that one. */
class ReservedPort
{
public:
	ReservedPort ()
		: _fd (socket (AF_INET, SOCK_STREAM, 0))
	{
		int const on = 1;
		setsockopt (_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof (on));
		_port = bind_loopback (_fd);
	}
	~ReservedPort () { close (_fd); }
	ReservedPort (ReservedPort const&) = delete;
	ReservedPort& operator= (ReservedPort const&) = delete;

	int port () const { return _port; }
	std::string url () const { return "http://127.0.0.1:" + std::to_string (_port) + "/"; }

private:
	int _fd;
	int _port;
};

/* Collects the messages of the error, warning and info channels while it
 * lives. */
class Messages : public ZELT::Receiver
{
public:
	Messages ()
	{
		listen_to (ZELT::error);
		listen_to (ZELT::warning);
		listen_to (ZELT::info);
	}

	~Messages () override { hangup (); }

	std::vector<std::string> error, warning, info;

	bool any_error_contains (std::string const& s) const { return any_contains (error, s); }
	bool any_warning_contains (std::string const& s) const { return any_contains (warning, s); }

protected:
	void receive (ZELT::Transmitter::Channel c, const char* msg) override
	{
		switch (c) {
		case ZELT::Transmitter::Error:
			error.push_back (msg);
			break;
		case ZELT::Transmitter::Warning:
			warning.push_back (msg);
			break;
		default:
			info.push_back (msg);
			break;
		}
	}

private:
	static bool any_contains (std::vector<std::string> const& list, std::string const& s)
	{
		for (auto const& m : list) {
			if (m.find (s) != std::string::npos) {
				return true;
			}
		}
		return false;
	}
};

/* A press, release or (with the first button held) motion event at (x, y)
 * of the widget's own window, delivered to it as the server would; whether
 * the widget took it. */
inline bool
send_pointer (Gtk::Widget& w, GdkEventType type, double x, double y, guint button = 1, guint state = 0)
{
	GdkEvent* e = gdk_event_new (type);
	if (type == GDK_MOTION_NOTIFY) {
		e->motion.window = GDK_WINDOW (g_object_ref (w.get_window ()->gobj ()));
		e->motion.send_event = TRUE;
		e->motion.x = x;
		e->motion.y = y;
		e->motion.state = state | GDK_BUTTON1_MASK;
	} else {
		e->button.window = GDK_WINDOW (g_object_ref (w.get_window ()->gobj ()));
		e->button.send_event = TRUE;
		e->button.button = button;
		e->button.x = x;
		e->button.y = y;
		e->button.state = state;
		e->button.time = GDK_CURRENT_TIME;
	}
	const bool handled = gtk_widget_event (GTK_WIDGET (w.gobj ()), e);
	gdk_event_free (e);
	return handled;
}

} // namespace test_support

#pragma once

/* The names that the engine turns into port names: a track's or bus's, an
 * I/O plug-in's. A port's full name is "<client>:<name>/<port>", so a ':'
 * inside would split it wrongly, and control characters (line breaks,
 * tabs) cannot be shown in a routing grid or typed again. Such a name is
 * refused, never quietly changed. */

#include <string>

namespace Gtk {
class Window;
}

/* Why `name` cannot name an I/O (as a sentence for a message); empty when it can. */
std::string io_name_refusal (std::string const& name);

/* True when `name` can name an I/O. Otherwise says why, and that the `what`
 * (e.g. "track") keeps its name `old_name`, in a message over `parent`
 * (may be null), and answers false. */
bool accept_io_name (std::string const& name, std::string const& what, std::string const& old_name, Gtk::Window* parent = nullptr);

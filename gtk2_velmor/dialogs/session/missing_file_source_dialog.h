#pragma once

/* "Missing Source Files": after a session was loaded, the sources it misses,
 * replaced with silence (at most 16 named, the rest counted). Only informs;
 * run modally by the session loader. */

#include <list>
#include <string>

#include <gtkmm/label.h>

#include "velmor/process/data_type.h"

#include "windows/velmor_dialog.h"

// Made on the stack by the main window after a load that replaced MIDI
// sources with silence; the full list goes to the log.
class MissingFileSourceDialog : public VelmorDialog
{
public:
	// files: the missing sources' names; the type says audio or MIDI in the text
	MissingFileSourceDialog (Gtk::Window& parent, VELMOR::Session*, std::list<std::string> const& files, VELMOR::DataType);

	Gtk::Label const& text () const { return _text; }

	/* the names listed; those past it are counted */
	static const size_t max_listed = 16;

private:
	Gtk::Label _text;
};

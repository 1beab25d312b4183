#pragma once

/* Saving mixer strips to a file and loading them into a session. A strips
 * file holds the full state of each strip (as a route template does), so the
 * strips come back with their plug-ins, sends and settings; loading makes
 * new routes with names and identities of their own. */

#include <memory>
#include <string>
#include <vector>

#include <gtkmm/filechooserwidget.h>
#include <gtkmm/label.h>

#include "velmor/util/types.h"

#include "config/velmor_dialog.h"

class PublicEditor;

namespace VELMOR {
class Route;
class Session;
}

/* The file type of saved strips and the root element of its document. */
extern char const* const strips_file_suffix;
extern char const* const strips_root_name;

class StripExportDialog : public VelmorDialog
{
public:
	StripExportDialog (PublicEditor&, VELMOR::Session*);

	/* asks for a file and writes the strips there; the dialog's response */
	int run ();

	/* the strips that are saved: the selected ones, or all when none is */
	std::vector<std::shared_ptr<VELMOR::Route>> strips () const;
	/* writes them to path; false (and an error message) on failure */
	bool export_to (std::string const& path);

	Gtk::FileChooserWidget& chooser () { return _chooser; }

private:
	PublicEditor& _editor;
	Gtk::FileChooserWidget _chooser;
	Gtk::Label _what;
};

class StripImportDialog : public VelmorDialog
{
public:
	StripImportDialog (VELMOR::Session*);

	/* asks for the file; Accept when one was chosen */
	int run ();

	/* the file to read (what the user chose, or set here) */
	void set_path (std::string const& p) { _path = p; }
	std::string path () const;

	/* makes the routes of the file (after the session's own); the routes
	 * made. Reports an unreadable file or one that holds no strips. */
	VELMOR::RouteList do_import ();

	Gtk::FileChooserWidget& chooser () { return _chooser; }

private:
	Gtk::FileChooserWidget _chooser;
	std::string _path;
};

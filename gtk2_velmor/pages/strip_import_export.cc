#include <algorithm>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/filefilter.h>
#include <gtkmm/stock.h>

#include "zelt/compose.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/mixer/core_selection.h"
#include "velmor/mixer/presentation_info.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"

#include "config/i18n.h"

#include "pages/strip_import_export.h"

using namespace std;
using ZELT::string_compose;

char const* const strips_file_suffix = ".strips";
char const* const strips_root_name = "PraxelStrips";

namespace {

void
add_strips_filter (Gtk::FileChooser& c)
{
	Gtk::FileFilter f;
	f.set_name (_("Mixer strips"));
	f.add_pattern (string ("*") + strips_file_suffix);
	c.add_filter (f);
	c.set_filter (f);
}

} // namespace

/* ---- saving ---- */

StripExportDialog::StripExportDialog (PublicEditor& e, VELMOR::Session* s)
	: VelmorDialog (_("Save Mixer Strips"), true)
	, _editor (e)
	, _chooser (Gtk::FILE_CHOOSER_ACTION_SAVE)
{
	set_session (s);
	add_strips_filter (_chooser);
	if (s) {
		_chooser.set_current_folder (s->path ());
		_chooser.set_current_name (s->name () + strips_file_suffix);
	}
	size_t const n = strips ().size ();
	_what.set_text (string_compose (n == 1 ? _("%1 strip will be saved.") : _("%1 strips will be saved."), n));
	get_vbox ()->pack_start (_what, false, false, 4);
	get_vbox ()->pack_start (_chooser, true, true);
	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (Gtk::Stock::SAVE, Gtk::RESPONSE_ACCEPT);
	set_default_response (Gtk::RESPONSE_ACCEPT);
}

std::vector<std::shared_ptr<VELMOR::Route>>
StripExportDialog::strips () const
{
	std::vector<std::shared_ptr<VELMOR::Route>> all, selected;
	if (!_session) {
		return all;
	}
	std::shared_ptr<VELMOR::RouteList const> routes = _session->get_routes ();
	for (auto const& r : *routes) {
		if (r->is_private_route () || r->presentation_info ().hidden ()) {
			continue;
		}
		all.push_back (r);
		if (r->is_selected ()) {
			selected.push_back (r);
		}
	}
	std::vector<std::shared_ptr<VELMOR::Route>>& out = selected.empty () ? all : selected;
	std::stable_sort (out.begin (), out.end (), [] (std::shared_ptr<VELMOR::Route> const& a, std::shared_ptr<VELMOR::Route> const& b) {
		return a->presentation_info ().order () < b->presentation_info ().order ();
	});
	return out;
}

bool
StripExportDialog::export_to (std::string const& p)
{
	std::string path = p;
	if (path.empty ()) {
		return false;
	}
	if (Glib::path_get_basename (path).find ('.') == std::string::npos) {
		path += strips_file_suffix;
	}

	XMLNode* root = new XMLNode (strips_root_name);
	for (auto const& r : strips ()) {
		root->add_child_nocopy (r->state (false));
	}
	XMLTree tree (root);
	std::string err;
	if (!VELMOR::write_file_atomically (path, tree.write_buffer (), &err)) {
		ZELT::error << string_compose (_("Could not save the mixer strips to \"%1\": %2"), path, err) << endmsg;
		return false;
	}
	return true;
}

int
StripExportDialog::run ()
{
	show_all ();
	int r;
	while ((r = VelmorDialog::run ()) == Gtk::RESPONSE_ACCEPT) {
		if (export_to (_chooser.get_filename ())) {
			break;
		}
		/* a failed write leaves the choice open */
		show ();
	}
	hide ();
	return r;
}

/* ---- loading ---- */

StripImportDialog::StripImportDialog (VELMOR::Session* s)
	: VelmorDialog (_("Import Mixer Strips"), true)
	, _chooser (Gtk::FILE_CHOOSER_ACTION_OPEN)
{
	set_session (s);
	add_strips_filter (_chooser);
	Gtk::FileFilter any;
	any.set_name (_("All files"));
	any.add_pattern ("*");
	_chooser.add_filter (any);
	get_vbox ()->pack_start (_chooser, true, true);
	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (Gtk::Stock::OPEN, Gtk::RESPONSE_ACCEPT);
	set_default_response (Gtk::RESPONSE_ACCEPT);
	_chooser.signal_file_activated ().connect ([this] () { response (Gtk::RESPONSE_ACCEPT); });
}

std::string
StripImportDialog::path () const
{
	return _path.empty () ? std::string (const_cast<Gtk::FileChooserWidget&> (_chooser).get_filename ()) : _path;
}

int
StripImportDialog::run ()
{
	show_all ();
	int const r = VelmorDialog::run ();
	hide ();
	if (r == Gtk::RESPONSE_ACCEPT && path ().empty ()) {
		return Gtk::RESPONSE_CANCEL;
	}
	return r;
}

VELMOR::RouteList
StripImportDialog::do_import ()
{
	VELMOR::RouteList made;
	if (!_session) {
		return made;
	}
	std::string const p = path ();

	XMLTree tree;
	if (p.empty () || !Glib::file_test (p, Glib::FILE_TEST_IS_REGULAR) || !tree.read (p) || !tree.root ()) {
		ZELT::error << string_compose (_("Could not read mixer strips from \"%1\""), p) << endmsg;
		return made;
	}

	/* a strips file, or a single route template */
	std::vector<XMLNode*> routes;
	if (tree.root ()->name () == strips_root_name) {
		for (XMLNode* c : tree.root ()->children ()) {
			if (c->name () == "Route") {
				routes.push_back (c);
			}
		}
	} else if (tree.root ()->name () == "Route") {
		routes.push_back (tree.root ());
	}
	if (routes.empty ()) {
		ZELT::error << string_compose (_("\"%1\" holds no mixer strips"), p) << endmsg;
		return made;
	}

	for (XMLNode* node : routes) {
		VELMOR::RouteList rl = _session->new_route_from_template (1, VELMOR::PresentationInfo::max_order, *node, "", VELMOR::NewPlaylist);
		made.insert (made.end (), rl.begin (), rl.end ());
	}
	return made;
}

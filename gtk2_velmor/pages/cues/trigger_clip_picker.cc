#include <algorithm>
#include <sys/stat.h>

#include <glibmm/fileutils.h>
#include <glibmm/convert.h>
#include <glibmm/miscutils.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "zelt/compose.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/media/audiofilesource.h"
#include "velmor/media/smf_source.h"
#include "velmor/util/filesystem_paths.h"

#include "config/i18n.h"

using ZELT::string_compose;
#include "config/natural_compare.h"
#include "pages/cues/trigger_clip_picker.h"

using namespace VELMOR;

TriggerClipPicker::TriggerClipPicker ()
	: _model (Gtk::ListStore::create (_columns))
{
	set_spacing (2);
	set_name ("TriggerClipPicker");
	_view.set_model (_model);
	_view.append_column (_("Clips"), _columns.name);
	_view.set_headers_visible (false);
	_view.set_tooltip_column (1);
	_scroller.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
	_scroller.add (_view);
	_scroller.set_size_request (180, -1);
	pack_start (_folders, false, false);
	pack_start (_scroller, true, true);
	_folders.signal_changed ().connect (sigc::mem_fun (*this, &TriggerClipPicker::folder_chosen));

	/* clips are dragged onto slots as file URIs */
	std::vector<Gtk::TargetEntry> targets;
	targets.push_back (Gtk::TargetEntry ("text/uri-list"));
	_view.drag_source_set (targets, Gdk::BUTTON1_MASK, Gdk::ACTION_COPY);
	_view.signal_drag_data_get ().connect (sigc::mem_fun (*this, &TriggerClipPicker::drag_data_get));
	show_all ();
}

void
TriggerClipPicker::set_session (Session* s)
{
	SessionHandlePtr::set_session (s);
	refill ();
}

std::string
TriggerClipPicker::folder_display_name (std::string const& dir)
{
	const std::string base = Glib::path_get_basename (dir);
	const std::string meta = Glib::build_filename (dir, ".daw-meta.xml");
	struct stat st;
	if (stat (meta.c_str (), &st) != 0 || !S_ISREG (st.st_mode) || (size_t) st.st_size > max_meta_size) {
		/* none, or too big to be a folder's description */
		return base;
	}
	/* plain XML: nothing fetched from the network, no entities expanded, no DTD loaded */
	xmlDocPtr doc = xmlReadFile (meta.c_str (), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
	if (!doc) {
		return base;
	}
	std::string name = base;
	xmlNodePtr root = xmlDocGetRootElement (doc);
	/* a document with a type declaration is not a folder description */
	if (!doc->intSubset && root && xmlStrEqual (root->name, BAD_CAST "DAWDirectory")) {
		xmlChar* type = xmlGetProp (root, BAD_CAST "type");
		if (type && xmlStrEqual (type, BAD_CAST "bundled")) {
			name = string_compose (_("%1 Bundled Content"), "Praxel");
		} else {
			xmlNodePtr first = nullptr, english = nullptr;
			for (xmlNodePtr c = root->children; c; c = c->next) {
				if (c->type != XML_ELEMENT_NODE || !xmlStrEqual (c->name, BAD_CAST "title")) {
					continue;
				}
				if (!first) {
					first = c;
				}
				xmlChar* lang = xmlGetProp (c, BAD_CAST "lang");
				if (lang && xmlStrEqual (lang, BAD_CAST "en_US") && !english) {
					english = c;
				}
				xmlFree (lang);
			}
			xmlNodePtr pick = english ? english : first;
			if (pick) {
				xmlChar* txt = xmlNodeGetContent (pick);
				if (txt && *txt) {
					name = (char const*) txt;
				}
				xmlFree (txt);
			}
		}
		xmlFree (type);
	}
	xmlFreeDoc (doc);
	return name;
}

void
TriggerClipPicker::refill ()
{
	_filling = true;
	_folders.clear_items ();
	_folder_paths.clear ();
	std::vector<std::string> dirs;
	const std::string lib = clip_library_dir (false);
	if (!lib.empty ()) {
		dirs.push_back (lib);
	}
	if (Config) {
		/* the user's clip folders */
		std::string p = Config->get_sample_lib_path ();
		size_t from = 0;
		while (from <= p.size ()) {
			const size_t to = p.find (':', from);
			const std::string d = p.substr (from, to == std::string::npos ? std::string::npos : to - from);
			if (!d.empty () && std::find (dirs.begin (), dirs.end (), d) == dirs.end ()) {
				dirs.push_back (d);
			}
			if (to == std::string::npos) {
				break;
			}
			from = to + 1;
		}
	}
	for (auto const& d : dirs) {
		if (!Glib::file_test (d, Glib::FILE_TEST_IS_DIR)) {
			continue;
		}
		_folder_paths.push_back (d);
		_folders.append_text (folder_display_name (d));
	}
	_filling = false;
	size_t keep = 0;
	for (size_t i = 0; i < _folder_paths.size (); ++i) {
		if (_folder_paths[i] == _folder) {
			keep = i;
		}
	}
	if (!_folder_paths.empty ()) {
		_folders.set_active ((int) keep);
	} else {
		list_folder (std::string ());
	}
}

void
TriggerClipPicker::folder_chosen ()
{
	if (_filling) {
		return;
	}
	const int i = _folders.get_active_row_number ();
	if (i >= 0 && i < (int) _folder_paths.size ()) {
		list_folder (_folder_paths[i]);
	}
}

void
TriggerClipPicker::list_folder (std::string const& dir)
{
	_folder = dir;
	_model->clear ();
	if (dir.empty () || !Glib::file_test (dir, Glib::FILE_TEST_IS_DIR)) {
		return;
	}
	std::vector<std::string> files;
	try {
		Glib::Dir d (dir);
		for (auto const& f : d) {
			if (f.empty () || f[0] == '.') {
				continue;
			}
			const std::string path = Glib::build_filename (dir, f);
			if (Glib::file_test (path, Glib::FILE_TEST_IS_REGULAR) && (AudioFileSource::safe_audio_file_extension (f) || SMFSource::safe_midi_file_extension (f))) {
				files.push_back (f);
			}
		}
	} catch (Glib::Error const&) {
		return;
	}
	/* clip2 before clip10 */
	std::sort (files.begin (), files.end (), [] (std::string const& a, std::string const& b) { return natural_compare (a.c_str (), b.c_str ()) < 0; });
	for (auto const& f : files) {
		Gtk::TreeModel::Row row = *_model->append ();
		row[_columns.name] = f;
		row[_columns.path] = Glib::build_filename (dir, f);
	}
}

std::vector<std::string>
TriggerClipPicker::listed_files () const
{
	std::vector<std::string> v;
	for (auto const& row : _model->children ()) {
		v.push_back (row[_columns.path]);
	}
	return v;
}

void
TriggerClipPicker::drag_data_get (Glib::RefPtr<Gdk::DragContext> const&, Gtk::SelectionData& data, guint, guint)
{
	std::vector<Glib::ustring> uris;
	Glib::RefPtr<Gtk::TreeSelection> sel = _view.get_selection ();
	for (auto const& p : sel->get_selected_rows ()) {
		Gtk::TreeModel::iterator it = _model->get_iter (p);
		if (it) {
			uris.push_back (Glib::filename_to_uri ((*it)[_columns.path]));
		}
	}
	data.set_uris (uris);
}

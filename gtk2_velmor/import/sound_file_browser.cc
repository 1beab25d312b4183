/* The sound-file browser window. */

#include <algorithm>
#include <iostream>
#include <map>
#include <set>

#include <glib/gstdio.h>
#include <glibmm/convert.h>
#include <glibmm/main.h>
#include <gtkmm/buttonbox.h>
#include <gtkmm/editable.h>
#include <gtkmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>
#include <gdk/gdkkeysyms.h>

#include "zelt/transmitter.h"

#include "velmor/media/audio_library.h"
#include "velmor/media/audiofilesource.h"
#include "velmor/media/smf_source.h"
#include "velmor/session/session.h"

#include "zedor2ezu/utils.h"

#include "config/i18n.h"
#include "config/natural_compare.h"
#include "import/sound_file_browser.h"

using namespace VELMOR;

std::string SoundFileBrowser::persistent_folder;

namespace {

struct NaturalLess {
	bool operator() (std::string const& a, std::string const& b) const { return natural_compare (a.c_str (), b.c_str ()) < 0; }
};

/* the pieces of `text` between commas, trimmed, the empty ones left out;
 * `found` says whether there was any piece at all */
std::vector<std::string>
comma_pieces (std::string const& text, bool& found)
{
	std::vector<std::string> out;
	found = false;
	size_t start = 0;
	while (start <= text.size ()) {
		size_t const end = text.find (',', start);
		std::string const piece = text.substr (start, end == std::string::npos ? std::string::npos : end - start);
		found = found || !piece.empty ();
		size_t const b = piece.find_first_not_of (" \t\r\n");
		if (b != std::string::npos) {
			out.push_back (piece.substr (b, piece.find_last_not_of (" \t\r\n") - b + 1));
		}
		if (end == std::string::npos) {
			break;
		}
		start = end + 1;
	}
	return out;
}

} // namespace

SoundFileBrowser::SoundFileBrowser (std::string title, VELMOR::Session* s, bool persistent)
	: VelmorWindow (title)
	, chooser (Gtk::FILE_CHOOSER_ACTION_OPEN)
	, preview (persistent)
	, found_search_btn (_("Search"))
	, import_button (_("Import"))
	, _doing_it_myself (false)
	, hpacker (false, 6)
	, vpacker (false, 6)
	, _status (0)
	, _done (false)
{
	/* shortcut folders of content libraries: only those that exist here */
	for (char const* f : { "/Library/GarageBand/Apple Loops", "/Library/Audio/Apple Loops",
	                       "/Library/Application Support/GarageBand/Instrument Library/Sampler/Sampler Files" }) {
		if (!Glib::file_test (f, Glib::FILE_TEST_IS_DIR)) {
			continue;
		}
		try {
			chooser.add_shortcut_folder_uri (Glib::filename_to_uri (f));
		} catch (Glib::Error& e) {
			std::cerr << "sfdb.add_shortcut_folder() threw Glib::Error " << e.what () << std::endl;
		}
	}
	Zedor2ezu::add_volume_shortcuts (chooser);
	chooser.set_border_width (12);

	audio_filter.add_custom (Gtk::FILE_FILTER_FILENAME, sigc::ptr_fun (&SoundFileBrowser::on_audio_filter));
	audio_filter.set_name (_("Audio files"));
	audio_and_midi_filter.add_custom (Gtk::FILE_FILTER_FILENAME, sigc::ptr_fun (&SoundFileBrowser::on_audio_and_midi_filter));
	audio_and_midi_filter.set_name (_("Audio and MIDI files"));
	midi_filter.add_custom (Gtk::FILE_FILTER_FILENAME, sigc::ptr_fun (&SoundFileBrowser::on_midi_filter));
	midi_filter.set_name (_("MIDI files"));
	matchall_filter.add_pattern ("*.*");
	matchall_filter.set_name (_("All files"));

	chooser.add_filter (audio_filter);
	chooser.add_filter (audio_and_midi_filter);
	chooser.add_filter (midi_filter);
	chooser.add_filter (matchall_filter);
	chooser.set_select_multiple (true);

	chooser.signal_update_preview ().connect (sigc::mem_fun (*this, &SoundFileBrowser::update_preview));
	chooser.signal_file_activated ().connect (sigc::mem_fun (*this, &SoundFileBrowser::chooser_file_activated));
	chooser.signal_selection_changed ().connect ([this] () { chooser.queue_draw (); });

	if (!persistent_folder.empty ()) {
		chooser.set_current_folder (persistent_folder);
	}

	notebook.append_page (chooser, _("Browse Files"));

	hpacker.pack_start (notebook, true, true);
	hpacker.pack_start (preview, false, false);
	vpacker.pack_start (hpacker, true, true);
	add (vpacker);

	/* the search of files by their tags */
	Gtk::VBox* vbox = Gtk::manage (new Gtk::VBox);
	Gtk::HBox* hbox = Gtk::manage (new Gtk::HBox);
	hbox->pack_start (found_entry);
	hbox->pack_start (found_search_btn);
	Gtk::ScrolledWindow* scroll = Gtk::manage (new Gtk::ScrolledWindow);
	scroll->add (found_list_view);
	scroll->set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
	vbox->pack_start (*hbox, Gtk::PACK_SHRINK);
	vbox->pack_start (*scroll);

	found_list = Gtk::ListStore::create (found_list_columns);
	found_list_view.set_model (found_list);
	found_list_view.append_column (_("Paths"), found_list_columns.pathname);
	found_list_view.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &SoundFileBrowser::found_list_view_selected));
	found_list_view.signal_row_activated ().connect (sigc::mem_fun (*this, &SoundFileBrowser::found_list_view_activated));
	found_search_btn.signal_clicked ().connect (sigc::mem_fun (*this, &SoundFileBrowser::found_search_clicked));
	found_entry.signal_activate ().connect (sigc::mem_fun (*this, &SoundFileBrowser::found_search_clicked));

	notebook.append_page (*vbox, _("Search Tags"));

	notebook.set_size_request (500, -1);
	notebook.signal_switch_page ().connect ([this] (GtkNotebookPage*, guint) { reset_options (); });

	set_session (s);

	Gtk::HButtonBox* button_box = Gtk::manage (new Gtk::HButtonBox);
	button_box->set_layout (Gtk::BUTTONBOX_END);
	button_box->pack_start (import_button, false, false);
	vpacker.pack_end (*button_box, false, false);
	import_button.signal_clicked ().connect ([this] () { do_something (Gtk::RESPONSE_OK); });
	import_button.set_tooltip_text (_("Press to import selected files"));

	set_wmclass (X_("import"), X_("Praxel"));
}

SoundFileBrowser::~SoundFileBrowser ()
{
	persistent_folder = chooser.get_current_folder ();
}

int
SoundFileBrowser::run ()
{
	set_modal (true);
	show_all ();
	present ();
	_done = false;
	while (!_done) {
		gtk_main_iteration ();
	}
	return _status;
}

void
SoundFileBrowser::do_something (int response)
{
	_done = true;
	_status = response;
}

void
SoundFileBrowser::on_show ()
{
	VelmorWindow::on_show ();
	if (!reset_options ()) {
		/* nothing usable chosen yet */
		set_action_sensitive (false);
	}
}

void
SoundFileBrowser::set_session (Session* s)
{
	VelmorWindow::set_session (s);
	if (s) {
		preview.set_session (s);
	}
}

void
SoundFileBrowser::set_action_sensitive (bool yn)
{
	import_button.set_sensitive (yn);
}

bool
SoundFileBrowser::get_action_sensitive () const
{
	return import_button.get_sensitive ();
}

void
SoundFileBrowser::clear_selection ()
{
	chooser.unselect_all ();
	found_list_view.get_selection ()->unselect_all ();
}

bool
SoundFileBrowser::on_key_press_event (GdkEventKey* ev)
{
	if (ev->keyval == GDK_space && ev->type == GDK_KEY_PRESS && get_action_sensitive ()) {
		/* a space typed into a text field stays a space */
		Gtk::Widget* focus = get_focus ();
		bool const editable = focus && (dynamic_cast<Gtk::Editable*> (focus) || dynamic_cast<Gtk::TextView*> (focus));
		if (!editable) {
			preview.audition ();
			return true;
		}
	}
	if (ev->keyval == GDK_Escape) {
		do_something (Gtk::RESPONSE_CLOSE);
		return true;
	}
	return VelmorWindow::on_key_press_event (ev);
}

void
SoundFileBrowser::update_preview ()
{
	if (preview.setup_labels (chooser.get_preview_filename ())) {
		if (preview.autoplay ()) {
			Glib::signal_idle ().connect (sigc::mem_fun (preview, &SoundFileBox::audition_oneshot), Glib::PRIORITY_DEFAULT_IDLE);
		}
	}
}

void
SoundFileBrowser::chooser_file_activated ()
{
	do_something (Gtk::RESPONSE_OK);
}

void
SoundFileBrowser::found_search_clicked ()
{
	std::string const text = found_entry.get_text ();
	bool found = false;
	std::vector<std::string> const tags = comma_pieces (text, found);
	if (!found) {
		ZELT::warning << "SoundFileBrowser: Could not tokenize string: " << text << endmsg;
		return;
	}
	std::vector<std::string> members;
	Library->search_members_and (members, tags);
	found_list->clear ();
	for (std::string const& m : members) {
		Gtk::TreeModel::Row row = *found_list->append ();
		try {
			row[found_list_columns.pathname] = Glib::filename_from_uri ("file:" + m);
		} catch (Glib::Error&) {
			/* not a key of a file */
			found_list->erase (row);
		}
	}
}

void
SoundFileBrowser::found_list_view_selected ()
{
	if (!reset_options ()) {
		set_action_sensitive (false);
		return;
	}
	std::string file;
	std::vector<Gtk::TreeModel::Path> const rows = found_list_view.get_selection ()->get_selected_rows ();
	if (!rows.empty ()) {
		Gtk::TreeIter iter = found_list->get_iter (rows.front ());
		file = (*iter)[found_list_columns.pathname];
		chooser.set_filename (file);
		set_action_sensitive (true);
	} else {
		set_action_sensitive (false);
	}
	preview.setup_labels (file);
}

void
SoundFileBrowser::found_list_view_activated (Gtk::TreeModel::Path const&, Gtk::TreeViewColumn*)
{
	preview.audition ();
}

std::vector<std::string>
SoundFileBrowser::get_paths ()
{
	std::vector<std::string> results;
	int const page = notebook.get_current_page ();

	if (page == 0) {
		std::vector<std::string> const filenames = chooser.get_filenames ();
		std::map<std::string, time_t, NaturalLess> by_name;
		for (std::string const& f : filenames) {
			GStatBuf st;
			if (g_stat (f.c_str (), &st) != 0 || !S_ISREG (st.st_mode)) {
				continue;
			}
			if (by_name.insert (std::make_pair (f, st.st_mtime)).second) {
				results.push_back (f);
			}
		}
		int const order = sort_order ();
		if (order == 1) {
			results.clear ();
			for (auto const& e : by_name) {
				results.push_back (e.first);
			}
		} else if (order == 2) {
			std::vector<std::pair<std::string, time_t>> v (by_name.begin (), by_name.end ());
			std::stable_sort (v.begin (), v.end (), [] (auto const& a, auto const& b) { return a.second < b.second; });
			results.clear ();
			for (auto const& e : v) {
				results.push_back (e.first);
			}
		}
	} else if (page == 1) {
		for (Gtk::TreeModel::Path const& p : found_list_view.get_selection ()->get_selected_rows ()) {
			Gtk::TreeIter iter = found_list->get_iter (p);
			results.push_back ((*iter)[found_list_columns.pathname]);
		}
	}
	return results;
}

bool
SoundFileBrowser::on_audio_filter (Gtk::FileFilter::Info const& info)
{
	return AudioFileSource::safe_audio_file_extension (info.filename);
}

bool
SoundFileBrowser::on_midi_filter (Gtk::FileFilter::Info const& info)
{
	return SMFSource::safe_midi_file_extension (info.filename);
}

bool
SoundFileBrowser::on_audio_and_midi_filter (Gtk::FileFilter::Info const& info)
{
	return on_audio_filter (info) || on_midi_filter (info);
}

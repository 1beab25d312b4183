/* The sound-file browser window. */

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <set>

#include <glib/gstdio.h>
#include <glibmm/convert.h>
#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <gtkmm/buttonbox.h>
#include <gtkmm/editable.h>
#include <gtkmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>
#include <gtkmm/treeview.h>
#include <gdk/gdkkeysyms.h>

#include "zelt/transmitter.h"

#include "velmor/media/audio_library.h"
#include "velmor/media/audiofilesource.h"
#include "velmor/media/auditioner.h"
#include "velmor/media/smf_source.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"
#include "zelt/compose.h"
#include "zelt/xml.h"
#include "zedor2ezu/utils.h"

#include "text/i18n.h"
#include "text/natural_compare.h"
#include "event_loop/timers.h"
#include "config/ui_config.h"
#include "utils/loop_libraries.h"
#include "import/razarore.h"
#include "import/sound_file_browser.h"
#include "strips/meters/gain_meter.h"

using namespace VELMOR;

// Lives for the whole run of the program, not with one window: the destructor stores the chooser's
// folder here and the next constructor opens the chooser there. Empty until a first browser has
// been destroyed, and then the chooser keeps its own starting folder.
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
	// Cuts at each comma and trims blanks, tabs and line ends from both ends of a piece, so blanks
	// inside a tag stay. "bass drum, ,kick" gives "bass drum" and "kick"; the blank piece between
	// the commas is dropped. "," has only empty pieces, so it gives nothing and leaves found
	// false, whereas a piece made of blanks alone does set found.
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
		// After a closing comma start equals text.size (), which the loop still admits: substr
		// then gives an empty piece and find gives npos, so the loop ends by its break.
		start = end + 1;
	}
	return out;
}

} // namespace

// Builds the three pages, the preview and the import button, and joins their signals to the
// methods below. The window does no importing itself: it ends run () with a response, and
// get_paths () tells the caller which files were picked. The session is set near the end, once
// hpacker exists and holds the notebook and the preview, because set_session () packs the gain
// meter into it.
SoundFileBrowser::SoundFileBrowser (std::string title, VELMOR::Session* s, bool persistent)
	: VelmorWindow (title)
	, chooser (Gtk::FILE_CHOOSER_ACTION_OPEN)
	, preview (persistent)
	, found_search_btn (_("Search"))
	, import_button (_("Import"))
	, _doing_it_myself (false)
	, hpacker (false, 6)
	, vpacker (false, 6)
	, _gain_meter (nullptr)
	, freesound_more_btn (_("More"))
	, freesound_similar_btn (_("Similar"))
	, freesound_search_btn (_("Search"))
	, freesound_page (false, 3)
	, _status (0)
	, _done (false)
	, freesound_page_number (1)
	, _alive (new bool (true))
{
	/* shortcut folders of content libraries: only those that exist here */
	VELMOR_UI_UTILS::add_loop_library_shortcuts (chooser);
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
	// Besides letting several files be picked, this gives the chooser's list the multiple
	// selection mode by which file_list_of () recognises it. Without it file_list_view (),
	// select_all_files () and fix_file_list_rows () would find no list.
	chooser.set_select_multiple (true);

	chooser.signal_update_preview ().connect (sigc::mem_fun (*this, &SoundFileBrowser::update_preview));
	chooser.signal_file_activated ().connect (sigc::mem_fun (*this, &SoundFileBrowser::chooser_file_activated));
	chooser.signal_selection_changed ().connect ([this] () { chooser.queue_draw (); });
	/* A name typed into the chooser's location entry is what get_filenames ()
	 * returns while no row of its list is selected, but the toolkit does not
	 * always report a change of the selection while it is typed (not when
	 * the chooser opened on its recently used files), and Return there does
	 * nothing in a chooser outside a dialog. The entry exists only once the
	 * location is being typed, and typing means it has the focus: hook it
	 * then, once per entry. */
	signal_set_focus ().connect ([this] (Gtk::Widget* w) {
		Gtk::Entry* entry = dynamic_cast<Gtk::Entry*> (w);
		// The data key marks an entry that is already hooked. Focus comes back to the same entry
		// many times, and without the mark each return would connect the handlers again, so that
		// one Return would act several times.
		if (!entry || !entry->is_ancestor (chooser) || entry->get_data ("typed-location")) {
			return;
		}
		entry->set_data ("typed-location", entry);
		typed_location = entry;
		/* what the typed name picks, the chooser's owner reads as any change of the selection */
		entry->signal_changed ().connect ([this] () { g_signal_emit_by_name (chooser.gobj (), "selection-changed"); });
		/* A folder typed with its closing "/" has the entry complete it
		 * at once with the name of the folder's only file (or the start
		 * its files share), selected, and Return takes that completion
		 * (the entry's own key handler, run after this one): Return opens
		 * the folder typed instead, not the file that was never typed.
		 * A name typed in part is still completed by Return. */
		entry->signal_key_press_event ().connect ([this, entry] (GdkEventKey* ev) {
			if (ev->keyval != GDK_Return && ev->keyval != GDK_KP_Enter) {
				return false;
			}
			int from = 0, to = 0;
			// Goes on only when the selection starts after the first character and reaches the end
			// of the text, which is how an inline completion looks. For "/home/kit/" completed to
			// "/home/kit/loop.wav", from is 10 and to is 18, and the character at index 9 is the
			// "/" that ends what was typed. Offsets and the ustring index both count characters,
			// so names beyond ASCII work too.
			if (!entry->get_selection_bounds (from, to) || from <= 0 || to != entry->get_text_length ()) {
				return false;
			}
			Glib::ustring const whole = entry->get_text ();
			if (whole[from - 1] != '/') {
				return false;
			}
			// The completion has to leave the entry before the chooser is asked, since
			// get_filenames () answers from the entry's present text. If that answer is not a
			// single folder, the whole text is put back and false lets the entry's own handler
			// treat Return as usual.
			entry->delete_text (from, to);
			std::vector<std::string> const folder = chooser.get_filenames ();
			if (folder.size () == 1 && Glib::file_test (folder.front (), Glib::FILE_TEST_IS_DIR)) {
				chooser.set_current_folder (folder.front ());
				entry->set_text ("");
				return true;
			}
			entry->set_text (whole);
			// The false after the closing brace connects this handler ahead of the entry's default
			// one. Connected after it, the handler would see Return only when the completion had
			// already been taken.
			return false;
		}, false);
		/* Return: a typed folder is opened, a typed file taken as a double-click takes it */
		entry->signal_activate ().connect ([this, entry] () {
			// Acts only when the typed text stands for exactly one path. A path that is neither a
			// folder nor a regular file, such as a name that does not exist, is left in the entry
			// for the user to correct.
			std::vector<std::string> const typed = chooser.get_filenames ();
			if (typed.size () != 1) {
				return;
			}
			if (Glib::file_test (typed.front (), Glib::FILE_TEST_IS_DIR)) {
				chooser.set_current_folder (typed.front ());
				entry->set_text ("");
			} else if (Glib::file_test (typed.front (), Glib::FILE_TEST_IS_REGULAR)) {
				chooser_file_activated ();
			}
		});
	});

	if (!persistent_folder.empty ()) {
		chooser.set_current_folder (persistent_folder);
	}

	// The order of the pages is a rule: get_paths () and on_show () know them by number, 0 for the
	// chooser, 1 for the tag search and 2 for the online library. A page put in between would need
	// those numbers changed.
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

	// The store must exist before the view gets it and before the selection handler is connected,
	// as that handler reads rows through found_list.
	found_list = Gtk::ListStore::create (found_list_columns);
	found_list_view.set_model (found_list);
	found_list_view.append_column (_("Paths"), found_list_columns.pathname);
	found_list_view.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &SoundFileBrowser::found_list_view_selected));
	found_list_view.signal_row_activated ().connect (sigc::mem_fun (*this, &SoundFileBrowser::found_list_view_activated));
	found_search_btn.signal_clicked ().connect (sigc::mem_fun (*this, &SoundFileBrowser::found_search_clicked));
	found_entry.signal_activate ().connect (sigc::mem_fun (*this, &SoundFileBrowser::found_search_clicked));

	notebook.append_page (*vbox, _("Search Tags"));

	/* the online sound library */
	Gtk::HBox* row = Gtk::manage (new Gtk::HBox (false, 6));
	auto labelled = [] (char const* text, Gtk::Widget& w, bool expand) {
		Gtk::VBox* b = Gtk::manage (new Gtk::VBox);
		Gtk::Label* l = Gtk::manage (new Gtk::Label (text));
		l->set_alignment (0, 0.5);
		b->pack_start (*l, false, false);
		b->pack_start (w, expand, expand);
		return b;
	};
	// The row number chosen here is cast straight to Razarore::sortMethod in freesound_search (),
	// so the texts must stay in the order of that enumeration.
	for (char const* t : { N_("None"), N_("Longest"), N_("Shortest"), N_("Newest"), N_("Oldest"), N_("Most downloaded"), N_("Least downloaded"),
	                       N_("Highest rated"), N_("Lowest rated") }) {
		freesound_sort.append_text (_(t));
	}
	freesound_sort.set_active (0);
	// The rows line up with the cases of freesound_licence_filter (): 1 is CC-BY, 2 is CC-BY-NC, 3
	// is PD, and row 0 asks for no filter. A new licence has to be added in both places.
	for (char const* t : { N_("Any"), "CC-BY", "CC-BY-NC", "PD" }) {
		freesound_licence.append_text (_(t));
	}
	freesound_licence.set_active (0);
	row->pack_start (*labelled (_("Tags:"), freesound_entry, true), true, true);
	row->pack_start (*labelled (_("Sort:"), freesound_sort, false), false, false);
	row->pack_start (*labelled (_("License:"), freesound_licence, false), false, false);
	row->pack_start (freesound_search_btn, false, false);
	row->pack_start (freesound_more_btn, false, false);
	row->pack_start (freesound_similar_btn, false, false);
	freesound_more_btn.set_sensitive (false);
	freesound_similar_btn.set_sensitive (false);

	freesound_list = Gtk::ListStore::create (freesound_list_columns);
	freesound_list_view.set_model (freesound_list);
	freesound_list_view.append_column (_("ID"), freesound_list_columns.id);
	freesound_list_view.append_column (_("Filename"), freesound_list_columns.filename);
	// Column 1 is the file name, as ID was appended first. It has a fixed starting width, scaled
	// with the interface, and still takes up spare room, so one long name does not push the other
	// columns out of sight.
	if (Gtk::TreeViewColumn* c = freesound_list_view.get_column (1)) {
		c->set_expand (true);
		c->set_resizable (true);
		c->set_sizing (Gtk::TREE_VIEW_COLUMN_FIXED);
		c->set_fixed_width ((int) std::lround (200 * UIConfiguration::instance ().get_ui_scale ()));
	}
	freesound_list_view.append_column (_("Duration"), freesound_list_columns.duration);
	if (Gtk::TreeViewColumn* c = freesound_list_view.get_column (2)) {
		for (Gtk::CellRenderer* r : c->get_cell_renderers ()) {
			r->property_xalign () = 1.0;
		}
	}
	freesound_list_view.append_column (_("Size"), freesound_list_columns.filesize);
	freesound_list_view.append_column (_("Sample Rate"), freesound_list_columns.smplrate);
	freesound_list_view.append_column (_("License"), freesound_list_columns.license);
	// The 7 counts columns of the model, not the six shown in the view. It depends on the order in
	// which the column record adds its fields, so a field put in before the tooltip would shift
	// it.
	freesound_list_view.set_tooltip_column (7);
	freesound_list_view.get_selection ()->set_mode (Gtk::SELECTION_MULTIPLE);
	freesound_list_view.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &SoundFileBrowser::freesound_list_view_selected));
	freesound_list_view.signal_row_activated ().connect ([this] (Gtk::TreeModel::Path const&, Gtk::TreeViewColumn*) { preview.audition (); });
	freesound_search_btn.signal_clicked ().connect (sigc::mem_fun (*this, &SoundFileBrowser::freesound_search_clicked));
	freesound_entry.signal_activate ().connect (sigc::mem_fun (*this, &SoundFileBrowser::freesound_search_clicked));
	freesound_entry.signal_changed ().connect (sigc::mem_fun (*this, &SoundFileBrowser::freesound_search_params_changed));
	freesound_sort.signal_changed ().connect (sigc::mem_fun (*this, &SoundFileBrowser::freesound_search_params_changed));
	freesound_licence.signal_changed ().connect (sigc::mem_fun (*this, &SoundFileBrowser::freesound_search_params_changed));
	freesound_more_btn.signal_clicked ().connect (sigc::mem_fun (*this, &SoundFileBrowser::freesound_more_clicked));
	freesound_similar_btn.signal_clicked ().connect (sigc::mem_fun (*this, &SoundFileBrowser::freesound_similar_clicked));
	Gtk::ScrolledWindow* results = Gtk::manage (new Gtk::ScrolledWindow);
	results->set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
	results->add (freesound_list_view);
	freesound_page.pack_start (*row, false, false);
	freesound_page.pack_start (*results, true, true);
	notebook.append_page (freesound_page, _("Search Freesound"));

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

// The flag is cleared first, so that a pending idle call or a finished download does not act on a
// window being torn down. The meter timer stops before the meter it updates is deleted. The
// members are destroyed only after this body, so the chooser can still be asked for its folder.
SoundFileBrowser::~SoundFileBrowser ()
{
	*_alive = false;
	stop_metering ();
	remove_gain_meter ();
	persistent_folder = chooser.get_current_folder ();
}

// Shows the window as a modal dialogue and runs the main loop from within this call until
// do_something () sets _done, then returns the response stored with it. _done is reset before the
// loop, so the window can be run again. On return the window is neither hidden nor made non-modal
// here.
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

// The way out of run (): the import button and an activated file give RESPONSE_OK, Escape gives
// RESPONSE_CLOSE. It only records the answer; the loop notices once the current main loop
// iteration has returned.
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
	/* the keys start in the list of files, each time the window comes up
	 * (shown again, it kept the focus where it was left: on the "Import"
	 * button or a page's tab) */
	if (notebook.get_current_page () == 0) {
		if (Gtk::TreeView* files = file_list_view ()) {
			files->grab_focus ();
		}
	}
	/* once the list has its columns' widths */
	std::weak_ptr<bool> alive = _alive;
	// Runs once per showing, as it returns false. The window may be gone by then, hence the weak
	// pointer: lock () fails when the flag has been freed, and the flag itself reads false while
	// the destructor is still at work. Both tests are needed before this is touched.
	Glib::signal_idle ().connect ([this, alive] () {
		std::shared_ptr<bool> a = alive.lock ();
		if (a && *a) {
			fix_file_list_rows ();
		}
		return false;
	});
	if (!reset_options ()) {
		/* nothing usable chosen yet */
		set_action_sensitive (false);
	}
	start_metering ();
}

void
SoundFileBrowser::set_session (Session* s)
{
	// The base class goes first because add_gain_meter () reads _session, not the argument.
	VelmorWindow::set_session (s);
	if (s) {
		preview.set_session (s);
		add_gain_meter ();
	} else {
		remove_gain_meter ();
	}
}

// Any earlier meter is removed first, so a second call, for another session say, leaves one meter
// and not two. Without a session or an auditioner it returns with none, and meter () then has
// nothing to update.
void
SoundFileBrowser::add_gain_meter ()
{
	remove_gain_meter ();
	std::shared_ptr<Auditioner> a = _session ? _session->the_auditioner () : std::shared_ptr<Auditioner> ();
	if (!a) {
		return;
	}
	_gain_meter = new GainMeter (_session, 250);
	_gain_meter->set_controls (std::shared_ptr<Stripable> (), a->peak_meter (), a->amp (), a->gain_control ());
	_gain_meter->set_fader_name (X_("GainFader"));
	meter_box.set_border_width (12);
	meter_box.pack_start (*_gain_meter, false, true);
	hpacker.pack_end (meter_box, false, false);
	meter_box.show_all ();
	start_metering ();
}

void
SoundFileBrowser::remove_gain_meter ()
{
	if (!_gain_meter) {
		return;
	}
	// The meter leaves its box before it is deleted, as this class owns it through a plain pointer
	// while the box only holds it for display. meter_box is a member and is merely unpacked from
	// hpacker, ready to be packed again by add_gain_meter (). Clearing the pointer makes a second
	// call harmless.
	meter_box.remove (*_gain_meter);
	if (meter_box.get_parent ()) {
		hpacker.remove (meter_box);
	}
	delete _gain_meter;
	_gain_meter = nullptr;
}

void
SoundFileBrowser::start_metering ()
{
	// Dropping the old connection first keeps a single timer running. This is called both when a
	// meter is added and each time the window is shown, and without the disconnect every call
	// would leave one more timer behind.
	metering_connection.disconnect ();
	metering_connection = Timers::super_rapid_connect (sigc::mem_fun (*this, &SoundFileBrowser::meter));
}

void
SoundFileBrowser::stop_metering ()
{
	metering_connection.disconnect ();
}

void
SoundFileBrowser::meter ()
{
	// The timer goes on while the window is hidden, so the mapped test spares the drawing work
	// then. The other tests cover a window that has no session or no meter.
	if (get_mapped () && _session && _gain_meter) {
		_gain_meter->update_meters ();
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

namespace {

/* the chooser's list of files: its one view that takes several rows */
Gtk::TreeView*
file_list_of (Gtk::Container& c)
{
	// Searches depth first and returns the first match. A tree view in another selection mode,
	// such as the chooser's list of places, is passed over and not searched inside. Returns null
	// when nothing fits, and each caller tests for that.
	for (Gtk::Widget* w : c.get_children ()) {
		if (Gtk::TreeView* v = dynamic_cast<Gtk::TreeView*> (w)) {
			if (v->get_selection ()->get_mode () == Gtk::SELECTION_MULTIPLE) {
				return v;
			}
		} else if (Gtk::Container* inner = dynamic_cast<Gtk::Container*> (w)) {
			if (Gtk::TreeView* v = file_list_of (*inner)) {
				return v;
			}
		}
	}
	return nullptr;
}

} // namespace

/* Every row of the chooser's list has one height and its columns keep the
 * widths they were given: the list measures one row instead of laying out
 * the text of each of a folder's files (a second for ten thousand). */
void
SoundFileBrowser::fix_file_list_rows ()
{
	// Needs a realized list, since it works from the widths the columns have on screen; on_show ()
	// therefore calls it from an idle handler. A list already in fixed height mode is left alone,
	// so showing the window again does not undo widths the user has set.
	Gtk::TreeView* v = file_list_of (chooser);
	if (!v || v->get_fixed_height_mode () || !v->get_realized ()) {
		return;
	}
	/* the columns beside the name keep room for their texts ("12.3 MB",
	 * "Yesterday at 12:34"); the name takes what is left and grows with
	 * the window */
	std::vector<Gtk::TreeViewColumn*> const cols = v->get_columns ();
	Glib::RefPtr<Pango::Layout> l = v->create_pango_layout (_("Yesterday at 88:88"));
	int text_w = 0, text_h = 0;
	l->get_pixel_size (text_w, text_h);
	int others = 0;
	for (Gtk::TreeViewColumn* c : cols) {
		if (!c->get_expand () && c->get_visible ()) {
			c->set_sizing (Gtk::TREE_VIEW_COLUMN_FIXED);
			// A column keeps its present width if that is larger than the sample text plus 12
			// pixels. With a sample of 110 pixels, columns now 130 and 90 wide become 130 and 122,
			// and others adds up to 252.
			c->set_fixed_width (std::max (c->get_width (), text_w + 12));
			others += c->get_fixed_width ();
		}
	}
	for (Gtk::TreeViewColumn* c : cols) {
		// Hidden columns are included because GTK accepts fixed height mode only when every column
		// has fixed sizing. In a list 600 wide with others at 252 the name column gets 600 - 252 -
		// 4 = 344 pixels, and it never gets less than 50.
		if (c->get_expand () || !c->get_visible ()) {
			c->set_sizing (Gtk::TREE_VIEW_COLUMN_FIXED);
			c->set_fixed_width (std::max (50, v->get_allocation ().get_width () - others - 4));
		}
	}
	// Must come last, after both loops have given all columns fixed sizing.
	v->set_fixed_height_mode (true);
}

Gtk::TreeView*
SoundFileBrowser::file_list_view ()
{
	return file_list_of (chooser);
}

bool
SoundFileBrowser::select_all_files ()
{
	// False means the chooser has no list or the list has no model yet, and nothing was selected.
	Gtk::TreeView* v = file_list_of (chooser);
	if (!v || !v->get_model ()) {
		return false;
	}
	v->get_selection ()->select_all ();
	return true;
}

bool
SoundFileBrowser::on_key_press_event (GdkEventKey* ev)
{
	// Space plays the shown file only while the import button is sensitive. In a text field, or
	// with nothing usable chosen, the key goes on to the base class. With no focus widget at all,
	// space still plays.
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
			// Playing waits for an idle moment, so the chooser finishes handling its selection
			// change first. audition_oneshot () takes itself off after one call.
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
	// Text without any piece, such as an empty entry or only commas, is reported and leaves the
	// earlier results in the list.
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
	// reset_options () decides first whether the selection can be used at all; when it says no,
	// the preview is left as it was. Otherwise the first selected row is shown and the chooser is
	// pointed at the same file. With no row selected, an empty name goes to the preview.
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

// Collects the files picked on the page in front; selections on the other two pages do not count.
// On the online page this can start downloads, since freesound_get_audio_file () fetches what is
// not there yet, and such files are missing from the result until they have arrived.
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
			// Folders and paths that can no longer be read are dropped here, so the chooser page
			// yields regular files only. The map also takes a path reported twice just once.
			if (g_stat (f.c_str (), &st) != 0 || !S_ISREG (st.st_mode)) {
				continue;
			}
			if (by_name.insert (std::make_pair (f, st.st_mtime)).second) {
				results.push_back (f);
			}
		}
		// Order 1 is by name and 2 by modification time, oldest first; any other value keeps the
		// order in which the chooser gave the files.
		int const order = sort_order ();
		if (order == 1) {
			results.clear ();
			for (auto const& e : by_name) {
				results.push_back (e.first);
			}
		} else if (order == 2) {
			std::vector<std::pair<std::string, time_t>> v (by_name.begin (), by_name.end ());
			// The vector is filled from the map, so it starts in name order, and the stable sort
			// keeps that order among equal times. With a at 90, b at 50 and c at 50 the result is
			// b, c, a.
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
	} else if (page == 2) {
		for (Gtk::TreeModel::Path const& p : freesound_list_view.get_selection ()->get_selected_rows ()) {
			std::string const f = freesound_get_audio_file (freesound_list->get_iter (p));
			if (!f.empty ()) {
				results.push_back (f);
			}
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

/* ---- the online sound library */

void
SoundFileBrowser::freesound_search_params_changed ()
{
	// Page number and "More" button belong to the last search made. Once its text, sorting or
	// licence is changed, "More" would add a page of a different search to the list, so it stays
	// off until new results arrive.
	freesound_page_number = 1;
	freesound_more_btn.set_sensitive (false);
}

namespace {

/* the watch cursor while a request blocks the window; then the cursor it had */
class BusyCursor
{
public:
	// Use it in a block of its own around the request, so the old cursor is back before the answer
	// is handled. A window not yet realized gives a null pointer, and then both constructor and
	// destructor do nothing. The window is not referenced, so it must outlive this object.
	explicit BusyCursor (Glib::RefPtr<Gdk::Window> const& w)
		: _window (w ? w->gobj () : nullptr)
		, _old (nullptr)
	{
		if (!_window) {
			return;
		}
		_old = gdk_window_get_cursor (_window);
		if (_old) {
			// The window drops its own reference to the old cursor when the watch is set, so one
			// is taken here to keep it alive until the destructor restores it. A null _old is
			// valid too: setting it gives the window its parent's cursor again.
			gdk_cursor_ref (_old);
		}
		GdkCursor* watch = gdk_cursor_new (GDK_WATCH);
		gdk_window_set_cursor (_window, watch);
		gdk_cursor_unref (watch);
		// The request that follows blocks the main loop, so the cursor change has to be sent to
		// the display now; otherwise it could stay in the buffer until the wait is over.
		gdk_flush ();
	}
	~BusyCursor ()
	{
		if (!_window) {
			return;
		}
		gdk_window_set_cursor (_window, _old);
		if (_old) {
			gdk_cursor_unref (_old);
		}
	}

private:
	GdkWindow* _window;
	GdkCursor* _old;
};

} // namespace

void
SoundFileBrowser::freesound_search_clicked ()
{
	freesound_page_number = 1;
	freesound_list->clear ();
	freesound_search ();
}

void
SoundFileBrowser::freesound_more_clicked ()
{
	++freesound_page_number;
	freesound_search ();
	// The new page is appended to the rows already there, and this is the index of its first row
	// at 100 rows a page: page 2 starts at row 100, page 3 at row 200. If the page brought no
	// rows, that index lies past the end and the view is not scrolled.
	size_t const first = (size_t) (freesound_page_number - 1) * 100;
	if (first < freesound_list->children ().size ()) {
		freesound_list_view.scroll_to_row (Gtk::TreePath (ZELT::string_compose ("%1", first)), 0);
	}
}

std::string
SoundFileBrowser::freesound_licence_filter () const
{
	switch (const_cast<Gtk::ComboBoxText&> (freesound_licence).get_active_row_number ()) {
	case 1: return "license: Attribution";
	case 2: return "license: \"Attribution Noncommercial\"";
	case 3: return "license: \"Creative Commons 0\"";
	default: return std::string ();
	}
}

void
SoundFileBrowser::freesound_search ()
{
	Razarore r ("");
	std::string const text = freesound_entry.get_text ();
	int const sort = freesound_sort.get_active_row_number ();
	std::string answer;
	{
		BusyCursor busy (get_window ());
		// A combo box without an active row reports -1, which is raised to 0, the "None" entry.
		// The call blocks until the answer is there, and handle_freesound_results () appends its
		// rows to the list without clearing it.
		answer = r.searchText (text, freesound_page_number, freesound_licence_filter (), Razarore::sortMethod (std::max (0, sort)));
	}
	handle_freesound_results (answer);
}

void
SoundFileBrowser::freesound_similar_clicked ()
{
	std::vector<Gtk::TreeModel::Path> const rows = freesound_list_view.get_selection ()->get_selected_rows ();
	if (rows.size () != 1) {
		return;
	}
	// The ID is copied out before the list is cleared, because the row it comes from disappears
	// with the list.
	std::string const id = (*freesound_list->get_iter (rows.front ()))[freesound_list_columns.id];
	freesound_list->clear ();
	Razarore r ("");
	std::string answer;
	{
		BusyCursor busy (get_window ());
		answer = r.searchSimilar (id);
	}
	handle_freesound_results (answer);
}

std::string
SoundFileBrowser::duration_text (double d)
{
	char buf[24];
	// 356400 seconds are 99 hours, so the hours never need more than two digits. 3725.5 seconds
	// give 62 whole minutes and 5.5 seconds, then 1 hour and 2 minutes, shown as " 1h:02m:05.5s";
	// 75 seconds are shown as " 1m:15.0s".
	if (d > 356400) {
		return ">99h";
	}
	double const whole = std::floor (d / 60);
	double const secs = (d / 60 - whole) * 60;
	double const hours = std::floor (whole / 60);
	double const mins = (whole / 60 - hours) * 60;
	if (hours > 0) {
		snprintf (buf, sizeof buf, "%2.fh:%02.fm:%04.1fs", hours, mins, secs);
	} else if (mins > 0) {
		snprintf (buf, sizeof buf, "%2.fm:%04.1fs", mins, secs);
	} else {
		snprintf (buf, sizeof buf, "%4.1fs", secs);
	}
	return buf;
}

std::string
SoundFileBrowser::size_text (double b)
{
	char buf[32];
	// Units go in steps of 1000, not 1024: 1536 bytes read "1.5 kB". Megabytes have one decimal
	// below 10 MB and two from there on, so 2500000 reads "2.5 MB" and 25000000 reads "25.00 MB".
	if (b < 1000) {
		snprintf (buf, sizeof buf, "%.0f %s", b, _("B"));
	} else if (b < 1000000) {
		snprintf (buf, sizeof buf, "%.1f %s", b / 1000, _("kB"));
	} else if (b < 10000000) {
		snprintf (buf, sizeof buf, "%.1f %s", b / 1000000, _("MB"));
	} else if (b < 1000000000) {
		snprintf (buf, sizeof buf, "%.2f %s", b / 1000000, _("MB"));
	} else {
		snprintf (buf, sizeof buf, "%.2f %s", b / 1000000000, _("GB"));
	}
	return buf;
}

std::string
SoundFileBrowser::licence_text (std::string const& l)
{
	/* the licence site's host, as the service names it in its licence addresses */
	std::string const host = "://" + Razarore::settings ().licence_host;
	// The search text begins at "://", so http and https addresses both match. The slash after
	// "by" keeps other variants, such as by-sa, from passing as CC-BY; they fall through to the
	// last line, which shows the first 63 bytes of the address.
	if (l.find (host + "/licenses/by-nc/") != std::string::npos) return "CC-BY-NC";
	if (l.find (host + "/licenses/by/") != std::string::npos) return "CC-BY";
	if (l.find (host + "/licenses/sampling+/1.0/") != std::string::npos) return "sampling+";
	if (l.find (host + "/publicdomain/") != std::string::npos) return "PD";
	return l.substr (0, 63);
}

void
SoundFileBrowser::handle_freesound_results (std::string const& xml)
{
	XMLTree tree;
	// An answer that cannot be read returns before anything is changed, so the rows in the list
	// and the "More" button stay as they were.
	if (xml.empty () || !tree.read_buffer (xml) || !tree.root ()) {
		ZELT::error << "no root XML node!" << endmsg;
		return;
	}
	XMLNode const* root = tree.root ();
	if (root->name () != "root") {
		ZELT::error << ZELT::string_compose ("root node name == %1 != \"root\"", root->name ()) << endmsg;
		return;
	}
	/* "count" counts results; pages hold 100 */
	long count = 0;
	if (XMLNode const* c = root->child ("count")) {
		count = atol (c->content ().c_str ());
	}
	// Rounds up to whole pages, with at least one: 250 results give (250 + 99) / 100 = 3 pages, so
	// 2 more are left after page 1 and none after page 3. A missing or unreadable count is taken
	// as 0, which makes one page and turns "More" off.
	long const pages = std::max (1L, (count + 99) / 100);
	long const more = pages - freesound_page_number;
	if (more < 1) {
		freesound_more_btn.set_sensitive (false);
		freesound_more_btn.set_tooltip_text (_("No more results available"));
	} else {
		freesound_more_btn.set_sensitive (true);
		freesound_more_btn.set_tooltip_text (ZELT::string_compose (dngettext (GTK_VELMOR_TEXT_DOMAIN, "%1 more page of 100 results available",
		                                                                       "%1 more pages of 100 results available", more), more));
	}
	XMLNode const* results = root->child ("results");
	if (!results) {
		ZELT::error << "no child node \"results\" found!" << endmsg;
		return;
	}
	for (XMLNode const* item : results->children ()) {
		// Text between the elements, such as line breaks, is a node of its own and is passed over.
		// An element with another name ends the reading, while an item that lacks a field is only
		// skipped; rows added before either of them stay.
		if (item->is_content ()) {
			continue;
		}
		if (item->name () != "list-item") {
			ZELT::error << ZELT::string_compose ("node->name()=%1 != \"list-item\"", item->name ()) << endmsg;
			return;
		}
		XMLNode const *id = item->child ("id"), *uri = item->child ("download"), *name = item->child ("name"), *dur = item->child ("duration"),
		                *size = item->child ("filesize"), *rate = item->child ("samplerate"), *lic = item->child ("license");
		if (!id || !uri || !name || !dur || !size || !rate || !lic) {
			ZELT::error << "Failed to retrieve XML for file" << endmsg;
			continue;
		}
		Gtk::TreeModel::Row row = *freesound_list->append ();
		row[freesound_list_columns.id] = id->content ();
		row[freesound_list_columns.filename] = name->content ();
		row[freesound_list_columns.uri] = uri->content ();
		row[freesound_list_columns.duration] = duration_text (atof (dur->content ().c_str ()));
		row[freesound_list_columns.filesize] = size_text (atof (size->content ().c_str ()));
		row[freesound_list_columns.smplrate] = rate->content ();
		row[freesound_list_columns.license] = licence_text (lic->content ());
		row[freesound_list_columns.tooltip] = Zedor2ezu::markup_escape_text (name->content ()) + "\n" + lic->content ();
		row[freesound_list_columns.started] = false;
	}
}

// Returns the path of the sound if it is already here. Otherwise it returns an empty string at
// once and, unless the row is marked as started, begins a download that reports later through
// refresh_display (). It can therefore be called for the same row on every change of the
// selection.
std::string
SoundFileBrowser::freesound_get_audio_file (Gtk::TreeIter iter)
{
	Razarore* r = new Razarore (freesound_token);
	std::string const id = (*iter)[freesound_list_columns.id];
	std::string const uri = (*iter)[freesound_list_columns.uri];
	std::string const file = VELMOR::legalize_for_path ((*iter)[freesound_list_columns.filename]);
	if (r->checkAudioFile (file, id)) {
		// The path is copied because r, which holds it, is deleted on the next line. Every way out
		// of this function deletes r except a download that began well, which goes on using it.
		std::string const path = r->file_path ();
		delete r;
		(*iter)[freesound_list_columns.started] = false;
		return path;
	}
	if (!(*iter)[freesound_list_columns.started]) {
		(*iter)[freesound_list_columns.started] = true;
		// The download can end after the window has been destroyed, so the callback checks the
		// flag as the idle handler in on_show () does before it uses this.
		std::weak_ptr<bool> alive = _alive;
		bool const ok = r->fetchAudioFile (file, id, uri, freesound_token, [this, alive] (std::string const& sid, std::string const& path) {
			std::shared_ptr<bool> a = alive.lock ();
			if (a && *a) {
				refresh_display (sid, path);
			}
		}, &freesound_page);
		if (!ok) {
			(*iter)[freesound_list_columns.started] = false;
			delete r;
		}
	} else {
		delete r;
	}
	return std::string ();
}

void
SoundFileBrowser::refresh_display (std::string const& id, std::string const& path)
{
	/* a download that left nothing may be tried again */
	for (auto& row : freesound_list->children ()) {
		// The row is looked for by ID, as the list may have been cleared and filled again while
		// the download ran. Clearing the mark comes before the early return below, so a failed
		// download can be retried even when its row is no longer selected.
		if (std::string (row[freesound_list_columns.id]) == id && path.empty ()) {
			row[freesound_list_columns.started] = false;
		}
	}
	std::vector<Gtk::TreeModel::Path> const rows = freesound_list_view.get_selection ()->get_selected_rows ();
	if (rows.size () != 1 || path.empty ()) {
		return;
	}
	// The preview is filled only if the finished file is still the one row selected. If the user
	// has moved on, the file just waits on disk and is found when its row is selected again.
	if (std::string ((*freesound_list->get_iter (rows.front ()))[freesound_list_columns.id]) == id) {
		chooser.set_filename (path);
		preview.setup_labels (path);
		set_action_sensitive (true);
	}
}

void
SoundFileBrowser::freesound_list_view_selected ()
{
	if (!reset_options ()) {
		set_action_sensitive (false);
		return;
	}
	std::string path;
	std::vector<Gtk::TreeModel::Path> const rows = freesound_list_view.get_selection ()->get_selected_rows ();
	// Selecting a row is what starts its download, and with several rows selected each gets its
	// own. path ends up holding the last row's result, which is used below only when that row is
	// the sole one.
	for (Gtk::TreeModel::Path const& p : rows) {
		path = freesound_get_audio_file (freesound_list->get_iter (p));
	}
	if (rows.empty ()) {
		freesound_similar_btn.set_sensitive (false);
		set_action_sensitive (false);
	} else if (rows.size () == 1) {
		if (!path.empty ()) {
			chooser.set_filename (path);
			preview.setup_labels (path);
			set_action_sensitive (true);
		} else {
			// The file is still on its way, so the preview is emptied instead of showing the sound
			// chosen before. refresh_display () fills it when the download ends, provided the row
			// is still selected.
			preview.setup_labels (std::string ());
		}
		freesound_similar_btn.set_sensitive (true);
	} else {
		preview.setup_labels (std::string ());
		freesound_similar_btn.set_sensitive (false);
	}
}

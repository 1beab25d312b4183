/*
 * Builds the dialogs that edit the session's metadata or import it from another session.
 * metadata_tabs creates the fields, each bound to a getter and a setter of SessionMetadata;
 * init_data groups them into one set per notebook tab and gives each set the session. Values are
 * loaded into a field's _value, changed there by its widget, and reach the shared metadata object
 * only when OK runs save_data. The editable set shows input widgets, while the importable set
 * shows current and imported values side by side and saves the ticked rows. The session must be
 * set before either dialog runs, and init_data comes before init_gui.
 */
#include <limits>
#include <vector>

#include <glibmm/markup.h>
#include <glibmm/miscutils.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/stock.h>

#include "zelt/i18n.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/session/filename_extensions.h"
#include "velmor/session/session.h"
#include "velmor/session/session_metadata.h"
#include "velmor/util/utils.h"

#include "zedor2ezu/utils.h"

#include "text/i18n.h"
#include "utils/utils.h"
#include "text/i18n.h"

#include "velmor/session/find_session.h"

#include "preferences/session/session_metadata_dialog.h"

using namespace std;
using ZELT::string_compose;

// Looks the text up in this program's own text domain. It is used for "Metadata|Mixer", where the
// part before the bar is a context for translators, as is usual with sgettext.
#define S_(Text) ZELT::sgettext (GTK_VELMOR_TEXT_DOMAIN, Text)

namespace {

/* Every byte that is not an ASCII digit goes; the digits keep their order. */
std::string
digits_only (std::string const& str)
{
	std::string out;
	out.reserve (str.size ());
	// The range is compared directly, so the result does not depend on the locale, and the bytes
	// of a multi-byte UTF-8 character are dropped as well.
	for (char c : str) {
		if (c >= '0' && c <= '9') {
			out += c;
		}
	}
	return out;
}

// The one shared metadata object that both dialogs read and write. It is dereferenced here without
// a test, so it must exist by the time a set loads or saves.
VELMOR::SessionMetadata&
current_metadata ()
{
	return *VELMOR::SessionMetadata::Metadata ();
}

} // namespace

/* ---- MetadataField ---- */

MetadataField::MetadataField (string const& field_name)
	: _name (field_name)
{
}

MetadataField::~MetadataField ()
{
}

// Makes a new managed label on each call; the caller has to put it into a container, which then
// owns it. It is aligned right and to the top, so it stays beside the first line of a tall editor.
Gtk::Widget&
MetadataField::name_widget ()
{
	Gtk::Label* l = Gtk::manage (new Gtk::Label (_name + ':'));
	l->set_alignment (1, 0);
	return *l;
}

// A snapshot: the label shows _value as it is at the call and does not follow later changes.
Gtk::Widget&
MetadataField::value_widget ()
{
	return *Gtk::manage (new Gtk::Label (_value));
}

// Fills the entry from _value, so load_data has to run first if the stored text is to show. A
// max_length of 0 sets no limit. The entry is managed and belongs to the container it is put in.
Gtk::Entry*
MetadataField::new_entry (uint32_t width, uint32_t max_length) const
{
	Gtk::Entry* e = Gtk::manage (new Gtk::Entry ());
	e->set_text (_value);
	e->set_width_chars (width);
	if (max_length) {
		e->set_max_length (max_length);
	}
	return e;
}

/* ---- TextMetadataField ---- */

TextMetadataField::TextMetadataField (Getter getter, Setter setter, string const& field_name, uint32_t width)
	: MetadataField (field_name)
	, _getter (getter)
	, _setter (setter)
	, _entry (0)
	, _width (width)
{
}

// Copies the binding and the layout but neither the value nor the widget; the copy stays empty
// until its own load_data is called.
MetadataPtr
TextMetadataField::copy ()
{
	return MetadataPtr (new TextMetadataField (_getter, _setter, _name, _width));
}

// Writes _value and not the entry's text, so it also works for a field that never had a widget,
// such as an importer's copy.
void
TextMetadataField::save_data (VELMOR::SessionMetadata& data) const
{
	(data.*_setter) (_value);
}

void
TextMetadataField::load_data (VELMOR::SessionMetadata const& data)
{
	_value = (data.*_getter) ();
	// The entry exists only once edit_widget has been called. Setting its text emits changed,
	// which brings the same text back through update_value.
	if (_entry) {
		_entry->set_text (_value);
	}
}

Gtk::Widget&
TextMetadataField::edit_widget ()
{
	_entry = new_entry (_width);
	// Connected after new_entry has filled the text, so the first fill does not count as an edit.
	_entry->signal_changed ().connect (sigc::mem_fun (*this, &TextMetadataField::update_value));
	return *_entry;
}

void
TextMetadataField::update_value ()
{
	_value = _entry->get_text ();
}

/* ---- LongTextMetadataField ---- */

LongTextMetadataField::LongTextMetadataField (Getter getter, Setter setter, string const& field_name, uint32_t width)
	: TextMetadataField (getter, setter, field_name, width)
	, _tview (0)
{
}

MetadataPtr
LongTextMetadataField::copy ()
{
	/* the importer shows no editor: a one-line field carries the value */
	return MetadataPtr (new TextMetadataField (_getter, _setter, _name, _width));
}

// Only _tview is set here and _entry stays null, so a later load_data changes _value but not the
// text on screen. The view therefore has to be made after loading, as set_session does. The width
// is left to the layout (-1) and the height is at least 400 pixels.
Gtk::Widget&
LongTextMetadataField::edit_widget ()
{
	_tview = Gtk::manage (new Gtk::TextView ());
	_tview->get_buffer ()->set_text (_value);
	_tview->set_wrap_mode (Gtk::WRAP_WORD);
	_tview->set_size_request (-1, 400);
	_tview->set_editable (true);
	_tview->get_buffer ()->signal_changed ().connect (sigc::mem_fun (*this, &LongTextMetadataField::update_value));
	return *_tview;
}

void
LongTextMetadataField::update_value ()
{
	// The argument includes hidden text, so the value is the whole buffer.
	_value = _tview->get_buffer ()->get_text (true);
}

/* ---- NumberMetadataField ---- */

NumberMetadataField::NumberMetadataField (Getter getter, Setter setter, string const& field_name, uint32_t numbers, uint32_t width)
	: MetadataField (field_name)
	, _getter (getter)
	, _setter (setter)
	, _entry (0)
	, _numbers (numbers)
	, _width (width)
{
}

MetadataPtr
NumberMetadataField::copy ()
{
	return MetadataPtr (new NumberMetadataField (_getter, _setter, _name, _numbers, _width));
}

// Turns the text back into a number; an empty text is stored as 0.
void
NumberMetadataField::save_data (VELMOR::SessionMetadata& data) const
{
	(data.*_setter) (str_to_uint (_value));
}

void
NumberMetadataField::load_data (VELMOR::SessionMetadata const& data)
{
	_value = uint_to_str ((data.*_getter) ());
	if (_entry) {
		_entry->set_text (_value);
	}
}

// Normalises while the user types: "07a" becomes "7", and a lone "0" becomes empty. Writing the
// cleaned text back emits changed again, so this method runs a second time inside itself and stops
// there, because a cleaned text maps to itself.
void
NumberMetadataField::update_value ()
{
	_value = uint_to_str (str_to_uint (_entry->get_text ()));
	/* a clean text comes back unchanged, which the entry ignores */
	_entry->set_text (_value);
}

Gtk::Widget&
NumberMetadataField::edit_widget ()
{
	// The second number limits how many characters can be typed; _width only sets how wide the
	// entry looks.
	_entry = new_entry (_width, _numbers);
	_entry->signal_changed ().connect (sigc::mem_fun (*this, &NumberMetadataField::update_value));
	return *_entry;
}

// Ignores everything but digits and caps the result instead of wrapping: "4294967296" gives
// 4294967295. No digits at all gives 0.
uint32_t
NumberMetadataField::str_to_uint (string const& str) const
{
	string const digits = digits_only (str);
	// 64 bits wide so that a step cannot overflow: the value is at most 4294967295 before it is
	// multiplied by ten, and the limit is tested after each digit.
	uint64_t v = 0;
	for (char c : digits) {
		v = v * 10 + (c - '0');
		if (v > std::numeric_limits<uint32_t>::max ()) {
			return std::numeric_limits<uint32_t>::max ();
		}
	}
	return (uint32_t) v;
}

string
NumberMetadataField::uint_to_str (uint32_t i) const
{
	// Zero stands for "not set" and shows as an empty entry; str_to_uint turns the empty text back
	// into 0, so the pair agrees in both directions.
	if (i == 0) {
		return string ();
	}
	return std::to_string (i);
}

/* ---- EAN13MetadataField ---- */

EAN13MetadataField::EAN13MetadataField (Getter getter, Setter setter, string const& field_name, uint32_t width)
	: MetadataField (field_name)
	, _getter (getter)
	, _setter (setter)
	, _entry (0)
	, _width (width)
	, _status_widget (0)
{
	// The label is made with the field, before anyone has placed it. The weak pointer sets
	// _status_widget to null when the GTK label is destroyed, and this is how the destructor
	// learns that a container has already disposed of it; status_label itself is not reset.
	status_label = Gtk::manage (new Gtk::Label (""));
	_status_widget = GTK_WIDGET (status_label->gobj ());
	g_object_add_weak_pointer (G_OBJECT (_status_widget), (gpointer*) &_status_widget);
}

EAN13MetadataField::~EAN13MetadataField ()
{
	/* a label nobody placed (the importer's, a copy's) is ours to free;
	 * a placed one belongs to its container, which may have freed it */
	if (!_status_widget) {
		return;
	}
	// The weak pointer has to be taken off before this object goes, or GObject would later write
	// null into memory that is no longer ours.
	g_object_remove_weak_pointer (G_OBJECT (_status_widget), (gpointer*) &_status_widget);
	if (!gtk_widget_get_parent (_status_widget)) {
		if (Gtk::Widget* w = dynamic_cast<Gtk::Widget*> (Glib::ObjectBase::_get_current_wrapper (G_OBJECT (_status_widget)))) {
			delete w;
		}
	}
}

// Goes through the constructor, so the copy gets a status label of its own and never shares this
// one.
MetadataPtr
EAN13MetadataField::copy ()
{
	return MetadataPtr (new EAN13MetadataField (_getter, _setter, _name, _width));
}

void
EAN13MetadataField::save_data (VELMOR::SessionMetadata& data) const
{
	(data.*_setter) (_value);
}

void
EAN13MetadataField::load_data (VELMOR::SessionMetadata const& data)
{
	_value = (data.*_getter) ();
	if (_entry) {
		_entry->set_text (_value);
	}
	update_status ();
}

// Keeps the digits only. If that alters the text, set_text emits changed and this method runs once
// more with the clean text; the status is then worked out from the final value.
void
EAN13MetadataField::update_value ()
{
	_value = numeric_string (_entry->get_text ());
	_entry->set_text (_value);
	update_status ();
}

void
EAN13MetadataField::update_status ()
{
	/* a loaded value keeps its text ("4006-381-..."), but only its digits
	 * make the code: the check runs on them */
	std::string const digits = numeric_string (_value);
	size_t const n = digits.length ();

	// For 4006381333931 the digits at even places (counted from 0) add up to 20 and those at odd
	// places to 23, which is weighted by three: 20 + 69 = 89. The next multiple of ten is 90, so
	// the check digit is 1, which matches the last digit.
	if (n == 13) {
		int sum = 0;
		for (int i = 0; i < 12; ++i) {
			int const d = digits[i] - '0';
			sum += (i % 2) ? 3 * d : d;
		}
		// A sum that already ends in 0 needs the check digit 0; the plain subtraction would give
		// 10.
		int const check = (sum % 10) ? 10 - (sum % 10) : 0;
		int const found = digits[12] - '0';
		if (found == check) {
			status_label->set_markup (ZELT::string_compose ("<span color=\"green\">%1: %2</span>", _("EAN Check digit OK"), check));
		} else {
			status_label->set_markup (ZELT::string_compose ("<span color=\"#ffa755\">%1: %2 (%3 %4)</span>",
			                                          _("EAN Check digit error"), found, _("expected"), check));
		}
	} else if (n == 0) {
		// An empty code is no error, so an old message is removed.
		status_label->set_text ("");
	} else {
		/* too short while typing; a loaded value may also be too long */
		status_label->set_markup (ZELT::string_compose ("<span color=\"#ffa755\">%1: %2 (&lt;13)</span>", _("EAN Length error"), n));
	}
}

Gtk::Widget&
EAN13MetadataField::edit_widget ()
{
	// At most 13 characters can be typed. The status label is not part of this widget; init_data
	// places it on the page.
	_entry = new_entry (_width, 13);
	_entry->signal_changed ().connect (sigc::mem_fun (*this, &EAN13MetadataField::update_value));
	return *_entry;
}

string
EAN13MetadataField::numeric_string (string const& str) const
{
	return digits_only (str);
}

/* ---- SessionMetadataSet ---- */

SessionMetadataSet::SessionMetadataSet (string const& name)
	: _name (name)
{
}

// The order of the calls is the order of the rows, both in the editor's table and in the
// importer's list.
void
SessionMetadataSet::add_data_field (MetadataPtr field)
{
	field_list.push_back (field);
}

/* ---- SessionMetadataSetEditable ---- */

SessionMetadataSetEditable::SessionMetadataSetEditable (string const& name)
	: SessionMetadataSet (name)
	, vbox (false, 6)
	, table (1, 1, false)
{
	vbox.set_border_width (6);
	table.set_row_spacings (6);
	table.set_col_spacings (12);
	vbox.pack_start (table, false, false);
}

SessionMetadataSetEditable::~SessionMetadataSetEditable ()
{
	/* the field widgets go with the table, before the fields */
}

Gtk::Widget&
SessionMetadataSetEditable::get_tab_widget ()
{
	tab_widget.set_text (_name);
	return tab_widget;
}

// Builds the form as well as setting the session: each call with a session attaches new widgets to
// the table, and init_data makes one such call per set. A null session is passed on to the base
// and leaves the form alone.
void
SessionMetadataSetEditable::set_session (VELMOR::Session* s)
{
	SessionHandlePtr::set_session (s);

	if (!_session) {
		return;
	}

	VELMOR::SessionMetadata& data (current_metadata ());

	table.resize (field_list.size (), 2);
	uint32_t row = 0;
	for (MetadataPtr const& field : field_list) {
		// Has to come before edit_widget, which fills the new entry from the loaded value.
		field->load_data (data);
		table.attach (field->name_widget (), 0, 1, row, row + 1, Gtk::FILL, Gtk::EXPAND | Gtk::FILL, 0, 0);
		table.attach (field->edit_widget (), 1, 2, row, row + 1, Gtk::EXPAND | Gtk::FILL, Gtk::EXPAND | Gtk::FILL, 0, 0);
		++row;
	}
}

// Writes each field of the tab to the shared metadata, whether it was edited or not; an untouched
// field writes back the value it loaded.
void
SessionMetadataSetEditable::save_data ()
{
	VELMOR::SessionMetadata& data (current_metadata ());
	for (MetadataPtr const& field : field_list) {
		field->save_data (data);
	}
}

/* ---- SessionMetadataSetImportable ---- */

SessionMetadataSetImportable::SessionMetadataSetImportable (string const& name)
	: SessionMetadataSet (name)
{
	tree = Gtk::ListStore::create (tree_cols);
	tree_view.set_model (tree);

	Gtk::CellRendererToggle* toggle (Gtk::manage (new Gtk::CellRendererToggle ()));
	// The renderer only reports the click and does not change its own state; selection_changed
	// flips the value in the model, and the attribute set below makes the check mark follow it.
	toggle->signal_toggled ().connect (sigc::mem_fun (*this, &SessionMetadataSetImportable::selection_changed));
	Gtk::TreeViewColumn* import_col (Gtk::manage (new Gtk::TreeViewColumn (_("Import"), *toggle)));
	import_col->add_attribute (toggle->property_active (), tree_cols.import_column);
	tree_view.append_column (*import_col);

	tree_view.append_column (_("Field"), tree_cols.field_column);

	Gtk::CellRendererText* values (Gtk::manage (new Gtk::CellRendererText ()));
	Gtk::TreeViewColumn* values_col (Gtk::manage (new Gtk::TreeViewColumn (_("Values (current value on top)"), *values)));
	// The column is read as markup, which allows two styled lines in one cell and obliges
	// load_extra_data to escape the values.
	values_col->add_attribute (values->property_markup (), tree_cols.values_column);
	tree_view.append_column (*values_col);

	select_all_check.signal_toggled ().connect (sigc::mem_fun (*this, &SessionMetadataSetImportable::select_all));
}

SessionMetadataSetImportable::~SessionMetadataSetImportable ()
{
	// The view lets go of the model before our own reference to it is dropped.
	tree_view.unset_model ();
	tree.reset ();
}

Gtk::Widget&
SessionMetadataSetImportable::get_tab_widget ()
{
	tab_widget.set_text (_name);
	return tab_widget;
}

Gtk::Widget&
SessionMetadataSetImportable::get_select_all_widget ()
{
	select_all_check.set_label (_name);
	return select_all_check;
}

// Needs the session and the fields to be in place, so it runs after init_data. The fields take the
// current values and their copies take the imported ones; neither touches the shared metadata yet.
void
SessionMetadataSetImportable::load_extra_data (VELMOR::SessionMetadata const& data)
{
	if (!_session) {
		ZELT::error << ZELT::string_compose (_("programming error: %1"), "no session set for SessionMetaDataSetImportable (in load_data)!") << endmsg;
		return;
	}

	VELMOR::SessionMetadata& current (current_metadata ());

	for (MetadataPtr const& field : field_list) {
		field->load_data (current);
		import_copies.push_back (field->copy ());
	}

	// One copy was appended per field, so the two lists run in step and each pair describes the
	// same item.
	DataList::iterator f = field_list.begin ();
	DataList::iterator c = import_copies.begin ();
	for (; f != field_list.end () && c != import_copies.end (); ++f, ++c) {
		(*c)->load_data (data);

		/* the values are text, not markup: a '<' or '&' in them must show as
		 * itself and must not break the row */
		string const markup = "<span weight=\"ultralight\" color=\"#777\">" + Glib::Markup::escape_text ((*f)->get_value ()) + "</span>\n"
		                      "<span weight=\"bold\">" + Glib::Markup::escape_text ((*c)->get_value ()) + "</span>";

		// Rows start unticked, so nothing is imported unless it is chosen. The row refers to the
		// copy that holds the imported value, and that is what save_data writes.
		Gtk::TreeModel::iterator row = tree->append ();
		(*row)[tree_cols.field_column] = (*c)->get_name ();
		(*row)[tree_cols.values_column] = markup;
		(*row)[tree_cols.import_column] = false;
		(*row)[tree_cols.field_ref_column] = *c;
	}
}

// Saves through the copy kept in each ticked row, which overwrites the current value in the shared
// metadata. A ticked row whose imported value is empty passes on that empty value; unticked rows
// are skipped.
void
SessionMetadataSetImportable::save_data ()
{
	if (!_session) {
		ZELT::error << ZELT::string_compose (_("programming error: %1"), "no session set for SessionMetaDataSetImportable (in import_data)!") << endmsg;
		return;
	}

	VELMOR::SessionMetadata& data (current_metadata ());

	Gtk::TreeModel::Children rows = tree->children ();
	for (Gtk::TreeModel::iterator it = rows.begin (); it != rows.end (); ++it) {
		if ((*it)[tree_cols.import_column]) {
			MetadataPtr field = (*it)[tree_cols.field_ref_column];
			field->save_data (data);
		}
	}
}

void
SessionMetadataSetImportable::selection_changed (std::string const& path)
{
	// Once a single row is clicked the tab's check box no longer speaks for all rows. This changes
	// only how it is drawn: it emits no toggled signal, so select_all does not run and the other
	// rows keep their marks.
	select_all_check.set_inconsistent (true);

	Gtk::TreeModel::iterator iter = tree->get_iter (path);
	if (!iter) {
		return;
	}
	bool const value ((*iter)[tree_cols.import_column]);
	(*iter)[tree_cols.import_column] = !value;
}

// Gives all rows of this tab the state of the check box. Single clicks do not alter that state:
// after "all on" and one row switched off, the box is still active underneath, so the next click
// turns it off and unticks the whole tab.
void
SessionMetadataSetImportable::select_all ()
{
	select_all_check.set_inconsistent (false);
	bool const state = select_all_check.get_active ();

	Gtk::TreeModel::Children rows = tree->children ();
	for (Gtk::TreeModel::iterator it = rows.begin (); it != rows.end (); ++it) {
		(*it)[tree_cols.import_column] = state;
	}
}

/* ---- SessionMetadataDialog ---- */

namespace {

typedef VELMOR::SessionMetadata SM;

/* One notebook tab: its name and its fields, in row order. */
struct MetadataTab {
	std::string name;
	std::vector<MetadataPtr> fields;
};

// Getter and setter are passed as a pair of member pointers. Any two of the right type compile, so
// a pair that names different items would go unnoticed until a value is saved in the wrong place.
MetadataPtr
text_field (TextMetadataField::Getter get, TextMetadataField::Setter set, string const& label)
{
	return MetadataPtr (new TextMetadataField (get, set, label, 50));
}

// The digits argument limits the typing: 3 allows numbers up to 999. The 50 is only the width of
// the entry in characters.
MetadataPtr
number_field (NumberMetadataField::Getter get, NumberMetadataField::Setter set, string const& label, uint32_t digits)
{
	return MetadataPtr (new NumberMetadataField (get, set, label, digits, 50));
}

/* Every tab of the metadata dialogs, in tab order, with new fields. The
 * user's own details come first; the importer leaves them out. */
std::vector<MetadataTab>
metadata_tabs (bool with_user)
{
	// The fields are created anew on each call, so two dialogs never share a field or its widgets.
	std::vector<MetadataTab> tabs;
	if (with_user) {
		tabs.push_back ({ _("User"), {
			text_field (&SM::user_name, &SM::set_user_name, _("Name")),
			text_field (&SM::user_email, &SM::set_user_email, _("Email")),
			text_field (&SM::user_web, &SM::set_user_web, _("Web")),
			text_field (&SM::organization, &SM::set_organization, _("Organization")),
			text_field (&SM::country, &SM::set_country, _("Country")),
		} });
	}
	tabs.push_back ({ _("Track"), {
		text_field (&SM::title, &SM::set_title, _("Title")),
		number_field (&SM::track_number, &SM::set_track_number, _("Track Number"), 3),
		text_field (&SM::subtitle, &SM::set_subtitle, _("Subtitle")),
		text_field (&SM::grouping, &SM::set_grouping, _("Grouping")),
		text_field (&SM::artist, &SM::set_artist, _("Artist")),
		text_field (&SM::genre, &SM::set_genre, _("Genre")),
		text_field (&SM::comment, &SM::set_comment, _("Comment")),
		text_field (&SM::copyright, &SM::set_copyright, _("Copyright")),
	} });
	tabs.push_back ({ _("Album"), {
		text_field (&SM::album, &SM::set_album, _("Album")),
		number_field (&SM::year, &SM::set_year, _("Year"), 4),
		text_field (&SM::album_artist, &SM::set_album_artist, _("Album Artist")),
		number_field (&SM::total_tracks, &SM::set_total_tracks, _("Total Tracks"), 3),
		text_field (&SM::disc_subtitle, &SM::set_disc_subtitle, _("Disc Subtitle")),
		number_field (&SM::disc_number, &SM::set_disc_number, _("Disc Number"), 2),
		number_field (&SM::total_discs, &SM::set_total_discs, _("Total Discs"), 2),
		text_field (&SM::compilation, &SM::set_compilation, _("Compilation")),
		text_field (&SM::isrc, &SM::set_isrc, _("ISRC")),
		MetadataPtr (new EAN13MetadataField (&SM::barcode, &SM::set_barcode, _("EAN barcode"), 13)),
	} });
	tabs.push_back ({ _("People"), {
		text_field (&SM::lyricist, &SM::set_lyricist, _("Lyricist")),
		text_field (&SM::composer, &SM::set_composer, _("Composer")),
		text_field (&SM::conductor, &SM::set_conductor, _("Conductor")),
		text_field (&SM::remixer, &SM::set_remixer, _("Remixer")),
		text_field (&SM::arranger, &SM::set_arranger, _("Arranger")),
		text_field (&SM::engineer, &SM::set_engineer, _("Engineer")),
		text_field (&SM::producer, &SM::set_producer, _("Producer")),
		text_field (&SM::dj_mixer, &SM::set_dj_mixer, _("DJ Mixer")),
		text_field (&SM::mixer, &SM::set_mixer, S_("Metadata|Mixer")),
	} });
	tabs.push_back ({ _("School"), {
		text_field (&SM::instructor, &SM::set_instructor, _("Instructor")),
		text_field (&SM::course, &SM::set_course, _("Course")),
	} });
	// The one field with a multi-line editor. Its 50 is not used by that editor; it passes to the
	// one-line copy made for the importer.
	tabs.push_back ({ _("Description"), {
		MetadataPtr (new LongTextMetadataField (&SM::description, &SM::set_description, _("Description"), 50)),
	} });
	return tabs;
}

} // namespace

template <typename DataSet>
SessionMetadataDialog<DataSet>::SessionMetadataDialog (string const& name)
	: VelmorDialog (name, true, false)
{
	// The work is done by the clicked handlers, while the response codes end Gtk::Dialog::run.
	// Cancel only hides the dialog, and since edits live in the fields until OK, nothing has to be
	// undone.
	cancel_button = add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	cancel_button->signal_clicked ().connect (sigc::mem_fun (*this, &SessionMetadataDialog::close_dialog));
	ok_button = add_button (Gtk::Stock::OK, Gtk::RESPONSE_ACCEPT);
	ok_button->signal_clicked ().connect (sigc::mem_fun (*this, &SessionMetadataDialog::apply_and_close));
}

template <typename DataSet>
SessionMetadataDialog<DataSet>::~SessionMetadataDialog ()
{
}

// Runs once per dialog: it appends to set_list and to the notebook and clears neither. First the
// sets get all their fields, then the session is handed over, because an editable set builds its
// form from the fields it has at that moment.
template <typename DataSet>
void
SessionMetadataDialog<DataSet>::init_data (bool skip_user)
{
	if (!_session) {
		ZELT::error << ZELT::string_compose (_("programming error: %1"), "no session set for SessionMetaDataDialog (in init_data)!") << endmsg;
		return;
	}

	for (MetadataTab const& tab : metadata_tabs (!skip_user)) {
		std::shared_ptr<DataSet> set (new DataSet (tab.name));
		set_list.push_back (set);
		for (MetadataPtr const& field : tab.fields) {
			set->add_data_field (field);
			/* the editable page shows a field's status under the form */
			if (Gtk::Widget* status = field->status_widget ()) {
				// Only a page that is itself a box takes the status label. Otherwise the label
				// stays without a parent, and the field frees it in its destructor.
				if (Gtk::Box* box = dynamic_cast<Gtk::Box*> (&set->get_widget ())) {
					box->pack_end (*status, true, true);
				}
			}
		}
	}

	for (std::shared_ptr<SessionMetadataSet> const& set : set_list) {
		set->set_session (_session);
		notebook.append_page (set->get_widget (), set->get_tab_widget ());
	}
}

// Calls the given method on each set and returns the widgets in tab order. set_list holds base
// pointers, hence the cast to the type that has the method. The returned list owns only itself;
// the widgets stay with their sets.
template <typename DataSet>
typename SessionMetadataDialog<DataSet>::WidgetListPtr
SessionMetadataDialog<DataSet>::collect_set_widgets (WidgetFunc f)
{
	WidgetListPtr widgets (new std::list<Gtk::Widget*>);
	for (std::shared_ptr<SessionMetadataSet> const& set : set_list) {
		DataSet* ds = dynamic_cast<DataSet*> (set.get ());
		if (ds) {
			widgets->push_back (&(ds->*f) ());
		}
	}
	return widgets;
}

// Saves all tabs, not just the visible one, and marks the session as changed after the metadata
// has been written.
template <typename DataSet>
void
SessionMetadataDialog<DataSet>::apply_and_close ()
{
	for (std::shared_ptr<SessionMetadataSet> const& set : set_list) {
		set->save_data ();
	}
	if (_session) {
		_session->set_dirty ();
	}
	close_dialog ();
}

// Only hides the dialog; the object, its sets and their values remain until the owner destroys it.
template <typename DataSet>
void
SessionMetadataDialog<DataSet>::close_dialog ()
{
	hide_all ();
}


// The template's methods are defined in this source file, so both kinds of dialog have to be
// instantiated here for other sources to link against them.
template class SessionMetadataDialog<SessionMetadataSetEditable>;
template class SessionMetadataDialog<SessionMetadataSetImportable>;

/* ---- SessionMetadataEditor ---- */

SessionMetadataEditor::SessionMetadataEditor ()
	: SessionMetadataDialog<SessionMetadataSetEditable> (_("Edit Session Metadata"))
{
}

SessionMetadataEditor::~SessionMetadataEditor ()
{
	/* the pages belong to their sets */
	while (notebook.get_n_pages ()) {
		// -1 names the last page. Taking the pages out now keeps the notebook from holding widgets
		// that are destroyed together with their sets.
		notebook.remove_page (-1);
	}
}

// Returns the response of the dialog. By then the button handlers have already saved or discarded
// the edits, so a caller has nothing left to apply.
int
SessionMetadataEditor::run ()
{
	init_data ();
	init_gui ();
	return Gtk::Dialog::run ();
}

void
SessionMetadataEditor::apply_and_close ()
{
	SessionMetadataDialog<SessionMetadataSetEditable>::apply_and_close ();
	// Comes after the base method, which first has to move the fields into the shared metadata;
	// before that the user's details there would still be the old ones.
	if (_session) {
		current_metadata ().save_user_state ();
	}
}

void
SessionMetadataEditor::init_gui ()
{
	get_vbox ()->pack_start (notebook, true, true);
	show_all ();
}

/* ---- SessionMetadataImporter ---- */

SessionMetadataImporter::SessionMetadataImporter ()
	: SessionMetadataDialog<SessionMetadataSetImportable> (_("Import session metadata"))
	, select_all_row (false, 0)
{
}

// Empties the notebook and the row before the members go. get_children returns a list of its own,
// so removing widgets inside the loop does not disturb it; the row's label, also a member, is
// taken out the same way.
SessionMetadataImporter::~SessionMetadataImporter ()
{
	while (notebook.get_n_pages ()) {
		notebook.remove_page (-1);
	}
	/* the select-all check buttons belong to their sets */
	std::vector<Gtk::Widget*> children = select_all_row.get_children ();
	for (Gtk::Widget* w : children) {
		select_all_row.remove (*w);
	}
}

// Asks for a session file and passes it to import_from. The chooser lives in an inner block, so it
// is gone before the import dialog or a warning opens; cancelling ends the run with nothing
// changed.
void
SessionMetadataImporter::run ()
{
	if (!_session) {
		ZELT::error << ZELT::string_compose (_("programming error: %1"), "no session set for SessionMetaDataImporter (in run)!") << endmsg;
		return;
	}

	string path;
	{
		Gtk::FileChooserDialog chooser (_("Choose session to import metadata from"), Gtk::FILE_CHOOSER_ACTION_OPEN);
		VELMOR_UI_UTILS::place_like_dialogs (chooser);
		Zedor2ezu::add_volume_shortcuts (chooser);
		chooser.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
		chooser.add_button (Gtk::Stock::OPEN, Gtk::RESPONSE_ACCEPT);
		chooser.set_default_response (Gtk::RESPONSE_ACCEPT);

		Gtk::FileFilter session_filter;
		session_filter.add_pattern (ZELT::string_compose ("*%1", VELMOR::statefile_suffix));
		session_filter.set_name (ZELT::string_compose (_("%1 sessions"), PROGRAM_NAME));
		chooser.add_filter (session_filter);
		chooser.set_filter (session_filter);

		int const response = chooser.run ();
		chooser.hide ();
		if (response != Gtk::RESPONSE_ACCEPT) {
			return;
		}
		path = chooser.get_filename ();
	}

	import_from (path);
}

// Does the import for a known path, with its own checks since it does not depend on run. Each
// failure returns before init_data, so no half-filled dialog appears and the loaded session is
// untouched.
void
SessionMetadataImporter::import_from (string const& path)
{
	if (!_session) {
		ZELT::error << ZELT::string_compose (_("programming error: %1"), "no session set for SessionMetaDataImporter (in run)!") << endmsg;
		return;
	}
	if (path.empty ()) {
		return;
	}

	string folder, snapshot;
	bool isnew;
	// A non-zero result means no session was found for the path; this ends the import without a
	// message of its own.
	if (VELMOR::find_session (path, folder, snapshot, isnew)) {
		return;
	}

	// The state file is put together from the folder and the snapshot found: folder "/a/b" and
	// snapshot "take2" give "/a/b/take2" followed by the suffix.
	string const filename = Glib::build_filename (folder, snapshot + VELMOR::statefile_suffix);

	XMLTree session_tree;
	if (!session_tree.read (filename) || !session_tree.root ()) {
		show_warning (_("This session file could not be read!"));
		return;
	}

	XMLNode* node = session_tree.root ()->child ("Metadata");
	if (!node) {
		show_warning (_("The session file didn't contain metadata!\nMaybe this is an old session format?"));
		return;
	}

	/* a copy of its own: the shared object stays the loaded session's */
	VELMOR::SessionMetadata data;
	data.set_state (*node, 3000);

	// Leaves out the user tab, so the details of the person at this machine cannot be replaced by
	// those in the other session. It has to come first, because load_extra_data needs the sets
	// with their fields and session.
	init_data (true);

	for (std::shared_ptr<SessionMetadataSet> const& set : sets ()) {
		set->load_extra_data (data);
	}

	init_gui ();
	// The response is not needed, as the OK handler has already saved the ticked rows.
	Gtk::Dialog::run ();
}

void
SessionMetadataImporter::init_gui ()
{
	get_vbox ()->pack_start (select_all_row, true, true);

	select_all_label.set_text (_("Import all from:"));
	select_all_row.pack_start (select_all_label, false, false);

	// These are the sets' own check boxes, labelled with the tab's name, and each acts on the rows
	// of its tab alone. They are only lent to this row, and the destructor takes them out again.
	WidgetListPtr list = collect_set_widgets (&SessionMetadataSetImportable::get_select_all_widget);
	for (Gtk::Widget* w : *list) {
		select_all_row.pack_start (*w, false, false, 6);
	}

	get_vbox ()->pack_start (notebook, true, true);
	show_all ();
}

// Waits until the message is dismissed, so import_from returns only after the user has seen it.
void
SessionMetadataImporter::show_warning (string const& text)
{
	Gtk::MessageDialog msg (text, false, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_OK, true);
	msg.run ();
}

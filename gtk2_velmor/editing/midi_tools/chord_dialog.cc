/* The chord dialog and the chord editor inside it. */

#include <algorithm>
#include <string>

#include <gtkmm/stock.h>

#include "zelt/strutils.h"

#include "text/i18n.h"
#include "text/natural_compare.h"
#include "editing/midi_tools/chord_dialog.h"
#include "widgets/misc_widgets.h"

using VelmorWidgets::VelmorButton;

namespace {

// A positive class asks for exactly that many notes, while zero or a negative one sets a minimum:
// 3 accepts only 3, and -5 accepts 5, 6 and more.
bool
in_size_class (size_t notes, int size_class)
{
	return size_class > 0 ? notes == (size_t) size_class : notes >= (size_t) -size_class;
}

} // namespace

ChordEditor::ChordEditor (EditingContext&, VELMOR::ChordProvider& p, int size_class)
	: Gtk::VBox (false, 0)
	, _provider (p)
	, _size_class (size_class)
	, _row1 (false, 0)
	, _row2 (false, 0)
	, _size_group (Gtk::SizeGroup::create (Gtk::SIZE_GROUP_HORIZONTAL))
	, _canonical_label (_("Canonical name"))
	, _short_label (_("Preferred short name"))
	, _others_label (_("Other names"))
{
	// `_buttons` and `_button_intervals` grow in step, and show_chord() and get_chord() rely on a
	// shared index to pair toggle and interval. Because 12 is skipped, the index is not simply n -
	// 1: interval 11 sits at index 10, but 13 sits at index 11.
	for (int n = 1; n <= 23; ++n) {
		if (n == 12) {
			continue;
		}
		VelmorButton* b = Gtk::manage (new VelmorButton (std::to_string (n), VelmorButton::default_elements, true));
		_buttons.push_back (b);
		_button_intervals.push_back (n);
		(n < 12 ? _row1 : _row2).pack_start (*b, false, false, 0);
		// One horizontal size group spans both rows, so one-digit and two-digit buttons get equal
		// widths and the rows line up.
		_size_group->add_widget (*b);
	}
	_row1.show_all ();
	_row2.show_all ();

	VelmorWidgets::set_tooltip (_canonical, _("Long, maximally descriptive, canonical name for this chord"));
	VelmorWidgets::set_tooltip (_short, _("Your preferred short name for this chord"));
	VelmorWidgets::set_tooltip (_others, _("Comma-separated list of other names for this chord (optional)"));
	struct Row {
		Gtk::HBox* row;
		Gtk::Label* label;
		Gtk::Entry* entry;
	};
	for (Row const& r : { Row { &_canonical_row, &_canonical_label, &_canonical }, Row { &_short_row, &_short_label, &_short },
	                      Row { &_others_row, &_others_label, &_others } }) {
		r.row->set_spacing (12);
		r.row->pack_start (*r.label, false, true, 0);
		r.row->pack_start (*r.entry, true, true, 0);
	}
	Gtk::Label* intro = Gtk::manage (new Gtk::Label (_("Chord contains the following intervals from root")));
	set_border_width (12);
	set_spacing (12);
	pack_start (*intro, true, true, 0);
	pack_start (_row1, true, true, 0);
	pack_start (_row2, true, true, 0);
	pack_start (_canonical_row, false, false, 0);
	pack_start (_short_row, false, false, 0);
	pack_start (_others_row, false, false, 0);
}

// Only the toggles and the canonical name are locked. The short name and the other names stay
// editable, which lets a known chord be renamed.
void
ChordEditor::set_protected (bool yn)
{
	for (VelmorButton* b : _buttons) {
		b->set_sensitive (!yn);
	}
	_canonical.set_editable (!yn);
}

bool
ChordEditor::is_protected () const
{
	// The entry's editable flag is the sole record of protection, so changing it anywhere but in
	// set_protected() would change this answer too.
	return !_canonical.get_editable ();
}

void
ChordEditor::show_chord (std::vector<int> const& intervals)
{
	// Everything is switched off first, or toggles of the chord shown before would mix with the
	// new ones.
	for (VelmorButton* b : _buttons) {
		b->set_active (false);
	}
	for (int v : intervals) {
		auto i = std::find (_button_intervals.begin (), _button_intervals.end (), v);
		// An interval without a button is passed over, as the root's 0 must be: { 0, 4, 7 } lights
		// just the buttons 4 and 7.
		if (i != _button_intervals.end ()) {
			_buttons[i - _button_intervals.begin ()]->set_active (true);
		}
	}
	// The names are looked up through the provider by interval set, so they can differ from the
	// text of the list row that led here.
	_canonical.set_text (_provider.canonical_name (intervals));
	_short.set_text (_provider.short_name (intervals));
	std::string others;
	for (std::string const& n : _provider.other_names (intervals)) {
		if (!others.empty ()) {
			others += ',';
		}
		others += n;
	}
	_others.set_text (others);
}

VELMOR::ChordProvider::ChordInfo
ChordEditor::get_chord () const
{
	// The root has no toggle and is put in by hand. The buttons are walked in rising order, so the
	// result is sorted: 4 and 7 lit give { 0, 4, 7 }, and none lit gives { 0 }.
	std::vector<int> intervals { 0 };
	for (size_t i = 0; i < _buttons.size (); ++i) {
		if (_buttons[i]->get_active ()) {
			intervals.push_back (_button_intervals[i]);
		}
	}
	std::vector<std::string> others;
	ZELT::split (_others.get_text (), others, ',');
	VELMOR::ChordProvider::ChordInfo c (intervals, _canonical.get_text (), _short.get_text (), others);
	// Hashing the intervals just collected ties the hash to the toggles, whatever names were
	// typed.
	c.hash = VELMOR::ChordProvider::hash_intervals (intervals);
	return c;
}

ChordDialog::ChordDialog (EditingContext& ec, VELMOR::ChordProvider& p, int size_class)
	: VelmorDialog (_("Chord Editor"), true, false)
	, _provider (p)
	, _editor (Gtk::manage (new ChordEditor (ec, p, size_class)))
	, _list (1, false, Gtk::SELECTION_SINGLE)
	, _add_button (_("Add a new chord"), VelmorButton::default_elements, false)
{
	_list.set_column_title (0, _("Select a chord below"));
	std::vector<std::string> names;
	for (VELMOR::ChordProvider::ChordInfo const& c : VELMOR::ChordProvider::chord_info) {
		if (in_size_class (c.size (), size_class)) {
			names.push_back (c.canonical_name);
		}
	}
	// Rows follow natural name order rather than table order, so a row number says nothing about a
	// position in `chord_info`.
	std::stable_sort (names.begin (), names.end (), [] (std::string const& a, std::string const& b) { return natural_compare (a.c_str (), b.c_str ()) < 0; });
	for (std::string const& n : names) {
		_list.append_text (n);
	}
	_list.set_size_request (-1, 250);
	// Connected once the rows are in, so filling the list cannot call the handler.
	_list.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &ChordDialog::chord_selected));
	_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	_scroller.add (_list);
	_add_button.signal_clicked.connect (sigc::mem_fun (*this, &ChordDialog::add_chord));
	_add_button.show ();
	get_vbox ()->pack_start (_scroller, true, true, 0);
	get_vbox ()->pack_start (_add_button, false, false, 0);
	get_vbox ()->pack_start (*_editor, false, false, 0);
	_scroller.show_all ();
	// The editor stays out of sight until a row is picked or a new chord is begun; both handlers
	// bring it back with show_all().
	_editor->hide ();
	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
}

void
ChordDialog::chord_selected ()
{
	std::vector<int> rows = _list.get_selected ();
	// The selection can also change to nothing; the editor then keeps what it last showed.
	if (rows.empty ()) {
		return;
	}
	// The canonical name is the only link from a row back to its chord. If two chords shared one,
	// the first in the table would be shown for both rows.
	const std::string name = _list.get_text (rows.front (), 0);
	for (VELMOR::ChordProvider::ChordInfo const& c : VELMOR::ChordProvider::chord_info) {
		if (c.canonical_name == name) {
			_editor->set_protected (true);
			_editor->show_all ();
			_editor->show_chord (c.intervals);
			return;
		}
	}
}

// Unlocks the editor, which an earlier pick may have protected, and hides the list so that no
// further pick can lock it again. The fields are not cleared: a chord picked before remains as the
// starting point.
void
ChordDialog::add_chord ()
{
	_editor->set_protected (false);
	_editor->show_all ();
	_add_button.hide ();
	_scroller.hide ();
}

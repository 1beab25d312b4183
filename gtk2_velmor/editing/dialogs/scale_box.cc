/*
 * Keeps a musical key and the widgets showing it in step. Picking a root or a mode builds a new
 * key from the picked part and the held one, and passes it to the same loading routine that an
 * owner uses. That routine stores a copy, moves both lists to match and redraws the ring. Loading
 * can itself trigger the list actions, so a flag makes nested loads return at once. List rows and
 * pitch classes are numbered differently and are converted at each crossing.
 */
#include "editing/dialogs/scale_box.h"

#include <cmath>

#include <glibmm/markup.h>
#include <gtkmm/label.h>

#include "zelt/compose.h"

#include "velmor/control/automation_types.h"
#include "velmor/music/musical_mode.h"

#include "widgets/misc_widgets.h"

#include "text/i18n.h"
#include "config/ui_config.h"

using namespace VELMOR;

ScaleBox::ScaleBox (std::string const& name, bool with_heading)
	: _name (name)
	, _tuning (TwelveTone)
	, _updating (false)
	, _with_heading (with_heading)
	, _steps (nullptr)
	, _steps_box (false, 12)
	, _root_row (0)
{
	_tuning_dropdown.add_menu_elem (_("Twelve Tone"), [this] () { fill_dropdowns (TwelveTone); });
	_tuning_dropdown.set_active (_("Twelve Tone"));
	// Choosing the first root and mode in here is what creates the held key and the ring, so both
	// exist before the rest is laid out.
	fill_dropdowns (TwelveTone);

	if (_with_heading) {
		Gtk::VBox* heading = Gtk::manage (new Gtk::VBox (false, 12));
		Gtk::Label* l = Gtk::manage (new Gtk::Label (_("Current Scale for")));
		l->set_alignment (0.5, 0.5);
		Gtk::Label* n = Gtk::manage (new Gtk::Label);
		n->set_markup (ZELT::string_compose ("<span size=\"large\" weight=\"bold\">%1</span>", Glib::Markup::escape_text (_name)));
		heading->pack_start (*l, false, false);
		heading->pack_start (*n, false, false);
		pack_start (*heading, false, false);
	}

	Gtk::HBox* tuning_row = Gtk::manage (new Gtk::HBox (false, 12));
	tuning_row->set_border_width (12);
	tuning_row->pack_start (*Gtk::manage (new Gtk::Label (_("Tuning System"))), false, false);
	tuning_row->pack_start (_tuning_dropdown, true, true);
	pack_start (*tuning_row, false, false);

	Gtk::HBox* key_row = Gtk::manage (new Gtk::HBox (false, 12));
	key_row->pack_start (_root_dropdown, false, false);
	key_row->pack_start (_mode_dropdown, true, true);
	pack_start (*key_row, false, false);

	if (_with_heading) {
		Gtk::Label* rl = Gtk::manage (new Gtk::Label);
		rl->set_markup (ZELT::string_compose ("<span size=\"large\">%1</span>", Glib::Markup::escape_text (_("Remove Scale"))));
		rl->set_padding (12, 12);
		_remove_button.add (*rl);
		// Only passes the click on; the held key stays until the owner acts.
		_remove_button.signal_clicked ().connect ([this] () { RemoveRequested (); });
		Gtk::HBox* remove_row = Gtk::manage (new Gtk::HBox);
		remove_row->pack_start (_remove_button, true, false);
		pack_start (*remove_row, false, false);
	}
	pack_start (_steps_box, false, false);

	set_border_width (6);
	set_spacing (12);
	show_all ();
	pack_steps ();
}

ScaleBox::~ScaleBox ()
{
	if (_steps) {
		// The ring is not a managed widget, so it is taken out of its box and deleted by hand.
		_steps_box.remove (*_steps);
		delete _steps;
	}
}

void
ScaleBox::fill_dropdowns (TuningSystem t)
{
	_tuning = t;
	// Emptied first, so filling again for a tuning adds no duplicate rows. The mode names have to
	// stay parallel to the rows of the mode list, as a row number is used to look up its name.
	_root_dropdown.clear_items ();
	_mode_dropdown.clear_items ();
	_mode_names.clear ();
	if (t == TwelveTone) {
		for (int row = 0; row < 12; ++row) {
			// Rows start at A, pitch classes at C: row 0 is pitch class 9 and row 3 is (3 + 9) %
			// 12 = 0.
			const int pc = pitch_class_of_row (row);
			_root_dropdown.add_menu_elem (ParameterDescriptor::midi_note_name ((uint8_t) pc, true, false, true), [this, row] () { root_chosen (row); });
		}
	}
	int i = 0;
	for (auto const& m : MusicalMode::modes_by_tuning ()) {
		if (m.first != t) {
			continue;
		}
		// Counts only the modes of this tuning, so the number matches the mode list and not the
		// position in the full table.
		const int row = i++;
		_mode_names.push_back (m.second.name ());
		_mode_dropdown.add_menu_elem (m.second.name (), [this, row] () { mode_chosen (row); });
	}
	/* the first root and the first mode */
	if (_root_dropdown.n_items () > 0) {
		// The root goes first: it makes a key, in Major if none was held, and choosing the mode
		// then keeps that root and replaces the mode.
		choose_root_row (0);
	}
	if (!_mode_names.empty ()) {
		choose_mode_row (0);
	}
}

// Changes what is shown and the remembered row, but not the held key. A row outside the list is
// ignored and the previous root stays.
void
ScaleBox::show_root_row (int row)
{
	if (row < 0 || row >= (int) _root_dropdown.n_items ()) {
		return;
	}
	_root_row = row;
	_root_dropdown.set_active (_root_dropdown.item_texts ()[row]);
}

void
ScaleBox::choose_root_row (int row)
{
	show_root_row (row);
	root_chosen (row);
}

void
ScaleBox::choose_mode_row (int row)
{
	if (row < 0 || row >= (int) _mode_names.size ()) {
		return;
	}
	mode_chosen (row);
}

void
ScaleBox::root_chosen (int row)
{
	show_root_row (row);
	const float root = (float) pitch_class_of_row (row);
	// The held key's mode survives a change of root; without a key the new one is Major. Row 5,
	// for example, gives pitch class 2 with the mode unchanged.
	if (_key) {
		const MusicalKey k (root, _key->mode ());
		set (&k);
	} else {
		const MusicalKey k (root, MusicalMode (_("Major")));
		set (&k);
	}
}

void
ScaleBox::mode_chosen (int row)
{
	if (row < 0 || row >= (int) _mode_names.size ()) {
		return;
	}
	_mode_dropdown.set_active (_mode_names[row]);
	/* The root is the one the root list shows when no key is held: a key
	 * of another root would disagree with what the user sees. */
	const float root = _key ? _key->root () : (float) pitch_class_of_row (_root_row);
	const MusicalKey k (root, _mode_names[row]);
	set (&k);
	mode_changed ();
}

void
ScaleBox::set (MusicalKey const* key)
{
	/* selections made while loading run their rows' actions: not again */
	if (_updating) {
		return;
	}
	_updating = true;
	if (key) {
		twelvetone_set (*key);
	} else {
		// Without a key the mode list returns to its first entry, while the root list keeps its
		// row; that row supplies the root if a mode is picked next.
		_key.reset ();
		if (!_mode_names.empty ()) {
			_mode_dropdown.set_active (_mode_names.front ());
		}
	}
	_updating = false;
}

void
ScaleBox::twelvetone_set (MusicalKey const& key)
{
	if (_key) {
		*_key = key;
	} else {
		_key.reset (new MusicalKey (key));
	}
	_mode_dropdown.set_active (key.mode_name ());
	const float root = key.root ();
	// Only whole pitch classes have a row: 3 shows row 6, while 3.5 leaves the list where it was
	// although the held key keeps 3.5.
	if (root >= 0.f && root <= 11.f && std::floor (root) == root) {
		show_root_row (row_of_pitch_class ((int) root));
	}
	pack_steps ();
}

MusicalKey*
ScaleBox::get () const
{
	return twelvetone_get ();
}

// Built from the lists and not from the held key, so the root is always that of the row shown.
MusicalKey*
ScaleBox::twelvetone_get () const
{
	const std::string mode = _mode_dropdown.get_text ();
	if (mode.empty ()) {
		return nullptr;
	}
	return new MusicalKey ((float) pitch_class_of_row (_root_row), mode);
}

void
ScaleBox::sensitize_remove (bool yes)
{
	_remove_button.set_sensitive (yes);
}

void
ScaleBox::mode_changed ()
{
	pack_steps ();
}

void
ScaleBox::pack_steps ()
{
	auto const& tones = MusicalMode::tones_per_equivalent ();
	auto i = tones.find (_tuning);
	const int n = i == tones.end () ? 0 : i->second;
	// A ring with the right number of steps is reused with its marks cleared; otherwise a new one
	// replaces it. A tuning missing from the table counts as zero steps.
	if (_steps && _steps->n () == n) {
		_steps->set_marks (std::vector<bool> (n, false));
	} else {
		if (_steps) {
			_steps_box.remove (*_steps);
			delete _steps;
		}
		_steps = new VelmorWidgets::Bracelet (n);
		_steps_box.pack_start (*_steps, true, true);
		_steps->show ();
	}
	if (!_key) {
		return;
	}
	_steps->set_size_request (200, 200);
	UIConfiguration& ui = UIConfiguration::instance ();
	/* the marked steps in the theme's contrasting colour: filled with the
	 * background's own they would not show against it */
	_steps->set_colors (ui.color ("border color"), ui.color ("theme:contrasting"));
	for (float s : _key->mode ().steps ()) {
		// Fractions are cut off, so a step of 3.5 marks position 3; a step outside the ring is
		// skipped.
		const int at = (int) s;
		if (at >= 0 && at < n) {
			_steps->set_mark (at, true);
		}
	}
}

/*
 * Edits the modifier keys and mouse buttons of the editing gestures, along with the key binding
 * layout. The values live in the static state of Keyboard and VelmorKeyboard; the widgets only
 * mirror them. modifier_of and set_modifier_of turn a gesture number into the matching accessor,
 * which lets one table of rows, one loader and one change handler serve all the combos. A choice
 * in a combo goes by its text to an entry of modifier_choices and from there to the keyboard,
 * while set_state_from_config goes the other way, from mask to text.
 */
#include <gtkmm/label.h>
#include <gtkmm/table.h>

#include "zelt/compose.h"
#include "zedor2ezu/gtk_ui.h"
#include "zedor2ezu/utils.h"

#include "app/shell/keyboard.h"

#include "text/i18n.h"

#include "preferences/options/option_editor_heading.h"
#include "preferences/options/rc_action_button.h"
#include "preferences/rc/keyboard_options.h"

using Zedor2ezu::Keyboard;

/* The X11 roles the keyboard uses: Primary Control, Secondary Alt, Tertiary
 * Shift, Level4 Super. */
KeyboardOptions::ModifierChoice const KeyboardOptions::modifier_choices[13] = {
	{ N_("Unmodified"), 0 },
	{ N_("Key|Shift"), GDK_SHIFT_MASK },
	{ N_("Control"), GDK_CONTROL_MASK },
	{ N_("Alt"), GDK_MOD1_MASK },
	{ N_("Super"), GDK_MOD4_MASK },
	{ N_("Control-Shift"), GDK_CONTROL_MASK | GDK_SHIFT_MASK },
	{ N_("Control-Alt"), GDK_CONTROL_MASK | GDK_MOD1_MASK },
	{ N_("Control-Super"), GDK_CONTROL_MASK | GDK_MOD4_MASK },
	{ N_("Control-Alt-Super"), GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_MOD4_MASK },
	{ N_("Alt-Super"), GDK_MOD1_MASK | GDK_MOD4_MASK },
	{ N_("Alt-Shift"), GDK_MOD1_MASK | GDK_SHIFT_MASK },
	{ N_("Super-Shift"), GDK_MOD4_MASK | GDK_SHIFT_MASK },
	{ N_("Shift-Control-Alt"), GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK },
};

// A new gesture needs a case here and in set_modifier_of. Without one it reads as 0, which the
// combo shows as "Unmodified", and a choice made for it is dropped.
uint32_t
KeyboardOptions::modifier_of (Gesture g)
{
	switch (g) {
	case Edit: return Keyboard::edit_mod;
	case Delete: return Keyboard::delete_mod;
	case InsertNote: return Keyboard::insert_note_mod;
	case Copy: return Keyboard::CopyModifier;
	case SlipContents: return VelmorKeyboard::slip_contents_modifier ();
	case Constraint: return VelmorKeyboard::constraint_modifier ();
	case PushPoints: return VelmorKeyboard::push_points_modifier ();
	case TrimAnchored: return VelmorKeyboard::trim_anchored_modifier ();
	case NoteSizeRelative: return VelmorKeyboard::note_size_relative_modifier ();
	case Snap: return Keyboard::snap_mod;
	case SnapDelta: return Keyboard::snap_delta_mod;
	case TrimOverlap: return VelmorKeyboard::trim_overlap_modifier ();
	case FineAdjust: return VelmorKeyboard::fine_adjust_modifier ();
	default: return 0;
	}
}

void
KeyboardOptions::set_modifier_of (Gesture g, uint32_t m)
{
	switch (g) {
	case Edit: Keyboard::set_edit_modifier (m); break;
	case Delete: Keyboard::set_delete_modifier (m); break;
	case InsertNote: Keyboard::set_insert_note_modifier (m); break;
	// Copy goes through the general set_modifier, which is told which modifier to set by its
	// second argument.
	case Copy: Keyboard::set_modifier (m, Keyboard::CopyModifier); break;
	case SlipContents: VelmorKeyboard::set_slip_contents_modifier (m); break;
	case Constraint: VelmorKeyboard::set_constraint_modifier (m); break;
	case PushPoints: VelmorKeyboard::set_push_points_modifier (m); break;
	case TrimAnchored: VelmorKeyboard::set_trim_anchored_modifier (m); break;
	case NoteSizeRelative: VelmorKeyboard::set_note_size_relative_modifier (m); break;
	case Snap: Keyboard::set_snap_modifier (m); break;
	case SnapDelta: Keyboard::set_snap_delta_modifier (m); break;
	case TrimOverlap: VelmorKeyboard::set_trim_overlap_modifier (m); break;
	case FineAdjust: VelmorKeyboard::set_fine_adjust_modifier (m); break;
	default: break;
	}
}

// Builds the page in a fixed order: the widgets and their signals first, the stored values last.
// The 3 given to each adjustment is just a starting value that set_state_from_config replaces; the
// other two numbers are the lowest and highest button that can be entered, 1 to 12 for delete and
// 1 to 5 for edit and insert note.
KeyboardOptions::KeyboardOptions ()
	: _delete_button_adjustment (3, 1, 12)
	, _delete_button_spin (_delete_button_adjustment)
	, _edit_button_adjustment (3, 1, 5)
	, _edit_button_spin (_edit_button_adjustment)
	, _insert_note_button_adjustment (3, 1, 5)
	, _insert_note_button_spin (_insert_note_button_adjustment)
{
	std::string const restart_msg = _("\nChanges to this setting will only persist after your project has been saved.");

	std::vector<std::string> names;
	for (ModifierChoice const& c : modifier_choices) {
		// The combos are later set and read by text, so the names must pass through S_ here
		// exactly as they do in set_state_from_config and modifier_chosen, or no entry would
		// match.
		names.push_back (S_(c.name));
	}

	auto label = [] (std::string const& t) {
		Gtk::Label* l = Gtk::manage (Zedor2ezu::left_aligned_label (t));
		l->set_name ("OptionsLabel");
		return l;
	};
	auto heading = [] (std::string const& t) {
		Gtk::Label* l = Gtk::manage (Zedor2ezu::left_aligned_label (ZELT::string_compose ("<b>%1</b>", t)));
		l->set_name ("OptionEditorHeading");
		l->set_use_markup (true);
		return l;
	};
	std::string const primary = Keyboard::primary_modifier_name ();
	std::string const secondary = Keyboard::secondary_modifier_name ();
	std::string const tertiary = Keyboard::tertiary_modifier_name ();
	std::string const level4 = Keyboard::level4_modifier_name ();
	auto pair = [] (std::string const& a, std::string const& b) { return ZELT::string_compose (_("%1-%2"), a, b); };
	// The second argument is restart_msg, which begins with a line break and so stands on its own
	// line below the bold text.
	std::string const recommended = _("<b>Recommended Setting: %1</b>%2");

	struct Row {
		Gesture g;
		char const* label;
		std::string tip;
		Gtk::SpinButton* spin;
	};
	// The order here is the order on the page. A row with a spin button also takes a mouse button
	// number; a null one leaves those cells empty. Since headings are looked up by gesture, a
	// heading moves along with the row it is keyed to, and a row placed above the first one of its
	// group falls under the previous heading.
	Row const rows[] = {
		{ Edit, N_("Edit using:"), ZELT::string_compose (_("<b>Recommended Setting: %1 + button 3 (right mouse button)</b>%2"), primary, restart_msg), &_edit_button_spin },
		{ Delete, N_("Delete using:"), ZELT::string_compose (_("<b>Recommended Setting: %1 + button 3 (right mouse button)</b>%2"), tertiary, restart_msg), &_delete_button_spin },
		{ InsertNote, N_("Insert note using:"), ZELT::string_compose (_("<b>Recommended Setting: %1 + button 1 (left mouse button)</b>%2"), primary, restart_msg), &_insert_note_button_spin },
		{ Copy, N_("Copy items using:"), ZELT::string_compose (recommended, secondary, restart_msg), nullptr },
		{ SlipContents, N_("Slip Contents using:"), ZELT::string_compose (_("<b>Recommended Setting: %1-%2</b>%3"), primary, tertiary, restart_msg), nullptr },
		{ Constraint, N_("Constrain drag using:"), ZELT::string_compose (recommended, tertiary, restart_msg), nullptr },
		{ PushPoints, N_("Push points using:"), ZELT::string_compose (recommended, pair (primary, level4), restart_msg), nullptr },
		{ TrimAnchored, N_("Anchored trim using:"), ZELT::string_compose (recommended, pair (primary, tertiary), restart_msg), nullptr },
		{ NoteSizeRelative, N_("Resize notes relatively using:"), ZELT::string_compose (recommended, tertiary, restart_msg), nullptr },
		{ Snap, N_("Ignore snap using:"), ZELT::string_compose (recommended, secondary, restart_msg), nullptr },
		{ SnapDelta, N_("Snap relatively using:"), ZELT::string_compose (recommended, pair (tertiary, primary), restart_msg), nullptr },
		{ TrimOverlap, N_("Resize overlapped regions using:"), ZELT::string_compose (recommended, tertiary, restart_msg), nullptr },
		{ FineAdjust, N_("Fine adjust using:"), ZELT::string_compose (recommended, pair (primary, secondary), restart_msg), nullptr },
	};
	/* the headings before the rows that start a group */
	std::map<Gesture, char const*> const headings = {
		{ Edit, N_("When Clicking:") }, { Copy, N_("When Beginning a Drag:") }, { TrimAnchored, N_("When Beginning a Trim:") },
		{ Snap, N_("While Dragging:") }, { TrimOverlap, N_("While Trimming:") }, { FineAdjust, N_("While Dragging Control Points:") },
	};

	// One layout row, 13 gesture rows and 6 headings make 20 rows. The 6 columns leave room for
	// the "+ button" label and the spin button at the right.
	table.resize (20, 6);
	int row = 0;
	table.attach (*label (_("Select Keyboard layout:")), 1, 2, row, row + 1, Gtk::FILL, Gtk::FILL);
	table.attach (_keyboard_layout_selector, 2, 3, row, row + 1, Gtk::FILL | Gtk::EXPAND, Gtk::FILL);
	++row;

	for (Row const& r : rows) {
		// The heading uses up a table row of its own: "When Clicking:" takes row 1, Edit row 2,
		// Delete row 3, Insert note row 4, and the next heading row 5.
		auto h = headings.find (r.g);
		if (h != headings.end ()) {
			table.attach (*heading (_(h->second)), 0, 2, row, row + 1, Gtk::FILL | Gtk::EXPAND, Gtk::FILL);
			++row;
		}
		Gtk::ComboBoxText* combo = Gtk::manage (new Gtk::ComboBoxText);
		// set_state_from_config uses this array without a null check, so it must hold a combo for
		// each gesture below NumGestures before that method runs.
		_combos[r.g] = combo;
		Zedor2ezu::set_popdown_strings (*combo, names);
		// The handler also runs when set_state_from_config selects a text. It then stores the same
		// mask that was just read, so loading changes no setting.
		combo->signal_changed ().connect (sigc::bind (sigc::mem_fun (*this, &KeyboardOptions::modifier_chosen), r.g));
		Zedor2ezu::UI::set_tip (*combo, r.tip);
		table.attach (*label (_(r.label)), 1, 2, row, row + 1, Gtk::FILL, Gtk::FILL);
		table.attach (*combo, 2, 3, row, row + 1, Gtk::FILL | Gtk::EXPAND, Gtk::FILL);
		if (r.spin) {
			Gtk::Label* b = Gtk::manage (new Gtk::Label (_("+ button")));
			b->set_name ("OptionsLabel");
			table.attach (*b, 4, 5, row, row + 1, Gtk::FILL, Gtk::FILL);
			r.spin->set_name ("OptionsEntry");
			table.attach (*r.spin, 5, 6, row, row + 1, Gtk::SHRINK, Gtk::FILL);
		}
		++row;
	}

	for (auto const& b : Keyboard::binding_files) {
		_keyboard_layout_selector.append_text (b.first);
	}
	// Selected before the signal is connected; the other way round, building the page would load
	// and save the key bindings again.
	_keyboard_layout_selector.set_active_text (Keyboard::_current_binding_name);
	_keyboard_layout_selector.signal_changed ().connect (sigc::mem_fun (*this, &KeyboardOptions::bindings_changed));

	_edit_button_adjustment.signal_value_changed ().connect ([this] () { Keyboard::set_edit_button (_edit_button_spin.get_value_as_int ()); });
	_delete_button_adjustment.signal_value_changed ().connect ([this] () { Keyboard::set_delete_button (_delete_button_spin.get_value_as_int ()); });
	_insert_note_button_adjustment.signal_value_changed ().connect ([this] () { Keyboard::set_insert_note_button (_insert_note_button_spin.get_value_as_int ()); });

	// The reset heading and button are plain objects and not managed widgets, so the destructor
	// has to delete them. The labels and combos above belong to their containers.
	_reset_heading = new OptionEditorHeading (_("Reset"));
	_reset_heading->add_to_page (this);
	_reset_button = new RcActionButton (_("Reset to recommended defaults"), [this] () { reset_to_defaults (); });
	_reset_button->add_to_page (this);

	set_state_from_config ();
}

KeyboardOptions::~KeyboardOptions ()
{
	delete _reset_heading;
	delete _reset_button;
}

void
KeyboardOptions::add_to_page (OptionEditorPage* p)
{
	// The whole page goes as one box into a single new row at the end of the other page's table.
	// p->table is that page's table, not the one filled in the constructor.
	int const n = p->table.property_n_rows ();
	p->table.resize (n + 1, 3);
	p->table.attach (box, 1, 3, n, n + 1, Gtk::FILL | Gtk::EXPAND, Gtk::SHRINK, 0, 0);
}

void
KeyboardOptions::set_state_from_config ()
{
	_delete_button_adjustment.set_value (Keyboard::delete_but);
	_insert_note_button_adjustment.set_value (Keyboard::insert_note_but);
	_edit_button_adjustment.set_value (Keyboard::edit_but);

	for (int g = 0; g < NumGestures; ++g) {
		for (ModifierChoice const& c : modifier_choices) {
			// The masks must be equal, not merely overlap: Control with Shift is 4 | 1 = 5 and
			// finds "Control-Shift", not "Control". A stored combination that isn't listed, such
			// as Shift-Control-Super, matches nothing and leaves the combo as it was.
			if (c.modifier == modifier_of (Gesture (g))) {
				_combos[g]->set_active_text (S_(c.name));
				break;
			}
		}
	}
}

void
KeyboardOptions::modifier_chosen (Gesture g)
{
	// With nothing selected the text is empty, no name matches, and the stored modifier stays.
	std::string const txt = _combos[g]->get_active_text ();
	for (ModifierChoice const& c : modifier_choices) {
		if (txt == S_(c.name)) {
			set_modifier_of (g, c.modifier);
			return;
		}
	}
}

void
KeyboardOptions::bindings_changed ()
{
	std::string const txt = _keyboard_layout_selector.get_active_text ();
	auto i = Keyboard::binding_files.find (txt);
	// The bindings are saved only after the chosen file has loaded, so a layout that fails to load
	// doesn't replace the saved ones. A name that isn't in binding_files is ignored.
	if (i != Keyboard::binding_files.end () && Keyboard::load_keybindings (i->second)) {
		Keyboard::save_keybindings ();
	}
}

// Writes the defaults straight to the keyboard and leaves the chosen key binding layout alone.
// Combined roles are joined bit by bit: with Control as primary and Shift as tertiary, P | T is 5,
// which the combo shows as "Control-Shift".
void
KeyboardOptions::reset_to_defaults ()
{
	uint32_t const P = Keyboard::PrimaryModifier;
	uint32_t const S = Keyboard::SecondaryModifier;
	uint32_t const T = Keyboard::TertiaryModifier;
	uint32_t const L4 = Keyboard::Level4Modifier;

	Keyboard::set_edit_modifier (P);
	Keyboard::set_edit_button (3);
	Keyboard::set_delete_modifier (T);
	Keyboard::set_delete_button (3);
	Keyboard::set_insert_note_modifier (P);
	Keyboard::set_insert_note_button (1);
	Keyboard::set_modifier (S, Keyboard::CopyModifier);
	VelmorKeyboard::set_constraint_modifier (T);
	VelmorKeyboard::set_push_points_modifier (P | L4);
	VelmorKeyboard::set_slip_contents_modifier (P | T);
	VelmorKeyboard::set_trim_anchored_modifier (P | T);
	VelmorKeyboard::set_note_size_relative_modifier (T);
	Keyboard::set_snap_modifier (S);
	Keyboard::set_snap_delta_modifier (P | T);
	VelmorKeyboard::set_trim_overlap_modifier (T);
	VelmorKeyboard::set_fine_adjust_modifier (S);

	// The setters above don't touch the widgets, so without this reload the page would go on
	// showing the old choices.
	set_state_from_config ();
}

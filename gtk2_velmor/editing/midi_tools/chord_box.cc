/* The chord tool panel: chord tables, voicing buttons, the chord shown for
 * the selected notes and the chord that note drawing adds. */

#include <functional>

#include <gtkmm/radioaction.h>

#include "zelt/event_loop.h"

#include "zedor2ezu/keyboard.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "widgets/misc_widgets.h"
#include "editing/midi_tools/chord_box.h"
#include "editing/midi_tools/chord_dialog.h"
#include "editing/context/editing_context.h"

using VelmorWidgets::VelmorButton;

// Builds a panel of chord buttons from the shared list of chord names and turns clicks into chord
// requests. The widgets are built once in the constructor, and a change of the list empties and
// refills the three chord tables while the voicing buttons stay. Each table entry pairs a button
// that asks for the selection to become that chord with one that picks it for drawing. The drawing
// choice lives in the editing context, so get_midi_chord asks there and turns the chosen name into
// pitches. Names tie the list, the buttons and the chord data together, and a name without chord
// data is skipped.
DoubleButton::DoubleButton (VelmorButton& main, VelmorButton& side)
	: Gtk::HBox (false, 0)
{
	/* the main part rounds the left corners, the side part the right ones */
	main.set_corner_mask (5);
	side.set_corner_mask (10);
	// Extra width goes to the main part; the side part keeps its requested width.
	pack_start (main, true, true, 0);
	pack_start (side, false, false, 0);
	main.show ();
	side.show ();
}

namespace {

// A positive class is an exact note count, a negative one a minimum: 3 takes only three-note
// chords, while -5 takes five notes or more.
bool
in_size_class (size_t notes, int size_class)
{
	if (size_class > 0) {
		return notes == (size_t) size_class;
	}
	return notes >= (size_t) -size_class;
}

} // namespace

ChordBox::ChordBox (EditingContext& ec)
	: Gtk::VBox (false, 0)
	, _editing_context (ec)
	, _triads (1, 1, false)
	, _tetrads (1, 1, false)
	, _extended (1, 1, false)
	, _inversions (1, 1, false)
	, _drops (1, 1, false)
	, _arpeggiate (_("Arpeggiate"))
	, _triads_label (_("3-Note Chords (Triads)"))
	, _tetrads_label (_("4-Note Chords (Tetrads)"))
	, _extended_label (_("Extended Chords"))
	, _inversions_label (_("Inversions"))
	, _drops_label (_("Drop Notes"))
	, _tet12_box (false, 0)
	, _tuning (VELMOR::TwelveTone)
{
	// The chord data is static and shared by the boxes, so it is loaded only while it is still
	// empty.
	if (VELMOR::ChordProvider::chord_info.empty ()) {
		VELMOR::ChordProvider::load_12tet_chords ();
	}
	_tuning_dropdown.add_menu_elem (_("Twelve Tone"), [this] () { set_tuning (VELMOR::TwelveTone); });
	pack_start (_tuning_dropdown, false, false, 0);
	_tuning_dropdown.hide ();
	// Without this a show_all on a parent would bring the hidden dropdown back.
	_tuning_dropdown.set_no_show_all (true);
	_tuning_dropdown.set_active (_("Twelve Tone"));
	/* the dropdown shows its entry without running it: the box is built here */
	set_tuning (VELMOR::TwelveTone);

	set_border_width (12);
	set_spacing (6);

	// The signal is static, so a box hears of a changed list whichever editing context it belongs
	// to.
	EditingContext::ChordsChanged.connect (_chords_changed_connection, ZELT::invalidator (*this), [this] () { refill_tables (); },
	                                       ZELT::EventLoop::get_event_loop_for_thread ());
}

ChordBox::~ChordBox ()
{
	// The callback holds this, so it is cut off before the members go.
	_chords_changed_connection.disconnect ();
}

void
ChordBox::set_tuning (VELMOR::TuningSystem t)
{
	_tuning = t;
	// For another tuning the value is recorded and the packed content stays as it is.
	if (t != VELMOR::TwelveTone) {
		return;
	}
	if (_tet12_box.get_children ().empty ()) {
		build_twelvetone ();
	}
	// A widget can have one parent only, and build_twelvetone has already packed the box on the
	// first call. It is taken out and packed again here, so the packing without expansion is the
	// one that holds.
	if (_tet12_box.get_parent ()) {
		remove (_tet12_box);
	}
	pack_start (_tet12_box, false, false, 0);
}

void
ChordBox::pack (Gtk::Widget& w)
{
	// The box is a member and outlives its removal, so set_tuning can put it back later.
	if (_tet12_box.get_parent ()) {
		remove (_tet12_box);
	}
	pack_start (w, false, false, 0);
}

void
ChordBox::build_twelvetone ()
{
	_inversions.resize (1, 2);
	_drops.resize (2, 2);
	refill_tables ();

	struct Op {
		char const* text;
		char const* tip;
		Gtk::Table* table;
		int l, r, t, b;
		std::function<void ()> click;
	};
	// The drop indices count from 0 at the lowest pitch: { 1 } is the 2nd lowest, { 1, 3 } the 2nd
	// and 4th. The numbers are the cell edges for attach, so 0, 2, 1, 2 spans both columns of the
	// second row.
	const Op ops[] = {
		{ N_("Move Up"), N_("Move the lowest pitch in the selected chord up by 1 octave"), &_inversions, 0, 1, 0, 1, [this] () { InvertChord (true); } },
		{ N_("Move Down"), N_("Move the highest pitch in the selected chord down by 1 octave"), &_inversions, 1, 2, 0, 1, [this] () { InvertChord (false); } },
		{ N_("Drop 2"), N_("Move the 2nd lowest pitch in the selected chord down by 1 octave"), &_drops, 0, 1, 0, 1, [this] () { DropChord ({ 1 }); } },
		{ N_("Drop 3"), N_("Move the 3rd lowest pitch in the selected chord down by 1 octave"), &_drops, 1, 2, 0, 1, [this] () { DropChord ({ 2 }); } },
		{ N_("Drop 2 + 4"), N_("Move the 2nd &amp; 4th lowest pitches in the selected chord down by 1 octave (tetrads only)"), &_drops, 0, 2, 1, 2,
		  [this] () { DropChord ({ 1, 3 }); } },
	};
	const Gtk::AttachOptions both = Gtk::EXPAND | Gtk::FILL;
	for (Op const& op : ops) {
		VelmorButton* b = Gtk::manage (new VelmorButton (_(op.text), VelmorButton::default_elements, false));
		// The tip is parsed as markup, which is why its ampersand is written as an entity.
		b->set_tooltip_markup (_(op.tip));
		// The handler needs its own copy, because ops is a local array and is gone once this
		// method returns.
		std::function<void ()> click = op.click;
		b->signal_clicked.connect ([click] () { click (); });
		op.table->attach (*b, op.l, op.r, op.t, op.b, both, both, 0, 0);
		_operation_buttons.push_back (b);
	}
	_inversions.set_homogeneous (true);
	_inversions.set_col_spacings (6);
	_drops.set_homogeneous (true);
	_drops.set_col_spacings (6);

	for (Gtk::Label* l : { &_triads_label, &_tetrads_label, &_extended_label, &_inversions_label, &_drops_label }) {
		l->set_alignment (0.0, 0.5);
	}
	_chord_label.modify_font (VELMOR_UI_UTILS::sanitized_font (UIConfiguration::instance ().get_big_bold_font_name ()));

	for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*> { &_chord_label, &_triads_label, &_triads, &_tetrads_label, &_tetrads, &_extended_label,
	                                                           &_extended, &_inversions_label, &_inversions, &_drops_label, &_drops, &_arpeggiate }) {
		_tet12_box.pack_start (*w, false, false, 0);
	}
	_tet12_box.show_all ();
	_tet12_box.set_spacing (6);
	pack_start (_tet12_box, true, true, 0);
}

void
ChordBox::refill_tables ()
{
	// The entries point at buttons that are deleted just below, so they are dropped first.
	_entries.clear ();
	for (Gtk::Table* t : { &_triads, &_tetrads, &_extended }) {
		// The old children must go before the resize further down, since a GTK table does not
		// shrink below the cells its children occupy.
		for (Gtk::Widget* w : t->get_children ()) {
			t->remove (*w);
			delete w;
		}
	}
	std::vector<std::string> const& names = EditingContext::_chord_name_list;
	size_t t3 = 0, t4 = 0, tx = 0;
	for (std::string const& n : names) {
		ChordInfo const* c = by_short_name (n);
		if (!c) {
			continue;
		}
		if (c->size () == 3) {
			++t3;
		} else if (c->size () == 4) {
			++t4;
		} else {
			++tx;
		}
	}
	/* a table keeps at least one row */
	_triads.resize (std::max<size_t> (1, (t3 + 1) / 2), 2);
	// Two chords share a row and an odd one gets its own: 5 chords give (5 + 1) / 2 = 3 rows, and
	// none gives 0, raised to 1.
	_tetrads.resize (std::max<size_t> (1, (t4 + 1) / 2), 2);
	_extended.resize (std::max<size_t> (1, (tx + 1) / 2), 2);
	fill_table (_triads, names, 3);
	fill_table (_tetrads, names, 4);
	fill_table (_extended, names, -5);
}

void
ChordBox::fill_table (Gtk::Table& table, std::vector<std::string> const& names, int size_class)
{
	int col = 0;
	int row = 0;
	const Gtk::AttachOptions both = Gtk::EXPAND | Gtk::FILL;
	// The index i is the place in the whole name list, not in this table, and both the edit
	// handler and the draw action rely on that. With a triad, a tetrad and a triad listed, the
	// second triad sits in column 1 of row 0 but keeps index 2.
	for (size_t i = 0; i < names.size (); ++i) {
		ChordInfo const* c = by_short_name (names[i]);
		if (!c || !in_size_class (c->size (), size_class)) {
			continue;
		}
		const std::string name = names[i];
		VelmorButton* chord = Gtk::manage (new VelmorButton (name, VelmorButton::default_elements, false));
		// Connected ahead of the default handler, so that a press which opens the dialog is not
		// also handled by the button.
		chord->signal_button_press_event ().connect ([this, i, size_class] (GdkEventButton* ev) { return tet12_edit_chord (ev, i, size_class); }, false);
		chord->signal_clicked.connect ([this, name] () { tet12_replace_chord (name); });

		VelmorButton* draw = Gtk::manage (new VelmorButton (VelmorButton::Element (VelmorButton::Edge | VelmorButton::Body | VelmorButton::VectorIcon), false));
		draw->set_icon (VelmorWidgets::VelmorIcon::ToolDraw);
		draw->set_active_color (UIConfiguration::instance ().color ("alert:yellow"));
		draw->signal_button_release_event ().connect ([this, draw] (GdkEventButton* ev) { return radio_velmor_button_hack (ev, draw); }, false);
		if (Glib::RefPtr<Gtk::RadioAction> act = _editing_context.draw_chord_action ((int) i)) {
			draw->set_related_action (act);
		}
		VelmorWidgets::set_tooltip (*draw, _("Draw this chord with each new note"));

		DoubleButton* db = Gtk::manage (new DoubleButton (*chord, *draw));
		db->show ();
		table.attach (*db, col, col + 1, row, row + 1, both, both, 0, 0);
		_entries.push_back (Entry { i, chord, draw });
		if (col == 0) {
			col = 1;
		} else {
			col = 0;
			++row;
		}
	}
	table.set_homogeneous (true);
	table.set_col_spacings (6);
}

bool
ChordBox::radio_velmor_button_hack (GdkEventButton*, VelmorButton* b)
{
	// A button that got no draw action has nothing to switch off, and its release goes on to the
	// normal handling.
	Glib::RefPtr<Gtk::RadioAction> act = Glib::RefPtr<Gtk::RadioAction>::cast_dynamic (b->get_related_action ());
	if (!act) {
		return false;
	}
	/* a click on the chosen chord turns chord drawing off, which a radio
	 * action by itself cannot do */
	if (act->get_active ()) {
		if (Glib::RefPtr<Gtk::RadioAction> none = _editing_context.no_draw_chord ()) {
			none->set_active (true);
		}
		// Stops the release here; the button's own handling could otherwise choose the same chord
		// again.
		return true;
	}
	return false;
}

bool
ChordBox::tet12_edit_chord (GdkEventButton* ev, size_t index, int size_class)
{
	// A double click arrives through the same signal as its single presses, so the event type has
	// to be checked as well as the button.
	if (!Zedor2ezu::Keyboard::is_context_menu_event (ev) && !(ev->type == GDK_2BUTTON_PRESS && ev->button == 1)) {
		return false;
	}
	ChordDialog d (_editing_context, *this, size_class);
	d.present ();
	if (d.run () == Gtk::RESPONSE_OK) {
		const ChordInfo c = d.get_chord ();
		if (d.is_protected ()) {
			/* a listed chord takes this entry's place in every chord box */
			EditingContext::change_chord_list (index, c.short_name);
		} else {
			add_chord (c);
		}
	}
	// The event counts as handled even when the dialog was cancelled.
	return true;
}

void
ChordBox::show_chord (std::string const& name)
{
	_chord_label.set_text (name);
}

bool
ChordBox::get_midi_chord (int root, std::vector<int>& notes, bool& arpeggiate) const
{
	std::string const& name = _editing_context.current_draw_chord ();
	// An empty name means no chord is chosen for drawing; both outputs are then left untouched.
	if (name.empty ()) {
		return false;
	}
	arpeggiate = _arpeggiate.get_active ();
	ChordInfo const* c = by_short_name (name);
	if (!c) {
		return false;
	}
	// Pitches are appended, so whatever the caller already has in notes stays. Root 60 with
	// intervals 0, 4 and 7 adds 60, 64 and 67; the root itself is added only through an interval
	// of 0.
	for (int iv : c->intervals) {
		notes.push_back (root + iv);
	}
	return true;
}

void
ChordBox::tet12_replace_chord (std::string const& short_name)
{
	// A name that is no longer known raises no request.
	if (ChordInfo const* c = by_short_name (short_name)) {
		ReplaceChord (c->intervals);
	}
}

// Makes the same request as the Move Up (true) and Move Down (false) buttons, for callers without
// a click.
void
ChordBox::tet12_invert_chord (bool up)
{
	InvertChord (up);
}

// Takes the same indices from 0 as the drop buttons.
void
ChordBox::tet12_drop_chord (std::vector<int> const& indices)
{
	DropChord (indices);
}

/*
 * Turns a wanted pair of lowest and highest notes into a range that fits the surface, and draws
 * the rows for it. Scrolling, the adjustment, new notes and style choices all lead to
 * apply_note_range, which stores and classes the range and then brings the adjustment, the rows,
 * the children and the listeners into line, in that order. The adjustment is both output and
 * input: writing it can call back into note_range_adjustment_changed, which stops once the stored
 * range agrees. The key-enforcement menu writes the track's policy, and the track's property
 * change then redraws the rows.
 */
#include <cmath>
#include <iostream>

#include <gtkmm/checkmenuitem.h>
#include <gtkmm/menu.h>
#include <gtkmm/radiomenuitem.h>

#include "zelt/event_loop.h"

#include "zedor2ezu/keyboard.h"

#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"

#include "canvas/rect_set.h"

#include "text/i18n.h"
#include "config/ui_config.h"

#include "editing/context/editing_context.h"
#include "editing/midi/midi_view_background.h"

using namespace VelmorCanvas;

namespace {

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
inline double
round_half_away (double x)
{
	return x < 0 ? -std::floor (-x + 0.5) : std::floor (x + 0.5);
}

// The configured defaults are plain ints, so they are limited to 0..127 before the cast; without
// that, -1 would become 255.
inline uint8_t
clamp_note (int n)
{
	return (uint8_t) std::max (0, std::min (127, n));
}

} // namespace

// The data range starts inverted (127 down to 0), which stands for no notes yet. _last_range_top
// starts at -1, which no real top can equal, so the first adjustment change takes the ordinary
// path.
MidiViewBackground::MidiViewBackground (Item* parent, EditingContext& ec)
	: _editing_context (ec)
	, _note_range_adjustment (0, 0, 127, 1, 10, 0)
	, _data_range_changed (false)
	, _last_range_top (-1.0)
	, _lowest_visible_note (clamp_note (UIConfiguration::instance ().get_default_lower_midi_note ()))
	, _highest_visible_note (clamp_note (UIConfiguration::instance ().get_default_upper_midi_note ()))
	, _data_lowest_note (127)
	, _data_highest_note (0)
	, _note_lines (new RectSet (parent))
	, _note_mode (VELMOR::Sustained)
	, _color_mode (UIConfiguration::instance ().get_default_midi_note_color_mode ())
	, _visible_range_style (DataNoteRange)
	, _range_applied (false)
{
	_note_lines->set_name ("MVB note lines");
	_note_lines->lower_to_bottom ();

	UIConfiguration& ui (UIConfiguration::instance ());
	_colors_connection = ui.ColorsChanged.connect ([this] () { color_handler (); });
	_parameter_connection = ui.ParameterChanged.connect ([this] (std::string k) { parameter_changed (k); });

	// The page size is highest minus lowest, not the number of rows, so value plus page size is
	// the highest note itself: 36..96 gives value 36 and page size 60.
	_note_range_adjustment.set_page_size (_highest_visible_note - _lowest_visible_note);
	_note_range_adjustment.set_value (_lowest_visible_note);
	_note_range_adjustment.set_lower (0);
	_note_range_adjustment.set_upper (127);
	// Connected only after the values are set: the handler can reach apply_note_range, which calls
	// the pure virtual contents_height, and no derived object exists yet at this point.
	_note_range_adjustment.signal_value_changed ().connect (sigc::mem_fun (*this, &MidiViewBackground::note_range_adjustment_changed));
}

MidiViewBackground::~MidiViewBackground ()
{
	_colors_connection.disconnect ();
	_parameter_connection.disconnect ();
	_property_connection.disconnect ();
}

// Whole-pixel rows are preferred if the total error stays under a quarter row. With 24 notes, 242
// pixels give raw 10.08 and an error of 2, so rows are 10 high; 245 pixels give an error of 5, so
// the raw 10.2 is kept.
double
MidiViewBackground::note_height () const
{
	const int n = _highest_visible_note - _lowest_visible_note + 1;
	const double h = contents_height ();
	const double raw = h / n;
	const double r = round_half_away (raw);
	if (std::fabs (r * n - h) < raw / 4) {
		return r;
	}
	return raw;
}

// Cuts to a whole pixel, just as setup_note_lines does for the row tops, so a note and its row
// start on the same pixel. Notes above the visible range give a negative y.
int
MidiViewBackground::note_to_y (uint8_t note) const
{
	return (int) (note_height () * ((int) _highest_visible_note - (int) note));
}

// The added pixel makes up for the cut in note_to_y: with rows of 10.4 the second row starts at y
// 10, and 11 / 10.4 still floors to 1. Positions above or below the rows give the highest or
// lowest visible note.
uint8_t
MidiViewBackground::y_to_note (int y) const
{
	const int n = (int) _highest_visible_note - (int) std::floor ((y + 1) / note_height ());
	return (uint8_t) std::max ((int) _lowest_visible_note, std::min ((int) _highest_visible_note, n));
}

// Works in ints because the input may be inverted. The new range is stored even when the method
// returns false for lack of height.
bool
MidiViewBackground::apply_note_range (uint8_t lowest_in, uint8_t highest_in, bool to_children)
{
	int lowest = lowest_in;
	int highest = highest_in;
	const int range = highest - lowest;
	// Eleven notes or fewer become twelve around their centre: 60..64 has centre 62 and becomes
	// 56..67. The limits 6 and 122 keep the result within 0..127. An empty data range (127, 0) has
	// centre 64 and becomes 58..69.
	if (range <= 10) {
		int centre = lowest + range / 2;
		centre = std::max (6, std::min (122, centre));
		lowest = centre - 6;
		highest = centre + 5;
	}

	UIConfiguration& ui (UIConfiguration::instance ());
	const int max_note_height = (int) (ui.get_max_note_height () * ui.get_ui_scale ());
	// Widens by one note at a time, upward and downward in turn; a side already at its limit just
	// loses its turn. With 600 pixels and a maximum of 20, 56..67 grows until the span is 29,
	// giving 47..76.
	bool up = true;
	/* a lane so tall that even every note gives taller rows keeps 0 to 127 */
	while (highest > lowest && contents_height () / (highest - lowest) > max_note_height) {
		if (lowest == 0 && highest == 127) {
			break;
		}
		if (up) {
			if (highest < 127) {
				++highest;
			}
		} else if (lowest > 0) {
			--lowest;
		}
		up = !up;
	}

	// Compared before the members are overwritten, and the members are written before the
	// adjustment, because the adjustment's handler compares against them.
	const bool changed = lowest != _lowest_visible_note || highest != _highest_visible_note;
	_lowest_visible_note = (uint8_t) lowest;
	_highest_visible_note = (uint8_t) highest;

	// The style is derived from the final range, not from what was asked for. Data of eleven notes
	// or fewer can't be shown exactly, so a twelve-note range that holds them also counts as the
	// data range.
	if (lowest == 0 && highest == 127) {
		_visible_range_style = FullNoteRange;
	} else if ((lowest == _data_lowest_note && highest == _data_highest_note)
	           || (_data_highest_note - _data_lowest_note <= 10 && highest >= _data_highest_note && _data_lowest_note >= lowest && highest - lowest == 11)) {
		_visible_range_style = DataNoteRange;
	} else {
		_visible_range_style = CustomNoteRange;
	}

	// Without height nothing is drawn or emitted. While _range_applied is still false, a later
	// call with the same range gets past the next test and applies it.
	if (contents_height () == 0) {
		return false;
	}
	if (_range_applied && !changed) {
		return false;
	}

	// The page size goes first because set_value can run the handler at once. Going from 40..60 to
	// 50..60 with the value first, the handler would read 50 plus the old 20 and apply 50..70.
	_note_range_adjustment.set_page_size (_highest_visible_note - _lowest_visible_note);
	_note_range_adjustment.set_value (_lowest_visible_note);
	setup_note_lines ();
	if (to_children) {
		apply_note_range_to_children ();
	}
	_range_applied = true;
	VisibleRangeChanged (); /* EMIT SIGNAL */
	return true;
}

// The containment test counts only after a first apply, since the configured default range has not
// been drawn or announced before that.
bool
MidiViewBackground::maybe_apply_note_range (uint8_t lowest, uint8_t highest, bool to_children)
{
	if (_range_applied && _lowest_visible_note <= lowest && _highest_visible_note >= highest) {
		return false;
	}
	return apply_note_range (lowest, highest, to_children);
}

// Moves just the edge that the note lies beyond and hands the other on as it is, although
// apply_note_range may still widen both to respect the maximum row height.
void
MidiViewBackground::maybe_extend_note_range (uint8_t note)
{
	if (!_range_applied) {
		return;
	}
	if (note > _highest_visible_note) {
		apply_note_range (_lowest_visible_note, note, true);
	} else if (note < _lowest_visible_note) {
		apply_note_range (note, _highest_visible_note, true);
	}
}

// Stores the range only; the visible one follows when the data style is next chosen through
// set_note_visibility_range_style.
bool
MidiViewBackground::update_data_note_range (uint8_t lowest, uint8_t highest)
{
	const bool changed = lowest != _data_lowest_note || highest != _data_highest_note;
	_data_lowest_note = lowest;
	_data_highest_note = highest;
	return changed;
}

// Does not store the style itself: apply_note_range works it out from the range that results.
void
MidiViewBackground::set_note_visibility_range_style (VisibleNoteRange r)
{
	switch (r) {
	case FullNoteRange:
		apply_note_range (0, 127, true);
		break;
	case DataNoteRange:
		apply_note_range (_data_lowest_note, _data_highest_note, true);
		break;
	case CustomNoteRange:
		break;
	}
}

void
MidiViewBackground::set_note_mode (VELMOR::NoteMode m)
{
	if (m == _note_mode) {
		return;
	}
	_note_mode = m;
	NoteModeChanged (); /* EMIT SIGNAL */
}

// Computes the new edges in ints and leaves the minimum width and row height to apply_note_range.
// A scroll that is stopped at 0 or 127 still returns true, so the event counts as handled.
bool
MidiViewBackground::scroll (GdkEventScroll* ev)
{
	using Zedor2ezu::Keyboard;
	const uint32_t both = Keyboard::PrimaryModifier | Keyboard::SecondaryModifier;
	int lowest = _lowest_visible_note;
	int highest = _highest_visible_note;

	switch (ev->direction) {
	case GDK_SCROLL_UP:
		if (Keyboard::modifier_state_equals (ev->state, both)) {
			highest = std::min (127, highest + 1);
		} else if (Keyboard::modifier_state_equals (ev->state, Keyboard::SecondaryModifier)) {
			// From 13 notes both edges move in and leave 11, which apply_note_range brings back to
			// 12: 50..62 becomes 51..61 and then 50..61.
			if (highest - lowest + 1 > 12) {
				++lowest;
				--highest;
			}
		} else if (highest < 127) {
			++lowest;
			++highest;
		}
		break;
	case GDK_SCROLL_DOWN:
		if (Keyboard::modifier_state_equals (ev->state, both)) {
			lowest = std::max (0, lowest - 1);
		} else if (Keyboard::modifier_state_equals (ev->state, Keyboard::SecondaryModifier)) {
			lowest = std::max (0, lowest - 1);
			highest = std::min (127, highest + 1);
		} else if (lowest > 0) {
			--lowest;
			--highest;
		}
		break;
	default:
		return false;
	}
	apply_note_range ((uint8_t) lowest, (uint8_t) highest, true);
	return true;
}

// Appends without clearing, so callers pass empty vectors. E and B rows have two entries, a
// one-pixel outline and the row, and a reader that wants one per note must skip the outline.
void
MidiViewBackground::get_note_positions (std::vector<int>& numbers, std::vector<double>& tops, std::vector<double>& heights) const
{
	for (RectSet::ResetRect const& r : _note_lines->rects ()) {
		numbers.push_back (r.index);
		tops.push_back (r.rect.y0);
		heights.push_back (r.rect.y1 - r.rect.y0);
	}
}

// Rebuilds all rows from the stored range. While updates are suspended the old rows stay; below
// 128 pixels they are removed and none replace them.
void
MidiViewBackground::setup_note_lines ()
{
	if (updates_suspended ()) {
		return;
	}
	UIConfiguration& ui (UIConfiguration::instance ());
	const Color black = ui.color_mod ("piano roll black", "piano roll black");
	const Color white = ui.color_mod ("piano roll white", "piano roll white");
	const Color offkey = ui.color_mod ("piano roll offkey", "piano roll offkey");
	const Color outline = ui.color ("piano roll black outline");

	_note_lines->clear ();
	_note_lines->begin_add ();
	const int h = contents_height ();
	if (h < 128) {
		_note_lines->end_add ();
		return;
	}

	const double nh = note_height ();
	std::shared_ptr<VELMOR::MidiTrack> track = midi_track ();
	VELMOR::MusicalKey const* key = track ? track->key () : nullptr;
	const bool mark_off_key = key && track && (track->key_enforcement_policy () & VELMOR::ShowScaleInBackground);

	for (int note = _highest_visible_note; note >= _lowest_visible_note; --note) {
		if (note > 127) {
			continue;
		}
		// The break ends the loop once a row would start at or below the bottom edge, since lower
		// notes can only lie further down.
		const double top = (int) (nh * (_highest_visible_note - note));
		if (top >= h) {
			break;
		}
		Color c;
		switch (note % 12) {
		case 1:
		case 3:
		case 6:
		case 8:
		case 10:
			c = black;
			break;
		default:
			c = white;
			break;
		}
		// The off-key colour replaces both white and black, so it has to come after the choice by
		// pitch class.
		if (mark_off_key && !key->in_key (note)) {
			c = offkey;
		}
		// E and B have no black key directly above them, so a line marks the border to the white
		// row of F or C.
		if (note % 12 == 4 || note % 12 == 11) {
			_note_lines->add_rect (note, Rect (0, top, COORD_MAX, top + 1), outline);
		}
		// Rounded rows can add up to more than the height: 24 rows of 10 in 238 pixels would end
		// at 240, so the last one is cut at 238.
		const double bottom = std::min ((double) h, top + nh);
		_note_lines->add_rect (note, Rect (0, top, COORD_MAX, bottom), c);
	}
	_note_lines->end_add ();
}

void
MidiViewBackground::color_handler ()
{
	setup_note_lines ();
}

// Applying the present range again lets the widening loop react to a smaller maximum. A larger
// maximum changes nothing, as that loop never narrows.
void
MidiViewBackground::parameter_changed (std::string const& key)
{
	if (key == "max-note-height") {
		apply_note_range (_lowest_visible_note, _highest_visible_note, true);
	}
}

// The rows are redrawn first because apply_note_range returns early when the range is unchanged,
// although a new height has changed every row's size. The second call widens the range if rows are
// now too tall, or applies it for the first time.
void
MidiViewBackground::update_contents_height ()
{
	setup_note_lines ();
	apply_note_range (_lowest_visible_note, _highest_visible_note, true);
}

// Turns the adjustment's fractional values into whole notes. If the sum of value and page size is
// the same as last time, the top edge is taken from it, so it holds still while the bottom moves:
// 40.5 and 20.5 floor to 60 separately, but their sum gives 61.
void
MidiViewBackground::note_range_adjustment_changed ()
{
	const double v = _note_range_adjustment.get_value ();
	const double p = _note_range_adjustment.get_page_size ();
	const double top = v + p;
	const int lowest = (int) std::floor (v);
	int highest;
	if (top == _last_range_top) {
		highest = (int) std::floor (top);
	} else {
		highest = (int) std::floor (v) + (int) std::floor (p);
		_last_range_top = top;
	}
	if (lowest != _lowest_visible_note || highest != _highest_visible_note) {
		apply_note_range ((uint8_t) (lowest & 0xff), (uint8_t) (highest & 0xff), true);
	}
}

// The menu shows the policy as it is now and is not updated later. Items are managed by the menu,
// so deleting it frees them.
Gtk::Menu*
MidiViewBackground::build_key_enforcement_menu ()
{
	Gtk::Menu* m = new Gtk::Menu;
	m->set_name ("VelmorContextMenu");
	std::shared_ptr<VELMOR::MidiTrack> track = midi_track ();
	const int policy = track ? (int) track->key_enforcement_policy () : 0;

	struct Entry {
		const char* label;
		VELMOR::KeyEnforcementPolicy bit;
		bool radio;
	};
	static const Entry entries[] = {
		{ N_("Show notes-in-scale in MIDI backgrounds"), VELMOR::ShowScaleInBackground, false },
		{ N_("Don't show non-scale ghost notes while drawing/editing"), VELMOR::DimNonScaleNotes, false },
		{ N_("Don't allow mouse edits to create non-scale notes"), VELMOR::NoNonScaleMouseEdits, false },
		{ N_("No scale-based editing"), VELMOR::NoKeyEnforcement, true },
		{ N_("Force note edits of non-scale notes to next lower note"), VELMOR::ForceNextLower, true },
		{ N_("Force note edits of non-scale notes to next higher note"), VELMOR::ForceNextHigher, true },
		{ N_("Force note edits of non-scale notes to nearest note"), VELMOR::ForceNearest, true },
	};
	Gtk::RadioMenuItem::Group group;
	for (Entry const& e : entries) {
		Gtk::CheckMenuItem* item;
		// GTK makes the first radio item of a group active, so the no-enforcement entry needs no
		// call. Activating one of the force entries switches it off.
		if (e.radio) {
			item = Gtk::manage (new Gtk::RadioMenuItem (group, _(e.label)));
			if (e.bit != VELMOR::NoKeyEnforcement && (policy & e.bit)) {
				item->set_active (true);
			}
		} else {
			item = Gtk::manage (new Gtk::CheckMenuItem (_(e.label)));
			item->set_active ((policy & e.bit) != 0);
		}
		const VELMOR::KeyEnforcementPolicy bit = e.bit;
		// Connected after the item's own state is set, so building the menu writes no policy. A
		// later radio item may still switch off an earlier, connected one, but the toggle handler
		// ignores radio items that become inactive.
		item->signal_toggled ().connect ([this, bit, item] () { toggle_key_enforcement_policy (bit, item); });
		m->append (*item);
		item->show ();
	}
	return m;
}

// Reads the policy from the track again, so bits changed since the menu was built are kept.
void
MidiViewBackground::toggle_key_enforcement_policy (VELMOR::KeyEnforcementPolicy bit, Gtk::CheckMenuItem* item)
{
	std::shared_ptr<VELMOR::MidiTrack> track = midi_track ();
	if (!track) {
		return;
	}
	const bool radio = dynamic_cast<Gtk::RadioMenuItem*> (item) != nullptr;
	int policy = track->key_enforcement_policy ();
	// Choosing another radio item emits toggled twice, for the item going off and the one coming
	// on; only the second writes.
	if (radio) {
		if (!item->get_active ()) {
			return;
		}
		// The three force bits exclude each other, so all are cleared before the chosen one is
		// set. The check items' bits are not touched.
		policy &= ~(VELMOR::ForceNextLower | VELMOR::ForceNextHigher | VELMOR::ForceNearest);
		policy |= bit;
	} else {
		policy ^= bit;
	}
	track->set_key_enforcement_policy (VELMOR::KeyEnforcementPolicy (policy));
}

// Delivery goes through the event loop of the calling thread, so this must be called on the GUI
// thread, where the rows may be redrawn. Without a track nothing is connected.
void
MidiViewBackground::connect_property_changes ()
{
	std::shared_ptr<VELMOR::MidiTrack> track = midi_track ();
	if (!track) {
		return;
	}
	track->PropertyChanged.connect (_property_connection, ZELT::invalidator (*this),
	                                [this] (ZELT::PropertyChange const& what) { property_change (what); },
	                                ZELT::EventLoop::get_event_loop_for_thread ());
}

void
MidiViewBackground::disconnect_property_changes ()
{
	_property_connection.disconnect ();
}

// Redraws the rows only; the note range does not depend on the key or the policy.
void
MidiViewBackground::property_change (ZELT::PropertyChange const& what)
{
	if (what.contains (VELMOR::Properties::key_enforcement) || what.contains (VELMOR::Properties::musical_mode)) {
		setup_note_lines ();
	}
}

/*
 * Draws a piano and turns mouse and computer-key events into note signals. The parts meet in one
 * table of 128 key states: recompute_dimensions () writes the geometry, press_key () and
 * release_key () the pressed and sustained flags, and drawing and hit testing read them. Mouse and
 * computer keys both play through press_key () and release_key (), which emit NoteOn and NoteOff,
 * whereas set_note_on () and set_note_off () only change how a key looks. The geometry has to be
 * computed again whenever the shown range or the allocation changes.
 */
#include "shared_widgets/piano_keyboard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <gdk/gdk.h>
#include <gdk/gdkkeysyms.h>
#include <pango/pangocairo.h>

#include "zedor2ezu/keyboard.h"

namespace {

/* the keys of a grand piano: outside them keys may be drawn grey */
int const grand_piano_low = 21;
int const grand_piano_high = 108;

bool
valid_note (int n)
{
	return n >= 0 && n < 128;
}

// Counts from note 0 up to but not including n: for 21 it gives 12, seven in the first octave and
// five among 12 to 20.
int
white_notes_below (int n)
{
	int count = 0;
	for (int i = 0; i < n; ++i) {
		if (!APianoKeyboard::is_black (i)) {
			++count;
		}
	}
	return count;
}

} // namespace

APianoKeyboard::APianoKeyboard ()
{
	// A drawing area does not receive pointer and key events unless it asks for them.
	add_events (Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK
	            | Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK);
}

APianoKeyboard::~APianoKeyboard ()
{
	/* an expose always frees its fonts; this is for one cut short */
	if (_layout_font) {
		pango_font_description_free (_layout_font);
	}
	if (_octave_font) {
		pango_font_description_free (_octave_font);
	}
}

bool
APianoKeyboard::is_black (int note)
{
	// % keeps the sign of its left side, so -1 % 12 is -1; adding 12 and taking the remainder
	// again gives 11.
	switch (((note % 12) + 12) % 12) {
	case 1:
	case 3:
	case 6:
	case 8:
	case 10:
		return true;
	default:
		return false;
	}
}

double
APianoKeyboard::black_key_left_shift (int note)
{
	/* the part of a black key's width that lies left of the boundary
	 * between its two white neighbours */
	switch (((note % 12) + 12) % 12) {
	// On a black key 12 pixels wide, 8 lie left of the boundary and 4 right of it.
	case 1:
		return 2.0 / 3.0;
	case 3:
		return 1.0 / 3.0;
	case 6:
		return 2.0 / 3.0;
	case 8:
		return 0.5;
	case 10:
		return 1.0 / 3.0;
	default:
		return 0.0;
	}
}

bool
APianoKeyboard::note_sounding (int note) const
{
	return valid_note (note) && (_notes[note].pressed || _notes[note].sustained);
}

bool
APianoKeyboard::note_pressed (int note) const
{
	return valid_note (note) && _notes[note].pressed;
}

// Mirrors the order of tests in draw_note (), where the sounding colour wins over the grey.
bool
APianoKeyboard::note_greyed (int note) const
{
	return valid_note (note) && !note_sounding (note) && _grand_piano_highlight
	       && (note < grand_piano_low || note > grand_piano_high);
}

Gdk::Rectangle
APianoKeyboard::key_rect (int note) const
{
	if (!valid_note (note)) {
		return Gdk::Rectangle (0, 0, 0, 0);
	}
	PianoKeyState const& k = _notes[note];
	return Gdk::Rectangle (k.x, 0, k.width, k.height);
}

/* ---- settings */

void
APianoKeyboard::set_grand_piano_highlight (bool yn)
{
	_grand_piano_highlight = yn;
	queue_draw ();
}

void
APianoKeyboard::set_annotate_layout (bool yn)
{
	_layout_labels = yn;
	queue_draw ();
}

void
APianoKeyboard::set_annotate_octave (bool yn)
{
	_octave_labels = yn;
	queue_draw ();
}

void
APianoKeyboard::set_monophonic (bool yn)
{
	_monophonic = yn;
}

void
APianoKeyboard::set_velocities (int min_vel, int max_vel, int key_vel)
{
	// The limits are taken as a pair or not at all, so a bad pair keeps the earlier ones; the key
	// velocity is judged on its own.
	if (min_vel >= 1 && min_vel <= max_vel && max_vel <= 127) {
		_min_velocity = min_vel;
		_max_velocity = max_vel;
	}
	if (key_vel >= 1 && key_vel <= 127) {
		_key_velocity = key_vel;
	}
}

void
APianoKeyboard::set_octave (int o)
{
	// The shown range hangs on the key octave, so it is laid out again after the clamp.
	_octave = std::max (-1, std::min (7, o));
	set_octave_range (_octave_range);
}

void
APianoKeyboard::set_octave_range (int r)
{
	r = std::max (2, std::min (11, r));
	_octave_range = r;

	/* the shown range sits around the key octave, starting on the A below
	 * a C when six or more octaves are shown (as a grand piano does) */
	int offset;
	switch (r) {
	case 2:
	case 3:
		offset = 12;
		break;
	case 4:
	case 5:
		offset = 0;
		break;
	case 6:
		offset = -12;
		break;
	case 7:
	case 8:
		offset = -24;
		break;
	case 9:
	case 10:
		offset = -36;
		break;
	default:
		offset = -48;
		break;
	}

	// Octave 4 with 7 octaves: offset -24 gives base 24, so the range starts at 21 with 3 extra
	// keys and ends at 21 + 84 + 3 = 108, the grand piano's keys.
	int const base = 12 * _octave + offset;
	int extra = 0;
	// Too low for the three extra keys below the C, so the range starts at note 0.
	if (base < 3) {
		_min_note = 0;
	} else if (r >= 6) {
		_min_note = base - 3;
		extra = 3;
	} else {
		_min_note = base;
	}

	int const top = _min_note + 12 * r + extra;
	if (top < 127) {
		_max_note = top;
	} else {
		_max_note = 127;
		// The top is pinned at 127 and the bottom moves to keep the span: octave 7 with 5 octaves
		// would reach 84 + 60 = 144, so 67 to 127 is shown. With 11 octaves 127 - 132 is negative
		// and becomes 0.
		_min_note = std::max (0, 127 - 12 * r);
	}

	recompute_dimensions ();
	queue_draw ();
}

void
APianoKeyboard::set_keyboard_layout (PianoKeyBindings::Layout l)
{
	_bindings.set_layout (l);
	queue_draw ();
}

void
APianoKeyboard::set_note_on (int note)
{
	if (!valid_note (note) || _notes[note].pressed) {
		return;
	}
	_notes[note].pressed = true;
	queue_note_draw (note);
}

void
APianoKeyboard::set_note_off (int note)
{
	if (!valid_note (note) || !(_notes[note].pressed || _notes[note].sustained)) {
		return;
	}
	_notes[note].pressed = false;
	// With this mark gone too, a later stop_sustained_notes () passes the key by and emits no
	// NoteOff for it.
	_notes[note].sustained = false;
	queue_note_draw (note);
}

/* ---- playing */

void
APianoKeyboard::press_key (int note, int velocity)
{
	if (!valid_note (note) || _notes[note].pressed) {
		return;
	}

	// A key struck while the sustain is held is marked at once, so stop_unsustained_notes ()
	// leaves it alone.
	_notes[note].sustained = _sustain_pressed;

	if (_monophonic && _last_key != note) {
		PianoKeyState& last = _notes[_last_key];
		// The last key may have ended long ago; without this test it would get a second NoteOff.
		bool const was_sounding = last.pressed || last.sustained;
		last.pressed = false;
		last.sustained = false;
		if (was_sounding) {
			NoteOff (_last_key);
		}
		queue_note_draw (_last_key);
	}

	// State first, then the signal: a NoteOn handler that asks note_pressed () already gets true.
	_last_key = note;
	_notes[note].pressed = true;
	NoteOn (note, velocity);
	queue_note_draw (note);
}

void
APianoKeyboard::release_key (int note)
{
	// Also catches a key that monophonic play has already ended: its flag is clear, so the late
	// release emits nothing.
	if (!valid_note (note) || !_notes[note].pressed) {
		return;
	}

	if (_sustain_pressed) {
		/* keeps sounding (and its colour) until the sustain ends */
		_notes[note].pressed = false;
		_notes[note].sustained = true;
		return;
	}

	_notes[note].pressed = false;
	if (!_notes[note].sustained) {
		NoteOff (note);
		queue_note_draw (note);
	}
}

void
APianoKeyboard::stop_unsustained_notes ()
{
	for (int n = 0; n < 128; ++n) {
		if (_notes[n].pressed && !_notes[n].sustained) {
			_notes[n].pressed = false;
			NoteOff (n);
			queue_note_draw (n);
		}
	}
}

void
APianoKeyboard::stop_sustained_notes ()
{
	for (int n = 0; n < 128; ++n) {
		if (_notes[n].sustained) {
			_notes[n].sustained = false;
			// A key still held down only loses its sustained mark; its NoteOff comes from
			// release_key ().
			if (!_notes[n].pressed) {
				NoteOff (n);
				queue_note_draw (n);
			}
		}
	}
}

void
APianoKeyboard::sustain_press ()
{
	// Auto-repeat of the sustain key ends here, so SustainChanged goes out once per hold.
	if (_sustain_pressed) {
		return;
	}
	_sustain_pressed = true;
	SustainChanged (true);
}

void
APianoKeyboard::sustain_release ()
{
	stop_sustained_notes ();
	if (_sustain_pressed) {
		_sustain_pressed = false;
		SustainChanged (false);
	}
}

void
APianoKeyboard::reset ()
{
	// Has to come first: stop_unsustained_notes () skips keys marked as sustained, so one both
	// held and sustained would go on sounding.
	sustain_release ();
	stop_unsustained_notes ();
}

/* ---- geometry */

void
APianoKeyboard::recompute_dimensions ()
{
	int const width = get_allocation ().get_width ();
	int const height = get_allocation ().get_height ();

	int white_count = 0;
	for (int n = _min_note; n <= _max_note; ++n) {
		if (!is_black (n)) {
			++white_count;
		}
	}
	int const below = white_notes_below (_min_note);

	// Whole pixels only, with the remainder split between the two sides: 730 pixels for 52 white
	// keys give 14 each, black keys of 11 and a pad of 1.
	int const ww = white_count > 0 ? width / white_count : 0;
	int const bw = int (ww * 0.8);
	int const pad = (width - ww * white_count) / 2;

	int whites = 0; /* white notes below n */
	for (int n = 0; n < 128; ++n) {
		PianoKeyState& k = _notes[n];
		// Counted from the first shown white key, so it is negative for notes below the range;
		// their geometry is filled in too but not drawn or hit. With the sizes above and a range
		// from 21, note 22 has idx 1 and x = int (1 + 14 - 3.67) = 11.
		int const idx = whites - below;
		if (is_black (n)) {
			/* idx is the white key to its right; the edge is truncated
			 * as a whole (toward zero), not the shift alone */
			k.x = int (pad + idx * ww - black_key_left_shift (n) * bw);
			k.width = bw;
			k.height = (2 * height) / 3;
			k.white = false;
		} else {
			k.x = pad + idx * ww;
			k.width = ww;
			k.height = height;
			k.white = true;
			++whites;
		}
	}
}

int
APianoKeyboard::get_note_for_xy (int x, int y) const
{
	int const height = get_allocation ().get_height ();

	/* only shown keys: those outside the range lie at or beyond the unpainted
	 * pad columns, and a click there must not play what nobody sees */
	auto hit = [&] (bool black) {
		for (int n = _min_note; n <= _max_note; ++n) {
			PianoKeyState const& k = _notes[n];
			// Both edges count, so a column shared by two neighbours goes to the lower note, which
			// the loop meets first.
			if (is_black (n) == black && x >= k.x && x <= k.x + k.width) {
				return n;
			}
		}
		return -1;
	};

	// Black keys lie over the white ones and cover the upper two thirds, so they are tried first
	// there; a miss falls through to the white keys.
	if (y <= (2 * height) / 3) {
		int const n = hit (true);
		if (n >= 0) {
			return n;
		}
	}
	return hit (false);
}

int
APianoKeyboard::get_velocity_for_note_at_y (int note, int y) const
{
	if (note < 0) {
		return 0;
	}
	int v = _min_velocity;
	int const h = valid_note (note) ? _notes[note].height : 0;
	if (h > 0) {
		// Lower on the key is louder: limits 1 and 127 on a height of 70 give 1 + 126 * 35 / 70 =
		// 64 at y 35. Multiplying before dividing matters, since y / h alone would be 0 nearly
		// everywhere.
		v += (_max_velocity - _min_velocity) * y / h;
	}
	// A drag can carry y above or below the widget, which takes the sum past the limits.
	return std::max (1, std::min (127, v));
}

/* ---- drawing */

void
APianoKeyboard::on_size_request (Gtk::Requisition* req)
{
	req->width = 730;
	req->height = 70 + (_layout_labels ? 16 : 0) + (_octave_labels ? 24 : 0);
}

void
APianoKeyboard::on_size_allocate (Gtk::Allocation& a)
{
	Gtk::DrawingArea::on_size_allocate (a);
	recompute_dimensions ();
}

void
APianoKeyboard::queue_note_draw (int note)
{
	if (!valid_note (note)) {
		return;
	}
	PianoKeyState const& k = _notes[note];
	// Keys can have no size before the first real allocation.
	if (k.width > 0 && k.height > 0) {
		queue_draw_area (k.x, 0, k.width, k.height);
	}
}

bool
APianoKeyboard::on_expose_event (GdkEventExpose* ev)
{
	Glib::RefPtr<Gdk::Window> win = get_window ();
	if (!win) {
		return true;
	}

	cairo_t* cr = gdk_cairo_create (win->gobj ());
	cairo_rectangle (cr, ev->area.x, ev->area.y, ev->area.width, ev->area.height);
	// draw_note () goes on to neighbouring keys that may reach beyond the exposed area; the clip
	// keeps them from painting there.
	cairo_clip (cr);

	char font[64];
	// Keys of one colour share one size, so note 1 stands for the black keys and note 0 for the
	// white ones. The fonts are made anew on each expose because their size follows the keys.
	int const layout_px = std::max (8, std::min (20, _notes[1].width / 2 + 3));
	snprintf (font, sizeof (font), "VelmorMono %dpx", layout_px);
	_layout_font = pango_font_description_from_string (font);
	int const octave_px = std::max (8, std::min (20, std::min (_notes[0].width * 11 / 15, _notes[0].height / 7)));
	snprintf (font, sizeof (font), "VelmorMono %dpx", octave_px);
	_octave_font = pango_font_description_from_string (font);

	for (int n = 0; n < 128; ++n) {
		PianoKeyState const& k = _notes[n];
		GdkRectangle r = { k.x, 0, k.width, k.height };
		if (k.width <= 0 || k.height <= 0) {
			continue;
		}
		if (gdk_region_rect_in (ev->region, &r) != GDK_OVERLAP_RECTANGLE_OUT) {
			draw_note (cr, n);
		}
	}

	pango_font_description_free (_layout_font);
	_layout_font = nullptr;
	pango_font_description_free (_octave_font);
	_octave_font = nullptr;
	cairo_destroy (cr);
	return true;
}

void
APianoKeyboard::draw_note (cairo_t* cr, int note)
{
	/* a key, then the black keys that lie over it, so that repainting one
	 * key never needs the whole keyboard */
	for (;;) {
		// Also ends the walk to a neighbour that lies outside the shown range.
		if (note < _min_note || note > _max_note) {
			return;
		}

		PianoKeyState const& k = _notes[note];
		bool const sounding = k.pressed || k.sustained;
		if (sounding) {
			if (k.white) {
				cairo_set_source_rgb (cr, 0.7, 0.5, 0.5);
			} else {
				cairo_set_source_rgb (cr, 0.6, 0.4, 0.4);
			}
		} else if (_grand_piano_highlight && (note < grand_piano_low || note > grand_piano_high)) {
			if (k.white) {
				cairo_set_source_rgb (cr, 0.7, 0.7, 0.7);
			} else {
				cairo_set_source_rgb (cr, 0.3, 0.3, 0.3);
			}
		} else if (k.white) {
			cairo_set_source_rgb (cr, 1, 1, 1);
		} else {
			cairo_set_source_rgb (cr, 0, 0, 0);
		}
		cairo_rectangle (cr, k.x, 0, k.width, k.height);
		cairo_fill_preserve (cr);
		cairo_set_source_rgb (cr, 0, 0, 0);
		cairo_set_line_width (cr, 1);
		cairo_stroke (cr);

		if (_octave_labels && note % 12 == 0) {
			annotate_note (cr, note);
		}
		if (_layout_labels) {
			annotate_layout (cr, note);
		}

		// For note 62 this paints 63, and the loop then goes back to 61; it stops there, as no
		// black key has a black neighbour.
		if (note + 1 < 128 && is_black (note + 1)) {
			draw_note (cr, note + 1);
		}
		if (note >= 1 && is_black (note - 1)) {
			--note;
			continue;
		}
		return;
	}
}

void
APianoKeyboard::annotate_note (cairo_t* cr, int note)
{
	PianoKeyState const& k = _notes[note];
	char text[16];
	// Note 60 is labelled C4 (60 / 12 - 1) and note 0 C-1.
	snprintf (text, sizeof (text), "C%d", note / 12 - 1);

	PangoLayout* pl = pango_cairo_create_layout (cr);
	pango_layout_set_font_description (pl, _octave_font);
	pango_layout_set_text (pl, text, -1);
	pango_layout_set_alignment (pl, PANGO_ALIGN_LEFT);
	int tw, th;
	pango_layout_get_pixel_size (pl, &tw, &th);

	/* read upwards along the key */
	if (th < k.width && tw < 0.3 * k.height) {
		// The turned text lies with its height across the key, hence the centring by th. Save and
		// restore keep the rotation away from the keys drawn next.
		cairo_save (cr);
		cairo_move_to (cr, k.x + (k.width - th) / 2, k.height - 3);
		cairo_rotate (cr, -M_PI / 2.0);
		cairo_set_source_rgba (cr, 0, 0, 0, 1);
		pango_cairo_show_layout (cr, pl);
		cairo_restore (cr);
	}
	g_object_unref (pl);
}

void
APianoKeyboard::annotate_layout (cairo_t* cr, int note)
{
	// The reverse of the sum in on_key_press_event (): at octave 4 note 60 gives 12, which is "z"
	// in the QWERTY layout. The range test keeps out the rest, sustain and silent keys.
	int const value = note - 12 * _octave;
	if (value < 0 || value > 127) {
		return;
	}
	char const* key = _bindings.note_binding (value);
	if (!key) {
		return;
	}

	guint const keyval = gdk_keyval_to_upper (gdk_keyval_from_name (key));
	gunichar const uc = gdk_keyval_to_unicode (keyval);
	if (uc == 0) {
		return;
	}
	/* UTF-8 whatever the C library's locale would make of "%lc" */
	char text[16] = { 0 };
	g_unichar_to_utf8 (uc, text);

	PianoKeyState const& k = _notes[note];
	PangoLayout* pl = pango_cairo_create_layout (cr);
	pango_layout_set_font_description (pl, _layout_font);
	pango_layout_set_text (pl, text, -1);
	pango_layout_set_alignment (pl, PANGO_ALIGN_LEFT);
	int tw, th;
	pango_layout_get_pixel_size (pl, &tw, &th);

	if (tw < k.width) {
		if (k.white) {
			cairo_set_source_rgba (cr, 0, 0, 0.5, 1);
			// Just below the end of the black keys: at 46 + 3 = 49 for a height of 70.
			cairo_move_to (cr, k.x + (k.width - tw) / 2, (2 * k.height) / 3 + 3);
		} else {
			cairo_set_source_rgba (cr, 1, 1, 0.5, 1);
			cairo_move_to (cr, k.x + (k.width - tw) / 2, k.height - th - 3);
		}
		pango_cairo_show_layout (cr, pl);
	}
	g_object_unref (pl);
}

/* ---- mouse */

bool
APianoKeyboard::on_button_press_event (GdkEventButton* ev)
{
	// GTK sends a double or triple click in addition to the plain press, so acting on it would
	// strike the key twice.
	if (ev->button != 1 || ev->type == GDK_2BUTTON_PRESS || ev->type == GDK_3BUTTON_PRESS) {
		return true;
	}

	int const x = int (ev->x);
	int const y = int (ev->y);
	int const note = get_note_for_xy (x, y);

	if (ev->type == GDK_BUTTON_PRESS) {
		if (note < 0) {
			return true;
		}
		if (_mouse_note >= 0) {
			release_key (_mouse_note);
		}
		press_key (note, get_velocity_for_note_at_y (note, y));
		_mouse_note = note;
	} else if (ev->type == GDK_BUTTON_RELEASE) {
		if (note >= 0) {
			release_key (note);
		}
		/* a release away from the last key the pointer was seen on (its
		 * motion not delivered) still ends the note the mouse holds */
		if (_mouse_note >= 0 && _mouse_note != note) {
			release_key (_mouse_note);
		}
		_mouse_note = -1;
	}
	return true;
}

bool
APianoKeyboard::on_button_release_event (GdkEventButton* ev)
{
	return on_button_press_event (ev);
}

bool
APianoKeyboard::on_motion_notify_event (GdkEventMotion* ev)
{
	if (!(ev->state & GDK_BUTTON1_MASK)) {
		return true;
	}
	int const x = int (ev->x);
	int const y = int (ev->y);
	int const note = get_note_for_xy (x, y);
	// A drag plays each key it enters, ending the held note first; over a spot without a key the
	// held note goes on.
	if (note >= 0 && note != _mouse_note) {
		if (_mouse_note >= 0) {
			release_key (_mouse_note);
		}
		press_key (note, get_velocity_for_note_at_y (note, y));
		_mouse_note = note;
	}
	return true;
}

/* ---- computer keys */

bool
APianoKeyboard::handle_fixed_keys (GdkEventKey* ev)
{
	bool const press = ev->type == GDK_KEY_PRESS;

	switch (ev->keyval) {
	case GDK_Left:
		if (press) {
			SwitchOctave (false);
			return true;
		}
		return false;
	case GDK_Right:
		if (press) {
			SwitchOctave (true);
			return true;
		}
		return false;
	case GDK_Up:
		// Bends for as long as the key is down; letting go sends 8192, as for F1 to F4.
		PitchBend (press ? 16383 : 8192, true);
		return true;
	case GDK_Down:
		PitchBend (press ? 0 : 8192, true);
		return true;
	case GDK_F1:
	case GDK_F2:
	case GDK_F3:
	case GDK_F4:
		if (press) {
			static int const jump[] = { 0, 4096, 12288, 16383 };
			// The keyvals of F1 to F4 are consecutive, so F3 has index 2 and sends 12288; F5 to F8
			// pick a velocity in the same way.
			PitchBend (jump[ev->keyval - GDK_F1], false);
			return true;
		}
		/* the jump back, then the release goes on like any other key's */
		PitchBend (8192, false);
		return false;
	case GDK_F5:
	case GDK_F6:
	case GDK_F7:
	case GDK_F8:
		if (press) {
			static int const velocity[] = { 32, 64, 96, 127 };
			SetVelocity (velocity[ev->keyval - GDK_F5]);
			return true;
		}
		return false;
	default:
		return false;
	}
}

bool
APianoKeyboard::on_key_press_event (GdkEventKey* ev)
{
	/* shortcuts pass through */
	if (Zedor2ezu::Keyboard::modifier_state_contains (ev->state, Zedor2ezu::Keyboard::PrimaryModifier)) {
		return false;
	}
	if (handle_fixed_keys (ev)) {
		return true;
	}

	char const* key = PianoKeyBindings::get_keycode (ev);
	// A null key comes back as Unbound and returns below, so key is not null where it is used as a
	// map key.
	int const value = _bindings.key_binding (key);

	if (value <= -2) {
		return true; /* a silent key */
	}
	// The rest key acts on its release, so its press is not consumed.
	if (value == PianoKeyBindings::Unbound || value == PianoKeyBindings::RestKey) {
		return false;
	}
	if (value == PianoKeyBindings::SustainKey) {
		sustain_press ();
		return true;
	}

	if (_pressed_keys.find (key) != _pressed_keys.end ()) {
		return true; /* auto-repeat */
	}
	int const note = value + 12 * _octave;
	// The note is remembered, not worked out again on release: after an octave switch from 4 to 5,
	// a key bound to 12 would give 72 and leave 60 sounding.
	_pressed_keys[key] = note;
	press_key (note, _key_velocity);
	return true;
}

bool
APianoKeyboard::on_key_release_event (GdkEventKey* ev)
{
	char const* key = PianoKeyBindings::get_keycode (ev);

	if (Zedor2ezu::Keyboard::modifier_state_contains (ev->state, Zedor2ezu::Keyboard::PrimaryModifier)) {
		/* not consumed, but a note whose key went down before the modifier
		 * must not hang */
		if (key) {
			auto i = _pressed_keys.find (key);
			if (i != _pressed_keys.end ()) {
				release_key (i->second);
				_pressed_keys.erase (i);
			}
		}
		return false;
	}
	if (handle_fixed_keys (ev)) {
		return true;
	}

	if (!key) {
		return false;
	}
	int const value = _bindings.key_binding (key);
	if (value == PianoKeyBindings::SustainKey) {
		sustain_release ();
		return true;
	}
	if (value == PianoKeyBindings::RestKey) {
		Rest ();
		return true;
	}
	if (value <= -2) {
		return true;
	}

	// Reached for unbound keys too, so a note started before a change of layout still ends.
	auto i = _pressed_keys.find (key);
	if (i != _pressed_keys.end ()) {
		release_key (i->second);
		_pressed_keys.erase (i);
		return true;
	}
	// A bound key without a held note, such as one pressed together with the modifier and released
	// after it, is still consumed.
	return value != PianoKeyBindings::Unbound;
}

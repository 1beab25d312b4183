/*
 * Draws a keyboard beside the note rows, with a column for note names and a range slider, and
 * turns pointer events into played notes, note selection and range changes. The base class holds
 * the drawing and the pointer state; a canvas item and a GTK widget supply size, redraw, grabs and
 * the cursor's window. Slider drags go to the view's adjustment or, delayed to idle time, to
 * apply_note_range, and the view's VisibleRangeChanged then redraws the keys. A press marks a key
 * as sounding until release, leaving or dragging to another key ends it.
 */
#include <algorithm>
#include <cmath>

#include <glibmm/main.h>

#include "zedor2ezu/colors.h"
#include "zedor2ezu/keyboard.h"

#include "zelt/compose.h"

#include "widgets/misc_widgets.h"

#include "velmor/control/automation_types.h"
#include "velmor/mixer/instrument_info.h"
#include "velmor/mixer/track.h"

#include "canvas/canvas.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "editing/context/mouse_cursors.h"

#include "editing/context/editing_context.h"
#include "editing/midi/midi_view_background.h"
#include "editing/midi/piano_roll_header.h"

using Zedor2ezu::Keyboard;

namespace {

uint32_t
lighter (uint32_t c, double amount)
{
	return Zedor2ezu::HSV (c).lighter (amount).color ();
}

} // namespace

// 255 in _highlighted_note and _clicked_note means no note, as real notes end at 127. The
// adjustment is the view's own, so setting its value here moves the view's range.
PianoRollHeaderBase::PianoRollHeaderBase (MidiViewBackground& v)
	: _view (v)
	, _adj (v.note_range_adjustment ())
	, _font_descript (UIConfiguration::instance ().get_normal_font ())
	, _highlighted_note (255)
	, _clicked_note (255)
	, _dragging (false)
	, _scroomer_size (60.0)
	, _scroomer_drag (false)
	, _last_y (0)
	, _drag_value (0)
	, _scroomer_state (ScroomerNone)
	, _scroomer_button_state (ScroomerNone)
	, _name_lines (false)
	, _scroomer_hover (false)
	, _have_instrument_names (false)
	, _pending_lower (0)
	, _pending_upper (0)
	, _font_size (10)
	, _cursor_type (Gdk::X_CURSOR)
{
	_event[0] = _event[1] = _event[2] = 0;
	_active_notes.fill (false);
	_sounding_channel.fill (0);
	_range_connection = _view.VisibleRangeChanged.connect (sigc::mem_fun (*this, &PianoRollHeaderBase::note_range_changed));
	/* the names show in the note tools only: the column follows the tool */
	_mouse_mode_connection = _view.editing_context ().MouseModeChanged.connect ([this] () {
		request_resize ();
		redraw ();
	});
}

PianoRollHeaderBase::~PianoRollHeaderBase ()
{
	_range_connection.disconnect ();
	_mouse_mode_connection.disconnect ();
	_idle_connection.disconnect ();
	/* a key held as the keyboard goes would sound on for ever */
	if (std::shared_ptr<VELMOR::MidiTrack> t = _sounding_track.lock ()) {
		for (int n = 0; n < 128; ++n) {
			if (_active_notes[n]) {
				_active_notes[n] = false;
				uint8_t off[3] = { (uint8_t) (0x80 | (_sounding_channel[n] & 0x0f)), (uint8_t) n, 100 };
				t->write_user_immediate_event (3, off);
			}
		}
	}
}

// Until this is called there is no layout, and render leaves out all text.
void
PianoRollHeaderBase::alloc_layouts (Glib::RefPtr<Pango::Context> ctx)
{
	_layout = Pango::Layout::create (ctx);
}

void
PianoRollHeaderBase::note_range_changed ()
{
	redraw ();
}

// The flag tells whether the name comes from the instrument. The general note name is the fallback
// when the instrument has none, and without instrument information the name is empty.
std::pair<std::string, bool>
PianoRollHeaderBase::get_note_name (int note)
{
	VELMOR::InstrumentInfo* ii = _view.instrument_info ();
	if (!ii) {
		return std::make_pair (std::string (), false);
	}
	const std::string n = ii->get_note_name (0, 0, _view.get_preferred_midi_channel (), (uint8_t) note);
	if (!n.empty ()) {
		return std::make_pair (n, true);
	}
	return std::make_pair (VELMOR::ParameterDescriptor::midi_note_name ((uint8_t) note, true, true, false), false);
}

// Fills the cache that render reads, so drawing looks up no names. The resize comes last because
// show_scroomer, and with it the column's width, may depend on _have_instrument_names.
void
PianoRollHeaderBase::instrument_info_change ()
{
	_have_instrument_names = false;
	for (int n = 0; n < 128; ++n) {
		_note_names[n] = get_note_name (n);
		if (_note_names[n].second) {
			_have_instrument_names = true;
		}
	}
	request_resize ();
}

// Decides whether names are shown and, through the size requests, how wide their column is. The
// slider itself is drawn in either case.
bool
PianoRollHeaderBase::show_scroomer () const
{
	const Editing::NoteNameDisplay d = UIConfiguration::instance ().get_note_name_display ();
	if (d == Editing::Never) {
		return false;
	}
	const Editing::MouseMode mm = _view.editing_context ().current_mouse_mode ();
	if (mm != Editing::MouseDraw && mm != Editing::MouseContent) {
		return false;
	}
	if (d == Editing::WithMIDNAM) {
		return _have_instrument_names;
	}
	return true;
}

// Draws from the view's own row positions rather than computing them again, so the keys meet the
// rows exactly. Text, slider and keys are drawn in that order.
void
PianoRollHeaderBase::render (VelmorCanvas::Rect const&, VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> cr)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	const double H = height ();
	const double s = ui.get_ui_scale ();
	const double nh = _view.note_height ();
	const double w = _scroomer_size;
	const double K = 20 * s;

	double fs = 0.7 * (int) nh;
	// At scale 1 a row of 20 gives a font size of 14, while a row of 8 gives 5.6, raised to 10.
	// The second no longer fits its row, so _name_lines replaces the names with strokes.
	fs = std::min (std::max (fs, 10 * s), 15 * s);
	_font_size = fs;
	_font_descript.set_absolute_size (fs * Pango::SCALE);
	if (_layout) {
		_layout->set_font_description (_font_descript);
	}
	_name_lines = nh <= fs;

	cr->set_line_width (1);
	const uint32_t white = ui.color ("piano key white");
	const uint32_t black = ui.color ("piano key black");
	const uint32_t highlight = ui.color ("piano key highlight");
	const uint32_t text = ui.color ("gtk_foreground");

	std::vector<int> numbers;
	std::vector<double> tops, heights;
	_view.get_note_positions (numbers, tops, heights);

	double x = 0, y = 0;
	draw_transform (x, y);
	if (y == 0) {
		y = -1;
	}
	cr->save ();
	cr->translate (x, y);
	// An inner save holds the clip to the name column; it is restored before the keys, which lie
	// to the right of that column, while the translation stays in force.
	cr->save ();
	cr->rectangle (0, 0, w, H);
	cr->clip ();

	if (show_scroomer () && _layout) {
		for (size_t i = 0; i < numbers.size (); ++i) {
			// One-pixel entries are the outlines the view adds at E and B; without the skip those
			// notes would get their name twice.
			if (heights[i] == 1.0) {
				continue;
			}
			_layout->set_text (_note_names[numbers[i] & 127].first);
			int tw, th;
			_layout->get_pixel_size (tw, th);
			Zedor2ezu::set_source_rgba (cr, text);
			cr->move_to (4, tops[i] + (int) (nh / 2 - th / 2));
			// The stroke is as long as the text would be, so the text is measured even when it is
			// not shown.
			if (_name_lines) {
				cr->set_line_width (0.2 * nh);
				cr->move_to (4, tops[i] + heights[i] / 2);
				cr->line_to (4 + tw, tops[i] + heights[i] / 2);
				cr->stroke ();
				cr->set_line_width (1);
			} else {
				_layout->show_in_cairo_context (cr);
			}
		}
		// The last 30 pixels fade into the background so that long names do not end abruptly at
		// the keys. Red, green and blue are taken from the upper three bytes; the gradient
		// supplies its own alpha.
		const uint32_t bg = ui.color ("gtk_background");
		Cairo::RefPtr<Cairo::LinearGradient> g = Cairo::LinearGradient::create (w - 30, 0, w, 0);
		const double r = ((bg >> 24) & 0xff) / 255.0, gr = ((bg >> 16) & 0xff) / 255.0, b = ((bg >> 8) & 0xff) / 255.0;
		g->add_color_stop_rgba (0, r, gr, b, 0);
		g->add_color_stop_rgba (1, r, gr, b, 1);
		cr->set_source (g);
		cr->rectangle (w - 30, 0, 30, H);
		cr->fill ();
	}
	render_scroomer (cr);
	cr->restore ();

	for (size_t i = 0; i < numbers.size (); ++i) {
		const int note = numbers[i];
		const int pc = note % 12;
		// Each set bit is a white key's pitch class: 0, 2, 4, 5, 7, 9 and 11. The black keys are
		// the same five that setup_note_lines colours black.
		const bool is_white = (0xAB5 >> pc) & 1;
		Zedor2ezu::set_source_rgba (cr, note == _highlighted_note ? highlight : (is_white ? white : black));
		cr->rectangle (w, tops[i], K, heights[i]);
		cr->fill ();
		// Separates the white keys E and F, and B and C. The height test drops the outline entries
		// and rows too thin for a line; the half pixel puts the one-pixel stroke on the middle of
		// a pixel row.
		if ((pc == 4 || pc == 11) && tops[i] > 0 && heights[i] > 3) {
			Zedor2ezu::set_source_rgba (cr, black);
			cr->set_line_width (1);
			cr->move_to (w, tops[i] + 0.5);
			cr->line_to (w + K, tops[i] + 0.5);
			cr->stroke ();
		}
	}

	if (_layout) {
		for (size_t i = 0; i < numbers.size (); ++i) {
			const int note = numbers[i];
			const int pc = note % 12;
			if (heights[i] == 1.0) {
				continue;
			}
			if (!(pc == 0 || (pc == 7 && _adj.get_page_size () <= 10))) {
				continue;
			}
			// The octave is the note divided by 12, less one: 60 gives C4 and 0 gives C-1.
			_layout->set_text ((pc == 0 ? "C" : "G") + std::to_string (note / 12 - 1));
			int tw, th;
			_layout->get_pixel_size (tw, th);
			const double ty = tops[i] + heights[i] * 0.5 - th / 2;
			// A label that fits is centred on the key, which is 20 scaled pixels wide; otherwise
			// it stands right-aligned in the name column.
			if (nh > fs) {
				Zedor2ezu::set_source_rgba (cr, black);
				cr->move_to (w + 10 * s - tw / 2, ty);
			} else {
				Zedor2ezu::set_source_rgba (cr, text);
				cr->move_to (w - tw - 4, ty);
			}
			_layout->show_in_cairo_context (cr);
		}
	}
	cr->restore ();
}

// Maps 0..127 over the full height with high notes at the top. Value 36 and page size 60 in 254
// pixels give a bar from 62 to 182. motion_handler uses the same formulas to find the edges, so
// the two must change together.
void
PianoRollHeaderBase::render_scroomer (Cairo::RefPtr<Cairo::Context> cr)
{
	const double v = _adj.get_value ();
	const double p = _adj.get_page_size ();
	const double H = height ();
	const double top = std::max (1.0, (1 - (v + p) / 127) * H);
	const double bottom = (1 - v / 127) * H;
	const double w = _scroomer_size;
	uint32_t c = UIConfiguration::instance ().color_mod ("scroomer", "scroomer alpha");
	if (_scroomer_hover) {
		c = lighter (c, 0.25);
	}
	Zedor2ezu::set_source_rgba (cr, c);
	cr->rectangle (1, top, w - 2, bottom - top);
	cr->fill ();
	// The handles stay visible during a drag even if the pointer leaves and the hover flag is
	// cleared.
	if (_scroomer_hover || _scroomer_drag) {
		Zedor2ezu::set_source_rgba (cr, lighter (c, 0.9));
		cr->set_line_width (4);
		cr->move_to (1, top + 2);
		cr->line_to (w - 1, top + 2);
		cr->stroke ();
		cr->move_to (w - 1, bottom - 2);
		cr->line_to (1, bottom - 2);
		cr->stroke ();
		cr->set_line_width (1);
	}
}

uint8_t
PianoRollHeaderBase::note_at (double y) const
{
	return _view.y_to_note ((int) y);
}

// Expects coordinates relative to the keyboard. The widget calls the single handlers directly
// instead.
bool
PianoRollHeaderBase::event_handler (GdkEvent* ev)
{
	switch (ev->type) {
	case GDK_MOTION_NOTIFY:
		return motion_handler (&ev->motion);
	case GDK_BUTTON_PRESS:
	case GDK_2BUTTON_PRESS:
	case GDK_3BUTTON_PRESS:
		return button_press_handler (&ev->button);
	case GDK_BUTTON_RELEASE:
		return button_release_handler (&ev->button);
	case GDK_ENTER_NOTIFY:
		return enter_handler (&ev->crossing);
	case GDK_LEAVE_NOTIFY:
		return leave_handler (&ev->crossing);
	case GDK_SCROLL:
		return scroll_handler (&ev->scroll);
	default:
		return false;
	}
}

// A drag in progress keeps its cursor and slider part when the pointer comes back in.
bool
PianoRollHeaderBase::enter_handler (GdkEventCrossing* ev)
{
	if (ev->x >= _scroomer_size) {
		set_note_highlight (note_at (ev->y));
	}
	if (!_scroomer_drag) {
		set_cursor (nullptr);
		_scroomer_state = ScroomerNone;
	}
	_scroomer_hover = true;
	redraw ();
	return true;
}

// A held key stops sounding when the pointer leaves. The old highlight is invalidated before it is
// forgotten, and the clicked note is invalidated only if it is a different one.
bool
PianoRollHeaderBase::leave_handler (GdkEventCrossing*)
{
	if (!_scroomer_drag) {
		set_cursor (nullptr);
	}
	if (_highlighted_note != 255) {
		invalidate_note_range (_highlighted_note, _highlighted_note);
	}
	if (_clicked_note != 255) {
		reset_clicked_note (_clicked_note, _clicked_note != _highlighted_note);
	}
	_highlighted_note = 255;
	_scroomer_hover = false;
	redraw ();
	return true;
}

bool
PianoRollHeaderBase::button_press_handler (GdkEventButton* ev)
{
	// Fixes the part of the slider that was pressed, so the drag keeps its meaning wherever the
	// pointer goes.
	_scroomer_button_state = _scroomer_state;
	if (ev->x <= _scroomer_size) {
		if (ev->button == 1) {
			if (ev->type == GDK_2BUTTON_PRESS) {
				// A double click shows the data range, or the full range if the data range is
				// already shown.
				_view.set_note_visibility_range_style (_view.visible_range_style () == MidiViewBackground::DataNoteRange ? MidiViewBackground::FullNoteRange
				                                                                                                        : MidiViewBackground::DataNoteRange);
			} else {
				begin_scroomer_drag (ev->y);
			}
		}
		return true;
	}
	const uint8_t note = note_at (ev->y);
	if (ev->button == 1 || ev->button == 2) {
		if (ev->type == GDK_BUTTON_PRESS && !(ev->state & Keyboard::RelevantModifierKeyMask)) {
			SetNoteSelection (note); /* EMIT SIGNAL */
		} else if (Keyboard::modifier_state_contains (ev->state, Keyboard::TertiaryModifier)) {
			ExtendNoteSelection (note); /* EMIT SIGNAL */
		} else if (Keyboard::modifier_state_contains (ev->state, Keyboard::PrimaryModifier)) {
			ToggleNoteSelection (note); /* EMIT SIGNAL */
		}
	}
	// Only the single press plays, as GTK sends a double press in addition to the two single ones.
	// The grab makes sure the release arrives even outside the keyboard; without it the note could
	// keep sounding.
	if (ev->type == GDK_BUTTON_PRESS && ev->button == 1 && note < 128) {
		grab_events ();
		_dragging = true;
		if (_active_notes[note]) {
			_active_notes[note] = false;
			_clicked_note = 255;
			send_note_off (note);
		} else {
			_active_notes[note] = true;
			_clicked_note = note;
			send_note_on (note);
		}
		invalidate_note_range (note, note);
	}
	return true;
}

// Outside a slider drag this finds the slider part under the pointer, moves the highlight and
// plays across the keys. During a slider drag the keys are left alone.
bool
PianoRollHeaderBase::motion_handler (GdkEventMotion* ev)
{
	const double x = ev->x;
	const double y = ev->y;
	const double H = height ();
	const double v = _adj.get_value ();
	const double p = _adj.get_page_size ();

	if (!_scroomer_drag && x < _scroomer_size) {
		const double top = std::max (1.0, (1 - (v + p) / 127) * H);
		const double bottom = (1 - v / 127) * H;
		const double m = 5 * UIConfiguration::instance ().get_ui_scale ();
		ScroomerState st;
		// Each edge can be caught within 5 scaled pixels on either side. The top is tested first,
		// so it wins when the two zones overlap.
		if (top - m < y && y < top + m) {
			st = ScroomerTop;
		} else if (bottom - m < y && y < bottom + m) {
			st = ScroomerBottom;
		} else {
			st = ScroomerMove;
		}
		if (st != _scroomer_state) {
			_scroomer_state = st;
			/* the editors' shared cursors (fetched each time: a change of the
			 * cursor set replaces them) */
			MouseCursors& mc = MouseCursors::shared ();
			set_cursor (st == ScroomerTop ? mc.resize_top : (st == ScroomerBottom ? mc.resize_bottom : mc.grabber));
		}
	}

	if (_scroomer_drag) {
		const double r = 127.0 / H;
		// The note at the pointer's height, as a fraction: in 254 pixels, y 62 gives 127 - 31 =
		// 96. The top edge rounds it up and the bottom edge rounds it down, so the note under the
		// pointer stays included.
		const double n = 127 - r * y;
		switch (_scroomer_button_state) {
		case ScroomerTop:
			_pending_lower = std::max (0.0, v);
			_pending_upper = std::min (127.0, std::ceil (n));
			schedule_idle ();
			break;
		case ScroomerBottom:
			_pending_lower = std::max (0.0, std::floor (n));
			_pending_upper = std::min (127.0, v + p);
			schedule_idle ();
			break;
		case ScroomerMove:
			// Added up here because applying a range resets the adjustment to whole notes. Half a
			// note down from 36 shows 35 and sets the adjustment to 35, while _drag_value keeps
			// 35.5, so slow drags lose nothing.
			_drag_value += r * (_last_y - y);
			if (_drag_value + p > 127) {
				_drag_value = 127 - p;
			}
			_drag_value = std::max (0.0, _drag_value);
			_adj.set_value (std::min (_drag_value, 127 - p));
			break;
		case ScroomerNone:
			break;
		}
		redraw ();
	} else {
		const uint8_t note = note_at (y);
		if (x < _scroomer_size) {
			if (_highlighted_note != 255) {
				invalidate_note_range (_highlighted_note, _highlighted_note);
				_highlighted_note = 255;
			}
		} else {
			set_note_highlight (note);
		}
		// Dragging to another key ends the old note before starting the new one. Only y counts, so
		// this goes on over the name column too.
		if (_dragging && _clicked_note != 255 && _clicked_note != note) {
			_active_notes[_clicked_note] = false;
			send_note_off (_clicked_note);
			_clicked_note = note;
			if (!_active_notes[note]) {
				_active_notes[note] = true;
				send_note_on (note);
			}
		}
		if (x >= _scroomer_size) {
			set_cursor (nullptr);
			_scroomer_state = ScroomerNone;
		}
	}
	// Stored on every motion, as the next move step is measured from here.
	_last_y = y;
	return true;
}

// Many motions can come before the loop is idle; they only overwrite the pending edges, and a
// single call applies the latest.
void
PianoRollHeaderBase::schedule_idle ()
{
	if (!_idle_connection.connected ()) {
		_idle_connection = Glib::signal_idle ().connect (sigc::mem_fun (*this, &PianoRollHeaderBase::idle_apply_range), 200);
	}
}

// Drops ranges that apply_note_range would have to widen, since that could also move the edge that
// is not being dragged: 60..65 would turn into 56..67.
bool
PianoRollHeaderBase::idle_apply_range ()
{
	UIConfiguration& ui (UIConfiguration::instance ());
	const double span = _pending_upper - _pending_lower;
	if (span >= 11 && _view.contents_height () / span <= ui.get_max_note_height () * ui.get_ui_scale ()) {
		_view.apply_note_range ((uint8_t) _pending_lower, (uint8_t) _pending_upper, true);
	}
	// Clears the connection so that schedule_idle can start a new call; returning false ends this
	// one.
	_idle_connection.disconnect ();
	return false;
}

// Ends either kind of drag, whichever was running. If leaving already silenced the key,
// _clicked_note is 255 and only the grab is released.
bool
PianoRollHeaderBase::button_release_handler (GdkEventButton*)
{
	end_scroomer_drag ();
	if (_dragging) {
		release_events ();
		if (_clicked_note != 255) {
			const uint8_t n = _clicked_note;
			_active_notes[n] = false;
			_clicked_note = 255;
			send_note_off (n);
			invalidate_note_range (n, n);
		}
		_dragging = false;
	}
	return true;
}

// The view takes up and down, and its range signal redraws the keys. Other directions fall through
// to a refresh and are still reported as handled.
bool
PianoRollHeaderBase::scroll_handler (GdkEventScroll* ev)
{
	if (_view.scroll (ev)) {
		return true;
	}
	if (ev->x >= _scroomer_size) {
		set_note_highlight (note_at (event_y_to_y (ev->y)));
	}
	_adj.value_changed ();
	redraw ();
	return true;
}

// Passing 255 removes the highlight. The area between the old and the new note is invalidated as a
// whole, which covers the old key even when the pointer skipped several.
void
PianoRollHeaderBase::set_note_highlight (uint8_t note)
{
	if (note == _highlighted_note) {
		return;
	}
	if (_highlighted_note != 255) {
		const int a = std::min<int> (_highlighted_note, note == 255 ? _highlighted_note : note);
		const int b = std::max<int> (_highlighted_note, note == 255 ? _highlighted_note : note);
		invalidate_note_range (a, b);
	}
	_highlighted_note = note;
	if (note != 255) {
		invalidate_note_range (note, note);
	}
}

// The notes are limited to the visible range first. Higher notes have the smaller y, so the top
// comes from the highest one. The extra pixels cover row tops cut to whole pixels and the border
// lines.
void
PianoRollHeaderBase::invalidate_note_range (int lowest, int highest)
{
	lowest = std::max (lowest, (int) _view.lowest_visible_note ());
	highest = std::min (highest, (int) _view.highest_visible_note ());
	const double y0 = _view.note_to_y ((uint8_t) highest) - 1;
	const double y1 = _view.note_to_y ((uint8_t) lowest) + _view.note_height () + 2;
	redraw (0, y0, width (), y1 - y0);
}

// A null cursor brings back the one inherited from the parent window. A window may not exist yet,
// and then nothing happens.
void
PianoRollHeaderBase::set_cursor (Gdk::Cursor* c)
{
	Glib::RefPtr<Gdk::Window> win = cursor_window ();
	if (!win) {
		return;
	}
	if (c) {
		win->set_cursor (*c);
	} else {
		win->set_cursor ();
	}
	win->get_display ()->flush ();
}

// Sends a MIDI note-on, 0x90 with the channel in the low four bits, so channel 2 gives 0x92. Track
// and channel are remembered for the destructor, which can no longer ask for them.
void
PianoRollHeaderBase::send_note_on (uint8_t note)
{
	std::shared_ptr<VELMOR::MidiTrack> t = midi_track ();
	if (!t) {
		return;
	}
	_event[0] = 0x90 | (_view.get_preferred_midi_channel () & 0x0f);
	_event[1] = note;
	_event[2] = 100;
	_sounding_track = t;
	_sounding_channel[note & 127] = _event[0] & 0x0f;
	t->write_user_immediate_event (3, _event);
}

void
PianoRollHeaderBase::send_note_off (uint8_t note)
{
	std::shared_ptr<VELMOR::MidiTrack> t = midi_track ();
	if (!t) {
		return;
	}
	_event[0] = 0x80 | (_view.get_preferred_midi_channel () & 0x0f);
	_event[1] = note;
	_event[2] = 100;
	t->write_user_immediate_event (3, _event);
}

// The key's marks are cleared before the note-off is sent; the caller passes false for the redraw
// if it has already covered this note.
void
PianoRollHeaderBase::reset_clicked_note (uint8_t note, bool invalidate)
{
	_active_notes[note & 127] = false;
	_clicked_note = 255;
	send_note_off (note);
	if (invalidate) {
		invalidate_note_range (note, note);
	}
}

// Records where the pointer and the range start; the move steps are added to these.
void
PianoRollHeaderBase::begin_scroomer_drag (double y)
{
	_scroomer_drag = true;
	_last_y = y;
	_drag_value = _adj.get_value ();
}

// A pending idle call is left in place, so the last position of a dragged edge is still applied
// after the release.
void
PianoRollHeaderBase::end_scroomer_drag ()
{
	_scroomer_drag = false;
}

/* ---- the canvas item */

namespace VelmorCanvas {

// The first resize comes last because it needs the view and the force flag to be set.
PianoRollHeader::PianoRollHeader (Item* parent, MidiViewBackground& v)
	: Rectangle (parent)
	, PianoRollHeaderBase (v)
	, _force_show_scroomer (false)
{
	Event.connect ([this] (GdkEvent* ev) { return item_event (ev); });
	if (canvas ()) {
		alloc_layouts (canvas ()->get_pango_context ());
	}
	set_fill (false);
	set_outline_color (0x000000ff);
	set_outline_what (Rectangle::What (2));
	v.SizeChanged.connect_same_thread (_size_connection, [this] () { resize (); });
	resize ();
}

PianoRollHeader::~PianoRollHeader ()
{
	_size_connection.disconnect ();
}

// Also sets the name column's width, which drawing and hit tests read, so they agree with the size
// asked for. At scale 1 the total is 140 with names and 40 without.
void
PianoRollHeader::size_request (double& w, double& h) const
{
	const float s = UIConfiguration::instance ().get_ui_scale ();
	h = _view.contents_height ();
	const_cast<PianoRollHeader*> (this)->_scroomer_size = show_scroomer () ? s * 120.f : s * 20.f;
	w = _scroomer_size + 20 * s;
}

void
PianoRollHeader::resize ()
{
	double w, h;
	size_request (w, h);
	set (Rect (0, 0, w, h));
}

void
PianoRollHeader::set_force_show_scroomer (bool yn)
{
	if (yn == _force_show_scroomer) {
		return;
	}
	_force_show_scroomer = yn;
	resize ();
}

bool
PianoRollHeader::show_scroomer () const
{
	return _force_show_scroomer || PianoRollHeaderBase::show_scroomer ();
}

// The canvas draws through a const method, while the base's render updates the font and layout.
void
PianoRollHeader::render (Rect const& area, Cairo::RefPtr<Cairo::Context> cr) const
{
	Rectangle::render (area, cr);
	const_cast<PianoRollHeader*> (this)->PianoRollHeaderBase::render (get (), area, cr);
}

bool
PianoRollHeader::item_event (GdkEvent* ev)
{
	switch (ev->type) {
	case GDK_MOTION_NOTIFY:
	case GDK_BUTTON_PRESS:
	case GDK_2BUTTON_PRESS:
	case GDK_3BUTTON_PRESS:
	case GDK_BUTTON_RELEASE:
	case GDK_SCROLL:
	case GDK_ENTER_NOTIFY:
	case GDK_LEAVE_NOTIFY: {
		// The handlers want item coordinates. Changing a copy leaves the original event with its
		// window coordinates for whoever else reads it.
		GdkEvent* copy = gdk_event_copy (ev);
		double* px = nullptr;
		double* py = nullptr;
		// The event is a union, and x and y lie in a different member for each kind. The outer
		// switch lets only button events reach the default.
		switch (copy->type) {
		case GDK_MOTION_NOTIFY:
			px = &copy->motion.x;
			py = &copy->motion.y;
			break;
		case GDK_SCROLL:
			px = &copy->scroll.x;
			py = &copy->scroll.y;
			break;
		case GDK_ENTER_NOTIFY:
		case GDK_LEAVE_NOTIFY:
			px = &copy->crossing.x;
			py = &copy->crossing.y;
			break;
		default:
			px = &copy->button.x;
			py = &copy->button.y;
			break;
		}
		/* event coordinates are the window's */
		const Duple d = window_to_item (Duple (*px, *py));
		*px = d.x;
		*py = d.y;
		const bool r = event_handler (copy);
		gdk_event_free (copy);
		return r;
	}
	default:
		return false;
	}
}

void
PianoRollHeader::redraw ()
{
	Item::redraw ();
}

// Takes item coordinates and converts the corner to the window's, as the queued area belongs to
// the canvas widget. Width and height are passed on unscaled.
void
PianoRollHeader::redraw (double x, double y, double w, double h)
{
	GtkCanvas* gc = dynamic_cast<GtkCanvas*> (canvas ());
	if (!gc) {
		return;
	}
	const Duple d = item_to_window (Duple (x, y), true);
	gc->queue_draw_area ((int) d.x, (int) d.y, (int) w, (int) h);
}

double
PianoRollHeader::height () const
{
	return get ().height ();
}

double
PianoRollHeader::width () const
{
	return get ().width ();
}

double
PianoRollHeader::event_y_to_y (double y) const
{
	return window_to_item (Duple (0, y)).y;
}

void
PianoRollHeader::draw_transform (double& x, double& y) const
{
	/* rendering draws in the window's coordinates: the keys go where the
	 * item lies, below the clip editor's rulers, in line with the note rows */
	const Duple d = item_to_window (Duple (x, y), true);
	x = d.x;
	y = d.y;
}

void
PianoRollHeader::request_resize ()
{
	resize ();
	queue_resize ();
}

void
PianoRollHeader::grab_events ()
{
	grab ();
}

void
PianoRollHeader::release_events ()
{
	ungrab ();
}

// An item has no window of its own, so the cursor is set on the whole canvas and must be reset
// when the pointer leaves the keyboard.
Glib::RefPtr<Gdk::Window>
PianoRollHeader::cursor_window ()
{
	GtkCanvas* gc = _view.editing_context ().get_canvas ();
	return gc ? gc->get_window () : Glib::RefPtr<Gdk::Window> ();
}

std::shared_ptr<VELMOR::MidiTrack>
PianoRollHeader::midi_track ()
{
	return _view.midi_track ();
}

} // namespace VelmorCanvas

/* ---- the widget */

PianoRollHeaderWidget::PianoRollHeaderWidget (MidiViewBackground& v)
	: PianoRollHeaderBase (v)
{
	// A GTK widget receives only the event kinds it asks for; without these masks the handlers
	// below would not run.
	add_events (Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::SCROLL_MASK | Gdk::ENTER_NOTIFY_MASK
	            | Gdk::LEAVE_NOTIFY_MASK);
	alloc_layouts (get_pango_context ());
	/* the lane's note range spans every note */
	_adj.set_lower (0);
	_adj.set_upper (127);
	_scroomer_size = 20 * UIConfiguration::instance ().get_ui_scale ();
	VelmorWidgets::set_tooltip (*this, ZELT::string_compose (_("Left-button to play a note, left-button-drag to play a series of notes\n"
	                                                           "%1-left-button to select or extend selection to all notes with this pitch\n"),
	                                                         Zedor2ezu::Keyboard::tertiary_modifier_name ()));
	v.SizeChanged.connect_same_thread (_size_connection, [this] () { request_resize (); });
}

// The base goes first, so the cached names are current when the track announces the change.
void
PianoRollHeaderWidget::instrument_info_change ()
{
	PianoRollHeaderBase::instrument_info_change ();
	if (std::shared_ptr<VELMOR::MidiTrack> t = midi_track ()) {
		t->gui_changed ("visible_tracks", nullptr);
	}
}

void
PianoRollHeaderWidget::redraw ()
{
	queue_draw ();
}

void
PianoRollHeaderWidget::redraw (double x, double y, double w, double h)
{
	queue_draw_area ((int) x, (int) y, (int) w, (int) h);
}

double
PianoRollHeaderWidget::height () const
{
	return get_allocation ().get_height ();
}

double
PianoRollHeaderWidget::width () const
{
	return get_allocation ().get_width ();
}

void
PianoRollHeaderWidget::request_resize ()
{
	queue_resize ();
}

// Sends GTK events to this widget while a key is held, so the release is not lost to another
// widget. It must be paired with release_events.
void
PianoRollHeaderWidget::grab_events ()
{
	add_modal_grab ();
}

void
PianoRollHeaderWidget::release_events ()
{
	remove_modal_grab ();
}

Glib::RefPtr<Gdk::Window>
PianoRollHeaderWidget::cursor_window ()
{
	return get_window ();
}

std::shared_ptr<VELMOR::MidiTrack>
PianoRollHeaderWidget::midi_track ()
{
	return _view.midi_track ();
}

// The column's width is set here for drawing and hit tests as well. At scale 1 the request is 80
// pixels with names and 40 without.
void
PianoRollHeaderWidget::on_size_request (Gtk::Requisition* r)
{
	const double s = UIConfiguration::instance ().get_ui_scale ();
	/* beside a track's controls the name column is narrower than in a
	 * piano roll: the row's buttons keep their room */
	_scroomer_size = show_scroomer () ? 60 * s : 20 * s;
	r->width = (int) (_scroomer_size + 20 * s);
	/* the height is the row's */
}

// The clip limits drawing to the exposed area; render ignores the rectangles it is given and goes
// through all rows.
bool
PianoRollHeaderWidget::on_expose_event (GdkEventExpose* ev)
{
	Cairo::RefPtr<Cairo::Context> cr = get_window ()->create_cairo_context ();
	cr->rectangle (ev->area.x, ev->area.y, ev->area.width, ev->area.height);
	cr->clip ();
	const VelmorCanvas::Rect self (0, 0, width (), height ());
	render (self, self, cr);
	return true;
}

// Like the handlers after it, passes the event on as it is: its coordinates already belong to the
// widget's window, so no copy as in item_event is needed.
bool
PianoRollHeaderWidget::on_motion_notify_event (GdkEventMotion* ev)
{
	return motion_handler (ev);
}

bool
PianoRollHeaderWidget::on_button_press_event (GdkEventButton* ev)
{
	return button_press_handler (ev);
}

bool
PianoRollHeaderWidget::on_button_release_event (GdkEventButton* ev)
{
	return button_release_handler (ev);
}

bool
PianoRollHeaderWidget::on_scroll_event (GdkEventScroll* ev)
{
	return scroll_handler (ev);
}

bool
PianoRollHeaderWidget::on_enter_notify_event (GdkEventCrossing* ev)
{
	return enter_handler (ev);
}

bool
PianoRollHeaderWidget::on_leave_notify_event (GdkEventCrossing* ev)
{
	return leave_handler (ev);
}

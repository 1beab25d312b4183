/*
 * Builds the editors' mouse cursors and renews them when another icon set is chosen.
 * set_cursor_set does the main work: it frees the old cursors, reads the set's hot spots, fills
 * the members from images, drawn bitmaps and stock cursors, and last puts the new expand cursors
 * on the registered pane dividers. shared makes the process-wide object and repeats that load on
 * an "icon-set" change. The members own the cursors, while _cursor_list holds plain pointers for
 * finding one by its native cursor.
 */
#include "editing/context/mouse_cursors.h"

#include <algorithm>
#include <cstring>
#include <iostream>

#include <gdkmm/bitmap.h>
#include <gdkmm/display.h>
#include <gtkmm/paned.h>

#include "zelt/compose.h"
#include "zelt/transmitter.h"
#include "zedor2ezu/cursor_info.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "utils/utils.h"

Gdk::Cursor* MouseCursors::_invalid = nullptr;

namespace {

const int fader_w = 25;
const int fader_h = 25;
const int fader_stride = 4; /* bytes a row: 25 bits padded to 32 */

// Bitmap data has its leftmost pixel in the lowest bit of a byte. Pixel (20, 4) is byte 4 * 4 + 20
// / 8 = 18, bit 20 % 8 = 4. Nothing is range-checked, so x and y must stay within 0 to 24.
void
set_bit (char* bits, int x, int y)
{
	bits[y * fader_stride + x / 8] |= (char) (1 << (x % 8));
}

/* the control-point cursor: a fader slot with its cap and a plus sign */
void
make_fader_bits (char* image, char* mask)
{
	memset (image, 0, fader_stride * fader_h);
	memset (mask, 0, fader_stride * fader_h);
	/* the slot */
	for (int y = 1; y <= 23; ++y) {
		set_bit (image, 20, y);
		set_bit (image, 21, y);
	}
	/* the cap, an outline with a middle line */
	for (int x = 17; x <= 24; ++x) {
		set_bit (image, x, 4);
		set_bit (image, x, 14);
	}
	for (int y = 5; y <= 13; ++y) {
		// The middle line fills row 9 from x 18 to 23, so leaving the sides out here notches the
		// cap at 17 and 24.
		if (y == 9) {
			continue;
		}
		set_bit (image, 17, y);
		set_bit (image, 24, y);
	}
	for (int x = 18; x <= 23; ++x) {
		set_bit (image, x, 9);
	}
	/* the plus sign */
	for (int x = 1; x <= 5; ++x) {
		set_bit (image, x, 21);
	}
	for (int y = 19; y <= 23; ++y) {
		set_bit (image, 3, y);
	}

	/* mask: the slot, wider where the cap is not */
	for (int y = 1; y <= 23; ++y) {
		if (y >= 4 && y <= 14) {
			continue;
		}
		// A masked pixel without an image bit shows the background colour, so columns 19 and 22
		// give the black slot a white edge.
		for (int x = 19; x <= 22; ++x) {
			set_bit (mask, x, y);
		}
	}
	for (int x = 20; x <= 21; ++x) {
		set_bit (mask, x, 0);
		set_bit (mask, x, 24);
	}
	/* the cap, solid */
	for (int y = 4; y <= 14; ++y) {
		const int x0 = y == 9 ? 18 : 17;
		const int x1 = y == 9 ? 23 : 24;
		for (int x = x0; x <= x1; ++x) {
			set_bit (mask, x, y);
		}
	}
	/* a diamond round the plus sign's centre, the hot spot */
	for (int y = 18; y <= 24; ++y) {
		for (int x = 0; x <= 6; ++x) {
			// (1, 20) gives 2 + 1 = 3 and is in; (0, 20) gives 3 + 1 = 4 and is out.
			if (std::abs (x - 3) + std::abs (y - 21) <= 3) {
				set_bit (mask, x, y);
			}
		}
	}
}

} // namespace

// The first set_cursor_set begins with drop_all, which deletes through these members, so they have
// to start as null.
MouseCursors::MouseCursors ()
	: cross_hair (0), scissors (0), slip_contents (0), trim_right (0), anchored_trim_right (0), trim_left (0)
	, anchored_trim_left (0), trim_right_left_only (0), trim_left_right_only (0), fade_in (0), fade_out (0)
	, i_beam (0), grabber (0), grabber_note (0), zoom_in (0), zoom_out (0), time_fx (0), fader (0), pencil (0)
	, center_pointer (0), sizing (0), draped_box (0), up_down (0), wait (0), ruler (0), transparent (0)
	, resize_left (0), resize_top_left (0), resize_top (0), resize_top_right (0), resize_right (0)
	, resize_bottom_right (0), resize_bottom (0), resize_bottom_left (0), move (0), expand_left_right (0)
	, expand_up_down (0)
{
}

// The weak references must be given back with the function and data they were made with; otherwise
// a pane that outlives this object would call pane_gone on freed memory.
MouseCursors::~MouseCursors ()
{
	_option_connection.disconnect ();
	for (GtkPaned* p : _panes) {
		g_object_weak_unref (G_OBJECT (p), &MouseCursors::pane_gone, this);
	}
	drop_all ();
}

MouseCursors&
MouseCursors::shared ()
{
	static MouseCursors* s = nullptr;
	if (!s) {
		s = new MouseCursors;
		s->set_cursor_set (UIConfiguration::instance ().get_icon_set ());
		/* which set the editors show, for a report of a cursor drawn wrongly */
		std::cerr << "Set cursor set to " << s->cursor_set_name () << std::endl;
		// s is static, so the handler reads it without a capture; it is never deleted.
		s->_option_connection = UIConfiguration::instance ().ParameterChanged.connect ([] (std::string const& p) {
			if (p == "icon-set") {
				s->set_cursor_set (UIConfiguration::instance ().get_icon_set ());
			}
		});
	}
	return *s;
}

// Deletes through the members because the bitmap cursors, fader and transparent, are not in
// _cursor_list. A cursor member added to the class needs an entry in this table too, or each
// reload would leak its previous cursor.
void
MouseCursors::drop_all ()
{
	Gdk::Cursor** all[] = {
		&cross_hair, &scissors, &slip_contents, &trim_right, &anchored_trim_right, &trim_left, &anchored_trim_left,
		&trim_right_left_only, &trim_left_right_only, &fade_in, &fade_out, &i_beam, &grabber, &grabber_note,
		&zoom_in, &zoom_out, &time_fx, &fader, &pencil, &center_pointer, &sizing, &draped_box, &up_down, &wait,
		&ruler, &transparent, &resize_left, &resize_top_left, &resize_top, &resize_top_right, &resize_right,
		&resize_bottom_right, &resize_bottom, &resize_bottom_left, &move, &expand_left_right, &expand_up_down
	};
	for (Gdk::Cursor** c : all) {
		delete *c;
		*c = nullptr;
	}
	_cursor_list.clear ();
}

Gdk::Cursor*
MouseCursors::stock (Gdk::CursorType t)
{
	Gdk::Cursor* c = new Gdk::Cursor (t);
	_cursor_list.push_back (c);
	return c;
}

Gdk::Cursor*
MouseCursors::make_cursor (char const* name, int hotspot_x, int hotspot_y, Gdk::CursorType fallback)
{
	// The hot spot passed in counts only when the set's own file has no entry for this name.
	if (Zedor2ezu::CursorInfo* info = Zedor2ezu::CursorInfo::lookup_cursor_info (name)) {
		hotspot_x = info->x;
		hotspot_y = info->y;
	}
	Glib::RefPtr<Gdk::Pixbuf> img = VELMOR_UI_UTILS::get_icon (name, _cursor_set_name);
	Gdk::Cursor* c = nullptr;
	if (img) {
		/* a hot spot outside the image would be refused by the toolkit */
		hotspot_x = std::max (0, std::min (hotspot_x, img->get_width () - 1));
		// In an image 16 pixels high a y of 18 becomes 15, and a negative one becomes 0.
		hotspot_y = std::max (0, std::min (hotspot_y, img->get_height () - 1));
		c = new Gdk::Cursor (Gdk::Display::get_default (), img, hotspot_x, hotspot_y);
	} else {
		/* neither this set nor the default one has the image: the nearest
		 * stock cursor serves, and the editor keeps working */
		ZELT::warning << ZELT::string_compose (_("cursor image \"%1\" is missing; a standard cursor is used instead"), name) << endmsg;
		_fallbacks.push_back (name);
		c = new Gdk::Cursor (fallback);
	}
	_cursor_list.push_back (c);
	return c;
}

void
MouseCursors::set_cursor_set (std::string const& name)
{
	drop_all ();
	// The previous set's hot spots go even when the new set has no hotspots file; the new ones
	// have to be loaded before the first make_cursor below looks them up.
	Zedor2ezu::CursorInfo::drop_cursor_info ();
	_fallbacks.clear ();
	_cursor_set_name = name;

	std::string const hotspots = VELMOR_UI_UTILS::get_icon_path ("hotspots", name, false);
	if (!hotspots.empty ()) {
		Zedor2ezu::CursorInfo::load_cursor_info (hotspots);
	}

	zoom_in = make_cursor ("zoom_in_cursor", 10, 5, Gdk::PLUS);
	zoom_out = make_cursor ("zoom_out_cursor", 5, 5, Gdk::PLUS);
	scissors = make_cursor ("scissors", 5, 0, Gdk::PIRATE);
	grabber = make_cursor ("grabber", 5, 0, Gdk::HAND2);
	grabber_note = make_cursor ("grabber_note", 5, 10, Gdk::HAND2);
	trim_left = make_cursor ("trim_left_cursor", 5, 11, Gdk::LEFT_SIDE);
	anchored_trim_left = make_cursor ("anchored_trim_left_cursor", 5, 11, Gdk::LEFT_SIDE);
	trim_right = make_cursor ("trim_right_cursor", 23, 11, Gdk::RIGHT_SIDE);
	anchored_trim_right = make_cursor ("anchored_trim_right_cursor", 23, 11, Gdk::RIGHT_SIDE);
	trim_left_right_only = make_cursor ("trim_left_cursor_right_only", 5, 11, Gdk::LEFT_SIDE);
	trim_right_left_only = make_cursor ("trim_right_cursor_left_only", 23, 11, Gdk::RIGHT_SIDE);
	fade_in = make_cursor ("fade_in_cursor", 0, 0, Gdk::TOP_LEFT_CORNER);
	fade_out = make_cursor ("fade_out_cursor", 29, 0, Gdk::TOP_RIGHT_CORNER);
	resize_left = make_cursor ("resize_left_cursor", 3, 10, Gdk::LEFT_SIDE);
	resize_top_left = make_cursor ("resize_top_left_cursor", 3, 3, Gdk::TOP_LEFT_CORNER);
	resize_top = make_cursor ("resize_top_cursor", 10, 3, Gdk::TOP_SIDE);
	resize_top_right = make_cursor ("resize_top_right_cursor", 18, 3, Gdk::TOP_RIGHT_CORNER);
	resize_right = make_cursor ("resize_right_cursor", 24, 10, Gdk::RIGHT_SIDE);
	resize_bottom_right = make_cursor ("resize_bottom_right_cursor", 18, 18, Gdk::BOTTOM_RIGHT_CORNER);
	resize_bottom = make_cursor ("resize_bottom_cursor", 10, 24, Gdk::BOTTOM_SIDE);
	resize_bottom_left = make_cursor ("resize_bottom_left_cursor", 3, 18, Gdk::BOTTOM_LEFT_CORNER);
	move = make_cursor ("move_cursor", 11, 11, Gdk::FLEUR);
	expand_left_right = make_cursor ("expand_left_right_cursor", 11, 4, Gdk::SB_H_DOUBLE_ARROW);
	expand_up_down = make_cursor ("expand_up_down_cursor", 4, 11, Gdk::SB_V_DOUBLE_ARROW);
	i_beam = make_cursor ("i_beam_cursor", 4, 11, Gdk::XTERM);

	{
		char image[fader_stride * fader_h];
		char mask[fader_stride * fader_h];
		make_fader_bits (image, mask);
		Glib::RefPtr<Gdk::Bitmap> src = Gdk::Bitmap::create (image, fader_w, fader_h);
		Glib::RefPtr<Gdk::Bitmap> msk = Gdk::Bitmap::create (mask, fader_w, fader_h);
		fader = new Gdk::Cursor (src, msk, Gdk::Color ("#000000"), Gdk::Color ("#ffffff"), 3, 21);
	}
	{
		// Two rows of one byte each. The same bitmap is source and mask, and a mask with no bit
		// set draws nothing.
		char bits[] = { 0, 0 };
		Glib::RefPtr<Gdk::Bitmap> b = Gdk::Bitmap::create (bits, 2, 2);
		transparent = new Gdk::Cursor (b, b, Gdk::Color (), Gdk::Color (), 0, 0);
	}

	cross_hair = stock (Gdk::CROSSHAIR);
	slip_contents = stock (Gdk::SB_H_DOUBLE_ARROW);
	time_fx = stock (Gdk::SIZING);
	wait = stock (Gdk::WATCH);
	ruler = stock (Gdk::LEFT_PTR);
	pencil = stock (Gdk::PENCIL);
	center_pointer = stock (Gdk::CENTER_PTR);
	sizing = stock (Gdk::SIZING);
	draped_box = stock (Gdk::DRAPED_BOX);
	up_down = stock (Gdk::SB_V_DOUBLE_ARROW);

	// The divider windows still hold the previous set's cursors through their own references, so
	// they are dressed again once the expand members are filled.
	for (GtkPaned* p : _panes) {
		dress (p);
	}
}

void
MouseCursors::show (Glib::RefPtr<Gdk::Window> const& win, Gdk::Cursor* c)
{
	if (!win) {
		return;
	}
	if (c) {
		win->set_cursor (*c);
	} else {
		win->set_cursor ();
	}
}

// An unrealized pane has no divider window yet, and an insensitive one keeps what the toolkit gave
// it. The handlers connected in dress_pane_dividers try again when either state changes.
void
MouseCursors::dress (GtkPaned* p) const
{
	GdkWindow* handle = gtk_widget_get_realized (GTK_WIDGET (p)) ? gtk_paned_get_handle_window (p) : nullptr;
	Gdk::Cursor* c = GTK_IS_HPANED (p) ? expand_left_right : expand_up_down;
	if (!handle || !c || !gtk_widget_is_sensitive (GTK_WIDGET (p))) {
		return;
	}
	/* the window takes its own reference to the cursor */
	gdk_window_set_cursor (handle, c->gobj ());
}

// GObject calls this while the pane is being disposed of, which also uses up the weak reference.
// The pane pointer is only compared here, not used as a widget.
void
MouseCursors::pane_gone (gpointer self, GObject* pane)
{
	std::vector<GtkPaned*>& panes = static_cast<MouseCursors*> (self)->_panes;
	panes.erase (std::remove (panes.begin (), panes.end (), (GtkPaned*) pane), panes.end ());
}

void
MouseCursors::dress_pane_dividers (Gtk::Widget& w)
{
	for (Gtk::Widget* a = w.get_parent (); a; a = a->get_parent ()) {
		Gtk::Paned* pane = dynamic_cast<Gtk::Paned*> (a);
		GtkPaned* p = pane ? pane->gobj () : nullptr;
		// A known pane is skipped, as registering it again would add a second weak reference and
		// second handlers. The walk still goes on, since a pane further out may be new.
		if (!p || std::find (_panes.begin (), _panes.end (), p) != _panes.end ()) {
			continue;
		}
		_panes.push_back (p);
		g_object_weak_ref (G_OBJECT (p), &MouseCursors::pane_gone, this);
		/* the toolkit gives the divider its own cursor whenever it makes
		 * the divider's window or the pane's sensitivity changes */
		pane->signal_realize ().connect ([this, p] () { dress (p); }, true);
		// The true argument runs the handler after the toolkit's own, which would otherwise have
		// the last word on the cursor.
		pane->signal_state_changed ().connect ([this, p] (Gtk::StateType) { dress (p); }, true);
		dress (p);
	}
}

Gdk::Cursor*
MouseCursors::from_gdk_cursor (GdkCursor* native) const
{
	for (Gdk::Cursor* c : _cursor_list) {
		if (c && c->gobj () == native) {
			return c;
		}
	}
	return nullptr;
}

void
MouseCursors::create_invalid ()
{
	char bits[] = { 0, 0 };
	Glib::RefPtr<Gdk::Bitmap> b = Gdk::Bitmap::create (bits, 2, 2);
	_invalid = new Gdk::Cursor (b, b, Gdk::Color (), Gdk::Color (), 0, 0);
}

// Made on the first request and kept outside the set, so this pointer stays the same over reloads,
// unlike the members.
Gdk::Cursor*
MouseCursors::invalid_cursor ()
{
	if (!_invalid) {
		create_invalid ();
	}
	return _invalid;
}

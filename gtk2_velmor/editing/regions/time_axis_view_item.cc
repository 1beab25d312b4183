/*
 * Draws one item of a timeline row as a canvas group holding a frame, a name band, the name's
 * text, a selection frame and two trim handles. Positions and lengths are kept in timeline units
 * and become whole pixels by dividing samples by `samples_per_pixel` and rounding. Changes of
 * width go through `reset_width_dependent_items`, changes of height through `set_height`; both
 * pass on to `manage_name_highlight` and then `manage_name_text`, which decide whether the name
 * fits. Colours spread from `set_colors`. The name's sizes are shared by all items and come from
 * `set_constant_heights`, so it has to run before items are built if they are to match the font.
 */
#include <algorithm>
#include <cmath>

#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "canvas/container.h"
#include "canvas/rectangle.h"
#include "canvas/text.h"

#include "zedor2ezu/colors.h"

#include "zelt/transmitter.h"

#include "text/i18n.h"
#include "config/ui_config.h"

#include "editing/editor/public_editor.h"
#include "editing/rows/time_axis_view.h"
#include "editing/regions/time_axis_view_item.h"

using namespace VelmorCanvas;
using namespace Temporal;

// Starting values, replaced when `set_constant_heights` runs. They agree with a font 12 pixels
// high and bands shown: offset 12 + 1 = 13, band 12 + 2 = 14, threshold 3 * 14 = 42.
Pango::FontDescription TimeAxisViewItem::NAME_FONT;
double TimeAxisViewItem::NAME_X_OFFSET = 15.0;
int TimeAxisViewItem::NAME_HEIGHT = 12;
double TimeAxisViewItem::NAME_Y_OFFSET = 13;
double TimeAxisViewItem::NAME_HIGHLIGHT_SIZE = 14;
double TimeAxisViewItem::NAME_HIGHLIGHT_THRESH = 42;
const double TimeAxisViewItem::GRAB_HANDLE_TOP = 0.0;
const double TimeAxisViewItem::GRAB_HANDLE_WIDTH = 10.0;

namespace {

/* the colour the name text reads in: against the name band, in the base
 * colour, where bands are shown, else against the frame's fill */
uint32_t
name_text_color (uint32_t base, uint32_t frame_fill)
{
	return Zedor2ezu::contrasting_text_color (UIConfiguration::instance ().get_show_name_highlight () ? base : frame_fill);
}

} // namespace

// Measures the small font through a throwaway label, since a Pango layout needs a widget's
// context. "Hg" has both an ascender and a descender, so its height covers a whole line. Items
// that exist already are not laid out again here.
void
TimeAxisViewItem::set_constant_heights ()
{
	NAME_FONT = UIConfiguration::instance ().get_small_font ();
	Gtk::Window win;
	Gtk::Label foo;
	win.add (foo);
	Glib::RefPtr<Pango::Layout> layout = foo.create_pango_layout (X_("Hg"));
	layout->set_font_description (NAME_FONT);
	int width, height;
	layout->get_pixel_size (width, height);
	NAME_HEIGHT = height;
	if (UIConfiguration::instance ().get_show_name_highlight ()) {
		NAME_Y_OFFSET = NAME_HEIGHT + 1;
		NAME_HIGHLIGHT_SIZE = NAME_HEIGHT + 2;
	} else {
		// Without bands the name sits 3 pixels below the item's top; with them the offset counts
		// up from its bottom.
		NAME_Y_OFFSET = 3;
		NAME_HIGHLIGHT_SIZE = 0;
	}
	// With bands off this becomes 0, so no item is too low for its name.
	NAME_HIGHLIGHT_THRESH = 3 * NAME_HIGHLIGHT_SIZE;
}

// The name text stays empty here and `_width` stays 0, so the band and the text are hidden until a
// name is set and a duration or zoom call gives the width. The frame gets its pixel width
// directly.
TimeAxisViewItem::TimeAxisViewItem (std::string const& name, Item& parent, TimeAxisView& tv, double spp, uint32_t base_color,
                                    timepos_t const& start, timecnt_t const& duration, bool recording, bool automation, Visibility vis)
	: trackview (tv)
	, item_name (name)
	, samples_per_pixel (spp)
	, fill_color (base_color)
	, _position (start)
	, _duration (duration)
	, max_duration (timecnt_t::max (duration.time_domain ()))
	, min_duration (timecnt_t::zero (duration.time_domain ()))
	, visibility (vis)
	, _recording (recording)
	, _automation (automation)
	, _dragging (false)
	, _height (1.0)
	, _width (0.0)
	, name_text_width (0)
	, frame (0)
	, selection_frame (0)
	, name_highlight (0)
	, name_text (0)
{
	if (duration.is_zero ()) {
		/* built anyway, with a frame of no width */
		ZELT::warning << "Time Axis Item Duration == 0" << ZELT::endmsg;
	}
	group = new Container (&parent);
	group->set_name ("TAVI group for " + name);
	group->set_x_position (std::round (start.samples () / spp));

	const double h = tv.current_height ();
	if (visibility & ShowFrame) {
		frame = new Rectangle (group, Rect (0, 0, std::round (duration.samples () / spp), h));
		frame->set_outline_what (Rectangle::What (Rectangle::LEFT | Rectangle::RIGHT));
		frame->set_name ("frame for " + name);
		frame->set_outline_color (UIConfiguration::instance ().color (recording ? "recording rect" : "time axis frame"));
		frame->show ();
	}
	if (UIConfiguration::instance ().get_show_name_highlight () && (visibility & ShowNameHighlight)) {
		create_name_highlight ();
	}
	if (visibility & ShowNameText) {
		create_name_text ();
	}
	// Recording and automation items get no handles, so every use of the two pointers has to allow
	// for null.
	if (!recording && !automation) {
		for (auto* handle : { &frame_handle_start, &frame_handle_end }) {
			Rectangle* r = new Rectangle (group, Rect (0, GRAB_HANDLE_TOP, GRAB_HANDLE_WIDTH, h));
			r->set_name (handle == &frame_handle_start ? "TAVI frame handle start" : "TAVI frame handle end");
			r->set_outline (false);
			r->set_fill (false);
			if (handle == &frame_handle_start) {
				// The mark is set on the start handle alone; its absence tells the end handle.
				r->set_data ("isleft", (void*) 1);
			}
			r->Event.connect ([this, r] (GdkEvent* ev) { return frame_handle_crossing (ev, r); });
			*handle = r;
		}
		/* in note editing the notes at the ends are the pointer's */
		set_trim_handles_take_events (!tv.editor ().internal_editing ());
	}
	// Called from a constructor, this runs the version of this class, not a derived override; a
	// derived view has to set its own items' height itself.
	set_height (h);
	UIConfiguration::instance ().ParameterChanged.connect (sigc::mem_fun (*this, &TimeAxisViewItem::parameter_changed));
}

// Connected by a pointer to a virtual method, so a derived override gets the option changes and
// has to pass them on here for these two keys to work.
void
TimeAxisViewItem::parameter_changed (std::string const& key)
{
	if (key == "color-regions-using-track-color") {
		set_colors ();
	} else if (key == "timeline-item-gradient-depth") {
		set_frame_gradient ();
	}
}

// Listeners are told before the delete, while the item can still be used. Returning false makes a
// GLib idle callback run once, which matters because the item is gone afterwards.
bool
TimeAxisViewItem::idle_remove_this_item (TimeAxisViewItem* item, void* src)
{
	item->AboutToBeRemoved (item->get_item_name (), src); /* EMIT SIGNAL */
	delete item;
	return false;
}

void
TimeAxisViewItem::create_name_highlight ()
{
	name_highlight = new Rectangle (group);
	name_highlight->set_name ("name highlight for " + item_name);
	name_highlight->set_data ("timeaxisviewitem", this);
	name_highlight->set_outline_what (Rectangle::TOP);
	name_highlight->set_outline_color (0xff);
}

void
TimeAxisViewItem::create_name_text ()
{
	name_text = new Text (group);
	name_text->set_name ("name text for " + item_name);
	name_text->set_position (Duple (NAME_X_OFFSET, UIConfiguration::instance ().get_show_name_highlight () ? _height - NAME_Y_OFFSET : NAME_Y_OFFSET));
	name_text->set_font_description (NAME_FONT);
	name_text->set_ignore_events (true);
}

// Remembers which of the two items existed, so that `make_name_items` brings back just those. The
// pointers are cleared because the layout and colour methods test them for null. The name string
// and its measured width are kept.
void
TimeAxisViewItem::drop_name_items ()
{
	if (name_items_dropped ()) {
		return;
	}
	_dropped_name_highlight = name_highlight != nullptr;
	_dropped_name_text = name_text != nullptr;
	delete name_highlight;
	name_highlight = 0;
	delete name_text;
	name_text = 0;
}

void
TimeAxisViewItem::make_name_items ()
{
	if (!name_items_dropped ()) {
		return;
	}
	const bool highlight = _dropped_name_highlight;
	const bool text = _dropped_name_text;
	// Cleared before anything is made, so that the calls below see the name items as present
	// again.
	_dropped_name_highlight = _dropped_name_text = false;
	if (highlight) {
		create_name_highlight ();
		name_highlight->set_fill_color (fill_color);
	}
	if (text) {
		create_name_text ();
		name_text->set_color (name_text_color (fill_color, get_fill_color ()));
	}
	/* where the constructor put them: just over the frame */
	Item* below = frame;
	// Goes from the bottom up: the band over the frame, the text over the band. Without a band
	// `below` is still the frame, and the text goes straight over that.
	for (Item* i : { static_cast<Item*> (name_highlight), static_cast<Item*> (name_text) }) {
		if (i) {
			stack_above (i, below);
			below = i;
		}
	}
	if (name_text && !_name_text.empty ()) {
		// A new text item has no string and no clamp, so the kept name is set and measured again;
		// this also lays out the band.
		set_name_text (_name_text);
	} else {
		manage_name_highlight ();
	}
	name_items_made ();
}

// Puts an item directly over another of the same parent; does nothing when either is null or their
// parents differ.
void
TimeAxisViewItem::stack_above (Item* item, Item* below)
{
	if (!item || !below || item == below || !item->parent () || item->parent () != below->parent ()) {
		return;
	}
	std::list<Item*> const& items = item->parent ()->items ();
	const int at = (int) std::distance (items.begin (), std::find (items.begin (), items.end (), item));
	const int under = (int) std::distance (items.begin (), std::find (items.begin (), items.end (), below));
	// The list runs from bottom to top. An item at 4 over one at 1 is lowered by 4 - 1 - 1 = 2 and
	// lands at 2. An item at 0 under one at 3 is raised by 3: the other slides down to 2 and the
	// item lands at 3.
	if (at > under) {
		item->lower (at - under - 1);
	} else {
		item->raise (under - at);
	}
}

TimeAxisViewItem::~TimeAxisViewItem ()
{
	delete group;
}

namespace {

/* the largest duration of a time domain stands for "no upper bound": it is
 * never compared, so that no conversion between domains can overflow */
bool
is_unbounded (timecnt_t const& d)
{
	return d == timecnt_t::max (d.time_domain ());
}

} // namespace

// Moves the whole group, so the children keep their own coordinates. `delta` gets the move in
// rounded pixels: at 100 samples per pixel, going from 1000 to 1260 moves x from 10 to 13 and
// gives 3. A locked item returns false and leaves `delta` unwritten.
bool
TimeAxisViewItem::set_position (timepos_t const& pos, void*, double* delta)
{
	if (position_locked) {
		return false;
	}
	_position = pos;
	const double new_x = std::round (pos.samples () / samples_per_pixel);
	const double old = group->position ().x;
	group->set_x_position (new_x);
	if (delta) {
		*delta = new_x - old;
	}
	return true;
}

// Both limits are inclusive, and a refused length changes nothing. Zero passes while
// `min_duration` is zero, its starting value.
bool
TimeAxisViewItem::set_duration (timecnt_t const& dur, void*)
{
	if ((!is_unbounded (max_duration) && dur > max_duration) || dur < min_duration) {
		return false;
	}
	if (dur.is_zero ()) {
		group->hide ();
	}
	_duration = dur;
	reset_width_dependent_items (std::round (dur.samples () / samples_per_pixel));
	return true;
}

// Checked by later calls of `set_duration`; the present length is not cut to it.
void
TimeAxisViewItem::set_max_duration (timecnt_t const& d, void*)
{
	max_duration = d;
}

void
TimeAxisViewItem::set_min_duration (timecnt_t const& d, void*)
{
	min_duration = d;
}

void
TimeAxisViewItem::set_position_locked (bool yn, void*)
{
	position_locked = yn;
	set_trim_handle_colors ();
}

/* A handle's own events: over it in the object tool its fill is on (the
 * handles' colour is clear, so nothing shows), off again when the pointer
 * leaves; every event goes on to the item's group, where the editor tells
 * a trim from the rest of the item by where the pointer is. */
bool
TimeAxisViewItem::frame_handle_crossing (GdkEvent* ev, Rectangle* handle)
{
	switch (ev->type) {
	case GDK_ENTER_NOTIFY:
		if (trackview.editor ().effective_mouse_mode () == Editing::MouseObject) {
			handle->set_fill (true);
		}
		break;
	case GDK_LEAVE_NOTIFY:
		handle->set_fill (false);
		break;
	default:
		break;
	}
	return false;
}

void
TimeAxisViewItem::set_trim_handles_take_events (bool yn)
{
	for (Rectangle* r : { frame_handle_start, frame_handle_end }) {
		if (r) {
			r->set_ignore_events (!yn);
			if (!yn) {
				// A handle that ignores events may never get the leave event that would turn its
				// fill off, so that is done here.
				r->set_fill (false);
			}
		}
	}
}

void
TimeAxisViewItem::set_trim_handle_colors ()
{
	for (Rectangle* r : { frame_handle_start, frame_handle_end }) {
		if (r) {
			r->set_fill_color (0);
		}
	}
}

void
TimeAxisViewItem::set_y (double y)
{
	group->set_y_position (y);
}

void
TimeAxisViewItem::set_height (double h)
{
	_height = h;
	// Needs the new `_height`, which is compared with the threshold to show or hide the name.
	manage_name_highlight ();
	if (name_text) {
		name_text->set_y_position (UIConfiguration::instance ().get_show_name_highlight () ? h - NAME_Y_OFFSET : NAME_Y_OFFSET);
	}
	if (!frame) {
		return;
	}
	frame->set_y1 (h);
	for (Rectangle* r : { frame_handle_start, frame_handle_end }) {
		if (r) {
			r->set_y1 (h);
		}
	}
	if (selection_frame) {
		/* just inside the frame's top and bottom lines */
		Rect f = frame->get ();
		selection_frame->set (Rect (f.x0, f.y0 + 1, f.x1, f.y1 - 1));
	}
}

void
TimeAxisViewItem::set_samples_per_pixel (double spp)
{
	// Stored first, because `set_position` divides by it.
	samples_per_pixel = spp;
	set_position (_position, this);
	reset_width_dependent_items (std::round (_duration.samples () / spp));
}

// Three cases by width: below 2 pixels a bare frame, from 2 to below 30 a frame with side lines,
// from 30 on the trim handles too. `_width` is set first since the name's layout reads it.
void
TimeAxisViewItem::reset_width_dependent_items (double pixel_width)
{
	_width = pixel_width;
	manage_name_highlight ();
	if (pixel_width < 2) {
		/* too narrow for side lines or handles */
		if (frame) {
			frame->set_outline (false);
			// A very short item stays visible: 400 samples at 1000 per pixel round to 0, yet the
			// frame is drawn 1 pixel wide.
			frame->set_x1 (std::max (pixel_width, 1.0));
		}
		for (Rectangle* r : { frame_handle_start, frame_handle_end }) {
			if (r) {
				r->hide ();
			}
		}
		return;
	}
	if (frame) {
		frame->set_outline (true);
		frame->set_x1 (pixel_width);
		if (selection_frame) {
			Rect f = frame->get ();
			selection_frame->set (Rect (f.x0, f.y0 + 1, f.x1, f.y1 - 1));
		}
	}
	if (!frame_handle_start || !frame_handle_end) {
		return;
	}
	if (pixel_width < 30) {
		/* the handles would cover the item */
		frame_handle_start->hide ();
		frame_handle_end->hide ();
		return;
	}
	frame_handle_start->show ();
	// The end handle follows the right edge: at width 100 it covers 90 to 100. The start handle
	// stays at 0 to 10.
	frame_handle_end->set_x0 (pixel_width - GRAB_HANDLE_WIDTH);
	frame_handle_end->set_x1 (pixel_width);
	frame_handle_end->show ();
	frame_handle_start->raise_to_top ();
	frame_handle_end->raise_to_top ();
}

// Without a band the two fit flags are left as they were, so the band's height threshold is not
// applied to the text.
void
TimeAxisViewItem::manage_name_highlight ()
{
	if (!name_highlight) {
		manage_name_text ();
		return;
	}
	_name_fits_height = _height >= NAME_HIGHLIGHT_THRESH;
	_name_fits_width = _width >= 2;
	if (!_name_fits_height || !_name_fits_width) {
		name_highlight->hide ();
	} else {
		/* inside the frame's side lines */
		name_highlight->set (Rect (1, _height - NAME_HIGHLIGHT_SIZE, _width - 1, _height));
		name_highlight->show ();
	}
	manage_name_text ();
}

// Shows the name cut to the room it has. A `name_text_width` of 0 means the name is empty or not
// measured yet.
void
TimeAxisViewItem::manage_name_text ()
{
	if (!name_text) {
		return;
	}
	if (!(visibility & ShowNameText) || name_text_width == 0 || !_name_fits_width || !_name_fits_height) {
		name_text->hide ();
		return;
	}
	/* what lies between the name's start and the item's end (or the next
	 * name over it), in whole pixels where it cuts the name; the text is
	 * laid out again only when that changes what shows */
	double room = _width - NAME_X_OFFSET;
	if (_name_limit >= 0 && samples_per_pixel > 0) {
		// The limit is a timeline sample, negative for none. With the item at 10000, the limit at
		// 30000 and 100 samples per pixel, 200 - 15 - 2 = 183 pixels are left; a name 240 wide is
		// then clamped to 183 even if the item itself is wider.
		const double to_limit = std::floor ((double) (_name_limit - _position.samples ()) / samples_per_pixel) - NAME_X_OFFSET - 2;
		room = std::min (room, to_limit);
	}
	const double clamp = room < name_text_width ? std::trunc (room) : name_text_width;
	// Also catches negative room, as when the limit lies before the place where the name starts.
	if (clamp < 1) {
		name_text->hide ();
		return;
	}
	if (clamp != name_text->clamped_width ()) {
		name_text->clamp_width (clamp);
	}
	name_text->show ();
}

void
TimeAxisViewItem::set_name_limit (samplepos_t s)
{
	if (s == _name_limit) {
		return;
	}
	_name_limit = s;
	manage_name_text ();
}

// Changes the item's own name, not the one displayed; that is `set_name_text`.
void
TimeAxisViewItem::set_item_name (std::string const& n, void*)
{
	if (n != item_name) {
		item_name = n;
	}
}

void
TimeAxisViewItem::set_name_text (std::string const& new_name)
{
	if (!name_text) {
		if (name_items_dropped ()) {
			/* (shown when the text is made again) */
			_name_text = new_name;
		}
		return;
	}
	_name_text = new_name;
	name_text->set (new_name);
	/* the whole name is measured: the clamp made for the last name would
	 * cut a longer one short */
	name_text->clamp_width (COORD_MAX);
	// Rounded up with 2 pixels to spare: a text 57.3 wide counts as 60. An empty name gives 0,
	// which hides the text.
	name_text_width = new_name.empty () ? 0 : (int) std::ceil (name_text->text_width ()) + 2;
	manage_name_highlight ();
}

// The selection frame is made at the first selection, then hidden and shown again rather than
// deleted.
void
TimeAxisViewItem::set_selected (bool yn)
{
	if (yn == selected ()) {
		return;
	}
	Selectable::set_selected (yn);
	if (yn && frame) {
		if (!selection_frame) {
			selection_frame = new Rectangle (group);
			selection_frame->set_name ("selection frame");
			selection_frame->set_fill (false);
			selection_frame->set_outline_color (UIConfiguration::instance ().color ("selected time axis frame"));
			selection_frame->set_ignore_events (true);
		}
		/* a pixel outside the frame all round */
		const Rect f = frame->get ();
		// A frame edge may already be at the canvas's largest coordinate; growing it stops there
		// instead of going past.
		auto grown = [] (Coord c, Coord by) { return by > 0 ? (c >= COORD_MAX - by ? COORD_MAX : c + by) : c + by; };
		selection_frame->set (Rect (grown (f.x0, -1), grown (f.y0, -1), grown (f.x1, 1), grown (f.y1, 1)));
		selection_frame->show ();
		selection_frame->raise_to_top ();
	} else if (selection_frame) {
		selection_frame->hide ();
	}
	set_colors ();
}

void
TimeAxisViewItem::set_color (uint32_t c)
{
	fill_color = c;
	set_colors ();
}

// The base colour whatever the item's state; selection and dragging are not looked at here.
uint32_t
TimeAxisViewItem::get_fill_color () const
{
	return fill_color;
}

void
TimeAxisViewItem::set_colors ()
{
	set_frame_color ();
	/* the band keeps the base colour whatever the frame shows (selected,
	 * dragged, muted, not by the track's colour) */
	if (name_highlight) {
		name_highlight->set_fill_color (fill_color);
	}
	if (name_text) {
		name_text->set_color (name_text_color (fill_color, get_fill_color ()));
	}
	set_trim_handle_colors ();
}

void
TimeAxisViewItem::set_frame_color ()
{
	if (!frame) {
		return;
	}
	frame->set_fill_color (get_fill_color ());
	set_frame_gradient ();
	/* a selected item shows its selection frame; its own outline stays */
	frame->set_outline_color (UIConfiguration::instance ().color (_recording ? "recording rect" : "time axis frame"));
}

// Called on every recolouring, so it remembers the last two colours and leaves the canvas alone
// when neither changed.
void
TimeAxisViewItem::set_frame_gradient ()
{
	if (!frame) {
		return;
	}
	const double depth = UIConfiguration::instance ().get_timeline_item_gradient_depth ();
	if (depth == 0) {
		// The gradient is taken off once; with none set, a depth of 0 costs nothing.
		if (_gradient_set) {
			_gradient_set = false;
			frame->set_gradient (VelmorCanvas::Fill::StopList (), false);
		}
		return;
	}
	/* the fill's colour at the top, darker by the depth at the bottom */
	const uint32_t top = get_fill_color ();
	double h, s, v;
	Zedor2ezu::color_to_hsv (top, h, s, v);
	double r, g, b, a;
	Zedor2ezu::color_to_rgba (top, r, g, b, a);
	// Just the brightness is scaled; hue, saturation and alpha stay. A brightness of 0.8 at a
	// depth of 0.25 gives 0.6 at the bottom.
	const uint32_t bottom = Zedor2ezu::hsva_to_color (h, s, std::min (v * (1.0 - depth), 1.0), a);
	if (_gradient_set && top == _gradient_top && bottom == _gradient_bottom) {
		return;
	}
	_gradient_set = true;
	_gradient_top = top;
	_gradient_bottom = bottom;
	VelmorCanvas::Fill::StopList stops;
	stops.push_back (std::make_pair (0.0, top));
	stops.push_back (std::make_pair (1.0, bottom));
	frame->set_gradient (stops, true);
}

void
TimeAxisViewItem::drag_start ()
{
	// Set before the recolouring, so that the frame's colour is worked out with the drag already
	// under way. The name's band and text are not touched.
	_dragging = true;
	set_frame_color ();
}

void
TimeAxisViewItem::drag_end ()
{
	_dragging = false;
	set_frame_color ();
}

/*
 * Gives the notes of a view their colours, selected look, velocity text and mouse handling,
 * whatever shape a derived class draws. The derived class makes a canvas item and passes it to
 * set_item, after which the item's events come to event_handler, which informs the view and then
 * the editing context. Colours are shared by all notes: the first note built loads them, and
 * velocity colours are worked out on first use and kept.
 */
#include <cmath>
#include <sstream>

#include "zelt/xml.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/mixer/track.h"

#include "canvas/item.h"
#include "canvas/text.h"
#include "canvas/utils.h"

#include "config/ui_config.h"

#include "editing/context/editing_context.h"
#include "editing/midi/midi_region_view.h"
#include "editing/notes/midi_view.h"
#include "editing/midi/midi_view_background.h"
#include "editing/notes/note_base.h"
#include "editing/rows/stream_view.h"
#include "editing/rows/time_axis_view.h"

using namespace VelmorCanvas;

bool NoteBase::_color_init = false;
uint32_t NoteBase::_selected_col = 0;
Zedor2ezu::SVAModifier NoteBase::color_modifier;
// Meter colours by velocity. 0 marks an entry not worked out yet.
uint32_t NoteBase::velocity_color_table[128];

const uint32_t NoteBase::midi_channel_colors[16] = {
	0xd32d2dff, 0xd36b2dff, 0xd3972dff, 0xd3d12dff, 0xa0d32dff, 0x7dd32dff, 0x2dd45eff, 0x2dd3c4ff,
	0x2da5d3ff, 0x2d6fd3ff, 0x432dd3ff, 0x662dd3ff, 0x832dd3ff, 0xa92dd3ff, 0xd32dbfff, 0xd32d67ff,
};

// Starts as the first 12 channel colours, one per pitch class, until load_colors finds a stored
// list.
std::vector<uint32_t> NoteBase::pitch_colors (midi_channel_colors, midi_channel_colors + 12);

namespace {

// Colours are packed as RGBA: shift 24 gives red, 16 green, 8 blue and 0 alpha.
inline uint32_t
chan (uint32_t c, int shift)
{
	return (c >> shift) & 0xff;
}

inline uint32_t
pack (uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
	return (r << 24) | (g << 16) | (b << 8) | a;
}

/* nearest integer, halves to the even neighbour */
inline uint32_t
even_round (double x)
{
	return (uint32_t) std::nearbyint (x);
}

// The mean of two channels, with halves going to the even number: 211 and 0 give 106, 45 and 0
// give 22.
inline uint32_t
mix (uint32_t a, uint32_t b)
{
	return even_round ((a + b) / 2.0);
}

} // namespace

NoteBase::NoteBase (MidiView& v, bool with_events, std::shared_ptr<NoteType> const& n)
	: _view (v)
	, _item (nullptr)
	, _text (nullptr)
	, _note (n)
	, _with_events (with_events)
	, _flags (0)
	, _valid (true)
	, _mouse_x_fraction (-1.0)
	, _mouse_y_fraction (-1.0)
{
	// Put off until the first note is built, because the colours come from the user's
	// configuration and not from constants.
	if (!_color_init) {
		set_colors ();
		load_colors ();
		_color_init = true;
	}
}

NoteBase::~NoteBase ()
{
	// The view is told while _note is still held. The derived part is already destroyed, so the
	// view must not use this note's drawing methods here.
	_view.note_deleted (this);
	delete _text;
	_text = nullptr;
	_note.reset ();
}

void
NoteBase::set_item (Item* it)
{
	_item = it;
	// Lets code that holds just the canvas item find its note again.
	_item->set_data ("notebase", this);
	if (_with_events) {
		_item->Event.connect (sigc::mem_fun (*this, &NoteBase::event_handler));
	}
}

void
NoteBase::set_colors ()
{
	// Empties the cache so that later lookups mix from the current theme. Notes already drawn keep
	// their colours until they are coloured again.
	for (uint32_t& c : velocity_color_table) {
		c = 0;
	}
	UIConfiguration& ui (UIConfiguration::instance ());
	_selected_col = ui.color ("midi note selected outline");
	color_modifier = ui.modifier ("midi note");
}

std::string
NoteBase::pitch_colors_to_string ()
{
	std::ostringstream s;
	// Decimal numbers, each followed by a colon: 255 and 16 become "255:16:".
	for (uint32_t c : pitch_colors) {
		s << c << ':';
	}
	return s.str ();
}

void
NoteBase::pitch_colors_from_string (std::string const& str)
{
	pitch_colors.clear ();
	std::string::size_type pos = 0;
	while (pos <= str.size ()) {
		std::string::size_type colon = str.find (':', pos);
		if (colon == std::string::npos) {
			colon = str.size ();
		}
		const std::string field = str.substr (pos, colon - pos);
		// Empty fields are skipped, so the closing colon that pitch_colors_to_string writes adds
		// no extra colour.
		if (!field.empty ()) {
			pitch_colors.push_back ((uint32_t) std::strtoull (field.c_str (), nullptr, 10));
		}
		pos = colon + 1;
	}
}

void
NoteBase::save_colors ()
{
	if (!VELMOR::Config) {
		return;
	}
	XMLNode* node = new XMLNode ("PitchColors");
	node->set_property ("colors", pitch_colors_to_string ());
	VELMOR::Config->add_instant_xml (*node);
}

void
NoteBase::load_colors ()
{
	if (!VELMOR::Config) {
		return;
	}
	XMLNode* node = VELMOR::Config->instant_xml ("PitchColors");
	std::string str;
	// With nothing stored, the default list stays as it was.
	if (node && node->get_property ("colors", str)) {
		pitch_colors_from_string (str);
	}
}

uint32_t
NoteBase::calculate_outline (uint32_t f)
{
	// Halves red, green and blue and moves alpha halfway to opaque: 0xd32d2dff becomes 0x6a1616ff,
	// and an alpha of 0 becomes 128.
	return pack (even_round (chan (f, 24) * 0.5), even_round (chan (f, 16) * 0.5), even_round (chan (f, 8) * 0.5),
	             (uint32_t) std::rint (chan (f, 0) * 0.5 + 127.5));
}

uint32_t
NoteBase::meter_style_fill_color (uint8_t vel, bool /*selected*/)
{
	// Keeps the index inside the 128 entries of the table.
	const uint8_t v = vel & 0x7f;
	if (velocity_color_table[v]) {
		return velocity_color_table[v];
	}
	const char* lower;
	const char* upper;
	double t;
	// Each velocity band blends its own pair of theme colours. Velocity 48 falls in the second
	// band, where t is (48 - 32) / 32 = 0.5, halfway between color2 and color3.
	if (v < 32) {
		lower = "midi meter color0";
		upper = "midi meter color1";
		t = v / 32.0;
	} else if (v < 64) {
		lower = "midi meter color2";
		upper = "midi meter color3";
		t = (v - 32) / 32.0;
	} else if (v < 100) {
		lower = "midi meter color4";
		upper = "midi meter color5";
		t = (v - 64) / 36.0;
	} else if (v < 112) {
		lower = "midi meter color6";
		upper = "midi meter color7";
		t = (v - 100) / 12.0;
	} else {
		lower = "midi meter color8";
		upper = "midi meter color9";
		t = (v - 112) / 17.0;
	}
	UIConfiguration& ui (UIConfiguration::instance ());
	const uint32_t lo = ui.color (lower);
	const uint32_t hi = ui.color (upper);
	uint32_t c = 0;
	for (int shift = 24; shift >= 0; shift -= 8) {
		c |= even_round ((1.0 - t) * chan (lo, shift) + t * chan (hi, shift)) << shift;
	}
	// The blended alpha is replaced by the one from the "midi note" modifier. The result is cached
	// with it, so a changed modifier needs set_colors to empty the table.
	c = Zedor2ezu::change_alpha (c, color_modifier.a ());
	velocity_color_table[v] = c;
	return c;
}

uint32_t
NoteBase::base_color (int note, int velocity, VELMOR::ColorMode mode, uint32_t track_color, int channel, bool /*selected*/)
{
	// Louder notes are more opaque: velocity 100 gives 200 and 127 gives 254. Below 8 the value is
	// held at 15, so the quietest notes do not vanish.
	const uint32_t opacity = velocity >= 8 ? 2 * velocity : 15;
	switch (mode) {
	case VELMOR::ChannelColors: {
		const uint32_t c = midi_channel_colors[channel & 15];
		return pack (mix (chan (c, 24), chan (_selected_col, 24)), mix (chan (c, 16), chan (_selected_col, 16)),
		             mix (chan (c, 8), chan (_selected_col, 8)), mix (opacity, chan (_selected_col, 0)));
	}
	// Like the channel colours, the track colour is averaged with the selected outline colour,
	// whether or not the note is selected.
	case VELMOR::TrackColor:
		return pack (mix (chan (track_color, 24), chan (_selected_col, 24)), mix (chan (track_color, 16), chan (_selected_col, 16)),
		             mix (chan (track_color, 8), chan (_selected_col, 8)), mix (opacity, chan (_selected_col, 0)));
	case VELMOR::PitchColors:
		if (pitch_colors.empty ()) {
			/* nothing stored: the channel colours of the pitch classes */
			return midi_channel_colors[note % 12];
		}
		// The list may have any length, and pitches wrap round it: with 12 colours, pitch 60 takes
		// entry 0.
		return pitch_colors[note % pitch_colors.size ()];
	default:
		return meter_style_fill_color ((uint8_t) velocity, false);
	}
}

uint32_t
NoteBase::base_color () const
{
	if (!_note) {
		return 0;
	}
	std::shared_ptr<VELMOR::MidiTrack> t = _view.midi_track ();
	const uint32_t track_color = t ? t->presentation_info ().color () : 0x808080ff;
	return base_color (_note->note (), _note->velocity (), _view.midi_context ().color_mode (), track_color, _note->channel (), selected ());
}

void
NoteBase::set_selected (bool yn)
{
	if (!_note) {
		return;
	}
	if (yn) {
		// Bit 1 means selected and bit 2 means the selection is hidden. The selected outline needs
		// _flags to be exactly 1; at 3 the note is selected but outlined like any other.
		_flags |= 1;
	} else {
		_flags &= ~1;
	}
	const uint32_t fill = base_color ();
	set_fill_color (fill);
	set_outline_color (_flags == 1 ? _selected_col : calculate_outline (fill));
}

void
NoteBase::set_hide_selection (bool yn)
{
	if (yn) {
		_flags |= 2;
	} else {
		_flags &= ~2;
	}
	// The selected bit itself is untouched, so showing the selection again needs no record of
	// which notes were in it.
	if (selected ()) {
		set_outline_color (yn ? calculate_outline (base_color ()) : _selected_col);
	}
}

void
NoteBase::on_channel_selection_change (uint16_t mask)
{
	if (!_note) {
		return;
	}
	// One bit per channel: a note on channel 9 is active if 0x200 is set in the mask.
	if (mask & (1 << _note->channel ())) {
		set_selected (_flags == 1);
	} else {
		const uint32_t inactive = UIConfiguration::instance ().color ("midi note inactive channel");
		set_fill_color (inactive);
		set_outline_color (_flags == 1 ? _selected_col : calculate_outline (inactive));
	}
	if (_item) {
		_item->hide ();
		_item->show ();
	}
}

void
NoteBase::show_velocity ()
{
	if (!_note || !_item) {
		return;
	}
	// Made on first use and then reused until hide_velocity deletes it. It is a sibling of the
	// note's item and ignores events, so it does not take the pointer from the note beneath it.
	if (!_text) {
		_text = new Text (_item->parent ());
		_text->set_ignore_events (true);
		_text->set_color (UIConfiguration::instance ().color_mod ("midi note velocity text", "midi note velocity text"));
		_text->set_alignment (Pango::ALIGN_CENTER);
	}
	_text->set_x_position ((x0 () + x1 ()) / 2);
	_text->set_y_position ((y0 () + y1 ()) / 2);
	_text->set (std::to_string ((int) _note->velocity ()));
	_text->show ();
	_text->raise_to_top ();
}

void
NoteBase::hide_velocity ()
{
	delete _text;
	_text = nullptr;
}

bool
NoteBase::mouse_near_start () const
{
	if (_mouse_x_fraction < 0 || _mouse_x_fraction >= 1) {
		return false;
	}
	const double w = std::max (x1 () - x0 (), 0.0);
	// The grab zone is at most 8 pixels and stops one short of half the width, so a middle part
	// remains to grab. A note 40 wide has 8 at each end, one 10 wide has 4, and one of 2 or less
	// has none.
	const double edge = std::min (std::max (w * 0.5 - 1, 0.0), 8.0);
	return w * _mouse_x_fraction < edge;
}

bool
NoteBase::mouse_near_end () const
{
	if (_mouse_x_fraction < 0 || _mouse_x_fraction >= 1) {
		return false;
	}
	const double w = std::max (x1 () - x0 (), 0.0);
	const double edge = std::min (std::max (w * 0.5 - 1, 0.0), 8.0);
	return w * _mouse_x_fraction >= w - edge;
}

bool
NoteBase::mouse_near_ends () const
{
	return mouse_near_start () || mouse_near_end ();
}

bool
NoteBase::event_handler (GdkEvent* ev)
{
	EditingContext& ec (_view.editing_context ());
	/* the stretch tool takes a note's ends too (and nothing else of it) */
	const bool stretching = ec.current_mouse_mode () == Editing::MouseTimeFX;
	if (!ec.internal_editing () && !stretching) {
		return false;
	}
	if (MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (&_view)) {
		TimeAxisView& tv (mrv->get_time_axis_view ());
		std::shared_ptr<VELMOR::Region> r = mrv->region ();
		// When layers are stacked, notes of a region below the top layer do not react.
		if (tv.layer_display () == (int) StreamView::Stacked && r && r->playlist () && r->layer () != r->playlist ()->top_layer ()) {
			return false;
		}
	}
	// Stretching passes on motion and the buttons alone. Crossings are dropped, so the view does
	// not treat the note as entered and shows no value text.
	if (stretching) {
		if (ev->type != GDK_MOTION_NOTIFY && ev->type != GDK_BUTTON_PRESS && ev->type != GDK_BUTTON_RELEASE) {
			return false;
		}
		set_mouse_fractions (ev);
		return ec.canvas_note_event (ev, _item);
	}
	switch (ev->type) {
	case GDK_ENTER_NOTIFY:
		// Must precede set_mouse_fractions: that calls the view's note_mouse_position, which picks
		// the cursor from the entered note.
		_view.note_entered (this);
		set_mouse_fractions (ev);
		break;
	case GDK_MOTION_NOTIFY:
	case GDK_BUTTON_PRESS:
	case GDK_BUTTON_RELEASE:
		set_mouse_fractions (ev);
		break;
	case GDK_LEAVE_NOTIFY:
		_view.note_left (this);
		break;
	default:
		break;
	}
	return ec.canvas_note_event (ev, _item);
}

void
NoteBase::set_mouse_fractions (GdkEvent* ev)
{
	double px, py;
	bool set_cursor;
	switch (ev->type) {
	case GDK_MOTION_NOTIFY:
		px = ev->motion.x;
		py = ev->motion.y;
		set_cursor = true;
		break;
	case GDK_BUTTON_PRESS:
	case GDK_BUTTON_RELEASE:
		px = ev->button.x;
		py = ev->button.y;
		set_cursor = false;
		break;
	case GDK_ENTER_NOTIFY:
		px = ev->crossing.x;
		py = ev->crossing.y;
		set_cursor = true;
		break;
	default:
		// Negative fractions mean the position is not known, and then neither end counts as near.
		_mouse_x_fraction = -1.0;
		_mouse_y_fraction = -1.0;
		return;
	}
	/* event coordinates are the window's */
	Duple d = _item->window_to_item (Duple (px, py));
	Rect bbox = _item->bounding_box ();
	d.x -= bbox.x0;
	d.y -= bbox.y0;
	const double w = bbox.width ();
	const double h = bbox.height ();
	// The place within the bounding box, from 0 at the left or top to 1 at the right or bottom: x
	// 15 in a box from 10 to 30 gives 0.25. An empty box gives 0 instead of a division by zero.
	const float xf = w > 0 ? d.x / w : 0;
	const float yf = h > 0 ? d.y / h : 0;
	if (xf == _mouse_x_fraction && yf == _mouse_y_fraction) {
		return;
	}
	_mouse_x_fraction = xf;
	_mouse_y_fraction = yf;
	if (big_enough_to_trim ()) {
		_view.note_mouse_position (xf, yf, set_cursor);
	} else {
		// A note too small to trim reports its centre, so no end is picked out.
		_view.note_mouse_position (0.5, 0.5, set_cursor);
	}
}

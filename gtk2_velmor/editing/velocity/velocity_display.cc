/*
 * Draws the velocities of a MIDI view's notes as lollipops on a base rectangle, with a map from
 * each note to its lollipop. Stick length follows the note's stored velocity, except during a line
 * drag, when it follows a working value kept in the GhostEvent. A line drag runs from
 * start_line_drag through the two line methods to end_line_drag, which writes the changed values
 * to the view. Dragging a lollipop moves the selected ones on screen and passes the view the
 * height reached, without storing velocities here.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "zedor2ezu/colors.h"

#include "canvas/lollipop.h"
#include "canvas/lollipop_group.h"
#include "canvas/rectangle.h"

#include "velmor/mixer/track.h"

#include "text/i18n.h"
#include "config/ui_config.h"

#include "editing/drags/drag_manager.h"
#include "editing/context/editing_context.h"
#include "editing/notes/hit.h"
#include "editing/notes/midi_view.h"
#include "editing/midi/midi_view_background.h"
#include "editing/notes/note_base.h"
#include "editing/notes/note_items.h"
#include "editing/velocity/velocity_display.h"
#include "editing/drags/verbose_cursor.h"

using namespace VelmorCanvas;

// The velocity starts as the note's own, or 0 without a note, and serves as the working value
// while a line is drawn.
GhostEvent::GhostEvent (NoteBase* n, Lollipop* l)
	: note (n)
	, item (l)
	, is_hit (dynamic_cast<Hit*> (n) != nullptr)
	, velocity (n && n->note () ? n->note ()->velocity () : 0)
{
}

GhostEvent::~GhostEvent ()
{
	// The GhostEvent owns its lollipop, so deleting the entry also takes the stick off the canvas.
	delete item;
}

void
GhostEvent::set_sensitive (bool yn)
{
	item->set_ignore_events (!yn);
}

VelocityDisplay::VelocityDisplay (EditingContext& ec, MidiViewBackground& bg, MidiView& mv, Rectangle& base, GhostEvents& events, uint32_t outline)
	: _editing_context (ec)
	, _background (bg)
	, _view (mv)
	, _base (base)
	, _events (events)
	, _outline_color (outline)
	, _line_dragging (false)
	, _sensitive (true)
{
	/* the lollipops draw together: one item of the base holds them all */
	_lollipops = new LollipopGroup (&_base);
	// The lane's press handler finds the display through this key.
	_base.set_data ("velocitydisplay", this);
	_base_connection = _base.Event.connect ([this] (GdkEvent* ev) { return base_event (ev); });
}

VelocityDisplay::~VelocityDisplay ()
{
	// The handler captures this, so it must be gone before the display is.
	_base_connection.disconnect ();
}

void
VelocityDisplay::drop_gone_notes ()
{
	// Collects the notes the view still holds; entries for others are erased by comparing
	// pointers, without reading the notes.
	std::set<NoteBase*> live;
	for (auto const& e : _view.events ()) {
		live.insert (e.second);
	}
	erase_items_of_notes_gone (_events, live);
}

void
VelocityDisplay::remove_note (NoteBase* nb)
{
	erase_note_item (_events, nb);
}

double
VelocityDisplay::radius ()
{
	return 6.0 * UIConfiguration::instance ().get_ui_scale ();
}

GhostEvent*
VelocityDisplay::find (NoteBase* n) const
{
	auto i = _events.find (n);
	return i == _events.end () ? nullptr : i->second;
}

void
VelocityDisplay::fill (GhostEvent& gev)
{
	if (!gev.note || !gev.note->note ()) {
		return;
	}
	uint32_t c = gev.note->base_color ();
	// An insensitive lane shows the note's colour with its alpha changed to 0.2.
	if (!_sensitive) {
		c = Zedor2ezu::change_alpha (c, 0.2);
	}
	gev.item->set_fill_color (c);
}

void
VelocityDisplay::add_note (NoteBase* nb)
{
	// A note that already has a lollipop is left alone, so repeated calls do not make a second
	// one.
	if (!nb || !nb->note () || _events.count (nb)) {
		return;
	}
	Lollipop* l = new Lollipop (_lollipops);
	GhostEvent* gev = new GhostEvent (nb, l);
	_events[nb] = gev;
	// The handler keeps a bare pointer to gev, which works because gev deletes the lollipop in its
	// destructor.
	l->Event.connect ([this, gev] (GdkEvent* ev) { return lollevent (ev, gev); });
	// A note added while a line is being drawn must not take events either; end_line_drag turns
	// them on again if the lane is sensitive.
	l->set_ignore_events (!_sensitive || _line_dragging);
	l->raise_to_top ();
	l->set_data ("velocitydisplay", this);
	l->set_data ("notebase", nb);
	l->set_outline_color (_outline_color);
	/* a lollipop's head is not filled unless told */
	l->set_fill (true);
	fill (*gev);
	/* the stick is drawn as the selection says: the display's own outline
	 * colour is the ghost's and would not stand out from its base */
	outline (*gev);
	if (_view.note_in_region_time_range (nb->note ())) {
		set_size_and_position (*gev);
		l->show ();
	} else {
		// A note outside the region's range keeps its entry but is hidden, and the searches by x
		// skip hidden lollipops.
		l->hide ();
	}
}

void
VelocityDisplay::update_note (NoteBase* nb)
{
	if (GhostEvent* gev = find (nb)) {
		update_ghost_event (gev);
	}
}

void
VelocityDisplay::update_ghost_event (GhostEvent* gev)
{
	set_size_and_position (*gev);
	fill (*gev);
}

void
VelocityDisplay::note_selected (NoteBase* nb)
{
	GhostEvent* gev = find (nb);
	if (!gev) {
		return;
	}
	outline (*gev);
	/* only a stick that becomes selected comes up: raising is a walk over
	 * all the lane's lollipops, and a selection cleared or made across a
	 * large region changes every note */
	if (gev->note->selected ()) {
		gev->item->raise_to_top ();
	}
}

void
VelocityDisplay::outline (GhostEvent& gev)
{
	gev.item->set_outline_color (gev.note->selected () ? UIConfiguration::instance ().color ("midi note selected outline") : 0x000000ff);
}

void
VelocityDisplay::redisplay ()
{
	/* one redraw of the lane for all the lollipops */
	_base.block_change_notifications ();
	for (auto& e : _events) {
		set_size_and_position (*e.second);
	}
	_base.unblock_change_notifications (true);
}

void
VelocityDisplay::clear ()
{
	_base.block_change_notifications ();
	for (auto& e : _events) {
		delete e.second;
	}
	_events.clear ();
	_base.unblock_change_notifications (true);
}

void
VelocityDisplay::set_sensitive (bool yn)
{
	for (auto& e : _events) {
		e.second->set_sensitive (yn);
	}
	// Set before the recolouring, because fill reads _sensitive to choose the alpha.
	_sensitive = yn;
	set_colors ();
}

void
VelocityDisplay::set_colors ()
{
	UIConfiguration& ui = UIConfiguration::instance ();
	_base.set_fill_color (ui.color_mod ("ghost track base", "ghost track midi fill"));
	_base.set_outline_color (ui.color ("automation track outline"));
	_base.set_outline (true);
	_base.set_outline_what (Rectangle::What (Rectangle::LEFT | Rectangle::RIGHT));
	for (auto& e : _events) {
		fill (*e.second);
	}
}

// Maps a height measured from the lane's top to 0..127, rounding down: in a lane 100 high, y = 50
// gives 63.5 and so 63. The two range checks come first and also keep a lane of zero height from
// reaching the division.
int
VelocityDisplay::y_position_to_velocity (double y) const
{
	const double h = _base.get ().height ();
	if (y >= h) {
		return 0;
	}
	if (y <= 0) {
		return 127;
	}
	return (int) std::floor (127.0 - y * 127.0 / h);
}

void
VelocityDisplay::set_size_and_position (GhostEvent& gev)
{
	const Rect r = _base.get ();
	// A base that has no size yet would give meaningless sticks, so they keep their geometry until
	// a later redisplay.
	if (r.x0 == r.x1 && r.y0 == r.y1) {
		return;
	}
	if (!gev.note || !gev.note->note ()) {
		return;
	}
	// While a line is drawn the working velocity is shown, since the note still holds its old one.
	const int v = _line_dragging ? gev.velocity : gev.note->note ()->velocity ();
	const double h = r.y1 - r.y0;
	// The stick stands on the lane's bottom edge: velocity 127 fills the height, and 64 in a lane
	// 100 high is about 50.4 long.
	const double length = h * v / 127.0;
	double x = gev.note->x0 ();
	// Hits get their stick at the middle of their width, other notes at their start.
	if (gev.is_hit) {
		x = gev.note->x0 () + (gev.note->x1 () - gev.note->x0 ()) * 0.5;
	}
	gev.item->set (Duple (x, r.y1 - length), length, radius ());
}

double
VelocityDisplay::lolli_canvas_x (GhostEvent const& gev) const
{
	return gev.item->item_to_canvas (Duple (gev.item->x (), 0)).x;
}

void
VelocityDisplay::lollis_close_to_x (int x, double distance, std::vector<GhostEvent*>& out)
{
	for (auto& e : _events) {
		if (e.second->item->visible () && std::fabs (lolli_canvas_x (*e.second) - x) < distance) {
			out.push_back (e.second);
		}
	}
}

void
VelocityDisplay::lollis_between (int x0, int x1, std::vector<GhostEvent*>& out)
{
	// As soon as anything is selected, a drawn line leaves unselected notes alone.
	const bool only_selected = !_view.selection ().empty ();
	for (auto& e : _events) {
		if (!e.second->item->visible () || (only_selected && !e.second->note->selected ())) {
			continue;
		}
		const double x = lolli_canvas_x (*e.second);
		// The right end is excluded, so neighbouring spans do not both pick a lollipop on their
		// common edge, and an empty span picks none.
		if (x >= x0 && x < x1) {
			out.push_back (e.second);
		}
	}
}

bool
VelocityDisplay::line_draw_motion (Duple const& point, Rectangle const&, double last_x)
{
	std::vector<GhostEvent*> chosen;
	// A negative last_x stands for no previous point: the lollipops near the pointer are taken
	// instead of those in the span just crossed.
	if (last_x < 0) {
		lollis_close_to_x ((int) point.x, 10.0, chosen);
	} else {
		const int a = (int) std::min (last_x, point.x);
		const int b = (int) std::max (last_x, point.x);
		lollis_between (a, b, chosen);
	}
	if (chosen.empty ()) {
		return false;
	}
	/* the line's heights are measured from the area's top already */
	const int v = y_position_to_velocity (point.y);
	for (GhostEvent* gev : chosen) {
		gev->velocity = v;
		set_size_and_position (*gev);
	}
	return true;
}

bool
VelocityDisplay::line_extended (Duple const& from, Duple const& to, Rectangle const&, double)
{
	std::vector<GhostEvent*> chosen;
	lollis_between ((int) std::min (from.x, to.x), (int) std::max (from.x, to.x), chosen);
	// A vertical line is refused, which also keeps the slope below from dividing by zero.
	if (chosen.empty () || to.x == from.x) {
		return false;
	}
	for (GhostEvent* gev : chosen) {
		const double x = gev->item->item_to_canvas (Duple (gev->note->x0 (), 0)).x;
		// Interpolates the line at the note: from (0, 20) to (100, 60), a note at x = 25 gets y =
		// 30, which in a lane 100 high is velocity 88.
		const double y = std::trunc (from.y + (to.y - from.y) * (x - from.x) / (to.x - from.x));
		gev->velocity = y_position_to_velocity (y);
		set_size_and_position (*gev);
	}
	return true;
}

void
VelocityDisplay::start_line_drag ()
{
	_view.begin_drag_edit (_("draw velocities"));
	// Loads the working values from the notes, so that lollipops the line never touches compare as
	// unchanged at the end. Their events go off for the length of the drag.
	for (auto& e : _events) {
		e.second->velocity = e.second->note->note () ? e.second->note->note ()->velocity () : 0;
		e.second->item->set_ignore_events (true);
	}
	_line_dragging = true;
}

void
VelocityDisplay::end_line_drag (bool changed)
{
	// Cleared first, so that any repositioning from here on uses the notes' stored velocities; a
	// drag that ends without a change thereby puts the sticks back.
	_line_dragging = false;
	_view.end_drag_edit ();
	if (changed) {
		// The changes are gathered before the view is told, because setting velocities may redraw
		// the notes and alter _events during the loop.
		std::vector<NoteBase*> notes;
		std::vector<int> velocities;
		for (auto& e : _events) {
			if (e.second->note->note () && e.second->velocity != e.second->note->note ()->velocity ()) {
				notes.push_back (e.second->note);
				velocities.push_back (e.second->velocity);
			}
		}
		if (!notes.empty ()) {
			_view.set_velocities_for_notes (notes, velocities);
		}
	}
	/* the view may have redrawn its notes; what is left is put back */
	for (auto& e : _events) {
		e.second->item->set_ignore_events (!_sensitive);
		set_size_and_position (*e.second);
	}
}

// With 64 stored, 70 reads "Velocity 70 (+6)" and 60 reads "Velocity 60 (-4)"; the minus sign
// comes from the number itself.
std::string
VelocityDisplay::velocity_text (int now, int stored)
{
	char buf[128];
	if (now > stored) {
		snprintf (buf, sizeof (buf), _("Velocity %d (+%d)"), now, now - stored);
	} else if (now == stored) {
		snprintf (buf, sizeof (buf), _("Velocity %d"), now);
	} else {
		snprintf (buf, sizeof (buf), _("Velocity %d (%d)"), now, now - stored);
	}
	return buf;
}

void
VelocityDisplay::drag_lolli (Lollipop* l, GdkEventMotion* ev)
{
	const Rect r = _base.get ();
	const double H = r.y1 - r.y0;
	if (H <= 0) {
		return;
	}
	// The pointer's height is clamped to the lane, so dragging beyond an edge holds the stick at
	// zero or full length.
	const double y = std::max (0.0, std::min (H, _base.window_to_item (Duple (ev->x, ev->y)).y - r.y0));
	const double L = H - y;
	_view.sync_velocity_drag (L / H);

	// Taken once before the loop, which may change the length of l itself. Moving the selection by
	// the same amount keeps its differences: with H = 100 and l going from 50 to 60, a stick of 30
	// becomes 40, while one of 95 stops at 100.
	const double delta = L - l->length ();
	std::shared_ptr<VELMOR::MidiTrack> t = _view.midi_track ();
	const uint32_t track_color = t ? t->presentation_info ().color () : 0x808080ff;
	for (NoteBase* nb : _view.selection ()) {
		GhostEvent* gev = find (nb);
		if (!gev || !nb->note ()) {
			continue;
		}
		const double len = std::max (0.0, std::min (H, gev->item->length () + delta));
		gev->item->set (Duple (gev->item->x (), r.y1 - len), len, radius ());
		const int vel = (int) std::floor (l->length () * 127.0 / H);
		gev->item->set_fill_color (NoteBase::base_color (nb->note ()->note (), vel, _background.color_mode (), track_color, nb->note ()->channel (), true));
	}

	NoteBase* dragged = static_cast<NoteBase*> (l->get_data ("notebase"));
	if (dragged && dragged->note () && _editing_context.drags ()) {
		if (VerboseCursor* vc = _editing_context.drags ()->verbose_cursor ()) {
			// Read after the loop, so the text gives the stick's new length against the velocity
			// still stored in the note.
			const int now = (int) std::floor (l->length () * 127.0 / H);
			vc->set (velocity_text (now, dragged->note ()->velocity ()));
			vc->show ();
			const Duple c = _base.window_to_item (Duple (ev->x, ev->y));
			const Duple cc = _base.item_to_canvas (c);
			vc->set_position (cc.x + 10, cc.y + 10);
		}
	}
}

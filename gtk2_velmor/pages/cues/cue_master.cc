/*
 * Turns presses on one canvas rectangle into commands for the whole cue grid. A left press goes
 * straight to the session, while a context-menu press builds a menu whose entries call back into
 * the set-all and clear methods. Those three share one path: get_boxen collects the trigger boxes,
 * slots_of lists their slots, and TriggerSlotsCommand carries out the change over the boxes. The
 * drawing state is two fill colours, reset by set_default_colors and altered while the pointer is
 * inside. The session may be null, so event_handler and get_boxen test it before use.
 */
#include "zelt/compose.h"
#include "zedor2ezu/keyboard.h"

#include "velmor/cues/follow_action.h"
#include "velmor/cues/trigger.h"
#include "velmor/cues/trigger_reference.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "zedor2ezu/colors.h"

#include "canvas/polygon.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "pages/cues/cue_master.h"
#include "pages/cues/trigger_master.h"
#include "midi/trigger_slots_command.h"


CueMaster::CueMaster (VelmorCanvas::Item* parent)
	: VelmorCanvas::Rectangle (parent)
	, _stop_square (nullptr)
{
	set_layout_sensitive (true);
	set_name ("trigger stopper");
	set_outline (false);
	set_fill (true);
	Event.connect (sigc::mem_fun (*this, &CueMaster::event_handler));
	set_tooltip (_("Click to stop all clips\nRight-click to select properties for all clips in the grid"));
	_stop_square = new VelmorCanvas::Polygon (this);
	_stop_square->set_name ("stopbutton");
	_stop_square->set_outline (false);
	_stop_square->set_fill (true);
	// The square takes no events itself, so a press on it still reaches this item's event_handler.
	_stop_square->set_ignore_events (true);
	_stop_square->show ();
	_ui_connection = UIConfiguration::instance ().ParameterChanged.connect ([this] (std::string const& p) {
		if (p == "color-file") {
			set_default_colors ();
		}
	});
	// Has to follow the making of the square, which set_default_colors dereferences.
	set_default_colors ();
}

CueMaster::~CueMaster ()
{
	// The lambda holds a bare this pointer that the signal cannot track; left connected, a later
	// colour change would call into a destroyed item.
	_ui_connection.disconnect ();
}

// Sets both fills afresh from the theme instead of undoing the hover tint, so the result is the
// same whatever colours were there before.
void
CueMaster::set_default_colors ()
{
	UIConfiguration& ui (UIConfiguration::instance ());
	set_fill_color (Zedor2ezu::HSV (ui.color ("theme:bg")).darker (0.5).color ());
	_stop_square->set_fill_color (ui.color ("location marker"));
}

void
CueMaster::_size_allocate (VelmorCanvas::Rect const& r)
{
	VelmorCanvas::Rectangle::_size_allocate (r);
	const double s = UIConfiguration::instance ().get_ui_scale ();
	const double near = 2 * s;
	// Both axes are measured from the height, which keeps the shape square however wide the item
	// is. At scale 1 and height 20, near is 2 and far is 16: a square of 14 a side.
	const double far = get ().height () - 4 * s;
	VelmorCanvas::Points p;
	p.push_back (VelmorCanvas::Duple (near, near));
	p.push_back (VelmorCanvas::Duple (near, far));
	p.push_back (VelmorCanvas::Duple (far, far));
	p.push_back (VelmorCanvas::Duple (far, near));
	_stop_square->set (p);
}

void
CueMaster::render (VelmorCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> cr) const
{
	const VelmorCanvas::Rect self = item_to_window (get ());
	const VelmorCanvas::Rect draw = self.intersection (area);
	if (!draw) {
		return;
	}
	if (fill () && !transparent ()) {
		setup_fill_context (cr);
		cr->rectangle (draw.x0, draw.y0, draw.width (), draw.height ());
		cr->fill ();
	}
	// Children go over the background and under the shading, so the top of the stop square is
	// darkened too.
	render_children (area, cr);
	/* a shading along the top */
	const double s = UIConfiguration::instance ().get_ui_scale ();
	// The gradient lives in window coordinates, hence the start at self.y0; black fades from 0.7
	// opacity to none over 6 scaled pixels.
	Cairo::RefPtr<Cairo::LinearGradient> g = Cairo::LinearGradient::create (0, self.y0, 0, self.y0 + 6 * s);
	g->add_color_stop_rgba (0, 0, 0, 0, 0.7);
	g->add_color_stop_rgba (1, 0, 0, 0, 0);
	cr->set_source (g);
	cr->rectangle (self.x0, self.y0, self.width (), 6 * s);
	cr->fill ();
}

bool
CueMaster::event_handler (GdkEvent* ev)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	switch (ev->type) {
	case GDK_ENTER_NOTIFY:
		// An inferior crossing is a move between the item and its own child, not a real entry.
		// Since lighter works on the current fill, counting it would brighten the background again
		// without a reset between.
		if (ev->crossing.detail != GDK_NOTIFY_INFERIOR) {
			_stop_square->set_fill_color (ui.color ("neutral:foreground"));
			set_fill_color (Zedor2ezu::HSV (fill_color ()).lighter (0.25).color ());
		}
		return false;
	case GDK_LEAVE_NOTIFY:
		if (ev->crossing.detail != GDK_NOTIFY_INFERIOR) {
			set_default_colors ();
		}
		return false;
	case GDK_BUTTON_PRESS:
		if (ev->button.button == 1) {
			if (_session) {
				_session->trigger_stop_all (Zedor2ezu::Keyboard::modifier_state_equals (ev->button.state, Zedor2ezu::Keyboard::PrimaryModifier));
			}
			return true;
		}
		if (Zedor2ezu::Keyboard::is_context_menu_event (&ev->button)) {
			build_menu ()->popup (ev->button.button, ev->button.time);
		}
		return false;
	default:
		return false;
	}
}

// Appends without clearing, so callers pass an empty vector. Routes that are not tracks, and
// tracks with no trigger box, are skipped.
void
CueMaster::get_boxen (std::vector<std::shared_ptr<VELMOR::TriggerBox>>& boxes) const
{
	if (!_session) {
		return;
	}
	std::shared_ptr<VELMOR::RouteList const> routes = _session->get_routes ();
	for (auto const& r : *routes) {
		std::shared_ptr<VELMOR::Track> t = std::dynamic_pointer_cast<VELMOR::Track> (r);
		if (t && t->triggerbox ()) {
			boxes.push_back (t->triggerbox ());
		}
	}
}

void
CueMaster::set_all_follow_action (VELMOR::FollowAction const& fa)
{
	std::vector<std::shared_ptr<VELMOR::TriggerBox>> boxes;
	get_boxen (boxes);
	// The lambda refers to locals of this method, so it must run before the call returns; the same
	// holds for the two methods below.
	TriggerSlotsCommand::run (_session, _("set all follow actions"), TriggerSlotsCommand::slots_of (boxes), [&] () {
		for (auto const& b : boxes) {
			b->set_all_follow_action (fa, 0);
		}
	});
}

void
CueMaster::set_all_quantization (Temporal::BBT_Offset const& q)
{
	std::vector<std::shared_ptr<VELMOR::TriggerBox>> boxes;
	get_boxen (boxes);
	TriggerSlotsCommand::run (_session, _("set all quantizations"), TriggerSlotsCommand::slots_of (boxes), [&] () {
		for (auto const& b : boxes) {
			b->set_all_quantization (q);
		}
	});
}

void
CueMaster::clear_all_triggers ()
{
	std::vector<std::shared_ptr<VELMOR::TriggerBox>> boxes;
	get_boxen (boxes);
	/* every clip of the grid goes at once: one undo brings them all back */
	TriggerSlotsCommand::run (_session, _("clear all slots"), TriggerSlotsCommand::slots_of (boxes), [&] () {
		for (auto const& b : boxes) {
			b->clear_all_triggers ();
		}
	});
}

// Replacing _menu destroys the previous menu. The returned pointer stays owned here and is valid
// until the next build.
Gtk::Menu*
CueMaster::build_menu ()
{
	using namespace Gtk::Menu_Helpers;
	_menu.reset (new Gtk::Menu);
	_menu->set_name ("VelmorContextMenu");
	TriggerMaster::add_set_all_items (*_menu,
	                                  [this] (VELMOR::FollowAction const& fa) { set_all_follow_action (fa); },
	                                  [this] (Temporal::BBT_Offset const& q) { set_all_quantization (q); });
	MenuList& items = _menu->items ();
	items.push_back (SeparatorElem ());
	items.push_back (MenuElem (_("Clear All..."), [this] () { clear_all_triggers (); }));
	_menu->show_all ();
	return _menu.get ();
}

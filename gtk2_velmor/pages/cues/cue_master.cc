#include "zelt/compose.h"
#include "zedor2ezu/keyboard.h"

#include "velmor/cues/follow_action.h"
#include "velmor/cues/trigger.h"
#include "velmor/cues/trigger_reference.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "config/i18n.h"
#include "pages/cues/cue_master.h"
#include "pages/cues/trigger_master.h"
#include "pages/cues/trigger_slots_command.h"

using ZELT::string_compose;

namespace {

/* a square button drawn with a play triangle (a cue) or a stop square */
class CueButton : public Gtk::EventBox
{
public:
	CueButton (int row)
		: _row (row)
	{
		set_visible_window (true);
		add_events (Gdk::BUTTON_PRESS_MASK);
		set_size_request (22, 22);
		if (row >= 0) {
			set_name (string_compose ("cue button %1", VELMOR::cue_marker_name (row)));
			set_tooltip_text (string_compose (_("Launch cue %1 in every track"), VELMOR::cue_marker_name (row)));
		} else {
			set_name ("trigger stopper");
			set_tooltip_text (_("Click to stop all clips\nRight-click to select properties for all clips in the grid"));
		}
	}

protected:
	bool on_expose_event (GdkEventExpose*) override
	{
		Cairo::RefPtr<Cairo::Context> cr = get_window ()->create_cairo_context ();
		const int w = get_allocation ().get_width ();
		const int h = get_allocation ().get_height ();
		cr->set_source_rgb (0.14, 0.14, 0.15);
		cr->rectangle (0, 0, w, h);
		cr->fill ();
		cr->set_source_rgb (0.08, 0.08, 0.09);
		cr->rectangle (0, h - 1, w, 1);
		cr->fill ();
		const double m = h * 0.28;
		if (_row < 0) {
			cr->set_source_rgb (0.85, 0.3, 0.25);
			cr->rectangle (m, m, w - 2 * m, h - 2 * m);
			cr->fill ();
			return true;
		}
		cr->set_source_rgb (0.75, 0.75, 0.75);
		cr->move_to (m, m);
		cr->line_to (w - m, h / 2.0);
		cr->line_to (m, h - m);
		cr->close_path ();
		cr->fill ();
		return true;
	}

	bool on_button_press_event (GdkEventButton* ev) override
	{
		/* a double click launches once */
		if (ev->type != GDK_BUTTON_PRESS || ev->button != 1 || !VELMOR_UI::theVelmorUI) {
			return true;
		}
		if (_row >= 0) {
			VELMOR_UI::theVelmorUI->trigger_cue_row (_row);
		} else {
			VELMOR_UI::theVelmorUI->stop_all_cues (Zedor2ezu::Keyboard::modifier_state_equals (ev->state, Zedor2ezu::Keyboard::PrimaryModifier));
		}
		return true;
	}

private:
	int _row;
};

} // namespace

CueMaster::CueMaster ()
{
	_stop_all = Gtk::manage (new CueButton (-1));
	_stop_all->signal_button_press_event ().connect (sigc::mem_fun (*this, &CueMaster::stop_button_press), false);
	pack_start (*_stop_all, false, false, 2);
	show_all ();
}

bool
CueMaster::stop_button_press (GdkEventButton* ev)
{
	if (ev->type != GDK_BUTTON_PRESS || ev->button == 1 || !Zedor2ezu::Keyboard::is_context_menu_event (ev)) {
		return false;
	}
	build_menu ()->popup (ev->button, ev->time);
	return true;
}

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

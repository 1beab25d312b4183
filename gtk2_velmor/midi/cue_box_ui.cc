#include <gtkmm/menu.h>
#include <gtkmm/messagedialog.h>

#include "zelt/compose.h"

#include "zedor2ezu/keyboard.h"

#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "config/i18n.h"
#include "config/ui_config.h"

#include "midi/cue_box_ui.h"
#include "midi/cue_entry.h"
#include "pages/cues/trigger_slots_command.h"

using VelmorCanvas::Duple;
using VelmorCanvas::Rect;

std::function<bool (std::string const&)> CueBoxUI::clear_answer;

CueBoxUI::CueBoxUI (VelmorCanvas::Item* parent)
	: VelmorCanvas::Rectangle (parent)
{
	set_layout_sensitive (true);
	set_fill_color (UIConfiguration::instance ().color ("theme:bg"));
	set_fill (true);
	set_outline (false);
	build ();
}

CueBoxUI::~CueBoxUI ()
{
}

void
CueBoxUI::build ()
{
	_entries.clear ();
	for (uint64_t row = 0; row < (uint64_t) n_cues; ++row) {
		CueEntry* e = new CueEntry (this, row);
		_entries.push_back (e);
		e->Event.connect ([this, row] (GdkEvent* ev) { return event (ev, row); });
	}
}

void
CueBoxUI::_size_allocate (Rect const& r)
{
	VelmorCanvas::Rectangle::_size_allocate (r);
	const float c = (float) get ().height () * 0.0625f;
	const float w = (float) get ().width ();
	float y = 0;
	for (CueEntry* e : _entries) {
		e->size_allocate (Rect (0, 0, w, c));
		e->set_position (Duple (0, y));
		e->show ();
		y += c;
	}
}

bool
CueBoxUI::event (GdkEvent* ev, uint64_t row)
{
	/* the second press of a double click is not a launch of its own */
	if (ev->type != GDK_BUTTON_PRESS || !_session) {
		return false;
	}
	if (ev->button.button == 1) {
		trigger_cue_row (row);
	} else if (Zedor2ezu::Keyboard::is_context_menu_event (&ev->button)) {
		open_context_menu (&ev->button, row);
	}
	return false;
}

void
CueBoxUI::trigger_cue_row (uint64_t row)
{
	if (_session) {
		_session->trigger_cue_row ((int32_t) row);
	}
}

void
CueBoxUI::open_context_menu (GdkEventButton* ev, uint64_t row)
{
	_context_menu.reset (new Gtk::Menu);
	_context_menu->set_name ("VelmorContextMenu");
	using namespace Gtk::Menu_Helpers;
	MenuList& items = _context_menu->items ();

	Gtk::Menu* launch = Gtk::manage (new Gtk::Menu);
	const char* styles[] = { N_("Trigger"), N_("Retrigger"), N_("Gate"), N_("Toggle"), N_("Repeat") };
	for (int s = 0; s <= 4; ++s) {
		const VELMOR::Trigger::LaunchStyle ls = VELMOR::Trigger::LaunchStyle (s);
		launch->items ().push_back (MenuElem (_(styles[s]), [this, ls, row] () { set_all_launch_style (ls, row); }));
	}

	Gtk::Menu* quantize = Gtk::manage (new Gtk::Menu);
	struct Q {
		char const* label;
		Temporal::BBT_Offset q;
	};
	const Q qs[] = { { N_("4 Bars"), { 4, 0, 0 } }, { N_("2 Bars"), { 2, 0, 0 } }, { N_("1 Bar"), { 1, 0, 0 } }, { N_("1/2"), { 0, 2, 0 } },
		         { N_("1/4"), { 0, 1, 0 } },    { N_("1/8"), { 0, 0, 960 } }, { N_("1/16"), { 0, 0, 480 } }, { N_("1/32"), { 0, 0, 240 } },
		         { N_("1/64"), { 0, 0, 120 } }, { N_("None"), { -1, 0, 0 } } };
	for (Q const& q : qs) {
		const Temporal::BBT_Offset o = q.q;
		quantize->items ().push_back (MenuElem (_(q.label), [this, o, row] () { set_all_quantization (o, row); }));
	}

	items.push_back (MenuElem (_("Set All Launch Styles..."), *launch));
	items.push_back (MenuElem (_("Set All Quantizations..."), *quantize));
	items.push_back (SeparatorElem ());
	items.push_back (MenuElem (_("Clear All..."), [this, row] () { clear_all_triggers (row); }));

	_context_menu->popup (ev ? ev->button : 3, gtk_get_current_event_time ());
}

void
CueBoxUI::get_slots (std::vector<VELMOR::TriggerPtr>& slots, uint64_t row) const
{
	if (!_session) {
		return;
	}
	for (std::shared_ptr<VELMOR::Route> const& r : _session->get_routelist ()) {
		std::shared_ptr<VELMOR::Track> t = std::dynamic_pointer_cast<VELMOR::Track> (r);
		std::shared_ptr<VELMOR::TriggerBox> tb = t ? t->triggerbox () : nullptr;
		if (!tb) {
			continue;
		}
		if (VELMOR::TriggerPtr tr = tb->trigger ((uint32_t) row)) {
			slots.push_back (tr);
		}
	}
}

std::vector<VELMOR::TriggerReference>
CueBoxUI::row_slots (uint64_t row) const
{
	std::vector<VELMOR::TriggerReference> refs;
	if (!_session) {
		return refs;
	}
	for (std::shared_ptr<VELMOR::Route> const& r : _session->get_routelist ()) {
		std::shared_ptr<VELMOR::Track> t = std::dynamic_pointer_cast<VELMOR::Track> (r);
		std::shared_ptr<VELMOR::TriggerBox> tb = t ? t->triggerbox () : nullptr;
		if (tb && tb->trigger ((uint32_t) row)) {
			refs.push_back (VELMOR::TriggerReference (tb, (uint32_t) row));
		}
	}
	return refs;
}

void
CueBoxUI::set_all_launch_style (VELMOR::Trigger::LaunchStyle ls, uint64_t row)
{
	std::vector<VELMOR::TriggerPtr> slots;
	get_slots (slots, row);
	/* one step of the history for the whole row */
	TriggerSlotsCommand::run (_session, _("set launch style of a cue"), row_slots (row), [&] () {
		for (VELMOR::TriggerPtr const& t : slots) {
			t->set_launch_style (ls);
		}
	});
}

void
CueBoxUI::set_all_quantization (Temporal::BBT_Offset const& q, uint64_t row)
{
	std::vector<VELMOR::TriggerPtr> slots;
	get_slots (slots, row);
	TriggerSlotsCommand::run (_session, _("set quantization of a cue"), row_slots (row), [&] () {
		for (VELMOR::TriggerPtr const& t : slots) {
			t->set_quantization (q);
		}
	});
}

void
CueBoxUI::clear_all_triggers (uint64_t row)
{
	std::vector<VELMOR::TriggerPtr> slots;
	get_slots (slots, row);
	bool any = false;
	for (VELMOR::TriggerPtr const& t : slots) {
		any = any || t->has_data ();
	}
	if (!any) {
		return;
	}
	/* the clips go for good: the user says so first */
	const std::string question = ZELT::string_compose (_("Remove every clip of cue %1?"), VELMOR::cue_marker_name ((int32_t) row));
	bool yes;
	if (clear_answer) {
		yes = clear_answer (question);
	} else {
		Gtk::MessageDialog d (question, false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE, true);
		d.add_button (_("Keep Them"), Gtk::RESPONSE_CANCEL);
		d.add_button (_("Remove"), Gtk::RESPONSE_ACCEPT);
		d.set_default_response (Gtk::RESPONSE_CANCEL);
		yes = d.run () == Gtk::RESPONSE_ACCEPT;
	}
	if (!yes) {
		return;
	}
	/* asked, and still one undo brings the row's clips back */
	TriggerSlotsCommand::run (_session, _("clear a cue"), row_slots (row), [&] () {
		for (VELMOR::TriggerPtr const& t : slots) {
			t->clear ();
		}
	});
}

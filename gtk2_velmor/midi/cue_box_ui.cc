/*
 * Lays out the cue buttons and turns their events into a row launch or a context menu for the row.
 * The menu's actions meet in change_row, which gathers the row's slots with get_slots, applies one
 * function to each and records the result as a single undo step. Colours and clearing first run a
 * modal dialog and stop there unless the user accepts. Without a session, events, launches and row
 * changes do nothing.
 */
#include <gtkmm/colorselection.h>
#include <gtkmm/menu.h>
#include <gtkmm/messagedialog.h>

#include "zelt/compose.h"

#include "zedor2ezu/colors.h"
#include "zedor2ezu/keyboard.h"

#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "text/cue_slot_names.h"
#include "text/i18n.h"
#include "config/ui_config.h"

#include "midi/cue_box_ui.h"
#include "midi/cue_entry.h"
#include "midi/trigger_slots_command.h"

using VelmorCanvas::Duple;
using VelmorCanvas::Rect;

// While this is empty, clear_all_triggers shows its dialog; once set, it is called with the
// question instead.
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
	// Clearing the vector drops pointers and deletes no entry: the entries are canvas items made
	// with this box as parent. The handler captures row by value, so each entry reports its own
	// index.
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
	// 0.0625 is 1/16, one share for each of the n_cues rows, so the two must change together. A
	// box 320 high gives rows of 20, placed at y = 0, 20, 40 and so on up to 300.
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
	// The previous menu is destroyed here, and its managed submenus go with it. The item handlers
	// run after this method has returned, which is why they capture the action, style or offset
	// and the row by value.
	_context_menu.reset (new Gtk::Menu);
	_context_menu->set_name ("VelmorContextMenu");
	using namespace Gtk::Menu_Helpers;
	MenuList& items = _context_menu->items ();

	Gtk::Menu* follow = Gtk::manage (new Gtk::Menu);
	const VELMOR::FollowAction::Type types[] = { VELMOR::FollowAction::None, VELMOR::FollowAction::Stop, VELMOR::FollowAction::Again,
		                                     VELMOR::FollowAction::ReverseTrigger, VELMOR::FollowAction::ForwardTrigger };
	for (VELMOR::FollowAction::Type t : types) {
		const VELMOR::FollowAction fa (t);
		follow->items ().push_back (MenuElem (CueSlotNames::follow_action_to_string (fa, false), [this, fa, row] () { set_all_follow_action (fa, row); }));
	}
	Gtk::Menu* jump = Gtk::manage (new Gtk::Menu);
	for (int32_t i = 0; i < n_cues; ++i) {
		const VELMOR::FollowAction fa = VELMOR::FollowAction::jump_to ((uint32_t) i);
		jump->items ().push_back (MenuElem (VELMOR::cue_marker_name (i), [this, fa, row] () { set_all_follow_action (fa, row); }));
	}
	follow->items ().push_back (MenuElem (_("Jump..."), *jump));

	Gtk::Menu* launch = Gtk::manage (new Gtk::Menu);
	for (int s = 0; s <= 4; ++s) {
		const VELMOR::Trigger::LaunchStyle ls = VELMOR::Trigger::LaunchStyle (s);
		launch->items ().push_back (MenuElem (CueSlotNames::launch_style_to_string (ls), [this, ls, row] () { set_all_launch_style (ls, row); }));
	}

	Gtk::Menu* quantize = Gtk::manage (new Gtk::Menu);
	const Temporal::BBT_Offset qs[] = { { 4, 0, 0 }, { 2, 0, 0 }, { 1, 0, 0 }, { 0, 2, 0 }, { 0, 1, 0 }, { 0, 0, 960 }, { 0, 0, 480 }, { 0, 0, 240 }, { 0, 0, 120 }, { -1, 0, 0 } };
	for (Temporal::BBT_Offset const& o : qs) {
		quantize->items ().push_back (MenuElem (CueSlotNames::quantize_length_to_string (o), [this, o, row] () { set_all_quantization (o, row); }));
	}

	items.push_back (MenuElem (_("Set All Follow Actions..."), *follow));
	items.push_back (MenuElem (_("Set All Launch Styles..."), *launch));
	items.push_back (MenuElem (_("Set All Quantizations..."), *quantize));
	items.push_back (SeparatorElem ());
	items.push_back (MenuElem (_("Set All Colors..."), [this, row] () { set_all_colors (row); }));
	items.push_back (SeparatorElem ());
	items.push_back (MenuElem (_("Clear All..."), [this, row] () { clear_all_triggers (row); }));

	// With no event the popup is opened as if by button 3.
	_context_menu->popup (ev ? ev->button : 3, gtk_get_current_event_time ());
}

void
CueBoxUI::change_row (std::string const& name, uint64_t row, std::function<void (VELMOR::Trigger&)> const& change)
{
	std::vector<VELMOR::TriggerPtr> slots;
	get_slots (slots, row);
	if (!_session || slots.empty ()) {
		return;
	}
	// Each slot is matched to its track by comparing trigger box pointers, because the command
	// wants a reference made of the shared box and the slot's index.
	std::vector<VELMOR::TriggerReference> refs;
	for (VELMOR::TriggerPtr const& t : slots) {
		for (std::shared_ptr<VELMOR::Route> const& r : _session->get_routelist ()) {
			std::shared_ptr<VELMOR::Track> tk = std::dynamic_pointer_cast<VELMOR::Track> (r);
			if (tk && tk->triggerbox () && tk->triggerbox ().get () == &t->box ()) {
				refs.push_back (VELMOR::TriggerReference (tk->triggerbox (), t->index ()));
			}
		}
	}
	/* the whole row is one step back */
	TriggerSlotsCommand* cmd = new TriggerSlotsCommand (name, refs);
	// The order matters: the command is made before the slots change and told through changed()
	// afterwards. If it then reports itself empty, it is deleted here and the history gets no
	// step.
	for (VELMOR::TriggerPtr const& t : slots) {
		change (*t);
	}
	cmd->changed ();
	if (cmd->empty ()) {
		delete cmd;
		return;
	}
	_session->begin_reversible_command (name);
	_session->add_command (cmd);
	_session->commit_reversible_command ();
}

void
CueBoxUI::set_all_follow_action (VELMOR::FollowAction const& fa, uint64_t row)
{
	// Capturing by reference is enough, since change_row calls the function before it returns.
	// Action and probability change together, so one undo takes back both.
	change_row (_("set all follow actions"), row, [&fa] (VELMOR::Trigger& t) {
		t.set_follow_action0 (fa);
		t.set_follow_action_probability (0);
	});
}

void
CueBoxUI::set_all_colors (uint64_t row)
{
	// The dialog is made on first use and kept, but its colours go back to grey on each call.
	// run() blocks and leaves the dialog on screen, hence the hide() before the answer is looked
	// at.
	if (!_color_dialog) {
		_color_dialog.reset (new Gtk::ColorSelectionDialog (_("Set All Colors...")));
	}
	Gtk::ColorSelection* cs = _color_dialog->get_colorsel ();
	cs->set_has_opacity_control (false);
	cs->set_has_palette (true);
	const Gdk::Color grey = Zedor2ezu::gdk_color_from_rgba (0xbebebeff);
	cs->set_previous_color (grey);
	cs->set_current_color (grey);
	const int answer = _color_dialog->run ();
	_color_dialog->hide ();
	if (answer != Gtk::RESPONSE_OK && answer != Gtk::RESPONSE_ACCEPT) {
		return;
	}
	const uint32_t rgba = Zedor2ezu::gdk_color_to_rgba (cs->get_current_color ());
	change_row (_("set all colors"), row, [rgba] (VELMOR::Trigger& t) { t.set_color (rgba); });
}

void
CueBoxUI::get_slots (std::vector<VELMOR::TriggerPtr>& slots, uint64_t row) const
{
	// Slots are appended and the vector is not cleared first. Routes that are not tracks, tracks
	// without a trigger box and boxes with no trigger at this row add nothing.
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

void
CueBoxUI::set_all_launch_style (VELMOR::Trigger::LaunchStyle ls, uint64_t row)
{
	change_row (_("set all launch styles"), row, [ls] (VELMOR::Trigger& t) { t.set_launch_style (ls); });
}

void
CueBoxUI::set_all_quantization (Temporal::BBT_Offset const& q, uint64_t row)
{
	change_row (_("set all quantizations"), row, [&q] (VELMOR::Trigger& t) { t.set_quantization (q); });
}

void
CueBoxUI::clear_all_triggers (uint64_t row)
{
	std::vector<VELMOR::TriggerPtr> slots;
	get_slots (slots, row);
	// A row without data returns before the question is asked.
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
		// Closing the dialog by its window button gives another response and so counts as a no.
		// change_row looks the slots up afresh after the dialog, so the list gathered above serves
		// just the test for data.
		yes = d.run () == Gtk::RESPONSE_ACCEPT;
	}
	if (!yes) {
		return;
	}
	change_row (_("clear all slots"), row, [] (VELMOR::Trigger& t) { t.clear (); });
}

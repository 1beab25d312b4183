/*
 * Builds a column of lamps, one per cue, and keeps them in step with one follow action of a slot.
 * The trigger is the only store of the choice: a click writes a changed action to it, and
 * on_trigger_changed reads it back to light the lamps. The widgets are made when on_trigger_set
 * first runs, so until then there is nothing to refresh.
 */
#include <gtkmm/label.h>

#include "zelt/compose.h"

#include "velmor/cues/trigger.h"

#include "app_hooks/gui_shell.h"
#include "text/i18n.h"
#include "pages/cues/trigger_jump_dialog.h"

using namespace VELMOR;
using ZELT::string_compose;

TriggerJumpDialog::TriggerJumpDialog (bool second)
	: VelmorDialog ("", false, false)
	, _second (second)
{
	set_default_response (Gtk::RESPONSE_ACCEPT);
	/* closed with the program's other dialogs, it answers as a closed window
	 * does, so that its owner lets it go */
	_close_all = GUIShell::CloseAllDialogs.connect (sigc::mem_fun (*this, &TriggerJumpDialog::closed_with_all));
	signal_response ().connect ([this] (int) { _close_all.disconnect (); });
}

void
TriggerJumpDialog::closed_with_all ()
{
	response (Gtk::RESPONSE_CANCEL);
}

void
TriggerJumpDialog::on_trigger_set ()
{
	// The table is built once; a later call only refreshes titles and lamps.
	if (!_buttons.empty ()) {
		on_trigger_changed (ZELT::PropertyChange ());
		return;
	}
	_table.set_border_width (4);
	_table.set_spacings (4);
	for (int i = 0; i < (int) TriggerBox::default_triggers_per_box; ++i) {
		/* a lamp: lit while the cue is a target (the click itself does not
		 * light it; the trigger's news does) */
		VelmorWidgets::VelmorButton* b = Gtk::manage (new VelmorWidgets::VelmorButton (VelmorWidgets::VelmorButton::led_default_elements));
		b->signal_clicked.connect ([this, i] () { button_clicked (i); });
		Gtk::Label* l = Gtk::manage (new Gtk::Label (cue_marker_name (i)));
		l->set_alignment (1.0, 0.5);
		_table.attach (*l, 0, 1, i, i + 1, Gtk::FILL, Gtk::FILL);
		_table.attach (*b, 1, 2, i, i + 1, Gtk::EXPAND | Gtk::FILL, Gtk::FILL);
		// The position in _buttons is the cue number, which on_trigger_changed uses to find both
		// slot and target bit.
		_buttons.push_back (b);
	}
	get_vbox ()->pack_start (_table, false, false, 4);
	Gtk::Label* note = Gtk::manage (new Gtk::Label (_("Enabling multiple slots will result\nin an equal random probability of\nthe selected slots being launched.")));
	get_vbox ()->pack_start (*note, false, false, 4);
	show_all ();
	on_trigger_changed (ZELT::PropertyChange ());
}

void
TriggerJumpDialog::on_trigger_changed (ZELT::PropertyChange const&)
{
	TriggerPtr t = trigger ();
	if (!t) {
		return;
	}
	set_title (string_compose (_("Jump Target for: %1"), t->name ()));
	const FollowAction fa = _second ? t->follow_action1 () : t->follow_action0 ();
	// While this is set button_clicked returns at once, so lighting a lamp here cannot flip a
	// target.
	_updating = true;
	for (size_t i = 0; i < _buttons.size (); ++i) {
		if (TriggerPtr other = t->box ().trigger ((uint32_t) i)) {
			_buttons[i]->set_text (other->name ());
		}
		_buttons[i]->set_active (fa.targets.test (i));
	}
	_updating = false;
}

void
TriggerJumpDialog::button_clicked (int cue)
{
	TriggerPtr t = trigger ();
	if (_updating || !t || cue < 0 || cue >= (int) FollowAction::max_targets) {
		return;
	}
	// Works on a copy and writes it back whole, so the other targets stay: with target 1 set,
	// clicking 3 gives 1 and 3, and clicking 1 then leaves 3.
	FollowAction fa = _second ? t->follow_action1 () : t->follow_action0 ();
	fa.type = FollowAction::JumpTrigger;
	fa.targets.flip ((size_t) cue);
	if (_second) {
		t->set_follow_action1 (fa);
	} else {
		t->set_follow_action0 (fa);
	}
	/* (the lamp follows the trigger's news) */
	on_trigger_changed (ZELT::PropertyChange ());
}

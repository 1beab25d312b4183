#pragma once

/* The jump targets of one follow action of one slot: a lamp per cue,
 * lit while that cue is a target; a click turns the action into a jump and
 * flips that target. With several targets set, the slot jumps to one of
 * them at random, each as likely. */

#include <vector>

#include <gtkmm/dialog.h>
#include <gtkmm/table.h>
#include <gtkmm/togglebutton.h>

#include "pages/trigger_ui.h"

// Made with new by a slot's follow-action menu and deleted when it is
// answered or closed; each click reaches the slot at once.
class TriggerJumpDialog : public Gtk::Dialog, public TriggerUI
{
public:
	/* `second`: the slot's second follow action, else its first */
	explicit TriggerJumpDialog (bool second);

	void on_trigger_set () override;
	void on_trigger_changed (ZELT::PropertyChange const&) override;
	void button_clicked (int cue);

	std::vector<Gtk::ToggleButton*> const& cue_buttons () const { return _buttons; }

private:
	bool _second;
	bool _updating = false;
	Gtk::Table _table;
	std::vector<Gtk::ToggleButton*> _buttons;
};

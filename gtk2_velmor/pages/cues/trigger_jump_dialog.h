#pragma once

/* The jump targets of one follow action of one slot: a lamp per cue,
 * lit while that cue is a target; a click turns the action into a jump and
 * flips that target. With several targets set, the slot jumps to one of
 * them at random, each as likely. */

#include <vector>

#include <gtkmm/table.h>

#include "widgets/velmor_button.h"

#include "pages/trigger_ui.h"
#include "windows/velmor_dialog.h"

// Made with new by a slot's follow-action menu and deleted when it is
// answered or closed (also when the program closes its dialogs); each click
// reaches the slot at once.
class TriggerJumpDialog : public VelmorDialog, public TriggerUI
{
public:
	/* `second`: the slot's second follow action, else its first */
	explicit TriggerJumpDialog (bool second);

	void on_trigger_set () override;
	void on_trigger_changed (ZELT::PropertyChange const&) override;
	void button_clicked (int cue);

	std::vector<VelmorWidgets::VelmorButton*> const& cue_buttons () const { return _buttons; }

private:
	void closed_with_all ();

	/* to the program's closing of its dialogs, until the first answer: a
	 * second answer would let the GUI idle, and so delete the dialog, while
	 * it answers */
	sigc::connection _close_all;

	bool _second;
	bool _updating = false;
	Gtk::Table _table;
	std::vector<VelmorWidgets::VelmorButton*> _buttons;
};

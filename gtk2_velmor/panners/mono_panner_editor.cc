/*
 * Keeps two percent spinners and a panner's position control in step. A change of the control
 * arrives through the GUI loop and sets both spinners; a change of one spinner sets the other and
 * then the control. _ignore_changes stops the spinners from answering each other, and a null
 * _panner_widget turns all three paths off.
 */
#include "panners/mono_panner_editor.h"

#include <gtkmm/table.h>

#include "velmor/control/automation_control.h"

#include "zedor2ezu/utils.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "panners/mono_panner.h"

using namespace VELMOR;

MonoPannerEditor::MonoPannerEditor (MonoPanner* p)
	: PannerEditor (_("Mono Panner"))
	, _panner_widget (p)
	, _left_spin (0, 0)
	, _right_spin (0, 0)
	, _ignore_changes (false)
{
	Gtk::Table* t = Gtk::manage (new Gtk::Table (2, 3, false));
	t->set_row_spacings (6);
	t->set_col_spacings (6);
	Gtk::AttachOptions const ef = Gtk::EXPAND | Gtk::FILL;
	t->attach (*Gtk::manage (Zedor2ezu::left_aligned_label (_("Left"))), 0, 1, 0, 1, ef, ef, 0, 0);
	t->attach (_left_spin, 1, 2, 0, 1, ef, ef, 0, 0);
	t->attach (*Gtk::manage (Zedor2ezu::left_aligned_label (_("%"))), 2, 3, 0, 1, ef, ef, 0, 0);
	t->attach (*Gtk::manage (Zedor2ezu::left_aligned_label (_("Right"))), 0, 1, 1, 2, ef, ef, 0, 0);
	t->attach (_right_spin, 1, 2, 1, 2, ef, ef, 0, 0);
	t->attach (*Gtk::manage (Zedor2ezu::left_aligned_label (_("%"))), 2, 3, 1, 2, ef, ef, 0, 0);
	get_vbox ()->set_spacing (6);
	get_vbox ()->pack_start (*t, Gtk::PACK_EXPAND_WIDGET, 0);

	// The range has to be in place before update_editor below, since a spinner limits its value to
	// its range.
	for (Gtk::SpinButton* s : { &_left_spin, &_right_spin }) {
		s->set_increments (1, 10);
		s->set_range (0, 100);
	}

	p->position_control ()->Changed.connect (_connections, ZELT::invalidator (*this),
	                                         [this] (bool, ZELT::Controllable::GroupControlDisposition) { update_editor (); }, gui_loop ());
	p->DropReferences.connect (_connections, ZELT::invalidator (*this), [this] () { panner_going_away (); }, gui_loop ());

	_left_spin.signal_value_changed ().connect (sigc::mem_fun (*this, &MonoPannerEditor::left_changed));
	_right_spin.signal_value_changed ().connect (sigc::mem_fun (*this, &MonoPannerEditor::right_changed));

	show_all ();
	update_editor ();
}

void
MonoPannerEditor::panner_going_away ()
{
	// The handlers test this pointer before they use it, so the editor can outlast the widget
	// without touching it.
	_panner_widget = nullptr;
}

void
MonoPannerEditor::update_editor ()
{
	if (!_panner_widget) {
		return;
	}
	float const v = _panner_widget->position_control ()->get_value ();
	// set_value emits value_changed at once; without the flag, left_changed would write the value
	// just read back to the control.
	_ignore_changes = true;
	_left_spin.set_value (100.f - 100.f * v);
	_right_spin.set_value (100.f * v);
	_ignore_changes = false;
}

void
MonoPannerEditor::left_changed ()
{
	if (_ignore_changes || !_panner_widget) {
		return;
	}
	// Left 30 gives a position of 0.7, and the right spinner then shows 70.
	float const v = 1.f - _left_spin.get_value () * 0.01f;
	_ignore_changes = true;
	_right_spin.set_value (100.f * v);
	_panner_widget->position_control ()->set_value (v, ZELT::Controllable::NoGroup);
	_ignore_changes = false;
}

void
MonoPannerEditor::right_changed ()
{
	if (_ignore_changes || !_panner_widget) {
		return;
	}
	// Right is the position itself in percent: 70 gives 0.7, and left becomes 30.
	float const v = _right_spin.get_value () * 0.01f;
	_ignore_changes = true;
	_left_spin.set_value (100.f - 100.f * v);
	_panner_widget->position_control ()->set_value (v, ZELT::Controllable::NoGroup);
	_ignore_changes = false;
}

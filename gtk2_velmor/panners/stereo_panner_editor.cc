/*
 * Keeps two percent spinners and the panner's position and width controls in step, in both
 * directions. A spinner edit goes to its control as a fraction and then renews the other spinner's
 * range, because each value limits the other. A control change comes back through the GUI loop and
 * rewrites both spinners. One flag marks the time in which code sets a spinner, so that this is
 * not taken for a user's edit. Once the panner widget drops its references the pointer to it is
 * null, and the handlers return early.
 */
#include "panners/stereo_panner_editor.h"

#include <gtkmm/label.h>
#include <gtkmm/table.h>

#include "velmor/control/automation_control.h"
#include "velmor/mixer/panner.h"

#include "zedor2ezu/utils.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "panners/stereo_panner.h"

using namespace VELMOR;

StereoPannerEditor::StereoPannerEditor (StereoPanner* p)
	: PannerEditor (_("Stereo Panner"))
	, _panner_widget (p)
	, _position_spin (0, 0)
	, _width_spin (0, 0)
	, _ignore_changes (false)
{
	Gtk::Table* t = Gtk::manage (new Gtk::Table (2, 3, false));
	t->set_row_spacings (6);
	t->set_col_spacings (6);
	Gtk::AttachOptions const ef = Gtk::EXPAND | Gtk::FILL;
	t->attach (*Gtk::manage (Zedor2ezu::left_aligned_label (_("Position"))), 0, 1, 0, 1, ef, ef, 0, 0);
	t->attach (_position_spin, 1, 2, 0, 1, ef, ef, 0, 0);
	t->attach (*Gtk::manage (Zedor2ezu::left_aligned_label (_("%"))), 2, 3, 0, 1, ef, ef, 0, 0);
	t->attach (*Gtk::manage (Zedor2ezu::left_aligned_label (_("Width"))), 0, 1, 1, 2, ef, ef, 0, 0);
	t->attach (_width_spin, 1, 2, 1, 2, ef, ef, 0, 0);
	t->attach (*Gtk::manage (Zedor2ezu::left_aligned_label (_("%"))), 2, 3, 1, 2, ef, ef, 0, 0);
	get_vbox ()->set_spacing (6);
	get_vbox ()->pack_start (*t, Gtk::PACK_EXPAND_WIDGET, 0);

	_position_spin.set_increments (1, 10);
	_width_spin.set_increments (1, 10);
	// The ranges come before the first values: both spinners start with the empty range 0 to 0,
	// and Gtk clamps a value to its range.
	set_position_range ();
	set_width_range ();

	// One handler serves both controls: it reads both values again, so it need not know which one
	// changed.
	auto changed = [this] (bool, ZELT::Controllable::GroupControlDisposition) { update_editor (); };
	p->position_control ()->Changed.connect (_connections, ZELT::invalidator (*this), changed, gui_loop ());
	p->width_control ()->Changed.connect (_connections, ZELT::invalidator (*this), changed, gui_loop ());
	p->DropReferences.connect (_connections, ZELT::invalidator (*this), [this] () { panner_going_away (); }, gui_loop ());

	_position_spin.signal_value_changed ().connect (sigc::mem_fun (*this, &StereoPannerEditor::position_changed));
	_width_spin.signal_value_changed ().connect (sigc::mem_fun (*this, &StereoPannerEditor::width_changed));

	show_all ();
	update_editor ();
}

void
StereoPannerEditor::panner_going_away ()
{
	// The widget is not owned here, so nothing is deleted.
	_panner_widget = nullptr;
}

void
StereoPannerEditor::update_editor ()
{
	if (!_panner_widget) {
		return;
	}
	_ignore_changes = true;
	_position_spin.set_value (_panner_widget->position_control ()->get_value () * 100);
	_width_spin.set_value (_panner_widget->width_control ()->get_value () * 100);
	_ignore_changes = false;
}

void
StereoPannerEditor::position_changed ()
{
	if (_ignore_changes || !_panner_widget) {
		return;
	}
	_ignore_changes = true;
	// Percent to fraction: a spinner at 25 sets the control to 0.25.
	_panner_widget->position_control ()->set_value (_position_spin.get_value () * 0.01, ZELT::Controllable::NoGroup);
	/* the position decides how wide the image may be */
	set_width_range ();
	_ignore_changes = false;
}

void
StereoPannerEditor::width_changed ()
{
	if (_ignore_changes || !_panner_widget) {
		return;
	}
	_ignore_changes = true;
	_panner_widget->width_control ()->set_value (_width_spin.get_value () * 0.01, ZELT::Controllable::NoGroup);
	set_position_range ();
	_ignore_changes = false;
}

void
StereoPannerEditor::set_position_range ()
{
	if (!_panner_widget) {
		return;
	}
	// The panner's limits are fractions: 0.1 to 0.9 gives the spinner 10 to 90.
	std::pair<double, double> const r = _panner_widget->panner ()->position_range ();
	_position_spin.set_range (r.first * 100, r.second * 100);
}

void
StereoPannerEditor::set_width_range ()
{
	if (!_panner_widget) {
		return;
	}
	std::pair<double, double> const r = _panner_widget->panner ()->width_range ();
	_width_spin.set_range (r.first * 100, r.second * 100);
}

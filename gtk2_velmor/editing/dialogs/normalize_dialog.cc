/*
 * Collects the settings for normalizing regions and then serves as the progress display of the
 * analysis. The widgets start from static values, and run () stores them back through remember ()
 * whatever the response. run () does not hide the dialog on return, so the caller can go on to
 * report progress. The first report, in update_progress_gui (), switches the dialog to its
 * analysing state, in which on_response () treats closing the window like Cancel.
 */
#include <algorithm>

#include <gtkmm/box.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "text/i18n.h"

#include "editing/dialogs/normalize_dialog.h"

double NormalizeDialog::_last_target = 0;
bool NormalizeDialog::_last_true_peak = false;
bool NormalizeDialog::_last_constrain_rms = false;
double NormalizeDialog::_last_rms = -9;
bool NormalizeDialog::_last_constrain_lufs = false;
double NormalizeDialog::_last_lufs = -14;
bool NormalizeDialog::_last_individually = true;

NormalizeDialog::NormalizeDialog (bool more_than_one)
	: VelmorDialog (more_than_one ? _("Normalize regions") : _("Normalize region"), false, false)
	, _target_adj (_last_target, -112, 0, 0.1, 1)
	, _target_spin (_target_adj, 0.2, 2)
	, _true_peak (false)
	, _constrain_rms (_("Constrain RMS to:"))
	, _rms_adj (_last_rms, -112, 0, 0.1, 1)
	, _rms_spin (_rms_adj, 0.2, 2)
	, _constrain_lufs (_("Constrain LUFS to:"))
	, _lufs_adj (_last_lufs, -48, 0, 0.5, 1)
	, _lufs_spin (_lufs_adj, 0.2, 2)
	, _own (nullptr)
	, _common (nullptr)
	, _analysing (false)
{
	set_name ("NormalizeDialog");
	Gtk::VBox* vbox = manage (new Gtk::VBox (false, 12));

	Gtk::Table* tbl = manage (new Gtk::Table (3, 3));
	tbl->set_spacings (6);
	tbl->set_border_width (6);
	Gtk::Label* to = manage (new Gtk::Label (_("Normalize to:"), Gtk::ALIGN_END, Gtk::ALIGN_CENTER));
	tbl->attach (*to, 0, 1, 0, 1, Gtk::FILL, Gtk::SHRINK);
	_target_spin.set_digits (2);
	/* Enter in the target is "Normalize" */
	_target_spin.set_activates_default (true);
	tbl->attach (_target_spin, 1, 2, 0, 1, Gtk::FILL, Gtk::SHRINK);
	// The captions double as keys: set_true_peak () selects the entry by the same translated text,
	// so both places must change together.
	_unit.add_menu_elem (_("dBFS"), [this] () { set_true_peak (false); });
	_unit.add_menu_elem (_("dBTP"), [this] () { set_true_peak (true); });
	tbl->attach (_unit, 2, 3, 0, 1, Gtk::FILL, Gtk::SHRINK);

	tbl->attach (_constrain_rms, 0, 1, 1, 2, Gtk::FILL, Gtk::SHRINK);
	_rms_spin.set_digits (2);
	tbl->attach (_rms_spin, 1, 2, 1, 2, Gtk::FILL, Gtk::SHRINK);
	tbl->attach (*manage (new Gtk::Label (_("dBFS"), Gtk::ALIGN_START, Gtk::ALIGN_CENTER)), 2, 3, 1, 2, Gtk::FILL, Gtk::SHRINK);

	tbl->attach (_constrain_lufs, 0, 1, 2, 3, Gtk::FILL, Gtk::SHRINK);
	_lufs_spin.set_digits (2);
	tbl->attach (_lufs_spin, 1, 2, 2, 3, Gtk::FILL, Gtk::SHRINK);
	tbl->attach (*manage (new Gtk::Label (_("LUFS"), Gtk::ALIGN_START, Gtk::ALIGN_CENTER)), 2, 3, 2, 3, Gtk::FILL, Gtk::SHRINK);
	vbox->pack_start (*tbl, false, false);

	// With one region both buttons stay null, which normalize_individually () and remember () test
	// for.
	if (more_than_one) {
		Gtk::RadioButtonGroup group;
		_own = manage (new Gtk::RadioButton (group, _("Normalize each region using its own peak value")));
		_common = manage (new Gtk::RadioButton (group, _("Normalize each region using the peak value of all regions")));
		Gtk::VBox* choice = manage (new Gtk::VBox);
		choice->pack_start (*_own, false, false);
		choice->pack_start (*_common, false, false);
		vbox->pack_start (*choice, false, false);
		(_last_individually ? _own : _common)->set_active (true);
	}
	vbox->pack_start (_progress, false, false);
	get_vbox ()->pack_start (*vbox, true, true);

	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (_("Normalize"), Gtk::RESPONSE_ACCEPT);
	set_default_response (Gtk::RESPONSE_ACCEPT);

	_constrain_rms.set_active (_last_constrain_rms);
	_constrain_lufs.set_active (_last_constrain_lufs);
	_constrain_rms.signal_toggled ().connect (sigc::mem_fun (*this, &NormalizeDialog::update_sensitivity));
	_constrain_lufs.signal_toggled ().connect (sigc::mem_fun (*this, &NormalizeDialog::update_sensitivity));
	set_true_peak (_last_true_peak);
	// The ticks were set before the signals were connected, so the spinners need this first call
	// to match them.
	update_sensitivity ();
	show_all ();
	// show_all () also shows the bar, so it is hidden afterwards until the first progress report.
	_progress.hide ();
}

bool
NormalizeDialog::normalize_individually () const
{
	return !_own || _own->get_active ();
}

void
NormalizeDialog::set_true_peak (bool yn)
{
	_true_peak = yn;
	_unit.set_active (yn ? _("dBTP") : _("dBFS"));
}

void
NormalizeDialog::update_sensitivity ()
{
	_rms_spin.set_sensitive (_constrain_rms.get_active ());
	_lufs_spin.set_sensitive (_constrain_lufs.get_active ());
}

void
NormalizeDialog::remember () const
{
	// These are static members: they survive this dialog and seed the next one's adjustments and
	// ticks, which is also why a const method can write them.
	_last_target = target_peak ();
	_last_true_peak = _true_peak;
	_last_constrain_rms = constrain_rms ();
	_last_rms = target_rms ();
	_last_constrain_lufs = constrain_lufs ();
	_last_lufs = target_lufs ();
	/* one region has no such choice: the last one made stays */
	if (_own) {
		_last_individually = _own->get_active ();
	}
}

int
NormalizeDialog::run ()
{
	// The base call returns with the widgets intact, so their values can still be read after
	// Cancel or a closed window.
	const int r = Gtk::Dialog::run ();
	remember ();
	return r;
}

void
NormalizeDialog::update_progress_gui (float p)
{
	// _analysing is not reset afterwards, so the switch happens once per dialog and the accept
	// button stays off.
	if (!_analysing) {
		/* the analysis began: only Cancel is left to press */
		_analysing = true;
		_progress.show ();
		set_response_sensitive (Gtk::RESPONSE_ACCEPT, false);
	}
	_progress.set_fraction (std::min (1.f, std::max (0.f, p)));
}

void
NormalizeDialog::on_response (int r)
{
	// RESPONSE_DELETE_EVENT cancels only during the analysis; before it, closing just ends run ()
	// with that response. The base handler is called in either case.
	if (r == Gtk::RESPONSE_CANCEL || (_analysing && r == Gtk::RESPONSE_DELETE_EVENT)) {
		cancel ();
	}
	Gtk::Dialog::on_response (r);
}

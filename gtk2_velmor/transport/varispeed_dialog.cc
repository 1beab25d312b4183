/*
 * Keeps two views of one playback speed, semitones plus cents and a percentage, in step and passes
 * the result to the session. A change in a spin button runs apply_semitones or apply_percentage,
 * which caps the speed, rewrites the other view and ends in send. Because rewriting a field raises
 * the same change signals, both handlers do it with _ignore_changes set and return at once when
 * they find it so.
 */
#include <cmath>

#include <gtkmm/label.h>
#include <gtkmm/table.h>

#include "velmor/config/rc_configuration.h"
#include "velmor/session/session.h"

#include "widgets/velmor_button.h"
#include "widgets/velmor_icon.h"

#include "app/ui/velmor_ui.h"
#include "text/i18n.h"
#include "utils/utils.h"
#include "transport/varispeed_dialog.h"
#include "zelt/unwinder.h"


VarispeedDialog::VarispeedDialog ()
	: VelmorDialog (_("Varispeed"), false, false)
	, _semitones_adj (0, -12, 12, 1, 4, 0)
	, _cents_adj (0, -100, 100, 1, 10, 0)
	, _percent_adj (100, 48, 200, 1, 10, 0)
	, _semitones_spin (_semitones_adj, 0, 0)
	, _cents_spin (_cents_adj, 0, 0)
	, _percent_spin (_percent_adj, 0, 0)
	, _ignore_changes (false)
{
	Gtk::Table* t = Gtk::manage (new Gtk::Table (5, 2, false));
	t->set_row_spacings (6);
	t->set_col_spacings (6);
	char const* labels[] = { _("Semitones:"), _("Cents:"), _("Percentage:") };
	Gtk::SpinButton* spins[] = { &_semitones_spin, &_cents_spin, &_percent_spin };
	for (int r = 0; r < 3; ++r) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label (labels[r]));
		l->set_alignment (0.0, 0.5);
		t->attach (*l, 0, 1, r, r + 1, Gtk::FILL, Gtk::EXPAND);
		t->attach (*spins[r], 1, 2, r, r + 1, Gtk::FILL, Gtk::AttachOptions (0));
		spins[r]->set_can_focus (false);
	}
	VelmorWidgets::VelmorButton* pic = Gtk::manage (new VelmorWidgets::VelmorButton (VelmorWidgets::VelmorButton::Element (256)));
	pic->set_icon (VelmorWidgets::VelmorIcon::Icon (56));
	pic->set_tweaks (VelmorWidgets::VelmorButton::Tweaks (160));
	t->attach (*pic, 3, 4, 0, 4, Gtk::AttachOptions (0), Gtk::AttachOptions (0));

	get_vbox ()->set_spacing (6);
	get_vbox ()->pack_start (*t, false, false);

	// Semitones and cents share a handler since together they form one value.
	_semitones_spin.signal_value_changed ().connect (sigc::mem_fun (*this, &VarispeedDialog::apply_semitones));
	_cents_spin.signal_value_changed ().connect (sigc::mem_fun (*this, &VarispeedDialog::apply_semitones));
	_percent_spin.signal_value_changed ().connect (sigc::mem_fun (*this, &VarispeedDialog::apply_percentage));
	show_all_children ();
}

VarispeedDialog::~VarispeedDialog ()
{
}

double
VarispeedDialog::semitones_to_speed (int semitones, int cents)
{
	const int t = 100 * semitones + cents;
	return pow (2.0, t / 1200.0);
}

void
VarispeedDialog::speed_to_semitones (double speed, int& semitones, int& cents)
{
	// The factor is 12 / ln 2, so g counts semitones: speed 2 gives 12, speed 0.5 gives -12.
	const double g = log (speed) * 17.31234049066756;
	// fmod keeps the sign of g. Speed 1.05 gives g = 0.845, c = 84 and so 1 semitone less 16
	// cents; 0.95 gives g = -0.888 and so 0 semitones and -88 cents.
	const int c = (int) (100.0 * fmod (g, 1.0));
	if (c > 50) {
		semitones = (int) (g + 1);
		cents = c - 100;
	} else {
		semitones = (int) g;
		cents = c;
	}
}

// Call this only with _ignore_changes set: otherwise the first set_value would run apply_semitones
// on new semitones and old cents.
void
VarispeedDialog::set_fields_from_speed (double s)
{
	int semi, cents;
	speed_to_semitones (s, semi, cents);
	_semitones_adj.set_value (semi);
	_cents_adj.set_value (cents);
}

void
VarispeedDialog::send (double s)
{
	if (_session && _session->default_play_speed () != s) {
		_session->request_default_play_speed (s, VELMOR::TRS_UI);
	}
}

void
VarispeedDialog::apply_semitones ()
{
	if (_ignore_changes) {
		return;
	}
	const int t = (int) (100 * _semitones_spin.get_value () + _cents_spin.get_value ());
	double s = pow (2.0, t / 1200.0);
	{
		ZELT::Unwinder<bool> ig (_ignore_changes, true);
		const double maxs = VELMOR::Config->get_max_transport_speed ();
		// Writing the capped speed back keeps the fields true to what is sent: with a maximum of
		// 1.5, 12 semitones turn into 7 semitones and 1 cent.
		if (s >= maxs) {
			set_fields_from_speed (maxs);
			s = maxs;
		}
		_percent_adj.set_value (s * 100.0);
	}
	send (s);
}

void
VarispeedDialog::apply_percentage ()
{
	if (_ignore_changes) {
		return;
	}
	double s = _percent_spin.get_value () * 0.01;
	{
		ZELT::Unwinder<bool> ig (_ignore_changes, true);
		const double maxs = VELMOR::Config->get_max_transport_speed ();
		if (s >= maxs) {
			_percent_adj.set_value (maxs * 100.0);
			s = maxs;
		}
		set_fields_from_speed (fabs (s));
	}
	send (s);
}

void
VarispeedDialog::adj_semi (double delta)
{
	const int t = (int) (100 * _semitones_spin.get_value () + _cents_spin.get_value ());
	// Division and remainder both truncate toward zero, so the two parts share a sign: n = -150
	// gives -1 semitone and -50 cents.
	const int n = (int) (t + 100 * delta);
	_semitones_spin.set_value (n / 100);
	_cents_spin.set_value (n % 100);
}

void
VarispeedDialog::on_show ()
{
	// Hiding sent 1.0 but left the fields alone, so this brings their speed back.
	apply_semitones ();
	VelmorDialog::on_show ();
	set_position (Gtk::WIN_POS_NONE);
}

void
VarispeedDialog::on_hide ()
{
	if (_session && _session->default_play_speed () != 1.0) {
		_session->request_default_play_speed (1.0, VELMOR::TRS_UI);
	}
	VelmorDialog::on_hide ();
}

bool
VarispeedDialog::on_key_press_event (GdkEventKey* ev)
{
	Gtk::Window* main = VELMOR_UI::theVelmorUI ? &VELMOR_UI::theVelmorUI->main_window_ref () : nullptr;
	return VELMOR_UI_UTILS::relay_key_press (ev, main);
}

/*
 * Lays out two whole-number spinners in a table and adds their values into one signed distance.
 * Each spinner works on an adjustment member, which the header declares first so that it exists
 * when the spinner is built. The result is read straight from the adjustments.
 */
#include "editing/dialogs/transpose_dialog.h"

#include <gtkmm/label.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "text/i18n.h"

TransposeDialog::TransposeDialog (Gtk::Window& parent)
	: VelmorDialog (parent, _("Transpose MIDI"), false, false)
	, _octaves_adjustment (0.0, -4.0, 4.0, 1.0, 2.0, 0.0)
	, _semitones_adjustment (0.0, -12.0, 12.0, 1.0, 4.0, 0.0)
	, _octaves_spinner (_octaves_adjustment, 0.0, 0)
	, _semitones_spinner (_semitones_adjustment, 0.0, 0)
{
	Gtk::Table* t = Gtk::manage (new Gtk::Table (2, 2, false));
	t->set_row_spacings (6);
	t->set_col_spacings (6);

	Gtk::Label* l = Gtk::manage (new Gtk::Label (_("Octaves:"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false));
	t->attach (*l, 0, 1, 0, 1, Gtk::FILL, Gtk::EXPAND, 0, 0);
	t->attach (_octaves_spinner, 1, 2, 0, 1, Gtk::FILL, Gtk::AttachOptions (0), 0, 0);

	l = Gtk::manage (new Gtk::Label (_("Semitones:"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false));
	t->attach (*l, 0, 1, 1, 2, Gtk::FILL, Gtk::EXPAND, 0, 0);
	t->attach (_semitones_spinner, 1, 2, 1, 2, Gtk::FILL, Gtk::AttachOptions (0), 0, 0);

	get_vbox ()->set_spacing (6);
	get_vbox ()->pack_start (*t, false, false);

	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (_("Transpose"), Gtk::RESPONSE_ACCEPT);

	show_all_children ();
}

int
TransposeDialog::semitones () const
{
	/* the adjustments hold typed values to their ranges */
	return (int) _octaves_adjustment.get_value () * 12 + (int) _semitones_adjustment.get_value ();
}

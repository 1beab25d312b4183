#pragma once

/* The options of a MIDI quantize: the grids that note starts and ends move
 * to, whether they move at all, the threshold below which a note stays, the
 * strength of the move and an optional swing. Read by whoever builds the
 * engine's quantize operation; nothing is saved. */

#include <string>
#include <vector>

#include <gtkmm/adjustment.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/table.h>

#include "temporal/beats.h"

#include "windows/velmor_dialog.h"

namespace VELMOR {
class Quantize;
}

class EditingContext;

/* Part of the MIDI tools panel (its "Quantize" section), managed by it. */
class QuantizeWidget : public Gtk::Table
{
public:
	explicit QuantizeWidget (EditingContext&);

	/* the grid lengths of the start and end combos */
	Temporal::Beats start_grid_size () const;
	Temporal::Beats end_grid_size () const;
	/* a grid entry's length: "Main Grid" is the editing context's grid (one
	 * beat when it has no musical length), an unknown text one beat */
	Temporal::Beats grid_size_to_musical_time (std::string const&) const;
	float strength () const { return (float) strength_adjustment.get_value (); }
	/* 0 unless "Swing" is ticked */
	float swing () const;
	/* whole ticks */
	Temporal::Beats threshold () const;

	/* a new quantize operation of these settings; the caller owns it */
	VELMOR::Quantize* make_quantize () const;

	/* the grid entries as shown (translated), "Main Grid" first */
	static std::vector<std::string> grid_strings;

	Gtk::ComboBoxText start_grid_combo;
	Gtk::ComboBoxText end_grid_combo;
	Gtk::Adjustment strength_adjustment;
	Gtk::SpinButton strength_spinner;
	Gtk::Adjustment swing_adjustment;
	Gtk::SpinButton swing_spinner;
	Gtk::CheckButton swing_button;
	Gtk::Adjustment threshold_adjustment;
	Gtk::SpinButton threshold_spinner;
	Gtk::CheckButton snap_start_button;
	Gtk::CheckButton snap_end_button;

private:
	EditingContext& _editing_context;
	Gtk::Label strength_label;
	Gtk::Label threshold_label;
};

/* The quantize options in a dialog with Cancel and "Quantize". */
class QuantizeDialog : public VelmorDialog
{
public:
	QuantizeDialog (Gtk::Window& parent, EditingContext&);

	QuantizeWidget& widget () { return _widget; }

private:
	QuantizeWidget _widget;
};

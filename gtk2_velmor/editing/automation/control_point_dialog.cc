#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>

#include "noktal/control_list.h"

#include "zedor2ezu/gtk_ui.h"

#include "text/i18n.h"
#include "editing/automation/automation_line.h"
#include "editing/automation/control_point.h"
#include "editing/automation/control_point_dialog.h"

ControlPointDialog::ControlPointDialog (ControlPoint* p, bool multi)
	: VelmorDialog (_("Control point"), false, false)
	, _point (p)
	, _apply_to_selected (_("Apply to selected points"), false)
{
	AutomationLine* line = _point->line ();
	/* the point's value as the list holds it: its pixel is rounded to the
	 * line's height and would show a value the point does not have */
	std::string text;
	if (line) {
		const double fraction = _point->model () ? line->model_to_view_fraction (_point->model ()->value) : line->fraction_of_y (_point->get_y ());
		text = line->fraction_to_string (fraction);
	}
	if (text == _("on")) {
		text = "1";
	} else if (text == _("off")) {
		text = "0";
	}
	const std::string::size_type sp = text.rfind (' ');
	if (sp != std::string::npos) {
		_value.set_text (text.substr (0, sp));
		_unit = text.substr (sp + 1);
	} else {
		_value.set_text (text);
	}

	Gtk::HBox* b = Gtk::manage (new Gtk::HBox (false, 4));
	b->pack_start (*Gtk::manage (new Gtk::Label (_("Value"))), Gtk::PACK_EXPAND_WIDGET, 0);
	b->pack_start (_value, Gtk::PACK_EXPAND_WIDGET, 0);
	if (sp != std::string::npos) {
		b->pack_start (*Gtk::manage (new Gtk::Label (_unit)), Gtk::PACK_EXPAND_WIDGET, 0);
	}
	get_vbox ()->pack_start (*b, Gtk::PACK_EXPAND_WIDGET, 0);

	_apply_to_selected.set_active (true);
	get_vbox ()->pack_start (_apply_to_selected, Gtk::PACK_EXPAND_WIDGET, 0);
	Zedor2ezu::UI::set_tip (_apply_to_selected,
	                        _("<b>When enabled</b> the given value is applied to all selected automation points on the same line as the point being edited.\n\n<b>When disabled</b> only the current automation point is modified."));
	_apply_to_selected.set_sensitive (multi);

	get_vbox ()->set_spacing (4);
	show_all ();

	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (Gtk::Stock::APPLY, Gtk::RESPONSE_ACCEPT);
	set_default_response (Gtk::RESPONSE_ACCEPT);
	_value.set_activates_default ();
	_value.set_can_focus ();
	_value.grab_focus ();
}

double
ControlPointDialog::get_y_fraction () const
{
	AutomationLine* line = _point->line ();
	return line ? line->string_to_fraction (_value.get_text ()) : 0;
}

bool
ControlPointDialog::all_selected_points () const
{
	return _apply_to_selected.get_active ();
}

/* The selection properties box below the editor's rows: the route or the
 * region that is selected, shown and hidden by "show-editor-props". */

#include <gtkmm/box.h>
#include <gtkmm/toggleaction.h>

#include "widgets/tabbable.h"

#include "app/ui/velmor_ui.h"
#include "text/i18n.h"
#include "editing/editor/editor.h"
#include "editing/properties/selection_properties_box.h"

void
Editor::build_properties_row ()
{
	_properties_row = new Gtk::HBox (false, 0);
	/* the editor's box: route and region panes */
	_properties_box = new SelectionPropertiesBox (SelectionPropertiesBox::DispositionMask (SelectionPropertiesBox::ShowRoute | SelectionPropertiesBox::ShowRegion));
	_properties_row->pack_start (*_properties_box, true, true, 0);
	/* an unmapped box shows nothing and so asks for no height; a pane of no
	 * height is never mapped again, and the box would stay empty for good:
	 * a strut keeps the row at least a pixel high */
	Gtk::VBox* strut = Gtk::manage (new Gtk::VBox);
	strut->set_size_request (0, 1);
	_properties_row->pack_start (*strut, false, false, 0);
	strut->show ();
	_properties_box->show ();
	_properties_row->show ();

	_show_editor_props_action = toggle_reg_sens (_editor_actions, "show-editor-props", _("Show Editor Properties Box"), [this] () {
		show_editor_props (_show_editor_props_action->get_active ());
	});
	_show_editor_props_action->set_tooltip (_("Show/Hide Bottom Panel"));
}

void
Editor::show_editor_props (bool yn)
{
	if (_show_editor_props_action && _show_editor_props_action->get_active () != yn) {
		/* the action's handler comes back here */
		_show_editor_props_action->set_active (yn);
		return;
	}
	if (VelmorWidgets::Tabbable* page = VELMOR_UI::theVelmorUI ? VELMOR_UI::theVelmorUI->tabbable_by_name ("editor") : 0) {
		page->showhide_att_bottom (yn);
	}
}

bool
Editor::editor_props_shown () const
{
	return _show_editor_props_action && _show_editor_props_action->get_active ();
}

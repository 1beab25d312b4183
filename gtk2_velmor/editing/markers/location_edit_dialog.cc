#include <gtkmm/stock.h>

#include "zelt/compose.h"
#include "zelt/memento_command.h"

#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "config/i18n.h"
#include "config/ui_config.h"
#include "editing/markers/location_edit_dialog.h"

using ZELT::string_compose;

LocationEditDialog::LocationEditDialog (VELMOR::Session& s, VELMOR::Location& l, bool edit)
	: VelmorWidgets::Prompter (true, true)
	, _session (s)
	, _location (l)
	, _edit (edit)
{
	const std::string action = edit ? _("Edit") : _("Rename");
	set_title (title_for (l, edit));
	set_name ("MarkRenameWindow");
	set_size_request (250, -1);
	set_position (UIConfiguration::instance ().get_default_window_position ());
	set_prompt (_("New Name:"));
	change_labels (action, _("Cancel"));
	set_initial_text (l.name (), false);
}

std::string
LocationEditDialog::title_for (VELMOR::Location const& l, bool edit)
{
	const std::string action = edit ? _("Edit") : _("Rename");
	if (l.is_section ()) {
		return string_compose (_("%1 Arrangement Section"), action);
	}
	if (l.is_range ()) {
		return string_compose (_("%1 Range"), action);
	}
	return string_compose (_("%1 Marker"), action);
}

void
LocationEditDialog::apply (bool with_command)
{
	VELMOR::Locations* locs = _session.locations ();
	XMLNode* before = &locs->get_state ();
	if (with_command) {
		_session.begin_reversible_command (_edit ? _("edit marker") : _("rename marker"));
	}
	std::string name;
	get_result (name, true);
	_location.set_name (name);
	_session.set_dirty ();
	if (with_command) {
		XMLNode* after = &locs->get_state ();
		_session.add_command (new ZELT::MementoCommand<VELMOR::Locations> (*locs, before, after));
		_session.commit_reversible_command ();
	} else {
		delete before;
	}
}

bool
LocationEditDialog::run_and_apply (bool with_command)
{
	show_all ();
	if (run () != Gtk::RESPONSE_ACCEPT) {
		return false;
	}
	apply (with_command);
	return true;
}

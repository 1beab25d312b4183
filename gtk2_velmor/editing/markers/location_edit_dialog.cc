/*
 * The constructor fills the prompt from the location and, in edit mode, adds the scene change's
 * widgets; run_and_apply shows the dialog and hands an accepted result to apply. The location is
 * not written before apply, which reads the name and the widgets at that moment. The dialog keeps
 * references to the session and the location, so both must outlive it. The spinners hold values
 * one higher than the stored ones, and loading and applying must shift by the same amount.
 */
#include <gtkmm/stock.h>

#include "zelt/compose.h"
#include "zelt/memento_command.h"

#include "velmor/session/location.h"
#include "velmor/session/scene_change.h"
#include "velmor/session/session.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "editing/markers/location_edit_dialog.h"

using ZELT::string_compose;

// The adjustments' limits are shown values: 1 to 128 and 1 to 16 become 0 to 127 and 0 to 15 in
// apply. In rename mode the scene widgets exist but are neither packed nor connected.
LocationEditDialog::LocationEditDialog (VELMOR::Session& s, VELMOR::Location& l, bool edit)
	: VelmorWidgets::Prompter (true, true)
	, _session (s)
	, _location (l)
	, _edit (edit)
	, _program_adjustment (1, 1, 128, 1, 10, 0)
	, _bank_adjustment (1, 1, 128, 1, 10, 0)
	, _channel_adjustment (1, 1, 16, 1, 4, 0)
	, _program_spinner (_program_adjustment, 0, 0)
	, _bank_spinner (_bank_adjustment, 0, 0)
	, _channel_spinner (_channel_adjustment, 0, 0)
	, _use_scene_change (_("Use scene change"))
{
	const std::string action = edit ? _("Edit") : _("Rename");
	set_title (title_for (l, edit));
	set_name ("MarkRenameWindow");
	set_size_request (250, -1);
	set_position (UIConfiguration::instance ().get_default_window_position ());
	set_prompt (_("New Name:"));
	/* the accept button, labelled with what it does */
	add_button (action, Gtk::RESPONSE_ACCEPT);
	change_labels (action, _("Cancel"));
	set_initial_text (l.name (), false);
	if (edit) {
		build_scene_change_area ();
	}
}

void
LocationEditDialog::build_scene_change_area ()
{
	// The cast gives null both for no scene change and for one of another kind; the spinners then
	// keep their initial 1.
	std::shared_ptr<VELMOR::MIDISceneChange> msc = std::dynamic_pointer_cast<VELMOR::MIDISceneChange> (_location.scene_change ());
	if (msc) {
		/* shown from 1; a bank or program never sent shows as 1 */
		_program_adjustment.set_value (std::max (0, msc->program ()) + 1);
		// A stored -1 gives max(0, -1) + 1 = 1, and a stored 5 gives 6.
		_bank_adjustment.set_value (std::max (0, msc->bank ()) + 1);
		_channel_adjustment.set_value (msc->channel () + 1);
	}
	for (Gtk::Adjustment* a : { &_program_adjustment, &_bank_adjustment, &_channel_adjustment }) {
		// Connected after the stored values are loaded, so that loading them does not count as a
		// change.
		a->signal_value_changed ().connect (sigc::mem_fun (*this, &LocationEditDialog::scene_value_changed));
	}

	_heading.set_markup (string_compose ("<span size=\"large\" weight=\"bold\">%1</span>", _("Scene Change")));
	struct Row {
		Gtk::HBox& box;
		Gtk::Label& label;
		Gtk::SpinButton& spinner;
		std::string text;
	} rows[] = {
		{ _program_row, _program_label, _program_spinner, _("Program Number") },
		{ _bank_row, _bank_label, _bank_spinner, _("Bank Number") },
		{ _channel_row, _channel_label, _channel_spinner, _("Channel") },
	};
	_scene_box.set_spacing (12);
	_scene_box.pack_start (_heading, false, false);
	for (Row& r : rows) {
		r.label.set_text (r.text);
		r.label.set_alignment (1.0, 0.5);
		r.box.set_spacing (12);
		r.box.pack_start (r.label, true, true);
		r.box.pack_start (r.spinner, true, false);
		_scene_box.pack_start (r.box, false, false);
	}
	_use_row.pack_start (_use_scene_change, false, false);
	_scene_box.pack_start (_use_row, true, true);

	_use_scene_change.signal_toggled ().connect (sigc::mem_fun (*this, &LocationEditDialog::use_scene_change_toggled));
	/* both ways once, so that the spinners start as the check says */
	_use_scene_change.set_active (!msc);
	// GTK emits toggled only when the state changes, and the button starts off. Without a scene
	// change it goes on and then off here, so the handler ends with insensitive spinners; with
	// one, only this call changes it.
	_use_scene_change.set_active ((bool) msc);

	get_vbox ()->pack_end (_scene_box, false, false);
	_scene_box.show_all ();
}

void
LocationEditDialog::scene_value_changed ()
{
	set_response_sensitive (Gtk::RESPONSE_ACCEPT, true);
}

void
LocationEditDialog::use_scene_change_toggled ()
{
	const bool yn = _use_scene_change.get_active ();
	_program_spinner.set_sensitive (yn);
	_bank_spinner.set_sensitive (yn);
	_channel_spinner.set_sensitive (yn);
}

std::string
LocationEditDialog::title_for (VELMOR::Location const& l, bool edit)
{
	const std::string action = edit ? _("Edit") : _("Rename");
	// Tested before the range and the marker, because a section can carry the mark flag too and
	// would otherwise be titled as a marker.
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
	// The state has to be taken before the name or the scene change is touched, or undo would have
	// nothing to go back to.
	XMLNode* before = &locs->get_state ();
	if (with_command) {
		_session.begin_reversible_command (_edit ? _("edit marker") : _("rename marker"));
	}
	std::string name;
	get_result (name, true);
	_location.set_name (name);
	if (_edit) {
		if (!_use_scene_change.get_active ()) {
			_location.set_scene_change (std::shared_ptr<VELMOR::SceneChange> ());
		} else {
			const int program = (int) _program_adjustment.get_value () - 1;
			const int bank = (int) _bank_adjustment.get_value () - 1;
			const int channel = (int) _channel_adjustment.get_value () - 1;
			std::shared_ptr<VELMOR::MIDISceneChange> msc = std::dynamic_pointer_cast<VELMOR::MIDISceneChange> (_location.scene_change ());
			if (!msc) {
				_location.set_scene_change (std::shared_ptr<VELMOR::SceneChange> (new VELMOR::MIDISceneChange (channel, bank, program)));
			} else {
				// Changing the attached object in place bypasses set_scene_change, so the signal
				// is sent by hand afterwards.
				msc->set_channel (channel);
				msc->set_program (program);
				msc->set_bank (bank);
				/* the values of the one already attached changed */
				VELMOR::Location::scene_changed (&_location); /* EMIT SIGNAL */
			}
		}
	}
	_session.set_dirty ();
	if (with_command) {
		XMLNode* after = &locs->get_state ();
		_session.add_command (new ZELT::MementoCommand<VELMOR::Locations> (*locs, before, after));
		_session.commit_reversible_command ();
	} else {
		// No undo command takes this node over, so it is freed here.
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

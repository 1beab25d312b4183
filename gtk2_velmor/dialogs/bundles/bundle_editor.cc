/*
 * Edits a user bundle in place through a name entry, a direction chooser and a routing grid. The
 * handlers write straight to the shared bundle, so there is nothing to apply or undo on closing.
 * The grid depends on the bundle's direction and has its ports set up again when that changes and
 * whenever the window is mapped.
 */
#include "dialogs/bundles/bundle_editor.h"

#include <gtkmm/alignment.h>
#include <gtkmm/label.h>
#include <gtkmm/table.h>

#include "velmor/backend/bundle.h"

#include "text/i18n.h"
#include "utils/utils.h"

// The matrix is built before _bundle, following the order of the members, so it is given the
// parameter and not the still empty member.
BundleEditor::BundleEditor (VELMOR::Session* session, std::shared_ptr<VELMOR::UserBundle> bundle)
	: VelmorDialog (_("Edit Bundle"), false, false)
	, _matrix (this, session, bundle)
	, _bundle (bundle)
{
	Gtk::Table* t = Gtk::manage (new Gtk::Table (3, 2));
	t->set_spacings (4);

	Gtk::Alignment* a = Gtk::manage (new Gtk::Alignment (1, 0.5, 0, 1));
	a->add (*Gtk::manage (new Gtk::Label (_("Name:"))));
	t->attach (*a, 0, 1, 0, 1, Gtk::FILL, Gtk::FILL);
	t->attach (_name, 1, 2, 0, 1);
	_name.set_text (_bundle->name ());
	_name.signal_changed ().connect (sigc::mem_fun (*this, &BundleEditor::name_changed));

	a = Gtk::manage (new Gtk::Alignment (1, 0.5, 0, 1));
	a->add (*Gtk::manage (new Gtk::Label (_("Direction:"))));
	t->attach (*a, 0, 1, 1, 2, Gtk::FILL, Gtk::FILL);
	a = Gtk::manage (new Gtk::Alignment (0, 0.5, 0, 1));
	a->add (_input_or_output);
	t->attach (*a, 1, 2, 1, 2);
	_input_or_output.append_text (_("Destination"));
	_input_or_output.append_text (_("Source"));
	_input_or_output.set_active (_bundle->ports_are_inputs () ? 0 : 1);
	_input_or_output.signal_changed ().connect (sigc::mem_fun (*this, &BundleEditor::input_or_output_changed));

	get_vbox ()->pack_start (*t, false, false);
	get_vbox ()->pack_start (_matrix);
	get_vbox ()->set_spacing (4);

	show_all ();
	// Connected to run after the default handler, so a key the name entry uses does not reach the
	// grid.
	signal_key_press_event ().connect (sigc::mem_fun (_matrix, &BundleEditorMatrix::key_press), true);
}

void
BundleEditor::name_changed ()
{
	_bundle->set_name (_name.get_text ());
}

void
BundleEditor::input_or_output_changed ()
{
	/* ports of the other direction mean nothing now */
	_bundle->remove_ports_from_channels ();
	// The test compares translated text, so this string must stay the same as the one appended in
	// the constructor.
	if (_input_or_output.get_active_text () != _("Source")) {
		_bundle->set_ports_are_inputs ();
	} else {
		_bundle->set_ports_are_outputs ();
	}
	// Has to come after the direction is set, because the grid gathers its other side by
	// ports_are_inputs.
	_matrix.setup_all_ports ();
}

void
BundleEditor::on_show ()
{
	VelmorDialog::on_show ();
	std::pair<uint32_t, uint32_t> const pm_max = _matrix.max_size ();
	VELMOR_UI_UTILS::resize_window_to_proportion_of_monitor (this, pm_max.first, pm_max.second);
}

void
BundleEditor::on_map ()
{
	_matrix.setup_all_ports ();
	VelmorDialog::on_map ();
}

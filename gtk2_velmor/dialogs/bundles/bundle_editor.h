#pragma once

/* "Edit Bundle": one user bundle's name, direction and, in a routing grid,
 * the ports of each of its channels. Every change goes to the engine's bundle
 * at once (a change of direction empties every channel); closed with the
 * window's close control. */

#include <memory>

#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>

#include "windows/velmor_dialog.h"
#include "dialogs/bundles/bundle_editor_matrix.h"

namespace VELMOR {
class UserBundle;
}

// Run modally by the bundle manager's New and Edit buttons; GUI thread only.
class BundleEditor : public VelmorDialog
{
public:
	BundleEditor (VELMOR::Session*, std::shared_ptr<VELMOR::UserBundle>);

	BundleEditorMatrix& matrix () { return _matrix; }
	Gtk::Entry& name_entry () { return _name; }
	Gtk::ComboBoxText& direction_chooser () { return _input_or_output; }

protected:
	// the window sized to the grid (within a share of the monitor)
	void on_show () override;
	void on_map () override;

private:
	BundleEditorMatrix _matrix;
	std::shared_ptr<VELMOR::UserBundle> _bundle;
	Gtk::Entry _name;
	Gtk::ComboBoxText _input_or_output;

	// the name and direction go to the bundle as they are edited
	void name_changed ();
	// the direction changed: every channel's ports are dropped first
	void input_or_output_changed ();
};

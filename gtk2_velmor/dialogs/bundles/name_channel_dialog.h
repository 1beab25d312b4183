#pragma once

/* The name of a bundle channel being added ("Add Channel") or renamed
 * ("Rename Channel"); run modally by the bundle editor's grid. */

#include <memory>
#include <string>

#include <gtkmm/entry.h>

#include "windows/velmor_dialog.h"

namespace VELMOR {
class Bundle;
}

// Made on the stack for one question; the grid applies the name only on the
// dialog's accept response.
class NameChannelDialog : public VelmorDialog
{
public:
	// "Add Channel" with an empty name; the other form renames channel `channel`
	// (0-based) of the bundle, starting from its name
	NameChannelDialog ();
	NameChannelDialog (std::shared_ptr<VELMOR::Bundle>, uint32_t channel);

	// the name as typed
	std::string get_name () const;
	Gtk::Entry& name_entry () { return _name; }

private:
	std::shared_ptr<VELMOR::Bundle> _bundle;
	Gtk::Entry _name;
	bool _adding;

	void setup ();
};

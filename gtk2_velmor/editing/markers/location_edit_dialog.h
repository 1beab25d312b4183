#pragma once

/* The small modal dialog that renames a marker, range or arrangement
 * section ("Rename ...") or edits it ("Edit ..."). Accepting applies the
 * name, stripped of surrounding white space, optionally as one undo step;
 * cancelling changes nothing. */

#include <string>

#include "widgets/dialogs.h"

namespace VELMOR {
class Location;
class Session;
}

class LocationEditDialog : public VelmorWidgets::Prompter
{
public:
	LocationEditDialog (VELMOR::Session&, VELMOR::Location&, bool edit);

	/* "Rename Marker", "Edit Range", "Rename Arrangement Section", ... */
	static std::string title_for (VELMOR::Location const&, bool edit);
	/* runs the dialog; true when accepted (and applied) */
	bool run_and_apply (bool with_command);
	/* applies what the dialog holds */
	void apply (bool with_command);

private:
	VELMOR::Session& _session;
	VELMOR::Location& _location;
	bool _edit;
};

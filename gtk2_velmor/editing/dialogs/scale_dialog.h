#pragma once

/* "Scale Editor": the key of one thing (a track), with Cancel, OK (-5) and
 * "Remove Scale" (the reject response, -2). The caller runs it and acts on
 * the answer; the dialog changes nothing. */

#include <string>

#include "windows/velmor_dialog.h"

class ScaleBox;

// Run modally on the stack by a track row's scale command.
class ScaleDialog : public VelmorDialog
{
public:
	explicit ScaleDialog (std::string const& name);
	~ScaleDialog () override;

	ScaleBox& scale_box () { return *_box; }

private:
	ScaleBox* _box;
};

#pragma once

/* The progress of a sound-file import: which file of how many, the file's
 * name, the bar over the whole import; Cancel is insensitive while the
 * import may not be interrupted. */

#include "editing/dialogs/interthread_progress_window.h"

namespace VELMOR {
class ImportStatus;
}

// Made by the editor's import for the length of one import (on the stack of
// the import); the import runs in a worker thread while this window polls its
// status.
class ImportProgressWindow : public InterthreadProgressWindow
{
public:
	ImportProgressWindow (VELMOR::ImportStatus*, std::string const& title, std::string const& cancel_caption);

	Gtk::Label& file_label () { return _label; }
	/* the bar's share of the whole import: each file an equal part, never past the end */
	static float fraction (float progress, uint32_t current, uint32_t total);

private:
	bool update () override;

	Gtk::Label _label;
	VELMOR::ImportStatus* _import_status;
};

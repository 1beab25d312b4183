#pragma once

/* The window of one IO's routing grid, titled after the IO; closing it
 * accepts what was connected. */

#include <memory>

#include "windows/velmor_window.h"

#include "routing/io_selector.h"

// Made on first use by a strip's input and output buttons, a send's or a
// return's editor, the I/O plug-in strips and the side-chain editor, each
// keeping its own. Every click reaches the engine at once: there is nothing
// to confirm. The grid is set up anew each time the window is mapped.
class IOSelectorWindow : public VelmorWindow
{
public:
	// `can_cancel` is not used. The title says the IO's name and direction.
	IOSelectorWindow (VELMOR::Session*, std::shared_ptr<VELMOR::IO>, bool can_cancel = false);

	IOSelector& selector () { return _selector; }
	std::shared_ptr<VELMOR::IO> io () const { return _selector.io (); }

protected:
	// Mapping fills both lists again; showing sizes the window to the grid
	// (within the monitor).
	void on_map () override;
	void on_show () override;

private:
	void io_name_changed (void*);
	// Closing the window tells the grid it was accepted.
	bool wm_delete (GdkEventAny*);

	IOSelector _selector;
};

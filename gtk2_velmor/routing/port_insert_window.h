#pragma once

/* The window of one external insert ("Port Insert: <name>"): its panel,
 * with the window as the panel's parent. */

#include <memory>

#include "windows/velmor_window.h"
#include "routing/port_insert_ui.h"

// Made by the insert's processor window proxy on first use and kept by it;
// changes reach the insert at once.
class PortInsertWindow : public VelmorWindow
{
public:
	PortInsertWindow (Gtk::Window& parent, VELMOR::Session*, std::shared_ptr<VELMOR::PortInsert>);
	PortInsertWindow (VELMOR::Session*, std::shared_ptr<VELMOR::PortInsert>);

	PortInsertUI& panel () { return _portinsertui; }

private:
	void init ();
	PortInsertUI _portinsertui;
};

/*
 * Wraps the insert's panel in a window titled with the insert's name; both constructors, with a
 * parent window or without, finish in the same init ().
 */
#include "routing/port_insert_window.h"

#include "zelt/compose.h"

#include "velmor/mixer/port_insert.h"

#include "text/i18n.h"

PortInsertWindow::PortInsertWindow (Gtk::Window& parent, VELMOR::Session* s, std::shared_ptr<VELMOR::PortInsert> pi)
	: VelmorWindow (parent, ZELT::string_compose (_("Port Insert: %1"), pi->name ()))
	, _portinsertui (this, s, pi)
{
	init ();
}

PortInsertWindow::PortInsertWindow (VELMOR::Session* s, std::shared_ptr<VELMOR::PortInsert> pi)
	: VelmorWindow (ZELT::string_compose (_("Port Insert: %1"), pi->name ()))
	, _portinsertui (this, s, pi)
{
	init ();
}

void
PortInsertWindow::init ()
{
	set_name (X_("IOSelectorWindow"));
	// The panel is a member, destroyed with the window.
	add (_portinsertui);
	_portinsertui.show ();
}

#pragma once

/* The connection managers: every source of one data type against every
 * destination of it, each cell connecting engine ports directly. */

#include "windows/velmor_window.h"

#include "routing/port_matrix.h"

// Owned by its connection manager window; a click on a cell connects or
// disconnects the two engine ports at once.
class GlobalPortMatrix : public PortMatrix
{
public:
	// Fills both lists and follows the session at once.
	GlobalPortMatrix (Gtk::Window*, VELMOR::Session*, VELMOR::DataType);

	// List 0 gathers the session's sources of the type, list 1 its destinations.
	void setup_ports (int) override;
	// A new session fills the lists again.
	void set_session (VELMOR::Session*) override;

	// Connects (or disconnects) each pair of ports of the two channels through
	// whichever of them is the program's, else through the engine; a cell is
	// associated only while every pair is connected.
	void set_state (PortMatrixChannel c[2], bool) override;
	PortMatrixNode::State get_state (PortMatrixChannel c[2]) const override;
	bool list_is_global (int) const override { return true; }
	std::string disassociation_verb () const override;
	std::string channel_noun () const override;
};

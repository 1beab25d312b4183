#pragma once

/* The connection managers: every source of one data type against every
 * destination of it, each cell connecting engine ports directly. */

#include "config/velmor_window.h"

#include "routing/port_matrix.h"

class GlobalPortMatrix : public PortMatrix
{
public:
	GlobalPortMatrix (Gtk::Window*, VELMOR::Session*, VELMOR::DataType);

	void setup_ports (int) override;
	void set_session (VELMOR::Session*) override;

	void set_state (PortMatrixChannel c[2], bool) override;
	PortMatrixNode::State get_state (PortMatrixChannel c[2]) const override;
	bool list_is_global (int) const override { return true; }
	std::string disassociation_verb () const override;
	std::string channel_noun () const override;
};

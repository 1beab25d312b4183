#pragma once

/* The routing grid of one IO (a track's or bus's inputs or outputs, a
 * send's, a return's, an I/O plug-in's): the IO's own ports on one axis,
 * every port it could be connected to on the other; connections are made
 * through the IO. */

#include <memory>

#include "zelt/signals.h"

#include "routing/port_matrix.h"

namespace VELMOR {
class IO;
class Session;
}

// Made by IOSelectorWindow and by "Tracks and Busses"; the IO belongs to the
// engine. Every click connects or disconnects through the IO at once.
class IOSelector : public PortMatrix
{
public:
	// An output's own ports are list 0 (sources), an input's list 1; the grid
	// shows the IO's one data type, or every type for a mixed IO. Follows the
	// IO's changes (handled once in an idle call).
	IOSelector (Gtk::Window*, VELMOR::Session*, std::shared_ptr<VELMOR::IO>);

	// Connects (or disconnects) every port of the IO's channel with every port
	// of the other channel, through the IO; associated only while all of them
	// are connected.
	void set_state (PortMatrixChannel c[2], bool) override;
	PortMatrixNode::State get_state (PortMatrixChannel c[2]) const override;
	bool list_is_global (int c) const override { return c == _other_list; }
	// "Disconnect" and "port"
	std::string disassociation_verb () const override;
	std::string channel_noun () const override;
	virtual VELMOR::Session* session () const { return _session; }

	std::shared_ptr<VELMOR::IO> const& io () const { return _io; }
	// the IO's ports of its default type
	uint32_t n_io_ports () const;
	int our_list () const { return _our_list; }
	int other_list () const { return _other_list; }

	// The other list is gathered from the session; the IO's own list holds its
	// bundle alone.
	void setup_ports (int) override;

private:
	// The grid's type from the IO's ports: audio or MIDI alone, else every type.
	void setup_type ();
	// Takes the type and both lists again.
	void io_changed ();
	void io_changed_proxy ();

	std::shared_ptr<VELMOR::IO> _io;
	bool _io_is_output;
	int _our_list;
	int _other_list;
	std::shared_ptr<PortGroup> _own_group;
	ZELT::ScopedConnection _io_connection;
};

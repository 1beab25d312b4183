/*
 * Fills a connection grid from the session and turns its cells into engine connections. In each
 * pair of channels, element 0 is the source side and element 1 the destination side, matching the
 * two port lists. Setting a cell changes the connections, and reading one asks the ports or the
 * backend again, so no copy of the connection state is kept here.
 */
#include "routing/global_port_matrix.h"

#include "velmor/backend/audio_backend.h"
#include "velmor/backend/audioengine.h"
#include "velmor/backend/port.h"
#include "velmor/session/session.h"

#include "text/i18n.h"

using namespace VELMOR;

GlobalPortMatrix::GlobalPortMatrix (Gtk::Window* p, Session* s, DataType t)
	: PortMatrix (p, s, t)
{
	// Done in this constructor because a virtual call made from the base constructor would not yet
	// reach this class's setup_ports.
	setup_all_ports ();
	init ();
}

void
GlobalPortMatrix::set_session (Session* s)
{
	SessionHandlePtr::set_session (s);
	// Without a session the lists are not gathered again; setup_ports would return at once anyway.
	if (!s) {
		return;
	}
	setup_all_ports ();
	init ();
}

void
GlobalPortMatrix::setup_ports (int dim)
{
	if (!_session) {
		return;
	}
	// Signals are held back while the list is gathered, so listeners do not react to a half-filled
	// one.
	_ports[dim].suspend_signals ();
	_ports[dim].gather (_session, type (), dim == 1, false, show_only_bundles ());
	_ports[dim].resume_signals ();
}

void
GlobalPortMatrix::set_state (PortMatrixChannel c[2], bool s)
{
	if (!_session) {
		return;
	}
	Bundle::PortList const in = c[1].bundle->channel_ports (c[1].channel);
	Bundle::PortList const out = c[0].bundle->channel_ports (c[0].channel);
	AudioEngine& e = _session->engine ();

	// A channel may hold several ports, and every destination is paired with every source: two
	// against one make two calls.
	for (std::string const& i : in) {
		for (std::string const& j : out) {
			std::shared_ptr<Port> p = e.get_port_by_name (i);
			std::shared_ptr<Port> q = e.get_port_by_name (j);
			if (s) {
				if (p) {
					p->connect (j);
				} else if (q) {
					q->connect (i);
				} else {
					// Neither end is a port of the program, so the engine joins them by name,
					// source first.
					e.connect (j, i);
				}
			} else {
				if (p) {
					p->disconnect (j);
				} else if (q) {
					q->disconnect (i);
				} else {
					e.disconnect (j, i);
				}
			}
		}
	}
}

PortMatrixNode::State
GlobalPortMatrix::get_state (PortMatrixChannel c[2]) const
{
	if (!_session || !c[0].bundle || !c[1].bundle) {
		return PortMatrixNode::NOT_ASSOCIATED;
	}
	if (c[0].bundle->nchannels () == ChanCount::ZERO || c[1].bundle->nchannels () == ChanCount::ZERO) {
		return PortMatrixNode::NOT_ASSOCIATED;
	}
	if (c[0].channel < 0 || c[1].channel < 0) {
		return PortMatrixNode::NOT_ASSOCIATED;
	}

	Bundle::PortList const in = c[1].bundle->channel_ports (c[1].channel);
	Bundle::PortList const out = c[0].bundle->channel_ports (c[0].channel);
	// Without this test the loops below would have nothing to check and an empty channel would be
	// reported as connected.
	if (in.empty () || out.empty ()) {
		return PortMatrixNode::NOT_ASSOCIATED;
	}

	AudioEngine& e = _session->engine ();
	for (std::string const& i : in) {
		for (std::string const& j : out) {
			std::shared_ptr<Port> p = e.get_port_by_name (i);
			std::shared_ptr<Port> q = e.get_port_by_name (j);

			if (!p && !q) {
				/* two ports of another program: the backend answers */
				std::shared_ptr<AudioBackend> b = e.port_engine ();
				PortHandle ph = b ? b->get_port_by_name (i) : nullptr;
				if (!ph || !b->connected_to (ph, j, false)) {
					return PortMatrixNode::NOT_ASSOCIATED;
				}
				return PortMatrixNode::ASSOCIATED;
			}
			// Whichever ends belong to the program are asked, and one missing connection settles
			// the answer for the whole cell.
			if (p && !p->connected_to (j)) {
				return PortMatrixNode::NOT_ASSOCIATED;
			}
			if (q && !q->connected_to (i)) {
				return PortMatrixNode::NOT_ASSOCIATED;
			}
		}
	}
	return PortMatrixNode::ASSOCIATED;
}

std::string
GlobalPortMatrix::disassociation_verb () const
{
	return _("Disconnect");
}

std::string
GlobalPortMatrix::channel_noun () const
{
	return _("port");
}

/*
 * Feeds the grid with one IO on its own axis and with the ports it could join on the other, and
 * turns clicks into connections. The constructor fixes which list is the IO's, then `setup_ports`
 * fills one list at a time: the own group from the IO's bundle, the other by gathering from the
 * session. `get_state` and `set_state` read the same two list indices, so both cells and clicks
 * depend on that first choice. A change of the IO comes back through an idle call that takes the
 * type and both lists again.
 */
#include "routing/io_selector.h"

#include <glibmm/main.h>

#include "velmor/backend/audioengine.h"
#include "velmor/backend/port.h"
#include "velmor/mixer/io.h"
#include "velmor/session/session.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"

#include "routing/port_group.h"

using namespace VELMOR;

// The order matters: the type and the two list indices must be set before `setup_all_ports`,
// because `setup_ports` reads them, and the own group must already be in its list to be filled.
IOSelector::IOSelector (Gtk::Window* p, Session* session, std::shared_ptr<IO> io)
	: PortMatrix (p, session, DataType::NIL)
	, _io (io)
{
	setup_type ();

	_io_is_output = _io->direction () == IO::Output;
	if (_io_is_output) {
		_our_list = 0;
		_other_list = 1;
	} else {
		_our_list = 1;
		_other_list = 0;
	}

	_own_group.reset (new PortGroup (io->name ()));
	_ports[_our_list].add_group (_own_group);

	io->changed.connect (_io_connection, ZELT::invalidator (*this), [this] (IOChange, void*) { io_changed_proxy (); }, gui_loop ());

	setup_all_ports ();
	init ();
}

void
IOSelector::setup_type ()
{
	/* what the IO's ports carry: one type, or both (or none) */
	int n_audio = 0;
	int n_midi = 0;
	for (uint32_t i = 0; i < _io->n_ports ().n_total (); ++i) {
		std::shared_ptr<Port> p = _io->nth (i);
		if (!p) {
			continue;
		}
		if (p->type () == DataType::AUDIO) {
			++n_audio;
		} else if (p->type () == DataType::MIDI) {
			++n_midi;
		}
	}
	// Two audio ports and no MIDI port give AUDIO; two audio and one MIDI give NIL, as does an IO
	// without ports.
	if (n_audio && !n_midi) {
		set_type (DataType::AUDIO);
	} else if (n_midi && !n_audio) {
		set_type (DataType::MIDI);
	} else {
		set_type (DataType::NIL);
	}
}

void
IOSelector::io_changed_proxy ()
{
	/* once, when idle: the IO's changes come in bursts */
	Glib::signal_idle ().connect_once (sigc::mem_fun (*this, &IOSelector::io_changed), 200);
}

void
IOSelector::io_changed ()
{
	// The type comes first since gathering filters by it; an IO that gained its first MIDI port
	// may need a wider grid.
	setup_type ();
	setup_all_ports ();
}

void
IOSelector::setup_ports (int dim)
{
	if (!_session) {
		return;
	}

	// Clearing and refilling emit several changes; held back here, they reach the grid as one when
	// the signals resume.
	_ports[dim].suspend_signals ();

	// The direction is crossed: an output IO asks for input ports, so `_io_is_output` serves as
	// the `inputs` argument.
	if (dim == _other_list) {
		_ports[_other_list].gather (_session, type (), _io_is_output, false, show_only_bundles ());
	} else {
		// Emptied first, as the group would refuse a bundle with the same ports as one it still
		// holds.
		_own_group->clear ();
		_own_group->add_bundle (_io->bundle (), _io);
	}

	_ports[dim].resume_signals ();
}

void
IOSelector::set_state (PortMatrixChannel c[2], bool s)
{
	Bundle::PortList const our_ports = c[_our_list].bundle->channel_ports (c[_our_list].channel);
	Bundle::PortList const other_ports = c[_other_list].bundle->channel_ports (c[_other_list].channel);

	// One port facing a channel of two ports makes two connections. Pairs already in the wanted
	// state are left alone.
	for (std::string const& i : our_ports) {
		for (std::string const& j : other_ports) {
			std::shared_ptr<Port> f = _session->engine ().get_port_by_name (i);
			if (!f) {
				return;
			}
			if (s) {
				if (!f->connected_to (j)) {
					_io->connect (f, j, this);
				}
			} else if (f->connected_to (j)) {
				_io->disconnect (f, j, this);
			}
		}
	}
}

PortMatrixNode::State
IOSelector::get_state (PortMatrixChannel c[2]) const
{
	if (!c[0].bundle || !c[1].bundle || c[0].bundle->nchannels () == ChanCount::ZERO || c[1].bundle->nchannels () == ChanCount::ZERO) {
		return PortMatrixNode::NOT_ASSOCIATED;
	}
	if (!_session || c[0].channel < 0 || c[1].channel < 0) {
		return PortMatrixNode::NOT_ASSOCIATED;
	}

	Bundle::PortList const our_ports = c[_our_list].bundle->channel_ports (c[_our_list].channel);
	Bundle::PortList const other_ports = c[_other_list].bundle->channel_ports (c[_other_list].channel);
	// Without this check, empty port lists would skip the loops below and count as associated.
	if (our_ports.empty () || other_ports.empty ()) {
		return PortMatrixNode::NOT_ASSOCIATED;
	}

	for (std::string const& i : our_ports) {
		for (std::string const& j : other_ports) {
			std::shared_ptr<Port> f = _session->engine ().get_port_by_name (i);
			if (!f || !f->connected_to (j)) {
				return PortMatrixNode::NOT_ASSOCIATED;
			}
		}
	}
	return PortMatrixNode::ASSOCIATED;
}

uint32_t
IOSelector::n_io_ports () const
{
	// For an IO with two audio ports and one MIDI port whose default type is audio, this is 2.
	return _io->n_ports ().get (_io->default_type ());
}

std::string
IOSelector::disassociation_verb () const
{
	return _("Disconnect");
}

std::string
IOSelector::channel_noun () const
{
	return _("port");
}

/*
 * Gives a processor an optional input and output IO, each either created here and owned or handed
 * in and shared. The two ownership flags steer the rest: renaming, silencing, saving and restoring
 * touch only an owned IO, while port counts, disconnecting and feed checks use whichever IO is
 * present.
 */
#include "velmor/mixer/io_processor.h"

#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

using namespace VELMOR;

IOProcessor::IOProcessor (Session& s, bool with_input, bool with_output, std::string const& proc_name, std::string const& io_name, DataType dtype, bool sendish)
	: Processor (s, proc_name)
	, _own_input (with_input)
	, _own_output (with_output)
{
	const std::string n = io_name.empty () ? proc_name : io_name;
	if (with_input) {
		_input.reset (new IO (s, n, IO::Input, dtype, sendish));
	}
	if (with_output) {
		_output.reset (new IO (s, n, IO::Output, dtype, sendish));
	}
}

IOProcessor::IOProcessor (Session& s, std::shared_ptr<IO> input, std::shared_ptr<IO> output, std::string const& proc_name, bool)
	: Processor (s, proc_name)
	, _input (input)
	, _output (output)
	, _own_input (false)
	, _own_output (false)
{
}

IOProcessor::~IOProcessor ()
{
}

void
IOProcessor::set_input (std::shared_ptr<IO> io)
{
	// The new IO counts as shared even if it replaces an owned one, so from here on it is neither
	// renamed nor saved by this processor.
	_input = io;
	_own_input = false;
}

void
IOProcessor::set_output (std::shared_ptr<IO> io)
{
	_output = io;
	_own_output = false;
}

bool
IOProcessor::set_name (std::string const& n)
{
	// An owned IO takes the processor's name, even if the constructor gave it a separate io_name.
	if (_own_input && _input) _input->set_name (n);
	if (_own_output && _output) _output->set_name (n);
	return Processor::set_name (n);
}

ChanCount
IOProcessor::natural_output_streams () const
{
	return _output ? _output->n_ports () : ChanCount ();
}

ChanCount
IOProcessor::natural_input_streams () const
{
	return _input ? _input->n_ports () : ChanCount ();
}

void
IOProcessor::silence (samplecnt_t nframes, samplepos_t)
{
	if (_own_output && _output) {
		_output->silence (nframes);
	}
}

void
IOProcessor::disconnect ()
{
	// Ownership is not checked: a shared IO loses its connections for its other holders too.
	if (_input) _input->disconnect (this);
	if (_output) _output->disconnect (this);
}

bool
IOProcessor::feeds (std::shared_ptr<Route> other) const
{
	// A route reached only through its sidechain counts as fed; a null route or a missing output
	// gives false.
	return other && _output && (_output->connected_to (other->input ()) || other->sidechain_fed_by (_output));
}

void
IOProcessor::prepare_for_reset (XMLNode& state, std::string const& name)
{
	/* the ports will be made again under the new name: forget the old ones in the state */
	state.remove_nodes_and_delete ("IO");
	state.set_property ("name", name);
}

XMLNode&
IOProcessor::state () const
{
	XMLNode& node = Processor::state ();
	node.set_property ("own-input", _own_input);
	node.set_property ("own-output", _own_output);
	if (_own_input && _input) {
		node.add_child_nocopy (_input->get_state ());
	}
	if (_own_output && _output) {
		node.add_child_nocopy (_output->get_state ());
	}
	return node;
}

int
IOProcessor::set_state (XMLNode const& node, int version)
{
	Processor::set_state (node, version);
	// The saved ownership flags are not read here: an IO node is applied only if this object
	// already owns an IO of that direction, otherwise it is skipped.
	for (auto c : node.children ()) {
		if (c->name () != IO::state_node_name) continue;
		std::string dir;
		c->get_property ("direction", dir);
		if (dir == "Input" && _own_input && _input) {
			_input->set_state (*c, version);
		} else if (dir == "Output" && _own_output && _output) {
			_output->set_state (*c, version);
		}
	}
	return 0;
}

/*
 * Keeps a saved processor's XML whole and returns it on save, while audio passes through. The
 * channel counts read from that XML let can_support_io_configuration promise the saved outputs,
 * and run then fills the added ones with silence.
 */
#include "velmor/process/buffer.h"
#include "velmor/plugins/unknown_processor.h"

using namespace VELMOR;

UnknownProcessor::UnknownProcessor (Session& s, XMLNode const& node)
	: Processor (s, "")
	, _saved (node)
{
	std::string n;
	if (node.get_property ("name", n)) {
		set_name (n);
	}
	node.get_property ("type", _type);
	node.get_property ("configured-input", _saved_in);
	node.get_property ("configured-output", _saved_out);
	set_id (node);
	_pending_active = false;
}

XMLNode&
UnknownProcessor::state () const
{
	// A new copy on the heap, so a caller that changes or deletes it does not touch _saved.
	return *new XMLNode (_saved);
}

int
UnknownProcessor::set_state (XMLNode const& node, int)
{
	_saved = node;
	return 0;
}

bool
UnknownProcessor::can_support_io_configuration (ChanCount const& in, ChanCount& out)
{
	out = in;
	/* the channels that the plug-in gave out go on (silent) while the route gives it
	 * what it had */
	if (_saved_in == in.n_audio () && _saved_out > in.n_audio ()) {
		out.set_audio (_saved_out);
	}
	return true;
}

void
UnknownProcessor::run (BufferSet& bufs, samplepos_t, samplepos_t, double, pframes_t nframes, bool)
{
	const uint32_t in = _configured_input.n_audio ();
	const uint32_t out = _configured_output.n_audio ();
	for (uint32_t c = in; c < out && c < bufs.available ().n_audio (); ++c) {
		bufs.get_audio (c).silence (nframes);
	}
	ChanCount n = bufs.count ();
	n.set_audio (out);
	bufs.set_count (n);
}

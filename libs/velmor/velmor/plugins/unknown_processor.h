#pragma once

#include <memory>

#include "zelt/xml.h"

#include "velmor/process/processor.h"

namespace VELMOR {

/* The stand-in for a saved processor that cannot be made here (its plug-in
 * is not installed, or fails to load): it keeps the saved state and writes it
 * back unchanged, so that nothing is lost when the session is saved on a
 * machine without the plug-in. It is inactive: its channels pass through
 * (outputs it would have added stay silent). */
class UnknownProcessor : public Processor
{
public:
	/* keeps a copy of the node, and the channel counts it saved */
	UnknownProcessor (Session&, XMLNode const&);

	XMLNode& state () const override;
	int set_state (XMLNode const&, int version) override;
	/* passes what comes through; with the saved input count it gives out the saved
	 * outputs (the added ones silent) */
	bool can_support_io_configuration (ChanCount const& in, ChanCount& out) override;
	void run (BufferSet& bufs, samplepos_t start, samplepos_t end, double speed, pframes_t nframes, bool) override;
	void activate () override {}
	bool bypassable () const override { return false; }

	/* the saved plug-in's name and type, for messages and the processor box */
	std::string plugin_type () const { return _type; }

	/* a Lua DSP plug-in held until the user lets its script run (ScriptHold) */
	void hold_script (std::string const& text) { _held_script = text; _holds = true; }
	bool holds_script () const { return _holds; }
	std::string const& held_script () const { return _held_script; }
	XMLNode const& saved () const { return _saved; }

private:
	XMLNode _saved;
	std::string _type;
	uint32_t _saved_in = 0;
	uint32_t _saved_out = 0;
	bool _holds = false;
	std::string _held_script;
};

} /* namespace VELMOR */

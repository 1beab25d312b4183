#pragma once

#include <memory>
#include "velmor/process/processor.h"
#include "velmor/mixer/io.h"

namespace VELMOR {

/* A processor with its own inputs and/or outputs (sends, returns, inserts). */
class IOProcessor : public Processor
{
public:
	/* makes its own input and/or output IO (named `io_name`, or the processor's name);
	 * the other form uses the IOs given, which it does not own */
	IOProcessor (Session&, bool with_input, bool with_output, std::string const& proc_name, std::string const& io_name = "", DataType default_type = DataType::AUDIO, bool sendish = false);
	IOProcessor (Session&, std::shared_ptr<IO> input, std::shared_ptr<IO> output, std::string const& proc_name, bool sendish = false);
	~IOProcessor ();

	/* renames the processor and its own IOs */
	bool set_name (std::string const& str) override;

	/* the IOs (null where there is none) */
	std::shared_ptr<IO> input () { return _input; }
	std::shared_ptr<const IO> input () const { return _input; }
	std::shared_ptr<IO> output () { return _output; }
	std::shared_ptr<const IO> output () const { return _output; }
	void set_input (std::shared_ptr<IO>);
	void set_output (std::shared_ptr<IO>);

	/* the channel counts of its own ports */
	ChanCount natural_output_streams () const override;
	ChanCount natural_input_streams () const override;

	/* process thread: its own outputs silent for the cycle */
	void silence (samplecnt_t nframes, samplepos_t start) override;
	/* every port of its IOs disconnected */
	void disconnect ();

	/* its outputs connect to the route's inputs, or to a side-chain input of the route */
	bool feeds (std::shared_ptr<Route>) const override;

	/* Before a reset of the engine: forget what depends on its ports. */
	virtual void prepare_for_reset (XMLNode& state, std::string const& name);

	XMLNode& state () const override;
	int set_state (XMLNode const&, int version) override;

	ZELT::Signal<void (IOProcessor*, bool)> AutomationPlaybackChanged;

protected:
	std::shared_ptr<IO> _input;
	std::shared_ptr<IO> _output;
	bool _own_input;
	bool _own_output;
};

} /* namespace VELMOR */

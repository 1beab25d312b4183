#pragma once

#include <memory>
#include "velmor/process/processor.h"
#include "velmor/mixer/io.h"

namespace VELMOR {

/* A processor with its own inputs and/or outputs (sends, returns, inserts). */
class IOProcessor : public Processor
{
public:
	IOProcessor (Session&, bool with_input, bool with_output, std::string const& proc_name, std::string const& io_name = "", DataType default_type = DataType::AUDIO, bool sendish = false);
	IOProcessor (Session&, std::shared_ptr<IO> input, std::shared_ptr<IO> output, std::string const& proc_name, bool sendish = false);
	~IOProcessor ();

	bool set_name (std::string const& str) override;

	std::shared_ptr<IO> input () { return _input; }
	std::shared_ptr<const IO> input () const { return _input; }
	std::shared_ptr<IO> output () { return _output; }
	std::shared_ptr<const IO> output () const { return _output; }
	void set_input (std::shared_ptr<IO>);
	void set_output (std::shared_ptr<IO>);

	ChanCount natural_output_streams () const override;
	ChanCount natural_input_streams () const override;

	void silence (samplecnt_t nframes, samplepos_t start) override;
	void disconnect ();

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

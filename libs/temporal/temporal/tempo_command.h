#pragma once

#include <memory>
#include <string>

#include "zelt/command.h"
#include "zelt/xml.h"

namespace Temporal {

/** An undoable change of the published tempo map, recorded as the map's XML
 *  state before and after (TempoMap::get_state). Doing (and redoing) it
 *  publishes the after state, undoing it the before state; a state that does
 *  not load is reported on ZELT::error and the map stays as it was.
 *  The nodes passed in are copied; the caller keeps them. */
class TempoCommand : public ZELT::Command {
public:
	TempoCommand (std::string const& name, XMLNode const* before, XMLNode const* after);
	TempoCommand (std::string const& name, XMLNode const& before, XMLNode const& after);
	/** From a state written by get_state (undo history files). */
	explicit TempoCommand (XMLNode const&);
	~TempoCommand () override;

	void operator() () override;
	void undo () override;
	/** True when the before and after states are the same. */
	bool empty () const override;

	XMLNode const* before () const { return _before.get (); }
	XMLNode const* after () const { return _after.get (); }

	/** Element "TempoCommand" with the name and "before" / "after" children. */
	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;

private:
	std::unique_ptr<XMLNode> _before;
	std::unique_ptr<XMLNode> _after;

	static void apply (XMLNode const*);
};

} // namespace Temporal

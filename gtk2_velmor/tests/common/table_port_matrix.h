#pragma once

/* A routing grid of two bundles of n channels, "sources" against
 * "destinations", whose associations are a table (every 7th pair to start
 * with): a large grid without as many engine ports, for the grid's tests and
 * its benchmark. */

#include <memory>
#include <set>
#include <string>
#include <utility>

#include "velmor/backend/bundle.h"

#include "routing/port_group.h"
#include "routing/port_matrix.h"

class TablePortMatrix : public PortMatrix
{
public:
	TablePortMatrix (Gtk::Window* w, VELMOR::Session* s, uint32_t n)
		: PortMatrix (w, s, VELMOR::DataType::AUDIO)
	{
		for (int d = 0; d < 2; ++d) {
			_bundle[d].reset (new VELMOR::Bundle (d ? "destinations" : "sources", d == 1));
			for (uint32_t i = 0; i < n; ++i) {
				_bundle[d]->add_channel ("channel " + std::to_string (i + 1), VELMOR::DataType::AUDIO, "table:" + std::to_string (d) + "_" + std::to_string (i));
			}
		}
		for (uint32_t i = 0; i < n; ++i) {
			for (uint32_t j = i % 7; j < n; j += 7) {
				_on.insert (std::make_pair (i, j));
			}
		}
		setup_all_ports ();
		init ();
	}

	/* whether source channel i and destination channel j are associated */
	bool associated (uint32_t i, uint32_t j) const { return _on.count (std::make_pair (i, j)) > 0; }
	std::shared_ptr<VELMOR::Bundle> bundle (int d) const { return _bundle[d]; }

	void setup_ports (int d) override
	{
		_ports[d].suspend_signals ();
		_ports[d].clear ();
		std::shared_ptr<PortGroup> g (new PortGroup (d ? "Destinations" : "Sources"));
		g->add_bundle (_bundle[d]);
		_ports[d].add_group (g);
		_ports[d].resume_signals ();
	}
	void set_state (PortMatrixChannel c[2], bool s) override
	{
		std::pair<uint32_t, uint32_t> const k (c[0].channel, c[1].channel);
		if (s) {
			_on.insert (k);
		} else {
			_on.erase (k);
		}
	}
	PortMatrixNode::State get_state (PortMatrixChannel c[2]) const override
	{
		if (c[0].channel < 0 || c[1].channel < 0) {
			return PortMatrixNode::NOT_ASSOCIATED;
		}
		return associated ((uint32_t) c[0].channel, (uint32_t) c[1].channel) ? PortMatrixNode::ASSOCIATED : PortMatrixNode::NOT_ASSOCIATED;
	}
	bool list_is_global (int) const override { return false; }
	std::string disassociation_verb () const override { return "Disconnect"; }

private:
	std::shared_ptr<VELMOR::Bundle> _bundle[2];
	std::set<std::pair<uint32_t, uint32_t>> _on;
};

#pragma once

/* The messages of the information, warning and error channels while this
 * lives, each with its channel, in the order they came. */

#include <string>
#include <utility>
#include <vector>

#include "zelt/transmitter.h"

struct ChannelMessages : public ZELT::Receiver {
	std::vector<std::pair<ZELT::Transmitter::Channel, std::string>> got;
	ChannelMessages ()
	{
		listen_to (ZELT::info);
		listen_to (ZELT::warning);
		listen_to (ZELT::error);
	}
	~ChannelMessages () override { hangup (); }
	void receive (ZELT::Transmitter::Channel c, const char* m) override { got.emplace_back (c, m); }
	/* how many messages of channel `c` hold `text` (all of them, without) */
	size_t count (ZELT::Transmitter::Channel c, std::string const& text = std::string ()) const
	{
		size_t n = 0;
		for (auto const& g : got) {
			n += g.first == c && g.second.find (text) != std::string::npos;
		}
		return n;
	}
	/* the first message of channel `c` that starts with `prefix` */
	std::string find (ZELT::Transmitter::Channel c, std::string const& prefix) const
	{
		for (auto const& g : got) {
			if (g.first == c && g.second.compare (0, prefix.size (), prefix) == 0) {
				return g.second;
			}
		}
		return std::string ();
	}
};

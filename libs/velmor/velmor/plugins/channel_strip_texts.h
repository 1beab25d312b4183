#pragma once

/* What a console processor's parameter reads as for a user: its value with
 * its unit ("5.17 kHz", "+3.5 dB", "120 ms", "4.0:1"), where the plug-in's
 * port, a LADSPA port, says nothing of it. Most console processors take
 * their values in their units; the console EQ and the modelled EQ,
 * compressor and gate take knob positions (0 to 1), which stand for a
 * frequency, gain or time by the processors' own laws (miltrave's
 * console_laws.h). Plain functions of the value; GUI thread. */

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace VELMOR {

class AutomationControl;

class ChannelStripTexts
{
public:
	/* The text of the values of port `port` (its name) of the console
	 * processor `plugin_id` (its LADSPA unique id); an empty function where
	 * the plain number says it (switches, modes). `bell` is the control of the
	 * band's bell switch for the console EQ's Hi and Lo bands, whose laws
	 * depend on it (empty for every other port). */
	static std::function<std::string (double)> for_port (uint32_t plugin_id, std::string const& port, std::weak_ptr<AutomationControl> bell);

	/* the texts themselves */
	static std::string frequency (double hz);
	static std::string decibels (double db);
	/* an amount in dB (a depth, a range, a knee): no sign */
	static std::string amount_db (double db);
	static std::string milliseconds (double ms);
	static std::string ratio (double r);
};

} /* namespace VELMOR */

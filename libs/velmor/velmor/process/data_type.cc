/*
 * Maps type names to symbols and back; what to_string () returns, the constructor reads as the
 * same symbol.
 */
#include <string>

#include "velmor/process/data_type.h"

using namespace VELMOR;

DataType::DataType (const std::string& str)
	: _symbol (NIL)
{
	if (str == "audio" || str == "32 bit float mono audio") {
		_symbol = AUDIO;
	} else if (str == "midi" || str == "8 bit raw midi") {
		_symbol = MIDI;
	}
}

const char*
DataType::to_string () const
{
	switch (_symbol) {
	case AUDIO: return "audio";
	case MIDI: return "midi";
	default: return "unknown";
	}
}

// For display only: the constructor's match is case-sensitive, so "MIDI" would read back as NIL.
const char*
DataType::to_i18n_string () const
{
	switch (_symbol) {
	case AUDIO: return "audio";
	case MIDI: return "MIDI";
	default: return "unknown";
	}
}

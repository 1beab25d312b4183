#pragma once

#include <cstdint>
#include <string>

namespace VELMOR {

/* The kind of data a port, buffer or channel carries.
 * A plain value, usable in any thread. */
class DataType
{
public:
	enum Symbol {
		AUDIO = 0,
		MIDI  = 1,
		NIL   = 2
	};

	static const uint32_t num_types = 2;

	/* from a symbol, or from its name ("audio", "midi", or the JACK type names;
	 * anything else is NIL) */
	DataType (Symbol s = NIL) : _symbol (s) {}
	explicit DataType (const std::string& str);

	/* the name saved in state files ("audio", "midi"; "unknown" for NIL) */
	const char* to_string () const;
	/* The translated name shown to a person ("audio", "MIDI"). */
	const char* to_i18n_string () const;

	/* the index of the type (for arrays of num_types) */
	operator uint32_t () const { return (uint32_t) _symbol; }
	Symbol symbol () const { return _symbol; }

	bool operator== (const Symbol sym) const { return _symbol == sym; }
	bool operator!= (const Symbol sym) const { return _symbol != sym; }
	bool operator== (const DataType& o) const { return _symbol == o._symbol; }
	bool operator!= (const DataType& o) const { return _symbol != o._symbol; }
	bool operator< (const DataType& o) const { return _symbol < o._symbol; }

	/* Iterates over the real types (audio, MIDI). */
	class iterator {
	public:
		iterator (uint32_t index) : _index (index) {}
		DataType operator* () const { return DataType ((Symbol) _index); }
		iterator& operator++ () { ++_index; return *this; }
		bool operator== (const iterator& o) const { return _index == o._index; }
		bool operator!= (const iterator& o) const { return _index != o._index; }
	private:
		uint32_t _index;
	};

	static iterator begin () { return iterator (0); }
	static iterator end () { return iterator (num_types); }

private:
	Symbol _symbol;
};

} /* namespace VELMOR */

#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace VELMOR {

/* How an octave (or other equivalence interval) is divided. */
enum TuningSystem : int {
	TwelveTone = 0,
};

/* A mode (scale type) of a tuning system: its name and its steps, the
 * positions of its tones above the root in tones of the tuning system,
 * the root included as 0, in ascending order. */
class MusicalMode
{
public:
	/* The mode of that name from the table; an unknown name gives a mode
	 * of that name without steps, which constrains no note. */
	explicit MusicalMode (std::string const& name);
	MusicalMode (std::string const& name, TuningSystem, std::vector<float> const& steps);

	std::string const& name () const { return _name; }
	TuningSystem tuning () const { return _tuning; }
	std::vector<float> const& steps () const { return _steps; }
	bool known () const { return !_steps.empty (); }

	bool operator== (MusicalMode const& o) const { return _name == o._name && _tuning == o._tuning && _steps == o._steps; }
	bool operator!= (MusicalMode const& o) const { return !(*this == o); }

	/* Every mode the system knows, with its tuning system, in the order the
	 * scale editor lists them. */
	static std::vector<std::pair<TuningSystem, MusicalMode>> const& modes_by_tuning ();
	/* Tones per octave equivalent of each tuning system. */
	static std::map<TuningSystem, int> const& tones_per_equivalent ();
	/* The tones per octave equivalent of one system (0 for one the table lacks). */
	static int tones_in (TuningSystem);

private:
	std::string _name;
	TuningSystem _tuning;
	std::vector<float> _steps;
};

} /* namespace VELMOR */

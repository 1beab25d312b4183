/*
 * Builds a tempo map from the file's tempo entries, each holding both tempo and meter. Entries at
 * pulse 0 are not placed again, as the first of them seeds the map; later ones are placed by their
 * time in seconds. With no entries the result is a null pointer and provided stays false.
 */
#include <cmath>

#include "noktal/smf.h"
#include "temporal/tempo.h"

namespace Noktal {

std::shared_ptr<Temporal::TempoMap>
SMF::tempo_map(bool& provided) const
{
	provided = false;
	if (_tempos.empty()) {
		return std::shared_ptr<Temporal::TempoMap>();
	}

	/* before the file's first tempo event the defaults are in force */
	const Tempo defaults;
	const Tempo& first = _tempos.front();
	const Tempo& initial = first.time_pulses == 0 ? first : defaults;

	auto map = std::make_shared<Temporal::TempoMap>(Temporal::Tempo(initial.quarter_notes_per_minute(), 4),
	                                                Temporal::Meter(initial.numerator, initial.denominator));

	int us = initial.microseconds_per_quarter_note;
	int num = initial.numerator;
	int den = initial.denominator;

	for (const Tempo& t : _tempos) {
		if (t.time_pulses == 0) {
			continue;
		}
		const Temporal::superclock_t sc = (Temporal::superclock_t)std::llround(seconds_at(t.time_pulses) * (double)Temporal::superclock_ticks_per_second());
		const Temporal::timepos_t pos = Temporal::timepos_t::from_superclock(sc);
		// Only what differs from the values in force is set: a new meter at an unchanged 500000 us
		// adds no tempo.
		if (t.microseconds_per_quarter_note != us) {
			map->set_tempo(Temporal::Tempo(t.quarter_notes_per_minute(), 4), pos);
			us = t.microseconds_per_quarter_note;
		}
		if (t.numerator != num || t.denominator != den) {
			map->set_meter(Temporal::Meter(t.numerator, t.denominator), pos);
			num = t.numerator;
			den = t.denominator;
		}
	}
	provided = true;
	return map;
}

} // namespace Noktal

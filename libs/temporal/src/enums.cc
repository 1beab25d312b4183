/* Names of the time library's enumerations for stored files and
 * configuration values (ZELT::EnumWriter). */

#include <typeinfo>

#include "zelt/enumwriter.h"

#include "temporal/tempo.h"
#include "temporal/timecode.h"
#include "temporal/types.h"

namespace {

// Does all its work in the constructor, so that creating one object fills the table.
struct Registrar {
	Registrar ()
	{
		// This runs during static initialisation, so instance() has to be usable before main()
		// starts.
		ZELT::EnumWriter& w (ZELT::EnumWriter::instance ());

		// The key is typeid's name, which depends on the compiler; a lookup has to build it the
		// same way. The names are what is stored, so changing one would leave older files with a
		// name that is no longer known.
		w.register_distinct (typeid (Temporal::TimeDomain).name (),
		                     { Temporal::AudioTime, Temporal::BeatTime },
		                     { "AudioTime", "BeatTime" });
		// Values and names are two separate lists matched by position, so a new entry has to go
		// into both at the same place.
		w.register_distinct (typeid (Temporal::RoundMode).name (),
		                     { Temporal::RoundDownMaybe, Temporal::RoundDownAlways, Temporal::RoundNearest, Temporal::RoundUpAlways, Temporal::RoundUpMaybe },
		                     { "RoundDownMaybe", "RoundDownAlways", "RoundNearest", "RoundUpAlways", "RoundUpMaybe" });
		w.register_distinct (typeid (Temporal::OverlapType).name (),
		                     { Temporal::OverlapNone, Temporal::OverlapInternal, Temporal::OverlapStart, Temporal::OverlapEnd, Temporal::OverlapExternal },
		                     { "OverlapNone", "OverlapInternal", "OverlapStart", "OverlapEnd", "OverlapExternal" });
		w.register_distinct (typeid (Temporal::Tempo::Type).name (),
		                     { Temporal::Tempo::Ramped, Temporal::Tempo::Constant },
		                     { "Ramped", "Constant" });
		// Both lists hold twelve entries in the same order; a swap would store a rate under
		// another rate's name without any compile error.
		w.register_distinct (typeid (Timecode::TimecodeFormat).name (),
		                     { Timecode::timecode_23976, Timecode::timecode_24, Timecode::timecode_24976, Timecode::timecode_25,
		                       Timecode::timecode_2997, Timecode::timecode_2997drop, Timecode::timecode_2997000, Timecode::timecode_2997000drop,
		                       Timecode::timecode_30, Timecode::timecode_30drop, Timecode::timecode_5994, Timecode::timecode_60 },
		                     { "timecode_23976", "timecode_24", "timecode_24976", "timecode_25",
		                       "timecode_2997", "timecode_2997drop", "timecode_2997000", "timecode_2997000drop",
		                       "timecode_30", "timecode_30drop", "timecode_5994", "timecode_60" });
		w.register_distinct (typeid (Timecode::Wrap).name (),
		                     { Timecode::NONE, Timecode::FRAMES, Timecode::SECONDS, Timecode::MINUTES, Timecode::HOURS },
		                     { "NONE", "FRAMES", "SECONDS", "MINUTES", "HOURS" });
	}
};

// Constructed when the program or library is loaded; nothing needs to refer to it.
Registrar const registrar;

} // namespace

#ifndef __temporal_tempo_state_h__
#define __temporal_tempo_state_h__

#include <string>

namespace Temporal {

/* Why the last TempoMap::set_state made by the calling thread refused its
 * state (empty when it read): for a message that names the fault, such as
 * "a tempo of 9223372036854775807 superclocks per note ...". */
std::string last_tempo_state_error ();

} // namespace Temporal

#endif

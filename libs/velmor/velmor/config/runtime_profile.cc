/*
 * Holds the one profile statically, so Profile needs no allocation.
 */
#include "velmor/config/runtime_profile.h"

namespace VELMOR {

static RuntimeProfile the_profile;
RuntimeProfile* Profile = &the_profile;

} // namespace VELMOR

#pragma once

/* Helpers for the media layer's registries: maps from a key to a weak
 * reference of what is shared under that key. */

namespace VELMOR {

/* drops the entries whose object is gone */
template <typename Map>
void
forget_expired (Map& m)
{
	for (auto i = m.begin (); i != m.end ();) {
		if (i->second.expired ()) {
			i = m.erase (i);
		} else {
			++i;
		}
	}
}

} /* namespace VELMOR */

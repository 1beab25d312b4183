#pragma once

/* Whether a region is selected for solo: marked while an editor's view of
 * it is selected, so that what plays the selection alone can tell the
 * selected regions from the others. Kept beside the region and forgotten
 * with it; never saved. Any thread. */

namespace VELMOR {

class Region;

bool selected_for_solo (Region const&);
void set_selected_for_solo (Region const&, bool);

} // namespace VELMOR

#pragma once

/* Action groups whose owner is made the first time it is needed: a page of
 * the main window that is built when first shown registers its actions only
 * then. Looking up such a group, or an action in it, while the group does not
 * exist yet runs the group's maker first (once at a time), then looks again. */

#include <functional>
#include <string>

namespace ActionManager {

/* `maker` makes whatever registers the group `group` (replacing an earlier
 * maker of that name); an empty maker removes it. */
void set_group_maker(std::string const& group, std::function<void()> maker);

/* Whether looking up a missing group runs its maker. Key bindings being tied
 * to their actions look without making anything (the bindings of a page not
 * made yet are tied when it is made). Returns the previous setting. */
bool set_group_makers_enabled(bool yn);

} // namespace ActionManager

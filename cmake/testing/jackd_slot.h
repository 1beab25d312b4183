/* jackd2 keeps a few server slots for the whole machine (8): when the test
 * programs of several build trees each start servers of their own at once,
 * the late ones are refused. A test program takes one of fewer slots of its
 * own (lock files under the system's temporary folder, held while its server
 * runs and given back when the program ends, however it ends) before it starts
 * jackd, so that they wait for one another instead and leave some to others. */

#pragma once

namespace jackd_slot {

/* a slot's lock (its descriptor), once one is free within `ms`; -1 after that */
int take (int ms);
/* gives the slot back (-1 is ignored) */
void give_back (int slot);

} // namespace jackd_slot

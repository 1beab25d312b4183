/* jackd2 keeps a few server slots for the whole machine (8): when the test
 * programs of several build trees each start servers of their own at once,
 * the late ones are refused. A test program takes one of fewer slots of its
 * own (lock files under the system's temporary folder, held while its server
 * runs and given back when the program ends, however it ends) before it starts
 * jackd, so that they wait for one another instead and leave some to others.
 * The slots are the machine's (under /tmp, whatever TMPDIR says, as jackd2's
 * names are). The slot names the server: no two servers of ours share a name, and a server
 * that died without giving its slot on the machine back (killed) has it taken
 * back by the next one of its name (jackd2 frees a dead server's slot only for
 * a server of the same name: one of a new name each time kept it for ever). */

#pragma once

#include <string>

namespace jackd_slot {

/* a slot's lock (its descriptor), once one is free within `ms`; -1 after that */
int take (int ms);
/* the name of the server of the slot `take` gave */
std::string server_name (int slot);
/* Removes what a killed server of the slot left in the shared memory folder
 * (its sockets, its clients' semaphores), which a new server and client of the
 * same names would find; only the slot's holder, before it starts its server
 * (nobody else uses these names meanwhile), and nothing while a server of the
 * name answers on its socket. */
void clear_leftovers (std::string const& server);
/* a server of the name answers on its socket (the slot's last holder's, on
 * its way out after its program ended, or one left running by a program that
 * was killed) */
bool answers (std::string const& server);
/* gives the slot back (-1 is ignored) */
void give_back (int slot);
/* A JACK client name of this program's own, from `base`. jackd2's library
 * listens for its server's notices on a socket in the shared memory folder
 * named for the client (and the user), not for the server, and removes
 * whatever is there before it makes its own: clients of one name on two
 * servers at once (two test programs) take each other's socket while they
 * open or close, and the server then refuses the client or talks to the
 * other one. The process's id keeps the name to this program. */
std::string client_name (std::string const& base);

} // namespace jackd_slot

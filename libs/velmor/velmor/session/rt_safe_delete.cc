/*
 * Lets a process thread give up an object without running its destructor there. rt_safe_delete
 * puts the pointer and its deleter in one of a fixed set of slots and wakes the butler;
 * run_deferred_deletes later empties the slots. A slot's atomic state hands its two plain fields
 * from one thread to the other, so they are touched only between the matching acquire and release.
 */
#include "velmor/session/rt_safe_delete.h"

#include <atomic>

#include "velmor/backend/audioengine.h"
#include "velmor/media/butler.h"
#include "velmor/media/session_media.h"
#include "velmor/session/session.h"

using namespace VELMOR;

namespace {

/* Slots the process threads claim (free -> claimed -> ready) and the butler
 * empties (ready -> free). Several process threads may queue at once. */
enum SlotState { Free = 0, Claimed = 1, Ready = 2 };

struct Slot {
	std::atomic<int> state { Free };
	void* obj = nullptr;
	RTSafeDeleter del = nullptr;
};

const unsigned n_slots = 256;
Slot slots[n_slots];
std::atomic<unsigned> next_slot { 0 };

bool
queue_delete (void* obj, RTSafeDeleter del)
{
	unsigned const start = next_slot.fetch_add (1, std::memory_order_relaxed);
	for (unsigned i = 0; i < n_slots; ++i) {
		Slot& s = slots[(start + i) % n_slots];
		int expected = Free;
		if (s.state.compare_exchange_strong (expected, Claimed, std::memory_order_acquire)) {
			s.obj = obj;
			s.del = del;
			s.state.store (Ready, std::memory_order_release);
			return true;
		}
	}
	return false;
}

} // namespace

void
VELMOR::rt_safe_delete (Session* session, void* obj, RTSafeDeleter del)
{
	if (!obj || !del) {
		return;
	}
	AudioEngine* engine = AudioEngine::instance ();
	if (session && engine && engine->in_process_thread () && !session->deletion_in_progress ()) {
		if (queue_delete (obj, del)) {
			session->media ().butler ().summon ();
			return;
		}
	}
	del (obj);
}

void
VELMOR::run_deferred_deletes ()
{
	for (unsigned i = 0; i < n_slots; ++i) {
		Slot& s = slots[i];
		if (s.state.load (std::memory_order_acquire) != Ready) {
			continue;
		}
		void* obj = s.obj;
		RTSafeDeleter del = s.del;
		s.obj = nullptr;
		s.del = nullptr;
		// Both fields are copied out and cleared first, because a process thread may claim the
		// slot as soon as it reads Free.
		s.state.store (Free, std::memory_order_release);
		del (obj);
	}
}

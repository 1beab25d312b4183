#pragma once

namespace VELMOR {

class Session;

typedef void (*RTSafeDeleter) (void*);

/* Frees obj with del: at once, unless the caller is the engine's process
 * thread and the session is not being deleted; then the delete is queued
 * for the session's butler (without allocating or locking) and the butler
 * woken. With the queue full the object is freed at once. Any thread. */
void rt_safe_delete (Session* session, void* obj, RTSafeDeleter del);

template <typename T>
void
rt_safe_delete (Session* session, T* obj)
{
	rt_safe_delete (session, static_cast<void*> (obj), [] (void* p) { delete static_cast<T*> (p); });
}

/* Butler: frees everything queued so far. Any non-real-time thread. */
void run_deferred_deletes ();

} // namespace VELMOR

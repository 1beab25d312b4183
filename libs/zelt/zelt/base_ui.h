#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "zelt/crossthread.h"
#include "zelt/event_loop.h"

namespace ZELT {

/** Request kinds. CallSlot runs `the_slot`; Quit stops a loop that runs its own thread;
 *  owners of an AbstractUI make their own kinds with `new_request_type()`. */
struct RequestType
{
	static const uint32_t CallSlot = 0;
	static const uint32_t Quit = 1;
	static uint32_t new_request_type();
};

/** One queued request. Subclass it (AbstractUI) to carry more fields. */
struct BaseRequestObject
{
	virtual ~BaseRequestObject();
	uint32_t type = RequestType::CallSlot;
	EventLoop::InvalidationRecord* invalidation = nullptr;
	std::function<void()> the_slot;
};

/** An event loop with one request queue per posting thread.
 *
 *  Any thread may post (`call_slot`, `send_request`): each thread writes into its own
 *  lock-free queue (made on its first post, or in advance by `register_thread` so that a
 *  real-time thread never allocates it), and the loop thread is woken through the
 *  request channel. Requests from one thread run in the order they were posted.
 *
 *  The loop runs either on a thread of its own (`run()` / `quit()`), or inside another
 *  main loop that watches `request_channel().selectable()` and calls `handle_requests()`
 *  (see zelt/glib_event_loop.h for a GLib main context). Calls are always queued, also
 *  when posted from the loop thread itself: they run at the loop's next turn.
 *
 *  Destroy a loop only when no other thread can post to it any more (the connections that
 *  deliver through it are dropped, the threads that call it have ended); requests still
 *  queued then are discarded without running.
 */
class BaseUI : public EventLoop
{
public:
	explicit BaseUI(const std::string& name);
	~BaseUI() override;

	bool call_slot(InvalidationRecord* ir, const std::function<void()>& f) override;

	/** Makes the calling thread's queue now, with room for @p num_requests requests
	 *  (more still fit: they spill into a locked overflow list). */
	void register_thread(const std::string& thread_name, uint32_t num_requests = 256);
	/** `register_thread` with every BaseUI that exists. */
	static void register_thread_with_all(const std::string& thread_name, uint32_t num_requests = 256);

	/** Starts a thread of the loop's own that waits for and runs requests. */
	void run();
	/** Stops that thread and waits for it (not from the loop thread itself). */
	void quit();
	bool running() const { return _running.load(); }

	/** Declares the calling thread to be the loop thread (when the loop is run inside some
	 *  other main loop). */
	void set_thread_self();
	bool caller_is_self() const override;

	/** Runs every request waiting now (loop thread only). Returns the number handled. */
	size_t handle_requests();

	/** Readable while requests wait. */
	CrossThreadChannel& request_channel() { return _channel; }

	/** Number of requests posted but not yet handled. */
	size_t pending_requests() const;

protected:
	/** Queues an already filled request (takes ownership). */
	void send_request(BaseRequestObject* req);

	/** Called in the loop thread for requests that are not CallSlot or Quit. */
	virtual void do_request(BaseRequestObject*) {}
	/** Called in the loop's own thread before it starts waiting (run()). */
	virtual void thread_init() {}

public:
	/* internal: one posting thread's queue */
	struct RequestBuffer;

private:
	std::shared_ptr<RequestBuffer> buffer_for_this_thread(uint32_t size_hint);
	void post(BaseRequestObject* req);
	void thread_main();
	void dispatch(BaseRequestObject* req);

	const uint64_t _loop_id;
	CrossThreadChannel _channel;
	mutable std::mutex _buffers_mutex;
	std::vector<std::shared_ptr<RequestBuffer>> _buffers;
	std::atomic<bool> _running;
	std::atomic<bool> _quit_requested;
	std::atomic<bool> _closing;
	std::atomic<bool> _wakeup_pending;
	std::thread _thread;
	std::atomic<std::thread::id> _loop_thread;
};

/** An event loop whose owner defines its own requests (RequestObject derives from
 *  BaseRequestObject and carries the owner's fields). */
template <typename RequestObject>
class AbstractUI : public BaseUI
{
public:
	explicit AbstractUI(const std::string& name) : BaseUI(name) {}

	/** A new request of @p type for the caller to fill and `send_request`. */
	RequestObject* get_request(uint32_t type)
	{
		RequestObject* r = new RequestObject;
		r->type = type;
		return r;
	}
	void send_request(RequestObject* r) { BaseUI::send_request(r); }

protected:
	virtual void do_request(RequestObject*) = 0;

private:
	void do_request(BaseRequestObject* r) final { do_request(static_cast<RequestObject*>(r)); }
};

} // namespace ZELT

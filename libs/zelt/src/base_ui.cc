/*
 * Lets other threads hand work to a loop that runs it on its own thread. Each posting thread has
 * one queue per loop, held jointly by the loop and a thread-local list, so the queue outlives
 * whichever side ends first. post() queues a request and wakes the channel; thread_main() waits on
 * that channel, and handle_requests() empties the queues and dispatches. A request handed over
 * belongs to the loop, and a reference on its invalidation record is held from post() until the
 * request is run or discarded.
 */
#include "zelt/base_ui.h"

#include <algorithm>
#include <exception>
#include <set>

#include "zelt/compose.h"
#include "zelt/pthread_utils.h"
#include "zelt/ringbuffer.h"
#include "zelt/transmitter.h"

namespace ZELT {

BaseRequestObject::~BaseRequestObject() = default;

uint32_t
RequestType::new_request_type()
{
	static std::atomic<uint32_t> next(Quit + 1);
	return next.fetch_add(1);
}

struct BaseUI::RequestBuffer
{
	RequestBuffer(uint32_t size, uint64_t id, const std::string& name)
	    : ring(size), loop_id(id), thread_name(name), has_overflow(false), thread_dead(false), loop_dead(false)
	{
	}
	// Runs when both the loop and the posting thread have let go of the buffer; what is left is
	// deleted without being run.
	~RequestBuffer()
	{
		BaseRequestObject* r;
		while (ring.read_one(r)) {
			discard(r);
		}
		for (auto* o : overflow) {
			discard(o);
		}
	}
	static void discard(BaseRequestObject* r)
	{
		if (r->invalidation) {
			r->invalidation->unref();
		}
		delete r;
	}

	// Written by the one thread that owns this queue and read by the loop, so post() needs no
	// queue lock while the ring has room.
	RingBuffer<BaseRequestObject*> ring;
	const uint64_t loop_id;
	std::string thread_name;
	std::mutex overflow_mutex;
	std::list<BaseRequestObject*> overflow;
	std::atomic<bool> has_overflow;
	std::atomic<bool> thread_dead;
	std::atomic<bool> loop_dead;
};

namespace {

std::atomic<uint64_t> next_loop_id(1);

std::mutex& all_loops_mutex()
{
	static std::mutex m;
	return m;
}
std::set<BaseUI*>& all_loops()
{
	static std::set<BaseUI*> s;
	return s;
}

/* The queues the calling thread has with the loops it posts to. */
struct ThreadQueues
{
	std::vector<std::shared_ptr<BaseUI::RequestBuffer>> list;
	~ThreadQueues()
	{
		for (auto& b : list) {
			b->thread_dead.store(true);
		}
	}
};
thread_local ThreadQueues thread_queues;

} // namespace

BaseUI::BaseUI(const std::string& name)
    : EventLoop(name)
    , _loop_id(next_loop_id.fetch_add(1))
    , _channel(true)
    , _running(false)
    , _quit_requested(false)
    , _closing(false)
    , _wakeup_pending(false)
    , _loop_thread(std::thread::id())
{
	std::lock_guard<std::mutex> lm(all_loops_mutex());
	all_loops().insert(this);
}

BaseUI::~BaseUI()
{
	{
		std::lock_guard<std::mutex> lm(all_loops_mutex());
		all_loops().erase(this);
	}
	_closing.store(true);
	if (_thread.joinable()) {
		if (std::this_thread::get_id() == _thread.get_id()) {
			_thread.detach();
		} else {
			_quit_requested.store(true);
			_channel.wakeup();
			_thread.join();
		}
	}
	std::vector<std::shared_ptr<RequestBuffer>> bufs;
	{
		std::lock_guard<std::mutex> lm(_buffers_mutex);
		bufs.swap(_buffers);
	}
	for (auto& b : bufs) {
		b->loop_dead.store(true);
	}
	/* pending requests are discarded with the last reference to their buffer */
}

// Also drops the queues of loops that are gone. Loops are matched by id, not address, since a new
// loop may get the address of a deleted one. The size hint counts only when the queue is first
// made; 0 gives 256.
std::shared_ptr<BaseUI::RequestBuffer>
BaseUI::buffer_for_this_thread(uint32_t size_hint)
{
	auto& tl = thread_queues.list;
	for (auto i = tl.begin(); i != tl.end();) {
		if ((*i)->loop_dead.load()) {
			i = tl.erase(i);
			continue;
		}
		if ((*i)->loop_id == _loop_id) {
			return *i;
		}
		++i;
	}
	auto b = std::make_shared<RequestBuffer>(size_hint ? size_hint : 256, _loop_id, pthread_name());
	{
		std::lock_guard<std::mutex> lm(_buffers_mutex);
		_buffers.push_back(b);
	}
	tl.push_back(b);
	return b;
}

void
BaseUI::register_thread(const std::string& thread_name, uint32_t num_requests)
{
	auto b = buffer_for_this_thread(num_requests);
	b->thread_name = thread_name;
}

void
BaseUI::register_thread_with_all(const std::string& thread_name, uint32_t num_requests)
{
	std::vector<BaseUI*> loops;
	{
		std::lock_guard<std::mutex> lm(all_loops_mutex());
		loops.assign(all_loops().begin(), all_loops().end());
	}
	for (auto* l : loops) {
		l->register_thread(thread_name, num_requests);
	}
}

void
BaseUI::post(BaseRequestObject* req)
{
	if (req->invalidation) {
		req->invalidation->ref();
	}
	std::shared_ptr<RequestBuffer> b = buffer_for_this_thread(0);
	// Once something is in the overflow list, later requests join it even if the ring has room
	// again, so they do not overtake it: handle_requests() empties the ring first.
	if (b->has_overflow.load() || !b->ring.write_one(req)) {
		std::lock_guard<std::mutex> lm(b->overflow_mutex);
		b->overflow.push_back(req);
		b->has_overflow.store(true);
	}
	// Only the first post since the flag was cleared writes a wake-up; a burst of 100 posts can
	// cost a single write.
	if (!_wakeup_pending.exchange(true)) {
		_channel.wakeup();
	}
}

bool
BaseUI::call_slot(InvalidationRecord* ir, const std::function<void()>& f)
{
	if (_closing.load()) {
		return false;
	}
	BaseRequestObject* req = new BaseRequestObject;
	req->type = RequestType::CallSlot;
	req->invalidation = ir;
	req->the_slot = f;
	post(req);
	return true;
}

// Takes ownership in every case. With the loop closing, the request is deleted here; its
// invalidation record has not been referenced yet, so nothing is given back.
void
BaseUI::send_request(BaseRequestObject* req)
{
	if (_closing.load()) {
		delete req;
		return;
	}
	post(req);
}

void
BaseUI::set_thread_self()
{
	_loop_thread.store(std::this_thread::get_id());
	EventLoop::set_event_loop_for_thread(this);
}

bool
BaseUI::caller_is_self() const
{
	return _loop_thread.load() == std::this_thread::get_id();
}

size_t
BaseUI::pending_requests() const
{
	size_t n = 0;
	std::lock_guard<std::mutex> lm(_buffers_mutex);
	for (auto const& b : _buffers) {
		n += b->ring.read_space();
		std::lock_guard<std::mutex> lo(b->overflow_mutex);
		n += b->overflow.size();
	}
	return n;
}

// An invalid record skips the work but not the clean-up. Exceptions stop here, so one failed
// request does not end the loop thread.
void
BaseUI::dispatch(BaseRequestObject* req)
{
	EventLoop::InvalidationRecord* ir = req->invalidation;
	if (!ir || ir->valid()) {
		try {
			switch (req->type) {
				case RequestType::CallSlot:
					if (req->the_slot) {
						req->the_slot();
					}
					break;
				case RequestType::Quit:
					_quit_requested.store(true);
					break;
				default:
					do_request(req);
					break;
			}
		} catch (const std::exception& e) {
			ZELT::error << string_compose("event loop %1: a request failed: %2", event_loop_name(), e.what()) << endmsg;
		} catch (...) {
			ZELT::error << string_compose("event loop %1: a request failed", event_loop_name()) << endmsg;
		}
	}
	if (ir) {
		ir->unref();
	}
	delete req;
}

size_t
BaseUI::handle_requests()
{
	/* drain first: a wake-up written after this point stays in the channel */
	_channel.drain();
	// Cleared after the drain and before the queues are read. A request posted earlier is found
	// below; one posted later writes a new wake-up. Clearing before the drain could lose that byte
	// while the flag stays set, and later posts would then wake nobody.
	_wakeup_pending.store(false);

	std::vector<std::shared_ptr<RequestBuffer>> bufs;
	{
		std::lock_guard<std::mutex> lm(_buffers_mutex);
		/* forget the queues of threads that ended once they are empty */
		_buffers.erase(std::remove_if(_buffers.begin(), _buffers.end(),
		                              [](const std::shared_ptr<RequestBuffer>& b) {
			                              return b->thread_dead.load() && b->ring.read_space() == 0 &&
			                                     !b->has_overflow.load();
		                              }),
		               _buffers.end());
		// Working on a copy leaves the mutex free, so a handler whose post() has to add a queue
		// does not deadlock.
		bufs = _buffers;
	}

	std::vector<BaseRequestObject*> todo;
	size_t handled = 0;
	for (auto& b : bufs) {
		todo.clear();
		BaseRequestObject* r;
		while (b->ring.read_one(r)) {
			todo.push_back(r);
		}
		if (b->has_overflow.load()) {
			std::lock_guard<std::mutex> lo(b->overflow_mutex);
			todo.insert(todo.end(), b->overflow.begin(), b->overflow.end());
			b->overflow.clear();
			b->has_overflow.store(false);
		}
		// Dispatch starts after the overflow lock is released, so a handler can post to this same
		// queue.
		for (auto* req : todo) {
			dispatch(req);
			++handled;
		}
	}
	return handled;
}

void
BaseUI::run()
{
	if (_running.load()) {
		return;
	}
	_quit_requested.store(false);
	_running.store(true);
	_thread = std::thread([this] { thread_main(); });
}

void
BaseUI::thread_main()
{
	pthread_set_name(event_loop_name());
	set_thread_self();
	thread_init();
	while (!_quit_requested.load()) {
		_channel.poll_readable(-1);
		handle_requests();
	}
	_running.store(false);
}

// From the loop's own thread this only sets the flag, since a thread cannot join itself. From
// elsewhere a Quit request goes through the queue, so requests the caller posted before it are
// taken first, and then the thread is joined.
void
BaseUI::quit()
{
	if (!_thread.joinable()) {
		return;
	}
	if (std::this_thread::get_id() == _thread.get_id()) {
		_quit_requested.store(true);
		return;
	}
	BaseRequestObject* req = new BaseRequestObject;
	req->type = RequestType::Quit;
	post(req);
	_thread.join();
	_running.store(false);
}

} // namespace ZELT

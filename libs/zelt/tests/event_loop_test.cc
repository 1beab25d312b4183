#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sigc++/trackable.h>

#include "zelt/base_ui.h"
#include "zelt/crossthread.h"
#include "zelt/destructible.h"
#include "zelt/signals.h"

using namespace ZELT;
using namespace std::chrono_literals;

namespace {

/* waits (a bounded time) until pred holds, turning the loop when it runs in this thread */
template <typename P>
bool wait_for(P pred, BaseUI* turn = nullptr)
{
	for (int i = 0; i < 10000; ++i) {
		if (turn) {
			turn->handle_requests();
		}
		if (pred()) {
			return true;
		}
		std::this_thread::sleep_for(1ms);
	}
	return pred();
}

struct Receiver : public sigc::trackable
{
	std::vector<int> got;
	std::thread::id where;
	void take(int v)
	{
		got.push_back(v);
		where = std::this_thread::get_id();
	}
};

} // namespace

TEST(EventLoop, CrossThreadDeliveryRunsInLoopThread)
{
	BaseUI loop("test-loop");
	loop.run();
	Signal<void(int)> sig;
	ScopedConnectionList l;
	std::atomic<int> sum(0);
	std::thread::id handler_thread;
	std::mutex m;
	sig.connect(l, MISSING_INVALIDATOR, [&](int v) {
		std::lock_guard<std::mutex> lm(m);
		handler_thread = std::this_thread::get_id();
		sum += v;
	}, &loop);

	std::vector<std::thread> emitters;
	for (int t = 0; t < 4; ++t) {
		emitters.emplace_back([&] {
			for (int i = 0; i < 1000; ++i) {
				sig(1);
			}
		});
	}
	for (auto& t : emitters) {
		t.join();
	}
	EXPECT_TRUE(wait_for([&] { return sum.load() == 4000; }));
	{
		std::lock_guard<std::mutex> lm(m);
		EXPECT_NE(handler_thread, std::this_thread::get_id());
		EXPECT_NE(handler_thread, std::thread::id());
	}
	loop.quit();
}

TEST(EventLoop, OrderKeptPerPostingThreadEvenBeyondQueueSize)
{
	BaseUI loop("order");
	loop.set_thread_self();
	std::vector<int> got;
	std::thread poster([&] {
		loop.register_thread("poster", 8); /* small queue: most go through the overflow */
		for (int i = 0; i < 500; ++i) {
			loop.call_slot(MISSING_INVALIDATOR, [&got, i] { got.push_back(i); });
		}
	});
	poster.join();
	ASSERT_TRUE(wait_for([&] { return got.size() == 500; }, &loop));
	for (int i = 0; i < 500; ++i) {
		ASSERT_EQ(got[i], i);
	}
}

TEST(EventLoop, HandlerDroppedAfterReceiverDies)
{
	BaseUI loop("gui");
	loop.set_thread_self();
	Signal<void(int)> sig;
	ScopedConnectionList l; /* outlives the receiver on purpose */
	Receiver* r = new Receiver;
	sig.connect(l, invalidator(*r), [r](int v) { r->take(v); }, &loop);

	std::thread([&] { sig(1); }).join();
	EXPECT_EQ(loop.handle_requests(), 1u);
	ASSERT_EQ(r->got.size(), 1u);
	EXPECT_EQ(r->where, std::this_thread::get_id());

	/* queued, then the receiver goes before the loop turns: nothing may run */
	std::thread([&] { sig(2); sig(3); }).join();
	delete r;
	loop.handle_requests();
	/* and emissions after its death are not even queued */
	std::thread([&] { sig(4); }).join();
	EXPECT_EQ(loop.pending_requests(), 0u);
	EXPECT_EQ(loop.handle_requests(), 0u);
}

TEST(EventLoop, DroppedConnectionDropsQueuedCalls)
{
	BaseUI loop("gui");
	loop.set_thread_self();
	Signal<void()> sig;
	ScopedConnection c;
	int calls = 0;
	sig.connect(c, MISSING_INVALIDATOR, [&] { ++calls; }, &loop);
	sig();
	c.disconnect();
	loop.handle_requests();
	EXPECT_EQ(calls, 0);
}

/* An object's last signals are emitted just before it goes, and the views of it
 * (a mixer strip, a cue strip, an editor row) hear them through the GUI loop only
 * after it has gone: the end of the signal must not drop calls already posted,
 * while the receiver's end, or a holder letting the connection go, still does. */
TEST(EventLoop, CallsPostedBeforeTheSignalGoesStillRun)
{
	enum Then { Nothing, ReceiverDies, ListDropped, ListDroppedAfterAnotherConnection };
	struct Case
	{
		const char* what;
		bool through_destroyed; /* Destructible::Destroyed, emitted by its destructor */
		Then then;
		int calls;
	} const cases[] = {
		{ "DropReferences, then the object goes", false, Nothing, 1 },
		{ "Destroyed, emitted as the object goes", true, Nothing, 1 },
		{ "the receiver goes too", false, ReceiverDies, 0 },
		{ "the receiver drops its connections", false, ListDropped, 0 },
		{ "dropped after the list was added to", true, ListDroppedAfterAnotherConnection, 0 },
	};
	for (Case const& c : cases) {
		BaseUI loop("gui");
		loop.set_thread_self();
		Receiver* r = new Receiver;
		ScopedConnectionList l;
		int calls = 0;
		Signal<void()> other;
		{
			auto* object = new Destructible;
			Signal<void()>& sig = c.through_destroyed ? object->Destroyed : object->DropReferences;
			sig.connect(l, invalidator(*r), [&calls] { ++calls; }, &loop);
			/* emitted from another thread, as the engine does */
			std::thread([&] {
				if (!c.through_destroyed) {
					object->drop_references();
				}
				delete object;
			}).join();
		}
		switch (c.then) {
		case ReceiverDies:
			delete r;
			r = nullptr;
			break;
		case ListDropped:
			l.drop_connections();
			break;
		case ListDroppedAfterAnotherConnection:
			/* the list forgets ended connections as it takes new ones, but not one a
			 * posted call still holds */
			other.connect_same_thread(l, [] {});
			l.drop_connections();
			break;
		case Nothing:
			break;
		}
		loop.handle_requests();
		EXPECT_EQ(calls, c.calls) << c.what;
		delete r;
	}
}

TEST(EventLoop, ArgumentsAreCopiedForLaterDelivery)
{
	BaseUI loop("gui");
	loop.set_thread_self();
	Signal<void(const std::string&)> sig;
	ScopedConnection c;
	std::string got;
	sig.connect(c, MISSING_INVALIDATOR, [&](const std::string& s) { got = s; }, &loop);
	{
		std::string temp = "transient text";
		sig(temp);
		temp.assign("overwritten");
	}
	loop.handle_requests();
	EXPECT_EQ(got, "transient text");
}

TEST(EventLoop, CallsFromTheLoopThreadRunAtTheNextTurn)
{
	BaseUI loop("gui");
	loop.set_thread_self();
	EXPECT_TRUE(loop.caller_is_self());
	EXPECT_EQ(EventLoop::get_event_loop_for_thread(), &loop);
	int calls = 0;
	loop.call_slot(MISSING_INVALIDATOR, [&] {
		++calls;
		loop.call_slot(MISSING_INVALIDATOR, [&] { ++calls; });
	});
	EXPECT_EQ(calls, 0);
	loop.handle_requests();
	EXPECT_EQ(calls, 1);
	loop.handle_requests();
	EXPECT_EQ(calls, 2);
}

TEST(EventLoop, CustomRequestsReachDoRequest)
{
	struct MyRequest : public BaseRequestObject
	{
		int payload = 0;
	};
	struct MyUI : public AbstractUI<MyRequest>
	{
		MyUI() : AbstractUI<MyRequest>("custom") {}
		~MyUI() override { quit(); }
		std::atomic<int> seen{0};
		void do_request(MyRequest* r) override { seen += r->payload; }
	};
	static const uint32_t MyType = RequestType::new_request_type();
	MyUI ui;
	ui.run();
	MyRequest* r = ui.get_request(MyType);
	r->payload = 42;
	ui.send_request(r);
	EXPECT_TRUE(wait_for([&] { return ui.seen.load() == 42; }));
}

TEST(EventLoop, ChannelCarriesBytesAndWakesAPoller)
{
	CrossThreadChannel ch;
	ASSERT_TRUE(ch.ok());
	char c = 0;
	EXPECT_EQ(ch.receive(c, false), -1);
	std::thread t([&] {
		std::this_thread::sleep_for(20ms);
		ch.deliver('p');
		ch.deliver('q');
	});
	EXPECT_EQ(ch.receive(c, true), 0);
	EXPECT_EQ(c, 'p');
	t.join();
	EXPECT_TRUE(ch.poll_readable(0));
	ch.drain();
	EXPECT_FALSE(ch.poll_readable(0));
}

TEST(EventLoop, LoopDestroyedWithQueuedCallsReleasesRecords)
{
	auto* ir = new EventLoop::InvalidationRecord(__FILE__, __LINE__);
	{
		BaseUI loop("short-lived");
		std::thread([&] { loop.call_slot(ir, [] {}); }).join();
		EXPECT_EQ(ir->use_count(), 2);
	}
	EXPECT_EQ(ir->use_count(), 1);
	ir->invalidate();
}

/* Receivers come and go in the loop thread while another thread emits all the time:
 * no handler may ever reach a receiver that is gone (run under the address sanitizer
 * this catches any use after free). */
TEST(EventLoop, ReceiversDyingUnderSteadyEmission)
{
	struct Counted : public sigc::trackable
	{
		explicit Counted(std::atomic<int>& live) : live(live), magic(0x5eed) { ++live; }
		~Counted()
		{
			magic = 0;
			--live;
		}
		std::atomic<int>& live;
		int magic;
		int hits = 0;
	};

	BaseUI loop("gui");
	loop.set_thread_self();
	Signal<void(int)> sig;
	std::atomic<bool> stop(false);
	std::atomic<int> live(0);
	std::atomic<long> bad(0);

	std::thread emitter([&] {
		while (!stop.load()) {
			sig(1);
		}
	});

	for (int round = 0; round < 300; ++round) {
		auto* c = new Counted(live);
		ScopedConnectionList* l = new ScopedConnectionList;
		sig.connect(*l, invalidator(*c), [c, &bad](int v) {
			if (c->magic != 0x5eed) {
				++bad;
			}
			c->hits += v;
		}, &loop);
		loop.handle_requests();
		std::this_thread::sleep_for(std::chrono::microseconds(200));
		if (round % 2) {
			/* the receiver goes first, its connections later */
			delete c;
			loop.handle_requests();
			delete l;
		} else {
			delete l;
			delete c;
		}
		loop.handle_requests();
	}
	stop = true;
	emitter.join();
	loop.handle_requests();
	EXPECT_EQ(bad.load(), 0);
	EXPECT_EQ(live.load(), 0);
	EXPECT_EQ(sig.size(), 0u);
}

TEST(EventLoop, ThreadsRegisterWithEveryLoop)
{
	BaseUI a("a"), b("b");
	a.set_thread_self();
	std::atomic<int> n(0);
	std::thread t([&] {
		BaseUI::register_thread_with_all("rt-thread", 64);
		a.call_slot(MISSING_INVALIDATOR, [&] { ++n; });
		b.call_slot(MISSING_INVALIDATOR, [&] { ++n; });
	});
	t.join();
	EXPECT_EQ(a.pending_requests(), 1u);
	EXPECT_EQ(b.pending_requests(), 1u);
	a.handle_requests();
	b.handle_requests();
	EXPECT_EQ(n.load(), 2);
}

TEST(EventLoop, DirectInLoopThreadRunsAtOnceThereAndPostsFromElsewhere)
{
	BaseUI loop("gui");
	loop.set_thread_self();
	Signal<void(int)> sig;
	ScopedConnectionList l;
	Receiver direct, posted;
	sig.connect_direct_in_loop_thread(l, invalidator(direct), [&direct](int v) { direct.take(v); }, &loop);
	sig.connect(l, invalidator(posted), [&posted](int v) { posted.take(v); }, &loop);

	/* in the loop's thread: the one handler has run before the emission returns */
	sig(1);
	EXPECT_EQ(direct.got, std::vector<int>({1}));
	EXPECT_TRUE(posted.got.empty());
	EXPECT_EQ(loop.pending_requests(), 1u) << "only the plain connection waits for the loop";

	/* from another thread: both wait for the loop, and run in its thread */
	std::thread([&] { sig(2); }).join();
	EXPECT_EQ(direct.got, std::vector<int>({1}));
	EXPECT_EQ(loop.handle_requests(), 3u);
	EXPECT_EQ(direct.got, std::vector<int>({1, 2}));
	EXPECT_EQ(posted.got, std::vector<int>({1, 2}));
	EXPECT_EQ(direct.where, std::this_thread::get_id());

	/* a loop with a thread of its own: this thread is not its thread */
	BaseUI worker("worker");
	worker.run();
	Receiver w;
	std::atomic<int> seen(0);
	Signal<void(int)> other;
	other.connect_direct_in_loop_thread(l, invalidator(w), [&](int v) { w.take(v); ++seen; }, &worker);
	other(7);
	EXPECT_TRUE(wait_for([&] { return seen.load() == 1; }));
	worker.quit();
	EXPECT_EQ(w.got, std::vector<int>({7}));
	EXPECT_NE(w.where, std::this_thread::get_id());
	l.drop_connections();
}

TEST(EventLoop, DirectInLoopThreadSkipsDeadReceiversAndDroppedConnections)
{
	BaseUI loop("gui");
	loop.set_thread_self();
	Signal<void(int)> sig;
	ScopedConnectionList l;
	int calls = 0;
	EventLoop::InvalidationRecord* ir = new EventLoop::InvalidationRecord(__FILE__, __LINE__);
	sig.connect_direct_in_loop_thread(l, ir, [&](int) { ++calls; }, &loop);
	sig(1);
	EXPECT_EQ(calls, 1);
	ir->invalidate();
	sig(2);
	std::thread([&] { sig(3); }).join();
	loop.handle_requests();
	EXPECT_EQ(calls, 1) << "a receiver that is gone is not called, here or through the loop";

	/* a handler that drops a later one: the later one is not called in this emission */
	Signal<void()> s;
	ScopedConnection first, second;
	int later = 0;
	s.connect_direct_in_loop_thread(first, MISSING_INVALIDATOR, [&] { second.disconnect(); }, &loop);
	s.connect_direct_in_loop_thread(second, MISSING_INVALIDATOR, [&] { ++later; }, &loop);
	s();
	EXPECT_EQ(later, 0);
	EXPECT_EQ(loop.pending_requests(), 0u);
}

TEST(EventLoop, DirectInLoopThreadHandlersNestAndGiveResults)
{
	BaseUI loop("gui");
	loop.set_thread_self();
	/* a handler that emits again is called again inside its own run */
	Signal<void(int)> sig;
	ScopedConnection c;
	std::vector<std::string> trace;
	sig.connect_direct_in_loop_thread(c, MISSING_INVALIDATOR, [&](int v) {
		trace.push_back("in " + std::to_string(v));
		if (v > 0) {
			sig(v - 1);
		}
		trace.push_back("out " + std::to_string(v));
	}, &loop);
	sig(2);
	EXPECT_EQ(trace, std::vector<std::string>({"in 2", "in 1", "in 0", "out 0", "out 1", "out 2"}));

	/* the result counts only when the handler ran inside the emission */
	Signal<int()> ask;
	ScopedConnection a;
	ask.connect_direct_in_loop_thread(a, MISSING_INVALIDATOR, [] { return 5; }, &loop);
	EXPECT_EQ(ask(), std::optional<int>(5));
	std::optional<int> from_elsewhere(0);
	std::thread([&] { from_elsewhere = ask(); }).join();
	EXPECT_FALSE(from_elsewhere.has_value());
	EXPECT_EQ(loop.handle_requests(), 1u);
}

namespace {

/* an event loop that only keeps what it is handed */
class KeepingLoop : public EventLoop
{
public:
	KeepingLoop() : EventLoop("keeping") {}
	bool call_slot(InvalidationRecord*, const std::function<void()>& f) override
	{
		kept.push_back(f);
		return true;
	}
	std::vector<std::function<void()>> kept;
};

} // namespace

TEST(EventLoop, PlainLoopThreadIsTheThreadItIsRegisteredFor)
{
	KeepingLoop loop;
	EXPECT_FALSE(loop.caller_is_self());
	Signal<void()> sig;
	ScopedConnection c;
	int calls = 0;
	sig.connect_direct_in_loop_thread(c, MISSING_INVALIDATOR, [&] { ++calls; }, &loop);
	sig();
	EXPECT_EQ(calls, 0);
	EXPECT_EQ(loop.kept.size(), 1u);

	EventLoop::set_event_loop_for_thread(&loop);
	EXPECT_TRUE(loop.caller_is_self());
	sig();
	EXPECT_EQ(calls, 1);
	bool elsewhere = true;
	std::thread([&] {
		elsewhere = loop.caller_is_self();
		sig();
	}).join();
	EXPECT_FALSE(elsewhere);
	EXPECT_EQ(calls, 1);
	EXPECT_EQ(loop.kept.size(), 2u);
	EventLoop::set_event_loop_for_thread(nullptr);
	for (auto& f : loop.kept) {
		f();
	}
	EXPECT_EQ(calls, 3);
}

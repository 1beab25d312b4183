#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "zelt/signals.h"

using namespace ZELT;

TEST(Signals, DirectHandlersRunInOrderWithArguments)
{
	Signal<void(int, const std::string&)> sig;
	std::vector<std::string> got;
	ScopedConnectionList l;
	sig.connect_same_thread(l, [&](int n, const std::string& s) { got.push_back("a" + std::to_string(n) + s); });
	sig.connect_same_thread(l, [&](int n, const std::string& s) { got.push_back("b" + std::to_string(n) + s); });
	sig(1, "x");
	sig.emit(2, "y");
	EXPECT_EQ(got, (std::vector<std::string>{"a1x", "b1x", "a2y", "b2y"}));
	EXPECT_EQ(sig.size(), 2u);
	l.drop_connections();
	EXPECT_TRUE(sig.empty());
	sig(3, "z");
	EXPECT_EQ(got.size(), 4u);
}

TEST(Signals, ResultsCombineToLastValueOrNothing)
{
	Signal<int(int)> sig;
	EXPECT_FALSE(sig(1).has_value());
	ScopedConnection a, b;
	sig.connect_same_thread(a, [](int v) { return v + 1; });
	sig.connect_same_thread(b, [](int v) { return v * 10; });
	auto r = sig(4);
	ASSERT_TRUE(r.has_value());
	EXPECT_EQ(*r, 40);

	struct Sum
	{
		typedef int result_type;
		int operator()(std::vector<int>& v) const
		{
			int s = 0;
			for (int x : v) {
				s += x;
			}
			return s;
		}
	};
	SignalWithCombiner<Sum, int()> total;
	ScopedConnectionList l;
	total.connect_same_thread(l, [] { return 2; });
	total.connect_same_thread(l, [] { return 3; });
	EXPECT_EQ(total(), 5);
}

TEST(Signals, ScopedConnectionEndsWithScopeAndOnReassignment)
{
	Signal<void()> sig;
	int a = 0, b = 0;
	{
		ScopedConnection c;
		sig.connect_same_thread(c, [&] { ++a; });
		sig();
		sig.connect_same_thread(c, [&] { ++b; }); /* replaces the first */
		sig();
	}
	sig();
	EXPECT_EQ(a, 1);
	EXPECT_EQ(b, 1);
	EXPECT_TRUE(sig.empty());
}

TEST(Signals, DisconnectDuringEmission)
{
	Signal<void()> sig;
	ScopedConnection first, second, third;
	int calls_second = 0, calls_third = 0;
	/* the first handler drops itself and the second one */
	sig.connect_same_thread(first, [&] {
		first.disconnect();
		second.disconnect();
	});
	sig.connect_same_thread(second, [&] { ++calls_second; });
	sig.connect_same_thread(third, [&] { ++calls_third; });
	sig();
	sig();
	EXPECT_EQ(calls_second, 0);
	EXPECT_EQ(calls_third, 2);
	EXPECT_EQ(sig.size(), 1u);
}

TEST(Signals, SignalDestroyedWhileConnectionsLive)
{
	ScopedConnection c;
	UnscopedConnection u;
	{
		Signal<void()> sig;
		sig.connect_same_thread(c, [] {});
		u = sig.connect([] {});
		EXPECT_TRUE(c.connected());
	}
	EXPECT_FALSE(c.connected());
	EXPECT_FALSE(u->connected());
	c.disconnect(); /* harmless after the signal is gone */
	u->disconnect();
}

TEST(Signals, HandlerDestroysItsOwnSignal)
{
	auto* sig = new Signal<void()>;
	ScopedConnectionList l;
	int later = 0;
	sig->connect_same_thread(l, [&] { delete sig; sig = nullptr; });
	sig->connect_same_thread(l, [&] { ++later; });
	(*sig)();
	EXPECT_EQ(sig, nullptr);
	EXPECT_EQ(later, 0);
}

TEST(Signals, ReferenceArgumentsStayReferencesForDirectHandlers)
{
	struct NoCopy
	{
		NoCopy() = default;
		NoCopy(const NoCopy&) = delete;
		int v = 0;
	};
	Signal<void(NoCopy&)> sig;
	ScopedConnection c;
	sig.connect_same_thread(c, [](NoCopy& n) { n.v = 7; });
	NoCopy n;
	sig(n);
	EXPECT_EQ(n.v, 7);
}

TEST(Signals, EmitAndDisconnectFromManyThreads)
{
	Signal<void(int)> sig;
	std::atomic<long> total(0);
	std::atomic<bool> stop(false);
	ScopedConnectionList keep;
	sig.connect_same_thread(keep, [&](int v) { total += v; });

	std::vector<std::thread> emitters;
	for (int t = 0; t < 4; ++t) {
		emitters.emplace_back([&] {
			for (int i = 0; i < 20000; ++i) {
				sig(1);
			}
		});
	}
	/* meanwhile connections come and go */
	std::thread churn([&] {
		while (!stop.load()) {
			ScopedConnectionList l;
			for (int i = 0; i < 10; ++i) {
				sig.connect_same_thread(l, [](int) {});
			}
		}
	});
	for (auto& t : emitters) {
		t.join();
	}
	stop = true;
	churn.join();
	EXPECT_EQ(total.load(), 4 * 20000);
	EXPECT_EQ(sig.size(), 1u);
}

TEST(Signals, ConnectionListForgetsEndedConnections)
{
	Signal<void()> sig;
	ScopedConnectionList l;
	for (int i = 0; i < 100; ++i) {
		UnscopedConnection c = sig.connect([] {});
		l.add_connection(c);
		c->disconnect();
	}
	EXPECT_LE(l.size(), 1u);
}

TEST(Signals, DroppingAHandlerThatOwnsConnectionsToTheSameSignal)
{
	/* the handler's captured object holds another connection of the same signal and
	 * drops it when it is destroyed, which happens when the first connection goes */
	struct Owner
	{
		ScopedConnectionList list;
	};
	Signal<void()> sig;
	auto owner = std::make_shared<Owner>();
	sig.connect_same_thread(owner->list, [] {});
	ScopedConnection c;
	sig.connect_same_thread(c, [owner] {});
	owner.reset();
	c.disconnect(); /* must not deadlock */
	EXPECT_TRUE(sig.empty());
}

/* Thousands of handlers, connected in place and across the list's growth, with
 * handlers that connect and disconnect others while the signal emits: each one
 * there when an emission began and still connected is called once in it; those
 * connected during it wait for the next; one disconnected during it is not
 * called after. */
TEST(Signals, ManyConnectionsAndChangesDuringEmission)
{
	const int n = 1000;
	Signal<void()> sig;
	std::vector<int> calls(n, 0);
	std::vector<ScopedConnection> conns(n);
	ScopedConnectionList added;
	int added_calls = 0;
	int emission = 0;
	for (int i = 0; i < n; ++i) {
		sig.connect_same_thread(conns[i], [&, i] {
			++calls[i];
			if (emission == 0 && i % 100 == 0) {
				/* the next handler goes, and a new one comes (past the
				 * list's capacity, several times over) */
				if (i + 1 < n) {
					conns[i + 1].disconnect();
				}
				for (int k = 0; k < 40; ++k) {
					sig.connect_same_thread(added, [&] { ++added_calls; });
				}
			}
		});
	}
	EXPECT_EQ(sig.size(), (size_t)n);
	sig();
	EXPECT_EQ(added_calls, 0);
	emission = 1;
	sig();
	for (int i = 0; i < n; ++i) {
		const bool dropped = i % 100 == 1;
		EXPECT_EQ(calls[i], dropped ? 0 : 2) << "handler " << i;
	}
	EXPECT_EQ(added_calls, 10 * 40);
	EXPECT_EQ(sig.size(), (size_t)(n - 10 + 10 * 40));
	added.drop_connections();
	sig();
	EXPECT_EQ(added_calls, 10 * 40);
	EXPECT_EQ(calls[0], 3);
	EXPECT_EQ(sig.size(), (size_t)(n - 10));
}

/* Connections made from one thread while others emit: an emission sees a
 * whole list (never a slot half made), and once the connecting ends, every
 * handler is called. */
TEST(Signals, ConnectWhileOtherThreadsEmit)
{
	Signal<void(int)> sig;
	std::atomic<long> total(0);
	std::atomic<bool> done(false);
	ScopedConnectionList l;
	std::vector<std::thread> emitters;
	for (int t = 0; t < 3; ++t) {
		emitters.emplace_back([&] {
			while (!done.load()) {
				sig(0);
			}
		});
	}
	const int n = 5000;
	for (int i = 0; i < n; ++i) {
		sig.connect_same_thread(l, [&](int v) {
			if (v) {
				total += v;
			}
		});
	}
	done = true;
	for (auto& t : emitters) {
		t.join();
	}
	total = 0;
	sig(1);
	EXPECT_EQ(total.load(), n);
	EXPECT_EQ(sig.size(), (size_t)n);
}

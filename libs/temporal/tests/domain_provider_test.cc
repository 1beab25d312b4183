#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <deque>
#include <functional>
#include <pthread.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "temporal/domain_provider.h"

using namespace Temporal;

namespace {

/* How a look at a provider's domain went when made in a child process, on
 * a thread of a small stack (64 KiB): its answer, or that it crashed (a
 * stack overflow) or did not come back. */
struct Outcome {
	enum What { Answered, Crashed, Hung } what;
	TimeDomain domain;
};

std::ostream&
operator<< (std::ostream& o, Outcome const& r)
{
	switch (r.what) {
	case Outcome::Answered:
		return o << "answered " << r.domain;
	case Outcome::Crashed:
		return o << "crashed";
	default:
		return o << "did not come back";
	}
}

void*
run_look (void* arg)
{
	std::function<TimeDomain ()>& look = *static_cast<std::function<TimeDomain ()>*> (arg);
	_exit (look () == BeatTime ? 11 : 10);
	return nullptr;
}

Outcome
look_on_a_small_stack (std::function<TimeDomain ()> look)
{
	pid_t const pid = fork ();
	if (pid == 0) {
		pthread_attr_t attr;
		pthread_attr_init (&attr);
		pthread_attr_setstacksize (&attr, 64 * 1024);
		pthread_t t;
		if (pthread_create (&t, &attr, run_look, &look) != 0) {
			_exit (2);
		}
		pthread_join (t, nullptr);
		_exit (3);
	}
	if (pid < 0) {
		return Outcome { Outcome::Crashed, AudioTime };
	}
	auto const give_up = std::chrono::steady_clock::now () + std::chrono::seconds (3);
	int status = 0;
	while (waitpid (pid, &status, WNOHANG) == 0) {
		if (std::chrono::steady_clock::now () > give_up) {
			kill (pid, SIGKILL);
			waitpid (pid, &status, 0);
			return Outcome { Outcome::Hung, AudioTime };
		}
		std::this_thread::sleep_for (std::chrono::milliseconds (5));
	}
	if (WIFEXITED (status) && (WEXITSTATUS (status) == 10 || WEXITSTATUS (status) == 11)) {
		return Outcome { Outcome::Answered, WEXITSTATUS (status) == 11 ? BeatTime : AudioTime };
	}
	return Outcome { Outcome::Crashed, AudioTime };
}

/* Providers that inherit their domain, each the parent of the next one made;
 * the addresses stay put as more are made. */
struct Chain {
	std::deque<TimeDomainProvider> p;

	explicit Chain (TimeDomainProvider const& top) { p.emplace_back (top, true); }
	TimeDomainProvider& add ()
	{
		p.emplace_back (p.back (), true);
		return p.back ();
	}
	TimeDomainProvider& add (size_t n)
	{
		for (size_t i = 0; i < n; ++i) {
			add ();
		}
		return p.back ();
	}
};

} // namespace

/* A provider without a domain of its own asks its parents; parents that lead
 * round in a loop, and chains far longer than a thread's stack would hold
 * calls for, still give an answer: the first domain of their own up the chain,
 * audio time when a loop has none. */
TEST (TimeDomainProvider, ParentsInALoopOrAVeryLongChainStillGiveADomain)
{
	struct Case {
		std::string what;
		std::function<TimeDomain ()> look;
		TimeDomain expected;
	};

	TimeDomainProvider const beats (BeatTime);
	TimeDomainProvider const audio (AudioTime);

	std::vector<Case> const cases {
		{ "its own parent",
		  [&] {
			  Chain c (beats);
			  c.p.front ().set_time_domain_parent (c.p.front ());
			  return c.p.front ().time_domain ();
		  },
		  AudioTime },
		{ "two that are each other's parent",
		  [&] {
			  Chain c (beats);
			  c.add ();
			  c.p.front ().set_time_domain_parent (c.p.back ());
			  return c.p.back ().time_domain ();
		  },
		  AudioTime },
		{ "a loop of five above the asker",
		  [&] {
			  Chain c (beats);
			  c.add (5);
			  c.p[1].set_time_domain_parent (c.p.back ());
			  TimeDomainProvider asker (c.p.back (), true);
			  return asker.time_domain ();
		  },
		  AudioTime },
		{ "a loop that holds a beat-time provider",
		  [&] {
			  Chain c (audio);
			  c.add (3);
			  c.p[2].set_time_domain (BeatTime);
			  c.p.front ().set_time_domain_parent (c.p.back ());
			  return c.p.front ().time_domain ();
		  },
		  BeatTime },
		{ "a chain of 5000 up to a beat-time provider",
		  [&] {
			  Chain c (beats);
			  return c.add (5000).time_domain ();
		  },
		  BeatTime },
		{ "a chain of 5000 that ends in a loop of 1000",
		  [&] {
			  Chain c (beats);
			  c.p.front ().clear_time_domain_parent ();
			  c.add (1000);
			  c.p.front ().set_time_domain_parent (c.p.back ());
			  return c.add (5000).time_domain ();
		  },
		  AudioTime },
	};

	for (Case const& c : cases) {
		Outcome const r = look_on_a_small_stack (c.look);
		EXPECT_EQ (r.what, Outcome::Answered) << c.what << ": " << r;
		if (r.what == Outcome::Answered) {
			EXPECT_EQ (r.domain, c.expected) << c.what;
		}
	}
}

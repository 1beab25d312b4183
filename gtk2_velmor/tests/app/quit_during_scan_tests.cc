/* Quitting while the first plug-in scan runs: a user who quits (Ctrl+Q), or
 * a termination signal (SIGTERM, SIGINT), at any moment of a first start,
 * before, during or after the scan of the plug-ins, ends the program
 * cleanly. The program finds a large plug-in set of the test's own (a scan
 * of some seconds on any machine) and nothing of the system's; the quits
 * are spread from the program's start to seconds into the scan, several
 * programs at a time. */

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

/* (the toolkit's headers before Xlib's, which the program's process helper takes) */
#include "../common/slow_plugin_set.h"
#include "../common/test_support.h"
#include "program_process.h"

#if defined(HAVE_XTST) && defined(PRAXEL_SLOW_LADSPA)

#include <X11/keysym.h>

using namespace program_test;
using test_support::TempDir;

namespace {

double
now_s ()
{
	return std::chrono::duration<double> (std::chrono::steady_clock::now ().time_since_epoch ()).count ();
}

/* One quit: how, and when (seconds after the start for a signal, after the
 * main window has shown for Ctrl+Q, which has nowhere to go before). */
struct QuitMoment {
	enum How {
		Term,
		Int,
		CtrlQ
	} how;
	double at;

	std::string name () const
	{
		char t[32];
		snprintf (t, sizeof (t), "%.2f s", at);
		return std::string (how == Term ? "SIGTERM " : how == Int ? "SIGINT " : "Ctrl+Q ") + t + (how == CtrlQ ? " after the main window showed" : " after the start");
	}
};

/* One program run through its quit. */
struct QuitRun {
	QuitMoment moment;
	std::string session;
	std::unique_ptr<TempDir> dir;
	std::unique_ptr<ProgramProcess> program;
	double started = 0;
	double window_seen = -1;
	double asked = -1;
	double last_key = -1;
	Window window = 0;
	bool ended = false;
	std::string failure;
	bool scan_cut = false; /* it quit before its scan's end (no plug-in cache was left) */

	std::string config () const { return dir->path + "/config"; }
	std::string log () const { return dir->path + "/praxel.log"; }
};

/* how a wait status reads, for a failure */
std::string
status_text (int status)
{
	if (WIFEXITED (status)) {
		return "exited with status " + std::to_string (WEXITSTATUS (status));
	}
	if (WIFSIGNALED (status)) {
		return "ended by signal " + std::to_string (WTERMSIG (status)) + " (" + strsignal (WTERMSIG (status)) + ")";
	}
	return "ended as " + std::to_string (status);
}

std::string
tail_of (std::string const& text, size_t n = 1500)
{
	return text.size () > n ? "..." + text.substr (text.size () - n) : text;
}

} // namespace

TEST (Program, QuittingAtAnyMomentOfTheFirstPluginScanEndsCleanly)
{
	DisplayConnection display;
	Display* dpy = display.dpy;
	ASSERT_NE (nullptr, dpy) << "no display";

	TempDir const tmp ("praxel-quitscan");
	ASSERT_FALSE (tmp.path.empty ());
	/* about 1.5 s of LADSPA libraries (each described in a process of its
	 * own), then about as long of LV2 bundles */
	test_support::SlowPluginSet const set (tmp.path + "/plugins", 12, 300);
	ASSERT_TRUE (set.ok ());

	std::vector<QuitMoment> const moments = {
		{ QuitMoment::Term, 0.0 },  { QuitMoment::Term, 0.25 }, { QuitMoment::Term, 0.5 },  { QuitMoment::Term, 0.75 },
		{ QuitMoment::Term, 1.0 },  { QuitMoment::Term, 1.25 }, { QuitMoment::Term, 1.5 },  { QuitMoment::Term, 2.0 },
		{ QuitMoment::Term, 2.5 },  { QuitMoment::Term, 3.0 },  { QuitMoment::Int, 0.1 },   { QuitMoment::Int, 0.6 },
		{ QuitMoment::Int, 1.1 },   { QuitMoment::Int, 1.6 },   { QuitMoment::Int, 2.2 },   { QuitMoment::Int, 2.8 },
		{ QuitMoment::CtrlQ, 0.0 }, { QuitMoment::CtrlQ, 0.2 }, { QuitMoment::CtrlQ, 0.4 }, { QuitMoment::CtrlQ, 0.7 },
		{ QuitMoment::CtrlQ, 1.0 }, { QuitMoment::CtrlQ, 1.5 }, { QuitMoment::CtrlQ, 2.0 }, { QuitMoment::CtrlQ, 2.5 },
	};
	size_t const at_once = 5;
	double const start_limit = 60; /* to the quit */
	double const quit_limit = 20;  /* from the quit to the end */

	std::vector<QuitRun> runs (moments.size ());
	size_t next = 0;
	size_t running = 0;
	auto start = [&] (QuitRun& r, size_t k) {
		r.moment = moments[k];
		r.session = "quitscan" + std::to_string (k);
		r.dir.reset (new TempDir ("praxel-quitscan-run"));
		mark_not_first_run (r.config ());
		r.program.reset (new ProgramProcess (r.dir->path, r.config (), { "-N", r.dir->path + "/" + r.session }, set.search_paths (), r.log ()));
		r.started = now_s ();
	};
	auto finish = [&] (QuitRun& r, std::string const& failure) {
		r.ended = true;
		r.failure = failure;
		r.scan_cut = !test_support::exists (program_config (r.config ()) + "/plugin_cache");
		r.program.reset ();
		--running;
	};

	while (next < runs.size () || running > 0) {
		while (running < at_once && next < runs.size ()) {
			start (runs[next], next);
			++next;
			++running;
		}
		usleep (20000);
		double const t = now_s ();
		for (size_t k = 0; k < next; ++k) {
			QuitRun& r = runs[k];
			if (r.ended) {
				continue;
			}
			int status = 0;
			if (r.program->ended (status)) {
				int const sent = r.moment.how == QuitMoment::Term ? SIGTERM : r.moment.how == QuitMoment::Int ? SIGINT : 0;
				/* a signal the program gets before it takes quit requests keeps
				 * its usual meaning: it ends the program by that signal */
				bool const clean = (WIFEXITED (status) && WEXITSTATUS (status) == 0) || (sent && WIFSIGNALED (status) && WTERMSIG (status) == sent);
				finish (r, clean ? std::string () : status_text (status) + "\n" + tail_of (test_support::read_file (r.log ())));
				continue;
			}
			if (r.asked < 0 && t - r.started > start_limit) {
				finish (r, "it was never asked to quit: its main window did not show in time");
				continue;
			}
			if (r.asked >= 0 && t - r.asked > quit_limit) {
				finish (r, "it did not quit within " + std::to_string ((int) quit_limit) + " s\n" + tail_of (test_support::read_file (r.log ())));
				continue;
			}
			if (r.moment.how != QuitMoment::CtrlQ) {
				if (r.asked < 0 && t - r.started >= r.moment.at) {
					kill (r.program->pid (), r.moment.how == QuitMoment::Term ? SIGTERM : SIGINT);
					r.asked = t;
				}
				continue;
			}
			if (!r.window) {
				Window const w = find_window_named (dpy, DefaultRootWindow (dpy), r.session);
				if (w && window_pid (dpy, w) == r.program->pid ()) {
					r.window = w;
					r.window_seen = t;
				}
				continue;
			}
			/* a key sent before the program takes keys is lost: sent again
			 * until it quits */
			if (t - r.window_seen >= r.moment.at && (r.asked < 0 || t - r.last_key >= 0.5)) {
				send_key (dpy, r.window, XK_q, ControlMask);
				r.last_key = t;
				if (r.asked < 0) {
					r.asked = t;
				}
			}
		}
	}

	size_t cut = 0;
	for (QuitRun const& r : runs) {
		EXPECT_TRUE (r.failure.empty ()) << r.moment.name () << ": " << r.failure;
		cut += r.scan_cut;
	}
	printf ("%zu of %zu quits came before the scan's end\n", cut, runs.size ());
	/* the table is about quits while the scan runs: most of them came then */
	EXPECT_GE (cut, runs.size () / 2) << "only " << cut << " of " << runs.size () << " quits came before the scan's end";
}

#endif

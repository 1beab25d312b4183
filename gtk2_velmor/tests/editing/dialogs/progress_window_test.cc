/* The two progress windows against a worker thread that writes its record
 * as fast as it can while the window polls it. No session and no engine
 * run here, so that a build under ThreadSanitizer sees only the record the
 * window and the worker share (see README.md for that build). */

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <glibmm/main.h>

#include "velmor/media/import_status.h"
#include "velmor/util/velmor.h"

#include "app/startup/gtk_velmor_enums.h"
#include "editing/dialogs/import_progress_window.h"
#include "editing/dialogs/interthread_progress_window.h"

#include "../../common/test_support.h"

namespace {

class Environment : public ::testing::Environment
{
public:
	void SetUp () override
	{
		test_support::init_gtk_main ("progress_window_tests");
		VELMOR::setup_enum_writer ();
		setup_gtk_velmor_enums ();
	}
};

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment (new Environment);

/* A worker that writes the record in a tight loop until told to stop. */
class Worker
{
public:
	template <typename F>
	explicit Worker (F step)
		: _thread ([this, step] () {
			for (uint32_t n = 0; !_stop; ++n) {
				step (n);
			}
		})
	{
	}
	~Worker () { stop (); }

	void stop ()
	{
		_stop = true;
		if (_thread.joinable ()) {
			_thread.join ();
		}
	}

private:
	std::atomic<bool> _stop { false };
	std::thread _thread;
};

/* Runs the main loop, watching the bar, until `until` holds (or `ms` pass). */
bool
watch (Gtk::ProgressBar& bar, double& highest, double& lowest, std::function<bool ()> until, unsigned ms)
{
	return test_support::run_main_loop_until ([&] () {
		highest = std::max (highest, bar.get_fraction ());
		lowest = std::min (lowest, bar.get_fraction ());
		return until ();
	}, ms);
}

/* Runs the main loop until a timer of the windows' own period has fired
 * `n` times: a window still polling has had its ticks meanwhile. */
void
polls (int n)
{
	int fired = 0;
	sigc::connection c = Glib::signal_timeout ().connect ([&fired] () { ++fired; return true; }, 100);
	test_support::run_main_loop_until ([&] { return fired >= n; }, 30000);
	c.disconnect ();
	ASSERT_GE (fired, n);
}

} // namespace

/* the bar's share of the whole import: each file an equal part, never
 * outside 0..1 whatever the record says */
TEST (ProgressWindow, ImportFractionCoversTheWholeImport)
{
	struct Case {
		float progress;
		uint32_t current, total;
		float fraction;
	};
	std::vector<Case> const cases = {
		{ 0.5f, 2, 3, 0.5f },      /* second of three files, half done */
		{ 0.f, 1, 4, 0.f },
		{ 1.f, 4, 4, 1.f },
		{ 0.5f, 0, 2, 0.25f },     /* not started counts as the first */
		{ 1.f, 9, 3, 1.f },        /* a file number past the count */
		{ 7.f, 1, 1, 1.f },        /* a progress past the end */
		{ -2.f, 2, 2, 0.5f },      /* and one below the start */
		{ 0.5f, 1, 0, 0.f },       /* no files */
	};
	for (Case const& c : cases) {
		EXPECT_FLOAT_EQ (ImportProgressWindow::fraction (c.progress, c.current, c.total), c.fraction)
		        << c.progress << " of file " << c.current << " of " << c.total;
	}
}

/* the import's window under a worker that writes every field as fast as
 * it can: the bar stays within 0..1, the text follows the count, the
 * visible Cancel is insensitive exactly while the import may not be
 * interrupted, and its click asks the worker to stop */
TEST (ProgressWindow, ImportWindowFollowsAFastWorker)
{
	VELMOR::ImportStatus status;
	status.total = 20;
	status.current = 1;
	status.freeze = true;
	status.cancel = true; /* left from an earlier import: the window clears it */

	ImportProgressWindow w (&status, "Import", "Cancel Import");
	EXPECT_FALSE (status.cancel);
	EXPECT_EQ (w.get_title (), "Import");
	ASSERT_NE (w.cancel_button (), nullptr);
	EXPECT_EQ (w.cancel_button ()->get_label (), "Cancel Import");
	EXPECT_TRUE (w.get_visible ());

	Worker worker ([&status] (uint32_t n) {
		/* file numbers 0..21 of 20 and progress -0.1..1.1: the window must cope */
		status.current = n % 22;
		status.progress = (int (n % 120) - 10) / 100.f;
		status.set_doing_what ("Importing file " + std::to_string (n % 20) + " <with> a name long enough to need its own buffer");
	});

	double highest = 0, lowest = 1;
	EXPECT_TRUE (watch (w.bar (), highest, lowest, [&] { return std::string (w.file_label ().get_text ()).find ("Importing file") == 0; }, 5000))
	        << "the file label shows the worker's text, as plain text";
	EXPECT_TRUE (watch (w.bar (), highest, lowest, [&] { return !w.cancel_button ()->is_sensitive (); }, 5000))
	        << "no cancel while the import may not be interrupted";
	polls (3);
	EXPECT_FALSE (w.cancel_button ()->is_sensitive ());

	status.freeze = false;
	EXPECT_TRUE (watch (w.bar (), highest, lowest, [&] { return w.cancel_button ()->is_sensitive (); }, 5000));
	status.freeze = true;
	EXPECT_TRUE (watch (w.bar (), highest, lowest, [&] { return !w.cancel_button ()->is_sensitive (); }, 5000));
	status.freeze = false;
	EXPECT_TRUE (watch (w.bar (), highest, lowest, [&] { return w.cancel_button ()->is_sensitive (); }, 5000));

	EXPECT_TRUE (watch (w.bar (), highest, lowest, [&] { return std::string (w.bar ().get_text ()).find (" of 20") != std::string::npos; }, 5000))
	        << w.bar ().get_text ();
	w.cancel_button ()->clicked ();
	EXPECT_TRUE (status.cancel) << "Cancel asks the worker to stop";
	worker.stop ();

	EXPECT_LE (highest, 1.0) << "the bar never passes its end";
	EXPECT_GE (lowest, 0.0);
	EXPECT_GT (highest, 0.0);

	/* the tick after the click is the last: what the record says after it
	 * is not shown, and the window stays */
	polls (2);
	status.current = 10;
	status.progress = 0.5f;
	double const shown = w.bar ().get_fraction ();
	polls (3);
	EXPECT_DOUBLE_EQ (w.bar ().get_fraction (), shown) << "a cancelled import's window stops polling";
	EXPECT_TRUE (w.get_visible ()) << "the window waits for its owner";
}

/* a job's window under a fast worker: the bar never passes 1; the worker's
 * done flag ends the polling; a finished job's window hidden cancels
 * nothing, an unfinished one's cancels the job */
TEST (ProgressWindow, JobWindowFollowsAFastWorkerAndItsEnd)
{
	VELMOR::InterThreadInfo job;
	{
		InterthreadProgressWindow w (&job, "Freeze", "Cancel Freeze");
		EXPECT_EQ (w.get_title (), "Freeze");
		EXPECT_EQ (w.cancel_button ()->get_label (), "Cancel Freeze");
		EXPECT_TRUE (w.cancel_button ()->is_sensitive ());

		Worker worker ([&job] (uint32_t n) { job.progress = (n % 1300) / 1000.f; });
		double highest = 0, lowest = 1;
		EXPECT_TRUE (watch (w.bar (), highest, lowest, [&] { return highest >= 0.999; }, 5000)) << "the bar reaches its end, no further";
		worker.stop ();
		EXPECT_LE (highest, 1.0);
		EXPECT_GE (lowest, 0.0);

		job.progress = 0.25f;
		job.done = true;
		polls (2);
		double const at_end = w.bar ().get_fraction ();
		EXPECT_DOUBLE_EQ (at_end, 0.25) << "the tick that sees the end shows it";
		job.progress = 0.75f;
		polls (3);
		EXPECT_DOUBLE_EQ (w.bar ().get_fraction (), at_end) << "a finished job's window stops polling";
		w.hide ();
		EXPECT_FALSE (job.cancel) << "hiding a finished job's window cancels nothing";
	}

	VELMOR::InterThreadInfo unfinished;
	{
		InterthreadProgressWindow w (&unfinished, "Freeze", "Cancel Freeze");
		Worker worker ([&unfinished] (uint32_t n) { unfinished.progress = (n % 1000) / 1000.f; });
		polls (2);
		w.hide ();
		EXPECT_TRUE (unfinished.cancel) << "closing the window cancels an unfinished job";
	}
}

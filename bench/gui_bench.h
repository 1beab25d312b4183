#pragma once

/* What the benchmarks of the program's windows share: the processor time
 * the GUI thread spends (against wall time it gives the share of a core),
 * and a main that starts GTK before the benchmarks run. */

#include <ctime>

#include <benchmark/benchmark.h>
#include <gtkmm/main.h>

namespace gui_bench {

/* the calling thread's processor time, in seconds */
inline double
thread_cpu_seconds ()
{
	timespec ts;
	clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
	return ts.tv_sec + ts.tv_nsec * 1e-9;
}

/* GTK started with the command line, then every benchmark named on it */
inline int
run_gui_benchmarks (int argc, char** argv)
{
	Gtk::Main kit (argc, argv);
	benchmark::Initialize (&argc, argv);
	benchmark::RunSpecifiedBenchmarks ();
	return 0;
}

} // namespace gui_bench

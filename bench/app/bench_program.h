/* What the program benches of this folder share: the program object
 * started once on a fresh session, for all the benchmarks of a bench. */

#pragma once

#include <string>

#include <benchmark/benchmark.h>

#include "program_fixture.h"

class VELMOR_UI;

namespace VELMOR {
class Session;
}

namespace app_bench {

struct BenchProgram
{
	std::string home;
	VELMOR_UI* app = nullptr;
	VELMOR::Session* session = nullptr;

	/* Starts the program on a fresh session (`name` for its folder) unless
	 * it runs already; where it cannot, skips the benchmark with the error
	 * that it needs an X display. True while the program runs. */
	bool started (benchmark::State& state, char const* name)
	{
		if (program_fixture::start_bench_program (name, home, app, session)) {
			return true;
		}
		state.SkipWithError ("no X display or no program (run under xvfb-run)");
		return false;
	}
};

} // namespace app_bench

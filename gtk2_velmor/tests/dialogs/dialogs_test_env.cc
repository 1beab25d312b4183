#include "dialogs_test_env.h"

#include <gtest/gtest.h>

#include "../common/program_fixture.h"

namespace dialogs_test {

namespace {

class ProgramEnvironment : public ::testing::Environment
{
public:
	void TearDown () override
	{
		if (!program ().dir.empty ()) {
			program_fixture::stop_and_remove_home (program ().dir);
		}
	}
};

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment (new ProgramEnvironment);

} // namespace

Program&
program ()
{
	static Program p;
	static bool tried = false;
	if (!tried) {
		tried = true;
		if (!program_fixture::start_with_session ("praxel-dialogs", "praxel-dialogs-test", p.dir, p.app, p.session)) {
			p.app = nullptr;
			p.session = nullptr;
		}
	}
	return p;
}

} // namespace dialogs_test

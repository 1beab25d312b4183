#include <gtest/gtest.h>

#include "../common/program_fixture.h"
#include "transport_test_env.h"

namespace {

std::string tmpdir;
VELMOR_UI* the_app = nullptr;
VELMOR::Session* the_session = nullptr;

class ProgramEnvironment : public ::testing::Environment
{
public:
	void SetUp () override
	{
		ASSERT_TRUE (program_fixture::start_with_session ("praxel-transport", "praxel-transport-test", tmpdir, the_app, the_session));
	}
	void TearDown () override
	{
		program_fixture::stop_and_remove_home (tmpdir);
	}
};

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment (new ProgramEnvironment);

} // namespace

namespace transport_test {

VELMOR_UI* app () { return the_app; }
VELMOR::Session* session () { return the_session; }
std::string const& home () { return tmpdir; }

} // namespace transport_test

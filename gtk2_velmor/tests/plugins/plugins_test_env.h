#pragma once

/* The plug-in GUI tests: the shared fixture of routes' views, in a program
 * whose plug-ins are the build tree's and the test stand-ins. */

#include "../common/route_test_env.h"

namespace PluginsTest {
using namespace RouteTest;
}

#pragma once

/* The strip tests (and the mixer's): the shared fixture of routes' views,
 * in a program whose only plug-ins are the build tree's console strip. */

#include "../common/route_test_env.h"

namespace StripsTest {
using namespace RouteTest;
}

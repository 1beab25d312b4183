#pragma once

/* The panner tests: the shared fixture of routes' views. */

#include "../common/route_test_env.h"

namespace PannersTest {
using namespace RouteTest;
}

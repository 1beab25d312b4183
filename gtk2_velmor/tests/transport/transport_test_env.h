#pragma once

/* One program object with a session on the dummy backend for every suite of
 * this test program, made before the first test and ended after the last. */

#include <string>

class VELMOR_UI;

namespace VELMOR {
class Session;
}

namespace transport_test {

VELMOR_UI* app ();
VELMOR::Session* session ();
std::string const& home ();

} // namespace transport_test

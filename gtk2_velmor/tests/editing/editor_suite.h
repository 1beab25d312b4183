#pragma once

/* What a test file of the editor keeps of the program its suite starts
 * (editor_test::start_with_editor fills them): the suite's home folder, the
 * application and its session; and the editor's helpers its cases call by
 * their short names. Each test file that includes this has its own: the
 * names are internal to it. */

#include <string>

#include "editor_test_util.h"

namespace {

std::string tmpdir;
VELMOR_UI* app = nullptr;
VELMOR::Session* session = nullptr;

using editor_test::editor;
using editor_test::row_of;
using editor_test::settle;
using editor_test::wait_for;

} // namespace

#pragma once

#include <functional>
#include <string>

namespace VelmorTest {

/* A fresh folder for one test (removed by the caller's fixture). */
std::string make_temp_dir (std::string const& tag);
void remove_tree (std::string const& path);
/* Points the user configuration of the library at a folder of its own. */
void isolate_user_config (std::string const& dir);
/* Polls `pred` every millisecond up to timeout_ms; true when it became true. */
bool wait_for (std::function<bool ()> pred, int timeout_ms = 3000);

} // namespace VelmorTest

/*
 * Starts the program with one session when a test first asks for it, hands the same object to each
 * later caller, and shuts it down through a global test environment. The static Program is the
 * shared state: null pointers in it tell a test that the start failed, and its dir tells the
 * teardown whether there is a home to remove.
 */
#include "dialogs_test_env.h"

#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>
#include <gtkmm/container.h>
#include <gtkmm/label.h>

#include "velmor/plugins/plugin_manager.h"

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
	// Set before the start is attempted, so a failed start is not repeated: later callers get the
	// same null pointers.
	static bool tried = false;
	if (!tried) {
		tried = true;
		/* the plug-ins found are the build tree's test instruments, nothing
		 * of the system's: the instrument choices are known in every run */
		setenv ("LV2_PATH", PRAXEL_BUILD_DIR "/libs/velmor/test-lv2", 1);
		setenv ("LADSPA_PATH", PRAXEL_BUILD_DIR "/libs/velmor/test-lv2", 1);
		if (!program_fixture::start_with_session ("praxel-dialogs", "praxel-dialogs-test", p.dir, p.app, p.session)) {
			p.app = nullptr;
			p.session = nullptr;
		} else {
			VELMOR::PluginManager::instance ().refresh (true);
		}
	}
	return p;
}

std::vector<std::string>
label_texts (Gtk::Widget& w)
{
	std::vector<std::string> out;
	std::function<void (Gtk::Widget&)> walk = [&] (Gtk::Widget& x) {
		if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (&x)) {
			out.push_back (l->get_text ());
		}
		if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&x)) {
			for (Gtk::Widget* k : c->get_children ()) {
				walk (*k);
			}
		}
	};
	walk (w);
	return out;
}

} // namespace dialogs_test

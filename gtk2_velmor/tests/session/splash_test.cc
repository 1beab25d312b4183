/* The splash window: stepping aside for dialogs and coming back, boot
 * messages, the no-splash option. */

#include <gtkmm/window.h>

#include "zelt/file_utils.h"
#include "zelt/search_path.h"

#include "velmor/util/filesystem_paths.h"
#include "velmor/util/velmor.h"

#include "windows/velmor_dialog.h"

#include "program/command_line.h"
#include "app/startup/splash.h"

#include "session_test_env.h"

using namespace SessionTest;

namespace {

class SplashTest : public Fixture
{
protected:
	void TearDown () override
	{
		// The splash goes while the engine library is still initialised. no_splash is a global
		// that one test sets, so it is reset here for the tests that follow.
		Splash::drop ();
		VELMOR_COMMAND_LINE::no_splash = false;
		Fixture::TearDown ();
	}
};

} // namespace

TEST_F (SplashTest, StepsAsideUntilTheLastCoveringWindowHasGone)
{
	Splash* s = Splash::instance ();
	ASSERT_TRUE (Splash::exists ());
	s->display ();
	EXPECT_TRUE (s->is_visible ());

	Gtk::Window a, b;
	s->pop_back_for (a);
	s->pop_back_for (b);
	s->pop_back_for (a); /* the same window is not counted twice */
	EXPECT_FALSE (s->is_visible ());
	EXPECT_EQ (s->n_covering_windows (), 2u);

	// Two windows cover the splash now. Taking `a` away leaves one, so it stays hidden; taking `b`
	// away leaves none and it shows again.
	s->pop_front_for (a);
	EXPECT_FALSE (s->is_visible ());
	s->pop_front_for (b);
	EXPECT_TRUE (s->is_visible ());
	EXPECT_EQ (s->n_covering_windows (), 0u);
}

TEST_F (SplashTest, BootMessagesUpdateTheTextAndBringAHiddenSplashBack)
{
	Splash* s = Splash::instance ();
	s->display ();
	Gtk::Window w;
	s->pop_back_for (w);
	// The text is full of markup characters on purpose: status_markup() has to give it back
	// unchanged.
	VELMOR::BootMessage ("Loading <things> & more");
	run_main_loop (100);
	/* standing back for a window: only the text changes */
	EXPECT_FALSE (s->is_visible ());
	EXPECT_EQ (s->status_markup (), "Loading <things> & more");

	// With no covering window left, hide() alone keeps the splash away, and that is the state in
	// which the next boot message has to bring it back.
	s->pop_front_for (w);
	s->hide ();
	EXPECT_FALSE (s->is_visible ());
	VELMOR::BootMessage ("Next step");
	ASSERT_TRUE (run_main_loop_until ([s] { return s->is_visible (); }, 2000));
	EXPECT_EQ (s->status_markup (), "Next step");
}

TEST_F (SplashTest, DialogsMakeTheSplashStepAside)
{
	Splash* s = Splash::instance ();
	s->display ();
	{
		// The block ends the dialog's life before the last check, so the splash must be back after
		// both hide() and the destructor.
		VelmorDialog d ("question", false, false);
		d.show ();
		EXPECT_FALSE (s->is_visible ());
		EXPECT_TRUE (d.splash_pushed ());
		d.hide ();
	}
	EXPECT_TRUE (s->is_visible ());
}

TEST_F (SplashTest, WithoutSplashNothingIsShown)
{
	// Set before the splash is made, so that construction, display() and a boot message all run
	// with the option on.
	VELMOR_COMMAND_LINE::no_splash = true;
	Splash* s = Splash::instance ();
	s->display ();
	run_main_loop (50);
	EXPECT_FALSE (s->is_visible ());
	VELMOR::BootMessage ("ignored");
	run_main_loop (50);
	EXPECT_FALSE (s->is_visible ());
}

TEST_F (SplashTest, AMissingPictureFailsConstructionAndLeavesNoSplash)
{
	remove_tree (data_dir + "/resources/Praxel-splash.png");
	// Removing our copy is not enough: the search path may also hold installed folders. If the
	// picture is found there, construction would succeed and the test has nothing to show, so it
	// is skipped.
	setenv ("VELMOR_DATA_PATH", (dir + "/nowhere").c_str (), 1);
	{
		ZELT::Searchpath rc (VELMOR::velmor_data_search_path ());
		rc.add_subdirectory_to_paths ("resources");
		std::string found;
		if (ZELT::find_file (rc, "Praxel-splash.png", found)) {
			GTEST_SKIP () << "an installed picture is on the search path: " << found;
		}
	}
	bool threw = false;
	try {
		Splash::instance ();
	} catch (...) {
		threw = true;
	}
	EXPECT_TRUE (threw);
	EXPECT_FALSE (Splash::exists ());
	Splash::drop (); /* no splash: nothing happens */
}

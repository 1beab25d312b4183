/* The mixer tab in the program: a session the program makes gets the
 * console's twelve mix busses, and the mixer page shows the mixer with a
 * strip for each of them and for the master. */

#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include "velmor/session/session.h"

#include "app/velmor_ui.h"
#include "mixer/mixer_strip.h"
#include "mixer/mixer_ui.h"

#include "../common/program_fixture.h"

namespace {

std::string home;
VELMOR_UI* app = nullptr;

class MixerProgram : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (program_fixture::make_home ("praxel-mixer-program", home));
		ASSERT_TRUE (program_fixture::start_program ("praxel-mixer-program-test", app));
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (home); }
};

} // namespace

TEST_F (MixerProgram, ANewSessionGetsTheMixBussesAndTheMixerShowsThem)
{
	VELMOR::BusProfile bp;
	bp.master_out_channels = 2;
	std::string const folder = Glib::build_filename (home, "console");
	ASSERT_EQ (app->build_session (folder, "console", "", bp, true, false, Temporal::AudioTime), 0);
	VELMOR::Session* s = app->session ();
	ASSERT_NE (s, nullptr);
	for (uint32_t n = 0; n < VELMOR::Session::max_praxel_busses; ++n) {
		EXPECT_TRUE (s->get_praxel (n)) << "mix bus " << n + 1;
	}
	Mixer_UI* m = Mixer_UI::instance ();
	EXPECT_EQ (m->session (), s) << "the program hands the session to the mixer";
	EXPECT_TRUE (program_fixture::wait_for ([&] { return m->strips ().size () == VELMOR::Session::max_praxel_busses + 1; }, 5000));
	EXPECT_NE (m->strip_by_route (s->master_out ()), nullptr);
	EXPECT_NE (m->strip_by_route (s->get_praxel (11)), nullptr);
	/* the mixer page holds the mixer */
	EXPECT_NE (m->contents ().get_parent (), nullptr);
	app->unload_session (false, true);
	EXPECT_EQ (m->session (), nullptr);
	EXPECT_TRUE (m->strips ().empty ());
}

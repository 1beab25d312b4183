/* The clip picker's instrument window: the build tree's test drum box is
 * the one instrument there is. Before a MIDI clip was heard its button is
 * greyed; once one played through the instrument it opens "Audition Synth",
 * a window on that same instrument whose controls reach it; while the
 * window shows, the instrument runs with nothing auditioned, and not once
 * it is hidden; without a session the window goes. */

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "noktal/smf.h"

#include "velmor/media/auditioner.h"
#include "velmor/plugins/plugin.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "pages/cues/trigger_clip_picker.h"
#include "pages/trigger_page.h"
#include "plugins/windows/plugin_ui.h"

#include "../common/program_fixture.h"

namespace {

std::string tmpdir;
VELMOR_UI* app = nullptr;
VELMOR::Session* session = nullptr;

class ClipPickerSynth : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		setenv ("LV2_PATH", PRAXEL_BUILD_DIR "/libs/velmor/test-lv2", 1);
		setenv ("LADSPA_PATH", PRAXEL_BUILD_DIR "/libs/velmor/test-lv2", 1);
		ASSERT_TRUE (program_fixture::start_with_session ("praxel-picker-synth", "praxel-picker-synth-test", tmpdir, app, session));
		VELMOR::PluginManager::instance ().refresh (true);
		program_fixture::iterate_for (100);
	}
	static void TearDownTestSuite ()
	{
		if (app && app->session ()) {
			app->unload_session (false, true);
		}
		program_fixture::stop_and_remove_home (tmpdir);
	}

protected:
	TriggerPage* page () const { return dynamic_cast<TriggerPage*> (app->tabbable_by_name ("trigger")); }
};

/* a kick (note 36) of two quarters */
std::string
kick_file ()
{
	const std::string path = tmpdir + "/kick.mid";
	Noktal::SMF smf;
	if (smf.create (path, 1, 1920) != 0) {
		return std::string ();
	}
	smf.begin_write ();
	const uint8_t on[3] = { 0x90, 36, 100 }, off[3] = { 0x80, 36, 0 };
	smf.append_event_delta (0, 3, on);
	smf.append_event_delta (1920 * 2, 3, off);
	return smf.end_write (path) == 0 ? path : std::string ();
}

} // namespace

TEST_F (ClipPickerSynth, TheWindowShowsTheInstrumentHeardAndKeepsItRunning)
{
	TriggerClipPicker& p = page ()->clip_picker ();
	std::shared_ptr<VELMOR::Auditioner> a = session->the_auditioner ();
	ASSERT_TRUE (a);
	EXPECT_FALSE (p.plugin_ui_button ().get_sensitive ());
	p.audition_show_plugin_ui ();
	EXPECT_FALSE (p.plugin_window ()) << "a window before any instrument";

	/* a MIDI clip heard: through the drum box */
	const std::string kick = kick_file ();
	ASSERT_FALSE (kick.empty ());
	p.audition (kick);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return p.plugin_ui_button ().get_sensitive (); }, 5000));
	ASSERT_TRUE (a->synth ());
	ASSERT_TRUE (program_fixture::wait_for ([&] { return !a->auditioning (); }, 10000));

	p.plugin_ui_button ().signal_clicked ();
	PluginUIWindow* w = p.plugin_window ();
	ASSERT_TRUE (w);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return w->get_mapped (); }, 3000));
	EXPECT_EQ ("Audition Synth", w->title ());
	std::shared_ptr<VELMOR::PluginInsert> pi = a->synth_insert ();
	ASSERT_TRUE (pi);
	EXPECT_EQ (a->synth (), pi->plugin ());
	/* a second click raises the same window */
	p.plugin_ui_button ().signal_clicked ();
	EXPECT_EQ (w, p.plugin_window ());

	/* a control of the window's insert sets the instrument's parameter */
	std::shared_ptr<VELMOR::Plugin> synth = a->synth ();
	for (uint32_t port = 0; port < synth->parameter_count (); ++port) {
		if (!synth->parameter_is_input (port) || !synth->parameter_is_control (port)) {
			continue;
		}
		std::shared_ptr<VELMOR::AutomationControl> c = pi->plugin_control (port);
		ASSERT_TRUE (c) << port;
		const double v = (c->lower () + c->upper ()) / 2;
		c->set_value (v, ZELT::Controllable::NoGroup);
		EXPECT_NEAR (v, synth->get_parameter (port), 1e-3 * (c->upper () - c->lower ())) << port;
		break;
	}

	/* shown: the instrument runs while nothing is auditioned */
	const uint64_t before = a->idle_updates ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return a->idle_updates () >= before + 3; }, 5000));
	/* hidden: it does not */
	w->hide ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return !w->get_mapped (); }, 3000));
	program_fixture::iterate_for (20);
	const uint64_t hidden = a->idle_updates ();
	program_fixture::iterate_for (200);
	EXPECT_EQ (hidden, a->idle_updates ());

	/* no session: no window */
	p.set_session (nullptr);
	EXPECT_FALSE (p.plugin_window ());
	EXPECT_FALSE (p.plugin_ui_button ().get_sensitive ());
	p.set_session (session);
	EXPECT_TRUE (p.plugin_ui_button ().get_sensitive ()) << "the auditioner still holds the instrument";
}

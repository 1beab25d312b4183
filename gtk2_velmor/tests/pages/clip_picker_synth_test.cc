/* The clip picker's instrument window: the build tree's test drum box is
 * the one instrument there is. Before a MIDI clip was heard its button is
 * greyed; once one played through the instrument it opens "Audition Synth",
 * a window on that same instrument whose controls reach it; while the
 * window shows, the instrument runs with nothing auditioned, and not once
 * it is hidden; without a session the window goes. MIDI files dropped on
 * the cue page's empty area get that instrument. */

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "noktal/smf.h"

#include "velmor/cues/trigger.h"
#include "velmor/media/auditioner.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/plugin.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "pages/cues/trigger_clip_picker.h"
#include "plugins/selector/instrument_selector.h"
#include "pages/trigger_page.h"
#include "plugins/windows/plugin_ui.h"

#include "../common/program_fixture.h"
#include "../common/test_support.h"
#include "../common/wav_bytes.h"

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
		program_fixture::unload_and_remove_home (app, tmpdir);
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

namespace {

/* a sound file of `n` samples at a quarter level */
std::string
wav_file (std::string const& name, uint32_t n)
{
	const std::string path = tmpdir + "/" + name;
	test_support::write_file (path, test_support::float_wav_bytes (std::vector<float> (n, 0.25f)));
	return path;
}

} // namespace

/* Files dropped on the cue page's empty area: the MIDI file is imported
 * first, onto a new cue track through the instrument the clip picker plays
 * MIDI clips with; the two sound files then fill the slots of a new audio
 * cue track in the order dropped. */
TEST_F (ClipPickerSynth, DroppedMidiFilesComeFirstThroughThePickersInstrument)
{
	TriggerPage* p = page ();
	ASSERT_TRUE (p->clip_picker ().instrument_selector ().selected_instrument ()) << "the test drum box";
	const std::string instrument = p->clip_picker ().instrument_selector ().selected_instrument ()->name;
	const std::string a1 = wav_file ("drop-one.wav", 4800), a2 = wav_file ("drop-two.wav", 2400), mid = kick_file ();
	ASSERT_FALSE (a1.empty () || a2.empty () || mid.empty ());
	std::shared_ptr<VELMOR::RouteList> before = session->get_tracks ();
	ASSERT_TRUE (p->drop_paths ({ a1, mid, a2 }));
	program_fixture::iterate_for (50);
	std::vector<std::shared_ptr<VELMOR::Track>> made;
	std::shared_ptr<VELMOR::RouteList> after = session->get_tracks ();
	for (auto const& r : *after) {
		if (std::find (before->begin (), before->end (), r) == before->end ()) {
			made.push_back (std::dynamic_pointer_cast<VELMOR::Track> (r));
		}
	}
	ASSERT_EQ (made.size (), 2u);
	std::sort (made.begin (), made.end (), [] (auto const& x, auto const& y) { return x->presentation_info ().order () < y->presentation_info ().order (); });
	std::shared_ptr<VELMOR::Track> m = made[0], a = made[1];
	ASSERT_TRUE (m->triggerbox () && a->triggerbox ());
	EXPECT_EQ (m->triggerbox ()->data_type (), VELMOR::DataType::MIDI) << "the MIDI file is imported first";
	ASSERT_TRUE (m->the_instrument ()) << "the MIDI track plays through an instrument";
	EXPECT_EQ (m->the_instrument ()->name (), instrument);
	EXPECT_TRUE (m->triggerbox ()->trigger (0)->has_data ());
	EXPECT_EQ (a->triggerbox ()->data_type (), VELMOR::DataType::AUDIO);
	EXPECT_EQ (a->the_instrument (), nullptr);
	ASSERT_TRUE (a->triggerbox ()->trigger (0)->has_data () && a->triggerbox ()->trigger (1)->has_data ());
	EXPECT_EQ (a->triggerbox ()->trigger (0)->data_length (), 4800);
	EXPECT_EQ (a->triggerbox ()->trigger (1)->data_length (), 2400);
	EXPECT_FALSE (a->triggerbox ()->trigger (2)->has_data ());
	for (auto const& t : made) {
		session->remove_route (t);
	}
}

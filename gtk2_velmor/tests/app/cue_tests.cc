/* The cue page's "Cues" actions: their table, and that they reach the
 * session's clip slots through the control-surface base, or do nothing at
 * all without a session; and that the control surfaces follow the session
 * the application binds. Runs the application object in process on the dummy
 * backend. */

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/action.h>
#include <gtkmm/actiongroup.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>
#include <gtkmm/toggleaction.h>
#include <gtest/gtest.h>

#include "../common/program_fixture.h"
#include "../common/test_support.h"
#include "test_util.h"

#include "zedor2ezu/actions.h"

#include "velmor/mixer/track.h"
#include "velmor/session/session.h"
#include "velmor/cues/trigger.h"
#include "velmor/cues/midi_trigger.h"
#include "velmor/backend/audioengine.h"
#include "velmor/media/auditioner.h"
#include "utils/utils.h"

#include "velmorcp/basic_ui.h"
#include "velmorcp/control_protocol.h"
#include "velmorcp/control_protocol_manager.h"

#include "app/ui/velmor_ui.h"
#include "pages/trigger_page.h"
#include "editing/editor/public_editor.h"
#include "editing/context/selection.h"
#include "pages/midi_trigger_properties_box.h"
#include "velmor/cues/trigger_reference.h"

namespace {

VELMOR_UI* app = nullptr;
std::string tmpdir;

Glib::RefPtr<Gtk::Action>
cue_action (std::string const& name)
{
	Glib::RefPtr<Gtk::ActionGroup> g = ActionManager::get_action_group ("Cues");
	return g ? g->get_action (name) : Glib::RefPtr<Gtk::Action> ();
}

void
activate (std::string const& name)
{
	Glib::RefPtr<Gtk::Action> a = cue_action (name);
	ASSERT_TRUE (a) << name;
	a->activate ();
}

class CueActions : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (program_fixture::make_home ("praxel-cues", tmpdir));
		ASSERT_TRUE (program_fixture::start_program ("praxel-cue-test", app));
		program_fixture::iterate_for (100);
	}

	static void TearDownTestSuite () { program_fixture::unload_and_remove_home (app, tmpdir); }
};

/* a surface with a settings window, counting how often it was told to drop
 * it while the application still held its session (stopping the surface
 * drops it too, later) */
class WindowedSurface : public VELMOR::ControlProtocol
{
public:
	WindowedSurface (VELMOR::Session& s) : ControlProtocol (s, "Windowed Surface") {}
	bool has_editor () const override { return true; }
	void tear_down_gui () override
	{
		if (app && app->session ()) {
			++guis_torn_down;
		}
	}
	static int guis_torn_down;
};
int WindowedSurface::guis_torn_down = 0;

} // namespace

TEST_F (CueActions, TheGroupHoldsTheCueGridActions)
{
	Glib::RefPtr<Gtk::ActionGroup> g = ActionManager::get_action_group ("Cues");
	ASSERT_TRUE (g);
	std::vector<Glib::RefPtr<Gtk::Action>> all = g->get_actions ();
	EXPECT_EQ (all.size (), 310u);
	for (auto const& a : all) {
		const std::string n = a->get_name ();
		EXPECT_EQ (n.find ("16"), std::string::npos) << n;
	}

	struct Row {
		const char* name;
		const char* label;
	} rows[] = {
		{ "ToggleTriggerList", "Cue Page: Show Sidebar List" },
		{ "ToggleTriggerProps", "Cue Page: Show Properties Bottom" },
		{ "clear-trigger-slot", "Clear Selected Slot" },
		{ "clear-trigger-slot-alt", "Clear Selected Slot" },
		{ "trigger-cue-0", "Trigger Cue A" },
		{ "trigger-cue-15", "Trigger Cue P" },
		{ "trigger-slot-3-1", "Trigger Slot 3/B" },
		{ "trigger-slot-15-15", "Trigger Slot 15/P" },
		{ "stop-cues-4-now", "Stop Cues 4" },
		{ "stop-cues-4-soon", "Stop Cues 4" },
		{ "stop-all-cues-now", "Stop all cues now" },
		{ "stop-all-cues-soon", "Stop all cues soon" },
	};
	for (auto const& r : rows) {
		Glib::RefPtr<Gtk::Action> a = cue_action (r.name);
		ASSERT_TRUE (a) << r.name;
		EXPECT_EQ (a->property_label ().get_value (), r.label) << r.name;
	}
	EXPECT_TRUE (Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (cue_action ("ToggleTriggerList")));
	EXPECT_FALSE (cue_action ("trigger-slot-16-0"));
}

/* The sidebar toggle shows and hides the page's right area, and the page's
 * saved state records it. */
TEST_F (CueActions, SidebarToggleFollowsTheAction)
{
	TriggerPage* page = dynamic_cast<TriggerPage*> (app->tabbable_by_name ("trigger"));
	ASSERT_NE (page, nullptr);
	Glib::RefPtr<Gtk::ToggleAction> t = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (cue_action ("ToggleTriggerList"));
	ASSERT_TRUE (t);
	for (bool want : { !t->get_active (), t->get_active () }) {
		t->set_active (want);
		EXPECT_EQ (page->att_right_visible (), want);
		XMLNode& st = page->get_state ();
		bool saved = !want;
		EXPECT_TRUE (st.get_property ("show-trigger-list", saved));
		EXPECT_EQ (saved, want);
		delete &st;
	}
}

TEST_F (CueActions, WithoutASessionNothingHappens)
{
	EXPECT_EQ (app->session (), nullptr);
	for (auto n : { "trigger-slot-0-0", "trigger-slot-15-15", "trigger-cue-3", "stop-cues-2-now", "stop-cues-2-soon",
	                "stop-all-cues-now", "stop-all-cues-soon", "clear-trigger-slot" }) {
		activate (n);
	}
	app->trigger_slot (-1, 99);
	program_fixture::iterate_for (50);
	/* before the first session there is no base, or one without a session */
	EXPECT_TRUE (!app->control_surface_base () || !app->control_surface_base ()->session ());
}

/* With a session the actions reach its clip slots (columns are the cue
 * tracks in order); after the session is unloaded they do nothing again. */
/* A MIDI clip put into a slot from the preview takes the auditioner's
 * patches along: each channel's patch where the auditioner has one, none
 * where it has none; slots of audio tracks and missing parts change nothing. */
TEST_F (CueActions, ASlotTakesTheAuditionersPatches)
{
	VELMOR::BusProfile bp;
	VELMOR::Session* s = new VELMOR::Session (*VELMOR::AudioEngine::instance (), tmpdir + "/patches", "patches", &bp);
	app->set_session (s);
	std::shared_ptr<VELMOR::Auditioner> a = s->the_auditioner ();
	ASSERT_TRUE (a);
	VELMOR::MidiTrackList mt = s->new_midi_track (VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), true, std::shared_ptr<VELMOR::PluginInfo> (), nullptr, nullptr, 1, "Synth", VELMOR::PresentationInfo::max_order);
	ASSERT_EQ (mt.size (), 1u);
	std::shared_ptr<VELMOR::MIDITrigger> t = std::dynamic_pointer_cast<VELMOR::MIDITrigger> (mt.front ()->triggerbox ()->trigger (0));
	ASSERT_TRUE (t);
	typedef VELMOR::MIDITrigger::PatchChange PC;
	/* what the slot had before: one channel the auditioner also sets, one it does not */
	t->set_patch_change (PC (Temporal::Beats (), 0, 1, 1));
	t->set_patch_change (PC (Temporal::Beats (), 7, 2, 3));
	a->set_patch_change (PC (Temporal::Beats (), 0, 40, 129));
	a->set_patch_change (PC (Temporal::Beats (), 5, 11, 0));

	VELMOR_UI_UTILS::copy_patch_changes (a, t);
	for (uint8_t ch = 0; ch < 16; ++ch) {
		EXPECT_EQ (t->patch_change_set (ch), ch == 0 || ch == 5) << (int) ch;
	}
	EXPECT_EQ (t->patch_change (0).program (), 40);
	EXPECT_EQ (t->patch_change (0).bank (), 129);
	EXPECT_EQ (t->patch_change (5).program (), 11);
	EXPECT_EQ (t->patch_change (5).bank (), 0);

	/* nothing happens without an auditioner or with an audio slot */
	a->unset_patch_change (0);
	VELMOR_UI_UTILS::copy_patch_changes (std::shared_ptr<VELMOR::Auditioner> (), t);
	EXPECT_TRUE (t->patch_change_set (0));
	VELMOR::AudioTrackList al = s->new_audio_track (1, 2, 0, 1, "audio", VELMOR::PresentationInfo::max_order, VELMOR::Normal, false, true);
	ASSERT_EQ (al.size (), 1u);
	VELMOR_UI_UTILS::copy_patch_changes (a, al.front ()->triggerbox ()->trigger (0));
	VELMOR_UI_UTILS::copy_patch_changes (a, std::shared_ptr<VELMOR::Trigger> ());
	EXPECT_TRUE (t->patch_change_set (0));
	ASSERT_EQ (app->unload_session (false, true), 0);
}

namespace {

/* a slot's property box that records what it is told */
struct Recording : public MidiTriggerPropertiesBox {
	std::vector<ZELT::PropertyChange> told;
	int sets = 0;
	void on_trigger_set () override { ++sets; }
	void on_trigger_changed (ZELT::PropertyChange const& pc) override
	{
		told.push_back (pc);
		MidiTriggerPropertiesBox::on_trigger_changed (pc);
	}
};

} // namespace

/* A slot widget follows its slot's trigger: told once at binding, then
 * (in the GUI thread) at each change of the clip's settings and of its
 * patch changes; a new binding ends the old slot's news, and the engine
 * may go on changing a slot after its widget has gone. */
TEST_F (CueActions, SlotWidgetsFollowTheirTrigger)
{
	VELMOR::BusProfile bp;
	VELMOR::Session* s = new VELMOR::Session (*VELMOR::AudioEngine::instance (), tmpdir + "/follow", "follow", &bp);
	app->set_session (s);
	VELMOR::MidiTrackList mt = s->new_midi_track (VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), true, std::shared_ptr<VELMOR::PluginInfo> (), nullptr, nullptr, 1, "Clips", VELMOR::PresentationInfo::max_order);
	ASSERT_EQ (mt.size (), 1u);
	std::shared_ptr<VELMOR::TriggerBox> tb = mt.front ()->triggerbox ();
	ASSERT_TRUE (tb);
	std::shared_ptr<VELMOR::MIDITrigger> t2 = std::dynamic_pointer_cast<VELMOR::MIDITrigger> (tb->trigger (2));
	std::shared_ptr<VELMOR::MIDITrigger> t5 = std::dynamic_pointer_cast<VELMOR::MIDITrigger> (tb->trigger (5));
	ASSERT_TRUE (t2 && t5);

	/* the reference resolves its slot, and nothing once the box is gone */
	EXPECT_EQ (VELMOR::TriggerReference (tb, 2).trigger (), t2);
	EXPECT_FALSE (VELMOR::TriggerReference (tb, 9999).trigger ());
	EXPECT_FALSE (VELMOR::TriggerReference ().trigger ());

	std::unique_ptr<Recording> box (new Recording);
	box->set_trigger (VELMOR::TriggerReference (tb, 2));
	EXPECT_EQ (box->trigger (), t2);
	EXPECT_EQ (box->sets, 1);
	ASSERT_EQ (box->told.size (), 1u) << "told once at binding";

	t2->set_name ("verse");
	ASSERT_TRUE (program_fixture::wait_for ([&] { return box->told.size () >= 2; }, 5000)) << "a new name reaches the widget";
	EXPECT_TRUE (box->told.back ().contains (VELMOR::Properties::name)) << "a setting: told which";

	const size_t before = box->told.size ();
	t2->set_patch_change (VELMOR::MIDITrigger::PatchChange (Temporal::Beats (), 3, 17, 0));
	ASSERT_TRUE (program_fixture::wait_for ([&] {
		for (size_t i = before; i < box->told.size (); ++i) {
			if (box->told[i].contains (VELMOR::Properties::patch_change)) {
				return true;
			}
		}
		return false;
	}, 5000)) << "a patch change reaches the widget by name";

	/* bound to another slot: the first slot's changes are no news */
	box->set_trigger (VELMOR::TriggerReference (tb, 5));
	EXPECT_EQ (box->sets, 2);
	program_fixture::iterate_for (50);
	const size_t bound = box->told.size ();
	t2->set_name ("chorus");
	t5->set_name ("bridge");
	ASSERT_TRUE (program_fixture::wait_for ([&] { return box->told.size () > bound; }, 5000));
	program_fixture::iterate_for (100);
	EXPECT_EQ (box->told.size (), bound + 1) << "only the bound slot's change";

	/* the widget gone, the slot changes on */
	box.reset ();
	t5->set_name ("outro");
	t5->set_patch_change (VELMOR::MIDITrigger::PatchChange (Temporal::Beats (), 1, 5, 0));
	program_fixture::iterate_for (100);
	EXPECT_EQ (t5->name (), "outro");
	ASSERT_EQ (app->unload_session (false, true), 0);
}

/* The cue page's properties area shows the MIDI clip properties of the
 * first selected clip slot, bound to it (and so following it); an audio
 * slot or no slot hides them. */
TEST_F (CueActions, PropertiesAreaShowsTheSelectedMidiSlot)
{
	TriggerPage* page = dynamic_cast<TriggerPage*> (app->tabbable_by_name ("trigger"));
	ASSERT_NE (page, nullptr);
	ASSERT_TRUE (PublicEditor::instance ());
	Selection& sel = PublicEditor::instance ()->get_selection ();
	EXPECT_EQ (page->midi_trigger_box ().get_parent (), &page->parameter_box ()) << "the box is on the page";

	VELMOR::BusProfile bp;
	VELMOR::Session* s = new VELMOR::Session (*VELMOR::AudioEngine::instance (), tmpdir + "/props", "props", &bp);
	app->set_session (s);
	ASSERT_EQ (page->session (), s);
	EXPECT_EQ (page->midi_trigger_box ().session (), s) << "the box has the page's session";
	VELMOR::MidiTrackList mt = s->new_midi_track (VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), true, std::shared_ptr<VELMOR::PluginInfo> (), nullptr, nullptr, 1, "Keys", VELMOR::PresentationInfo::max_order);
	VELMOR::AudioTrackList at = s->new_audio_track (1, 2, 0, 1, "Drums", VELMOR::PresentationInfo::max_order, VELMOR::Normal, false, true);
	ASSERT_EQ (mt.size (), 1u);
	ASSERT_EQ (at.size (), 1u);
	std::shared_ptr<VELMOR::TriggerBox> mbox = mt.front ()->triggerbox ();
	ASSERT_TRUE (mbox && at.front ()->triggerbox ());
	MidiTriggerPropertiesBox& box = page->midi_trigger_box ();
	EXPECT_FALSE (box.get_visible ()) << "nothing selected";

	struct Step {
		const char* what;
		std::function<void ()> act;
		bool shown;
		VELMOR::TriggerPtr bound;
	};
	const Step steps[] = {
		{ "a MIDI slot", [&] { sel.set (mbox->trigger (3)); }, true, mbox->trigger (3) },
		{ "another MIDI slot", [&] { sel.set (mbox->trigger (1)); }, true, mbox->trigger (1) },
		{ "an audio slot", [&] { sel.set (at.front ()->triggerbox ()->trigger (0)); }, false, VELMOR::TriggerPtr () },
		{ "the MIDI slot again", [&] { sel.set (mbox->trigger (1)); }, true, mbox->trigger (1) },
		{ "nothing", [&] { sel.clear_triggers (); }, false, VELMOR::TriggerPtr () },
	};
	for (Step const& st : steps) {
		st.act ();
		program_fixture::iterate_for (20);
		EXPECT_EQ (box.get_visible (), st.shown) << st.what;
		EXPECT_EQ (box.trigger (), st.bound) << st.what;
	}

	/* the session closed with a slot selected: the box lets go of it */
	sel.set (mbox->trigger (2));
	program_fixture::iterate_for (20);
	EXPECT_EQ (box.trigger (), mbox->trigger (2));
	mbox.reset ();
	mt.clear ();
	at.clear ();
	ASSERT_EQ (app->unload_session (false, true), 0);
	program_fixture::iterate_for (20);
	EXPECT_FALSE (box.get_visible ());
	EXPECT_FALSE (box.trigger ());
}

TEST_F (CueActions, ActionsReachTheSessionsSlots)
{
	VELMOR::Session* s = program_fixture::new_session (tmpdir, app);
	ASSERT_NE (s, nullptr);
	ASSERT_NE (app->control_surface_base (), nullptr);
	EXPECT_EQ (app->control_surface_base ()->session (), s);

	/* a short mono float WAV file */
	const std::string clip = tmpdir + "/clip.wav";
	ASSERT_TRUE (VelmorTest::write_wav (clip, { std::vector<float> (4800, 0.5f) }, 48000));
	{
		std::vector<std::shared_ptr<VELMOR::TriggerBox>> boxes; /* columns 0 and 1, then a track off the grid */
		for (auto const& n : { std::make_pair ("a", true), std::make_pair ("b", true), std::make_pair ("off", false) }) {
			VELMOR::AudioTrackList tl = s->new_audio_track (1, 2, 0, 1, n.first, VELMOR::PresentationInfo::max_order, VELMOR::Normal, false, n.second);
			ASSERT_EQ (tl.size (), 1u);
			for (uint32_t r = 0; r < 4; ++r) {
				ASSERT_EQ (tl.front ()->triggerbox ()->set_from_path (r, clip), 0);
			}
			boxes.push_back (tl.front ()->triggerbox ());
		}
		auto state = [&] (size_t col, uint32_t row) { return boxes[col]->trigger (row)->state (); };
		auto settles = [&] (size_t col, uint32_t row, VELMOR::Trigger::State want) {
			return program_fixture::wait_for ([&] { return state (col, row) == want; }, 3000);
		};

		activate ("trigger-slot-1-2");
		EXPECT_TRUE (settles (1, 2, VELMOR::Trigger::WaitingToStart));
		EXPECT_EQ (state (0, 2), VELMOR::Trigger::Stopped);

		activate ("stop-cues-1-soon");
		EXPECT_TRUE (settles (1, 2, VELMOR::Trigger::Stopped));

		activate ("trigger-cue-3");
		EXPECT_TRUE (settles (0, 3, VELMOR::Trigger::WaitingToStart));
		EXPECT_TRUE (settles (1, 3, VELMOR::Trigger::WaitingToStart));
		program_fixture::iterate_for (50);
		EXPECT_EQ (state (2, 3), VELMOR::Trigger::Stopped);

		activate ("stop-cues-0-now");
		EXPECT_TRUE (settles (0, 3, VELMOR::Trigger::Stopped));
		EXPECT_EQ (state (1, 3), VELMOR::Trigger::WaitingToStart);

		activate ("stop-all-cues-now");
		EXPECT_TRUE (settles (1, 3, VELMOR::Trigger::Stopped));
	}

	ASSERT_EQ (app->unload_session (false, true), 0);
	EXPECT_EQ (app->session (), nullptr);
	EXPECT_EQ (app->control_surface_base (), nullptr);
	activate ("trigger-slot-0-0");
	activate ("trigger-cue-0");
	activate ("stop-all-cues-soon");
	program_fixture::iterate_for (50);

	/* a session-less binding gives a base that has no session */
	app->set_session (nullptr);
	ASSERT_NE (app->control_surface_base (), nullptr);
	EXPECT_EQ (app->control_surface_base ()->session (), nullptr);
	activate ("trigger-slot-0-0");
	activate ("stop-cues-0-now");
}

/* While a cue records, the space bar ends the cue recording and the transport
 * rolls on; recording to the timeline is refused with a message that leaves
 * the window usable. */
TEST_F (CueActions, TransportCommandsRespectCueRecording)
{
	VELMOR::Session* s = program_fixture::new_session (tmpdir, app);
	ASSERT_NE (s, nullptr);
	{
		VELMOR::AudioTrackList tl = s->new_audio_track (2, 2, 0, 1, "rec", VELMOR::PresentationInfo::max_order, VELMOR::Normal, true, true);
		ASSERT_EQ (tl.size (), 1u);
		std::shared_ptr<VELMOR::TriggerBox> tb = tl.front ()->triggerbox ();
		tb->set_record_enabled (true);
		VELMOR::TriggerPtr tr = tb->trigger (0);
		tr->set_quantization (Temporal::BBT_Offset (-1, 0, 0));
		tr->arm ();

		app->transport_record (false);
		Gtk::MessageDialog* msg = nullptr;
		ASSERT_TRUE (program_fixture::wait_for ([&] {
			msg = test_support::find_toplevel<Gtk::MessageDialog> ([] (Gtk::MessageDialog* d) {
				return d->get_visible () && d->property_text ().get_value ().find ("cue recording") != std::string::npos;
			});
			return msg != nullptr;
		}, 3000));
		EXPECT_FALSE (msg->get_modal ());
		EXPECT_EQ (s->record_status (), VELMOR::Session::Disabled);
		msg->response (Gtk::RESPONSE_OK);
		program_fixture::iterate_for (50);

		s->request_roll ();
		ASSERT_TRUE (program_fixture::wait_for ([&] { return tb->record_enabled () == VELMOR::TriggerBox::Recording; }, 3000));
		app->toggle_roll (false, false);
		ASSERT_TRUE (program_fixture::wait_for ([&] { return !tr->armed (); }, 3000));
		EXPECT_TRUE (tr->has_data ());
		EXPECT_TRUE (s->transport_rolling ());
		EXPECT_FALSE (s->armed_triggerbox ());

		app->toggle_roll (false, false);
		EXPECT_TRUE (program_fixture::wait_for ([&] { return !s->transport_rolling (); }, 3000));
	}
	ASSERT_EQ (app->unload_session (false, true), 0);
}

/* A surface asked for runs with every session the application binds, on that
 * session; it stops (still asked for) when the session is unloaded, after
 * its settings window was torn down, and when the application is left
 * without a session. */
TEST_F (CueActions, ControlSurfacesFollowTheBoundSession)
{
	VELMOR::ControlProtocolManager& m = VELMOR::ControlProtocolManager::instance ();
	VELMOR::ControlProtocolDescriptor d;
	d.name = "Windowed Surface";
	d.id = "app-binding-windowed-surface";
	d.initialize = [] (VELMOR::Session& s) { return new WindowedSurface (s); };
	ASSERT_TRUE (m.register_protocol (d));
	VELMOR::ControlProtocolInfo* info = m.info_by_id (d.id);
	ASSERT_TRUE (info);
	info->requested = true;
	ASSERT_EQ (app->session (), nullptr);
	EXPECT_EQ (m.session (), nullptr);

	VELMOR::BusProfile bp;
	for (const char* name : { "surf-a", "surf-b" }) {
		VELMOR::Session* s = new VELMOR::Session (*VELMOR::AudioEngine::instance (), tmpdir + "/" + name, name, &bp);
		app->set_session (s);
		EXPECT_EQ (m.session (), s) << name;
		ASSERT_TRUE (info->protocol) << name;
		EXPECT_EQ (info->protocol->session (), s) << name;

		const int torn = WindowedSurface::guis_torn_down;
		ASSERT_EQ (app->unload_session (false, true), 0);
		EXPECT_EQ (WindowedSurface::guis_torn_down, torn + 1) << name;
		EXPECT_EQ (m.session (), nullptr) << name;
		EXPECT_FALSE (info->protocol) << name;
		EXPECT_TRUE (info->requested) << name;
	}

	/* handing the application no session stops the surfaces too */
	VELMOR::Session* s = new VELMOR::Session (*VELMOR::AudioEngine::instance (), tmpdir + "/surf-c", "surf-c", &bp);
	app->set_session (s);
	ASSERT_TRUE (info->protocol);
	app->set_session (nullptr);
	EXPECT_EQ (m.session (), nullptr);
	EXPECT_FALSE (info->protocol);
	app->set_session (s);
	EXPECT_EQ (m.session (), s);
	ASSERT_EQ (app->unload_session (false, true), 0);
	app->set_session (nullptr);

	info->requested = false;
	m.drop_protocols ();
}

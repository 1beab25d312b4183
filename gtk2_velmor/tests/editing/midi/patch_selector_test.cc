/* The patch grid and a MIDI track's patch selector on a session of the
 * dummy backend: the banks and program names the grid shows for MIDNAM
 * name sets, and the dialog that "Patch Selector..." opens: what it sets on
 * the track, the bytes the track sends (heard at a port connected to its
 * output), what the track keeps in its state, the audition run, and the
 * title that follows the track's name. Then the flags of patch changes in
 * a region: keys, wheel, context menu and drags. */

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <glibmm/main.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

#include <gtest/gtest.h>

#include "midipp/midi_patch_manager.h"
#include "midipp/midnam_patch.h"

#include "zedor2ezu/keyboard.h"

#include "canvas/canvas.h"
#include "canvas/flag.h"

#include "velmor/backend/audioengine.h"
#include "velmor/backend/port.h"
#include "velmor/control/automation_control.h"
#include "velmor/control/automation_types.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/mixer/instrument_info.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/midi_track_control.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "editing/context/editing.h"
#include "editing/context/editing_context.h"
#include "editing/context/mouse_cursors.h"
#include "editing/drags/drag_manager.h"
#include "editing/drags/verbose_cursor.h"
#include "editing/editor/editor.h"
#include "editing/midi/midi_region_view.h"
#include "editing/midi_tools/patch_change_dialog.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/notes/patch_change.h"
#include "strips/route/patch_bank_list.h"
#include "strips/route/patch_change_grid_dialog.h"
#include "strips/route/patch_change_widget.h"

#include "../../common/program_fixture.h"
#include "../editor_test_util.h"
#include "../midi_test_util.h"

using namespace MIDI::Name;
using VELMOR::MidiModel;

namespace {

void
settle ()
{
	program_fixture::iterate_for (60);
}

/* a grid that records what it is asked to select */
struct RecordingBankList : public PatchBankList {
	std::vector<uint32_t> banks;
	std::vector<int> programs;
	void select_bank (uint32_t b) override { banks.push_back (b); }
	void select_program (uint8_t p) override { programs.push_back (p); }
	void instrument_info_changed () override {}
};

std::shared_ptr<PatchBank>
bank (uint16_t number, std::string const& name, std::vector<std::shared_ptr<Patch>> patches)
{
	std::shared_ptr<PatchBank> b = std::make_shared<PatchBank> (number, name);
	for (auto const& p : patches) {
		b->patch_name_list ().push_back (p);
	}
	return b;
}

std::shared_ptr<Patch>
patch (std::string const& name, uint8_t program, uint16_t bnk)
{
	return std::make_shared<Patch> (name, program, bnk);
}

/* n patches named after the bank, all in MIDI bank `in_bank` */
std::vector<std::shared_ptr<Patch>>
patches_in (std::string const& prefix, int n, uint16_t in_bank)
{
	std::vector<std::shared_ptr<Patch>> v;
	for (int i = 0; i < n; ++i) {
		v.push_back (patch (prefix + std::to_string (i), (uint8_t) i, in_bank));
	}
	return v;
}

std::string
tooltip_of (Gtk::Widget& w)
{
	gchar* t = gtk_widget_get_tooltip_text (w.gobj ());
	std::string s = t ? t : "";
	g_free (t);
	return s;
}

class PatchSelectorTest : public midi_test::KeysProgramTest
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (start_suite ("praxel-patchsel", "praxel-patchsel-test"));
	}

	void SetUp () override
	{
		take_keys_row ();
		settle ();
	}

	void TearDown () override
	{
		if (probe) {
			std::static_pointer_cast<VELMOR::MidiPort> (probe)->set_trace (nullptr);
			track->output ()->disconnect (this);
			VELMOR::AudioEngine::instance ()->unregister_port (probe);
			probe.reset ();
		}
		if (PatchChangeGridDialog* d = row->patch_change_dialog ()) {
			d->hide ();
		}
		settle ();
	}

	/* listens to the track's output from now on */
	void listen ()
	{
		VELMOR::AudioEngine* engine = VELMOR::AudioEngine::instance ();
		probe = engine->register_input_port (VELMOR::DataType::MIDI, "patch probe");
		ASSERT_TRUE (probe);
		std::static_pointer_cast<VELMOR::MidiPort> (probe)->set_trace ([this] (uint8_t const* b, size_t n, VELMOR::pframes_t) {
			std::lock_guard<std::mutex> lm (lock);
			heard.push_back (std::vector<uint8_t> (b, b + n));
		});
		track->output ()->disconnect (this);
		ASSERT_EQ (track->output ()->midi (0)->connect (probe->name ()), 0);
	}

	std::vector<std::vector<uint8_t>> heard_now ()
	{
		std::lock_guard<std::mutex> lm (lock);
		return heard;
	}

	bool heard_at_least (size_t n)
	{
		return program_fixture::wait_for ([this, n] { return heard_now ().size () >= n; }, 5000);
	}

	void forget_heard ()
	{
		std::lock_guard<std::mutex> lm (lock);
		heard.clear ();
	}

	/* the dialog opened from the row's menu, shown */
	PatchChangeGridDialog* open_from_menu ()
	{
		row->build_display_menu ();
		Gtk::Menu* menu = row->display_menu_widget ();
		if (!menu) {
			return nullptr;
		}
		Gtk::MenuItem* ps = editor_test::menu_item (*menu, "Patch Selector...");
		if (!ps) {
			return nullptr;
		}
		ps->activate ();
		settle ();
		return row->patch_change_dialog ();
	}

	double value_of (int type, uint8_t id, uint8_t chn)
	{
		auto c = track->automation_control (Noktal::Parameter ((VELMOR::AutomationType) type, chn, id), false);
		return c ? c->get_value () : -1;
	}

	std::shared_ptr<VELMOR::Port> probe;
	std::mutex lock;
	std::vector<std::vector<uint8_t>> heard;
};

} // namespace

/* ---- the grid */

/* Without names the grid offers the one bank asked for, as the spins say,
 * and numbers every program, down the columns. */
TEST_F (PatchSelectorTest, GridWithoutNamesNumbersEveryProgram)
{
	struct Case {
		int bank;
		const char* label;
		int msb, lsb;
	};
	const Case cases[] = { { 0, "Bank 1", 0, 0 }, { 16383, "Bank 16384", 127, 127 }, { 130, "Bank 131", 1, 2 } };
	for (Case const& c : cases) {
		RecordingBankList g;
		g.refill (std::shared_ptr<ChannelNameSet> (), c.bank);
		EXPECT_EQ (std::vector<std::string> { c.label }, g.bank_dropdown ().item_texts ()) << c.bank;
		EXPECT_EQ (c.label, g.bank_dropdown ().get_text ());
		EXPECT_EQ (c.msb, g.bank_msb_spin ().get_value_as_int ());
		EXPECT_EQ (c.lsb, g.bank_lsb_spin ().get_value_as_int ());
		EXPECT_TRUE (g.banks.empty ()) << "writing the spins selects nothing";
		for (int p : { 0, 15, 16, 127 }) {
			EXPECT_EQ ("Pgm-" + std::to_string (p + 1), g.program_button (p).get_text ());
			EXPECT_EQ ("patch change button", g.program_button (p).get_name ());
			guint left = 99, top = 99;
			gtk_container_child_get (GTK_CONTAINER (g.program_table ().gobj ()), GTK_WIDGET (g.program_button (p).gobj ()), "left-attach", &left,
			                         "top-attach", &top, NULL);
			EXPECT_EQ ((guint) (p / 16), left) << p;
			EXPECT_EQ ((guint) (p % 16), top) << p;
		}
	}
}

/* A numbered bank stands for the bank of the same number that unnumbered
 * banks' patches give; names of the numbered bank win, the others stay;
 * the rest are numbered and styled as unnamed. */
TEST_F (PatchSelectorTest, GridNamesFromNumberedAndUnnumberedBanks)
{
	std::shared_ptr<ChannelNameSet> cns = std::make_shared<ChannelNameSet> ("set");
	cns->patch_banks ().push_back (bank (PatchBank::no_number, "Extra", { patch ("Old Cello", 1, 5), patch ("Harp & <Lyre>", 2, 5), patch ("Elsewhere", 3, 7) }));
	cns->patch_banks ().push_back (bank (5, "Strings", { patch ("Violin", 0, 5), patch ("Cello", 1, 5) }));

	RecordingBankList g;
	g.refill (cns, 5);
	EXPECT_EQ ((std::vector<std::string> { "Strings", "Bank 8 (Extra)" }), g.bank_dropdown ().item_texts ());
	EXPECT_EQ ("Strings", g.bank_dropdown ().get_text ());
	EXPECT_EQ ("Violin", g.program_button (0).get_text ());
	EXPECT_EQ ("Cello", g.program_button (1).get_text ());
	EXPECT_EQ ("Harp & <Lyre>", g.program_button (2).get_text ());
	/* (the tooltip is markup: the name escaped in it reads as it is) */
	EXPECT_EQ ("Harp & <Lyre> (Pgm-3)", tooltip_of (g.program_button (2)));
	EXPECT_EQ ("patch change button", g.program_button (2).get_name ());
	EXPECT_EQ ("Pgm-4", g.program_button (3).get_text ()) << "program 3 is named in bank 7 only";
	EXPECT_EQ ("patch change button unnamed", g.program_button (3).get_name ());
	EXPECT_EQ ("Pgm-4", tooltip_of (g.program_button (3)));

	/* the derived bank shows its own names */
	g.refill (cns, 7);
	EXPECT_EQ ("Bank 8 (Extra)", g.bank_dropdown ().get_text ());
	EXPECT_EQ ("Elsewhere", g.program_button (3).get_text ());
	EXPECT_EQ ("Pgm-1", g.program_button (0).get_text ());

	/* a bank nobody names: its own entry after the others */
	g.refill (cns, 9);
	EXPECT_EQ ((std::vector<std::string> { "Strings", "Bank 8 (Extra)", "Bank 10" }), g.bank_dropdown ().item_texts ());
	EXPECT_EQ ("Pgm-1", g.program_button (0).get_text ());

	/* choosing from the dropdown, the spins (bank 9 shown: LSB 9) and the buttons */
	g.bank_dropdown ().menu ().items ()[1].activate ();
	g.bank_msb_spin ().set_value (2);
	g.bank_lsb_spin ().set_value (3);
	g.program_button (9).signal_clicked ();
	EXPECT_EQ ((std::vector<uint32_t> { 7, 2 * 128 + 9, 2 * 128 + 3 }), g.banks);
	EXPECT_EQ (std::vector<int> { 9 }, g.programs);

	g.set_active_pgm (9);
	for (int p = 0; p < 128; ++p) {
		ASSERT_EQ (p == 9, g.program_button (p).get_active ()) << p;
	}
	g.set_active_pgm (128);
	EXPECT_FALSE (g.program_button (9).get_active ());
}

/* A derived bank's label names the three banks that give it most patches
 * (ties: the later name first), and stops at once past 64 bytes. */
TEST_F (PatchSelectorTest, GridLabelsDerivedBanks)
{
	struct Case {
		std::vector<std::pair<std::string, int>> banks; /* name, patches in MIDI bank 2 */
		std::string label;
	};
	const std::string long_name (70, 'x');
	const Case cases[] = {
		{ { { "Alpha", 10 }, { "Beta", 10 }, { "Gamma", 3 }, { "Delta", 1 } }, "Bank 3 (Beta) (Alpha) (Gamma) (...)" },
		{ { { "Alpha", 2 }, { "Beta", 3 } }, "Bank 3 (Beta) (Alpha)" },
		{ { { long_name, 4 }, { "Beta", 5 } }, "Bank 3 (Beta) (" + long_name + ") (...)" },
		{ { { long_name, 5 }, { "Beta", 4 } }, "Bank 3 (" + long_name + ") (...)" },
	};
	for (Case const& c : cases) {
		std::shared_ptr<ChannelNameSet> cns = std::make_shared<ChannelNameSet> ("set");
		for (auto const& b : c.banks) {
			cns->patch_banks ().push_back (bank (PatchBank::no_number, b.first, patches_in (b.first, b.second, 2)));
		}
		RecordingBankList g;
		g.refill (cns, 2);
		EXPECT_EQ (std::vector<std::string> { c.label }, g.bank_dropdown ().item_texts ());
		EXPECT_EQ (c.label, g.bank_dropdown ().get_text ());
	}
}

/* ---- the track's patch selector */

/* "Patch Selector..." opens the track's one dialog on channel 1; a program
 * clicked, a bank typed and another channel chosen set the track's
 * controls and send bank select MSB, LSB and the program, every data byte
 * 7 bits; the track keeps them in its state. */
TEST_F (PatchSelectorTest, MenuEntryOpensTheDialogAndSetsTheTrack)
{
	listen ();
	PatchChangeGridDialog* d = open_from_menu ();
	ASSERT_TRUE (d);
	EXPECT_TRUE (d->get_visible ());
	EXPECT_EQ ("Select Patch for \"Keys\"", d->get_title ());
	PatchChangeWidget& w = d->widget ();
	EXPECT_EQ (0, w.channel ());
	EXPECT_EQ ("1", w.channel_dropdown ().get_text ());
	EXPECT_EQ (16u, w.channel_dropdown ().item_texts ().size ());
	EXPECT_EQ (d, open_from_menu ()) << "one dialog per route";

	forget_heard ();
	w.program_button (5).signal_clicked ();
	EXPECT_EQ (5, value_of (VELMOR::MidiPgmChangeAutomation, 0, 0));
	ASSERT_TRUE (heard_at_least (1));
	EXPECT_EQ ((std::vector<uint8_t> { 0xc0, 5 }), heard_now ().back ());
	EXPECT_TRUE (w.program_button (5).get_active ());

	/* channel 3, bank 1 x 128 + 2 */
	w.channel_dropdown ().menu ().items ()[2].activate ();
	EXPECT_EQ (2, w.channel ());
	EXPECT_EQ ("3", w.channel_dropdown ().get_text ());
	settle ();
	forget_heard ();
	w.bank_msb_spin ().set_value (1);
	w.bank_lsb_spin ().set_value (2);
	w.program_button (127).signal_clicked ();
	settle ();
	EXPECT_EQ (1, value_of (VELMOR::MidiCCAutomation, 0, 2));
	EXPECT_EQ (2, value_of (VELMOR::MidiCCAutomation, 32, 2));
	EXPECT_EQ (127, value_of (VELMOR::MidiPgmChangeAutomation, 0, 2));
	EXPECT_EQ (130, w.bank (2));
	EXPECT_EQ (127, w.program (2));
	ASSERT_TRUE (program_fixture::wait_for ([this] {
		auto h = heard_now ();
		return !h.empty () && h.back () == std::vector<uint8_t> { 0xc2, 127 };
	}, 5000));
	std::vector<std::vector<uint8_t>> h = heard_now ();
	/* the last bank select sent carries the bank */
	std::vector<uint8_t> msb, lsb;
	for (auto const& m : h) {
		ASSERT_FALSE (m.empty ());
		for (size_t i = 1; i < m.size (); ++i) {
			EXPECT_LE (m[i], 0x7f) << "a data byte over 7 bits";
		}
		if (m.size () == 3 && m[0] == 0xb2 && m[1] == 0x00) msb = m;
		if (m.size () == 3 && m[0] == 0xb2 && m[1] == 0x20) lsb = m;
	}
	EXPECT_EQ ((std::vector<uint8_t> { 0xb2, 0x00, 1 }), msb);
	EXPECT_EQ ((std::vector<uint8_t> { 0xb2, 0x20, 2 }), lsb);

	/* what the track keeps */
	XMLNode& state = track->get_state ();
	std::set<std::pair<std::string, int>> kept;
	for (XMLNode* c : state.children ()) {
		std::string p;
		int v;
		if (c->name () == "MidiControl" && c->get_property ("parameter", p) && c->get_property ("value", v)) {
			kept.insert (std::make_pair (p, v));
		}
	}
	delete &state;
	EXPECT_TRUE (kept.count (std::make_pair (std::string ("midi-pgm-change-0"), 5)));
	EXPECT_TRUE (kept.count (std::make_pair (std::string ("midi-pgm-change-2"), 127)));
	EXPECT_TRUE (kept.count (std::make_pair (std::string ("midicc-2-0"), 1)));
	EXPECT_TRUE (kept.count (std::make_pair (std::string ("midicc-2-32"), 2)));

	/* showing again starts at channel 1, which shows its own program */
	d->hide ();
	d->present ();
	settle ();
	EXPECT_EQ (0, w.channel ());
	EXPECT_TRUE (w.program_button (5).get_active ());
	EXPECT_FALSE (w.program_button (127).get_active ());
}

/* A bank whose names have no number of their own never reaches the track
 * as 0xffff: the selector takes its patches' bank, and banks past 14 bits
 * are refused. */
TEST_F (PatchSelectorTest, UnnumberedBanksSendNoWideBytes)
{
	listen ();
	PatchChangeGridDialog* d = open_from_menu ();
	ASSERT_TRUE (d);
	PatchChangeWidget& w = d->widget ();
	settle ();
	forget_heard ();
	struct Pick {
		uint32_t bank;
		int msb, lsb; /* what the track then holds */
	};
	const Pick picks[] = { { 0xffff, 1, 2 }, { 16384, 1, 2 }, { 16383, 127, 127 }, { 0, 0, 0 } };
	w.bank_msb_spin ().set_value (1);
	w.bank_lsb_spin ().set_value (2);
	for (Pick const& p : picks) {
		w.select_bank (p.bank);
		EXPECT_EQ (p.msb, value_of (VELMOR::MidiCCAutomation, 0, 0)) << p.bank;
		EXPECT_EQ (p.lsb, value_of (VELMOR::MidiCCAutomation, 32, 0)) << p.bank;
	}
	settle ();
	for (auto const& m : heard_now ()) {
		for (size_t i = 1; i < m.size (); ++i) {
			EXPECT_LE (m[i], 0x7f);
		}
	}
}

/* With the audition on, a program choice plays start to end note, one
 * after the other, each ended before the next; switching it off ends the
 * run and the sounding note at once. The note range spins pull each
 * other along. */
TEST_F (PatchSelectorTest, AuditionPlaysTheRangeAfterAChoice)
{
	listen ();
	PatchChangeGridDialog* d = open_from_menu ();
	ASSERT_TRUE (d);
	PatchChangeWidget& w = d->widget ();

	struct Range {
		int start, end; /* set in this order */
		int want_start, want_end;
	};
	const Range ranges[] = { { 70, 65, 65, 65 }, { 64, 66, 64, 66 }, { 60, 62, 60, 62 } };
	for (Range const& r : ranges) {
		w.audition_end_spin ().set_value (127);
		w.audition_start_spin ().set_value (r.start);
		w.audition_end_spin ().set_value (r.end);
		EXPECT_EQ (r.want_start, w.audition_start_spin ().get_value_as_int ());
		EXPECT_EQ (r.want_end, w.audition_end_spin ().get_value_as_int ());
	}
	w.audition_start_spin ().set_value (75);
	EXPECT_EQ (75, w.audition_end_spin ().get_value_as_int ()) << "a start above the end pushes the end up";
	w.audition_start_spin ().set_value (60);
	w.audition_end_spin ().set_value (62);

	EXPECT_FALSE (w.audition_start_spin ().get_sensitive ());
	w.audition_toggle ();
	ASSERT_TRUE (w.audition_button ().get_active ());
	EXPECT_TRUE (w.audition_start_spin ().get_sensitive ());
	w.audition_velocity ().set_value (90);

	settle ();
	forget_heard ();
	w.program_button (3).signal_clicked ();
	ASSERT_TRUE (program_fixture::wait_for ([&w] { return !w.auditioning (); }, 10000));
	ASSERT_TRUE (heard_at_least (7));
	std::vector<std::vector<uint8_t>> notes;
	for (auto const& m : heard_now ()) {
		if ((m[0] & 0xe0) == 0x80) {
			notes.push_back (m);
		}
	}
	const std::vector<std::vector<uint8_t>> want = { { 0x90, 60, 90 }, { 0x80, 60, 0 }, { 0x90, 61, 90 }, { 0x80, 61, 0 }, { 0x90, 62, 90 }, { 0x80, 62, 0 } };
	EXPECT_EQ (want, notes);

	/* stopped in the middle: the sounding note ends */
	forget_heard ();
	w.program_button (4).signal_clicked ();
	ASSERT_TRUE (program_fixture::wait_for ([this] {
		for (auto const& m : heard_now ()) {
			if (m[0] == 0x90) return true;
		}
		return false;
	}, 5000));
	w.audition_toggle ();
	EXPECT_FALSE (w.auditioning ());
	settle ();
	int on = 0;
	for (auto const& m : heard_now ()) {
		if (m[0] == 0x90) ++on;
		if (m[0] == 0x80) --on;
	}
	EXPECT_EQ (0, on) << "every note played was ended";
	EXPECT_FALSE (w.audition_start_spin ().get_sensitive ());

	/* a key of its keyboard plays at the velocity spin's value */
	forget_heard ();
	w.audition_velocity ().set_value (33);
	w.keyboard ().NoteOn (67, 120);
	w.keyboard ().NoteOff (67);
	ASSERT_TRUE (heard_at_least (2));
	EXPECT_EQ ((std::vector<uint8_t> { 0x90, 67, 33 }), heard_now ()[0]);
	EXPECT_EQ ((std::vector<uint8_t> { 0x80, 67, 0 }), heard_now ()[1]);
}

/* Renaming the track retitles the open dialog. */
TEST_F (PatchSelectorTest, DialogFollowsTheTrackName)
{
	PatchChangeGridDialog* d = open_from_menu ();
	ASSERT_TRUE (d);
	ASSERT_TRUE (track->set_name ("Piano"));
	EXPECT_TRUE (program_fixture::wait_for ([d] { return d->get_title () == "Select Patch for \"Piano\""; }, 5000));
	ASSERT_TRUE (track->set_name ("Keys"));
	EXPECT_TRUE (program_fixture::wait_for ([d] { return d->get_title () == "Select Patch for \"Keys\""; }, 5000));
}

/* The track's state brings the patches back, sent again when the track
 * restores its program on load. */
TEST_F (PatchSelectorTest, StateRestoresAndResendsPatches)
{
	track->automation_control (Noktal::Parameter (VELMOR::MidiPgmChangeAutomation, 4, 0), true)->set_value (17, ZELT::Controllable::NoGroup);
	track->automation_control (Noktal::Parameter (VELMOR::MidiCCAutomation, 4, 0), true)->set_value (3, ZELT::Controllable::NoGroup);
	XMLNode& state = track->get_state ();
	track->automation_control (Noktal::Parameter (VELMOR::MidiPgmChangeAutomation, 4, 0), false)->set_value (1, ZELT::Controllable::NoGroup);
	track->automation_control (Noktal::Parameter (VELMOR::MidiCCAutomation, 4, 0), false)->set_value (0, ZELT::Controllable::NoGroup);
	settle ();
	listen ();
	for (bool restore : { false, true }) {
		forget_heard ();
		state.set_property ("restore-pgm", restore);
		ASSERT_EQ (0, track->set_state (state, 0));
		EXPECT_EQ (17, value_of (VELMOR::MidiPgmChangeAutomation, 0, 4));
		EXPECT_EQ (3, value_of (VELMOR::MidiCCAutomation, 0, 4));
		if (restore) {
			ASSERT_TRUE (program_fixture::wait_for ([this] {
				auto h = heard_now ();
				return !h.empty () && h.back () == std::vector<uint8_t> { 0xc4, 17 };
			}, 5000));
			EXPECT_EQ ((std::vector<uint8_t> { 0xb4, 0, 3 }), heard_now ().front ());
		} else {
			settle ();
			EXPECT_TRUE (heard_now ().empty ()) << "nothing sent without restoring";
		}
	}
	delete &state;
	track->set_restore_pgm_on_load (true);
}

/* ---- patch change flags */

namespace {

const char* const two_bank_doc = R"(<?xml version="1.0" encoding="UTF-8"?>
<MIDINameDocument>
  <Author>Test</Author>
  <MasterDeviceNames>
    <Manufacturer>Tester</Manufacturer>
    <Model>Test Synth</Model>
    <CustomDeviceMode Name="Mode">
      <ChannelNameSetAssignments>
        <ChannelNameSetAssign Channel="1" NameSet="Set"/>
      </ChannelNameSetAssignments>
    </CustomDeviceMode>
    <ChannelNameSet Name="Set">
      <AvailableForChannels><AvailableChannel Channel="1" Available="true"/></AvailableForChannels>
      <PatchBank Name="Bank_One">
        <MIDICommands><ControlChange Control="0" Value="0"/><ControlChange Control="32" Value="0"/></MIDICommands>
        <PatchNameList><Patch Number="1" Name="Soft_Pad" ProgramChange="0"/><Patch Number="2" Name="Hard Lead" ProgramChange="1"/></PatchNameList>
      </PatchBank>
      <PatchBank Name="Bank Two">
        <MIDICommands><ControlChange Control="0" Value="1"/><ControlChange Control="32" Value="0"/></MIDICommands>
        <PatchNameList><Patch Number="1" Name="Far_Choir" ProgramChange="0"/></PatchNameList>
      </PatchBank>
    </ChannelNameSet>
  </MasterDeviceNames>
</MIDINameDocument>
)";

GdkEvent
key_event (GdkEventType type, guint keyval, guint state = 0)
{
	GdkEvent ev = {};
	ev.key.type = type;
	ev.key.keyval = keyval;
	ev.key.state = state;
	return ev;
}

GdkEvent
scroll_event (GdkScrollDirection d, guint state = 0)
{
	GdkEvent ev = {};
	ev.scroll.type = GDK_SCROLL;
	ev.scroll.direction = d;
	ev.scroll.state = state;
	return ev;
}

GdkEvent
button_event (GdkEventType type, guint button, double x, double y, guint state = 0)
{
	static guint32 t = 1000;
	GdkEvent ev = {};
	ev.button.type = type;
	ev.button.button = button;
	ev.button.x = x;
	ev.button.y = y;
	ev.button.state = state;
	ev.button.time = (t += 500);
	return ev;
}

} // namespace

class PatchFlagTest : public PatchSelectorTest
{
public:
	void SetUp () override
	{
		PatchSelectorTest::SetUp ();
		ASSERT_TRUE (clear_track ());
		editor_test::editor ()->set_snap_mode (Editing::SnapOff);
		/* (a few seconds in: the pointer can be left of it) */
		region = midi_test::add_notes_region (*session, *track, { { 0, Temporal::Beats (0, 0), Temporal::Beats (1, 0), 60, 100 } }, 4 * 48000, Temporal::Beats (8, 0));
		ASSERT_TRUE (program_fixture::wait_for ([this] { return (view = view_of (region)) != nullptr; }, 5000));
		model = region->model ();
		patch = std::make_shared<Noktal::PatchChange<Temporal::Beats>> (Temporal::Beats (2, 0), 0, 5, 3 * 128 + 1);
		{
			auto lm = model->write_lock ();
			model->add_patch_change_unlocked (patch);
		}
		model->ContentsChanged (); /* EMIT SIGNAL */
		ASSERT_TRUE (program_fixture::wait_for ([this] { return flag () != nullptr; }, 5000));
		editor_test::editor ()->set_mouse_mode (Editing::MouseContent);
		settle ();
	}

	void TearDown () override
	{
		editor_test::editor ()->set_mouse_mode (Editing::MouseObject);
		PatchSelectorTest::TearDown ();
	}

	/* the flag of the region's one patch change, whichever object it is now */
	PatchChange* flag ()
	{
		if (model->patch_changes ().size () != 1) {
			return nullptr;
		}
		std::shared_ptr<PatchChange> f = view->find_canvas_patch_change (*model->patch_changes ().begin ());
		return f.get ();
	}

	MidiModel::PatchChangePtr only_patch () const { return model->patch_changes ().size () == 1 ? *model->patch_changes ().begin () : MidiModel::PatchChangePtr (); }

	std::shared_ptr<VELMOR::MidiRegion> region;
	MidiRegionView* view = nullptr;
	std::shared_ptr<MidiModel> model;
	MidiModel::PatchChangePtr patch;
};

/* Outside internal editing the flag lets every gesture pass; in the
 * content mode keys and the wheel step the program (the bank with the
 * tertiary modifier), clamped, one undo step each; Delete deletes on its
 * release, which it reports unhandled. */
TEST_F (PatchFlagTest, KeysAndWheelStepTheProgramOrBank)
{
	const guint tert = Zedor2ezu::Keyboard::TertiaryModifier;

	editor_test::editor ()->set_mouse_mode (Editing::MouseObject);
	settle ();
	GdkEvent up = key_event (GDK_KEY_PRESS, GDK_KEY_Up);
	GdkEvent press = button_event (GDK_BUTTON_PRESS, 1, 10, 10);
	EXPECT_FALSE (flag ()->event_handler (&up));
	EXPECT_FALSE (flag ()->event_handler (&press));
	settle ();
	EXPECT_EQ (5, only_patch ()->program ());
	editor_test::editor ()->set_mouse_mode (Editing::MouseContent);
	settle ();

	struct Case {
		GdkEvent ev;
		bool handled;
		int program, bank; /* after it */
	};
	const Case cases[] = {
		{ key_event (GDK_KEY_PRESS, GDK_KEY_Up), true, 6, 385 },
		{ key_event (GDK_KEY_PRESS, GDK_KEY_KP_Up), true, 7, 385 },
		{ key_event (GDK_KEY_PRESS, GDK_KEY_uparrow), true, 8, 385 },
		{ key_event (GDK_KEY_PRESS, GDK_KEY_Down), true, 7, 385 },
		{ key_event (GDK_KEY_PRESS, GDK_KEY_downarrow, tert), true, 7, 384 },
		{ scroll_event (GDK_SCROLL_UP, tert), true, 7, 385 },
		{ scroll_event (GDK_SCROLL_DOWN), true, 6, 385 },
		{ scroll_event (GDK_SCROLL_LEFT), false, 6, 385 },
		{ key_event (GDK_KEY_PRESS, GDK_KEY_Delete), false, 6, 385 },
		{ key_event (GDK_KEY_PRESS, GDK_KEY_a), false, 6, 385 },
	};
	for (Case const& c : cases) {
		PatchChange* f = flag ();
		ASSERT_TRUE (f);
		GdkEvent ev = c.ev;
		const uint32_t depth = session->undo_depth ();
		EXPECT_EQ (c.handled, f->event_handler (&ev)) << c.program << " " << c.bank;
		settle ();
		ASSERT_TRUE (only_patch ());
		EXPECT_EQ (c.program, only_patch ()->program ());
		EXPECT_EQ (c.bank, only_patch ()->bank ());
		EXPECT_EQ (depth + (c.handled ? 1 : 0), session->undo_depth ());
	}

	/* the limits hold */
	struct Limit {
		int program, bank;
		GdkEvent ev;
	};
	const Limit limits[] = { { 0, 16383, scroll_event (GDK_SCROLL_UP, tert) }, { 0, 0, scroll_event (GDK_SCROLL_DOWN) }, { 127, 0, key_event (GDK_KEY_PRESS, GDK_KEY_Up) } };
	for (Limit const& l : limits) {
		view->change_patch_change (only_patch (), Noktal::PatchChange<Temporal::Beats> (only_patch ()->time (), 0, l.program, l.bank));
		ASSERT_TRUE (program_fixture::wait_for ([this] { return flag () != nullptr; }, 3000));
		GdkEvent ev = l.ev;
		flag ()->event_handler (&ev);
		settle ();
		EXPECT_EQ (l.program, only_patch ()->program ());
		EXPECT_EQ (l.bank, only_patch ()->bank ());
	}

	GdkEvent del = key_event (GDK_KEY_RELEASE, GDK_KEY_Delete);
	EXPECT_FALSE (flag ()->event_handler (&del));
	ASSERT_TRUE (program_fixture::wait_for ([this] { return model->patch_changes ().empty (); }, 3000));
	EXPECT_EQ ("delete patch change", session->next_undo ());
}

/* The pointer over a flag shows its bank (counted from one, or from zero
 * with the option), the patch's name and its channel beside it; leaving
 * the flag hides them. */
TEST_F (PatchFlagTest, HoverShowsTheBankPatchAndChannelUntilLeft)
{
	VerboseCursor* vc = editor_test::editor ()->drags ()->verbose_cursor ();
	ASSERT_TRUE (vc);
	const bool was_zero = VELMOR::Config->get_first_midi_bank_is_zero ();
	const std::string name = track->instrument_info ().get_patch_name_without (385, 5, 0);
	ASSERT_FALSE (name.empty ());
	struct Case {
		bool zero;
		std::string bank;
	};
	const Case cases[] = { { false, "Bank 386" }, { true, "Bank 385" } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.bank);
		VELMOR::Config->set_first_midi_bank_is_zero (c.zero);
		GdkEvent enter = {};
		enter.crossing.type = GDK_ENTER_NOTIFY;
		GdkEvent leave = {};
		leave.crossing.type = GDK_LEAVE_NOTIFY;
		ASSERT_TRUE (flag ());
		EXPECT_FALSE (flag ()->event_handler (&enter));
		settle ();
		EXPECT_TRUE (vc->visible ());
		EXPECT_EQ (c.bank + "\n" + name + "\nChannel 1", vc->text ());
		EXPECT_FALSE (flag ()->event_handler (&leave));
		settle ();
		EXPECT_FALSE (vc->visible ());
	}
	VELMOR::Config->set_first_midi_bank_is_zero (was_zero);
}

/* The context menu: the instrument's one bank flat, names as they are; with
 * more banks one submenu each, underscores shown as spaces; a choice sets
 * that patch. */
TEST_F (PatchFlagTest, ContextMenuOffersTheInstrumentsPatches)
{
	/* General MIDI: one bank */
	GdkEvent ctx = button_event (GDK_BUTTON_PRESS, 3, 5, 5);
	EXPECT_TRUE (flag ()->event_handler (&ctx));
	Gtk::Menu& gm = flag ()->menu ();
	ASSERT_EQ (128u, gm.items ().size ());
	EXPECT_EQ ("Acoustic Grand Piano", gm.items ()[0].get_label ());
	EXPECT_FALSE (gm.items ()[0].get_submenu ());
	gm.popdown ();

	char tmpl[] = "/tmp/praxel-midnam-XXXXXX";
	ASSERT_TRUE (mkdtemp (tmpl));
	const std::string path = std::string (tmpl) + "/test.midnam";
	{
		FILE* f = fopen (path.c_str (), "w");
		ASSERT_TRUE (f);
		fputs (two_bank_doc, f);
		fclose (f);
	}
	ASSERT_TRUE (MIDI::Name::MidiPatchManager::instance ().load_midnam_file (path));
	settle ();
	/* as the row's MIDNAM window chooses it */
	row->model_changed ("Test Synth");
	settle ();
	ASSERT_EQ ("Test Synth", track->instrument_info ().model ());

	/* a new flag, a new menu */
	view->change_patch_change (only_patch (), Noktal::PatchChange<Temporal::Beats> (only_patch ()->time (), 0, 1, 0));
	ASSERT_TRUE (program_fixture::wait_for ([this] { return flag () != nullptr; }, 3000));
	view->display_patch_changes ();
	settle ();
	PatchChange* f = flag ();
	f->initialize_popup_menus ();
	Gtk::Menu& m = f->menu ();
	ASSERT_EQ (2u, m.items ().size ());
	EXPECT_EQ ("Bank One", m.items ()[0].get_label ());
	EXPECT_EQ ("Bank Two", m.items ()[1].get_label ());
	Gtk::Menu* sub = m.items ()[1].get_submenu ();
	ASSERT_TRUE (sub);
	ASSERT_EQ (1u, sub->items ().size ());
	EXPECT_EQ ("Far Choir", sub->items ()[0].get_label ());
	EXPECT_EQ ("Soft Pad", m.items ()[0].get_submenu ()->items ()[0].get_label ());
	sub->items ()[0].activate ();
	ASSERT_TRUE (program_fixture::wait_for ([this] { return only_patch () && only_patch ()->bank () == 128; }, 3000));
	EXPECT_EQ (0, only_patch ()->program ());

	MIDI::Name::MidiPatchManager::instance ().clear ();
	settle ();
	row->model_changed ("");
	std::remove (path.c_str ());
	rmdir (tmpl);
	settle ();
}

/* A patch flag hangs its label at the foot of its pole (a sys-ex flag's is
 * at the head), and dragging it leaves the canvas showing the cursor it had
 * (never the blank keep-the-cursor sentinel). */
TEST_F (PatchFlagTest, FlagHangsBelowAndTheDragKeepsTheCursor)
{
	VelmorCanvas::Flag* f = flag ()->flag ();
	ASSERT_FALSE (f->text ().empty ());
	const double h = f->flag_height ();
	const double w = f->width ();
	ASSERT_GT (h, 40.0) << "a pole taller than its label";
	EXPECT_TRUE (f->covers (VelmorCanvas::Duple (w - 1, h - 2))) << "the label at the foot";
	EXPECT_FALSE (f->covers (VelmorCanvas::Duple (w - 1, 2))) << "nothing but the pole at the head";

	EditingContext& ec = *editor_test::editor ();
	ASSERT_TRUE (ec.get_canvas () && ec.get_canvas ()->get_window ());
	GdkWindow* win = ec.get_canvas ()->get_window ()->gobj ();
	Gdk::Cursor* const shown = ec.cursors ().grabber;
	ec.set_canvas_cursor (shown);
	ASSERT_EQ (shown->gobj (), gdk_window_get_cursor (win));
	const VelmorCanvas::Duple at = f->item_to_window (VelmorCanvas::Duple (1, h - 2));
	GdkEvent press = button_event (GDK_BUTTON_PRESS, 1, at.x, at.y);
	ASSERT_TRUE (flag ()->event_handler (&press));
	ASSERT_TRUE (ec.drags ()->active ());
	EXPECT_NE (MouseCursors::invalid_cursor ()->gobj (), gdk_window_get_cursor (win)) << "the pointer not blanked while it drags";
	EXPECT_EQ (shown->gobj (), gdk_window_get_cursor (win)) << "the cursor shown before the press stays";
	ec.drags ()->abort ();
}

/* A double click on a flag opens the patch change's dialog once, at the
 * release, through the drag its second press began: the flag passes the
 * double-click event on and opens nothing of its own for it. Cancelled,
 * the dialog changes nothing. */
TEST_F (PatchFlagTest, DoubleClickOpensTheDialogOnceThroughTheDrag)
{
	int shown = 0;
	sigc::connection answer = Glib::signal_timeout ().connect ([&shown] () {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			PatchChangeDialog* d = dynamic_cast<PatchChangeDialog*> (w);
			if (d && d->is_visible ()) {
				++shown;
				d->response (Gtk::RESPONSE_CANCEL);
			}
		}
		return true;
	}, 20);

	VelmorCanvas::Flag* f = flag ()->flag ();
	const VelmorCanvas::Duple at = f->item_to_window (VelmorCanvas::Duple (1, f->flag_height () - 2));
	GdkEvent dbl = button_event (GDK_2BUTTON_PRESS, 1, at.x, at.y);
	EXPECT_FALSE (flag ()->event_handler (&dbl)) << "the flag keeps the double click";
	program_fixture::iterate_for (300);
	EXPECT_EQ (0, shown) << "the flag opened the dialog by itself";

	EditingContext& ec = *editor_test::editor ();
	const uint32_t depth = session->undo_depth ();
	auto send = [&ec] (GdkEvent ev) { ec.get_canvas ()->handle_event (&ev); };
	send (button_event (GDK_BUTTON_PRESS, 1, at.x, at.y));
	send (button_event (GDK_BUTTON_RELEASE, 1, at.x, at.y, GDK_BUTTON1_MASK));
	program_fixture::iterate_for (100);
	EXPECT_EQ (0, shown) << "a single click opens the dialog";
	send (button_event (GDK_BUTTON_PRESS, 1, at.x, at.y));
	send (button_event (GDK_2BUTTON_PRESS, 1, at.x, at.y));
	EXPECT_EQ (0, shown) << "the dialog before the release";
	send (button_event (GDK_BUTTON_RELEASE, 1, at.x, at.y, GDK_BUTTON1_MASK));
	EXPECT_TRUE (program_fixture::wait_for ([&shown] { return shown > 0; }, 3000)) << "the double click opened no dialog";
	program_fixture::iterate_for (300);
	EXPECT_EQ (1, shown);
	answer.disconnect ();
	EXPECT_FALSE (ec.drags ()->active ());
	ASSERT_TRUE (only_patch ());
	EXPECT_EQ (5, only_patch ()->program ());
	EXPECT_EQ (Temporal::Beats (2, 0), only_patch ()->time ());
	EXPECT_EQ (depth, session->undo_depth ());
}

/* Dragged, the flag moves with the pointer and the patch change lands
 * where it was let go, inside the region: at its start at the earliest, a
 * tick before its end at the latest; Escape puts it back. */
TEST_F (PatchFlagTest, DragMovesThePatchChangeInsideTheRegion)
{
	EditingContext& ec = *editor_test::editor ();
	auto window_x_of = [&] (Temporal::Beats b) {
		const double x = ec.time_to_pixel (region->source_beats_to_absolute_time (b)) - ec.time_to_pixel (region->position ());
		return flag ()->flag ()->parent ()->item_to_window (VelmorCanvas::Duple (x, 5)).x;
	};
	struct Case {
		Temporal::Beats to; /* where the pointer is let go, from the patch's time */
		Temporal::Beats want;
	};
	const Case cases[] = {
		{ Temporal::Beats (4, 0), Temporal::Beats (4, 0) },
		{ Temporal::Beats (-2, 0), Temporal::Beats (0, 0) },
		{ Temporal::Beats (10, 0), Temporal::Beats (8, 0) - Temporal::Beats::ticks (1) },
	};
	/* on the grid of beats: the pointer's place snaps */
	const Editing::GridType grid = ec.grid_type ();
	ec.set_grid_type (Editing::GridTypeBeat);
	ec.set_snap_mode (Editing::SnapNormal);
	for (Case const& c : cases) {
		PatchChange* f = flag ();
		ASSERT_TRUE (f);
		const double from_x = window_x_of (only_patch ()->time ()) + 3;
		const double from_y = f->flag ()->parent ()->item_to_window (VelmorCanvas::Duple (0, 5)).y;
		const double to_x = window_x_of (c.to) + 3;
		const uint32_t depth = session->undo_depth ();
		GdkEvent press = button_event (GDK_BUTTON_PRESS, 1, from_x, from_y);
		ASSERT_TRUE (f->event_handler (&press));
		DragManager* dm = ec.drags ();
		ASSERT_TRUE (dm->active ());
		GdkEvent motion = {};
		motion.motion.type = GDK_MOTION_NOTIFY;
		motion.motion.state = GDK_BUTTON1_MASK;
		for (int i = 1; i <= 4; ++i) {
			motion.motion.x = from_x + (to_x - from_x) * i / 4;
			motion.motion.y = from_y;
			dm->motion_handler (&motion, false);
		}
		GdkEvent release = button_event (GDK_BUTTON_RELEASE, 1, to_x, from_y, GDK_BUTTON1_MASK);
		dm->end_grab (&release);
		settle ();
		ASSERT_TRUE (only_patch ());
		EXPECT_EQ (c.want, only_patch ()->time ()) << c.to.str ();
		EXPECT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ ("move patch change", session->next_undo ());
	}

	ec.set_grid_type (grid);
	ec.set_snap_mode (Editing::SnapOff);

	/* Escape: back where it was, nothing changed */
	PatchChange* f = flag ();
	const double x0 = f->flag ()->position ().x;
	const Temporal::Beats t0 = only_patch ()->time ();
	const double from_x = window_x_of (t0) - 3;
	const double from_y = f->flag ()->parent ()->item_to_window (VelmorCanvas::Duple (0, 5)).y;
	GdkEvent press = button_event (GDK_BUTTON_PRESS, 1, from_x, from_y);
	ASSERT_TRUE (f->event_handler (&press));
	GdkEvent motion = {};
	motion.motion.type = GDK_MOTION_NOTIFY;
	motion.motion.state = GDK_BUTTON1_MASK;
	for (int i = 1; i <= 4; ++i) {
		motion.motion.x = from_x - 50 * i;
		motion.motion.y = from_y;
		ec.drags ()->motion_handler (&motion, false);
	}
	EXPECT_NE (x0, f->flag ()->position ().x);
	ec.drags ()->abort ();
	EXPECT_DOUBLE_EQ (x0, f->flag ()->position ().x);
	EXPECT_EQ (t0, only_patch ()->time ());
}

/* On a bus the choice would go to its instrument and is not kept: the
 * dialog says so, and without an instrument it takes no choice. */
TEST_F (PatchSelectorTest, BusWithoutInstrumentTakesNoChoice)
{
	VELMOR::RouteList busses = session->new_midi_route (nullptr, 1, "Synth Bus", false, std::shared_ptr<VELMOR::PluginInfo> (), nullptr,
	                                                    VELMOR::PresentationInfo::MidiBus, VELMOR::PresentationInfo::max_order);
	ASSERT_EQ (1u, busses.size ());
	const std::string name = busses.front ()->name ();
	ASSERT_TRUE (program_fixture::wait_for ([&name] { return midi_test::midi_row_of (name) != nullptr; }, 5000));
	MidiTimeAxisView* bus = midi_test::midi_row_of (name);
	ASSERT_FALSE (busses.front ()->the_instrument ());

	bus->select_midi_patch ();
	settle ();
	PatchChangeGridDialog* d = bus->patch_change_dialog ();
	ASSERT_TRUE (d);
	EXPECT_EQ ("Select Patch for \"" + name + "\"", d->get_title ());
	EXPECT_FALSE (d->widget ().get_sensitive ());
	bool noted = false;
	std::function<void (Gtk::Widget&)> find_note = [&] (Gtk::Widget& w) {
		if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (&w)) {
			noted |= l->get_text ().find ("Patch Selection is volatile") != std::string::npos;
		}
		if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&w)) {
			for (Gtk::Widget* child : c->get_children ()) {
				find_note (*child);
			}
		}
	};
	find_note (d->widget ());
	EXPECT_TRUE (noted);
	/* a choice made anyway sets nothing and sends nothing */
	d->widget ().select_program (3);
	EXPECT_EQ (255, d->widget ().program (0));
	d->hide ();
	session->remove_route (busses.front ());
	settle ();
}

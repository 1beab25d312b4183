/* The patch grid and a MIDI track's patch selector on a session of the
 * dummy backend: the banks and program names the grid shows for MIDNAM
 * name sets, and the dialog that "Patch Selector..." opens: what it sets on
 * the track, the bytes the track sends (heard at a port connected to its
 * output), what the track keeps in its state, the audition run, and the
 * title that follows the track's name. */

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

#include <gtest/gtest.h>

#include "midipp/midnam_patch.h"

#include "velmor/backend/audioengine.h"
#include "velmor/backend/port.h"
#include "velmor/control/automation_control.h"
#include "velmor/control/automation_types.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/midi_track_control.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "editing/midi/midi_time_axis_view.h"
#include "midi/patch_bank_list.h"
#include "midi/patch_change_grid_dialog.h"
#include "midi/patch_change_widget.h"

#include "../../common/program_fixture.h"
#include "../editor_test_util.h"
#include "../midi_test_util.h"

using namespace MIDI::Name;

namespace {

std::string tmpdir;
VELMOR_UI* app = nullptr;
VELMOR::Session* session = nullptr;

void
settle ()
{
	program_fixture::iterate_for (60);
}

Gtk::MenuItem*
item_of (Gtk::Menu& menu, std::string const& label)
{
	for (Gtk::MenuItem& i : menu.items ()) {
		if (i.get_label () == label) {
			return &i;
		}
	}
	return nullptr;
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

class PatchSelectorTest : public midi_test::KeysTrackTest
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (midi_test::start_with_keys_track ("praxel-patchsel", "praxel-patchsel-test", tmpdir, app, session, track));
	}
	static void TearDownTestSuite ()
	{
		track.reset ();
		program_fixture::stop_and_remove_home (tmpdir);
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
		Gtk::MenuItem* ps = item_of (*menu, "Patch Selector...");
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

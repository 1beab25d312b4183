/*
 * Checks which MIDI names an InstrumentInfo hands out for patches, notes and controllers as the
 * external model, the mode and the internal plug-in change. One generated MIDNAM document serves
 * two routes: the fixture writes it to disk and loads it into the MidiPatchManager singleton as an
 * external model, and a stub plug-in returns it from midnam() as its own names. The tests then
 * query InstrumentInfo by bank, program and channel, and count its Changed signal. As the manager
 * is shared by the whole process, the fixture clears it after each test.
 */
#include <fstream>

#include "fixture.h"

#include "midipp/midi_patch_manager.h"
#include "midipp/midnam_patch.h"

#include "velmor/mixer/instrument_info.h"
#include "velmor/plugins/plugin.h"
#include "velmor/plugins/plugin_info.h"

using namespace VELMOR;

namespace {

/* an instrument's MIDI names, in a document of its own */
std::string
synth_names (std::string const& model)
{
	// The model is spliced in unescaped, so it must be valid as XML text. Channels in the document
	// count from 1, those in the queries from 0. Bank "A" is selected by controller 0 = 0 and
	// controller 32 = 1, which makes it bank 0 * 128 + 1 = 1 in the queries. "Multi" stands first
	// because an unknown mode falls back to the first one.
	return std::string (R"(<?xml version="1.0" encoding="UTF-8"?>
<MIDINameDocument>
  <MasterDeviceNames>
    <Manufacturer>Testers</Manufacturer>
    <Model>)") + model + R"(</Model>
    <CustomDeviceMode Name="Multi">
      <ChannelNameSetAssignments>
        <ChannelNameSetAssign Channel="1" NameSet="Synth"/>
        <ChannelNameSetAssign Channel="2" NameSet="Synth"/>
        <ChannelNameSetAssign Channel="10" NameSet="Drums"/>
      </ChannelNameSetAssignments>
    </CustomDeviceMode>
    <CustomDeviceMode Name="Mono">
      <ChannelNameSetAssignments>
        <ChannelNameSetAssign Channel="1" NameSet="Drums"/>
      </ChannelNameSetAssignments>
    </CustomDeviceMode>
    <ChannelNameSet Name="Synth">
      <AvailableForChannels><AvailableChannel Channel="1" Available="true"/><AvailableChannel Channel="2" Available="true"/></AvailableForChannels>
      <UsesControlNameList Name="Knobs"/>
      <PatchBank Name="A"><MIDICommands><ControlChange Control="0" Value="0"/><ControlChange Control="32" Value="1"/></MIDICommands>
        <PatchNameList><Patch Number="A01" Name="Glass Pad" ProgramChange="0"/><Patch Number="A02" Name="Saw Lead" ProgramChange="1"/></PatchNameList>
      </PatchBank>
    </ChannelNameSet>
    <ChannelNameSet Name="Drums">
      <AvailableForChannels><AvailableChannel Channel="1" Available="true"/><AvailableChannel Channel="10" Available="true"/></AvailableForChannels>
      <UsesNoteNameList Name="Kit"/>
      <UsesControlNameList Name="Pads"/>
      <PatchBank Name="Kits"><PatchNameList><Patch Number="1" Name="Tight Kit" ProgramChange="0"/></PatchNameList></PatchBank>
    </ChannelNameSet>
    <NoteNameList Name="Kit"><Note Number="36" Name="Kick"/><Note Number="38" Name="Snare"/></NoteNameList>
    <ControlNameList Name="Knobs">
      <Control Type="7bit" Number="74" Name="Cutoff"/>
      <Control Type="7bit" Number="80" Name="Wave"><Values><ValueNameList><Value Number="0" Name="Sine"/><Value Number="64" Name="Saw"/></ValueNameList></Values></Control>
    </ControlNameList>
    <ControlNameList Name="Pads"><Control Type="7bit" Number="16" Name="Tune"/></ControlNameList>
  </MasterDeviceNames>
</MIDINameDocument>
)";
}

/* an instrument plug-in that names its patches itself (or not) */
class NamedInstrument : public Plugin
{
public:
	// The plug-in info is a null pointer; the overrides below supply the identity and the stream
	// counts themselves.
	NamedInstrument (Session& s, std::string const& doc) : Plugin (s, std::shared_ptr<PluginInfo const> ()), _doc (doc) {}
	std::string unique_id () const override { return "named-instrument"; }
	std::string name () const override { return "Named Instrument"; }
	std::string maker () const override { return "Testers"; }
	PluginType type () const override { return LV2; }
	std::shared_ptr<Plugin> clone () const override { return std::shared_ptr<Plugin> (); }
	uint32_t parameter_count () const override { return 0; }
	bool parameter_is_control (uint32_t) const override { return false; }
	bool parameter_is_audio (uint32_t) const override { return false; }
	bool parameter_is_input (uint32_t) const override { return false; }
	std::string parameter_name (uint32_t) const override { return ""; }
	int get_parameter_descriptor (uint32_t, ParameterDescriptor&) const override { return -1; }
	ChanCount input_streams () const override { return ChanCount (DataType::MIDI, 1); }
	ChanCount output_streams () const override { return ChanCount (DataType::AUDIO, 2); }
	uint32_t pin_port (DataType, bool, uint32_t) const override { return 0; }
	void activate () override {}
	void deactivate () override {}
	bool run_pins (PluginCycle const&, float* const*, float* const*, MidiBuffer* const*, MidiBuffer* const*, pframes_t) override { return true; }
	std::string state_node_name () const override { return "named"; }
	// An empty _doc means the plug-in has no names: the result is false and both output strings
	// stay untouched. The model returned is fixed, so _doc has to be built with synth_names
	// ("Inner Synth") for the two to agree.
	bool midnam (std::string& model, std::string& document) const override
	{
		if (_doc.empty ()) return false;
		model = "Inner Synth";
		document = _doc;
		return true;
	}

	// Public so that a test can change or empty the document after the plug-in has been handed to
	// an InstrumentInfo.
	std::string _doc;
};

} // namespace

// Gives each test a session and the "Acme X1" document, already loaded in the manager.
class InstrumentInfoTest : public EngineTest
{
protected:
	void SetUp () override
	{
		EngineTest::SetUp ();
		new_session ("instrument");
		_file = _dir + "/acme.midnam";
		// The stream is a temporary, destroyed at the end of this statement; that flushes and
		// closes the file before the manager reads it on the next line.
		std::ofstream (_file) << synth_names ("Acme X1");
		ASSERT_TRUE (MIDI::Name::MidiPatchManager::instance ().load_midnam_file (_file));
	}
	void TearDown () override
	{
		// Without this, models loaded or registered by one test would still be found by the next
		// one in the same process.
		MIDI::Name::MidiPatchManager::instance ().clear ();
		EngineTest::TearDown ();
	}
	std::string _file;
};

/* Without a choice the built-in General MIDI names; an external instrument's model
 * and mode from its document (an unknown mode: its first; an unknown model: General
 * MIDI); an instrument plug-in's own names where the user chose no model. */
TEST_F (InstrumentInfoTest, NamesComeFromTheModelInEffect)
{
	InstrumentInfo ii;
	int changes = 0;
	ZELT::ScopedConnection c;
	ii.Changed.connect_same_thread (c, [&] () { ++changes; });
	EXPECT_EQ (ii.model (), "Generic");
	EXPECT_EQ (ii.mode (), "General MIDI");
	EXPECT_EQ (ii.get_patch_name (0, 40, 0), "41 Violin");
	EXPECT_EQ (ii.get_patch_name_without (0, 40, 0), "Violin");
	// Channel 9 is MIDI channel 10, the General MIDI percussion channel; the same note on channel
	// 0 has no name and gives an empty string.
	EXPECT_EQ (ii.get_note_name (0, 0, 9, 38), "Acoustic Snare");
	EXPECT_EQ (ii.get_note_name (0, 0, 0, 38), "");
	EXPECT_FALSE (ii.have_custom_plugin_info ());

	// The first pair is what is asked for, the second what must be in effect once fallbacks are
	// applied.
	struct Case {
		const char* model;
		const char* mode;
		const char* model_in_effect;
		const char* mode_in_effect;
		std::string patch_1_2; /* bank 1, program 1, channel 0 (channels count from 0) */
		std::string kick;      /* note 36 on channel 0 */
	};
	const Case cases[] = {
		{ "Acme X1", "Multi", "Acme X1", "Multi", "A02 Saw Lead", "" },
		{ "Acme X1", "Mono", "Acme X1", "Mono", "Program 2", "Kick" },
		{ "Acme X1", "No Such Mode", "Acme X1", "Multi", "A02 Saw Lead", "" },
		{ "No Such Model", "Multi", "Generic", "General MIDI", "Program 2", "" },
	};
	for (auto const& k : cases) {
		SCOPED_TRACE (std::string (k.model) + " / " + k.mode);
		ii.set_external_instrument (k.model, k.mode);
		EXPECT_EQ (ii.model (), k.model_in_effect);
		EXPECT_EQ (ii.mode (), k.mode_in_effect);
		// In "Multi" channel 0 uses the "Synth" set, where bank 1, program 1 is "A02 Saw Lead". In
		// "Mono" it uses "Drums", which names only program 0, so program 1 becomes "Program 2",
		// counted from 1.
		EXPECT_EQ (ii.get_patch_name (1, 1, 0), k.patch_1_2);
		// Only "Drums" refers to a note list, so note 36 has a name on channel 0 in "Mono" but not
		// in "Multi".
		EXPECT_EQ (ii.get_note_name (0, 0, 0, 36), k.kick);
	}
	// One signal for each of the four choices, the unknown mode and the unknown model included.
	EXPECT_EQ (changes, 4);
	/* a patch a mode's name set does not have */
	ii.set_external_instrument ("Acme X1", "Multi");
	// Bank 1 exists but holds only programs 0 and 1, so program 9 gets the numbered fallback, 9 +
	// 1 = 10.
	EXPECT_EQ (ii.get_patch_name (1, 9, 0), "Program 10");

	/* the plug-in's own names, while no external model is chosen */
	ii.set_external_instrument ("Acme X1", "Multi");
	std::shared_ptr<NamedInstrument> synth (new NamedInstrument (*_session, synth_names ("Inner Synth")));
	ii.set_internal_instrument (synth);
	EXPECT_EQ (ii.model (), "Acme X1") << "a chosen external model comes first";
	// Empty strings withdraw the external choice, which lets the plug-in's names through without
	// setting the plug-in again.
	ii.set_external_instrument ("", "");
	EXPECT_TRUE (ii.have_custom_plugin_info ());
	EXPECT_EQ (ii.model (), "Inner Synth");
	EXPECT_EQ (ii.get_patch_name_without (1, 0, 0), "Glass Pad");
	EXPECT_TRUE (MIDI::Name::MidiPatchManager::instance ().is_custom_model ("Inner Synth"));
	/* a plug-in without names of its own leaves General MIDI */
	ii.set_internal_instrument (std::shared_ptr<Plugin> (new NamedInstrument (*_session, "")));
	EXPECT_FALSE (ii.have_custom_plugin_info ());
	EXPECT_EQ (ii.model (), "Generic");
	// Replacing the plug-in also has to take the previous one's document out of the shared
	// manager.
	EXPECT_FALSE (MIDI::Name::MidiPatchManager::instance ().master_device_by_model ("Inner Synth"));
}

/* The plug-in's names asked for again: what it now says replaces what it
 * said (and is told), asking again with nothing new tells nothing, and
 * a plug-in that dropped its names leaves none behind. */
TEST_F (InstrumentInfoTest, PluginNamesReadAgainReplaceTheOldOnes)
{
	InstrumentInfo ii;
	std::shared_ptr<NamedInstrument> synth (new NamedInstrument (*_session, synth_names ("Inner Synth")));
	ii.set_internal_instrument (synth);
	ASSERT_EQ (ii.get_patch_name_without (1, 0, 0), "Glass Pad");
	int changes = 0;
	ZELT::ScopedConnection c;
	// Connected only after the plug-in is set, so that the first reading of its names is not
	// counted.
	ii.Changed.connect_same_thread (c, [&] () { ++changes; });

	std::string doc = synth_names ("Inner Synth");
	// 9 is the length of "Glass Pad". If that text ever left the document, find() would return
	// npos and replace() would throw std::out_of_range.
	doc.replace (doc.find ("Glass Pad"), 9, "Warm Keys");
	synth->_doc = doc;
	// InstrumentInfo still answers from the document it read earlier; changing _doc alone has no
	// effect.
	EXPECT_EQ (ii.get_patch_name_without (1, 0, 0), "Glass Pad") << "not before it is asked";
	EXPECT_TRUE (ii.reread_plugin_names ());
	EXPECT_EQ (ii.get_patch_name_without (1, 0, 0), "Warm Keys");
	EXPECT_GE (changes, 1);
	const int told = changes;
	// The result says whether the plug-in has names, not whether they changed: it is true here
	// although no signal follows.
	EXPECT_TRUE (ii.reread_plugin_names ());
	EXPECT_EQ (changes, told);

	synth->_doc.clear ();
	EXPECT_FALSE (ii.reread_plugin_names ());
	// Losing the names counts as a change too, so listeners are told even though the call returns
	// false.
	EXPECT_GT (changes, told);
	EXPECT_EQ (ii.model (), "Generic");
	EXPECT_FALSE (MIDI::Name::MidiPatchManager::instance ().master_device_by_model ("Inner Synth"));
}

/* Controller names, their value names, and the channels that share a list. */
TEST_F (InstrumentInfoTest, ControllerNamesAndValues)
{
	InstrumentInfo ii;
	EXPECT_GT (ii.master_controller_count (), 10u); /* General MIDI names its controllers */
	EXPECT_EQ (ii.get_controller_name (0, 7), "Volume");
	ii.set_external_instrument ("Acme X1", "Multi");
	// The count covers all channels of the mode: 74 and 80 from "Knobs" plus 16 from "Pads".
	EXPECT_EQ (ii.master_controller_count (), 3u);
	ASSERT_TRUE (ii.control_name_list (0));
	EXPECT_EQ (ii.control_name_list (0)->name (), "Knobs");
	EXPECT_EQ (ii.control_name_list (9)->name (), "Pads");
	// "Multi" assigns name sets to channels 1, 2 and 10 only, so channel 5 (6 in the document)
	// yields a null list.
	EXPECT_FALSE (ii.control_name_list (5));
	EXPECT_EQ (ii.get_controller_name (1, 74), "Cutoff");
	// An unnamed controller keeps its number as it is, unlike programs, which are shown one
	// higher.
	EXPECT_EQ (ii.get_controller_name (1, 75), "Controller 75");
	std::shared_ptr<MIDI::Name::ValueNameList const> v = ii.value_name_list_by_control (0, 80);
	ASSERT_TRUE (v);
	EXPECT_EQ (v->value_name (64), "Saw");
	// Controller 74 has a name but no value list in the document, which gives null rather than an
	// empty list.
	EXPECT_FALSE (ii.value_name_list_by_control (0, 74));
	// Bit n stands for channel n counted from 0: document channels 1 and 2 set bits 0 and 1,
	// giving 0x3, and channel 10 sets bit 9.
	EXPECT_EQ (ii.channels_for_control_list ("Knobs"), 0x3);
	EXPECT_EQ (ii.channels_for_control_list ("Pads"), 1 << 9);
	ASSERT_TRUE (ii.get_patches (0));
	EXPECT_EQ (ii.get_patches (0)->name (), "Synth");
}

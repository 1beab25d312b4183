/*
 * Tests the reading of MIDI name documents, the lookups on them, and the patch manager that
 * gathers documents from folders and from instruments. One embedded document supplies nearly all
 * the data: the first test reads it from memory, while the manager test writes it to a temporary
 * folder and also registers an edited copy. Expected numbers follow from its bank select values,
 * so a change to the document has to be matched in the assertions. The manager is a single shared
 * instance, which its test clears at the start and at the end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "midipp/midi_patch_manager.h"
#include "midipp/midnam_patch.h"
#include "zelt/xml.h"

using namespace MIDI::Name;

namespace {

// Each part exercises a separate rule. "User A" has both bank select halves, "Mixed" has none but
// a patch with its own, and "Shared" uses a list that comes later in the text. Note 300 and 7-bit
// controller 999 are out of range on purpose, and "Single" leaves channel 10 without an
// assignment.
const char* const synth_doc = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE MIDINameDocument PUBLIC "-//MIDI Manufacturers Association//DTD MIDINameDocument 1.0//EN" "http://www.midi.org/dtds/MIDINameDocument10.dtd">
<MIDINameDocument>
  <Author>Test</Author>
  <MasterDeviceNames>
    <Manufacturer>Acme</Manufacturer>
    <Model>Acme X1</Model>
    <Model>Acme X1 Rack</Model>
    <CustomDeviceMode Name="Multi">
      <ChannelNameSetAssignments>
        <ChannelNameSetAssign Channel="1" NameSet="Synth"/>
        <ChannelNameSetAssign Channel="10" NameSet="Drums"/>
      </ChannelNameSetAssignments>
    </CustomDeviceMode>
    <CustomDeviceMode Name="Single">
      <ChannelNameSetAssignments>
        <ChannelNameSetAssign Channel="1" NameSet="Synth"/>
      </ChannelNameSetAssignments>
    </CustomDeviceMode>
    <ChannelNameSet Name="Synth">
      <AvailableForChannels>
        <AvailableChannel Channel="1" Available="true"/>
        <AvailableChannel Channel="10" Available="false"/>
      </AvailableForChannels>
      <UsesControlNameList Name="Ctl"/>
      <PatchBank Name="User A">
        <MIDICommands>
          <ControlChange Control="0" Value="1"/>
          <ControlChange Control="32" Value="2"/>
        </MIDICommands>
        <PatchNameList>
          <Patch Number="001" Name="Warm Pad" ProgramChange="0"/>
          <Patch Number="010" Name="Bass &amp; Co" ProgramChange="9"/>
        </PatchNameList>
      </PatchBank>
      <PatchBank Name="Mixed">
        <PatchNameList>
          <Patch Number="1" Name="Own Bank">
            <PatchMIDICommands>
              <ControlChange Control="0" Value="5"/>
              <ProgramChange Number="3"/>
            </PatchMIDICommands>
          </Patch>
        </PatchNameList>
      </PatchBank>
      <PatchBank Name="Shared">
        <MIDICommands><ControlChange Control="0" Value="2"/></MIDICommands>
        <UsesPatchNameList Name="Common"/>
      </PatchBank>
    </ChannelNameSet>
    <ChannelNameSet Name="Drums">
      <AvailableForChannels>
        <AvailableChannel Channel="10" Available="true"/>
      </AvailableForChannels>
      <UsesNoteNameList Name="Kit"/>
      <PatchBank Name="Kits"><PatchNameList><Patch Number="1" Name="Room" ProgramChange="0"/></PatchNameList></PatchBank>
    </ChannelNameSet>
    <PatchNameList Name="Common">
      <Patch Number="1" Name="Shared One" ProgramChange="0"/>
    </PatchNameList>
    <NoteNameList Name="Kit">
      <NoteGroup Name="Drums"><Note Number="36" Name="Kick"/></NoteGroup>
      <Note Number="38" Name="Snare"/>
      <Note Number="300" Name="Out of range"/>
    </NoteNameList>
    <ControlNameList Name="Ctl">
      <Control Type="7bit" Number="74" Name="Brightness">
        <Values><ValueNameList Name="v"><Value Number="0" Name="Dark"/><Value Number="64" Name="Bright"/></ValueNameList></Values>
      </Control>
      <Control Type="NRPN" Number="1000" Name="Deep"/>
      <Control Type="7bit" Number="999" Name="Broken"/>
    </ControlNameList>
  </MasterDeviceNames>
</MIDINameDocument>
)";

// A folder for one test, removed with its files when the object goes out of scope. It deletes only
// what was made through write(), so a file put there by other means would keep the folder from
// being removed.
class TempDir
{
public:
	TempDir()
	{
		char tmpl[] = "/tmp/midipp-midnam-XXXXXX";
		// mkdtemp replaces the X characters in the array itself, which is why the template is a
		// writable local and can be read back as the path.
		_dir = mkdtemp(tmpl) ? tmpl : "";
	}
	~TempDir()
	{
		// rmdir removes only empty folders, so the files have to go first.
		for (const auto& f : _files) {
			std::remove(f.c_str());
		}
		rmdir(_dir.c_str());
	}
	std::string write(const std::string& name, const std::string& text)
	{
		const std::string p = _dir + "/" + name;
		// The unnamed stream is destroyed at the end of this statement, so the text is flushed and
		// the file closed before the path is returned.
		std::ofstream(p) << text;
		_files.push_back(p);
		return p;
	}
	const std::string& dir() const { return _dir; }

private:
	std::string _dir;
	std::vector<std::string> _files;
};

} // namespace

TEST(Midnam, ReadsBanksPatchesModesAndLists)
{
	MIDINameDocument doc;
	ASSERT_TRUE(doc.read_buffer(synth_doc, "synth")) << doc.error();
	EXPECT_EQ(doc.author(), "Test");
	EXPECT_EQ(doc.all_models(), (MasterDeviceNames::Models{"Acme X1", "Acme X1 Rack"}));
	// The second model name is used here to show that it leads to the device as well as the first
	// does.
	auto mdn = doc.master_device_names("Acme X1 Rack");
	ASSERT_TRUE(mdn);
	EXPECT_EQ(mdn->manufacturer(), "Acme");
	EXPECT_EQ(mdn->custom_device_mode_names(), (std::list<std::string>{"Multi", "Single"}));

	// Channels are counted from 0 in the code, so 0 is the document's channel 1 and 9 is its
	// channel 10.
	auto cns = mdn->channel_name_set_by_channel("Multi", 0);
	ASSERT_TRUE(cns);
	EXPECT_EQ(cns->name(), "Synth");
	EXPECT_TRUE(cns->available_for_channel(0));
	EXPECT_FALSE(cns->available_for_channel(9));
	ASSERT_EQ(cns->patch_banks().size(), 3u);
	auto bank = cns->patch_banks().front();
	EXPECT_EQ(bank->name(), "User A");
	// Controller 0 carries 1 and controller 32 carries 2, so the bank is 130, and its patches
	// inherit that number.
	EXPECT_EQ(bank->number(), 1 * 128 + 2);
	ASSERT_EQ(bank->patch_name_list().size(), 2u);
	auto bass = bank->patch_name_list().back();
	EXPECT_EQ(bass->name(), "Bass & Co");
	EXPECT_EQ(bass->program_number(), 9);
	EXPECT_EQ(bass->bank_number(), 130);
	// The Number attribute is a label kept as text with its leading zero; it is separate from the
	// program number 9.
	EXPECT_EQ(bass->number(), "010");
	// a bank without bank select: number "none", the patch carries its own bank
	auto mixed = *std::next(cns->patch_banks().begin());
	EXPECT_EQ(mixed->number(), PatchBank::no_number);
	// The patch has no ProgramChange attribute, so program 3 comes from its own commands, as does
	// bank 5 << 7 = 640.
	EXPECT_EQ(mixed->patch_name_list().front()->patch_primary_key(), PatchPrimaryKey(3, 5 * 128));
	// a shared patch list, given the bank's number
	auto shared = cns->patch_banks().back();
	ASSERT_EQ(shared->patch_name_list().size(), 1u);
	EXPECT_EQ(shared->patch_name_list().front()->name(), "Shared One");
	// The shared patch gives no bank of its own and takes that of the bank using it: 2 << 7 = 256.
	EXPECT_EQ(shared->patch_name_list().front()->bank_number(), 256);

	EXPECT_EQ(cns->find_patch(PatchPrimaryKey(9, 130))->name(), "Bass & Co");
	EXPECT_FALSE(cns->find_patch(PatchPrimaryKey(9, 131)));
	// The keys in order, as bank and program, are 130/0, 130/9, 256/0 and 640/3. Going on from the
	// first gives 130/9, and going back from it passes the start.
	EXPECT_EQ(cns->next_patch(PatchPrimaryKey(0, 130))->name(), "Bass & Co");
	EXPECT_EQ(cns->previous_patch(PatchPrimaryKey(0, 130))->name(), "Own Bank"); // wraps to the highest key (bank 640)
	// drums on channel 10 with note names
	auto drums = mdn->channel_name_set_by_channel("Multi", 9);
	ASSERT_TRUE(drums);
	EXPECT_EQ(drums->name(), "Drums");
	// The patch "Room" names no note list, so the name comes from the list of the channel name
	// set. Note 36 sits inside a NoteGroup and 38 directly in the list.
	EXPECT_EQ(mdn->note_name("Multi", 9, PatchPrimaryKey(0, 0), 36), "Kick");
	EXPECT_EQ(mdn->note_name("Multi", 9, PatchPrimaryKey(0, 0), 38), "Snare");
	EXPECT_EQ(mdn->note_name("Multi", 9, PatchPrimaryKey(0, 0), 40), "");
	// an unknown mode falls back to the first
	ASSERT_TRUE(mdn->channel_name_set_by_channel("No Such Mode", 0));
	EXPECT_EQ(mdn->channel_name_set_by_channel("No Such Mode", 0)->name(), "Synth");
	// "Single" assigns no set to channel 10, so the set available there serves;
	// channel 2 has none at all
	ASSERT_TRUE(mdn->channel_name_set_by_channel("Single", 9));
	EXPECT_EQ(mdn->channel_name_set_by_channel("Single", 9)->name(), "Drums");
	// "Synth" lists only channel 1 as available and "Drums" only channel 10, so the search over
	// all sets finds nothing for index 1.
	EXPECT_FALSE(mdn->channel_name_set_by_channel("Single", 1));
	// 16 is one past the last channel index.
	EXPECT_FALSE(mdn->channel_name_set_by_channel("Multi", 16));

	auto ctl = mdn->control_name_list("Ctl");
	ASSERT_TRUE(ctl);
	EXPECT_EQ(ctl->controls().size(), 2u); // the 7-bit controller 999 is dropped
	EXPECT_EQ(ctl->control(74)->name(), "Brightness");
	// There is no entry for 70; the nearest one at or below it is 64.
	EXPECT_EQ(ctl->control(74)->value_name_list()->value_name(70), "Bright");
	EXPECT_EQ(ctl->control(1000)->type(), "NRPN");
	EXPECT_FALSE(ctl->control(1));
	EXPECT_EQ(cns->control_list_name(), "Ctl");
}

TEST(Midnam, BadDocumentsAreRefusedCleanly)
{
	// The cases fail at different stages: some as XML, "<Something/>" on the name of its root, and
	// the fourth because it has no device.
	const char* bad[] = {
		"",
		"<notxml",
		"<Something/>",
		"<MIDINameDocument><Author>x</Author></MIDINameDocument>", // no device
		"<!DOCTYPE MIDINameDocument [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><MIDINameDocument>&e;</MIDINameDocument>",
	};
	for (const char* text : bad) {
		// A new object for each text, so that neither the error nor the state of one case can
		// carry over to the next.
		MIDINameDocument doc;
		EXPECT_FALSE(doc.read_buffer(text, "bad")) << text;
		EXPECT_FALSE(doc.ok());
		EXPECT_FALSE(doc.error().empty());
	}
	// a valid document read over a failed one is unaffected by the failure
	MIDINameDocument doc;
	ASSERT_TRUE(doc.read_buffer(synth_doc));
	EXPECT_FALSE(doc.read_buffer("<Something/>"));
	// The refused text does not replace the document read before it, so ok() still speaks for the
	// earlier one.
	EXPECT_TRUE(doc.ok());
	EXPECT_TRUE(doc.master_device_names("Acme X1"));
}

TEST(Midnam, PatchKeysAreLimited)
{
	// Values that are too large are limited to the highest program and the highest 14-bit bank
	// instead of wrapping around.
	PatchPrimaryKey k(300, 70000);
	EXPECT_EQ(k.program(), 127);
	EXPECT_EQ(k.bank(), 16383);
	// The bank weighs more than the program in the order: program 1 of bank 0 comes before program
	// 0 of bank 1. Stepping through patches relies on this.
	EXPECT_TRUE(PatchPrimaryKey(1, 0) < PatchPrimaryKey(0, 1));
	EXPECT_EQ(PatchPrimaryKey(5, 2), PatchPrimaryKey(5, 2));
}

TEST(MidiPatchManager, GenericFilesAndCustomModels)
{
	MidiPatchManager& m = MidiPatchManager::instance();
	// The instance outlives each test, so documents left by another one would upset the model
	// lists compared below.
	m.clear();

	// the built-in Generic model: General MIDI
	auto g = m.master_device_by_model("Generic");
	ASSERT_TRUE(g);
	auto gm = m.find_channel_name_set("Generic", "", 0);
	ASSERT_TRUE(gm);
	EXPECT_EQ(gm->find_patch(PatchPrimaryKey(0, 0))->name(), "Acoustic Grand Piano");
	EXPECT_EQ(gm->find_patch(PatchPrimaryKey(127, 0))->name(), "Gunshot");
	// The built-in bank has no bank select, yet its patches are found under bank 0, the default
	// for patches without a bank.
	EXPECT_EQ(gm->patch_banks().front()->number(), PatchBank::no_number);
	EXPECT_EQ(m.find_channel_name_set("Generic", "", 9)->name(), "General MIDI Drums");
	EXPECT_EQ(g->note_name("", 9, PatchPrimaryKey(), 36), "Bass Drum 1");
	EXPECT_FALSE(m.is_custom_model("Generic"));

	int changes = 0, used = 0;
	// Holds the connections made below. The callbacks refer to the local counters, which are
	// declared before it and so outlive it.
	ZELT::ScopedConnectionList cl;
	m.PatchesChanged.connect_same_thread(cl, [&]() { ++changes; });
	m.maybe_use(cl, nullptr, [&]() { ++used; }, nullptr);
	EXPECT_EQ(used, 1); // at once: the documents are there

	TempDir dir;
	dir.write("acme.midnam", synth_doc);
	// The root element is never closed, so this file fails to parse. It must not keep its
	// neighbour from loading, and the count of 1 below leaves it out.
	dir.write("broken.midnam", "<MIDINameDocument>");
	dir.write("notes.txt", synth_doc); // not a .midnam file
	EXPECT_EQ(m.add_search_path(dir.dir()), 1);
	// One signal for the whole folder, not one for each file.
	EXPECT_EQ(changes, 1);
	// The callback given to maybe_use() runs again when the documents change, on top of its first
	// call.
	EXPECT_EQ(used, 2);
	EXPECT_EQ(m.all_models(), (MasterDeviceNames::Models{"Acme X1", "Acme X1 Rack", "Generic"}));
	auto makers = m.devices_by_manufacturer();
	EXPECT_EQ(makers.size(), 2u);
	// Counts models rather than documents: the single Acme file names two.
	EXPECT_EQ(makers["Acme"].size(), 2u);
	EXPECT_EQ(m.custom_device_mode_names_by_model("Acme X1"), (std::list<std::string>{"Multi", "Single"}));
	EXPECT_EQ(m.find_patch("Acme X1", "Multi", 0, PatchPrimaryKey(0, 130))->name(), "Warm Pad");
	EXPECT_FALSE(m.is_custom_model("Acme X1"));
	EXPECT_TRUE(m.custom_device_mode_names_by_model("Nobody").empty());

	// an instrument's own names
	std::string plugin_doc = synth_doc;
	// 12 is the length of "Acme X1 Rack". Only the second model is renamed, so the copy still
	// names "Acme X1" and adds "Plug Synth" as a model found nowhere else.
	plugin_doc.replace(plugin_doc.find("Acme X1 Rack"), 12, "Plug Synth");
	EXPECT_TRUE(m.add_custom_midnam("plugin-1", plugin_doc));
	EXPECT_TRUE(m.is_custom_model("Plug Synth"));
	// A document that is refused is reported through the result.
	EXPECT_FALSE(m.add_custom_midnam("plugin-2", "<junk/>"));
	EXPECT_TRUE(m.remove_custom_midnam("plugin-1"));
	EXPECT_FALSE(m.is_custom_model("Plug Synth"));
	// Removing the document takes its model away as well as the custom mark.
	EXPECT_FALSE(m.master_device_by_model("Plug Synth"));
	// The second removal finds nothing under that id and says so.
	EXPECT_FALSE(m.remove_custom_midnam("plugin-1"));

	m.clear();
	// Clearing drops the documents loaded from the folder, while the built-in model remains.
	EXPECT_EQ(m.all_models(), (MasterDeviceNames::Models{"Generic"}));
}

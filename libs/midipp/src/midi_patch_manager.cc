/*
 * Builds the built-in General MIDI document as text and keeps it with the documents read from
 * files or handed in by instruments. Documents come in through add_document(), which stores them
 * by key and points their model names at that key. Lookups go the other way, from model name to
 * key to document, and then on to the device inside it. The two maps and the set of custom keys
 * share one lock and must change together. PatchesChanged is emitted only after that lock is
 * released, so a slot may call the manager again.
 */
#include "midipp/midi_patch_manager.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <sstream>

#include "zelt/transmitter.h"
#include "zelt/xml.h"

namespace MIDI {
namespace Name {

namespace {

// The index is the zero-based program number sent on the wire, so the order of the entries is part
// of the data. The loop in generic_midnam_text() relies on exactly 128 of them.
const char* const gm_programs[128] = {
	"Acoustic Grand Piano", "Bright Acoustic Piano", "Electric Grand Piano", "Honky-tonk Piano",
	"Electric Piano 1", "Electric Piano 2", "Harpsichord", "Clavinet",
	"Celesta", "Glockenspiel", "Music Box", "Vibraphone",
	"Marimba", "Xylophone", "Tubular Bells", "Dulcimer",
	"Drawbar Organ", "Percussive Organ", "Rock Organ", "Church Organ",
	"Reed Organ", "Accordion", "Harmonica", "Tango Accordion",
	"Acoustic Guitar (nylon)", "Acoustic Guitar (steel)", "Electric Guitar (jazz)", "Electric Guitar (clean)",
	"Electric Guitar (muted)", "Overdriven Guitar", "Distortion Guitar", "Guitar Harmonics",
	"Acoustic Bass", "Electric Bass (finger)", "Electric Bass (pick)", "Fretless Bass",
	"Slap Bass 1", "Slap Bass 2", "Synth Bass 1", "Synth Bass 2",
	"Violin", "Viola", "Cello", "Contrabass",
	"Tremolo Strings", "Pizzicato Strings", "Orchestral Harp", "Timpani",
	"String Ensemble 1", "String Ensemble 2", "Synth Strings 1", "Synth Strings 2",
	"Choir Aahs", "Voice Oohs", "Synth Voice", "Orchestra Hit",
	"Trumpet", "Trombone", "Tuba", "Muted Trumpet",
	"French Horn", "Brass Section", "Synth Brass 1", "Synth Brass 2",
	"Soprano Sax", "Alto Sax", "Tenor Sax", "Baritone Sax",
	"Oboe", "English Horn", "Bassoon", "Clarinet",
	"Piccolo", "Flute", "Recorder", "Pan Flute",
	"Blown Bottle", "Shakuhachi", "Whistle", "Ocarina",
	"Lead 1 (square)", "Lead 2 (sawtooth)", "Lead 3 (calliope)", "Lead 4 (chiff)",
	"Lead 5 (charang)", "Lead 6 (voice)", "Lead 7 (fifths)", "Lead 8 (bass + lead)",
	"Pad 1 (new age)", "Pad 2 (warm)", "Pad 3 (polysynth)", "Pad 4 (choir)",
	"Pad 5 (bowed)", "Pad 6 (metallic)", "Pad 7 (halo)", "Pad 8 (sweep)",
	"FX 1 (rain)", "FX 2 (soundtrack)", "FX 3 (crystal)", "FX 4 (atmosphere)",
	"FX 5 (brightness)", "FX 6 (goblins)", "FX 7 (echoes)", "FX 8 (sci-fi)",
	"Sitar", "Banjo", "Shamisen", "Koto",
	"Kalimba", "Bagpipe", "Fiddle", "Shanai",
	"Tinkle Bell", "Agogo", "Steel Drums", "Woodblock",
	"Taiko Drum", "Melodic Tom", "Synth Drum", "Reverse Cymbal",
	"Guitar Fret Noise", "Breath Noise", "Seashore", "Bird Tweet",
	"Telephone Ring", "Helicopter", "Applause", "Gunshot"};

// Entry n names note 35 + n. The length 47 is repeated in the loop that writes the notes, so both
// must change together.
const char* const gm_drums[47] = {
	"Acoustic Bass Drum", "Bass Drum 1", "Side Stick", "Acoustic Snare", "Hand Clap", "Electric Snare",
	"Low Floor Tom", "Closed Hi-Hat", "High Floor Tom", "Pedal Hi-Hat", "Low Tom", "Open Hi-Hat",
	"Low-Mid Tom", "Hi-Mid Tom", "Crash Cymbal 1", "High Tom", "Ride Cymbal 1", "Chinese Cymbal",
	"Ride Bell", "Tambourine", "Splash Cymbal", "Cowbell", "Crash Cymbal 2", "Vibraslap",
	"Ride Cymbal 2", "Hi Bongo", "Low Bongo", "Mute Hi Conga", "Open Hi Conga", "Low Conga",
	"High Timbale", "Low Timbale", "High Agogo", "Low Agogo", "Cabasa", "Maracas",
	"Short Whistle", "Long Whistle", "Short Guiro", "Long Guiro", "Claves", "Hi Wood Block",
	"Low Wood Block", "Mute Cuica", "Open Cuica", "Mute Triangle", "Open Triangle"}; /* notes 35 ... 81 */

struct NamedController {
	int number;
	const char* name;
};

// Numbers may have gaps, since each entry carries its own; the range loop that writes them needs
// no separate count.
const NamedController gm_controllers[] = {
	{1, "Modulation"}, {2, "Breath"}, {4, "Foot Controller"}, {5, "Portamento Time"}, {6, "Data Entry"},
	{7, "Volume"}, {8, "Balance"}, {10, "Pan"}, {11, "Expression"}, {12, "Effect Control 1"},
	{13, "Effect Control 2"}, {64, "Sustain"}, {65, "Portamento"}, {66, "Sostenuto"}, {67, "Soft Pedal"},
	{68, "Legato Footswitch"}, {69, "Hold 2"}, {70, "Sound Variation"}, {71, "Resonance"}, {72, "Release Time"},
	{73, "Attack Time"}, {74, "Cutoff"}, {75, "Decay Time"}, {76, "Vibrato Rate"}, {77, "Vibrato Depth"},
	{78, "Vibrato Delay"}, {84, "Portamento Control"}, {91, "Reverb"}, {92, "Tremolo"}, {93, "Chorus"},
	{94, "Detune"}, {95, "Phaser"}};

// Makes a name fit for a double-quoted XML attribute. It works through the input once and appends
// to a new string, so the ampersand that a replacement brings in is not escaped again. Bytes of
// multi-byte UTF-8 characters match no case and pass unchanged.
std::string
xml_escape(const std::string& s)
{
	std::string o;
	for (char c : s) {
		switch (c) {
		case '&':
			o += "&amp;";
			break;
		case '<':
			o += "&lt;";
			break;
		case '>':
			o += "&gt;";
			break;
		case '"':
			o += "&quot;";
			break;
		default:
			o += c;
		}
	}
	return o;
}

// Writes the Generic document as XML, so that it goes through the same reader as documents from
// outside. Sets and lists refer to each other by name: "General MIDI Drums" and "Controls" must be
// spelled alike where they are used and where they are defined.
std::string
generic_midnam_text()
{
	std::ostringstream x;
	x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MIDINameDocument>\n<Author>Praxel</Author>\n"
	  << "<MasterDeviceNames>\n<Manufacturer>Generic</Manufacturer>\n<Model>Generic</Model>\n"
	  << "<CustomDeviceMode Name=\"General MIDI\">\n<ChannelNameSetAssignments>\n";
	// Channels count from 1 in the document text but from 0 in the lookup calls, so drum channel
	// 10 here is channel 9 for find_patch().
	for (int ch = 1; ch <= 16; ++ch) {
		x << "<ChannelNameSetAssign Channel=\"" << ch << "\" NameSet=\"" << (ch == 10 ? "General MIDI Drums" : "General MIDI") << "\"/>\n";
	}
	x << "</ChannelNameSetAssignments>\n</CustomDeviceMode>\n";

	x << "<ChannelNameSet Name=\"General MIDI\">\n<AvailableForChannels>\n";
	for (int ch = 1; ch <= 16; ++ch) {
		x << "<AvailableChannel Channel=\"" << ch << "\" Available=\"" << (ch == 10 ? "false" : "true") << "\"/>\n";
	}
	x << "</AvailableForChannels>\n<UsesControlNameList Name=\"Controls\"/>\n<PatchBank Name=\"General MIDI\">\n<PatchNameList>\n";
	for (int p = 0; p < 128; ++p) {
		// Number is the label counted from 1, ProgramChange the value counted from 0: "Acoustic
		// Grand Piano" gets 1 and 0, "Gunshot" 128 and 127.
		x << "<Patch Number=\"" << (p + 1) << "\" Name=\"" << xml_escape(gm_programs[p]) << "\" ProgramChange=\"" << p << "\"/>\n";
	}
	x << "</PatchNameList>\n</PatchBank>\n</ChannelNameSet>\n";

	x << "<ChannelNameSet Name=\"General MIDI Drums\">\n<AvailableForChannels>\n";
	for (int ch = 1; ch <= 16; ++ch) {
		x << "<AvailableChannel Channel=\"" << ch << "\" Available=\"" << (ch == 10 ? "true" : "false") << "\"/>\n";
	}
	x << "</AvailableForChannels>\n<UsesNoteNameList Name=\"General MIDI Drums\"/>\n<UsesControlNameList Name=\"Controls\"/>\n"
	  << "<PatchBank Name=\"Drum Kits\">\n<PatchNameList>\n<Patch Number=\"1\" Name=\"Standard Kit\" ProgramChange=\"0\"/>\n"
	  << "</PatchNameList>\n</PatchBank>\n</ChannelNameSet>\n";

	x << "<NoteNameList Name=\"General MIDI Drums\">\n";
	for (int n = 0; n < 47; ++n) {
		// n = 0 gives note 35 and n = 46 gives note 81.
		x << "<Note Number=\"" << (35 + n) << "\" Name=\"" << xml_escape(gm_drums[n]) << "\"/>\n";
	}
	x << "</NoteNameList>\n<ControlNameList Name=\"Controls\">\n";
	for (const NamedController& c : gm_controllers) {
		x << "<Control Type=\"7bit\" Number=\"" << c.number << "\" Name=\"" << xml_escape(c.name) << "\"/>\n";
	}
	x << "</ControlNameList>\n</MasterDeviceNames>\n</MIDINameDocument>\n";
	return x.str();
}

const char* const generic_key = "(built-in) Generic";

// Compares from the end backwards and ignores case in s only, so the suffix must be given in lower
// case: "Kit.MIDNAM" matches ".midnam". The length check comes first because std::equal reads as
// many characters from s as the suffix has.
bool
has_suffix(const std::string& s, const std::string& suffix)
{
	if (s.size() < suffix.size()) {
		return false;
	}
	return std::equal(suffix.rbegin(), suffix.rend(), s.rbegin(), [](char a, char b) { return std::tolower((unsigned char)a) == b; });
}

} // namespace

// The result of reading is not checked here; add_document() looks at ok() before it takes the
// document.
std::shared_ptr<MIDINameDocument>
MIDINameDocument::generic()
{
	auto doc = std::make_shared<MIDINameDocument>();
	doc->read_buffer(generic_midnam_text(), "Generic");
	return doc;
}

// The manager is built on the first call, and the language makes that construction thread-safe.
MidiPatchManager&
MidiPatchManager::instance()
{
	static MidiPatchManager manager;
	return manager;
}

MidiPatchManager::MidiPatchManager()
{
	add_document(generic_key, MIDINameDocument::generic(), false);
}

// Stores a document under its key, replacing one already there. A null or failed document is
// refused before anything changes. When two documents name the same model, the one added last
// answers for it.
bool
MidiPatchManager::add_document(const std::string& key, std::shared_ptr<MIDINameDocument> doc, bool custom)
{
	if (!doc || !doc->ok()) {
		return false;
	}
	{
		std::lock_guard<std::mutex> lm(_lock);
		auto old = _documents.find(key);
		if (old != _documents.end()) {
			// Drops the old document's models first, as the new one may no longer list them. Only
			// entries that still point to this key go: if B has since taken model M from A,
			// replacing A with a document without M leaves M with B.
			for (const std::string& m : old->second->all_models()) {
				auto i = _model_to_key.find(m);
				if (i != _model_to_key.end() && i->second == key) {
					_model_to_key.erase(i);
				}
			}
		}
		_documents[key] = doc;
		for (const std::string& m : doc->all_models()) {
			_model_to_key[m] = key;
		}
		if (custom) {
			_custom_keys.insert(key);
		} else {
			// A key that was custom before loses that mark when a file document replaces it.
			_custom_keys.erase(key);
		}
	}
	PatchesChanged();
	return true;
}

// The file is read and parsed before add_document() takes the lock, so slow disk access does not
// hold up lookups.
bool
MidiPatchManager::load_midnam_file(const std::string& path)
{
	auto doc = std::make_shared<MIDINameDocument>(path);
	if (!doc->ok()) {
		ZELT::warning << doc->error() << ZELT::endmsg;
		return false;
	}
	return add_document(path, doc, false);
}

// Collects the paths first, then loads them one by one. A folder that cannot be opened gives 0
// without a warning. PatchesChanged is emitted once per file loaded, not once per folder.
int
MidiPatchManager::add_search_path(const std::string& directory)
{
	DIR* dir = ::opendir(directory.c_str());
	if (!dir) {
		return 0;
	}
	std::vector<std::string> files;
	while (struct dirent* e = ::readdir(dir)) {
		const std::string name = e->d_name;
		if (name.empty() || name[0] == '.' || !has_suffix(name, ".midnam")) {
			continue;
		}
		const std::string path = directory + "/" + name;
		struct stat st;
		// stat() follows symbolic links, so a link to a regular file is accepted, while a folder
		// named like a document is not.
		if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
			files.push_back(path);
		}
	}
	::closedir(dir);
	// readdir() gives no fixed order. Sorting makes the outcome repeatable when files share a
	// model: with a.midnam and b.midnam both naming it, b.midnam is loaded last and wins.
	std::sort(files.begin(), files.end());
	int n = 0;
	for (const std::string& f : files) {
		if (load_midnam_file(f)) {
			++n;
		}
	}
	return n;
}

// Parses into a fresh document, so text that fails leaves an earlier document under the same id in
// use.
bool
MidiPatchManager::add_custom_midnam(const std::string& id, const std::string& midnam_text)
{
	auto doc = std::make_shared<MIDINameDocument>();
	if (!doc->read_buffer(midnam_text, id)) {
		ZELT::warning << "MIDI names of \"" << id << "\": " << doc->error() << ZELT::endmsg;
		return false;
	}
	return add_document(id, doc, true);
}

bool
MidiPatchManager::remove_custom_midnam(const std::string& id)
{
	{
		std::lock_guard<std::mutex> lm(_lock);
		auto d = _documents.find(id);
		// The custom mark is needed too, so a file path or the built-in key cannot be removed
		// through this call.
		if (d == _documents.end() || !_custom_keys.count(id)) {
			return false;
		}
		for (const std::string& m : d->second->all_models()) {
			auto i = _model_to_key.find(m);
			if (i != _model_to_key.end() && i->second == id) {
				_model_to_key.erase(i);
			}
		}
		_documents.erase(d);
		_custom_keys.erase(id);
	}
	PatchesChanged();
	return true;
}

// Judges by the document that answers for the model now. If a file loaded later names the same
// model, the answer turns from true to false.
bool
MidiPatchManager::is_custom_model(const std::string& model) const
{
	std::lock_guard<std::mutex> lm(_lock);
	auto i = _model_to_key.find(model);
	return i != _model_to_key.end() && _custom_keys.count(i->second) > 0;
}

// The caller must hold _lock. It is a separate method because std::mutex is not recursive, so a
// public lookup cannot be called with the lock held.
std::shared_ptr<MIDINameDocument>
MidiPatchManager::unlocked_document_by_model(const std::string& model) const
{
	auto i = _model_to_key.find(model);
	if (i == _model_to_key.end()) {
		return std::shared_ptr<MIDINameDocument>();
	}
	auto d = _documents.find(i->second);
	return d == _documents.end() ? std::shared_ptr<MIDINameDocument>() : d->second;
}

std::shared_ptr<MIDINameDocument>
MidiPatchManager::document_by_model(const std::string& model_name) const
{
	std::lock_guard<std::mutex> lm(_lock);
	return unlocked_document_by_model(model_name);
}

std::shared_ptr<MasterDeviceNames>
MidiPatchManager::master_device_by_model(const std::string& model_name) const
{
	std::lock_guard<std::mutex> lm(_lock);
	std::shared_ptr<MIDINameDocument> d = unlocked_document_by_model(model_name);
	return d ? d->master_device_names(model_name) : std::shared_ptr<MasterDeviceNames>();
}

// Takes no lock itself, as master_device_by_model() does. The shared pointer it returns keeps the
// device alive even if its document is removed meanwhile; the two lookups below work the same way.
std::list<std::string>
MidiPatchManager::custom_device_mode_names_by_model(const std::string& model_name) const
{
	std::shared_ptr<MasterDeviceNames> m = master_device_by_model(model_name);
	return m ? m->custom_device_mode_names() : std::list<std::string>();
}

std::shared_ptr<ChannelNameSet>
MidiPatchManager::find_channel_name_set(const std::string& model, const std::string& mode, uint8_t channel) const
{
	std::shared_ptr<MasterDeviceNames> m = master_device_by_model(model);
	return m ? m->channel_name_set_by_channel(mode, channel) : std::shared_ptr<ChannelNameSet>();
}

std::shared_ptr<Patch>
MidiPatchManager::find_patch(const std::string& model, const std::string& mode, uint8_t channel, const PatchPrimaryKey& key) const
{
	std::shared_ptr<MasterDeviceNames> m = master_device_by_model(model);
	return m ? m->find_patch(mode, channel, key) : std::shared_ptr<Patch>();
}

// Model names are the keys of the map, so a model named by several documents appears once.
MasterDeviceNames::Models
MidiPatchManager::all_models() const
{
	std::lock_guard<std::mutex> lm(_lock);
	MasterDeviceNames::Models models;
	for (const auto& m : _model_to_key) {
		models.insert(m.first);
	}
	return models;
}

// A device with several models is entered under each, with the same shared pointer.
MidiPatchManager::DeviceNamesByMaker
MidiPatchManager::devices_by_manufacturer() const
{
	std::lock_guard<std::mutex> lm(_lock);
	DeviceNamesByMaker makers;
	for (const auto& m : _model_to_key) {
		std::shared_ptr<MIDINameDocument> d = unlocked_document_by_model(m.first);
		if (!d) {
			continue;
		}
		std::shared_ptr<MasterDeviceNames> mdn = d->master_device_names(m.first);
		if (mdn) {
			makers[mdn->manufacturer()][m.first] = mdn;
		}
	}
	return makers;
}

void
MidiPatchManager::maybe_use(ZELT::ScopedConnectionList& cl, ZELT::EventLoop::InvalidationRecord* ir, const std::function<void()>& slot, ZELT::EventLoop* loop)
{
	// Connecting before the first call means that no change falls between the two. A change at
	// that moment may run the slot twice, so it should read the current state afresh each time.
	PatchesChanged.connect(cl, ir, slot, loop);
	/* the documents are there already: use them now */
	if (loop) {
		loop->call_slot(ir, slot);
	} else {
		// Without a loop the slot runs here, in the caller's thread, before maybe_use() returns.
		slot();
	}
}

void
MidiPatchManager::clear()
{
	{
		std::lock_guard<std::mutex> lm(_lock);
		auto generic = _documents.find(generic_key);
		// This pointer keeps the Generic document alive while the map is emptied.
		std::shared_ptr<MIDINameDocument> g = generic != _documents.end() ? generic->second : MIDINameDocument::generic();
		_documents.clear();
		_model_to_key.clear();
		_custom_keys.clear();
		_documents[generic_key] = g;
		// Also gives Generic its model name back if another document had taken it.
		for (const std::string& m : g->all_models()) {
			_model_to_key[m] = generic_key;
		}
	}
	PatchesChanged();
}

} // namespace Name
} // namespace MIDI

#pragma once

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "midipp/midnam_patch.h"
#include "zelt/event_loop.h"
#include "zelt/signals.h"

namespace MIDI {
namespace Name {

/** The one holder of every MIDI name document of the program: the built-in
 *  "Generic" model (General MIDI), the ".midnam" files of its search path and
 *  the documents that instrument plug-ins supply ("custom" models).
 *
 *  Thread-safe: every call takes the manager's lock. Documents are read when
 *  a folder is added (add_search_path) or a document is given; PatchesChanged
 *  announces every change, and maybe_use() calls its slot at once through the
 *  given event loop and after every change.
 */
class MidiPatchManager
{
public:
	typedef std::map<std::string, std::shared_ptr<MIDINameDocument>> MidiNameDocuments;
	typedef std::map<std::string, std::shared_ptr<MasterDeviceNames>> DeviceNamesByModel;
	typedef std::map<std::string, DeviceNamesByModel> DeviceNamesByMaker;

	static MidiPatchManager& instance();

	/** Reads every "*.midnam" file of @p directory (not its subfolders).
	 *  Unreadable files are reported on the warning channel and skipped.
	 *  Returns the number of documents read. */
	int add_search_path(const std::string& directory);
	/** Reads one document file; false when it cannot be read. */
	bool load_midnam_file(const std::string& path);

	/** Adds (or replaces) a document supplied by an instrument under @p id;
	 *  its models count as custom models. False when the text is not a
	 *  usable document (nothing changes). */
	bool add_custom_midnam(const std::string& id, const std::string& midnam_text);
	bool update_custom_midnam(const std::string& id, const std::string& midnam_text) { return add_custom_midnam(id, midnam_text); }
	bool remove_custom_midnam(const std::string& id);
	/** True for a model that an instrument supplied. */
	bool is_custom_model(const std::string& model) const;

	std::shared_ptr<MIDINameDocument> document_by_model(const std::string& model_name) const;
	std::shared_ptr<MasterDeviceNames> master_device_by_model(const std::string& model_name) const;
	/** Device modes of @p model in document order (empty without a document). */
	std::list<std::string> custom_device_mode_names_by_model(const std::string& model_name) const;
	std::shared_ptr<ChannelNameSet> find_channel_name_set(const std::string& model, const std::string& mode, uint8_t channel) const;
	std::shared_ptr<Patch> find_patch(const std::string& model, const std::string& mode, uint8_t channel, const PatchPrimaryKey& key) const;

	/** Every model name, sorted. */
	MasterDeviceNames::Models all_models() const;
	/** Models by manufacturer (both sorted by name). */
	DeviceNamesByMaker devices_by_manufacturer() const;

	/** Calls @p slot now and after each change, in @p loop's thread (directly
	 *  when @p loop is null), unless @p ir has been invalidated; the
	 *  connection is kept in @p cl. */
	void maybe_use(ZELT::ScopedConnectionList& cl, ZELT::EventLoop::InvalidationRecord* ir, const std::function<void()>& slot, ZELT::EventLoop* loop);

	/** Something was added or removed. */
	ZELT::Signal<void()> PatchesChanged;

	/** Forgets every document read from files and every custom one (the
	 *  Generic model stays). */
	void clear();

private:
	MidiPatchManager();
	MidiPatchManager(const MidiPatchManager&) = delete;

	bool add_document(const std::string& key, std::shared_ptr<MIDINameDocument> doc, bool custom);
	std::shared_ptr<MIDINameDocument> unlocked_document_by_model(const std::string& model) const;

	mutable std::mutex _lock;
	MidiNameDocuments _documents;                 ///< by file path or custom id
	std::map<std::string, std::string> _model_to_key; ///< model -> document key
	std::set<std::string> _custom_keys;
};

} // namespace Name
} // namespace MIDI

#pragma once

/* Builds the audio composition of an AAF file into its AAF_Iface: the
 * top-level composition mob's timeline slots become audio tracks (their
 * sequences read into clips and transitions), its timecode and its event
 * slots' markers; each clip's source references are followed through master
 * mobs to the file source mobs that describe its essence, embedded in the
 * file or external to it.
 *
 * What a damaged file holds that cannot be read at all (a reference to an
 * object that is missing, source references that loop) throws ReadError;
 * what only spoils one item (a clip without a usable length, a transition
 * longer than what comes before it) leaves that item out with a warning. */

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "aaf/aaf_iface.h"
#include "aaf/auid.h"

namespace AAF {

class ObjectStore;
class StoredObject;

class CompositionReader
{
public:
	CompositionReader (AAF_Iface& aafi, ObjectStore& store);
	~CompositionReader ();

	void read ();

private:
	struct Mob {
		enum Kind { Composition, Master, Source, Other };
		std::unique_ptr<StoredObject> object;
		Kind kind = Other;
		std::string name;
		Auid usage = Auid ();
		bool slots_read = false;
		std::vector<std::unique_ptr<StoredObject>> slots;
		bool descriptor_read = false;
		std::unique_ptr<StoredObject> descriptor;
	};

	/* where a master or source mob's slot leads */
	struct SlotTarget {
		bool found = false;
		aafRational_t rate = { 0, 1 };
		aafPosition_t origin = 0;
		/* for a master mob: the source clip its slot plays */
		std::unique_ptr<StoredObject> clip;
		/* for a file source mob of several sound slots: which one, from 1 */
		uint32_t channel = 0;
	};

	/* what the groups around a clip give it */
	struct Placement {
		aafRational_t gain = { 1, 1 };
		bool has_gain = false;
		aafiAudioGain* automation = nullptr;
		bool mute = false;
	};

	struct Source {
		aafiAudioEssenceFile* file = nullptr;
		uint32_t channel = 0;
	};

	struct TrackBuild {
		aafiAudioTrack* track = nullptr;
		aafiTimelineItem* last = nullptr;
		aafPosition_t end = 0;
	};

	void index_content (StoredObject& content);
	Mob* choose_composition ();
	void read_composition (Mob& composition);
	void read_audio_slot (StoredObject& slot, StoredObject& segment, aafRational_t rate, uint32_t number);
	void read_timecode (StoredObject& segment, aafRational_t rate);
	void read_markers (StoredObject& segment, aafRational_t rate);
	void add_marker (StoredObject& event, aafRational_t rate);

	void sequence (TrackBuild& t, StoredObject& seq, aafPosition_t start, Placement const& pl);
	bool component (TrackBuild& t, StoredObject& c, aafPosition_t pos, aafPosition_t len, Placement const& pl);
	bool operation_group (TrackBuild& t, StoredObject& c, aafPosition_t pos, aafPosition_t len, Placement const& pl);
	void read_gain (StoredObject& parameter, Placement& pl);
	aafiAudioClip* add_clip (TrackBuild& t, aafPosition_t pos, aafPosition_t len, std::vector<StoredObject*> const& sources, Placement const& pl);
	aafiTransition* add_transition (TrackBuild& t, aafPosition_t pos, aafPosition_t len, int flags, aafPosition_t cut);
	aafiTimelineItem* append_item (TrackBuild& t, int type, void* data);
	void drop_item (TrackBuild& t, aafiTimelineItem* item);
	int interpolation_of (StoredObject& transition);

	bool resolve (StoredObject& source_clip, aafRational_t rate, Source& out, aafPosition_t& extra_offset);
	Mob* find_mob (MobID const& id);
	SlotTarget* slot_target (Mob& mob, MobID const& id, uint32_t slot_id);
	StoredObject* descriptor (Mob& mob);
	aafiAudioEssenceFile* essence_file (Mob& file_mob, MobID const& id, std::string const& master_name);
	std::string locate (std::string const& original) const;
	std::string unique_name (std::string const& name);

	bool data_definition (StoredObject& c, Auid& def) const;
	static bool is_sound (Auid const& def);
	static bool is_timecode (Auid const& def);

	AAF_Iface& _aafi;
	ObjectStore& _store;
	aafiModel& _model;
	std::map<MobID, Mob> _mobs;
	std::vector<MobID> _mob_order;
	std::map<MobID, std::string> _essence_data;
	std::map<MobID, aafiAudioEssenceFile*> _files;
	std::map<std::pair<MobID, uint32_t>, SlotTarget> _targets;
	std::map<std::string, int> _names;
	aafiAudioTrack* _last_track = nullptr;
	aafiMarker* _last_marker = nullptr;
	aafiAudioEssenceFile* _last_file = nullptr;
	aafiAudioEssencePointer* _last_pointer = nullptr;
	/* the longest track, in its own rate */
	double _longest_seconds = -1;
};

} // namespace AAF

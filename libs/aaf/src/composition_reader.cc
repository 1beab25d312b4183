/*
 * Turns the stored objects of one AAF file into the model's linked records: tracks, clips,
 * transitions, markers, a timecode and essence files. read() indexes the mobs by id, picks one
 * composition and walks its slots; audio slots go through component(), which calls itself for
 * nested objects and puts clips and transitions on the track. For each clip, resolve() follows the
 * source references through the index to a file mob, whose essence record is made at first use.
 * The model's deques own the records, and the _last_ members append to its linked lists. Local
 * damage is mostly logged and skipped, while a ReadError ends the load.
 */
#include <cmath>
#include <cstring>
#include <sys/stat.h>

#include <glib.h>

#include "aaf/aaf_ids.h"

#include "aafi_model.h"
#include "composition_reader.h"
#include "essence_format.h"
#include "iface_log.h"
#include "object_store.h"
#include "stored_object.h"

using namespace AAF;

namespace {

/* positions and lengths beyond this many edit units are damage, not media
 * (2^50 samples at 192 kHz are 186 years) */
constexpr int64_t max_units = (int64_t) 1 << 50;
/* a clip reaches its file through a master mob or two; a longer chain loops */
constexpr int max_source_steps = 32;

// Rates end up as divisors, so zero or negative parts are refused. The { 0, 1 } that callers start
// from fails here as well, which makes a missing edit rate count as a bad one.
bool
valid_rate (aafRational_t r)
{
	return r.numerator > 0 && r.denominator > 0;
}

// Two values within the bound add up to 2^51 at most, far from the 64-bit limit. That is why a sum
// such as cursor + len can be made first and checked afterwards.
bool
usable_units (int64_t v)
{
	return v >= -max_units && v <= max_units;
}

// Euclid's algorithm on the absolute values. With one argument 0 the result is the other's
// absolute value, and with both 0 it is 0, so the caller tests for g > 1 before dividing.
int64_t
gcd64 (int64_t a, int64_t b)
{
	a = a < 0 ? -a : a;
	b = b < 0 ? -b : b;
	while (b) {
		const int64_t t = a % b;
		a = b;
		b = t;
	}
	return a;
}

/* a × b, reduced; kept within 32 bits by giving up precision when it must */
aafRational_t
multiply (aafRational_t a, aafRational_t b)
{
	if (a.denominator == 0 || b.denominator == 0) {
		return { 0, 1 };
	}
	int64_t n = (int64_t) a.numerator * b.numerator;
	int64_t d = (int64_t) a.denominator * b.denominator;
	// 3/4 × 2/3 gives 6/12 here; the divisor 6 brings it down to 1/2.
	const int64_t g = gcd64 (n, d);
	if (g > 1) {
		n /= g;
		d /= g;
	}
	// Halving both sides keeps the ratio but for the bits that drop out: 6000000001/4000000000
	// becomes 3000000000/2000000000 and then 1500000000/1000000000, which fits.
	while (n > INT32_MAX || n < -INT32_MAX || d > INT32_MAX || d < -INT32_MAX) {
		n /= 2;
		d /= 2;
	}
	// A small denominator can be halved down to 0 on the way, and the result must stay something
	// that can be divided by.
	if (d == 0) {
		return { 0, 1 };
	}
	return { (int32_t) n, (int32_t) d };
}

// Puts lengths counted at different rates on one scale: 50 units at 25/1 and 96000 units at
// 48000/1 are both 2 seconds. A rate that is not valid gives 0.
double
seconds (int64_t units, aafRational_t rate)
{
	return valid_rate (rate) ? (double) units * rate.denominator / rate.numerator : 0;
}

std::string
rate_text (aafRational_t r)
{
	return aafi_text ("%d/%d", r.numerator, r.denominator);
}

/* a locator's URL (or plain path) as a path */
std::string
path_of_locator (std::string const& url)
{
	if (url.compare (0, 5, "file:") == 0) {
		gchar* host = nullptr;
		gchar* p = g_filename_from_uri (url.c_str (), &host, nullptr);
		g_free (host);
		if (p) {
			std::string out = p;
			g_free (p);
			return out;
		}
		/* file:///C:/... and other forms the URI parser refuses: drop the scheme */
		std::string rest = url.substr (5);
		// Cuts the leading slashes down to one: "///C:/a.wav" ends as "/C:/a.wav". locate() can
		// still take the last part of that and look for it beside the AAF file.
		while (rest.size () > 1 && rest[0] == '/' && rest[1] == '/') {
			rest.erase (0, 1);
		}
		return rest;
	}
	return url;
}

// stat() follows symbolic links, so a link to a file passes, while directories, devices and
// missing paths do not.
bool
is_regular_file (std::string const& p)
{
	struct stat st;
	return !p.empty () && stat (p.c_str (), &st) == 0 && S_ISREG (st.st_mode);
}

} // namespace

// The model is bound by reference once, here, so the handle must already have the model to fill
// and must keep that same one until the read is over.
CompositionReader::CompositionReader (AAF_Iface& aafi, ObjectStore& store)
	: _aafi (aafi)
	, _store (store)
	, _model (*aafi.model)
{
}

CompositionReader::~CompositionReader () {}

bool
CompositionReader::is_sound (Auid const& def)
{
	return def == DataDef::Sound || def == DataDef::LegacySound;
}

bool
CompositionReader::is_timecode (Auid const& def)
{
	return def == DataDef::Timecode || def == DataDef::LegacyTimecode;
}

bool
CompositionReader::data_definition (StoredObject& c, Auid& def) const
{
	return c.read_weak_auid (PID::Component_DataDefinition, def);
}

void
CompositionReader::read ()
{
	std::unique_ptr<StoredObject> root = _store.root ();
	std::unique_ptr<StoredObject> header = root->strong_ref (PID::Root_Header);
	if (!header) {
		throw ReadError ("the file has no header object");
	}
	if (!header->is_a (Class::Header)) {
		throw ReadError ("the file's header is an object of another class");
	}
	std::unique_ptr<StoredObject> content = header->strong_ref (PID::Header_Content);
	if (!content) {
		throw ReadError ("the file's header names no content");
	}
	// The index has to be complete before the composition is walked, because clips name their
	// sources by mob id and the mob may be stored anywhere in the list.
	index_content (*content);
	Mob* composition = choose_composition ();
	if (!composition) {
		throw ReadError ("the file holds no composition");
	}
	read_composition (*composition);
}

void
CompositionReader::index_content (StoredObject& content)
{
	for (auto& m : content.strong_refs (PID::ContentStorage_Mobs)) {
		MobID id;
		if (!m->read_mob_id (PID::Mob_MobID, id)) {
			AAFI_WARNING (&_aafi, "\"%s\": a mob without an id is left out", m->path ().c_str ());
			continue;
		}
		// The first mob with an id is kept. Replacing it later would make the result depend on
		// which clip had been resolved by then.
		if (_mobs.count (id)) {
			AAFI_WARNING (&_aafi, "\"%s\": a second mob with the id of another is left out", m->path ().c_str ());
			continue;
		}
		Mob mob;
		if (m->is_a (Class::CompositionMob)) {
			mob.kind = Mob::Composition;
		} else if (m->is_a (Class::MasterMob)) {
			mob.kind = Mob::Master;
		} else if (m->is_a (Class::SourceMob)) {
			mob.kind = Mob::Source;
		}
		m->read_string (PID::Mob_Name, mob.name);
		m->read_auid (PID::Mob_UsageCode, mob.usage);
		// Moved last, since the reads above still go through m. From here on the index owns the
		// object, and its slots and descriptor are read from it when they are needed.
		mob.object = std::move (m);
		// The map is keyed by id, so the order in the file is kept separately for
		// choose_composition(), where the first match counts.
		_mob_order.push_back (id);
		_mobs.emplace (id, std::move (mob));
	}
	// Just the path of each essence data object is remembered; essence_file() later uses its
	// presence to tell embedded audio from external. Here too the first entry for an id stays.
	for (auto const& d : content.strong_refs (PID::ContentStorage_EssenceData)) {
		MobID id;
		if (d->read_mob_id (PID::EssenceData_MobID, id) && !_essence_data.count (id)) {
			_essence_data[id] = d->path ();
		}
	}
}

// Picks by usage code: the first top-level composition, else the first that is not marked
// lower-level, else the first of them. With the usages lower-level, none, top-level the third is
// taken; without that third one, the second. Null means that no mob is a composition.
CompositionReader::Mob*
CompositionReader::choose_composition ()
{
	Mob* first = nullptr;
	Mob* upper = nullptr;
	for (MobID const& id : _mob_order) {
		Mob& m = _mobs[id];
		if (m.kind != Mob::Composition) {
			continue;
		}
		if (m.usage == UsageCode::TopLevel) {
			return &m;
		}
		if (!first) {
			first = &m;
		}
		if (!upper && m.usage != UsageCode::LowerLevel) {
			upper = &m;
		}
	}
	return upper ? upper : first;
}

void
CompositionReader::read_composition (Mob& composition)
{
	_aafi.compositionName = composition.name;
	AAFI_TRACE (&_aafi, "Composition \"%s\"", composition.name.c_str ());
	// Counts the sound slots so far and supplies numbers for those without one. Three sound slots
	// numbered missing, 7 and missing become tracks 1, 7 and 3; a stored 0 counts as missing.
	uint32_t counted = 0;
	for (auto const& slot : composition.object->strong_refs (PID::Mob_Slots)) {
		std::unique_ptr<StoredObject> segment = slot->strong_ref (PID::MobSlot_Segment);
		if (!segment) {
			continue;
		}
		// Event slots keep their edit rate in a property of their own, so they are handled before
		// the timeline slots, and slots of other classes are passed over.
		if (slot->is_a (Class::EventMobSlot)) {
			aafRational_t rate = { 0, 1 };
			slot->read_rational (PID::EventMobSlot_EditRate, rate);
			read_markers (*segment, rate);
			continue;
		}
		if (!slot->is_a (Class::TimelineMobSlot)) {
			continue;
		}
		aafRational_t rate = { 0, 1 };
		slot->read_rational (PID::TimelineMobSlot_EditRate, rate);
		Auid def;
		// What a slot holds is told by its segment's data definition, not by the slot. Slots that
		// are neither timecode nor sound, such as picture, fall through below without a warning.
		if (!data_definition (*segment, def)) {
			AAFI_WARNING (&_aafi, "\"%s\": a slot of unknown kind is left out", slot->path ().c_str ());
			continue;
		}
		if (!valid_rate (rate)) {
			AAFI_WARNING (&_aafi, "\"%s\": a slot with the edit rate %s is left out", slot->path ().c_str (), rate_text (rate).c_str ());
			continue;
		}
		if (is_timecode (def)) {
			read_timecode (*segment, rate);
		} else if (is_sound (def)) {
			uint32_t number = 0;
			if (!slot->read_u32 (PID::MobSlot_PhysicalTrackNumber, number) || number == 0) {
				number = counted + 1;
			}
			++counted;
			read_audio_slot (*slot, *segment, rate, number);
		}
	}
	// Without a timecode the composition starts at 0 in the first track's rate. With neither, the
	// values set before the load, 0 at 1/1, stay.
	if (_aafi.Timecode) {
		_aafi.compositionStart = _aafi.Timecode->start;
		_aafi.compositionStart_editRate = _aafi.Timecode->edit_rate;
	} else if (_model.audio.Tracks) {
		_aafi.compositionStart = 0;
		_aafi.compositionStart_editRate = _model.audio.Tracks->edit_rate;
	}
}

void
CompositionReader::read_audio_slot (StoredObject& slot, StoredObject& segment, aafRational_t rate, uint32_t number)
{
	_model.tracks.emplace_back ();
	aafiAudioTrack* track = &_model.tracks.back ();
	track->number = number;
	track->edit_rate = rate;
	slot.read_string (PID::MobSlot_SlotName, track->name);
	if (_last_track) {
		_last_track->next = track;
	} else {
		_model.audio.Tracks = track;
	}
	_last_track = track;
	++_model.audio.track_count;
	AAFI_TRACE (&_aafi, "Track %u \"%s\" at %s", number, track->name.c_str (), rate_text (rate).c_str ());

	TrackBuild t;
	t.track = track;
	// The length 0 tells component() to use the length the segment states itself.
	component (t, segment, 0, 0, Placement ());

	// Has to wait until component() has filled the timeline: the track becomes as wide as its
	// widest clip, at least 1 and at most 64 channels. A mono and a stereo clip give 2.
	int channels = 1;
	for (aafiTimelineItem* i = track->timelineItems; i; i = i->next) {
		if (i->type == AAFI_AUDIO_CLIP) {
			channels = std::max (channels, static_cast<aafiAudioClip*> (i->data)->channels);
		}
	}
	track->format = (uint16_t) std::min (channels, 64);

	int64_t len = 0;
	if (!segment.read_i64 (PID::Component_Length, len) || !usable_units (len)) {
		len = t.end;
	}
	// The larger of the stated length and the end of the last component wins, so a segment that
	// states too short a length cannot cut off clips that were placed.
	len = std::max (len, t.end);
	const double s = seconds (len, rate);
	// Tracks may have different rates, so they are compared in seconds: 50 units at 25/1 outlast
	// 48000 units at 48000/1. On a tie the earlier track stays, and length and rate are stored
	// together because neither means anything alone.
	if (s > _longest_seconds) {
		_longest_seconds = s;
		_aafi.compositionLength = len;
		_aafi.compositionLength_editRate = rate;
	}
}

void
CompositionReader::read_timecode (StoredObject& segment, aafRational_t rate)
{
	// The pointer is set once the record is filled, so it also tells that a timecode was found;
	// timecode slots after that are ignored.
	if (_aafi.Timecode) {
		return;
	}
	StoredObject* tc = nullptr;
	// Declared out here because tc may point at one of these objects, which must live until the
	// reads below are done.
	std::vector<std::unique_ptr<StoredObject>> parts;
	if (segment.is_a (Class::Timecode)) {
		tc = &segment;
	} else if (segment.is_a (Class::Sequence)) {
		parts = segment.strong_refs (PID::Sequence_Components);
		for (auto const& p : parts) {
			if (p->is_a (Class::Timecode)) {
				tc = p.get ();
				break;
			}
		}
	}
	if (!tc) {
		return;
	}
	aafiTimecode& t = _model.timecode;
	int64_t start = 0;
	tc->read_i64 (PID::Timecode_Start, start);
	if (!usable_units (start)) {
		AAFI_WARNING (&_aafi, "the timecode's start (%lld) is left out", (long long) start);
		start = 0;
	}
	t.start = start;
	tc->read_u16 (PID::Timecode_FPS, t.fps);
	tc->read_u8 (PID::Timecode_Drop, t.drop);
	// The stored byte may be any non-zero value for drop frame; readers of the record get 0 or 1.
	t.drop = t.drop ? 1 : 0;
	t.edit_rate = rate;
	_aafi.Timecode = &t;
	AAFI_TRACE (&_aafi, "Timecode %lld at %u fps%s, %s", (long long) t.start, t.fps, t.drop ? " drop" : "", rate_text (rate).c_str ());
}

// An event slot holds either one event or a sequence of them; other parts of a sequence are passed
// over. Without a valid rate the positions would have no meaning, so the whole slot is dropped.
void
CompositionReader::read_markers (StoredObject& segment, aafRational_t rate)
{
	if (!valid_rate (rate)) {
		AAFI_WARNING (&_aafi, "\"%s\": markers with the edit rate %s are left out", segment.path ().c_str (), rate_text (rate).c_str ());
		return;
	}
	if (segment.is_a (Class::Event)) {
		add_marker (segment, rate);
		return;
	}
	if (!segment.is_a (Class::Sequence)) {
		return;
	}
	for (auto const& e : segment.strong_refs (PID::Sequence_Components)) {
		if (e->is_a (Class::Event)) {
			add_marker (*e, rate);
		}
	}
}

void
CompositionReader::add_marker (StoredObject& event, aafRational_t rate)
{
	int64_t pos = 0;
	int64_t len = 0;
	if (!event.read_i64 (PID::Event_Position, pos) || !usable_units (pos)) {
		AAFI_WARNING (&_aafi, "\"%s\": a marker without a usable position is left out", event.path ().c_str ());
		return;
	}
	// A marker can do without a length and becomes a point, whereas one without a position, above,
	// has nowhere to go.
	if (!event.read_i64 (PID::Component_Length, len) || len < 0 || !usable_units (len)) {
		len = 0;
	}
	_model.markers.emplace_back ();
	aafiMarker* m = &_model.markers.back ();
	m->start = pos;
	m->length = len;
	m->edit_rate = rate;
	event.read_string (PID::Event_Comment, m->name);
	if (event.is_a (Class::DescriptiveMarker)) {
		event.read_string (PID::DescriptiveMarker_Description, m->comment);
	}
	// _last_marker lives on from slot to slot, so the markers of several event slots form one
	// list, in the order read and not sorted by position.
	if (_last_marker) {
		_last_marker->next = m;
		m->prev = _last_marker;
	} else {
		_aafi.Markers = m;
	}
	_last_marker = m;
	AAFI_TRACE (&_aafi, "Marker \"%s\" at %lld, %lld long", m->name.c_str (), (long long) pos, (long long) len);
}

aafiTimelineItem*
CompositionReader::append_item (TrackBuild& t, int type, void* data)
{
	_model.items.emplace_back ();
	aafiTimelineItem* item = &_model.items.back ();
	item->type = type;
	item->data = data;
	item->prev = t.last;
	// An empty t.last means the track has no items yet, so this one becomes the head of its list.
	if (t.last) {
		t.last->next = item;
	} else {
		t.track->timelineItems = item;
	}
	t.last = item;
	return item;
}

// Takes an item out of the track's list, moving the head or the tail if it was one of them. The
// record itself stays in the model, so other records' pointers to it keep pointing at something
// that exists.
void
CompositionReader::drop_item (TrackBuild& t, aafiTimelineItem* item)
{
	if (item->prev) {
		item->prev->next = item->next;
	} else {
		t.track->timelineItems = item->next;
	}
	if (item->next) {
		item->next->prev = item->prev;
	} else {
		t.last = item->prev;
	}
	item->next = item->prev = nullptr;
}

aafiTransition*
CompositionReader::add_transition (TrackBuild& t, aafPosition_t pos, aafPosition_t len, int flags, aafPosition_t cut)
{
	_model.transitions.emplace_back ();
	aafiTransition* tr = &_model.transitions.back ();
	tr->flags = flags;
	tr->len = len;
	tr->cut_pt = cut;
	// Without a track the transition is a bare record that no timeline shows, which is how
	// add_clip() stores the fades a clip carries itself.
	if (t.track) {
		tr->timelineItem = append_item (t, AAFI_TRANS, tr);
	}
	(void) pos;
	return tr;
}

// The first varying parameter whose interpolation is one of those known here decides. Parameters
// of other classes or with unknown definitions are passed over, and with none left the result is
// linear.
int
CompositionReader::interpolation_of (StoredObject& transition)
{
	std::unique_ptr<StoredObject> group = transition.strong_ref (PID::Transition_OperationGroup);
	if (!group) {
		return AAFI_INTERPOL_LINEAR;
	}
	for (auto const& p : group->strong_refs (PID::OperationGroup_Parameters)) {
		Auid interp;
		if (!p->is_a (Class::VaryingValue) || !p->read_weak_auid (PID::VaryingValue_Interpolation, interp)) {
			continue;
		}
		if (interp == InterpolationDef::Linear) {
			return AAFI_INTERPOL_LINEAR;
		}
		if (interp == InterpolationDef::Power) {
			return AAFI_INTERPOL_POWER;
		}
		if (interp == InterpolationDef::Log) {
			return AAFI_INTERPOL_LOG;
		}
		if (interp == InterpolationDef::Constant) {
			return AAFI_INTERPOL_CONSTANT;
		}
		if (interp == InterpolationDef::BSpline) {
			return AAFI_INTERPOL_BSPLINE;
		}
		if (interp == InterpolationDef::None) {
			return AAFI_INTERPOL_NONE;
		}
	}
	return AAFI_INTERPOL_LINEAR;
}

// Lays the components end to end from start, except that a transition overlaps both neighbours and
// so moves the cursor back. A clip of 100, a transition of 20 and a clip of 50 put the clips at 0
// and 80 and the end at 130. The kind of a transition depends on what comes after it, so it stays
// pending until the next component is done.
void
CompositionReader::sequence (TrackBuild& t, StoredObject& seq, aafPosition_t start, Placement const& pl)
{
	aafPosition_t cursor = start;
	bool previous_made_clip = false;
	aafiTransition* pending = nullptr;
	bool pending_after_clip = false;

	auto finish = [&] (bool before_clip) {
		// A clip on both sides makes a crossfade, a clip before it alone a fade-out, and a clip
		// after it alone a fade-in. The flag is added to the interpolation that is already in
		// flags.
		const int kind = pending_after_clip && before_clip ? AAFI_TRANS_XFADE
		               : pending_after_clip               ? AAFI_TRANS_FADE_OUT
		               : before_clip                      ? AAFI_TRANS_FADE_IN
		                                                  : 0;
		if (kind) {
			pending->flags |= kind;
		} else {
			/* between two things that are not clips: nothing fades */
			drop_item (t, pending->timelineItem);
		}
		pending = nullptr;
	};

	for (auto const& c : seq.strong_refs (PID::Sequence_Components)) {
		int64_t len = 0;
		const bool has_len = c->read_i64 (PID::Component_Length, len);
		if (c->is_a (Class::Transition)) {
			// Two transitions in a row: no clip came between them, so the first is settled as
			// having none after it.
			if (pending) {
				finish (false);
			}
			// A longer one would move the cursor to before the start of the sequence: 30 units
			// cannot overlap 20 units of material.
			if (!has_len || len < 0 || len > cursor - start) {
				AAFI_WARNING (&_aafi, "\"%s\": a transition longer than what it follows is left out", c->path ().c_str ());
				previous_made_clip = false;
				continue;
			}
			cursor -= len;
			int64_t cut = 0;
			c->read_i64 (PID::Transition_CutPoint, cut);
			// Added before the next component, so that the list reads clip, transition, clip.
			// aafi_getFadeIn() and aafi_getFadeOut() depend on the transition being the direct
			// neighbour of the clip.
			pending = add_transition (t, cursor, len, interpolation_of (*c), cut);
			pending_after_clip = previous_made_clip;
			AAFI_TRACE (&_aafi, "  Transition at %lld, %lld long", (long long) cursor, (long long) len);
			continue;
		}
		// A bad transition can be skipped, but without this length the position of whatever
		// follows is unknown, so the sequence stops here.
		if (!has_len || len < 0 || !usable_units (len)) {
			AAFI_WARNING (&_aafi, "\"%s\": a component without a usable length ends its track there", c->path ().c_str ());
			break;
		}
		const bool made = component (t, *c, cursor, len, pl);
		if (pending) {
			finish (made);
		}
		previous_made_clip = made;
		cursor += len;
		if (!usable_units (cursor)) {
			AAFI_WARNING (&_aafi, "\"%s\": a track longer than any timeline ends there", c->path ().c_str ());
			break;
		}
		// The cursor may end up before an earlier end: a clip of 100, a transition of 20 and a
		// clip of 10 stop at 90, and the end stays 100.
		t.end = std::max (t.end, cursor);
	}
	if (pending) {
		finish (false);
	}
}

// Places whatever c stands for at pos and tells whether a clip came out of it, which sequence()
// needs to name its transitions. Wrapping objects hand their own position and length down to the
// one part that is taken from them, while the placement collects mute and gain on the way to the
// clip.
bool
CompositionReader::component (TrackBuild& t, StoredObject& c, aafPosition_t pos, aafPosition_t len, Placement const& pl)
{
	if (c.is_a (Class::Filler)) {
		return false;
	}
	if (c.is_a (Class::Sequence)) {
		// A sequence counts as a clip if at least one was added anywhere inside it, so the counter
		// is compared before and after.
		const int before = t.track->clipCount;
		sequence (t, c, pos, pl);
		return t.track->clipCount > before;
	}
	if (!len) {
		/* a slot's segment alone: its own length */
		int64_t l = 0;
		if (!c.read_i64 (PID::Component_Length, l) || l < 0 || !usable_units (l)) {
			AAFI_WARNING (&_aafi, "\"%s\": a segment without a usable length is left out", c.path ().c_str ());
			return false;
		}
		len = l;
		t.end = std::max (t.end, pos + len);
	}
	// Counts as a clip even if its source cannot be found later, so the edit stays on the timeline
	// and the fades around it keep their kind.
	if (c.is_a (Class::SourceClip)) {
		add_clip (t, pos, len, { &c }, pl);
		return true;
	}
	if (c.is_a (Class::OperationGroup)) {
		return operation_group (t, c, pos, len, pl);
	}
	if (c.is_a (Class::Selector)) {
		std::unique_ptr<StoredObject> selected = c.strong_ref (PID::Selector_Selected);
		std::vector<std::unique_ptr<StoredObject>> alternates = c.strong_refs (PID::Selector_Alternates);
		if (selected && selected->is_a (Class::Filler) && !alternates.empty ()) {
			/* nothing selected but a clip among the alternates: a muted clip */
			Placement muted = pl;
			// Set on a copy, so the mute reaches this alternate and not the components that come
			// after the selector.
			muted.mute = true;
			return component (t, *alternates.front (), pos, len, muted);
		}
		return selected ? component (t, *selected, pos, len, pl) : false;
	}
	if (c.is_a (Class::EssenceGroup)) {
		// The choices are versions of the same material, so one is enough and the first is taken.
		std::vector<std::unique_ptr<StoredObject>> choices = c.strong_refs (PID::EssenceGroup_Choices);
		return choices.empty () ? false : component (t, *choices.front (), pos, len, pl);
	}
	if (c.is_a (Class::NestedScope)) {
		// A nested scope has the value of its last slot, so the other slots are not placed.
		std::vector<std::unique_ptr<StoredObject>> slots = c.strong_refs (PID::NestedScope_Slots);
		return slots.empty () ? false : component (t, *slots.back (), pos, len, pl);
	}
	AAFI_DEBUG (&_aafi, "\"%s\": an object of class %s on a track is not audio", c.path ().c_str (), c.class_id ().to_string ().c_str ());
	return false;
}

void
CompositionReader::read_gain (StoredObject& p, Placement& pl)
{
	if (p.is_a (Class::ConstantValue)) {
		aafRational_t v;
		if (p.read_indirect_rational (PID::ConstantValue_Value, v)) {
			// Constant gains around one clip multiply: 1/2 on an outer group and 1/2 on an inner
			// one make 1/4.
			pl.gain = pl.has_gain ? multiply (pl.gain, v) : v;
			pl.has_gain = true;
		} else {
			AAFI_WARNING (&_aafi, "\"%s\": a gain that is not a rational is left out", p.path ().c_str ());
		}
		return;
	}
	if (!p.is_a (Class::VaryingValue)) {
		return;
	}
	// Two curves cannot be joined into one here, so the first stays. Outer groups read their
	// parameters before going inwards, which makes the outermost automation the one that is kept.
	if (pl.automation) {
		AAFI_WARNING (&_aafi, "\"%s\": a second gain automation around a clip is left out", p.path ().c_str ());
		return;
	}
	_model.gains.emplace_back ();
	aafiAudioGain* g = &_model.gains.back ();
	g->flags = AAFI_AUDIO_GAIN_VARIABLE;
	for (auto const& cp : p.strong_refs (PID::VaryingValue_PointList)) {
		aafRational_t time, value;
		if (!cp->read_rational (PID::ControlPoint_Time, time) || !cp->read_indirect_rational (PID::ControlPoint_Value, value)) {
			AAFI_WARNING (&_aafi, "\"%s\": a gain point without a time or a rational value is left out", cp->path ().c_str ());
			continue;
		}
		// Time and value are added together or not at all, so the two lists have the same length
		// and pts_cnt fits both.
		g->time.push_back (time);
		g->value.push_back (value);
	}
	g->pts_cnt = (unsigned) g->time.size ();
	// A curve left without points is not attached, and an automation further in may still be used.
	if (g->pts_cnt) {
		pl.automation = g;
	}
}

bool
CompositionReader::operation_group (TrackBuild& t, StoredObject& c, aafPosition_t pos, aafPosition_t len, Placement const& pl)
{
	std::vector<std::unique_ptr<StoredObject>> inputs = c.strong_refs (PID::OperationGroup_InputSegments);
	if (inputs.empty ()) {
		return false;
	}
	// A copy, so that the gain of this group acts on what lies inside it and not on its siblings.
	Placement inner = pl;
	bool has_gain = false;
	for (auto const& p : c.strong_refs (PID::OperationGroup_Parameters)) {
		Auid def;
		if (p->read_auid (PID::Parameter_Definition, def) && def == ParameterDef::Amplitude) {
			read_gain (*p, inner);
			has_gain = true;
		}
	}
	if (inputs.size () >= 2) {
		// Several inputs become one clip if each is a source clip. With anything else among them,
		// the first input alone is followed below.
		bool all_clips = true;
		for (auto const& i : inputs) {
			all_clips = all_clips && i->is_a (Class::SourceClip);
		}
		if (all_clips) {
			/* one source clip per channel: a multichannel clip */
			std::vector<StoredObject*> sources;
			for (auto const& i : inputs) {
				sources.push_back (i.get ());
			}
			add_clip (t, pos, len, sources, inner);
			return true;
		}
	}
	if (has_gain && inputs.front ()->is_a (Class::Sequence)) {
		AAFI_DEBUG (&_aafi, "\"%s\": a gain over a whole track is not a clip's", c.path ().c_str ());
		// Passes on pl and not inner, so the clips of the sequence are placed without this group's
		// gain.
		return component (t, *inputs.front (), pos, len, pl);
	}
	return component (t, *inputs.front (), pos, len, has_gain ? inner : pl);
}

aafiAudioClip*
CompositionReader::add_clip (TrackBuild& t, aafPosition_t pos, aafPosition_t len, std::vector<StoredObject*> const& sources, Placement const& pl)
{
	_model.clips.emplace_back ();
	aafiAudioClip* clip = &_model.clips.back ();
	clip->track = t.track;
	clip->pos = pos;
	clip->len = len;
	clip->mute = pl.mute ? 1 : 0;

	// One offset serves the whole clip, so the start and the chain offset are both taken from the
	// first source, even if there is one source per channel.
	int64_t start = 0;
	if (!sources.front ()->read_i64 (PID::SourceClip_StartTime, start) || !usable_units (start)) {
		start = 0;
	}
	std::vector<Source> found;
	aafPosition_t first_extra = 0;
	for (size_t i = 0; i < sources.size (); ++i) {
		Source s;
		aafPosition_t extra = 0;
		// False means that the clip names no source at all, and it gets no pointer. True with an
		// empty Source means that the source exists but its file was not found; that still adds a
		// pointer, with a null file, which keeps the channel count.
		if (resolve (*sources[i], t.track->edit_rate, s, extra)) {
			found.push_back (s);
		}
		if (i == 0) {
			first_extra = extra;
		}
	}
	if (!usable_units (first_extra)) {
		AAFI_WARNING (&_aafi, "\"%s\": a clip's offset into its source is left out", sources.front ()->path ().c_str ());
		first_extra = 0;
	}
	// Both parts are in the track's edit units: a clip that starts at 100 in a master clip that
	// itself starts at 50 begins 150 units into the file.
	clip->essence_offset = start + first_extra;

	/* the channels of one file, in order and all of them: that file, once */
	if (found.size () > 1 && found.front ().file) {
		// For a two-channel file, the sources on channels 1 and 2 in that order become a single
		// pointer with channel 0, which stands for the whole file. Channels 2 and 1, or just one
		// of them, stay as they are.
		bool whole = found.size () == found.front ().file->channels;
		for (size_t i = 0; whole && i < found.size (); ++i) {
			whole = found[i].file == found.front ().file && found[i].channel == i + 1;
		}
		if (whole) {
			found.resize (1);
			found.front ().channel = 0;
		}
	}
	aafiAudioEssencePointer* last = nullptr;
	int channels = 0;
	for (Source const& s : found) {
		_model.pointers.emplace_back ();
		aafiAudioEssencePointer* p = &_model.pointers.back ();
		p->essenceFile = s.file;
		p->essenceChannel = s.channel;
		// Each pointer is on two lists: next links the channels of this clip, and aafiNext links
		// the pointers of the whole composition.
		if (last) {
			last->next = p;
		} else {
			clip->essencePointerList = p;
		}
		last = p;
		if (_last_pointer) {
			_last_pointer->aafiNext = p;
		} else {
			_model.audio.essencePointerList = p;
		}
		_last_pointer = p;
		// A whole stereo file counts 2; a single channel, or a source without a file, counts 1.
		channels += (s.file && s.channel == 0) ? std::max<int> (1, s.file->channels) : 1;
	}
	clip->channels = std::max (1, channels);

	if (pl.has_gain) {
		_model.gains.emplace_back ();
		aafiAudioGain* g = &_model.gains.back ();
		g->flags = AAFI_AUDIO_GAIN_CONSTANT;
		g->pts_cnt = 1;
		g->value.push_back (pl.gain);
		clip->gain = g;
	}
	clip->automation = pl.automation;

	/* fades the source clip carries itself */
	StoredObject& sc = *sources.front ();
	// Gives null for a fade that is missing, empty or longer than the clip, and for types other
	// than the two linear ones. The transition it makes has no timeline item, so it cannot be
	// taken for a neighbour of the clip; the fade queries return it when no such neighbour
	// applies.
	auto own_fade = [&] (uint16_t len_pid, uint16_t type_pid, int kind) -> aafiTransition* {
		int64_t flen = 0;
		uint32_t type = FadeNone;
		if (!sc.read_i64 (len_pid, flen) || flen <= 0 || flen > len) {
			return nullptr;
		}
		sc.read_u32 (type_pid, type);
		if (type != FadeLinearAmp && type != FadeLinearPower) {
			return nullptr;
		}
		TrackBuild none;
		aafiTransition* tr = add_transition (none, pos, flen, kind | (type == FadeLinearAmp ? AAFI_INTERPOL_LINEAR : AAFI_INTERPOL_POWER), 0);
		return tr;
	};
	clip->fadein = own_fade (PID::SourceClip_FadeInLength, PID::SourceClip_FadeInType, AAFI_TRANS_FADE_IN);
	clip->fadeout = own_fade (PID::SourceClip_FadeOutLength, PID::SourceClip_FadeOutType, AAFI_TRANS_FADE_OUT);

	clip->timelineItem = append_item (t, AAFI_AUDIO_CLIP, clip);
	++t.track->clipCount;
	t.end = std::max (t.end, pos + len);
	AAFI_TRACE (&_aafi, "  Clip at %lld, %lld long, from %lld: %s%s", (long long) pos, (long long) len, (long long) clip->essence_offset,
	            clip->essencePointerList && clip->essencePointerList->essenceFile ? clip->essencePointerList->essenceFile->unique_name.c_str () : "(no essence)",
	            clip->mute ? " (muted)" : "");
	return clip;
}

CompositionReader::Mob*
CompositionReader::find_mob (MobID const& id)
{
	auto m = _mobs.find (id);
	return m == _mobs.end () ? nullptr : &m->second;
}

StoredObject*
CompositionReader::descriptor (Mob& mob)
{
	if (!mob.descriptor_read) {
		// A flag of its own, because a null descriptor can also be the answer and should not be
		// looked up again. The mob keeps the object, and callers just borrow the pointer.
		mob.descriptor_read = true;
		mob.descriptor = mob.object->strong_ref (PID::SourceMob_EssenceDescription);
	}
	return mob.descriptor.get ();
}

// Looks up a slot of a mob once and keeps the answer, including the answer that there is no such
// slot, so the result is never null and found must be tested. For mobs other than file sources it
// also finds the source clip that leads on to the next mob.
CompositionReader::SlotTarget*
CompositionReader::slot_target (Mob& mob, MobID const& id, uint32_t slot_id)
{
	auto key = std::make_pair (id, slot_id);
	auto found = _targets.find (key);
	if (found != _targets.end ()) {
		return &found->second;
	}
	SlotTarget& target = _targets[key];
	if (!mob.slots_read) {
		mob.slots_read = true;
		mob.slots = mob.object->strong_refs (PID::Mob_Slots);
	}
	uint32_t sound_slots = 0;
	uint32_t sound_index = 0;
	for (auto const& s : mob.slots) {
		uint32_t sid = 0;
		s->read_u32 (PID::MobSlot_SlotID, sid);
		std::unique_ptr<StoredObject> seg = s->strong_ref (PID::MobSlot_Segment);
		Auid def;
		const bool sound = seg && data_definition (*seg, def) && is_sound (def);
		if (sound) {
			++sound_slots;
		}
		// The loop goes on after the slot is found, because the number of sound slots in the whole
		// mob is needed at the end.
		if (sid != slot_id || target.found) {
			continue;
		}
		target.found = true;
		if (sound) {
			sound_index = sound_slots;
		}
		s->read_rational (PID::TimelineMobSlot_EditRate, target.rate);
		int64_t origin = 0;
		if (s->read_i64 (PID::TimelineMobSlot_Origin, origin) && usable_units (origin)) {
			target.origin = origin;
		}
		// A file source is where the chain ends, so rate, origin and channel are enough there.
		if (mob.kind == Mob::Source || !seg) {
			continue;
		}
		/* the source clip the slot plays: the segment itself, or the first of
		 * its sequence, choices or inputs */
		std::unique_ptr<StoredObject> at = std::move (seg);
		// Goes down one level per turn into the first part that is neither filler nor transition.
		// An object of another class has no parts here, so the search ends with null; the depth
		// limit ends it for nesting that goes on too long.
		for (int depth = 0; at && depth < ObjectStore::max_depth && !at->is_a (Class::SourceClip); ++depth) {
			std::vector<std::unique_ptr<StoredObject>> inner;
			if (at->is_a (Class::Sequence)) {
				inner = at->strong_refs (PID::Sequence_Components);
			} else if (at->is_a (Class::EssenceGroup)) {
				inner = at->strong_refs (PID::EssenceGroup_Choices);
			} else if (at->is_a (Class::OperationGroup)) {
				inner = at->strong_refs (PID::OperationGroup_InputSegments);
			}
			std::unique_ptr<StoredObject> next;
			for (auto& i : inner) {
				if (!i->is_a (Class::Filler) && !i->is_a (Class::Transition)) {
					next = std::move (i);
					break;
				}
			}
			at = std::move (next);
		}
		// The depth limit may have stopped the loop at something that is not a source clip, hence
		// the second test.
		if (at && at->is_a (Class::SourceClip)) {
			target.clip = std::move (at);
		}
	}
	// The slot's place among the sound slots is its channel, counted from 1: with two sound slots,
	// the second is channel 2. A lone sound slot gets no number, so that a clip on it is not tied
	// to one channel.
	if (target.found && sound_slots > 1) {
		target.channel = sound_index;
	}
	return &target;
}

// Follows a clip from mob to mob until a file source is reached, adding the offset of each step to
// extra_offset in units of rate. Returns false if the clip refers to nothing, and true with an
// empty Source if the chain breaks off on the way. Loops and offsets out of range throw, and that
// ends the load.
bool
CompositionReader::resolve (StoredObject& source_clip, aafRational_t rate, Source& out, aafPosition_t& extra_offset)
{
	MobID id;
	uint32_t slot_id = 0;
	if (!source_clip.read_mob_id (PID::SourceReference_SourceID, id) || id.is_null ()) {
		AAFI_WARNING (&_aafi, "\"%s\": a clip that refers to no source", source_clip.path ().c_str ());
		return false;
	}
	source_clip.read_u32 (PID::SourceReference_SourceMobSlotID, slot_id);
	std::set<MobID> seen;
	std::string master_name;
	for (int step = 0;; ++step) {
		// Meeting a mob a second time is a loop, even through another slot; the step limit also
		// stops chains of different mobs that are too long.
		if (step >= max_source_steps || !seen.insert (id).second) {
			throw ReadError ("\"" + source_clip.path () + "\": the source references of a clip loop");
		}
		Mob* mob = find_mob (id);
		if (!mob) {
			AAFI_WARNING (&_aafi, "\"%s\": a clip refers to a mob the file does not hold", source_clip.path ().c_str ());
			out = Source ();
			return true;
		}
		if (mob->kind == Mob::Source) {
			StoredObject* d = descriptor (*mob);
			if (!d || !d->is_a (Class::FileDescriptor)) {
				AAFI_WARNING (&_aafi, "\"%s\": a clip's source is not a file", mob->object->path ().c_str ());
				out = Source ();
				return true;
			}
			SlotTarget* target = slot_target (*mob, id, slot_id);
			// The name of the first master mob on the way goes along, because essence_file()
			// prefers it to the name of the file mob.
			out.file = essence_file (*mob, id, master_name);
			out.channel = target->channel;
			if (target->found && valid_rate (target->rate)) {
				extra_offset += aafi_convertUnit (target->origin, &target->rate, &rate);
			}
			if (!usable_units (extra_offset)) {
				throw ReadError ("\"" + source_clip.path () + "\": a clip's offset into its source is beyond any timeline");
			}
			return true;
		}
		if (mob->kind != Mob::Master) {
			AAFI_WARNING (&_aafi, "\"%s\": a clip refers to a composition within the composition", source_clip.path ().c_str ());
			out = Source ();
			return true;
		}
		if (master_name.empty ()) {
			master_name = mob->name;
		}
		SlotTarget* target = slot_target (*mob, id, slot_id);
		if (!target->found || !target->clip || !valid_rate (target->rate)) {
			AAFI_WARNING (&_aafi, "\"%s\": a clip refers to a slot of \"%s\" that plays no file", source_clip.path ().c_str (), mob->name.c_str ());
			out = Source ();
			return true;
		}
		StoredObject& next = *target->clip;
		int64_t start = 0;
		if (next.read_i64 (PID::SourceClip_StartTime, start) && usable_units (start)) {
			// The start is counted at the rate of the slot it was found in: 48000 units at 48000/1
			// add 25 units for a track at 25/1.
			extra_offset += aafi_convertUnit (start, &target->rate, &rate);
			if (!usable_units (extra_offset)) {
				throw ReadError ("\"" + source_clip.path () + "\": a clip's offset into its source is beyond any timeline");
			}
		}
		if (!next.read_mob_id (PID::SourceReference_SourceID, id) || id.is_null ()) {
			AAFI_WARNING (&_aafi, "\"%s\": \"%s\" refers to no file", source_clip.path ().c_str (), mob->name.c_str ());
			out = Source ();
			return true;
		}
		// Cleared first, so that the slot number of the last step is not used again if this
		// reference has none.
		slot_id = 0;
		next.read_u32 (PID::SourceReference_SourceMobSlotID, slot_id);
	}
}

// Names used three times come out as "Kick", "Kick_2" and "Kick_3". If a file is itself called
// "Kick_2", that one is taken already and the search moves on to the next number.
std::string
CompositionReader::unique_name (std::string const& name)
{
	int& n = _names[name];
	++n;
	if (n == 1) {
		return name;
	}
	for (;; ++n) {
		const std::string candidate = name + "_" + std::to_string (n);
		if (!_names.count (candidate)) {
			_names[candidate] = 1;
			return candidate;
		}
	}
}

std::string
CompositionReader::locate (std::string const& original) const
{
	if (original.empty ()) {
		return std::string ();
	}
	// Relative paths are not tried as they stand, since they would be looked up from the directory
	// the program happens to run in.
	if (original[0] == '/' && is_regular_file (original)) {
		return original;
	}
	/* moved with the AAF file: beside it */
	const size_t cut = original.find_last_of ("/\\");
	// Either kind of slash ends a directory, because the path may come from another system:
	// "C:\audio\a.wav" gives "a.wav".
	const std::string base = cut == std::string::npos ? original : original.substr (cut + 1);
	if (base.empty () || base == "." || base == "..") {
		return std::string ();
	}
	gchar* dir = g_path_get_dirname (_aafi.aafFile.c_str ());
	const std::string beside = std::string (dir) + "/" + base;
	g_free (dir);
	return is_regular_file (beside) ? beside : std::string ();
}

// There is one record per file mob, shared by the clips that use it, so its name comes from the
// first clip that gets here. The caller must have checked that the mob has a file descriptor, as
// resolve() does, since it is used below without a test.
aafiAudioEssenceFile*
CompositionReader::essence_file (Mob& mob, MobID const& id, std::string const& master_name)
{
	auto known = _files.find (id);
	if (known != _files.end ()) {
		return known->second;
	}
	_model.files.emplace_back ();
	aafiAudioEssenceFile* f = &_model.files.back ();
	_files[id] = f;
	f->name = !master_name.empty () ? master_name : !mob.name.empty () ? mob.name : std::string ("Audio");
	f->unique_name = unique_name (f->name);

	StoredObject* d = descriptor (mob);
	if (d->is_a (Class::WAVEDescriptor)) {
		f->container = AAFI_ESSENCE_WAVE;
		d->read_bytes (PID::WAVEDescriptor_Summary, f->summary);
	} else if (d->is_a (Class::AIFCDescriptor)) {
		f->container = AAFI_ESSENCE_AIFC;
		d->read_bytes (PID::AIFCDescriptor_Summary, f->summary);
	} else if (d->is_a (Class::SoundDescriptor)) {
		f->container = AAFI_ESSENCE_PCM;
	}
	aafRational_t rate = { 0, 1 };
	// A sound descriptor states the format in properties; for the others it has to be read from
	// the WAVE or AIFF header kept in the summary.
	if (d->is_a (Class::SoundDescriptor)) {
		uint32_t channels = 0;
		uint32_t bits = 0;
		d->read_u32 (PID::SoundDescriptor_Channels, channels);
		d->read_u32 (PID::SoundDescriptor_QuantizationBits, bits);
		d->read_rational (PID::SoundDescriptor_AudioSamplingRate, rate);
		// Limited before it is narrowed to 16 bits, where 65537 channels would otherwise turn into
		// 1.
		f->channels = (uint16_t) std::min<uint32_t> (channels, 1024);
		f->samplesize = (uint16_t) std::min<uint32_t> (bits, 64);
	} else if (!f->summary.empty ()) {
		std::string const& s = f->summary;
		EssenceFormat::Reader from_summary = [&s] (uint64_t at, size_t n, uint8_t* out) {
			// Compared by subtraction so that a large n cannot wrap around: with 10 bytes, a read
			// of 4 at 8 fails because just 2 are left.
			if (at > s.size () || n > s.size () - at) {
				return false;
			}
			memcpy (out, s.data () + at, n);
			return true;
		};
		EssenceFormat fmt;
		std::string why;
		if (f->container == AAFI_ESSENCE_WAVE ? fmt.read_wave (from_summary, s.size (), why) : fmt.read_aiff (from_summary, s.size (), why)) {
			f->channels = fmt.channels;
			f->samplesize = fmt.bits;
			rate = { (int32_t) fmt.rate, 1 };
		}
	}
	// Still 0/1 if neither way gave a rate, and then the general sample rate of the file
	// descriptor is tried.
	if (!valid_rate (rate)) {
		d->read_rational (PID::FileDescriptor_SampleRate, rate);
	}
	if (valid_rate (rate)) {
		f->samplerateRational = rate;
		// Fractional rates are rounded for the whole-number field, 48000000/1001 to 47952, while
		// samplerateRational keeps the exact one.
		f->samplerate = (uint32_t) std::llround ((double) rate.numerator / rate.denominator);
	}
	int64_t length = 0;
	if (d->read_i64 (PID::FileDescriptor_Length, length) && length >= 0 && usable_units (length)) {
		f->length = length;
	}

	for (auto const& loc : d->strong_refs (PID::EssenceDescriptor_Locator)) {
		std::string url;
		if (loc->is_a (Class::NetworkLocator) && loc->read_string (PID::NetworkLocator_URLString, url) && !url.empty ()) {
			f->original_file_path = path_of_locator (url);
			break;
		}
	}
	// Embedded audio needs no search on disk; the path of the original is kept either way, but a
	// usable one is looked for just for external files.
	auto data = _essence_data.find (id);
	if (data != _essence_data.end ()) {
		f->is_embedded = true;
		f->data_object_path = data->second;
	} else {
		f->usable_file_path = locate (f->original_file_path);
	}

	// The first file with a known rate sets that of the composition. Later files that differ keep
	// their own rate and cause a warning.
	if (!_model.audio.samplerate && f->samplerate) {
		_model.audio.samplerate = f->samplerate;
		_model.audio.samplerateRational = f->samplerateRational;
	} else if (f->samplerate && f->samplerate != _model.audio.samplerate) {
		AAFI_WARNING (&_aafi, "\"%s\" is at %u Hz, the composition at %u Hz", f->unique_name.c_str (), f->samplerate, _model.audio.samplerate);
	}
	if (!_model.audio.samplesize && f->samplesize) {
		_model.audio.samplesize = f->samplesize;
	}

	if (_last_file) {
		_last_file->next = f;
	} else {
		_model.audio.essenceFiles = f;
	}
	_last_file = f;
	AAFI_TRACE (&_aafi, "Essence \"%s\": %s, %u channels at %u Hz, %u bits%s%s", f->unique_name.c_str (), f->is_embedded ? "embedded" : "external",
	            f->channels, f->samplerate, f->samplesize, f->original_file_path.empty () ? "" : ", ", f->original_file_path.c_str ());
	return f;
}

/*
 * Holds a region: a window onto one or more sources, placed on the timeline, with flags,
 * transients, effects and saved state. The start says where the window begins in the source, while
 * the length carries both the duration and the timeline position, so moving a region rewrites its
 * length. Public edits check the lock and the source bounds where they apply, write through the
 * internal setters and then send one change, which is repeated on a signal shared by all regions.
 * Sources are counted as used for as long as a region lists them. Effects are guarded by their own
 * lock, which is released before a change goes out.
 */
#include <algorithm>
#include <cmath>
#include <mutex>
#include <sstream>
#include <unordered_set>

#include "zelt/compose.h"
#include "zelt/xml.h"

#include "velmor/edit/filter.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/region_solo_selection.h"
#include "velmor/plugins/region_fx_plugin.h"
#include "zelt/transmitter.h"
#include "velmor/session/session.h"

using namespace VELMOR;
using namespace Temporal;

namespace VELMOR {
namespace Properties {
	// The strings are the names under which values are looked up in saved state, as
	// TimecntProperty::set_value does, so changing one loses what was saved under the old name.
	// They need not match the identifier: reg_group is "rgroup".
	ZELT::PropertyDescriptor<bool> muted ("muted");
	ZELT::PropertyDescriptor<bool> region_tempo ("region-tempo");
	ZELT::PropertyDescriptor<bool> region_meter ("region-meter");
	ZELT::PropertyDescriptor<bool> opaque ("opaque");
	ZELT::PropertyDescriptor<bool> locked ("locked");
	ZELT::PropertyDescriptor<bool> video_locked ("video-locked");
	ZELT::PropertyDescriptor<bool> automatic ("automatic");
	ZELT::PropertyDescriptor<bool> whole_file ("whole-file");
	ZELT::PropertyDescriptor<bool> import ("import");
	ZELT::PropertyDescriptor<bool> external ("external");
	ZELT::PropertyDescriptor<bool> sync_marked ("sync-marked");
	ZELT::PropertyDescriptor<bool> left_of_split ("left-of-split");
	ZELT::PropertyDescriptor<bool> right_of_split ("right-of-split");
	ZELT::PropertyDescriptor<bool> valid_transients ("valid-transients");
	ZELT::PropertyDescriptor<timepos_t> start ("start");
	ZELT::PropertyDescriptor<timecnt_t> length ("length");
	ZELT::PropertyDescriptor<timepos_t> sync_position ("sync-position");
	ZELT::PropertyDescriptor<layer_t> layer ("layer");
	ZELT::PropertyDescriptor<timepos_t> ancestral_start ("ancestral-start");
	ZELT::PropertyDescriptor<timecnt_t> ancestral_length ("ancestral-length");
	ZELT::PropertyDescriptor<float> stretch ("stretch");
	ZELT::PropertyDescriptor<float> shift ("shift");
	ZELT::PropertyDescriptor<uint64_t> layering_index ("layering-index");
	ZELT::PropertyDescriptor<std::string> tags ("tags");
	ZELT::PropertyDescriptor<uint64_t> reg_group ("rgroup");
	ZELT::PropertyDescriptor<bool> contents ("contents");
	ZELT::PropertyDescriptor<bool> region_fx_changed ("region-fx-changed");
	ZELT::PropertyDescriptor<TimeDomain> time_domain ("time-domain");
}
}

ZELT::Signal<void (std::shared_ptr<Region>, ZELT::PropertyChange const&)> Region::RegionsPropertyChanged;

// True only when the node has the property, its text parses and the value is not identical to the
// present one. In the other cases the property keeps its value and reports no change.
bool
TimecntProperty::set_value (XMLNode const& node)
{
	XMLProperty const* p = node.property (property_name ());
	if (!p) {
		return false;
	}
	timecnt_t v (_current);
	if (!ZELT::string_to (p->value (), v) || identical (v, _current)) {
		return false;
	}
	force_set (v);
	return true;
}

// Guards the group id counters and the map below, which all regions share.
std::mutex Region::_operation_rgroup_mutex;
// From an old group and the kind of operation to the new group, so that regions of one group
// handled by the same operation land in one new group.
std::map<std::pair<uint64_t, int>, uint64_t> Region::_operation_rgroup_map;
uint64_t Region::_retained_group_id = 0;
uint64_t Region::_retained_take_cnt = 0;
uint64_t Region::_next_group_id = 0;

void
Region::make_property_quarks ()
{
}

// Initialisers for a region made without a model; td is the time domain of the zero times. It
// expands inside a member initialiser list, so the constructor supplies the commas around it.
#define REGION_DEFAULT_STATE(td)                                   \
	_sync_marked (Properties::sync_marked, false)                  \
	, _left_of_split (Properties::left_of_split, false)            \
	, _right_of_split (Properties::right_of_split, false)          \
	, _valid_transients (Properties::valid_transients, false)      \
	, _start (Properties::start, timepos_t (td))                   \
	, _length (Properties::length, timecnt_t (td))                 \
	, _sync_position (Properties::sync_position, timepos_t (td))   \
	, _muted (Properties::muted, false)                            \
	, _opaque (Properties::opaque, true)                           \
	, _locked (Properties::locked, false)                          \
	, _video_locked (Properties::video_locked, false)              \
	, _automatic (Properties::automatic, false)                    \
	, _whole_file (Properties::whole_file, false)                  \
	, _import (Properties::import, false)                          \
	, _external (Properties::external, false)                      \
	, _hidden (Properties::hidden, false)                          \
	, _ancestral_start (Properties::ancestral_start, timepos_t (td)) \
	, _ancestral_length (Properties::ancestral_length, timecnt_t (td)) \
	, _stretch (Properties::stretch, 1.0f)                         \
	, _shift (Properties::shift, 1.0f)                             \
	, _layering_index (Properties::layering_index, 0)              \
	, _tags (Properties::tags, "")                                 \
	, _reg_group (Properties::reg_group, 0)                        \
	, _contents (Properties::contents, false)

// The same members, taken as plain values from another region. Tempo, meter, transients and
// effects are not in the list; the constructors that use it deal with those in their bodies.
#define REGION_COPY_STATE(other)                                   \
	_sync_marked (Properties::sync_marked, other->_sync_marked.val ()) \
	, _left_of_split (Properties::left_of_split, other->_left_of_split.val ()) \
	, _right_of_split (Properties::right_of_split, other->_right_of_split.val ()) \
	, _valid_transients (Properties::valid_transients, other->_valid_transients.val ()) \
	, _start (Properties::start, other->_start.val ())             \
	, _length (Properties::length, other->_length.val ())          \
	, _sync_position (Properties::sync_position, other->_sync_position.val ()) \
	, _muted (Properties::muted, other->_muted.val ())             \
	, _opaque (Properties::opaque, other->_opaque.val ())          \
	, _locked (Properties::locked, other->_locked.val ())          \
	, _video_locked (Properties::video_locked, other->_video_locked.val ()) \
	, _automatic (Properties::automatic, other->_automatic.val ()) \
	/* a copy is never the region standing for its sources */       \
	, _whole_file (Properties::whole_file, false)                  \
	, _import (Properties::import, other->_import.val ())          \
	, _external (Properties::external, other->_external.val ())    \
	, _hidden (Properties::hidden, other->_hidden.val ())          \
	, _ancestral_start (Properties::ancestral_start, other->_ancestral_start.val ()) \
	, _ancestral_length (Properties::ancestral_length, other->_ancestral_length.val ()) \
	, _stretch (Properties::stretch, other->_stretch.val ())       \
	, _shift (Properties::shift, other->_shift.val ())             \
	, _layering_index (Properties::layering_index, other->_layering_index.val ()) \
	, _tags (Properties::tags, other->_tags.val ())                \
	, _reg_group (Properties::reg_group, other->_reg_group.val ()) \
	, _contents (Properties::contents, other->_contents.val ())

// The region spans the whole first source from timeline zero: a source of 48000 samples gives
// start 0 and length 48000. With no sources it stays at length zero.
Region::Region (Session& s, DataType type, SourceList const& srcs)
	: SessionObject (s, "toBeRenamed")
	, _type (type)
	, REGION_DEFAULT_STATE (type == DataType::MIDI ? BeatTime : AudioTime)
	, _layer (0)
{
	register_properties ();
	use_sources (srcs);
	if (!srcs.empty ()) {
		timecnt_t l = srcs.front ()->length ();
		_length = timecnt_t (l, timepos_t (l.time_domain ()));
		_ancestral_length = _length.val ();
	}
	connect_own_signals ();
}

// Copies a region, optionally leaving out its first part. Start and position move by the same
// offset, so the material keeps its place: position 10000, start 3000 and length 6000 with an
// offset of 2000 give 12000, 5000 and 4000, and the end stays at 16000.
Region::Region (std::shared_ptr<const Region> other, timecnt_t const& offset)
	: SessionObject (other->session (), other->name ())
	, _type (other->data_type ())
	, REGION_COPY_STATE (other)
	, _layer (other->_layer)
{
	register_properties ();
	use_sources (other->_sources);
	// use_sources has just filled the empty master list with the playing sources; the other
	// region's own masters replace them here.
	_master_sources = other->_master_sources;
	// Transients are kept in source samples, so they hold for the copy even when its start moves.
	_transients = other->_transients;
	_analysed_transients = other->_analysed_transients;
	_transients_analysed = other->_transients_analysed;
	_analysed_edited = other->_analysed_edited;
	_tempo = other->_tempo;
	_meter = other->_meter;
	if (!offset.is_zero ()) {
		_start = other->start () + offset;
		_length = timecnt_t (other->length ().distance ().earlier (offset), other->position () + offset);
		// The sync point is kept in source time too. It needs no shift, but one that lies before
		// the new start has been cut away: 4500 is dropped when the start becomes 5000.
		if (_sync_marked && _sync_position.val () < _start.val ()) {
			_sync_marked = false;
			_sync_position = _start.val ();
		}
	}
	// These describe how the other region came about and do not pass to the copy.
	_left_of_split = false;
	_right_of_split = false;
	copy_plugins (*other);
	connect_own_signals ();
}

// The same window and settings on other sources, whose first one decides the data type. Transients
// are not taken over, since they are positions in the other region's material.
Region::Region (std::shared_ptr<const Region> other, SourceList const& srcs)
	: SessionObject (other->session (), other->name ())
	, _type (srcs.empty () ? other->data_type () : srcs.front ()->type ())
	, REGION_COPY_STATE (other)
	, _layer (other->_layer)
{
	register_properties ();
	use_sources (srcs);
	_master_sources = srcs;
	_tempo = other->_tempo;
	_meter = other->_meter;
	copy_plugins (*other);
	connect_own_signals ();
}

// The solo set holds plain addresses. Without the removal, a later region allocated at the same
// address would appear to be selected.
Region::~Region ()
{
	set_selected_for_solo (*this, false);
	drop_sources ();
}

namespace {

/* the regions selected for solo (kept past the end of the program:
 * regions may go late) */
std::mutex& solo_lock = *new std::mutex;
std::unordered_set<Region const*>&
solo_selected ()
{
	static std::unordered_set<Region const*>* regions = new std::unordered_set<Region const*>;
	return *regions;
}

} // namespace

bool
VELMOR::selected_for_solo (Region const& r)
{
	std::lock_guard<std::mutex> lm (solo_lock);
	return solo_selected ().count (&r) != 0;
}

void
VELMOR::set_selected_for_solo (Region const& r, bool yn)
{
	std::lock_guard<std::mutex> lm (solo_lock);
	if (yn) {
		solo_selected ().insert (&r);
	} else {
		solo_selected ().erase (&r);
	}
}

// Registers the members that the generic property code handles, such as the walk in
// derive_properties. A new property has to be added here as well as to both initialiser macros.
// The layer, tempo, meter and transients are not registered, so state and _set_state treat them by
// hand.
void
Region::register_properties ()
{
	add_property (_sync_marked);
	add_property (_left_of_split);
	add_property (_right_of_split);
	add_property (_valid_transients);
	add_property (_start);
	add_property (_length);
	add_property (_sync_position);
	add_property (_muted);
	add_property (_opaque);
	add_property (_locked);
	add_property (_video_locked);
	add_property (_automatic);
	add_property (_whole_file);
	add_property (_import);
	add_property (_external);
	add_property (_hidden);
	add_property (_ancestral_start);
	add_property (_ancestral_length);
	add_property (_stretch);
	add_property (_shift);
	add_property (_layering_index);
	add_property (_tags);
	add_property (_reg_group);
	add_property (_contents);
}

// Repeats each change of this region on the signal shared by all regions, with a pointer that
// keeps the region alive during the call.
void
Region::connect_own_signals ()
{
	PropertyChanged.connect_same_thread (_own_change_connection, [this] (ZELT::PropertyChange const& what) {
		std::shared_ptr<Region> self;
		try {
			// Throws while no shared_ptr owns the region, as during construction; such a change is
			// not repeated on the shared signal.
			self = shared_from_this ();
		} catch (std::bad_weak_ptr&) {
			return;
		}
		RegionsPropertyChanged (self, what);
	});
}

// Replaces the sources and moves the use counts along. A source listed twice is counted twice, and
// drop_sources gives back one count per entry in the same way, so the list must not be changed
// without adjusting the counts.
void
Region::use_sources (SourceList const& srcs)
{
	for (auto const& s : _sources) {
		s->dec_use_count ();
	}
	_sources = srcs;
	for (auto const& s : _sources) {
		s->inc_use_count ();
	}
	// Only an empty master list is filled, so giving the region other sources later keeps the
	// masters it began with.
	if (_master_sources.empty ()) {
		_master_sources = srcs;
	}
}

void
Region::drop_sources ()
{
	for (auto const& s : _sources) {
		s->dec_use_count ();
	}
	// Emptied so that a second call has no counts left to give back.
	_sources.clear ();
	_master_sources.clear ();
}

void
Region::set_playlist (std::weak_ptr<Playlist> pl)
{
	_playlist = pl;
}

bool
Region::apply_change (ZELT::PropertyBase const& p)
{
	return Stateful::apply_change (p);
}

void
Region::set_properties (ZELT::PropertyList const& plist)
{
	ZELT::PropertyChange what;
	for (auto const& p : plist) {
		if (Stateful::apply_change (*p.second)) {
			what.add (p.first);
		}
	}
	if (plist.property (ZELT::PropertyID (Properties::name.property_id))) {
		const ZELT::PropertyTemplate<std::string>* n = plist.property (Properties::name);
		if (n) {
			_name = n->val ();
		}
	}
}

/* ---- time conversions */

timepos_t
Region::source_position () const
{
	// Where the source's zero would lie on the timeline: position 10000 with start 3000 gives
	// 7000. The conversions between source and timeline below rest on this point.
	return position ().earlier (timecnt_t (_start.val (), position ()));
}

timecnt_t
Region::source_length (uint32_t n) const
{
	std::shared_ptr<Source> s = source (n);
	// An index without a source gives a zero length in the region's own time domain.
	return s ? s->length () : timecnt_t (time_domain ());
}

timepos_t
Region::source_relative_position (timepos_t const& p) const
{
	// With the source's zero at 7000, the timeline position 12000 is 5000 in the source.
	return timepos_t (source_position ().distance (p));
}

timepos_t
Region::region_relative_position (timepos_t const& p) const
{
	return timepos_t (position ().distance (p));
}

Beats
Region::source_beats_to_absolute_beats (Beats b) const
{
	return source_position ().beats () + b;
}

timepos_t
Region::source_beats_to_absolute_time (Beats b) const
{
	// A number of beats lasts a different time depending on the tempo where it begins, so the
	// count is anchored at the source's zero.
	return source_position () + timecnt_t (b, source_position ());
}

Beats
Region::absolute_time_to_source_beats (timepos_t const& t) const
{
	return source_position ().distance (t).beats ();
}

timepos_t
Region::region_beats_to_absolute_time (Beats b) const
{
	return position () + timecnt_t (b, position ());
}

Beats
Region::region_distance_to_region_beats (timecnt_t const& d) const
{
	// The distance is anchored again at the region's position, because the one it arrives with may
	// lie under another tempo.
	return timecnt_t (d.distance (), position ()).beats ();
}

/* ---- sync point */

timepos_t
Region::sync_position () const
{
	// The sync point is stored in source time, so it stays on the same spot of the material when
	// the front is trimmed. Without a mark the region's position serves instead.
	if (_sync_marked) {
		return source_position () + timecnt_t (_sync_position.val (), source_position ());
	}
	return position ();
}

// The distance is not signed; dir tells the side: 1 after the position, -1 before it, 0 for none
// or equal. With the source's zero at 7000 and a stored sync of 4500, the point is at 11500, which
// for position 10000 gives 1500 and dir 1.
timecnt_t
Region::sync_offset (int& dir) const
{
	if (!_sync_marked) {
		dir = 0;
		return timecnt_t (time_domain ());
	}
	const timepos_t sp = sync_position ();
	if (sp >= position ()) {
		dir = sp == position () ? 0 : 1;
		return position ().distance (sp);
	}
	dir = -1;
	return sp.distance (position ());
}

// Finds the position at which the sync point falls on pos: with a sync offset of 1500 after the
// position, 20000 gives 18500. A result before the timeline's start becomes zero.
timepos_t
Region::adjust_to_sync (timepos_t const& pos) const
{
	int dir;
	timecnt_t off = sync_offset (dir);
	if (dir > 0) {
		return pos > off ? pos.earlier (off) : timepos_t (pos.time_domain ());
	}
	if (dir < 0) {
		return pos + off;
	}
	return pos;
}

void
Region::set_sync_position (timepos_t const& absolute_pos)
{
	// Turned into source time before it is compared and stored: 11500 on the timeline becomes 4500
	// when the source's zero is at 7000.
	const timepos_t rel = timepos_t (source_position ().distance (absolute_pos));
	if (!_sync_marked || _sync_position.val () != rel) {
		_sync_position = rel;
		_sync_marked = true;
		send_change (ZELT::PropertyChange (Properties::sync_position));
	}
}

void
Region::clear_sync_position ()
{
	if (_sync_marked) {
		_sync_marked = false;
		// Falls back to the start, and listeners hear of it as a change of sync_position, the same
		// as when a mark is set.
		_sync_position = _start.val ();
		send_change (ZELT::PropertyChange (Properties::sync_position));
	}
}

/* ---- flags */

#define FLAG_SETTER(fn, member, prop)                                 \
	void Region::fn (bool yn)                                         \
	{                                                                 \
		if (member.val () != yn) {                                    \
			member = yn;                                              \
			send_change (ZELT::PropertyChange (Properties::prop));    \
		}                                                             \
	}

// A setter whose flag already has the wanted value sends nothing, so a handler that writes the
// same value back does not set off a loop.
FLAG_SETTER (set_muted, _muted, muted)
FLAG_SETTER (set_opaque, _opaque, opaque)
FLAG_SETTER (set_locked, _locked, locked)
FLAG_SETTER (set_video_locked, _video_locked, video_locked)
FLAG_SETTER (set_hidden, _hidden, hidden)
FLAG_SETTER (set_whole_file, _whole_file, whole_file)
FLAG_SETTER (set_automatic, _automatic, automatic)
FLAG_SETTER (set_import, _import, import)
FLAG_SETTER (set_external, _external, external)

void
Region::set_layer (layer_t l)
{
	// The layer is a plain member and not a property, so the change is announced by hand.
	if (_layer != l) {
		_layer = l;
		send_change (ZELT::PropertyChange (Properties::layer));
	}
}

void
Region::raise ()
{
	// The order of layers belongs to the playlist; a region without one has nothing to be raised
	// above. The three methods below work the same way.
	if (std::shared_ptr<Playlist> pl = playlist ()) {
		pl->raise_region (shared_from_this ());
	}
}

void
Region::lower ()
{
	if (std::shared_ptr<Playlist> pl = playlist ()) {
		pl->lower_region (shared_from_this ());
	}
}

void
Region::raise_to_top ()
{
	if (std::shared_ptr<Playlist> pl = playlist ()) {
		pl->raise_region_to_top (shared_from_this ());
	}
}

void
Region::lower_to_bottom ()
{
	if (std::shared_ptr<Playlist> pl = playlist ()) {
		pl->lower_region_to_bottom (shared_from_this ());
	}
}

/* ---- editing */

void
Region::set_position_internal (timepos_t const& pos)
{
	// Moves without asking for the lock and without sending a change; both are left to the
	// callers. A negative position becomes zero, and the result is brought into the region's time
	// domain.
	timepos_t p = pos;
	if (p.is_negative ()) {
		p = timepos_t (p.time_domain ());
	}
	if (p.time_domain () != time_domain ()) {
		p.set_time_domain (time_domain ());
	}
	// The position is part of the length value, so the duration is kept and anchored at the new
	// place.
	_length = timecnt_t (_length.val ().distance (), p);
}

void
Region::set_length_internal (timecnt_t const& len)
{
	// Only the duration of len is taken; its own anchor is replaced by the region's position.
	_length = timecnt_t (len.distance (), position ());
}

void
Region::set_start_internal (timepos_t const& s)
{
	_start = s;
}

void
Region::set_position (timepos_t const& pos)
{
	// A locked region or an unchanged position ends here without a change being sent.
	if (!can_move () || pos == position ()) {
		return;
	}
	set_position_internal (pos);
	// Reported as a change of length, because that is the property which holds the position.
	send_change (ZELT::PropertyChange (Properties::length));
}

// Sets position and duration in one step, so listeners get a single change and do not see a state
// between the two. Unlike set_length, it asks neither for the lock nor for the bounds of the
// sources.
void
Region::retime (timepos_t const& pos, timecnt_t const& len)
{
	timepos_t p = pos;
	if (p.is_negative ()) {
		p = timepos_t (time_domain ());
	}
	p.set_time_domain (time_domain ());
	timepos_t d = len.distance ();
	d.set_time_domain (_length.val ().distance ().time_domain ());
	const timecnt_t l (d, p);
	// Duration and position are compared separately, since a pure move leaves the duration equal.
	if (l.distance () == _length.val ().distance () && p == position ()) {
		return;
	}
	_length = l;
	send_change (ZELT::PropertyChange (Properties::length));
}

// Like set_position but without asking can_move, so a locked region can still be given its first
// place.
void
Region::set_initial_position (timepos_t const& pos)
{
	if (pos == position ()) {
		return;
	}
	set_position_internal (pos);
	send_change (ZELT::PropertyChange (Properties::length));
}

// Sends no change and ignores the lock; a caller that needs listeners to know must tell them
// itself.
void
Region::special_set_position (timepos_t const& pos)
{
	set_position_internal (pos);
}

void
Region::move_to_natural_position ()
{
	if (_sources.empty ()) {
		return;
	}
	const timepos_t np = _sources.front ()->natural_position ();
	// The start is added so that the source's zero lands on its natural position: 8000 with a
	// start of 3000 puts the region at 11000. It goes through set_position, so a locked region
	// stays put.
	set_position (np + timecnt_t (_start.val (), np));
}

void
Region::nudge_position (timecnt_t const& n)
{
	if (!can_move () || n.is_zero ()) {
		return;
	}
	timepos_t p = position ();
	if (n.is_positive ()) {
		p = p + n;
	} else {
		const timecnt_t m = -n;
		// Stops at zero: at position 500, a nudge of -800 gives 0.
		p = (p > m) ? p.earlier (m) : timepos_t (p.time_domain ());
	}
	set_position (p);
}

// Checks a window against the sources and may shorten new_length, so callers must use the value
// they get back. For audio the shortest source decides: with 10000 samples and a start of 4000, a
// length of 8000 becomes 6000. Other data types have no upper limit here.
bool
Region::verify_start_and_length (timepos_t const& new_start, timecnt_t& new_length)
{
	if (new_start.is_negative ()) {
		return false;
	}
	if (_type != DataType::AUDIO) {
		return true;
	}
	for (auto const& s : _sources) {
		const timepos_t send = timepos_t (s->length ());
		// A start exactly at the end of a source is refused too, since nothing would be left to
		// play.
		if (new_start >= send) {
			return false;
		}
		const timecnt_t avail (new_start.distance (send).distance (), position ());
		if (new_length > avail) {
			new_length = avail;
		}
	}
	return true;
}

void
Region::set_length (timecnt_t const& len)
{
	if (locked () || len.is_zero () || len.is_negative ()) {
		return;
	}
	timecnt_t l (len.distance (), position ());
	if (!verify_start_and_length (_start.val (), l)) {
		return;
	}
	// Compared after the cut to the source bounds, so stretching a region that already reaches the
	// end of its source changes nothing.
	if (l == length ()) {
		return;
	}
	set_length_internal (l);
	// With an edited length the region no longer stands for its sources as a whole.
	_whole_file = false;
	// Runs before the change goes out, so that listeners find its results in place.
	recompute_at_end ();
	send_change (ZELT::PropertyChange (Properties::length));
}

void
Region::set_start (timepos_t const& s)
{
	if (locked () || s == _start.val ()) {
		return;
	}
	timecnt_t l = length ();
	if (!verify_start_and_length (s, l)) {
		return;
	}
	set_start_internal (s);
	_whole_file = false;
	send_change (ZELT::PropertyChange (Properties::start));
}

// Slips the material under the region: the start moves while position and length stay.
void
Region::move_start (timecnt_t const& distance)
{
	if (locked () || distance.is_zero ()) {
		return;
	}
	timepos_t ns;
	if (distance.is_positive ()) {
		ns = _start.val () + distance;
		timecnt_t l = length ();
		// A slip forward is refused when the full length would no longer fit: with a source of
		// 10000, length 6000 and start 3000, moving by 2000 leaves 5000, too little. A slip back
		// stops at the beginning of the source.
		if (!verify_start_and_length (ns, l) || l < length ()) {
			return;
		}
	} else {
		const timecnt_t m = -distance;
		ns = (_start.val () > m) ? _start.val ().earlier (m) : timepos_t (_start.val ().time_domain ());
	}
	if (ns == _start.val ()) {
		return;
	}
	set_start_internal (ns);
	_whole_file = false;
	send_change (ZELT::PropertyChange (Properties::start));
}

// The common path of the trims. The front edge and the start move together, so the material keeps
// its place on the timeline, and start and length are reported in one change. A locked region or a
// window without a valid length leaves everything untouched.
void
Region::trim_to_internal (timepos_t const& pos, timecnt_t const& len)
{
	if (locked ()) {
		return;
	}
	/* the start moves with the position */
	timepos_t ns = _start.val ();
	// Trimming from 10000 to 12000 moves the start from 3000 to 5000.
	if (pos > position ()) {
		ns = ns + position ().distance (pos);
	} else if (pos < position ()) {
		const timecnt_t back = pos.distance (position ());
		// With a start of 3000, the front can go back by at most 3000.
		if (back > timecnt_t (ns, pos)) {
			return; /* would begin before the source */
		}
		ns = ns.earlier (back);
	}
	timecnt_t l (len.distance (), pos);
	if (!verify_start_and_length (ns, l) || l.is_zero () || l.is_negative ()) {
		return;
	}
	ZELT::PropertyChange what;
	if (ns != _start.val ()) {
		set_start_internal (ns);
		what.add (Properties::start);
	}
	if (pos != position () || l != length ()) {
		// Anchored at pos again, because a length cut by verify_start_and_length carries the
		// region's old position.
		_length = timecnt_t (l.distance (), pos);
		what.add (Properties::length);
	}
	if (!what.empty ()) {
		_whole_file = false;
		if (what.contains (Properties::start)) {
			recompute_at_start ();
		}
		recompute_at_end ();
		send_change (what);
	}
}

void
Region::trim_front (timepos_t const& new_position)
{
	modify_front (new_position, false);
}

void
Region::cut_front (timepos_t const& new_position)
{
	modify_front (new_position, true);
}

// Moves the front edge while the end stays: a region from 10000 to 16000 trimmed to 12000 keeps a
// length of 4000. Trim and cut have the same effect here.
void
Region::modify_front (timepos_t const& new_position, bool)
{
	if (locked ()) {
		return;
	}
	timepos_t np = new_position;
	const timepos_t sp = source_position ();
	// Stops at the source's zero, so a drag too far to the left takes all there is where
	// trim_to_internal would refuse the whole move.
	if (np < sp) {
		np = sp;
	}
	// An edge at or past the end would leave nothing, so the region is kept as it is.
	if (np >= end_position ()) {
		return;
	}
	const timecnt_t nl = np.distance (end_position ());
	trim_to_internal (np, nl);
}

void
Region::trim_end (timepos_t const& new_endpoint)
{
	modify_end (new_endpoint, false);
}

void
Region::cut_end (timepos_t const& new_endpoint)
{
	modify_end (new_endpoint, true);
}

void
Region::modify_end (timepos_t const& new_endpoint, bool)
{
	if (locked () || new_endpoint < position ()) {
		return;
	}
	// The endpoint is the last position still inside the region, hence the increment: from 10000,
	// an endpoint of 15999 gives a length of 6000.
	const timecnt_t nl = position ().distance (new_endpoint.increment ());
	trim_to_internal (position (), nl);
}

void
Region::trim_to (timepos_t const& pos, timecnt_t const& len)
{
	trim_to_internal (pos, len);
}

/* ---- queries */

OverlapType
Region::coverage (timepos_t const& s, timepos_t const& e) const
{
	// Here e is still inside the range asked about, while the comparison wants exclusive ends. A
	// range ending at 9999 therefore does not touch a region that begins at 10000.
	return Temporal::coverage_exclusive_ends (position (), end_position (), s, e.increment ());
}

bool
Region::overlap_equivalent (std::shared_ptr<const Region> o) const
{
	return coverage (o->position (), o->end ()) != Temporal::OverlapNone;
}

bool
Region::enclosed_equivalent (std::shared_ptr<const Region> o) const
{
	// True whichever of the two lies within the other, so the order of the regions does not
	// matter.
	return (position () >= o->position () && end () <= o->end ()) || (position () <= o->position () && end () >= o->end ());
}

bool
Region::exact_equivalent (std::shared_ptr<const Region> o) const
{
	return start () == o->start () && position () == o->position () && length () == o->length ();
}

bool
Region::size_equivalent (std::shared_ptr<const Region> o) const
{
	// The same window into the source; the place on the timeline is left out.
	return start () == o->start () && length () == o->length ();
}

bool
Region::layer_and_time_equivalent (std::shared_ptr<const Region> o) const
{
	// The start is not compared, so two regions showing different material can match here.
	return _layer == o->_layer && position () == o->position () && length () == o->length ();
}

bool
Region::source_equivalent (std::shared_ptr<const Region> o) const
{
	if (!o || _sources.size () != o->_sources.size ()) {
		return false;
	}
	// Compared by identity and in order: the same two sources swapped do not match.
	for (size_t i = 0; i < _sources.size (); ++i) {
		if (_sources[i] != o->_sources[i]) {
			return false;
		}
	}
	return true;
}

bool
Region::any_source_equivalent (std::shared_ptr<const Region> o) const
{
	for (auto const& a : _sources) {
		for (auto const& b : o->_sources) {
			if (a == b) {
				return true;
			}
		}
	}
	return false;
}

bool
Region::region_list_equivalent (std::shared_ptr<const Region> o) const
{
	// Sees two placements of the same material under one name as equal, wherever they lie on the
	// timeline.
	return size_equivalent (o) && source_equivalent (o) && name () == o->name ();
}

// Adds one region per source to out, each with the same window. "Gtr" with two sources gives
// "Gtr.1" and "Gtr.2"; a region with a single source adds nothing. The region must be owned by a
// shared_ptr.
void
Region::separate_by_channel (std::vector<std::shared_ptr<Region>>& out) const
{
	if (_sources.size () < 2) {
		return;
	}
	for (uint32_t n = 0; n < _sources.size (); ++n) {
		SourceList one (1, _sources[n]);
		ZELT::PropertyList plist;
		plist.add (Properties::start, start ());
		plist.add (Properties::length, length ());
		plist.add (Properties::name, ZELT::string_compose ("%1.%2", name (), n + 1));
		plist.add (Properties::whole_file, false);
		std::shared_ptr<Region> r = RegionFactory::create (shared_from_this (), one, plist, true);
		if (r) {
			out.push_back (r);
		}
	}
}

bool
Region::uses_temporary_source () const
{
	for (auto const& s : _sources) {
		if (s && s->temporary ()) {
			return true;
		}
	}
	return false;
}

bool
Region::uses_source (std::shared_ptr<const Source> src, bool) const
{
	for (auto const& s : _sources) {
		if (s == src) {
			return true;
		}
	}
	// The masters count as used as well, even when the region plays other sources by now.
	for (auto const& s : _master_sources) {
		if (s == src) {
			return true;
		}
	}
	return false;
}

CueMarkers
Region::get_cue_markers () const
{
	CueMarkers ret;
	if (_sources.empty ()) {
		return ret;
	}
	const timepos_t s = _start.val ();
	const timepos_t e = s + length ();
	for (auto const& c : _sources.front ()->cue_markers ()) {
		// The window includes its start but not its end: with start 3000 and length 6000, a marker
		// at 3000 is in and one at 9000 is out. The positions returned remain source positions.
		if (c.position () >= s && c.position () < e) {
			ret.insert (c);
		}
	}
	return ret;
}

void
Region::captured_xruns (XrunPositions& out, bool abs) const
{
	out.clear ();
	if (_sources.empty ()) {
		return;
	}
	const samplepos_t s = _start.val ().samples ();
	const samplepos_t e = s + length ().samples ();
	for (samplepos_t x : _sources.front ()->captured_xruns ()) {
		// With abs every position is passed on as the source holds it, inside the window or not.
		// Otherwise only those in the window are, counted from its start: 4200 with a start of
		// 3000 becomes 1200.
		if (abs) {
			out.push_back (x);
		} else if (x >= s && x < e) {
			out.push_back (x - s);
		}
	}
}

bool
Region::move_cue_marker (CueMarker const& cm, timepos_t const& region_relative)
{
	// The new place must lie within the region; its end is already outside.
	if (_sources.empty () || region_relative.is_negative () || !(timecnt_t (region_relative) < length ())) {
		return false;
	}
	/* the source keeps its markers at positions of its own */
	return _sources.front ()->move_cue_marker (cm, _start.val () + timecnt_t (region_relative));
}

bool
Region::rename_cue_marker (CueMarker& cm, std::string const& str)
{
	return !_sources.empty () && _sources.front ()->rename_cue_marker (cm, str);
}

/* ---- groups */

uint64_t
Region::get_retained_group_id (bool explicitly)
{
	// An id is a running number shifted left by 4, with bit 0 telling whether the group was made
	// explicitly: number 3 gives 48, or 49 when explicit. Without a retained id each call starts a
	// new group.
	std::lock_guard<std::mutex> lm (_operation_rgroup_mutex);
	if (_retained_group_id == 0) {
		++_next_group_id;
		return (_next_group_id << 4) | (explicitly ? 1 : 0);
	}
	return _retained_group_id | (explicitly ? 1 : 0);
}

uint64_t
Region::get_region_operation_group_id (uint64_t old_region_group, RegionOperationFlag flags)
{
	// A region in no group stays in none.
	if (old_region_group == 0) {
		return 0;
	}
	std::lock_guard<std::mutex> lm (_operation_rgroup_mutex);
	const std::pair<uint64_t, int> key (old_region_group, (int) flags);
	// Asked again for the same group and operation, the answer is the same, which is what keeps
	// the resulting regions together.
	auto i = _operation_rgroup_map.find (key);
	if (i != _operation_rgroup_map.end ()) {
		return i->second;
	}
	uint64_t id;
	if (_retained_group_id) {
		// While an id is retained, new groups are numbered upwards from it: 48 is followed by 64
		// and then 80.
		id = _retained_group_id + ((_retained_take_cnt + 1) << 4);
		++_retained_take_cnt;
	} else {
		++_next_group_id;
		id = _next_group_id << 4;
	}
	// The explicit bit survives the operation: from group 33, the new number 3 gives 49 and not
	// 48.
	id |= (old_region_group & 1);
	_operation_rgroup_map[key] = id;
	return id;
}

ZELT::PropertyList
Region::derive_properties (bool with_times, bool) const
{
	ZELT::PropertyList pl;
	for (auto const& p : properties ()) {
		const ZELT::PropertyID id = p.first;
		// The length also carries the position, so leaving it out drops the place on the timeline
		// too.
		if (!with_times && (id == Properties::start.property_id || id == Properties::length.property_id || id == Properties::sync_position.property_id)) {
			continue;
		}
		if (id == Properties::whole_file.property_id) {
			/* only the one region standing for the sources is whole-file;
			 * a copy placed on a playlist is an ordinary region */
			pl.add (Properties::whole_file, false);
			continue;
		}
		ZELT::PropertyBase* c = p.second->clone ();
		// The clone takes over the value but not the record of changes, so the derived list does
		// not look edited.
		c->clear_changes ();
		pl.add (c);
	}
	return pl;
}

/* ---- state */

XMLNode&
Region::get_state () const
{
	return state ();
}

namespace {
// Writes the positions as decimal numbers parted by spaces, such as "100 250 900"; an empty list
// gives an empty text.
std::string
transient_list_text (std::vector<samplepos_t> const& list)
{
	std::string t;
	for (samplepos_t p : list) {
		t += (t.empty () ? "" : " ") + std::to_string (p);
	}
	return t;
}

std::vector<samplepos_t>
transient_list_from_text (std::string const& t)
{
	std::vector<samplepos_t> list;
	std::istringstream in (t);
	long long v;
	// Reading ends at the first thing that is not a number, and what came before it is kept.
	while (in >> v) {
		list.push_back (v);
	}
	return list;
}
} // namespace

XMLNode&
Region::state () const
{
	// Allocated here and handed over by reference; the caller has to delete it.
	XMLNode* node = new XMLNode ("Region");
	node->set_property ("id", id ());
	node->set_property ("name", name ());
	node->set_property ("type", std::string (_type.to_string ()));
	add_properties (*node);
	node->set_property ("layer", _layer);
	// Left out when empty, which _set_state reads back as an empty list.
	if (!_transients.empty ()) {
		node->set_property ("user-transients", transient_list_text (_transients));
	}
	// Tests the flags and not the size, so a found list from which the user removed every entry is
	// still saved as edited.
	if (_transients_analysed && _analysed_edited) {
		node->set_property ("found-transients", transient_list_text (_analysed_transients));
	}
	for (size_t i = 0; i < _sources.size (); ++i) {
		// One numbered property per source, "source-0", "source-1" and so on, so the order of the
		// channels is kept.
		node->set_property ((std::string ("source-") + std::to_string (i)).c_str (), _sources[i]->id ());
	}
	for (size_t i = 0; i < _master_sources.size (); ++i) {
		node->set_property ((std::string ("master-source-") + std::to_string (i)).c_str (), _master_sources[i]->id ());
	}
	if (_tempo) {
		node->set_property ("tempo-npm", _tempo->note_types_per_minute ());
		node->set_property ("tempo-note-type", _tempo->note_type ());
	}
	if (_meter) {
		node->set_property ("meter-divisions", _meter->divisions_per_bar ());
		node->set_property ("meter-note-value", _meter->note_value ());
	}
	{
		std::shared_lock<std::shared_mutex> lm (_fx_lock);
		for (auto const& fx : _plugins) {
			node->add_child_nocopy (fx->get_state ());
		}
		// Effects that were kept unloaded are written back as they came, so saving in that mode
		// does not lose them.
		for (auto const& kept : _fx_kept) {
			node->add_child_copy (kept);
		}
	}
	return *node;
}

void
Region::set_tempo (Temporal::Tempo const& t)
{
	_tempo = t;
	send_change (ZELT::PropertyChange (Properties::region_tempo));
}

void
Region::set_meter (Temporal::Meter const& m)
{
	_meter = m;
	send_change (ZELT::PropertyChange (Properties::region_meter));
}

// Loads the state and sends everything that changed as one change.
int
Region::set_state (XMLNode const& node, int version)
{
	ZELT::PropertyChange what;
	return _set_state (node, version, what, true);
}

// Gathers what differs from the present state in what_changed and sends it at the end if asked.
// With send false, the caller must announce the changes, and can add its own first.
int
Region::_set_state (XMLNode const& node, int version, ZELT::PropertyChange& what_changed, bool send)
{
	set_id (node);
	std::string n;
	if (node.get_property ("name", n) && n != name ()) {
		_name = n;
		what_changed.add (Properties::name);
	}
	what_changed.add (set_values (node));
	{
		std::string t;
		std::vector<samplepos_t> tr;
		if (node.get_property ("user-transients", t)) {
			tr = transient_list_from_text (t);
		}
		// A node without the property means no user transients, so the present ones are then
		// cleared.
		if (tr != _transients) {
			_transients = tr;
			what_changed.add (Properties::valid_transients);
		}
		/* an analysis the user edited comes back as it was saved; one that was
		 * not saved is found again when needed */
		std::vector<samplepos_t> found;
		if (node.get_property ("found-transients", t)) {
			found = transient_list_from_text (t);
			if (!_transients_analysed || !_analysed_edited || found != _analysed_transients) {
				_analysed_transients = found;
				_transients_analysed = true;
				_analysed_edited = true;
				what_changed.add (Properties::valid_transients);
			}
		} else if (_analysed_edited) {
			_analysed_transients.clear ();
			_transients_analysed = false;
			_analysed_edited = false;
			what_changed.add (Properties::valid_transients);
		}
	}
	layer_t l;
	if (node.get_property ("layer", l) && l != _layer) {
		_layer = l;
		what_changed.add (Properties::layer);
	}
	double npm = 0;
	int nt = 4, div = 0, nv = 4;
	// A node without a usable tempo leaves the present one alone, and the meter below does
	// likewise. A missing or invalid note type counts as 4.
	if (node.get_property ("tempo-npm", npm) && npm > 0) {
		node.get_property ("tempo-note-type", nt);
		_tempo = Temporal::Tempo (npm, nt > 0 ? nt : 4);
		what_changed.add (Properties::region_tempo);
	}
	if (node.get_property ("meter-divisions", div) && div > 0) {
		node.get_property ("meter-note-value", nv);
		_meter = Temporal::Meter (div, nv > 0 ? nv : 4);
		what_changed.add (Properties::region_meter);
	}
	/* the region's effects, as saved (one whose plug-in is missing is left out, and said) */
	XMLNodeList fx = node.children (RegionFxPlugin::state_node_name);
	if (!fx.empty () && Session::get_disable_all_loaded_plugins ()) {
		/* safe mode: no plug-in is created; the effects are kept as they were saved */
		std::unique_lock<std::shared_mutex> lm (_fx_lock);
		_plugins.clear ();
		_fx_kept.clear ();
		for (auto const* c : fx) {
			_fx_kept.push_back (*c);
		}
	} else if (!fx.empty ()) {
		std::vector<std::shared_ptr<RegionFxPlugin>> plugins;
		for (auto const* c : fx) {
			std::shared_ptr<RegionFxPlugin> p (new RegionFxPlugin (_session, position ().time_domain ()));
			// The saved state goes in first, then the effect is configured for the region's
			// channels; failing either step leaves it out.
			if (p->set_state (*c, version) == 0 && p->configure (n_channels ())) {
				plugins.push_back (p);
			} else {
				std::string n;
				c->get_property ("name", n);
				ZELT::warning << "region \"" << name () << "\": the effect \"" << n << "\" cannot be loaded and is left out" << ZELT::endmsg;
			}
		}
		{
			// The effects are created before the lock is taken, so it is held just for the swap
			// and a reader sees either the old list or the new one.
			std::unique_lock<std::shared_mutex> lm (_fx_lock);
			_plugins = plugins;
		}
		what_changed.add (Properties::region_fx_changed);
	}
	if (send && !what_changed.empty ()) {
		send_change (what_changed);
	}
	return 0;
}

/* ---- effects */

void
Region::copy_plugins (Region const& other)
{
	// Only the other region's list is locked: this one is still being constructed and no other
	// thread can reach it. Each effect is copied, so the two regions share no instance; one that
	// cannot be copied or configured is left out.
	std::shared_lock<std::shared_mutex> lm (other._fx_lock);
	for (auto const& fx : other._plugins) {
		std::shared_ptr<RegionFxPlugin> c = fx->copy ();
		if (c && c->configure (n_channels ())) {
			_plugins.push_back (c);
		}
	}
}

bool
Region::add_plugin (std::shared_ptr<RegionFxPlugin> fx, std::shared_ptr<RegionFxPlugin> before)
{
	if (!fx || !fx->configure (n_channels ())) {
		return false;
	}
	{
		std::unique_lock<std::shared_mutex> lm (_fx_lock);
		// A null before appends, and so does one that is not in the list, because the search then
		// ends at the end.
		auto at = std::find (_plugins.begin (), _plugins.end (), before);
		_plugins.insert (before ? at : _plugins.end (), fx);
	}
	// Sent after the lock is released: a handler that calls foreach_plugin or has_region_fx on
	// this thread would otherwise block on it.
	send_change (ZELT::PropertyChange (Properties::region_fx_changed));
	return true;
}

bool
Region::remove_plugin (std::shared_ptr<RegionFxPlugin> fx)
{
	{
		std::unique_lock<std::shared_mutex> lm (_fx_lock);
		auto i = std::find (_plugins.begin (), _plugins.end (), fx);
		if (i == _plugins.end ()) {
			return false;
		}
		_plugins.erase (i);
	}
	// Done once the effect is out of the list and the lock is free, so whoever reacts to it can
	// use the region's effects.
	fx->drop_references ();
	send_change (ZELT::PropertyChange (Properties::region_fx_changed));
	return true;
}

// Accepts a new order only if it names exactly the present effects. For A, B, C the order C, A, B
// is taken, while A, B and A, B, B are refused and leave the list as it was.
bool
Region::reorder_plugins (std::vector<std::shared_ptr<RegionFxPlugin>> const& order)
{
	{
		std::unique_lock<std::shared_mutex> lm (_fx_lock);
		std::vector<std::shared_ptr<RegionFxPlugin>> now (_plugins.begin (), _plugins.end ());
		std::vector<std::shared_ptr<RegionFxPlugin>> wanted (order);
		if (now == wanted) {
			return true;
		}
		// Sorted by address just to compare the contents; the order that is stored comes from the
		// argument.
		std::sort (now.begin (), now.end ());
		std::sort (wanted.begin (), wanted.end ());
		if (now != wanted || std::adjacent_find (wanted.begin (), wanted.end ()) != wanted.end ()) {
			return false;
		}
		_plugins.assign (order.begin (), order.end ());
	}
	send_change (ZELT::PropertyChange (Properties::region_fx_changed));
	return true;
}

// Calls f with the lock held for reading, so f must not add, remove or reorder effects of this
// region: those wait for the same lock and would never return.
void
Region::foreach_plugin (std::function<void (std::weak_ptr<RegionFxPlugin>)> f) const
{
	std::shared_lock<std::shared_mutex> lm (_fx_lock);
	for (auto const& fx : _plugins) {
		f (fx);
	}
}

bool
Region::has_region_fx () const
{
	std::shared_lock<std::shared_mutex> lm (_fx_lock);
	return !_plugins.empty ();
}

/* ---- transients */

std::vector<samplepos_t>
Region::transients () const
{
	// Merges the user's and the found positions, sorted and without repeats: 100, 900 and 100, 500
	// give 100, 500, 900. They are source samples, not timeline positions.
	std::vector<samplepos_t> all = _transients;
	all.insert (all.end (), _analysed_transients.begin (), _analysed_transients.end ());
	std::sort (all.begin (), all.end ());
	all.erase (std::unique (all.begin (), all.end ()), all.end ());
	return all;
}

// A snapshot of both lists and their flags, which set_transient_state can put back later.
Region::TransientState
Region::transient_state () const
{
	TransientState s;
	s.user = _transients;
	s.found = _analysed_transients;
	s.analysed = _transients_analysed;
	s.edited = _analysed_edited;
	return s;
}

void
Region::set_transient_state (TransientState const& s)
{
	if (s == transient_state ()) {
		return;
	}
	_transients = s.user;
	_analysed_transients = s.found;
	_transients_analysed = s.analysed;
	// A list cannot be edited without having been analysed, so the second flag is dropped when the
	// first is missing.
	_analysed_edited = s.analysed && s.edited;
	send_change (ZELT::PropertyChange (Properties::valid_transients));
}

void
Region::set_analysed_transients (std::vector<samplepos_t> const& t)
{
	// Compared before the list is replaced; an analysis that finds the same positions again does
	// not make the views redraw.
	const bool changed = t != _analysed_transients;
	_analysed_transients = t;
	_transients_analysed = true;
	/* a fresh analysis: nothing of it is the user's yet */
	_analysed_edited = false;
	if (changed) {
		/* the views show them: they redraw on this */
		send_change (ZELT::PropertyChange (Properties::valid_transients));
	}
}

bool
Region::update_transient (samplepos_t from, samplepos_t to)
{
	// Timeline to source: 12000 in a region at position 10000 with start 3000 is sample 5000.
	const samplepos_t f = from - position_sample () + start_sample ();
	const samplepos_t t = to - position_sample () + start_sample ();
	// The user's list is searched first and the first match is the one moved, so a position
	// present in both lists moves only there.
	for (std::vector<samplepos_t>* v : { &_transients, &_analysed_transients }) {
		auto i = std::find (v->begin (), v->end (), f);
		if (i != v->end ()) {
			if (f == t) {
				return true;
			}
			*i = t;
			// Sorted again because the moved entry may have passed its neighbours. If it lands on
			// another one, transients() merges the two.
			std::sort (v->begin (), v->end ());
			if (v == &_analysed_transients) {
				// Marks the found list as worth saving; without this, state would leave it out and
				// the user's change would be lost on reload.
				_analysed_edited = true;
			}
			send_change (ZELT::PropertyChange (Properties::valid_transients));
			return true;
		}
	}
	return false;
}

void
Region::add_transient (samplepos_t where)
{
	const samplepos_t t = where - position_sample () + start_sample ();
	// Only the user's list is checked, so a position that the analysis also found can be in both.
	if (std::find (_transients.begin (), _transients.end (), t) != _transients.end ()) {
		return;
	}
	_transients.push_back (t);
	std::sort (_transients.begin (), _transients.end ());
	send_change (ZELT::PropertyChange (Properties::valid_transients));
}

bool
Region::remove_transient (samplepos_t where)
{
	const samplepos_t t = where - position_sample () + start_sample ();
	bool gone = false;
	// Taken out of both lists, since a copy left in either would still show up in transients().
	for (std::vector<samplepos_t>* v : { &_transients, &_analysed_transients }) {
		auto i = std::find (v->begin (), v->end (), t);
		if (i != v->end ()) {
			v->erase (i);
			gone = true;
			if (v == &_analysed_transients) {
				_analysed_edited = true;
			}
		}
	}
	if (gone) {
		send_change (ZELT::PropertyChange (Properties::valid_transients));
	}
	return gone;
}

int
Region::apply (Filter& filter, ZELT::Progress* progress)
{
	// The filter receives a shared_ptr, so the region must already be owned by one, or
	// shared_from_this throws.
	return filter.run (shared_from_this (), progress);
}

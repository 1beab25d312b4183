/*
 * Holds the notes, patch changes, sysex events and controller lists of a MIDI source and the
 * undoable commands that edit them. A command first collects its edits without touching the model;
 * operator() applies them under the model's write lock and undo () takes them back in the opposite
 * order. Commands work on shared event objects, so identity matters: when saved commands are read
 * back, one EventIndex maps event ids to objects, and commands that name the same event share it.
 * Commands read back count as already applied, so reading them leaves the model's events alone.
 */
#include <algorithm>
#include <cmath>
#include <set>

#include <cstdio>

#include "zelt/xml.h"

#include "velmor/control/event_type_map.h"
#include "velmor/media/midi_model.h"
#include "velmor/session/session.h"
#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"

using namespace VELMOR;
using Temporal::Beats;

// Keeps v both as a whole number and as a double, and the type decides how the two relate. With
// 2.6, INT and LONG give 3 and 3.0, BEATS gives 3 ticks but keeps 2.6 as the double, BOOL gives 1,
// and the remaining types cut down to 2.
Variant::Variant (Type t, double v)
	: _type (t)
	, _long (0)
	, _double (v)
{
	switch (t) {
	case BEATS: _long = (int64_t) llrint (v); break;
	case BOOL: _long = v != 0; break;
	case INT: case LONG: _long = (int64_t) llrint (v); _double = (double) _long; break;
	default: _long = (int64_t) v; break;
	}
}

MidiModel::MidiModel ()
	: Noktal::Sequence<Beats> (EventTypeMap::instance ())
{
}

// The enable_shared_from_this part starts empty on purpose: the copy has an owner of its own, and
// until a shared_ptr holds it the new_..._diff_command methods cannot get a pointer from
// shared_from_this.
MidiModel::MidiModel (MidiModel const& o)
	: Noktal::ControlSet (o)
	, Noktal::Sequence<Beats> (o)
	, std::enable_shared_from_this<MidiModel> ()
{
}

MidiModel::~MidiModel ()
{
}

// Takes the pairs out under the control lock, so that the caller can walk them without it; the
// shared pointers keep the lists alive meanwhile. Controls without a list are left out.
MidiModel::ControlLists
MidiModel::control_lists () const
{
	ControlLists lists;
	std::lock_guard<std::mutex> cl (control_lock ());
	for (auto const& c : controls ()) {
		if (std::shared_ptr<Noktal::ControlList> l = c.second->list ()) {
			lists.push_back (std::make_pair (c.first, l));
		}
	}
	return lists;
}

std::shared_ptr<Noktal::Control>
MidiModel::control_factory (Noktal::Parameter const& param)
{
	const Noktal::ParameterDescriptor nd = type_map ().descriptor (param);
	ParameterDescriptor d (param);
	// Assigns only the Noktal base part of d; whatever the derived descriptor adds keeps the
	// values its constructor gave it.
	static_cast<Noktal::ParameterDescriptor&> (d) = nd;
	std::shared_ptr<AutomationList> list (new AutomationList (param, d, Temporal::BeatTime));
	/* controller data interpolates unless it is a switch */
	const Noktal::ControlList::InterpolationStyle st = nd.toggled ? Noktal::ControlList::Discrete : Noktal::ControlList::Linear;
	list->set_natural_interpolation (st);
	return std::make_shared<Noktal::Control> (param, nd, list);
}

void
MidiModel::control_list_marked_dirty ()
{
	set_edited (true);
}

// The command shares ownership of the model, so undo still has a model to work on however long the
// command is kept.
MidiModel::DiffCommand::DiffCommand (std::shared_ptr<MidiModel> m, std::string const& name)
	: _model (m)
	, _name (name)
{
}

// The node is made with new and handed out as a reference, so whoever receives it from get_state
// has to see to its deletion.
XMLNode&
MidiModel::DiffCommand::base_state (char const* kind) const
{
	XMLNode* node = new XMLNode (kind);
	node->set_property ("name", _name);
	node->set_property ("midi-source", _model->source_id ().to_s ());
	return *node;
}

/* ---- saved events: a note, patch change or sysex event with its id and values */

namespace {

// Times are written as whole ticks, which EventIndex::note turns back with Beats::ticks, so no
// rounding comes in between. The property names here must stay the same as the ones read there.
XMLNode*
note_state (MidiModel::NotePtr const& n)
{
	XMLNode* node = new XMLNode ("Note");
	node->set_property ("id", (int64_t) n->id ());
	node->set_property ("note", (int) n->note ());
	node->set_property ("channel", (int) n->channel ());
	node->set_property ("time", n->time ().to_ticks ());
	node->set_property ("length", n->length ().to_ticks ());
	node->set_property ("velocity", (int) n->velocity ());
	node->set_property ("off-velocity", (int) n->off_velocity ());
	return node;
}

XMLNode*
patch_change_state (MidiModel::PatchChangePtr const& p)
{
	XMLNode* node = new XMLNode ("PatchChange");
	node->set_property ("id", (int64_t) p->id ());
	node->set_property ("time", p->time ().to_ticks ());
	node->set_property ("channel", (int) p->channel ());
	node->set_property ("program", (int) p->program ());
	node->set_property ("bank", p->bank ());
	return node;
}

XMLNode*
sysex_state (MidiModel::SysExPtr const& s)
{
	XMLNode* node = new XMLNode ("SysEx");
	node->set_property ("id", (int64_t) s->id ());
	node->set_property ("time", s->time ().to_ticks ());
	std::string hex;
	// Two digits and the closing zero. The bytes f0 43 f7 become the string "f043f7".
	char b[3];
	for (uint32_t i = 0; i < s->size (); ++i) {
		snprintf (b, sizeof (b), "%02x", s->buffer ()[i]);
		hex += b;
	}
	node->set_property ("bytes", hex);
	return node;
}

// Negative ids are refused, and the upper limit is tested on the 64-bit value before the cast
// narrows it.
bool
saved_id (XMLNode const& node, Noktal::event_id_t& id)
{
	int64_t v = -1;
	if (!node.get_property ("id", v) || v < 0 || v > INT32_MAX) {
		return false;
	}
	id = (Noktal::event_id_t) v;
	return true;
}

// The limits are tested only once the property was read; both ends are allowed. After a false
// return v may hold the refused value.
bool
in_range (XMLNode const& node, char const* name, int lo, int hi, int& v)
{
	return node.get_property (name, v) && v >= lo && v <= hi;
}

/* the first child of `node` named `name` that is an element, or null */
XMLNode const*
element (XMLNode const& node, char const* name)
{
	for (auto const* c : node.children ()) {
		if (!c->is_content () && c->name () == name) {
			return c;
		}
	}
	return nullptr;
}

/* the events saved under `node`'s child `name`, found through `find` (a
 * saved event to the model's event, null when it cannot be), appended to
 * `l`; false when the child is missing or an event is not found */
template <typename Ptr, typename Find>
bool
events_from_state (XMLNode const& node, char const* name, std::list<Ptr>& l, Find find)
{
	XMLNode const* c = element (node, name);
	if (!c) {
		return false;
	}
	for (auto const* n : c->children ()) {
		if (n->is_content ()) {
			continue;
		}
		Ptr e = find (*n);
		// Events found before the failure stay in l, so after false the caller has to give up the
		// half-filled command, as diff_command_from_state does by deleting it.
		if (!e) {
			return false;
		}
		l.push_back (e);
	}
	return true;
}

/* Each "Change" of a command's list `name` (a property, its old and new
 * values and the event's own element `kind`) read by read (property, old,
 * new, event); false for a missing list, a malformed change or one that
 * read refuses. */
template <class Read>
bool
changes_from_state (XMLNode const& node, char const* name, char const* kind, Read read)
{
	XMLNode const* changes = element (node, name);
	if (!changes) {
		return false;
	}
	for (auto const* c : changes->children ()) {
		if (c->is_content ()) {
			continue;
		}
		std::string pname;
		int64_t old_v, new_v;
		XMLNode const* n = element (*c, kind);
		// The event element is required as well: without it there would be no object to attach the
		// two values to.
		if (c->name () != "Change" || !c->get_property ("property", pname) || !c->get_property ("old", old_v) || !c->get_property ("new", new_v) || !n) {
			return false;
		}
		if (!read (pname, old_v, new_v, *n)) {
			return false;
		}
	}
	return true;
}

} // namespace

// A snapshot taken under the read lock, so it must not be made by a thread that is inside
// edit_model. Events added to the model afterwards are not in it. _highest follows the largest id
// over all three kinds.
MidiModel::EventIndex::EventIndex (MidiModel const& m)
{
	auto lm = m.read_lock ();
	for (auto const& n : m.notes ()) {
		_notes.emplace (n->id (), n);
		_highest = std::max (_highest, n->id ());
	}
	for (auto const& p : m.patch_changes ()) {
		_patch_changes.emplace (p->id (), p);
		_highest = std::max (_highest, p->id ());
	}
	for (auto const& s : m.sysexes ()) {
		_sysexes.emplace (s->id (), s);
		_highest = std::max (_highest, s->id ());
	}
}

// An id that is already known gives the existing note, and the other saved values are then not
// even looked at. Otherwise the note is built from them and entered in the index, so that a later
// command naming this id gets the same object; removal by pointer depends on that. A new note is
// not put into the model: only undoing or redoing a command does that.
MidiModel::NotePtr
MidiModel::EventIndex::note (XMLNode const& node)
{
	Noktal::event_id_t id;
	if (node.name () != "Note" || !saved_id (node, id)) {
		return NotePtr ();
	}
	auto i = _notes.find (id);
	if (i != _notes.end ()) {
		return i->second;
	}
	int note, channel, velocity, off_velocity = 0x40;
	int64_t time, length;
	if (!in_range (node, "note", 0, 127, note) || !in_range (node, "channel", 0, 15, channel) || !in_range (node, "velocity", 0, 127, velocity)
	    || !node.get_property ("time", time) || !node.get_property ("length", length) || time < 0 || length < 0) {
		return NotePtr ();
	}
	// Unlike the other properties this one may be missing, and 0x40 is there for that case; a
	// value that is present but out of range still refuses the note.
	if (node.get_property ("off-velocity", off_velocity) && (off_velocity < 0 || off_velocity > 127)) {
		return NotePtr ();
	}
	NotePtr n (new Noktal::Note<Beats> ((uint8_t) channel, Beats::ticks (time), Beats::ticks (length), (uint8_t) note, (uint8_t) velocity));
	n->set_off_velocity ((uint8_t) off_velocity);
	n->set_id (id);
	_notes.emplace (id, n);
	_highest = std::max (_highest, id);
	return n;
}

// Works like note (): a known id wins over the saved values, a new one is checked, built and
// indexed. A bank of -1 is accepted, with the same limits as in
// PatchChangeDiffCommand::set_state_as_done.
MidiModel::PatchChangePtr
MidiModel::EventIndex::patch_change (XMLNode const& node)
{
	Noktal::event_id_t id;
	if (node.name () != "PatchChange" || !saved_id (node, id)) {
		return PatchChangePtr ();
	}
	auto i = _patch_changes.find (id);
	if (i != _patch_changes.end ()) {
		return i->second;
	}
	int channel, program, bank;
	int64_t time;
	if (!in_range (node, "channel", 0, 15, channel) || !in_range (node, "program", 0, 127, program) || !in_range (node, "bank", -1, 16383, bank)
	    || !node.get_property ("time", time) || time < 0) {
		return PatchChangePtr ();
	}
	PatchChangePtr p (new Noktal::PatchChange<Beats> (Beats::ticks (time), (uint8_t) channel, (uint8_t) program, bank));
	p->set_id (id);
	_patch_changes.emplace (id, p);
	_highest = std::max (_highest, id);
	return p;
}

MidiModel::SysExPtr
MidiModel::EventIndex::sysex (XMLNode const& node)
{
	Noktal::event_id_t id;
	if (node.name () != "SysEx" || !saved_id (node, id)) {
		return SysExPtr ();
	}
	auto i = _sysexes.find (id);
	if (i != _sysexes.end ()) {
		return i->second;
	}
	int64_t time;
	std::string hex;
	// Two digits make a byte, so an odd count is malformed, and the shortest message allowed is
	// the pair f0 f7, four digits.
	if (!node.get_property ("time", time) || time < 0 || !node.get_property ("bytes", hex) || hex.size () < 4 || hex.size () % 2) {
		return SysExPtr ();
	}
	std::vector<uint8_t> bytes;
	for (size_t k = 0; k < hex.size (); k += 2) {
		unsigned v = 0;
		for (size_t d = k; d < k + 2; ++d) {
			const char c = hex[d];
			const int x = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
			if (x < 0) {
				return SysExPtr ();
			}
			// The first digit ends up as the high half: "f7" gives 15, then 15 * 16 + 7 = 247.
			v = v * 16 + (unsigned) x;
		}
		bytes.push_back ((uint8_t) v);
	}
	// Only a complete message is taken, with its start and end bytes; this also keeps other kinds
	// of MIDI message from coming in as sysex.
	if (bytes.front () != 0xf0 || bytes.back () != 0xf7) {
		return SysExPtr ();
	}
	SysExPtr s (new Noktal::Event<Beats> (Noktal::MIDI_EVENT, Beats::ticks (time), (uint32_t) bytes.size (), bytes.data (), id));
	_sysexes.emplace (id, s);
	_highest = std::max (_highest, id);
	return s;
}

// The element's name picks the class. Null stands for a null model, an unknown name or a state
// that could not be read in full; otherwise the caller owns the command. Pass the same index for
// all commands of one history, or their events would be separate objects with equal ids.
MidiModel::DiffCommand*
MidiModel::diff_command_from_state (std::shared_ptr<MidiModel> m, XMLNode const& node, EventIndex& index)
{
	if (!m) {
		return nullptr;
	}
	std::string name;
	node.get_property ("name", name);
	if (node.name () == "NoteDiffCommand") {
		NoteDiffCommand* c = new NoteDiffCommand (m, name);
		if (c->set_state_as_done (node, index)) {
			return c;
		}
		delete c;
	} else if (node.name () == "PatchChangeDiffCommand") {
		PatchChangeDiffCommand* c = new PatchChangeDiffCommand (m, name);
		if (c->set_state_as_done (node, index)) {
			return c;
		}
		delete c;
	} else if (node.name () == "SysExDiffCommand") {
		SysExDiffCommand* c = new SysExDiffCommand (m, name);
		if (c->set_state_as_done (node, index)) {
			return c;
		}
		delete c;
	}
	return nullptr;
}

/* ---- notes */

namespace {

// Indexed by the Property value when saving and searched when loading, so the order has to follow
// the enum. The strings are part of the saved state: a renamed one makes changes saved under the
// old name unreadable.
char const* const note_property_names[] = { "NoteNumber", "Velocity", "StartTime", "Length", "Channel" };

bool
note_property_by_name (std::string const& s, MidiModel::NoteDiffCommand::Property& p)
{
	for (int i = 0; i < 5; ++i) {
		if (s == note_property_names[i]) {
			p = (MidiModel::NoteDiffCommand::Property) i;
			return true;
		}
	}
	return false;
}

} // namespace

// Meant for a command that has been applied, since _removed_present is filled by operator() or by
// set_state_as_done and is empty before that.
XMLNode&
MidiModel::NoteDiffCommand::get_state () const
{
	XMLNode& node = base_state ("NoteDiffCommand");
	const auto notes = [&node] (char const* name, std::list<NotePtr> const& l) {
		XMLNode* c = node.add_child (name);
		for (auto const& n : l) {
			c->add_child_nocopy (*note_state (n));
		}
	};
	notes ("AddedNotes", _added);
	/* the removals that found their note: the others did nothing */
	notes ("RemovedNotes", _removed_present);
	notes ("SideEffectRemovals", _side_effect_removals);
	XMLNode* changes = node.add_child ("ChangedNotes");
	for (auto const& ch : _changes) {
		XMLNode* c = changes->add_child ("Change");
		c->set_property ("property", note_property_names[ch.property]);
		c->set_property ("old", ch.old_value.get_long ());
		c->set_property ("new", ch.new_value.get_long ());
		// The whole note goes along, with its values as they are now, so that the change can be
		// read back even when no model note has this id any more.
		c->add_child_nocopy (*note_state (ch.note));
	}
	return node;
}

bool
MidiModel::NoteDiffCommand::set_state_as_done (XMLNode const& node, EventIndex& index)
{
	const auto notes = [&node, &index] (char const* name, std::list<NotePtr>& l) {
		return events_from_state (node, name, l, [&index] (XMLNode const& n) { return index.note (n); });
	};
	if (!notes ("AddedNotes", _added) || !notes ("RemovedNotes", _removed) || !notes ("SideEffectRemovals", _side_effect_removals)) {
		return false;
	}
	// Only removals that took effect were saved, so all of them count as present and undo () will
	// add them back.
	_removed_present = _removed;
	return changes_from_state (node, "ChangedNotes", "Note", [this, &index] (std::string const& pname, int64_t old_v, int64_t new_v, XMLNode const& n) {
		Property prop;
		if (!note_property_by_name (pname, prop)) {
			return false;
		}
		NotePtr note = index.note (n);
		if (!note) {
			return false;
		}
		if (value_type (prop) == Variant::BEATS) {
			_changes.push_back (Change { note, prop, Variant (Beats::ticks (old_v)), Variant (Beats::ticks (new_v)) });
		} else {
			// Velocity may be 0 here although change () raises new values to 1: an old value comes
			// straight from the note and is not limited.
			const int64_t hi = prop == Channel ? 15 : 127;
			if (old_v < 0 || old_v > hi || new_v < 0 || new_v > hi) {
				return false;
			}
			_changes.push_back (Change { note, prop, Variant ((int32_t) old_v), Variant ((int32_t) new_v) });
		}
		return true;
	});
}

// Tells change () how to limit a value and set_state_as_done whether the saved number is ticks or
// a plain integer.
Variant::Type
MidiModel::NoteDiffCommand::value_type (Property p)
{
	switch (p) {
	case StartTime:
	case Length:
		return Variant::BEATS;
	default:
		return Variant::INT;
	}
}

Variant
MidiModel::NoteDiffCommand::get_value (NotePtr const& n, Property p)
{
	switch (p) {
	case NoteNumber: return Variant ((int32_t) n->note ());
	case Velocity: return Variant ((int32_t) n->velocity ());
	case Channel: return Variant ((int32_t) n->channel ());
	case StartTime: return Variant (n->time ());
	case Length: return Variant (n->length ());
	}
	return Variant ();
}

// The last call wins for a note: adding cancels an earlier removal in this command, and remove ()
// cancels an earlier addition. The lists compare pointers, so an equal but separate note is not
// affected.
void
MidiModel::NoteDiffCommand::add (NotePtr const& note)
{
	_removed.remove (note);
	_added.push_back (note);
}

void
MidiModel::NoteDiffCommand::remove (NotePtr const& note)
{
	_added.remove (note);
	// A note added and then removed within one command stands only in this list. When the command
	// runs, holds () does not find it in the model, so it is skipped and undo does not bring it in
	// either.
	_removed.push_back (note);
}

void
MidiModel::NoteDiffCommand::side_effect_remove (NotePtr const& note)
{
	_side_effect_removals.push_back (note);
}

// Brings the value into range and records it beside the note's present value; the note itself
// stays as it is until the command runs. Two changes of one property recorded before that
// therefore carry the same old value.
void
MidiModel::NoteDiffCommand::change (NotePtr const& note, Property prop, Variant const& v)
{
	Variant nv = v;
	if (value_type (prop) == Variant::INT) {
		int64_t x = nv.get_long ();
		const int64_t hi = prop == Channel ? 15 : 127;
		// A velocity of 0 becomes 1, because MIDI reads a note-on with velocity 0 as a note-off.
		// At the top, velocity 200 becomes 127 and channel 20 becomes 15.
		const int64_t lo = prop == Velocity ? 1 : 0;
		nv = Variant ((int32_t) std::max (lo, std::min (hi, x)));
	} else if (nv.type () != Variant::BEATS) {
		// A plain number given for a time is taken as ticks: 479.6 becomes 480.
		nv = Variant (Variant::BEATS, nv.to_double ());
	}
	// A note keeps a length of at least one tick, and below a start before zero is moved to zero.
	if (prop == Length && nv.get_long () < 1) {
		nv = Variant (Beats::ticks (1));
	}
	if (prop == StartTime && nv.get_long () < 0) {
		nv = Variant (Beats ());
	}
	_changes.push_back (Change { note, prop, get_value (note, prop), nv });
}

void
MidiModel::NoteDiffCommand::change (NotePtr const& note, Property prop, uint8_t v)
{
	change (note, prop, Variant ((int32_t) v));
}

void
MidiModel::NoteDiffCommand::change (NotePtr const& note, Property prop, TimeType t)
{
	change (note, prop, Variant (t));
}

// Writes whole values, not differences, so either direction works from the recorded pair alone.
// The caller must have taken the note out of the model's set, as apply_out_of_set does, because
// set_time changes its place in the order.
void
MidiModel::NoteDiffCommand::apply (Change const& c, bool forward)
{
	Variant const& v = forward ? c.new_value : c.old_value;
	switch (c.property) {
	case NoteNumber: c.note->set_note ((uint8_t) v.get_long ()); break;
	case Velocity: c.note->set_velocity ((uint8_t) v.get_long ()); break;
	case Channel: c.note->set_channel ((uint8_t) v.get_long ()); break;
	case StartTime: c.note->set_time (v.get_beats ()); break;
	case Length: c.note->set_length (v.get_beats ()); break;
	}
}

namespace {
/* whether this very note (not only an equal one) is in the model */
bool
holds (MidiModel const& m, MidiModel::NotePtr const& n)
{
	// Needs the model's lock held by the caller. The set's order narrows the search to notes that
	// compare equal, and the pointer comparison then picks out this one.
	auto r = m.notes ().equal_range (n);
	return std::find (r.first, r.second, n) != r.second;
}

/* One edit of the model under its write lock: marked edited, and
 * ContentsChanged emitted once the lock is let go. */
template <class Edit>
void
edit_model (MidiModel& m, Edit edit)
{
	{
		// The lock is held for the whole edit, so edit may call only the _unlocked methods. It
		// ends with this block because a ContentsChanged handler that locks the model would
		// otherwise wait for the lock its own thread holds.
		auto lm = m.write_lock ();
		edit ();
		m.set_edited (true);
	}
	m.ContentsChanged ();
}

/* Applies a diff command's changes (forward in order, undone in reverse
 * order) with every changed event out of the model's set meanwhile: an
 * event's time may change only while it is out of the set. */
template <class Ptr, class Change, class Apply, class TakeOut, class PutBack>
void
apply_out_of_set (std::list<Change> const& changes, Ptr Change::*event, bool forward, Apply apply, TakeOut take_out, PutBack put_back)
{
	// Ordered by pointer, so changing event times does not disturb it. A note whose StartTime and
	// Length both change occurs twice in changes but is taken out once and put back once; a second
	// put_back would enter it twice.
	std::set<Ptr> touched;
	for (auto const& c : changes) {
		if (touched.insert (c.*event).second) {
			take_out (c.*event);
		}
	}
	if (forward) {
		for (auto const& c : changes) {
			apply (c, true);
		}
	} else {
		// The oldest change is undone last, so its old value is the one that stays: for 60 to 64
		// and then 64 to 67, undo writes 64 and then 60.
		for (auto i = changes.rbegin (); i != changes.rend (); ++i) {
			apply (*i, false);
		}
	}
	for (auto const& p : touched) {
		put_back (p);
	}
}
}

// Removals come first, then changes, then additions, and undo () goes through the same steps from
// the end, so each step meets the set as its counterpart left it. It may run again after an undo,
// and _removed_present is worked out afresh each time.
void
MidiModel::NoteDiffCommand::operator() ()
{
	edit_model (*_model, [this] () {
		/* a removal of a note that is no longer there (gone since the
		 * command was made) removes nothing, and undo adds nothing back */
		_removed_present.clear ();
		for (auto const& n : _removed) {
			if (holds (*_model, n)) {
				_model->remove_note_unlocked (n);
				_removed_present.push_back (n);
			}
		}
		for (auto const& n : _side_effect_removals) {
			_model->remove_note_unlocked (n);
		}
		apply_out_of_set (
		        _changes, &Change::note, true, [this] (Change const& c, bool f) { apply (c, f); },
		        [this] (NotePtr const& e) { _model->remove_note_unlocked (e); }, [this] (NotePtr const& e) { _model->add_note_unlocked (e); });
		for (auto const& n : _added) {
			_model->add_note_unlocked (n);
		}
	});
}

void
MidiModel::NoteDiffCommand::undo ()
{
	edit_model (*_model, [this] () {
		for (auto const& n : _added) {
			_model->remove_note_unlocked (n);
		}
		apply_out_of_set (
		        _changes, &Change::note, false, [this] (Change const& c, bool f) { apply (c, f); },
		        [this] (NotePtr const& e) { _model->remove_note_unlocked (e); }, [this] (NotePtr const& e) { _model->add_note_unlocked (e); });
		// Takes _removed_present, not _removed: a note that was already gone when the command ran
		// must not appear through undo.
		for (auto const& n : _removed_present) {
			_model->add_note_unlocked (n);
		}
		for (auto const& n : _side_effect_removals) {
			_model->add_note_unlocked (n);
		}
	});
}

/* ---- patch changes */

void MidiModel::PatchChangeDiffCommand::add (PatchChangePtr p) { _added.push_back (p); }
void MidiModel::PatchChangeDiffCommand::remove (PatchChangePtr p) { _removed.push_back (p); }

// Patch change values are all kept as 64-bit integers, times among them as ticks, so that one
// Change type serves the four properties.
void
MidiModel::PatchChangeDiffCommand::change_time (PatchChangePtr p, TimeType t)
{
	_changes.push_back (Change { p, Time, p->time ().to_ticks (), t.to_ticks () });
}

void
MidiModel::PatchChangeDiffCommand::change_channel (PatchChangePtr p, uint8_t c)
{
	// c is unsigned, so only the upper end needs a limit: 20 becomes 15.
	_changes.push_back (Change { p, Channel, p->channel (), std::min<int64_t> (15, c) });
}

void
MidiModel::PatchChangeDiffCommand::change_program (PatchChangePtr p, uint8_t v)
{
	_changes.push_back (Change { p, Program, p->program (), std::min<int64_t> (127, v) });
}

void
MidiModel::PatchChangeDiffCommand::change_bank (PatchChangePtr p, int b)
{
	_changes.push_back (Change { p, Bank, p->bank (), std::min (16383, b) });
}

void
MidiModel::PatchChangeDiffCommand::apply (Change const& c, bool forward)
{
	const int64_t v = forward ? c.new_value : c.old_value;
	switch (c.property) {
	case Time: c.patch->set_time (Beats::ticks (v)); break;
	case Channel: c.patch->set_channel ((uint8_t) v); break;
	case Program: c.patch->set_program ((uint8_t) v); break;
	case Bank: c.patch->set_bank ((int) v); break;
	}
}

// Same order as for notes, with undo () again running it backwards. The removed and added objects
// stay in the command's lists, which keep them alive while they are out of the model.
void
MidiModel::PatchChangeDiffCommand::operator() ()
{
	edit_model (*_model, [this] () {
		for (auto const& p : _removed) {
			_model->remove_patch_change_unlocked (p);
		}
		apply_out_of_set (
		        _changes, &Change::patch, true, [this] (Change const& c, bool f) { apply (c, f); },
		        [this] (PatchChangePtr const& e) { _model->remove_patch_change_unlocked (e); }, [this] (PatchChangePtr const& e) { _model->add_patch_change_unlocked (e); });
		for (auto const& p : _added) {
			_model->add_patch_change_unlocked (p);
		}
	});
}

void
MidiModel::PatchChangeDiffCommand::undo ()
{
	edit_model (*_model, [this] () {
		for (auto const& p : _added) {
			_model->remove_patch_change_unlocked (p);
		}
		apply_out_of_set (
		        _changes, &Change::patch, false, [this] (Change const& c, bool f) { apply (c, f); },
		        [this] (PatchChangePtr const& e) { _model->remove_patch_change_unlocked (e); }, [this] (PatchChangePtr const& e) { _model->add_patch_change_unlocked (e); });
		for (auto const& p : _removed) {
			_model->add_patch_change_unlocked (p);
		}
	});
}

namespace {
// As with the note names, the position is the Property value and the strings are part of the saved
// state. The limits in set_state_as_done are indexed the same way, so a new property needs an
// entry in each.
char const* const patch_property_names[] = { "Time", "Channel", "Program", "Bank" };
}

XMLNode&
MidiModel::PatchChangeDiffCommand::get_state () const
{
	XMLNode& node = base_state ("PatchChangeDiffCommand");
	const auto patches = [&node] (char const* name, std::list<PatchChangePtr> const& l) {
		XMLNode* c = node.add_child (name);
		for (auto const& p : l) {
			c->add_child_nocopy (*patch_change_state (p));
		}
	};
	patches ("AddedPatchChanges", _added);
	patches ("RemovedPatchChanges", _removed);
	XMLNode* changes = node.add_child ("ChangedPatchChanges");
	for (auto const& ch : _changes) {
		XMLNode* c = changes->add_child ("Change");
		c->set_property ("property", patch_property_names[ch.property]);
		c->set_property ("old", ch.old_value);
		c->set_property ("new", ch.new_value);
		c->add_child_nocopy (*patch_change_state (ch.patch));
	}
	return node;
}

bool
MidiModel::PatchChangeDiffCommand::set_state_as_done (XMLNode const& node, EventIndex& index)
{
	const auto patches = [&node, &index] (char const* name, std::list<PatchChangePtr>& l) {
		return events_from_state (node, name, l, [&index] (XMLNode const& n) { return index.patch_change (n); });
	};
	if (!patches ("AddedPatchChanges", _added) || !patches ("RemovedPatchChanges", _removed)) {
		return false;
	}
	return changes_from_state (node, "ChangedPatchChanges", "PatchChange", [this, &index] (std::string const& pname, int64_t old_v, int64_t new_v, XMLNode const& n) {
		int prop = -1;
		for (int i = 0; i < 4; ++i) {
			if (pname == patch_property_names[i]) {
				prop = i;
			}
		}
		static const int64_t lowest[] = { 0, 0, 0, -1 };
		static const int64_t highest[] = { INT64_MAX, 15, 127, 16383 };
		// An unknown name leaves prop at -1, and testing that first keeps the tables from being
		// indexed with it. "Bank" gives 3, so both values must lie from -1 to 16383.
		if (prop < 0 || old_v < lowest[prop] || new_v < lowest[prop] || old_v > highest[prop] || new_v > highest[prop]) {
			return false;
		}
		PatchChangePtr p = index.patch_change (n);
		if (!p) {
			return false;
		}
		_changes.push_back (Change { p, (Property) prop, old_v, new_v });
		return true;
	});
}

/* ---- sysex */

void MidiModel::SysExDiffCommand::remove (SysExPtr s) { _removed.push_back (s); }

void
MidiModel::SysExDiffCommand::change (SysExPtr s, TimeType t)
{
	_changes.push_back (Change { s, s->time (), t });
}

void
MidiModel::SysExDiffCommand::operator() ()
{
	edit_model (*_model, [this] () {
		for (auto const& s : _removed) {
			_model->remove_sysex_unlocked (s);
		}
		// Time is the only thing that changes here, so each event is taken out, moved and put back
		// by itself; setting the time while it is in the set would upset the set's order.
		for (auto const& c : _changes) {
			_model->remove_sysex_unlocked (c.sysex);
			c.sysex->set_time (c.new_time);
			_model->add_sysex_unlocked (c.sysex);
		}
	});
}

void
MidiModel::SysExDiffCommand::undo ()
{
	edit_model (*_model, [this] () {
		// Backwards, so that a sysex event moved twice ends at the time it had before the first
		// move.
		for (auto i = _changes.rbegin (); i != _changes.rend (); ++i) {
			_model->remove_sysex_unlocked (i->sysex);
			i->sysex->set_time (i->old_time);
			_model->add_sysex_unlocked (i->sysex);
		}
		for (auto const& s : _removed) {
			_model->add_sysex_unlocked (s);
		}
	});
}

XMLNode&
MidiModel::SysExDiffCommand::get_state () const
{
	XMLNode& node = base_state ("SysExDiffCommand");
	XMLNode* removed = node.add_child ("RemovedSysExes");
	for (auto const& x : _removed) {
		removed->add_child_nocopy (*sysex_state (x));
	}
	XMLNode* changes = node.add_child ("ChangedSysExes");
	for (auto const& ch : _changes) {
		XMLNode* c = changes->add_child ("Change");
		c->set_property ("property", "Time");
		c->set_property ("old", ch.old_time.to_ticks ());
		c->set_property ("new", ch.new_time.to_ticks ());
		c->add_child_nocopy (*sysex_state (ch.sysex));
	}
	return node;
}

bool
MidiModel::SysExDiffCommand::set_state_as_done (XMLNode const& node, EventIndex& index)
{
	// The list of changes is looked for first, so a state without it is refused before the index
	// builds any event for it.
	if (!element (node, "ChangedSysExes") || !events_from_state (node, "RemovedSysExes", _removed, [&index] (XMLNode const& n) { return index.sysex (n); })) {
		return false;
	}
	return changes_from_state (node, "ChangedSysExes", "SysEx", [this, &index] (std::string const& pname, int64_t old_v, int64_t new_v, XMLNode const& n) {
		if (pname != "Time" || old_v < 0 || new_v < 0) {
			return false;
		}
		SysExPtr x = index.sysex (n);
		if (!x) {
			return false;
		}
		_changes.push_back (Change { x, Beats::ticks (old_v), Beats::ticks (new_v) });
		return true;
	});
}

/* ---- applying */

MidiModel::NoteDiffCommand*
MidiModel::new_note_diff_command (std::string const& name)
{
	// The caller gets a command that has not run and owns it until it goes to one of the
	// apply_diff_command methods. The model must already be held by a shared_ptr for
	// shared_from_this to work.
	return new NoteDiffCommand (shared_from_this (), name);
}

MidiModel::PatchChangeDiffCommand*
MidiModel::new_patch_change_diff_command (std::string const& name)
{
	return new PatchChangeDiffCommand (shared_from_this (), name);
}

MidiModel::SysExDiffCommand*
MidiModel::new_sysex_diff_command (std::string const& name)
{
	return new SysExDiffCommand (shared_from_this (), name);
}

// Runs the command between begin and commit, making it one undo step of its own, and hands it to
// the session already applied. A command that is not a DiffCommand is run too, under a general
// name.
void
MidiModel::apply_diff_command_as_commit (Session& s, ZELT::Command* cmd)
{
	DiffCommand* dc = dynamic_cast<DiffCommand*> (cmd);
	s.begin_reversible_command (dc ? dc->name () : std::string ("midi edit"));
	(*cmd) ();
	s.commit_reversible_command (cmd);
}

// Neither begins nor commits a reversible command, so that several edits can go into a step the
// caller manages.
void
MidiModel::apply_diff_command_as_subcommand (Session& s, ZELT::Command* cmd)
{
	(*cmd) ();
	s.add_command (cmd);
}

// For edits without an undo record: the session never sees the command, and cmd must not be used
// after the call.
void
MidiModel::apply_diff_command_only (ZELT::Command* cmd)
{
	(*cmd) ();
	delete cmd;
}

// Looks through all three kinds of event and gives -1 for a model without events. It takes the
// read lock, so it must not be called from inside edit_model.
Noktal::event_id_t
MidiModel::highest_event_id () const
{
	auto lm = read_lock ();
	Noktal::event_id_t h = -1;
	for (auto const& n : notes ()) {
		h = std::max (h, n->id ());
	}
	for (auto const& p : patch_changes ()) {
		h = std::max (h, p->id ());
	}
	for (auto const& s : sysexes ()) {
		h = std::max (h, s->id ());
	}
	return h;
}

void
MidiModel::insert_silence_at_start (TimeType t)
{
	// Nothing would move, so the model is not marked edited and no signal goes out.
	if (t == Beats ()) {
		return;
	}
	{
		auto lm = write_lock ();
		// A copy, because the loops below take notes out of the model's own set and put them back.
		Notes notes = this->notes ();
		// All notes leave before the first one is moved, so a moved note never meets one still
		// waiting: with notes of one pitch at 0 and 960 ticks and a shift of 960, the first would
		// otherwise land on the second.
		for (auto const& n : notes) {
			remove_note_unlocked (n);
		}
		for (auto const& n : notes) {
			n->set_time (n->time () + t);
			add_note_unlocked (n);
		}
		// Here each event is moved singly, again walking a copy while the set changes; the sysex
		// events are handled alike.
		PatchChanges pcs = patch_changes ();
		for (auto const& p : pcs) {
			remove_patch_change_unlocked (p);
			p->set_time (p->time () + t);
			add_patch_change_unlocked (p);
		}
		SysExes sx = sysexes ();
		for (auto const& s : sx) {
			remove_sysex_unlocked (s);
			s->set_time (s->time () + t);
			add_sysex_unlocked (s);
		}
		for (auto const& c : controls ()) {
			if (c.second->list ()) {
				// Controller points from time zero on move by the same amount, which keeps them in
				// line with the notes.
				c.second->list ()->shift (Temporal::timepos_t (Temporal::BeatTime), Temporal::timecnt_t (t));
			}
		}
		set_edited (true);
	}
	ContentsChanged ();
}

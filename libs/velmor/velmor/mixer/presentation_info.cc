/*
 * Keeps a stripable's order, flags, colour and selection, and tells listeners about changes. A
 * setter stores its value before it announces anything, so a handler reads the new one.
 * Announcements go out on the object and through send_static_change, which emits the class-wide
 * Change or, during a suspension, gathers the ids for later. Order, flags and colour are written
 * to XML and read back; the selection is not saved. The flags word holds kind bits and status bits
 * together, so masks decide which of them an update may touch.
 */
#include "velmor/mixer/presentation_info.h"

using namespace VELMOR;

const PresentationInfo::order_t PresentationInfo::max_order = UINT32_MAX;

const std::string PresentationInfo::state_node_name = "PresentationInfo";

ZELT::Signal<void (ZELT::PropertyChange const&)> PresentationInfo::Change;

// Depth of nested suspensions: Change is held back while this is above 0.
std::atomic<int> PresentationInfo::_change_signal_suspended (0);

ZELT::PropertyChange PresentationInfo::_pending_static_changes;

// Guards _pending_static_changes; the counter is atomic and does without it.
std::mutex PresentationInfo::_static_lock;

PresentationInfo::PresentationInfo (Flag f)
	: _order (0), _flags (f), _color (0), _selected (false)
{
}

PresentationInfo::PresentationInfo (order_t o, Flag f)
	: _order (o), _flags (f), _color (0), _selected (false)
{
}

// The Stateful base is built fresh instead of copied, so only the four presentation fields carry
// over.
PresentationInfo::PresentationInfo (PresentationInfo const& o)
	: ZELT::Stateful ()
	, _order (o._order), _flags (o._flags), _color (o._color), _selected (o._selected)
{
}

PresentationInfo&
PresentationInfo::operator= (PresentationInfo const& o)
{
	if (this != &o) {
		_order = o._order;
		_flags = o._flags;
		_color = o._color;
		_selected = o._selected;
		send_change (ZELT::PropertyChange (Properties::order));
	}
	return *this;
}

void
PresentationInfo::suspend_change_signal ()
{
	++_change_signal_suspended;
}

void
PresentationInfo::unsuspend_change_signal ()
{
	// Suspensions nest: after two suspends, the first unsuspend leaves the count at 1 and emits
	// nothing, and the second delivers what was gathered.
	if (--_change_signal_suspended == 0) {
		ZELT::PropertyChange pc;
		{
			// The lock covers only the copy and the clear. Change is emitted after it is released,
			// because a handler that suspends and changes something would need this non-recursive
			// mutex again.
			std::lock_guard<std::mutex> lm (_static_lock);
			pc = _pending_static_changes;
			_pending_static_changes.clear ();
		}
		if (!pc.empty ()) {
			Change (pc);
		}
	}
}

void
PresentationInfo::send_static_change (ZELT::PropertyChange const& what)
{
	if (what.empty ()) {
		return;
	}
	if (_change_signal_suspended > 0) {
		std::lock_guard<std::mutex> lm (_static_lock);
		_pending_static_changes.add (what);
		return;
	}
	Change (what);
}

void
PresentationInfo::set_order (order_t o)
{
	// Setting the value already held is silent, here and in the other setters.
	if (o != _order) {
		_order = o;
		send_change (ZELT::PropertyChange (Properties::order));
		send_static_change (ZELT::PropertyChange (Properties::order));
	}
}

// Bits outside StatusMask are kept: giving MidiTrack (0x2) to a hidden audio track (0x101) leaves
// 0x1, an audio track no longer hidden.
void
PresentationInfo::set_flags (Flag f)
{
	/* the kind of an object never changes; only the status bits do */
	const Flag nf = Flag ((_flags & ~StatusMask) | (f & StatusMask));
	if (nf != _flags) {
		// Worked out before the assignment, since the XOR needs the old flags.
		const bool hidden_changed = (nf ^ _flags) & Hidden;
		_flags = nf;
		if (hidden_changed) {
			send_change (ZELT::PropertyChange (Properties::hidden));
			send_static_change (ZELT::PropertyChange (Properties::hidden));
		}
	}
}

bool
PresentationInfo::flag_match (Flag f) const
{
	/* hidden objects never match unless asked for */
	if ((f & Hidden) != (_flags & Hidden) && (f & Hidden)) {
		return false;
	}
	if (f == AllStripables && (_flags & AllStripables)) {
		return true;
	}
	// TypeMask drops the status bits, so sharing Hidden alone is no match: 0x101 asked of a hidden
	// MIDI track (0x102) shares 0x100, which masks to 0.
	return (f & _flags & TypeMask) != 0;
}

void
PresentationInfo::set_hidden (bool yn)
{
	if (yn != hidden ()) {
		_flags = yn ? Flag (_flags | Hidden) : Flag (_flags & ~Hidden);
		send_change (ZELT::PropertyChange (Properties::hidden));
		send_static_change (ZELT::PropertyChange (Properties::hidden));
	}
}

void
PresentationInfo::set_praxel_editor_hidden (bool yn)
{
	if (yn != praxel_editor_hidden ()) {
		_flags = yn ? Flag (_flags | PraxelEditorHidden) : Flag (_flags & ~PraxelEditorHidden);
		// Announced under the same id as set_hidden, so a handler must read both states to learn
		// which one changed.
		send_change (ZELT::PropertyChange (Properties::hidden));
		send_static_change (ZELT::PropertyChange (Properties::hidden));
	}
}

void
PresentationInfo::set_trigger_track (bool yn)
{
	if (yn != trigger_track ()) {
		_flags = yn ? Flag (_flags | TriggerTrack) : Flag (_flags & ~TriggerTrack);
		send_change (ZELT::PropertyChange (Properties::trigger_track));
		send_static_change (ZELT::PropertyChange (Properties::trigger_track));
	}
}

void
PresentationInfo::set_transient (bool yn)
{
	if (yn != transient ()) {
		_flags = yn ? Flag (_flags | Transient) : Flag (_flags & ~Transient);
		send_change (ZELT::PropertyChange (Properties::transient));
		send_static_change (ZELT::PropertyChange (Properties::transient));
	}
}

bool
PresentationInfo::special (bool with_master) const
{
	if (with_master) {
		return _flags & (MasterOut | MonitorOut | Auditioner | SurroundMaster);
	}
	return _flags & (MonitorOut | Auditioner | SurroundMaster);
}

void
PresentationInfo::set_color (color_t c)
{
	if (c != _color) {
		_color = c;
		send_change (ZELT::PropertyChange (Properties::color));
		send_static_change (ZELT::PropertyChange (Properties::color));
	}
}

// Alpha is the lowest byte: 0xff000000 counts as unset although it is not zero, 0xff0000ff as set.
bool
PresentationInfo::color_set () const
{
	/* a colour with zero alpha is unset */
	return _color & 0xff;
}

void
PresentationInfo::set_selected (bool yn)
{
	if (yn != _selected) {
		_selected = yn;
		send_change (ZELT::PropertyChange (Properties::selected));
		send_static_change (ZELT::PropertyChange (Properties::selected));
	}
}

std::string
PresentationInfo::flag_to_string (Flag f)
{
	// The type name is the registry key; get_flags must use the same one to read the text back.
	return ZELT::EnumWriter::instance ().write (typeid (Flag).name (), (int) f);
}

XMLNode&
PresentationInfo::get_state () const
{
	XMLNode* node = new XMLNode (state_node_name);
	node->set_property ("order", _order);
	/* the transient mark lives only as long as the object */
	node->set_property ("flags", flag_to_string (Flag (_flags & ~Transient)));
	node->set_property ("color", _color);
	return *node;
}

int
PresentationInfo::set_state (XMLNode const& node, int)
{
	if (node.name () != state_node_name) {
		return -1;
	}
	ZELT::PropertyChange pc;
	order_t o;
	if (node.get_property ("order", o) && o != _order) {
		_order = o;
		pc.add (Properties::order);
	}
	Flag f = get_flags (node);
	// Compared while _flags still holds the old value; a difference in the kind bits is not
	// counted.
	if ((f & StatusMask) != (_flags & StatusMask)) {
		pc.add (Properties::hidden);
	}
	/* the kind comes from the object; a saved kind is taken only when ours is unset */
	if ((_flags & TypeMask) == 0) {
		_flags = f;
	} else {
		_flags = Flag ((_flags & ~StatusMask) | (f & StatusMask));
	}
	color_t c;
	if (node.get_property ("color", c) && c != _color) {
		_color = c;
		pc.add (Properties::color);
	}
	// Sent once, after all fields are in place, so no handler sees a half-loaded object.
	send_change (pc);
	return 0;
}

// Missing and unreadable flags both give 0. For set_state that means the status bits are cleared,
// while a kind already set stays.
PresentationInfo::Flag
PresentationInfo::get_flags (XMLNode const& node)
{
	std::string s;
	if (!node.get_property ("flags", s)) {
		return Flag (0);
	}
	try {
		return (Flag) ZELT::EnumWriter::instance ().read (typeid (Flag).name (), s);
	} catch (...) {
		return Flag (0);
	}
}

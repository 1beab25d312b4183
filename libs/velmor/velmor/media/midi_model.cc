#include <algorithm>
#include <cmath>
#include <set>

#include "velmor/control/event_type_map.h"
#include "velmor/media/midi_model.h"
#include "velmor/session/session.h"
#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"

using namespace VELMOR;
using Temporal::Beats;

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

MidiModel::MidiModel (MidiModel const& o)
	: Noktal::ControlSet (o)
	, Noktal::Sequence<Beats> (o)
	, std::enable_shared_from_this<MidiModel> ()
{
}

MidiModel::~MidiModel ()
{
}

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

MidiModel::DiffCommand::DiffCommand (std::shared_ptr<MidiModel> m, std::string const& name)
	: _model (m)
	, _name (name)
{
}

/* ---- notes */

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
	_removed.push_back (note);
}

void
MidiModel::NoteDiffCommand::side_effect_remove (NotePtr const& note)
{
	_side_effect_removals.push_back (note);
}

void
MidiModel::NoteDiffCommand::change (NotePtr const& note, Property prop, Variant const& v)
{
	Variant nv = v;
	if (value_type (prop) == Variant::INT) {
		int64_t x = nv.get_long ();
		const int64_t hi = prop == Channel ? 15 : 127;
		const int64_t lo = prop == Velocity ? 1 : 0;
		nv = Variant ((int32_t) std::max (lo, std::min (hi, x)));
	} else if (nv.type () != Variant::BEATS) {
		nv = Variant (Variant::BEATS, nv.to_double ());
	}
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
	auto r = m.notes ().equal_range (n);
	return std::find (r.first, r.second, n) != r.second;
}
}

void
MidiModel::NoteDiffCommand::operator() ()
{
	{
		auto lm = _model->write_lock ();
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
		/* a note's time may change only while it is out of the set */
		std::set<NotePtr> touched;
		for (auto const& c : _changes) {
			if (touched.insert (c.note).second) {
				_model->remove_note_unlocked (c.note);
			}
		}
		for (auto const& c : _changes) {
			apply (c, true);
		}
		for (auto const& n : touched) {
			_model->add_note_unlocked (n);
		}
		for (auto const& n : _added) {
			_model->add_note_unlocked (n);
		}
		_model->set_edited (true);
	}
	_model->ContentsChanged ();
}

void
MidiModel::NoteDiffCommand::undo ()
{
	{
		auto lm = _model->write_lock ();
		for (auto const& n : _added) {
			_model->remove_note_unlocked (n);
		}
		std::set<NotePtr> touched;
		for (auto const& c : _changes) {
			if (touched.insert (c.note).second) {
				_model->remove_note_unlocked (c.note);
			}
		}
		for (auto i = _changes.rbegin (); i != _changes.rend (); ++i) {
			apply (*i, false);
		}
		for (auto const& n : touched) {
			_model->add_note_unlocked (n);
		}
		for (auto const& n : _removed_present) {
			_model->add_note_unlocked (n);
		}
		for (auto const& n : _side_effect_removals) {
			_model->add_note_unlocked (n);
		}
		_model->set_edited (true);
	}
	_model->ContentsChanged ();
}

/* ---- patch changes */

void MidiModel::PatchChangeDiffCommand::add (PatchChangePtr p) { _added.push_back (p); }
void MidiModel::PatchChangeDiffCommand::remove (PatchChangePtr p) { _removed.push_back (p); }

void
MidiModel::PatchChangeDiffCommand::change_time (PatchChangePtr p, TimeType t)
{
	_changes.push_back (Change { p, Time, p->time ().to_ticks (), t.to_ticks () });
}

void
MidiModel::PatchChangeDiffCommand::change_channel (PatchChangePtr p, uint8_t c)
{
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

void
MidiModel::PatchChangeDiffCommand::operator() ()
{
	{
		auto lm = _model->write_lock ();
		for (auto const& p : _removed) {
			_model->remove_patch_change_unlocked (p);
		}
		std::set<PatchChangePtr> touched;
		for (auto const& c : _changes) {
			if (touched.insert (c.patch).second) {
				_model->remove_patch_change_unlocked (c.patch);
			}
		}
		for (auto const& c : _changes) {
			apply (c, true);
		}
		for (auto const& p : touched) {
			_model->add_patch_change_unlocked (p);
		}
		for (auto const& p : _added) {
			_model->add_patch_change_unlocked (p);
		}
		_model->set_edited (true);
	}
	_model->ContentsChanged ();
}

void
MidiModel::PatchChangeDiffCommand::undo ()
{
	{
		auto lm = _model->write_lock ();
		for (auto const& p : _added) {
			_model->remove_patch_change_unlocked (p);
		}
		std::set<PatchChangePtr> touched;
		for (auto const& c : _changes) {
			if (touched.insert (c.patch).second) {
				_model->remove_patch_change_unlocked (c.patch);
			}
		}
		for (auto i = _changes.rbegin (); i != _changes.rend (); ++i) {
			apply (*i, false);
		}
		for (auto const& p : touched) {
			_model->add_patch_change_unlocked (p);
		}
		for (auto const& p : _removed) {
			_model->add_patch_change_unlocked (p);
		}
		_model->set_edited (true);
	}
	_model->ContentsChanged ();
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
	{
		auto lm = _model->write_lock ();
		for (auto const& s : _removed) {
			_model->remove_sysex_unlocked (s);
		}
		for (auto const& c : _changes) {
			_model->remove_sysex_unlocked (c.sysex);
			c.sysex->set_time (c.new_time);
			_model->add_sysex_unlocked (c.sysex);
		}
		_model->set_edited (true);
	}
	_model->ContentsChanged ();
}

void
MidiModel::SysExDiffCommand::undo ()
{
	{
		auto lm = _model->write_lock ();
		for (auto i = _changes.rbegin (); i != _changes.rend (); ++i) {
			_model->remove_sysex_unlocked (i->sysex);
			i->sysex->set_time (i->old_time);
			_model->add_sysex_unlocked (i->sysex);
		}
		for (auto const& s : _removed) {
			_model->add_sysex_unlocked (s);
		}
		_model->set_edited (true);
	}
	_model->ContentsChanged ();
}

/* ---- applying */

MidiModel::NoteDiffCommand*
MidiModel::new_note_diff_command (std::string const& name)
{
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

void
MidiModel::apply_diff_command_as_commit (Session& s, ZELT::Command* cmd)
{
	DiffCommand* dc = dynamic_cast<DiffCommand*> (cmd);
	s.begin_reversible_command (dc ? dc->name () : std::string ("midi edit"));
	(*cmd) ();
	s.commit_reversible_command (cmd);
}

void
MidiModel::apply_diff_command_as_subcommand (Session& s, ZELT::Command* cmd)
{
	(*cmd) ();
	s.add_command (cmd);
}

void
MidiModel::apply_diff_command_only (ZELT::Command* cmd)
{
	(*cmd) ();
	delete cmd;
}

void
MidiModel::insert_silence_at_start (TimeType t)
{
	if (t == Beats ()) {
		return;
	}
	{
		auto lm = write_lock ();
		Notes notes = this->notes ();
		for (auto const& n : notes) {
			remove_note_unlocked (n);
		}
		for (auto const& n : notes) {
			n->set_time (n->time () + t);
			add_note_unlocked (n);
		}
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
				c.second->list ()->shift (Temporal::timepos_t (Temporal::BeatTime), Temporal::timecnt_t (t));
			}
		}
		set_edited (true);
	}
	ContentsChanged ();
}

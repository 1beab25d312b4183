#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>

#include "noktal/sequence.h"
#include "temporal/beats.h"
#include "zelt/command.h"
#include "zelt/id.h"
#include "zelt/signals.h"

#include "velmor/util/variant.h"

class XMLNode;

namespace VELMOR {

class Session;

/* The MIDI of a source: notes, patch changes, system-exclusive events and
 * controller lists in beat time (from the source's start). Every edit goes
 * through a diff command, which the session's history can undo.
 * Owned by its MidiSource (shared with the editors and the diff commands). Edits
 * take the sequence's write lock; readers (the butler's disk reads, the editors,
 * exports) take its read lock. ContentsChanged is emitted in the editing thread. */
class MidiModel : public Noktal::Sequence<Temporal::Beats>, public std::enable_shared_from_this<MidiModel>
{
public:
	typedef Temporal::Beats TimeType;
	typedef Noktal::Sequence<Temporal::Beats>::NotePtr NotePtr;
	typedef Noktal::Sequence<Temporal::Beats>::constNotePtr constNotePtr;
	typedef Noktal::Sequence<Temporal::Beats>::PatchChangePtr PatchChangePtr;
	typedef Noktal::Sequence<Temporal::Beats>::constPatchChangePtr constPatchChangePtr;
	typedef Noktal::Sequence<Temporal::Beats>::SysExPtr SysExPtr;
	typedef Noktal::Sequence<Temporal::Beats>::constSysExPtr constSysExPtr;

	MidiModel ();
	/* a copy of the other model's events and controller lists */
	MidiModel (MidiModel const&);
	~MidiModel ();

	/* One undoable edit of the model: gather the changes (add, remove, change), then
	 * run it (operator()) under the write lock; undo takes the changes back. Owned by
	 * the session's history once committed. */
	class DiffCommand : public ZELT::Command
	{
	public:
		DiffCommand (std::shared_ptr<MidiModel> m, std::string const& name);
		std::string name () const { return _name; }
		std::shared_ptr<MidiModel> model () const { return _model; }

	protected:
		/* the saved command: its name and the source whose model it edits */
		XMLNode& base_state (char const* kind) const;

		std::shared_ptr<MidiModel> _model;
		std::string _name;
	};

	/* The model's notes, patch changes and system-exclusive events by id, for
	 * rebuilding a saved history: one index serves every step read back, so
	 * that two steps naming one event reach one object. An event the model no
	 * longer holds (a removed note) is made from its saved values the first
	 * time a step names it. Valid while the model is left alone. */
	class EventIndex
	{
	public:
		explicit EventIndex (MidiModel const&);

		/* null when the node is damaged */
		NotePtr note (XMLNode const&);
		PatchChangePtr patch_change (XMLNode const&);
		SysExPtr sysex (XMLNode const&);

		/* the highest id seen, -1 with none */
		Noktal::event_id_t highest_id () const { return _highest; }

	private:
		std::map<Noktal::event_id_t, NotePtr> _notes;
		std::map<Noktal::event_id_t, PatchChangePtr> _patch_changes;
		std::map<Noktal::event_id_t, SysExPtr> _sysexes;
		Noktal::event_id_t _highest = -1;
	};

	/* A saved diff command ("NoteDiffCommand", "PatchChangeDiffCommand" or
	 * "SysExDiffCommand") rebuilt on `m` as done (its changes are in the model);
	 * null when the node is no such command or is damaged. */
	static DiffCommand* diff_command_from_state (std::shared_ptr<MidiModel> m, XMLNode const&, EventIndex&);

	class NoteDiffCommand : public DiffCommand
	{
	public:
		enum Property { NoteNumber = 0, Velocity, StartTime, Length, Channel };

		NoteDiffCommand (std::shared_ptr<MidiModel> m, std::string const& name) : DiffCommand (m, name) {}

		/* gathered only: nothing changes before the command runs */
		void add (NotePtr const& note);
		void remove (NotePtr const& note);
		/* removed because an edit made it overlap (undo puts it back) */
		void side_effect_remove (NotePtr const& note);
		void change (NotePtr const& note, Property prop, uint8_t new_value);
		void change (NotePtr const& note, Property prop, TimeType new_time);
		void change (NotePtr const& note, Property prop, Variant const& new_value);

		/* a removal of a note no longer in the model removes nothing (and undo adds
		 * nothing back); a note whose time changes is taken out and put back in order */
		void operator() () override;
		void undo () override;
		bool empty () const override { return _added.empty () && _removed.empty () && _changes.empty (); }
		bool adds_or_removes () const { return !_added.empty () || !_removed.empty (); }
		std::list<NotePtr> const& added_notes () const { return _added; }
		std::list<NotePtr> const& removed_notes () const { return _removed; }

		/* done commands only (what is saved is what undo takes back) */
		XMLNode& get_state () const override;
		/* false when the node is damaged */
		bool set_state_as_done (XMLNode const&, EventIndex&);

		/* the value type of a property (beats for times, integers otherwise) */
		static Variant::Type value_type (Property);
		static Variant get_value (NotePtr const&, Property);

	private:
		struct Change {
			NotePtr note;
			Property property;
			Variant old_value;
			Variant new_value;
		};
		void apply (Change const&, bool forward);
		std::list<NotePtr> _added;
		std::list<NotePtr> _removed;
		/* the removals that found their note in the model: what undo puts back */
		std::list<NotePtr> _removed_present;
		std::list<NotePtr> _side_effect_removals;
		std::list<Change> _changes;
	};

	/* The same for patch changes: time, channel, program and bank. */
	class PatchChangeDiffCommand : public DiffCommand
	{
	public:
		PatchChangeDiffCommand (std::shared_ptr<MidiModel> m, std::string const& name) : DiffCommand (m, name) {}

		void add (PatchChangePtr);
		void remove (PatchChangePtr);
		void change_time (PatchChangePtr, TimeType);
		void change_channel (PatchChangePtr, uint8_t);
		void change_program (PatchChangePtr, uint8_t);
		void change_bank (PatchChangePtr, int);

		void operator() () override;
		void undo () override;
		bool empty () const override { return _added.empty () && _removed.empty () && _changes.empty (); }

		XMLNode& get_state () const override;
		bool set_state_as_done (XMLNode const&, EventIndex&);

	private:
		enum Property { Time, Channel, Program, Bank };
		struct Change {
			PatchChangePtr patch;
			Property property;
			int64_t old_value;
			int64_t new_value;
		};
		void apply (Change const&, bool forward);
		std::list<PatchChangePtr> _added;
		std::list<PatchChangePtr> _removed;
		std::list<Change> _changes;
	};

	/* The same for system-exclusive events: removal and time only. */
	class SysExDiffCommand : public DiffCommand
	{
	public:
		SysExDiffCommand (std::shared_ptr<MidiModel> m, std::string const& name) : DiffCommand (m, name) {}

		void remove (SysExPtr);
		void change (SysExPtr, TimeType);

		void operator() () override;
		void undo () override;
		bool empty () const override { return _removed.empty () && _changes.empty (); }

		XMLNode& get_state () const override;
		bool set_state_as_done (XMLNode const&, EventIndex&);

	private:
		struct Change {
			SysExPtr sysex;
			TimeType old_time;
			TimeType new_time;
		};
		std::list<SysExPtr> _removed;
		std::list<Change> _changes;
	};

	/* new commands on this model, owned by the caller until applied */
	NoteDiffCommand* new_note_diff_command (std::string const& name = "midi edit");
	PatchChangeDiffCommand* new_patch_change_diff_command (std::string const& name = "midi edit");
	SysExDiffCommand* new_sysex_diff_command (std::string const& name = "midi edit");

	/* Each of these runs the command; the first two hand it to the session's
	 * history, the last one deletes it.
	 * as_commit: the command is one undoable step of its own */
	void apply_diff_command_as_commit (Session&, ZELT::Command*);
	/* does the command inside the session's current undoable step */
	void apply_diff_command_as_subcommand (Session&, ZELT::Command*);
	/* does the command without an undo record */
	void apply_diff_command_only (ZELT::Command*);

	/* the source whose model this is (its diff commands are saved naming it) */
	ZELT::ID const& source_id () const { return _source_id; }
	void set_source_id (ZELT::ID const& id) { _source_id = id; }

	/* the highest id of a note, patch change or sysex event; -1 with none */
	Noktal::event_id_t highest_event_id () const;

	/* moves everything later by `t` */
	void insert_silence_at_start (TimeType t);

	/* the controllers that have a list, with their lists (taken under the
	 * control lock, to be used without it) */
	typedef std::vector<std::pair<Noktal::Parameter, std::shared_ptr<Noktal::ControlList>>> ControlLists;
	ControlLists control_lists () const;

	/* Controller lists are automation lists in beat time (so that the
	 * editor's automation lines can show and edit them), interpolating
	 * as plain controller data does. */
	std::shared_ptr<Noktal::Control> control_factory (Noktal::Parameter const&) override;

protected:
	/* a controller list was edited: the source has to be written again */
	void control_list_marked_dirty () override;

private:
	ZELT::ID _source_id { (uint64_t) 0 };

public:
	/* the notes, patch changes or sysex changed */
	ZELT::Signal<void ()> ContentsChanged;
};

} /* namespace VELMOR */

#include <algorithm>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <functional>
#include <set>
#include <sstream>


#include "zelt/memento_command.h"
#include "zelt/stateful_diff_command.h"
#include "zelt/xml.h"

#include "noktal/types.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/control/automation_list.h"
#include "velmor/control/automation_types.h"
#include "velmor/media/file_source.h"
#include "velmor/media/midi_automation_list_binder.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/session_media.h"
#include "velmor/mixer/track.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/session/session.h"
#include "velmor/session/session_directory.h"

#include "media_fixture.h"

using namespace VELMOR;
using Temporal::Beats;
using Temporal::timecnt_t;
using Temporal::timepos_t;

namespace {

typedef MidiModel::NoteDiffCommand NDC;
typedef Noktal::Note<Beats> Note;

const Noktal::Parameter volume (MidiCCAutomation, 0, 7);

class MidiHistoryReloadTest : public MediaEngineTest
{
protected:
	void SetUp () override
	{
		MediaEngineTest::SetUp ();
		Config->set_save_history (true);
		Config->set_save_history_depth (50);
	}

	std::shared_ptr<MidiRegion> region ()
	{
		std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (_session->route_by_name ("keys"));
		if (!t || t->playlist ()->region_list ().empty ()) {
			return std::shared_ptr<MidiRegion> ();
		}
		return std::dynamic_pointer_cast<MidiRegion> (t->playlist ()->region_list ().front ());
	}

	std::shared_ptr<MidiSource> source () { return region () ? region ()->midi_source (0) : std::shared_ptr<MidiSource> (); }
	std::shared_ptr<MidiModel> model () { return source () ? source ()->model () : std::shared_ptr<MidiModel> (); }

	/* A MIDI track playing a region of four notes, two patch changes, two
	 * system-exclusive messages and a volume controller line. */
	void make_session ()
	{
		new_session ("midihist");
		MidiTrackList mt = _session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1), true, std::shared_ptr<PluginInfo> (), nullptr, nullptr, 1, "keys", PresentationInfo::max_order);
		ASSERT_EQ (mt.size (), 1u);
		std::shared_ptr<MidiSource> src = _session->create_midi_source_for_session ("keys");
		ASSERT_TRUE (src);
		std::shared_ptr<MidiModel> m = VelmorTest::model_of (src);
		{
			auto lm = m->write_lock ();
			for (int i = 0; i < 4; ++i) {
				m->add_note_unlocked (MidiModel::NotePtr (new Note (0, Beats (i, 0), Beats (0, 960), (uint8_t) (60 + 2 * i), (uint8_t) (80 + i))));
			}
			m->add_patch_change_unlocked (MidiModel::PatchChangePtr (new Noktal::PatchChange<Beats> (Beats (), 0, 5, 0)));
			m->add_patch_change_unlocked (MidiModel::PatchChangePtr (new Noktal::PatchChange<Beats> (Beats (2, 0), 0, 9, 1)));
			const uint8_t a[] = { 0xf0, 0x7e, 0x7f, 0x09, 0x01, 0xf7 };
			const uint8_t b[] = { 0xf0, 0x43, 0x10, 0x4c, 0x00, 0x00, 0x7e, 0x00, 0xf7 };
			m->add_sysex_unlocked (MidiModel::SysExPtr (new Noktal::Event<Beats> (Noktal::MIDI_EVENT, Beats (0, 480), sizeof (a), a, Noktal::next_event_id ())));
			m->add_sysex_unlocked (MidiModel::SysExPtr (new Noktal::Event<Beats> (Noktal::MIDI_EVENT, Beats (1, 480), sizeof (b), b, Noktal::next_event_id ())));
			std::shared_ptr<Noktal::ControlList> vol = m->control (volume, true)->list ();
			vol->set_interpolation (Noktal::ControlList::Discrete);
			vol->fast_simple_add (timepos_t (Beats ()), 100);
			vol->fast_simple_add (timepos_t (Beats (2, 0)), 64);
			m->set_edited (true);
		}
		ZELT::PropertyList plist;
		plist.add (Properties::name, std::string ("keys"));
		plist.add (Properties::start, timepos_t (Beats ()));
		plist.add (Properties::length, timecnt_t (Beats (4, 0), timepos_t (Beats ())));
		std::shared_ptr<Region> r = RegionFactory::create (std::static_pointer_cast<Source> (src), plist, true);
		ASSERT_TRUE (r);
		mt.front ()->playlist ()->add_region (r, timepos_t (0));
		m->ContentsChanged ();
	}

	/* everything a user can see or hear of the region, in order */
	std::string contents ()
	{
		std::shared_ptr<MidiModel> m = model ();
		if (!m) {
			return "(no model)";
		}
		std::ostringstream os;
		os << "region @" << region ()->position_sample () << "\n";
		{
			auto lm = m->read_lock ();
			for (auto const& n : m->notes ()) {
				os << "note " << (int) n->note () << " ch " << (int) n->channel () << " @" << n->time ().to_ticks () << " len " << n->length ().to_ticks () << " vel "
				   << (int) n->velocity () << "\n";
			}
			for (auto const& p : m->patch_changes ()) {
				os << "patch " << (int) p->program () << " bank " << p->bank () << " ch " << (int) p->channel () << " @" << p->time ().to_ticks () << "\n";
			}
			for (auto const& s : m->sysexes ()) {
				os << "sysex @" << s->time ().to_ticks () << " [";
				for (uint32_t i = 0; i < s->size (); ++i) {
					os << " " << (int) s->buffer ()[i];
				}
				os << " ]\n";
			}
		}
		std::shared_ptr<Noktal::Control> c = m->control (volume, false);
		if (c && c->list ()) {
			for (auto const& e : c->list ()->events ()) {
				os << "volume " << e->value << " @" << e->when.beats ().to_ticks () << "\n";
			}
		}
		return os.str ();
	}

	/* the track's playlist as the session file holds it */
	std::string playlist_xml ()
	{
		std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (_session->route_by_name ("keys"));
		XMLTree tree;
		tree.set_root (&t->playlist ()->state (true));
		return tree.write_buffer ();
	}

	MidiModel::NotePtr note_numbered (int number)
	{
		auto lm = model ()->read_lock ();
		for (auto const& n : model ()->notes ()) {
			if (n->note () == number) {
				return n;
			}
		}
		return MidiModel::NotePtr ();
	}

	MidiModel::PatchChangePtr patch_with_program (int program)
	{
		auto lm = model ()->read_lock ();
		for (auto const& p : model ()->patch_changes ()) {
			if (p->program () == program) {
				return p;
			}
		}
		return MidiModel::PatchChangePtr ();
	}

	MidiModel::SysExPtr sysex_at (Beats t)
	{
		auto lm = model ()->read_lock ();
		for (auto const& s : model ()->sysexes ()) {
			if (s->time () == t) {
				return s;
			}
		}
		return MidiModel::SysExPtr ();
	}

	/* The edits of a short MIDI session, one undo step each as the editor
	 * makes them, with what the region held before the first and after each. */
	std::vector<std::pair<std::string, std::string>> edit_the_region ()
	{
		make_session ();
		EXPECT_EQ (_session->save_state (""), 0);
		_unedited_session = MediaTest::read_text (session_file ());
		_unedited_midi = MediaTest::read_text (midi_file ());
		std::vector<std::pair<std::string, std::string>> seen;
		seen.emplace_back ("", contents ());
		const auto record = [&] (std::string const& name) { seen.emplace_back (name, contents ()); };

		MidiModel::NotePtr added (new Note (1, Beats (3, 480), Beats (0, 240), 72, 99));
		{
			NDC* c = model ()->new_note_diff_command ("add note");
			c->add (added);
			model ()->apply_diff_command_as_commit (*_session, c);
		}
		record ("add note");
		{
			/* the note the last step added changes here: one note for both steps */
			NDC* c = model ()->new_note_diff_command ("transpose");
			c->change (note_numbered (60), NDC::NoteNumber, (uint8_t) 61);
			c->change (note_numbered (62), NDC::StartTime, Beats (1, 240));
			c->change (note_numbered (62), NDC::Length, Beats (0, 1920));
			c->change (added, NDC::Velocity, (uint8_t) 33);
			c->change (added, NDC::Channel, (uint8_t) 4);
			model ()->apply_diff_command_as_commit (*_session, c);
		}
		record ("transpose");
		{
			/* an original note and the added one leave; an overlap removal goes with them */
			NDC* c = model ()->new_note_diff_command ("delete note");
			c->remove (note_numbered (64));
			c->remove (added);
			c->side_effect_remove (note_numbered (66));
			model ()->apply_diff_command_as_commit (*_session, c);
		}
		record ("delete note");
		{
			_session->begin_reversible_command ("move region");
			std::shared_ptr<Region> r = region ();
			r->clear_changes ();
			r->set_position (timepos_t (24000));
			_session->add_command (new ZELT::StatefulDiffCommand (r));
			_session->commit_reversible_command ();
		}
		record ("move region");
		{
			MidiModel::PatchChangeDiffCommand* c = model ()->new_patch_change_diff_command ("patch change");
			c->add (MidiModel::PatchChangePtr (new Noktal::PatchChange<Beats> (Beats (3, 0), 2, 40, -1)));
			c->change_program (patch_with_program (5), 6);
			c->change_time (patch_with_program (9), Beats (1, 960));
			c->change_bank (patch_with_program (9), 300);
			model ()->apply_diff_command_as_commit (*_session, c);
		}
		record ("patch change");
		{
			MidiModel::PatchChangeDiffCommand* c = model ()->new_patch_change_diff_command ("delete patch change");
			c->remove (patch_with_program (6));
			model ()->apply_diff_command_as_commit (*_session, c);
		}
		record ("delete patch change");
		{
			MidiModel::SysExDiffCommand* c = model ()->new_sysex_diff_command ("move sysex");
			c->change (sysex_at (Beats (0, 480)), Beats (2, 960));
			c->remove (sysex_at (Beats (1, 480)));
			model ()->apply_diff_command_as_commit (*_session, c);
		}
		record ("move sysex");
		{
			/* a controller line edited as the editor's line does it */
			_session->begin_reversible_command ("volume line");
			MidiAutomationListBinder* binder = new MidiAutomationListBinder (source (), volume);
			AutomationList* l = binder->get ();
			XMLNode& before = l->get_state ();
			l->add (timepos_t (Beats (1, 0)), 20, false, false);
			l->add (timepos_t (Beats (3, 0)), 127, false, false);
			_session->add_command (new ZELT::MementoCommand<AutomationList> (binder, &before, &l->get_state ()));
			_session->commit_reversible_command ();
		}
		record ("volume line");
		return seen;
	}

	std::string _unedited_session, _unedited_midi;

	std::string history_file () { return _dir + "/midihist/midihist" + history_suffix; }
	std::string session_file () { return _dir + "/midihist/midihist" + statefile_suffix; }
	std::string midi_file ()
	{
		std::shared_ptr<FileSource> fs = std::dynamic_pointer_cast<FileSource> (source ());
		return fs ? fs->path () : std::string ();
	}
};

} // namespace

/* Note, patch-change, system-exclusive and controller-line steps saved with the
 * session undo after it is opened again, each step giving back what the region
 * held before it, with steps of other kinds between them; redo goes forward again
 * to the same notes and the same saved track, and a second reload keeps it all. */
TEST_F (MidiHistoryReloadTest, MidiEditsUndoAndRedoAfterAReload)
{
	const auto seen = edit_the_region ();
	ASSERT_EQ (seen.size (), 9u);
	for (size_t i = 1; i < seen.size (); ++i) {
		ASSERT_NE (seen[i].second, seen[i - 1].second) << seen[i].first << " changed nothing";
	}
	ASSERT_EQ (_session->undo_depth (), 8u);
	const std::string edited_xml = playlist_xml ();

	for (int pass = 0; pass < 2; ++pass) {
		SCOPED_TRACE (pass == 0 ? "first reload" : "second reload");
		ASSERT_EQ (_session->save_state (""), 0);
		const std::string saved_session = MediaTest::read_text (session_file ());
		const std::string saved_midi = MediaTest::read_text (midi_file ());
		ASSERT_FALSE (saved_midi.empty ());
		ASSERT_TRUE (reopen_with_history ());
		ASSERT_TRUE (model ());
		EXPECT_EQ (contents (), seen.back ().second);
		ASSERT_EQ (_session->undo_depth (), 8u) << "a step did not come back, or ended the history";
		for (size_t i = seen.size () - 1; i > 0; --i) {
			SCOPED_TRACE (seen[i].first);
			EXPECT_EQ (_session->next_undo (), seen[i].first);
			_session->undo (1);
			EXPECT_EQ (contents (), seen[i - 1].second);
		}
		EXPECT_EQ (_session->undo_depth (), 0u);
		/* undone, the session and its MIDI file are saved as they were before the edits */
		ASSERT_EQ (_session->save_state (""), 0);
		EXPECT_EQ (MediaTest::read_text (session_file ()), _unedited_session);
		EXPECT_TRUE (MediaTest::read_text (midi_file ()) == _unedited_midi) << "the MIDI file differs";
		for (size_t i = 1; i < seen.size (); ++i) {
			SCOPED_TRACE ("redo " + seen[i].first);
			_session->redo (1);
			EXPECT_EQ (contents (), seen[i].second);
		}
		EXPECT_EQ (playlist_xml (), edited_xml) << "redone, the track is saved as it was after the edits";
		/* saved again, the session and its MIDI file are what they were before the reload */
		ASSERT_EQ (_session->save_state (""), 0);
		EXPECT_EQ (MediaTest::read_text (session_file ()), saved_session);
		EXPECT_TRUE (MediaTest::read_text (midi_file ()) == saved_midi) << "the MIDI file differs";
	}
}

/* After a reload new notes take ids of their own, never those of the notes in
 * the file or of the notes only the history holds (deleted ones), so that an
 * edit of a new note never reaches another. The file's notes are given ids that
 * new notes would take soon after (loading itself draws a few), as a file written
 * by an earlier run of the program holds. */
TEST_F (MidiHistoryReloadTest, NewNotesAfterAReloadTakeFreshIds)
{
	make_session ();
	const Noktal::event_id_t next = Noktal::event_id_counter () + 40;
	std::set<Noktal::event_id_t> taken;
	{
		auto lm = model ()->write_lock ();
		/* the last note, which goes below, the highest by far */
		Noktal::event_id_t id = next;
		for (auto const& n : model ()->notes ()) {
			n->set_id (n->note () == 66 ? next + 20 : id++);
			taken.insert (n->id ());
		}
		model ()->set_edited (true);
	}
	ASSERT_EQ (taken.size (), 4u);
	const std::string unedited = contents ();
	{
		/* the last of them goes: its id is only in the saved history then */
		NDC* c = model ()->new_note_diff_command ("delete note");
		c->remove (note_numbered (66));
		model ()->apply_diff_command_as_commit (*_session, c);
	}
	const std::string deleted = contents ();
	ASSERT_TRUE (reopen_with_history ());
	ASSERT_TRUE (model ());
	ASSERT_EQ (contents (), deleted);
	/* enough new notes to reach every id a collision could give */
	for (Noktal::event_id_t i = Noktal::event_id_counter (); i <= next + 24; ++i) {
		Note n;
		ASSERT_EQ (taken.count (n.id ()), 0u) << "a new note took the id " << n.id () << " of a saved one";
	}
	MidiModel::NotePtr fresh (new Note (0, Beats (0, 100), Beats (0, 100), 50, 50));
	{
		NDC* c = model ()->new_note_diff_command ("add note");
		c->add (fresh);
		model ()->apply_diff_command_as_commit (*_session, c);
	}
	const std::string added = contents ();
	ASSERT_TRUE (reopen_with_history ());
	EXPECT_EQ (contents (), added);
	ASSERT_EQ (_session->undo_depth (), 2u);
	_session->undo (1);
	EXPECT_EQ (contents (), deleted) << "undo took away another note than the one added";
	_session->undo (1);
	EXPECT_EQ (contents (), unedited);
	_session->redo (2);
	EXPECT_EQ (contents (), added);
}

/* A saved MIDI step that is damaged, or names a source that is gone, cannot
 * be rebuilt: the steps after it come back, and undo stops there. */
TEST_F (MidiHistoryReloadTest, ADamagedMidiStepEndsTheHistoryThere)
{
	struct Case {
		const char* what;
		std::function<void (XMLNode&)> damage;
	};
	const std::vector<Case> cases = {
		{ "unknown source", [] (XMLNode& cmd) { cmd.set_property ("midi-source", "999999999"); } },
		{ "note without an id",
		  [] (XMLNode& cmd) {
			  XMLNode* changes = cmd.child ("ChangedNotes");
			  ASSERT_TRUE (changes && !changes->children ().empty ());
			  XMLNode* note = changes->children ().front ()->child ("Note");
			  ASSERT_TRUE (note);
			  note->set_property ("id", "none");
		  } },
		{ "velocity out of range",
		  [] (XMLNode& cmd) {
			  XMLNode* changes = cmd.child ("ChangedNotes");
			  ASSERT_TRUE (changes);
			  for (auto* c : changes->children ()) {
				  std::string p;
				  if (c->get_property ("property", p) && p == "Velocity") {
					  c->set_property ("new", 300);
				  }
			  }
		  } },
		{ "list of changes missing", [] (XMLNode& cmd) { cmd.remove_nodes_and_delete ("ChangedNotes"); } },
	};
	for (auto const& k : cases) {
		SCOPED_TRACE (k.what);
		const auto seen = edit_the_region ();
		ASSERT_EQ (_session->save_state (""), 0);
		XMLTree tree;
		ASSERT_TRUE (tree.read (history_file ()));
		XMLNode* transpose = nullptr;
		for (auto* ut : tree.root ()->children ("UndoTransaction")) {
			std::string n;
			if (ut->get_property ("name", n) && n == "transpose") {
				transpose = ut;
			}
		}
		ASSERT_TRUE (transpose);
		XMLNode* cmd = transpose->child ("NoteDiffCommand");
		ASSERT_TRUE (cmd) << "the step was not saved as a note diff";
		k.damage (*cmd);
		ASSERT_TRUE (tree.write (history_file ()));

		_session.reset ();
		new_session ("midihist");
		ASSERT_EQ (_session->restore_history (""), 0);
		/* "transpose" is the second of eight steps */
		ASSERT_EQ (_session->undo_depth (), 6u);
		EXPECT_EQ (contents (), seen.back ().second);
		_session->undo (6);
		EXPECT_EQ (contents (), seen[2].second);
		_session.reset ();
		MediaTest::remove_tree (_dir + "/midihist");
	}
}

/* A MIDI region without events comes back with the session as it was saved,
 * where it was, as long and named as it was, its source found and not
 * missing: one drawn and left empty (its file never written), a take that
 * heard nothing (its empty file written and the recording ended), one whose
 * notes were all taken out again. Saved and opened once more, it is still
 * there, and a note put in then is saved with it. */
TEST_F (MidiHistoryReloadTest, EmptyMidiRegionsComeBackWithTheSession)
{
	struct Case {
		const char* what;
		std::function<void (std::shared_ptr<MidiSource> const&)> make;
	};
	const std::vector<Case> cases = {
		{ "drawn and left empty", [] (std::shared_ptr<MidiSource> const&) {} },
		{ "a take that heard nothing", [] (std::shared_ptr<MidiSource> const& s) {
			 s->save_model ();
			 s->mark_streaming_write_completed ();
		 } },
		{ "its notes taken out", [] (std::shared_ptr<MidiSource> const& s) {
			 std::shared_ptr<MidiModel> m = VelmorTest::model_of (s);
			 MidiModel::NotePtr n (new Note (0, Beats (1, 0), Beats (1, 0), 60, 90));
			 {
				 auto lm = m->write_lock ();
				 m->add_note_unlocked (n);
				 m->set_edited (true);
			 }
			 s->save_model ();
			 {
				 auto lm = m->write_lock ();
				 m->remove_note_unlocked (n);
				 m->set_edited (true);
			 }
		 } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		new_session ("emptymidi");
		MidiTrackList mt = _session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1), true, std::shared_ptr<PluginInfo> (), nullptr, nullptr, 1, "keys", PresentationInfo::max_order);
		ASSERT_EQ (mt.size (), 1u);
		std::shared_ptr<MidiSource> src = _session->create_midi_source_for_session ("keys");
		ASSERT_TRUE (src);
		VelmorTest::model_of (src);
		c.make (src);
		ZELT::PropertyList plist;
		plist.add (Properties::name, std::string ("keys-1"));
		plist.add (Properties::start, timepos_t (Beats ()));
		plist.add (Properties::length, timecnt_t (Beats (4, 0), timepos_t (Beats ())));
		plist.add (Properties::whole_file, true);
		std::shared_ptr<Region> whole = RegionFactory::create (std::static_pointer_cast<Source> (src), plist, true);
		ASSERT_TRUE (whole);
		ZELT::PropertyList named;
		named.add (Properties::name, std::string ("verse"));
		std::shared_ptr<Region> r = RegionFactory::create (whole, named, true);
		ASSERT_TRUE (r);
		mt.front ()->playlist ()->add_region (r, timepos_t (Beats (8, 0)));
		const std::string saved_length = r->length ().str ();
		const std::string saved_position = r->position ().str ();
		src.reset ();
		whole.reset ();
		r.reset ();

		for (int pass = 0; pass < 2; ++pass) {
			SCOPED_TRACE (pass == 0 ? "first reopen" : "second reopen");
			ASSERT_TRUE (reopen_with_history ());
			std::shared_ptr<MidiRegion> back = region ();
			ASSERT_TRUE (back) << "the region did not come back";
			EXPECT_EQ (back->name (), "verse");
			EXPECT_EQ (back->position ().str (), saved_position);
			EXPECT_EQ (back->length ().str (), saved_length);
			ASSERT_TRUE (source ());
			EXPECT_FALSE (source ()->flags () & Source::Missing) << "its source was taken as a missing file";
			EXPECT_TRUE (_session->media ().missing_filesources (DataType::MIDI).empty ());
			ASSERT_TRUE (model ());
			EXPECT_EQ (model ()->notes ().size (), 0u);
		}
		/* a note put in afterwards is written and comes back too */
		{
			auto lm = model ()->write_lock ();
			model ()->add_note_unlocked (MidiModel::NotePtr (new Note (0, Beats (2, 0), Beats (1, 0), 64, 100)));
			model ()->set_edited (true);
		}
		ASSERT_TRUE (reopen_with_history ());
		ASSERT_TRUE (model ());
		EXPECT_EQ (model ()->notes ().size (), 1u);
		_session.reset ();
		MediaTest::remove_tree (_dir + "/emptymidi");
	}
}

/* A session whose MIDI region plays a file outside the session's folders
 * (named by its path, or found through the session's MIDI search path):
 * edited and saved, the outside file stays as it was to the byte; the edit
 * is in a copy in the session's MIDI folder, which the region plays from
 * then on, and the session opened again has the edit. */
TEST_F (MidiHistoryReloadTest, EditsOfAMidiFileOutsideTheSessionGoToACopyInItsOwnFolder)
{
	struct Case {
		char const* what;
		bool by_search_path;
	} const cases[] = {
		{ "named by its path", false },
		{ "found through the search path", true },
	};
	const std::string outside_dir = _dir + "/my-midi";
	ASSERT_EQ (mkdir (outside_dir.c_str (), 0755), 0);
	const std::string outside = outside_dir + "/song.mid";
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		make_session ();
		ASSERT_TRUE (model ());
		if (c.by_search_path) {
			_session->config.set_midi_search_path (outside_dir);
		}
		ASSERT_EQ (_session->save_state (""), 0);
		const std::string inside = midi_file ();
		const std::string unedited = contents ();
		const std::string bytes = MediaTest::read_text (inside);
		ASSERT_FALSE (bytes.empty ());
		{
			std::ofstream o (outside, std::ios::binary);
			o << bytes;
		}
		_session.reset ();
		/* the session names the outside file, and has no file of its own */
		XMLTree t;
		ASSERT_TRUE (t.read (session_file ()));
		std::function<void (XMLNode*)> rename = [&] (XMLNode* n) {
			std::string type, name;
			if (n->name () == "Source" && n->get_property ("type", type) && type == "midi") {
				n->set_property ("name", c.by_search_path ? std::string ("song.mid") : outside);
			}
			for (XMLNode* k : n->children ()) {
				rename (k);
			}
		};
		rename (t.root ());
		ASSERT_TRUE (t.write (session_file ()));
		ASSERT_EQ (unlink (inside.c_str ()), 0);

		new_session ("midihist");
		ASSERT_TRUE (model ());
		ASSERT_EQ (midi_file (), outside);
		EXPECT_EQ (contents (), unedited);
		{
			NDC* d = model ()->new_note_diff_command ("add a note");
			d->add (MidiModel::NotePtr (new Note (0, Beats (3, 480), Beats (0, 240), 72, 99)));
			model ()->apply_diff_command_as_commit (*_session, d);
		}
		const std::string edited = contents ();
		ASSERT_NE (edited, unedited);
		ASSERT_EQ (_session->save_state (""), 0);
		EXPECT_TRUE (MediaTest::read_text (outside) == bytes) << "the file outside the session was written";
		const std::string copy = midi_file ();
		EXPECT_NE (copy, outside);
		EXPECT_EQ (copy.rfind (_session->session_directory ().midi_path () + "/", 0), 0u) << copy;
		EXPECT_TRUE (std::dynamic_pointer_cast<FileSource> (source ())->within_session ());
		/* a second edit goes to the copy too */
		{
			NDC* d = model ()->new_note_diff_command ("add another");
			d->add (MidiModel::NotePtr (new Note (0, Beats (0, 240), Beats (0, 240), 48, 90)));
			model ()->apply_diff_command_as_commit (*_session, d);
		}
		const std::string twice = contents ();
		ASSERT_EQ (_session->save_state (""), 0);
		EXPECT_TRUE (MediaTest::read_text (outside) == bytes) << "the file outside the session was written";
		EXPECT_EQ (midi_file (), copy);

		_session.reset ();
		new_session ("midihist");
		ASSERT_TRUE (model ());
		EXPECT_EQ (midi_file (), copy);
		EXPECT_EQ (contents (), twice) << "the edits did not come back";
		EXPECT_TRUE (MediaTest::read_text (outside) == bytes);
		_session.reset ();
		RegionFactory::delete_all_regions ();
		MediaTest::remove_tree (_dir + "/midihist");
		unlink (outside.c_str ());
	}
}

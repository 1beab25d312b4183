#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <tuple>

#include "zelt/memento_command.h"
#include "zelt/stateful_diff_command.h"
#include "zelt/xml.h"

#include "temporal/tempo_command.h"
#include "temporal/tempo_map.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/media/audio_playlist.h"
#include "velmor/control/automation_list.h"
#include "velmor/control/controls.h"
#include "velmor/edit/region_transients_command.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/track.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/session/session.h"
#include "velmor/session/session_command.h"

#include "media_fixture.h"

using namespace VELMOR;
using Temporal::timecnt_t;
using Temporal::timepos_t;

namespace {

/* what a user sees of a track: its regions by position, with their lengths and gains */
typedef std::tuple<samplepos_t, samplecnt_t, double, std::string> Placed;
typedef std::vector<Placed> Layout;

Layout
layout_of (std::shared_ptr<Playlist> pl)
{
	Layout l;
	for (auto const& r : pl->region_list ()) {
		std::shared_ptr<AudioRegion> ar = std::dynamic_pointer_cast<AudioRegion> (r);
		l.emplace_back (r->position_sample (), r->length_samples (), ar ? ar->scale_amplitude () : 1.0, r->name ());
	}
	std::sort (l.begin (), l.end ());
	return l;
}

/* the playlist as the session file holds it */
std::string
xml_of (std::shared_ptr<Playlist> pl)
{
	XMLTree t;
	t.set_root (&pl->state (true));
	return t.write_buffer ();
}

std::string
describe (Layout const& l)
{
	std::ostringstream os;
	for (auto const& p : l) {
		os << "[" << std::get<3> (p) << " @" << std::get<0> (p) << " len " << std::get<1> (p) << " gain " << std::get<2> (p) << "] ";
	}
	return os.str ();
}

class HistoryReloadTest : public MediaEngineTest
{
protected:
	void SetUp () override
	{
		MediaEngineTest::SetUp ();
		Config->set_save_history (true);
		Config->set_save_history_depth (50);
	}

	std::shared_ptr<Playlist> playlist ()
	{
		std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (_session->route_by_name ("take"));
		return t ? t->playlist () : std::shared_ptr<Playlist> ();
	}

	std::shared_ptr<Region> region_at (samplepos_t pos)
	{
		for (auto const& r : playlist ()->region_list ()) {
			if (r->position_sample () == pos) {
				return r;
			}
		}
		return std::shared_ptr<Region> ();
	}

	/* one undo step as the editor records one */
	void step (std::string const& name, std::function<void ()> edit)
	{
		_session->begin_reversible_command (name);
		edit ();
		_session->commit_reversible_command ();
	}

	/* region-level edits: the region's changes are its step */
	void region_edit (std::shared_ptr<Region> r, std::function<void ()> edit)
	{
		ASSERT_TRUE (r);
		r->clear_changes ();
		edit ();
		_session->add_command (new ZELT::StatefulDiffCommand (r));
	}

	/* playlist-level edits: the regions it changed, then its own list */
	void playlist_edit (std::function<void (Playlist&)> edit)
	{
		std::shared_ptr<Playlist> pl = playlist ();
		pl->clear_changes ();
		pl->clear_owned_changes ();
		pl->freeze ();
		edit (*pl);
		pl->thaw ();
		std::vector<ZELT::Command*> cmds;
		pl->rdiff (cmds);
		_session->add_commands (cmds);
		_session->add_command (new ZELT::StatefulDiffCommand (pl));
	}

	/* A 2 s take at 0, then the edits of a short session; the layout after each */
	std::vector<std::pair<std::string, Layout>> edit_a_take ()
	{
		new_session ("hist");
		track_playing ({ MediaTest::test_signal (96000, 48000, 3), MediaTest::test_signal (96000, 48000, 4) }, "take", 0);
		_unedited = xml_of (playlist ());
		std::vector<std::pair<std::string, Layout>> seen;
		seen.emplace_back ("", layout_of (playlist ()));
		auto record = [&] (std::string const& name) { seen.emplace_back (name, layout_of (playlist ())); };

		step ("move region", [&] { region_edit (region_at (0), [&] { region_at (0)->set_position (timepos_t (24000)); }); });
		record ("move region");
		step ("trim region", [&] {
			std::shared_ptr<Region> r = region_at (24000);
			region_edit (r, [&] { r->trim_end (timepos_t (24000 + 72000 - 1)); });
		});
		record ("trim region");
		step ("split", [&] { playlist_edit ([&] (Playlist& pl) { pl.split_region (region_at (24000), timepos_t (60000)); }); });
		record ("split");
		step ("remove region", [&] { playlist_edit ([&] (Playlist& pl) { pl.remove_region (region_at (60000)); }); });
		record ("remove region");
		step ("adjust region gain", [&] {
			std::shared_ptr<AudioRegion> ar = std::dynamic_pointer_cast<AudioRegion> (region_at (24000));
			region_edit (ar, [&] { ar->set_scale_amplitude (0.5); });
		});
		record ("adjust region gain");
		step ("nudge track", [&] { playlist_edit ([&] (Playlist& pl) { pl.nudge_after (timepos_t (0), timecnt_t (1000), true); }); });
		record ("nudge track");
		_edited = xml_of (playlist ());
		return seen;
	}

	std::string _unedited, _edited;

	std::string history_file () { return _dir + "/hist/hist" + history_suffix; }
};

} // namespace

/* Region moves, trims, splits, removals, gain changes and track nudges saved with the
 * session undo after it is opened again, each step giving back the layout it began
 * with, and redo goes forward again; a second save and reload keeps all of it. */
TEST_F (HistoryReloadTest, RegionAndPlaylistEditsUndoAfterAReload)
{
	const auto seen = edit_a_take ();
	ASSERT_EQ (seen.size (), 7u);
	for (size_t i = 1; i < seen.size (); ++i) {
		ASSERT_NE (seen[i].second, seen[i - 1].second) << seen[i].first << " changed nothing";
	}
	ASSERT_EQ (_session->undo_depth (), 6u);

	for (int pass = 0; pass < 2; ++pass) {
		SCOPED_TRACE (pass == 0 ? "first reload" : "second reload");
		ASSERT_TRUE (reopen_with_history ());
		ASSERT_TRUE (playlist ());
		EXPECT_EQ (layout_of (playlist ()), seen.back ().second) << describe (layout_of (playlist ()));
		ASSERT_EQ (_session->undo_depth (), 6u);
		for (size_t i = seen.size () - 1; i > 0; --i) {
			SCOPED_TRACE (seen[i].first);
			EXPECT_EQ (_session->next_undo (), seen[i].first);
			_session->undo (1);
			EXPECT_EQ (layout_of (playlist ()), seen[i - 1].second) << describe (layout_of (playlist ()));
		}
		EXPECT_EQ (_session->undo_depth (), 0u);
		EXPECT_EQ (xml_of (playlist ()), _unedited) << "undone, the track is saved as it was before the edits";
		for (size_t i = 1; i < seen.size (); ++i) {
			SCOPED_TRACE ("redo " + seen[i].first);
			_session->redo (1);
			EXPECT_EQ (layout_of (playlist ()), seen[i].second) << describe (layout_of (playlist ()));
		}
		EXPECT_EQ (xml_of (playlist ()), _edited) << "redone, the track is saved as it was after the edits";
	}
}

/* The region a split or a removal took off the track is kept with the history; a
 * history without it (as older sessions saved it) brings back only the steps after
 * the one that needs it, and undo never reaches past what it cannot rebuild. */
TEST_F (HistoryReloadTest, AStepNamingARegionThatIsGoneEndsTheHistory)
{
	const auto seen = edit_a_take ();
	ASSERT_EQ (_session->save_state (""), 0);
	XMLTree tree;
	ASSERT_TRUE (tree.read (history_file ()));
	ASSERT_TRUE (tree.root ()->child ("Regions")) << "the regions undo brings back were not kept";
	tree.root ()->remove_nodes_and_delete ("Regions");
	ASSERT_TRUE (tree.write (history_file ()));

	_session.reset ();
	new_session ("hist");
	ASSERT_EQ (_session->restore_history (""), 0);
	/* "remove region" names the removed part: it and everything older are gone */
	ASSERT_EQ (_session->undo_depth (), 2u);
	EXPECT_EQ (_session->next_undo (), "nudge track");
	_session->undo (2);
	EXPECT_EQ (layout_of (playlist ()), seen[4].second) << describe (layout_of (playlist ()));
	EXPECT_EQ (_session->undo_depth (), 0u);
}

/* Automation edits and region gain-envelope edits are kept as snapshots of their
 * lists; saved with the session they undo and redo after it is opened again, and the
 * older steps beneath them stay reachable. */
TEST_F (HistoryReloadTest, AutomationAndEnvelopeEditsUndoAfterAReload)
{
	new_session ("hist");
	track_playing ({ MediaTest::test_signal (96000, 48000, 3) }, "take", 0);
	auto gain_list = [this] () {
		std::shared_ptr<Route> rt = _session->route_by_name ("take");
		return rt ? rt->gain_control ()->alist () : std::shared_ptr<AutomationList> ();
	};
	auto envelope = [this] () {
		std::shared_ptr<AudioRegion> ar = std::dynamic_pointer_cast<AudioRegion> (region_at (0));
		return ar ? ar->envelope () : std::shared_ptr<AutomationList> ();
	};
	/* one step as the editor records one: the list's state before and after */
	auto list_edit = [this] (std::string const& name, std::shared_ptr<AutomationList> l, std::function<void (AutomationList&)> edit) {
		ASSERT_TRUE (l);
		step (name, [&] {
			XMLNode& before = l->get_state ();
			edit (*l);
			_session->add_command (new ZELT::MementoCommand<AutomationList> (*l, &before, &l->get_state ()));
		});
	};

	/* an older step of another kind, which undo must still reach */
	step ("adjust region gain", [&] {
		std::shared_ptr<AudioRegion> ar = std::dynamic_pointer_cast<AudioRegion> (region_at (0));
		region_edit (ar, [&] { ar->set_scale_amplitude (0.5); });
	});
	const double gain_before = gain_list ()->eval (timepos_t (48000));
	const size_t gain_points_before = gain_list ()->size ();
	list_edit ("draw gain automation", gain_list (), [] (AutomationList& l) {
		l.add (timepos_t (0), 1.0, false, false);
		l.add (timepos_t (96000), 0.25, false, false);
	});
	const double gain_drawn = gain_list ()->eval (timepos_t (48000));
	ASSERT_NE (gain_drawn, gain_before);
	const double env_before = envelope ()->eval (timepos_t (48000));
	list_edit ("edit gain envelope", envelope (), [] (AutomationList& l) {
		l.clear ();
		l.add (timepos_t (0), 1.0, false, false);
		l.add (timepos_t (48000), 0.125, false, false);
		l.add (timepos_t (95999), 1.0, false, false);
	});
	const double env_drawn = envelope ()->eval (timepos_t (48000));
	ASSERT_NEAR (env_drawn, 0.125, 1e-9);
	ASSERT_NE (env_drawn, env_before);
	ASSERT_EQ (_session->undo_depth (), 3u);

	for (int pass = 0; pass < 2; ++pass) {
		SCOPED_TRACE (pass == 0 ? "first reload" : "second reload");
		ASSERT_TRUE (reopen_with_history ());
		ASSERT_TRUE (gain_list ());
		ASSERT_TRUE (envelope ());
		EXPECT_DOUBLE_EQ (gain_list ()->eval (timepos_t (48000)), gain_drawn);
		EXPECT_DOUBLE_EQ (envelope ()->eval (timepos_t (48000)), env_drawn);
		ASSERT_EQ (_session->undo_depth (), 3u) << "a list's step did not come back, or ended the history";
		EXPECT_EQ (_session->next_undo (), "edit gain envelope");
		_session->undo (1);
		EXPECT_DOUBLE_EQ (envelope ()->eval (timepos_t (48000)), env_before);
		EXPECT_DOUBLE_EQ (gain_list ()->eval (timepos_t (48000)), gain_drawn);
		EXPECT_EQ (_session->next_undo (), "draw gain automation");
		_session->undo (1);
		EXPECT_DOUBLE_EQ (gain_list ()->eval (timepos_t (48000)), gain_before);
		EXPECT_EQ (gain_list ()->size (), gain_points_before);
		_session->undo (1);
		EXPECT_DOUBLE_EQ (std::dynamic_pointer_cast<AudioRegion> (region_at (0))->scale_amplitude (), 1.0);
		_session->redo (3);
		EXPECT_DOUBLE_EQ (std::dynamic_pointer_cast<AudioRegion> (region_at (0))->scale_amplitude (), 0.5);
		EXPECT_DOUBLE_EQ (gain_list ()->eval (timepos_t (48000)), gain_drawn);
		EXPECT_DOUBLE_EQ (envelope ()->eval (timepos_t (48000)), env_drawn);
	}
}

/* Tempo map changes are kept as the map's states before and after; saved with the
 * session they undo and redo after it is opened again, and the older steps beneath
 * them stay reachable. */
TEST_F (HistoryReloadTest, TempoMapChangesUndoAfterAReload)
{
	new_session ("hist");
	track_playing ({ MediaTest::test_signal (96000, 48000, 3) }, "take", 0);
	auto tempo_at = [] (Temporal::Beats b) { return Temporal::TempoMap::use ()->tempo_at (timepos_t (b)).note_types_per_minute (); };
	{
		Temporal::TempoMap::WritableSharedPtr map = Temporal::TempoMap::write_copy ();
		map->set_tempo (Temporal::Tempo (120, 4), timepos_t (Temporal::Beats ()));
		Temporal::TempoMap::update (map);
	}
	/* an older step of another kind, which undo must still reach */
	step ("adjust region gain", [&] {
		std::shared_ptr<AudioRegion> ar = std::dynamic_pointer_cast<AudioRegion> (region_at (0));
		region_edit (ar, [&] { ar->set_scale_amplitude (0.5); });
	});
	/* one step as the editor records one: the map's state before and after */
	auto tempo_edit = [this] (std::string const& name, std::function<void (Temporal::TempoMap&)> edit) {
		step (name, [&] {
			std::unique_ptr<XMLNode> before (&Temporal::TempoMap::use ()->get_state ());
			Temporal::TempoMap::WritableSharedPtr map = Temporal::TempoMap::write_copy ();
			edit (*map);
			std::unique_ptr<XMLNode> after (&map->get_state ());
			Temporal::TempoMap::update (map);
			_session->add_command (new Temporal::TempoCommand (name, before.get (), after.get ()));
		});
	};
	tempo_edit ("tempo map change", [] (Temporal::TempoMap& m) { m.set_tempo (Temporal::Tempo (90, 4), timepos_t (Temporal::Beats ())); });
	tempo_edit ("add tempo", [] (Temporal::TempoMap& m) { m.set_tempo (Temporal::Tempo (150, 4), timepos_t (Temporal::Beats (8, 0))); });
	ASSERT_DOUBLE_EQ (tempo_at (Temporal::Beats (1, 0)), 90);
	ASSERT_DOUBLE_EQ (tempo_at (Temporal::Beats (9, 0)), 150);
	ASSERT_EQ (_session->undo_depth (), 3u);

	for (int pass = 0; pass < 2; ++pass) {
		SCOPED_TRACE (pass == 0 ? "first reload" : "second reload");
		ASSERT_TRUE (reopen_with_history ());
		ASSERT_TRUE (region_at (0));
		EXPECT_DOUBLE_EQ (tempo_at (Temporal::Beats (9, 0)), 150);
		ASSERT_EQ (_session->undo_depth (), 3u) << "a tempo step did not come back, or ended the history";
		EXPECT_EQ (_session->next_undo (), "add tempo");
		_session->undo (1);
		EXPECT_DOUBLE_EQ (tempo_at (Temporal::Beats (9, 0)), 90);
		EXPECT_EQ (_session->next_undo (), "tempo map change");
		_session->undo (1);
		EXPECT_DOUBLE_EQ (tempo_at (Temporal::Beats (1, 0)), 120);
		_session->undo (1);
		EXPECT_DOUBLE_EQ (std::dynamic_pointer_cast<AudioRegion> (region_at (0))->scale_amplitude (), 1.0);
		_session->redo (3);
		EXPECT_DOUBLE_EQ (std::dynamic_pointer_cast<AudioRegion> (region_at (0))->scale_amplitude (), 0.5);
		EXPECT_DOUBLE_EQ (tempo_at (Temporal::Beats (1, 0)), 90);
		EXPECT_DOUBLE_EQ (tempo_at (Temporal::Beats (9, 0)), 150);
	}
}

namespace {

std::string
describe (Region::TransientState const& t)
{
	std::ostringstream os;
	os << "placed";
	for (samplepos_t p : t.user) {
		os << " " << p;
	}
	os << "; found" << (t.analysed ? "" : " (not analysed)") << (t.edited ? " (edited)" : "");
	for (samplepos_t p : t.found) {
		os << " " << p;
	}
	return os.str ();
}

} // namespace

/* Placing, moving and removing transients (placed ones and ones an analysis found)
 * are steps that come back with the saved history: after a reload the region has
 * the transients it had, each undo gives back the transients and the saved track
 * of the step before, and redo goes forward again; a second save and reload keeps
 * all of it. */
TEST_F (HistoryReloadTest, TransientEditsUndoAfterAReload)
{
	new_session ("hist");
	track_playing ({ MediaTest::test_signal (96000, 48000, 3) }, "take", 0);
	std::shared_ptr<Region> r = region_at (0);
	ASSERT_TRUE (r);
	const samplepos_t start = r->start_sample ();
	r->add_transient (12000);
	r->set_analysed_transients ({ start + 30000, start + 60000 });
	ASSERT_FALSE (r->analysed_transients_edited ());

	std::vector<std::tuple<std::string, Region::TransientState, std::string>> seen;
	auto record = [&] (std::string const& name) { seen.emplace_back (name, region_at (0)->transient_state (), xml_of (playlist ())); };
	record ("");
	EXPECT_EQ (std::get<2> (seen[0]).find ("found-transients"), std::string::npos) << "an analysis nobody edited is not saved";

	/* as the editor records them */
	step ("place transient", [&] {
		XMLNode& before = r->get_state ();
		r->add_transient (20000);
		_session->add_command (new ZELT::MementoCommand<Region> (*r, &before, &r->get_state ()));
	});
	record ("place transient");
	auto transients_step = [&] (std::string const& name, std::function<bool ()> edit) {
		step (name, [&] {
			const Region::TransientState before = r->transient_state ();
			ASSERT_TRUE (edit ()) << name;
			_session->add_command (new RegionTransientsCommand (name, r, before, r->transient_state ()));
		});
		record (name);
	};
	transients_step ("move transient", [&] { return r->update_transient (12000, 15000); });
	transients_step ("remove transient", [&] { return r->remove_transient (30000); });
	transients_step ("move transient", [&] { return r->update_transient (60000, 70000); });

	const Region::TransientState last = std::get<1> (seen.back ());
	ASSERT_EQ (last.user, (std::vector<samplepos_t> { start + 15000, start + 20000 })) << describe (last);
	ASSERT_EQ (last.found, (std::vector<samplepos_t> { start + 70000 })) << describe (last);
	ASSERT_TRUE (last.edited);
	for (size_t i = 1; i < seen.size (); ++i) {
		ASSERT_NE (std::get<1> (seen[i]), std::get<1> (seen[i - 1])) << std::get<0> (seen[i]) << " changed nothing";
		ASSERT_NE (std::get<2> (seen[i]), std::get<2> (seen[i - 1])) << std::get<0> (seen[i]) << " is not saved with the track";
	}
	ASSERT_EQ (_session->undo_depth (), 4u);

	for (int pass = 0; pass < 2; ++pass) {
		SCOPED_TRACE (pass == 0 ? "first reload" : "second reload");
		ASSERT_TRUE (reopen_with_history ());
		ASSERT_TRUE (region_at (0));
		EXPECT_EQ (region_at (0)->transient_state (), last) << describe (region_at (0)->transient_state ());
		EXPECT_EQ (xml_of (playlist ()), std::get<2> (seen.back ()));
		ASSERT_EQ (_session->undo_depth (), 4u) << "a transient step did not come back, or ended the history";
		for (size_t i = seen.size () - 1; i > 0; --i) {
			SCOPED_TRACE ("undo " + std::get<0> (seen[i]));
			EXPECT_EQ (_session->next_undo (), std::get<0> (seen[i]));
			_session->undo (1);
			EXPECT_EQ (region_at (0)->transient_state (), std::get<1> (seen[i - 1])) << describe (region_at (0)->transient_state ());
			EXPECT_EQ (xml_of (playlist ()), std::get<2> (seen[i - 1]));
		}
		for (size_t i = 1; i < seen.size (); ++i) {
			SCOPED_TRACE ("redo " + std::get<0> (seen[i]));
			_session->redo (1);
			EXPECT_EQ (region_at (0)->transient_state (), std::get<1> (seen[i])) << describe (region_at (0)->transient_state ());
			EXPECT_EQ (xml_of (playlist ()), std::get<2> (seen[i]));
		}
	}
}

/* An edited analysis is saved with its region, and reading the region back gives
 * the same lists; a fresh analysis (the rhythm tool's, say) replaces it and is no
 * longer saved. A saved transients step is rebuilt only whole, for a region that is
 * there. */
TEST_F (HistoryReloadTest, TransientStatesReadBackWholeOrNotAtAll)
{
	new_session ("hist");
	track_playing ({ MediaTest::test_signal (96000, 48000, 3) }, "take", 0);
	std::shared_ptr<Region> r = region_at (0);
	ASSERT_TRUE (r);
	const samplepos_t start = r->start_sample ();
	r->add_transient (5000);
	r->set_analysed_transients ({ start + 30000, start + 60000 });
	ASSERT_TRUE (r->remove_transient (60000));
	const Region::TransientState edited = r->transient_state ();
	ASSERT_TRUE (edited.edited);

	std::unique_ptr<XMLNode> saved (&r->get_state ());
	r->set_analysed_transients ({ start + 1000 });
	EXPECT_FALSE (r->analysed_transients_edited ());
	std::unique_ptr<XMLNode> fresh (&r->get_state ());
	EXPECT_FALSE (fresh->property ("found-transients")) << "a fresh analysis is found again, not saved";
	ASSERT_EQ (r->set_state (*saved, 0), 0);
	EXPECT_EQ (r->transient_state (), edited) << describe (r->transient_state ());
	ASSERT_EQ (r->set_state (*fresh, 0), 0);
	EXPECT_FALSE (r->valid_analysed_transients ()) << "an edited analysis taken back leaves one to find again";
	EXPECT_EQ (r->user_transients (), edited.user);

	MementoCommandFactory f;
	f.set_lookup ([this] (ZELT::ID const& id) { return _session->history_object_by_id (id); });
	Region::TransientState before = edited;
	before.found.push_back (start + 60000);
	before.edited = false;
	RegionTransientsCommand made ("remove transient", r, before, edited);
	std::unique_ptr<XMLNode> good (&made.get_state ());
	{
		std::unique_ptr<ZELT::Command> back (f.command_from_state (*good));
		RegionTransientsCommand* rt = dynamic_cast<RegionTransientsCommand*> (back.get ());
		ASSERT_TRUE (rt);
		EXPECT_EQ (rt->name (), "remove transient");
		EXPECT_EQ (rt->before (), before) << describe (rt->before ());
		EXPECT_EQ (rt->after (), edited) << describe (rt->after ());
		rt->undo ();
		EXPECT_EQ (r->transient_state (), before) << describe (r->transient_state ());
		(*rt) ();
		EXPECT_EQ (r->transient_state (), edited) << describe (r->transient_state ());
	}
	struct Case {
		const char* what;
		std::function<void (XMLNode&)> damage;
	};
	const Case cases[] = {
		{ "a region that is not there", [] (XMLNode& n) { n.set_property ("obj-id", std::string ("999999999")); } },
		{ "no region", [] (XMLNode& n) { n.remove_property ("obj-id"); } },
		{ "no state after", [] (XMLNode& n) { n.remove_nodes_and_delete ("After"); } },
		{ "a list that is not numbers", [] (XMLNode& n) { n.child ("Before")->set_property ("found", std::string ("30000 x")); } },
		{ "a state without its flags", [] (XMLNode& n) { n.child ("After")->remove_property ("analysed"); } },
	};
	for (Case const& k : cases) {
		XMLNode n (*good);
		k.damage (n);
		std::unique_ptr<ZELT::Command> back (f.command_from_state (n));
		EXPECT_FALSE (back) << k.what;
	}
}

/* Switching a track to another playlist is a step holding the track's playlist
 * before and after: undo gives the track back the playlist it played, redo the
 * new one, the track keeps its own id, and the step comes back with the saved
 * history. */
TEST_F (HistoryReloadTest, PlaylistSwitchesUndoBeforeAndAfterAReload)
{
	new_session ("hist");
	track_playing ({ MediaTest::test_signal (96000, 48000, 3) }, "take", 0);
	std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (_session->route_by_name ("take"));
	ASSERT_TRUE (t);
	const ZELT::ID track_id = t->id ();
	const ZELT::ID first = t->playlist ()->id ();
	/* as the track's controls record it */
	XMLNode* before = new XMLNode (t->playlist_state ());
	ASSERT_EQ (t->use_new_playlist (t->playlist ()->data_type ()), 0);
	XMLNode* after = new XMLNode (t->playlist_state ());
	const ZELT::ID second = t->playlist ()->id ();
	ASSERT_FALSE (second == first);
	step ("Switch Playlist for track take", [&] { _session->add_command (new ZELT::MementoCommand<Track> (*t, before, after)); });
	EXPECT_TRUE (t->playlist ()->region_list ().empty ()) << "a new playlist is empty";

	auto track = [this] () { return std::dynamic_pointer_cast<Track> (_session->route_by_name ("take")); };
	auto check = [&] (char const* when) {
		SCOPED_TRACE (when);
		ASSERT_TRUE (track ());
		EXPECT_TRUE (track ()->id () == track_id) << "the track keeps its id";
		_session->undo (1);
		EXPECT_TRUE (track ()->playlist ()->id () == first) << "undo gives back the first playlist";
		EXPECT_EQ (track ()->playlist ()->region_list ().size (), 1u);
		_session->redo (1);
		EXPECT_TRUE (track ()->playlist ()->id () == second) << "redo the new one";
		EXPECT_TRUE (track ()->id () == track_id);
	};
	check ("before a reload");
	for (int pass = 0; pass < 2; ++pass) {
		ASSERT_TRUE (reopen_with_history ());
		ASSERT_EQ (_session->undo_depth (), 1u) << "the switch did not come back";
		EXPECT_EQ (_session->next_undo (), "Switch Playlist for track take");
		check (pass == 0 ? "first reload" : "second reload");
	}
}

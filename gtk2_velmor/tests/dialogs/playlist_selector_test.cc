/* The playlist selector: "New Playlist(s)" for the track of the scope, named
 * through the editor's prompt, and choosing a playlist in select mode: one
 * undo step for the switch, not two; copy, share and steal modes, the
 * playlists of no track under "Imported"; the order within a track and the
 * Up and Down keys; the "Rec-armed tracks" and "ALL tracks" scopes; a MIDI
 * track's list without audio playlists. */

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtkmm/window.h>

#include "widgets/dialogs.h"

#include "velmor/media/playlist.h"
#include "velmor/media/playlist_factory.h"
#include "velmor/media/session_playlists.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "../common/program_fixture.h"
#include "strips/route/playlist_selector.h"
#include "strips/route/route_ui.h"

#include "dialogs_test_env.h"

namespace {

class View : public RouteUI
{
public:
	View (VELMOR::Session* s) : RouteUI (s) {}
	void set_button_names () override {}
	void route_property_changed (ZELT::PropertyChange const&) override {}
	void self_delete () override {}
};

/* answers the next prompt that comes up with `text` */
void
answer_prompt (std::string const& text)
{
	Glib::signal_timeout ().connect ([text] () {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			VelmorWidgets::Prompter* p = dynamic_cast<VelmorWidgets::Prompter*> (w);
			if (p && p->get_visible ()) {
				p->entry ().set_text (text);
				p->response (Gtk::RESPONSE_ACCEPT);
				return false;
			}
		}
		return true;
	}, 20);
}

} // namespace

TEST (PlaylistSelectorTest, NewPlaylistsForTheScopeAndOneUndoStepPerSwitch)
{
	dialogs_test::Program& p = dialogs_test::program ();
	ASSERT_TRUE (p.session);
	VELMOR::AudioTrackList made = p.session->new_audio_track (1, 2, nullptr, 1, "Lead", VELMOR::PresentationInfo::max_order);
	ASSERT_EQ (made.size (), 1u);
	std::shared_ptr<VELMOR::AudioTrack> t = made.front ();
	View v (p.session);
	v.set_route (t);
	std::shared_ptr<VELMOR::Playlist> const first = t->playlist ();

	PlaylistSelector s;
	s.set_session (p.session);
	s.prepare (&v, PlaylistSelector::plSelect);
	EXPECT_EQ (s.new_playlists_button ().get_text (), "New Playlist(s)");
	EXPECT_EQ (s.copy_playlists_button ().get_text (), "Copy Playlist(s)");

	answer_prompt ("Take.1");
	s.new_playlists_button ().signal_clicked ();
	ASSERT_NE (t->playlist (), first) << "the track has a new playlist";
	EXPECT_NE (t->playlist ()->name ().find ("Take.1"), std::string::npos) << t->playlist ()->name ();
	EXPECT_EQ (t->playlist ()->n_regions (), 0u);

	/* back to the first one from the list: one undo step */
	uint32_t const depth = p.session->undo_depth ();
	s.choose (first);
	EXPECT_EQ (t->playlist (), first);
	EXPECT_EQ (p.session->undo_depth (), depth + 1) << "the switch is recorded once";
	EXPECT_EQ (p.session->next_undo ().find ("Switch Playlist for track Lead"), 0u);

	/* the playlist in use again: nothing to record */
	s.choose (first);
	EXPECT_EQ (p.session->undo_depth (), depth + 1);

	/* select mode lists the track's own playlists, the one in use chosen
	 * without acting on it */
	s.prepare (&v, PlaylistSelector::plSelect);
	EXPECT_EQ (s.model ()->children ().size (), 2u);
	EXPECT_EQ (p.session->undo_depth (), depth + 1) << "opening switches nothing";
	Gtk::TreeModel::iterator sel = s.tree ().get_selection ()->get_selected ();
	ASSERT_TRUE (sel);
	std::string name;
	sel->get_value (0, name);
	EXPECT_EQ (name, first->name ());

	/* a click on the other row switches at once */
	for (auto const& row : s.model ()->children ()) {
		std::string n;
		row.get_value (0, n);
		if (n != first->name ()) {
			s.tree ().get_selection ()->select (row);
			break;
		}
	}
	EXPECT_NE (t->playlist (), first);
	EXPECT_EQ (p.session->undo_depth (), depth + 2);

	/* the other modes: a row per home track, the playlists under it */
	s.prepare (&v, PlaylistSelector::plShare);
	bool lead_group = false;
	for (auto const& row : s.model ()->children ()) {
		std::string n;
		row.get_value (0, n);
		if (n == "Lead") {
			lead_group = true;
			EXPECT_EQ (row.children ().size (), 2u);
		}
	}
	EXPECT_TRUE (lead_group);

	/* a playlist renamed while the list is open shows its new name, in its
	 * row of every mode, whether or not it is the one in use */
	for (PlaylistSelector::plMode m : { PlaylistSelector::plSelect, PlaylistSelector::plCopy }) {
		SCOPED_TRACE (m);
		s.prepare (&v, m);
		std::string const name = std::string ("Renamed ") + (m == PlaylistSelector::plSelect ? "A" : "B");
		first->set_name (name);
		auto listed = [&] () {
			bool found = false;
			std::function<void (Gtk::TreeModel::Children const&)> walk = [&] (Gtk::TreeModel::Children const& rows) {
				for (auto const& row : rows) {
					std::string n;
					row.get_value (0, n);
					found = found || n == name;
					walk (row.children ());
				}
			};
			walk (s.model ()->children ());
			return found;
		};
		EXPECT_TRUE (program_fixture::wait_for (listed, 5000)) << name;
	}
	p.session->set_clean ();
}

namespace {

/* the row named `name` anywhere in the selector's list, or an empty iterator */
Gtk::TreeModel::iterator
row_named (PlaylistSelector& s, std::string const& name)
{
	Gtk::TreeModel::iterator found;
	std::function<void (Gtk::TreeModel::Children const&)> walk = [&] (Gtk::TreeModel::Children const& rows) {
		for (auto i = rows.begin (); i != rows.end () && !found; ++i) {
			std::string n;
			i->get_value (0, n);
			if (n == name) {
				found = i;
			} else {
				walk (i->children ());
			}
		}
	};
	walk (s.model ()->children ());
	return found;
}

} // namespace

/* Copy, share and steal mode act on the row chosen: a copy named after the
 * chosen playlist with ".1", or the other track's playlist itself, each one
 * undo step, each listed under its track, whose own row does nothing;
 * "Copy Playlist(s)" gives the track a new copy of its playlist under the
 * name the user gives. */
TEST (PlaylistSelectorTest, CopyShareAndStealTakeTheChosenRow)
{
	dialogs_test::Program& p = dialogs_test::program ();
	ASSERT_TRUE (p.session);
	VELMOR::AudioTrackList made = p.session->new_audio_track (1, 2, nullptr, 2, "Pick", VELMOR::PresentationInfo::max_order);
	ASSERT_EQ (made.size (), 2u);
	std::shared_ptr<VELMOR::AudioTrack> t = made.front ();
	std::shared_ptr<VELMOR::AudioTrack> other = made.back ();
	std::shared_ptr<VELMOR::Playlist> const others = other->playlist ();
	View v (p.session);
	v.set_route (t);
	PlaylistSelector s;
	s.set_session (p.session);

	struct Case {
		PlaylistSelector::plMode mode;
		char const* title;
		bool copied;
	} const cases[] = {
		{ PlaylistSelector::plCopy, "Copy a Playlist for: ", true },
		{ PlaylistSelector::plShare, "Share a Playlist for: ", false },
		{ PlaylistSelector::plSteal, "Steal a Playlist for: ", false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.title);
		s.prepare (&v, c.mode);
		EXPECT_EQ (s.get_title (), c.title + t->name ());

		/* the other track's row, its playlist under it */
		Gtk::TreeModel::iterator group, chosen;
		for (auto i = s.model ()->children ().begin (); i != s.model ()->children ().end (); ++i) {
			std::string n;
			i->get_value (0, n);
			if (n == other->name ()) {
				group = i;
			}
		}
		ASSERT_TRUE (group) << "a row for the other track";
		for (auto i = group->children ().begin (); i != group->children ().end (); ++i) {
			std::string n;
			i->get_value (0, n);
			if (n == others->name ()) {
				chosen = i;
			}
		}
		ASSERT_TRUE (chosen) << "its playlist under it";
		uint32_t const depth = p.session->undo_depth ();
		std::shared_ptr<VELMOR::Playlist> const before = t->playlist ();
		s.tree ().get_selection ()->select (group);
		EXPECT_EQ (t->playlist (), before) << "a group row holds no playlist";
		EXPECT_EQ (p.session->undo_depth (), depth);

		s.tree ().expand_row (s.model ()->get_path (group), false);
		s.tree ().get_selection ()->select (chosen);
		if (c.copied) {
			EXPECT_NE (t->playlist (), others);
			EXPECT_EQ (t->playlist ()->name (), others->name () + ".1");
		} else {
			EXPECT_EQ (t->playlist (), others);
		}
		EXPECT_EQ (other->playlist (), others) << "the other track keeps its playlist";
		EXPECT_EQ (p.session->undo_depth (), depth + 1);
		EXPECT_EQ (p.session->next_undo (), "Switch Playlist for track " + t->name ());
		t->use_playlist (VELMOR::DataType::AUDIO, before, true);
	}

	/* a copy of the track's own playlist, under the name given */
	s.prepare (&v, PlaylistSelector::plSelect);
	std::shared_ptr<VELMOR::Playlist> const own = t->playlist ();
	answer_prompt ("Copied Take");
	s.copy_playlists_button ().signal_clicked ();
	EXPECT_NE (t->playlist (), own);
	EXPECT_NE (t->playlist ()->name ().find ("Copied Take"), std::string::npos) << t->playlist ()->name ();
	EXPECT_TRUE (row_named (s, t->playlist ()->name ())) << "listed at once";

	std::shared_ptr<VELMOR::RouteList> rl (new VELMOR::RouteList (made.begin (), made.end ()));
	p.session->remove_routes (rl);
	p.session->set_clean ();
}

/* The playlists that belong to no track (made for none, used by none) are
 * listed under "Imported" after the tracks' rows in copy, share and steal
 * mode, of either data type and unsorted, hidden ones left out; select mode
 * has no such row. One of the track's data type can be taken from there; one
 * of the other type does nothing. */
TEST (PlaylistSelectorTest, PlaylistsOfNoTrackAreListedUnderImported)
{
	dialogs_test::Program& p = dialogs_test::program ();
	ASSERT_TRUE (p.session);
	VELMOR::AudioTrackList made = p.session->new_audio_track (1, 2, nullptr, 1, "Home", VELMOR::PresentationInfo::max_order);
	ASSERT_EQ (made.size (), 1u);
	std::shared_ptr<VELMOR::AudioTrack> t = made.front ();
	std::shared_ptr<VELMOR::Playlist> const own = t->playlist ();
	std::shared_ptr<VELMOR::Playlist> zloose = VELMOR::PlaylistFactory::create (VELMOR::DataType::AUDIO, *p.session, "Z Loose Audio");
	std::shared_ptr<VELMOR::Playlist> aloose = VELMOR::PlaylistFactory::create (VELMOR::DataType::AUDIO, *p.session, "A Loose Audio");
	std::shared_ptr<VELMOR::Playlist> notes = VELMOR::PlaylistFactory::create (VELMOR::DataType::MIDI, *p.session, "Loose Notes");
	std::shared_ptr<VELMOR::Playlist> hidden = VELMOR::PlaylistFactory::create (VELMOR::DataType::AUDIO, *p.session, "Hidden Loose", true);
	ASSERT_TRUE (zloose && aloose && notes && hidden);
	/* as a session file's playlists of no track are read back */
	for (auto const& pl : { zloose, aloose, notes, hidden }) {
		p.session->playlists ()->add (pl);
	}

	std::list<std::shared_ptr<VELMOR::Playlist>> registry;
	p.session->playlists ()->unassigned (registry);
	std::vector<std::string> want;
	for (auto const& pl : registry) {
		want.push_back (pl->name ());
	}
	ASSERT_NE (std::find (want.begin (), want.end (), "Z Loose Audio"), want.end ()) << "the registry holds the playlist made for no track";
	EXPECT_EQ (std::find (want.begin (), want.end (), "Hidden Loose"), want.end ());
	EXPECT_EQ (std::find (want.begin (), want.end (), own->name ()), want.end ()) << "a track's own playlist belongs to it";

	View v (p.session);
	v.set_route (t);
	PlaylistSelector s;
	s.set_session (p.session);
	s.prepare (&v, PlaylistSelector::plSelect);
	EXPECT_FALSE (row_named (s, "Imported")) << "select mode lists this track's playlists only";
	EXPECT_FALSE (row_named (s, "Z Loose Audio"));

	for (PlaylistSelector::plMode m : { PlaylistSelector::plCopy, PlaylistSelector::plShare, PlaylistSelector::plSteal }) {
		SCOPED_TRACE (m);
		s.prepare (&v, m);
		Gtk::TreeModel::iterator imported = row_named (s, "Imported");
		ASSERT_TRUE (imported);
		EXPECT_FALSE (imported->parent ()) << "a top-level row";
		Gtk::TreeModel::iterator last = s.model ()->children ().end ();
		--last;
		EXPECT_EQ (last, imported) << "after the tracks' rows";
		std::vector<std::string> listed;
		for (auto const& row : imported->children ()) {
			std::string n;
			row.get_value (0, n);
			listed.push_back (n);
		}
		EXPECT_EQ (listed, want) << "in the registry's order, both data types";
	}

	/* share mode: the loose audio playlist is taken, the MIDI one is not */
	s.prepare (&v, PlaylistSelector::plShare);
	uint32_t const depth = p.session->undo_depth ();
	Gtk::TreeModel::iterator const imported = row_named (s, "Imported");
	ASSERT_TRUE (imported);
	auto under_imported = [&] (std::string const& name) {
		for (auto i = imported->children ().begin (); i != imported->children ().end (); ++i) {
			std::string n;
			i->get_value (0, n);
			if (n == name) {
				return i;
			}
		}
		return Gtk::TreeModel::iterator ();
	};
	Gtk::TreeModel::iterator const midi_row = under_imported ("Loose Notes");
	Gtk::TreeModel::iterator const audio_row = under_imported ("A Loose Audio");
	ASSERT_TRUE (midi_row && audio_row);
	s.tree ().expand_row (s.model ()->get_path (imported), false);
	s.tree ().get_selection ()->select (midi_row);
	EXPECT_EQ (t->playlist (), own) << "a MIDI playlist is not for an audio track";
	EXPECT_EQ (p.session->undo_depth (), depth);
	s.tree ().get_selection ()->select (audio_row);
	EXPECT_EQ (t->playlist (), aloose);
	EXPECT_EQ (p.session->undo_depth (), depth + 1);

	t->use_playlist (VELMOR::DataType::AUDIO, own, true);
	std::shared_ptr<VELMOR::RouteList> rl (new VELMOR::RouteList (made.begin (), made.end ()));
	p.session->remove_routes (rl);
	for (auto const& pl : { zloose, aloose, notes, hidden }) {
		p.session->playlists ()->remove (pl);
	}
	p.session->set_clean ();
}

/* Within a track the playlists of no playlist group come first, then those
 * of a group, each in the order they were made; Up and Down on the list
 * move the selection, and the track takes the row moved to. */
TEST (PlaylistSelectorTest, UngroupedFirstInTheirOrderAndUpDownMoveTheChoice)
{
	dialogs_test::Program& p = dialogs_test::program ();
	ASSERT_TRUE (p.session);
	VELMOR::AudioTrackList made = p.session->new_audio_track (1, 2, nullptr, 1, "Keys", VELMOR::PresentationInfo::max_order);
	ASSERT_EQ (made.size (), 1u);
	std::shared_ptr<VELMOR::AudioTrack> t = made.front ();
	View v (p.session);
	v.set_route (t);
	std::shared_ptr<VELMOR::Playlist> const first = t->playlist ();
	first->set_name ("Keys A");
	std::shared_ptr<VELMOR::Playlist> grouped = VELMOR::PlaylistFactory::create (first, "Keys B");
	grouped->set_pgroup_id (VELMOR::Playlist::generate_pgroup_id ());
	p.session->playlists ()->add (grouped);
	t->use_playlist (VELMOR::DataType::AUDIO, grouped, true);
	std::shared_ptr<VELMOR::Playlist> loose = VELMOR::PlaylistFactory::create (first, "Keys C");
	p.session->playlists ()->add (loose);
	t->use_playlist (VELMOR::DataType::AUDIO, loose, true);
	t->use_playlist (VELMOR::DataType::AUDIO, first, true);

	PlaylistSelector s;
	s.set_session (p.session);
	s.prepare (&v, PlaylistSelector::plSelect);
	std::vector<std::string> names;
	for (auto const& row : s.model ()->children ()) {
		std::string n;
		row.get_value (0, n);
		names.push_back (n);
	}
	EXPECT_EQ (names, (std::vector<std::string>{ "Keys A", "Keys C", "Keys B" }));

	s.show ();
	ASSERT_TRUE (program_fixture::wait_for ([&s] { return s.tree ().get_mapped (); }, 3000));
	/* the window has the keyboard, as the window manager would give it */
	GdkEvent* in = gdk_event_new (GDK_FOCUS_CHANGE);
	in->focus_change.window = GDK_WINDOW (g_object_ref (s.get_window ()->gobj ()));
	in->focus_change.send_event = TRUE;
	in->focus_change.in = TRUE;
	gtk_main_do_event (in);
	gdk_event_free (in);
	s.tree ().grab_focus ();
	s.tree ().set_cursor (s.model ()->get_path (s.tree ().get_selection ()->get_selected ()));
	ASSERT_EQ (t->playlist (), first);
	auto key = [&s] (guint keyval) {
		GdkEvent* e = gdk_event_new (GDK_KEY_PRESS);
		e->key.window = GDK_WINDOW (g_object_ref (s.get_window ()->gobj ()));
		e->key.send_event = TRUE;
		e->key.keyval = keyval;
		e->key.time = GDK_CURRENT_TIME;
		/* the key bindings look the key up by its code, as a keyboard sends it */
		GdkKeymapKey* keys = nullptr;
		gint n = 0;
		if (gdk_keymap_get_entries_for_keyval (gdk_keymap_get_default (), keyval, &keys, &n) && n > 0) {
			e->key.hardware_keycode = keys[0].keycode;
			e->key.group = keys[0].group;
		}
		g_free (keys);
		gtk_main_do_event (e);
		gdk_event_free (e);
	};
	auto selected = [&s] {
		std::string n;
		if (Gtk::TreeModel::iterator i = s.tree ().get_selection ()->get_selected ()) {
			i->get_value (0, n);
		}
		return n;
	};
	struct Step {
		guint keyval;
		std::shared_ptr<VELMOR::Playlist> then;
	};
	std::vector<Step> const steps = { { GDK_Down, loose }, { GDK_Down, grouped }, { GDK_Down, grouped }, { GDK_Up, loose }, { GDK_Up, first } };
	for (Step const& st : steps) {
		SCOPED_TRACE (st.then->name ());
		key (st.keyval);
		EXPECT_TRUE (program_fixture::wait_for ([&] { return selected () == st.then->name (); }, 3000)) << "the row chosen: " << selected ();
		EXPECT_TRUE (program_fixture::wait_for ([&] { return t->playlist () == st.then; }, 3000));
	}
	s.hide ();
	p.session->remove_route (t);
	p.session->set_clean ();
}

/* The scope of select mode: "Rec-armed tracks" makes new playlists for the
 * armed tracks only and switches only them to the take they share with the
 * chosen playlist; "ALL tracks" does both for every track. Each track that
 * switches is one undo step. */
TEST (PlaylistSelectorTest, RecArmedAndAllTracksScopesReachTheirTracksOnly)
{
	dialogs_test::Program& p = dialogs_test::program ();
	ASSERT_TRUE (p.session);
	VELMOR::AudioTrackList made = p.session->new_audio_track (1, 2, nullptr, 3, "Scope", VELMOR::PresentationInfo::max_order);
	ASSERT_EQ (made.size (), 3u);
	/* a: the selector's, b: armed, c: neither */
	std::vector<std::shared_ptr<VELMOR::AudioTrack>> const three (made.begin (), made.end ());
	std::shared_ptr<VELMOR::AudioTrack> a = three[0], b = three[1], c = three[2];
	/* every other track of the session: none of them armed */
	std::vector<std::shared_ptr<VELMOR::Track>> others;
	for (auto const& r : *p.session->get_routes ()) {
		std::shared_ptr<VELMOR::Track> t = std::dynamic_pointer_cast<VELMOR::Track> (r);
		if (t && t != a && t != b && t != c) {
			others.push_back (t);
			t->rec_enable_control ()->set_value (0, ZELT::Controllable::NoGroup);
		}
	}
	b->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return b->record_enabled (); }, 3000)) << "the track cannot be armed";
	EXPECT_FALSE (a->record_enabled ());
	std::shared_ptr<VELMOR::Playlist> const a0 = a->playlist (), b0 = b->playlist (), c0 = c->playlist ();

	View v (p.session);
	v.set_route (a);
	PlaylistSelector s;
	s.set_session (p.session);
	s.prepare (&v, PlaylistSelector::plSelect);
	/* the editor's rows for the tracks, which the scopes go through */
	program_fixture::iterate_for (50);

	/* "ALL tracks": a new take for each */
	s.scope_all ().set_active (true);
	answer_prompt ("All Take");
	s.new_playlists_button ().signal_clicked ();
	std::shared_ptr<VELMOR::Playlist> const a1 = a->playlist (), b1 = b->playlist (), c1 = c->playlist ();
	EXPECT_NE (a1, a0);
	EXPECT_NE (b1, b0);
	EXPECT_NE (c1, c0);
	ASSERT_FALSE (a1->pgroup_id ().empty ()) << "one take of the three";
	EXPECT_EQ (b1->pgroup_id (), a1->pgroup_id ());
	EXPECT_EQ (c1->pgroup_id (), a1->pgroup_id ());

	/* "Rec-armed tracks": only the armed one */
	s.scope_rec_armed ().set_active (true);
	EXPECT_FALSE (s.scope_all ().get_active ()) << "one scope at a time";
	answer_prompt ("Armed Take");
	s.new_playlists_button ().signal_clicked ();
	std::shared_ptr<VELMOR::Playlist> const b2 = b->playlist ();
	EXPECT_NE (b2, b1);
	EXPECT_EQ (a->playlist (), a1);
	EXPECT_EQ (c->playlist (), c1);
	for (auto const& t : others) {
		EXPECT_NE (t->playlist ()->pgroup_id (), b2->pgroup_id ()) << t->name () << " is not armed";
	}

	/* choosing the first take under "Rec-armed tracks": the armed track goes
	 * to its take, the others stay */
	a->use_playlist (VELMOR::DataType::AUDIO, a0, true);
	c->use_playlist (VELMOR::DataType::AUDIO, c0, true);
	s.prepare (&v, PlaylistSelector::plSelect);
	uint32_t depth = p.session->undo_depth ();
	s.choose (a1);
	EXPECT_EQ (b->playlist (), b1);
	EXPECT_EQ (a->playlist (), a0) << "not armed";
	EXPECT_EQ (c->playlist (), c0) << "not armed";
	EXPECT_EQ (p.session->undo_depth (), depth + 1);
	EXPECT_EQ (p.session->next_undo (), "Switch Playlist for track " + b->name ());

	/* under "ALL tracks": every track to its take */
	b->use_playlist (VELMOR::DataType::AUDIO, b2, true);
	s.scope_all ().set_active (true);
	depth = p.session->undo_depth ();
	s.choose (a1);
	EXPECT_EQ (a->playlist (), a1);
	EXPECT_EQ (b->playlist (), b1);
	EXPECT_EQ (c->playlist (), c1);
	EXPECT_EQ (p.session->undo_depth (), depth + 3) << "one step per track that switched";

	b->rec_enable_control ()->set_value (0, ZELT::Controllable::NoGroup);
	std::shared_ptr<VELMOR::RouteList> rl (new VELMOR::RouteList (made.begin (), made.end ()));
	p.session->remove_routes (rl);
	p.session->set_clean ();
}

/* A MIDI track's selector lists MIDI playlists only, in every mode: no
 * audio track gets a row of its own, and none of an audio track's playlists
 * is offered under the MIDI track's rows; an audio track's selector offers
 * no MIDI playlist of a track. */
TEST (PlaylistSelectorTest, AMidiTracksListHoldsNoAudioPlaylist)
{
	dialogs_test::Program& p = dialogs_test::program ();
	ASSERT_TRUE (p.session);
	VELMOR::MidiTrackList ml = p.session->new_midi_track (VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), false,
	                                                      std::shared_ptr<VELMOR::PluginInfo> (), nullptr, nullptr, 1, "Notes", VELMOR::PresentationInfo::max_order,
	                                                      VELMOR::Normal, false, false);
	ASSERT_EQ (ml.size (), 1u);
	VELMOR::AudioTrackList al = p.session->new_audio_track (1, 2, nullptr, 1, "Words", VELMOR::PresentationInfo::max_order);
	ASSERT_EQ (al.size (), 1u);
	std::shared_ptr<VELMOR::MidiTrack> midi = ml.front ();
	std::shared_ptr<VELMOR::AudioTrack> audio = al.front ();
	/* a second take for each, so each track's row has more than one */
	std::shared_ptr<VELMOR::Playlist> midi2 = VELMOR::PlaylistFactory::create (midi->playlist (), "Notes B");
	std::shared_ptr<VELMOR::Playlist> audio2 = VELMOR::PlaylistFactory::create (audio->playlist (), "Words B");
	p.session->playlists ()->add (midi2);
	p.session->playlists ()->add (audio2);

	struct Case {
		std::shared_ptr<VELMOR::Track> track;
		VELMOR::DataType type;
		std::string other_row;
	};
	for (Case const& c : { Case { midi, VELMOR::DataType::MIDI, audio->name () }, Case { audio, VELMOR::DataType::AUDIO, midi->name () } }) {
		SCOPED_TRACE (c.track->name ());
		View v (p.session);
		v.set_route (c.track);
		PlaylistSelector s;
		s.set_session (p.session);
		for (PlaylistSelector::plMode m : { PlaylistSelector::plSelect, PlaylistSelector::plCopy, PlaylistSelector::plShare, PlaylistSelector::plSteal }) {
			SCOPED_TRACE (m);
			s.prepare (&v, m);
			EXPECT_FALSE (row_named (s, c.other_row)) << "a row for a track of the other kind";
			size_t own = 0;
			for (auto const& row : s.model ()->children ()) {
				std::string n;
				row.get_value (0, n);
				if (n == "Imported") {
					continue; /* the playlists of no track: either kind, taken or not by choose */
				}
				std::vector<std::shared_ptr<VELMOR::Playlist>> const& listed = s.listed ();
				auto check = [&] (Gtk::TreeModel::Row const& r) {
					int index = -1;
					r.get_value (2, index);
					if (index >= 0 && (size_t) index < listed.size ()) {
						EXPECT_EQ (listed[index]->data_type (), c.type) << listed[index]->name ();
						own += listed[index]->orig_track_id () == c.track->id ();
					}
				};
				check (row);
				for (auto const& child : row.children ()) {
					check (child);
				}
			}
			EXPECT_EQ (own, 2u) << "the track's own two";
		}
	}

	std::shared_ptr<VELMOR::RouteList> rl (new VELMOR::RouteList ());
	rl->push_back (midi);
	rl->push_back (audio);
	p.session->remove_routes (rl);
	p.session->set_clean ();
}

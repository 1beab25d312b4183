/* The playlist (takes) operations of a track view: the menu by group, new
 * takes for a group under one name, switching a take across the group by
 * playlist group and by name, undo, and renaming a take group. */

#include <set>

#include <gtkmm/radiomenuitem.h>

#include "velmor/media/playlist.h"
#include "velmor/media/session_playlists.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "widgets/dialogs.h"

#include "strips/route/route_ui.h"

#include "strips_test_env.h"

using namespace VELMOR;
using namespace StripsTest;

namespace {

// Two tracks, Vox and Kick, sit in one active group called "Drums", each with a view of its own.
// The tests act mostly through Vox's view and then look at what Kick's track plays, since that
// shows whether the operation crossed the group.
class PlaylistTest : public SessionFixture
{
protected:
	void SetUp () override
	{
		SessionFixture::SetUp ();
		// Each track is made by a call of its own to get its own name. The playlist names expected
		// below begin with these names, followed by the group's.
		AudioTrackList vox = _session->new_audio_track (1, 2, nullptr, 1, "Vox", PresentationInfo::max_order);
		AudioTrackList kick = _session->new_audio_track (1, 2, nullptr, 1, "Kick", PresentationInfo::max_order);
		_vox = vox.front ();
		_kick = kick.front ();
		_g = _session->new_route_group ("Drums");
		_g->set_active (true, 0);
		// Sharing the selection is what makes the playlist operations act on the whole group. The
		// first test clears this flag and gets the menu entries for a single track.
		_g->set_select (true);
		_g->add (_vox);
		_g->add (_kick);
		_v.reset (new BareRouteView (_session.get ()));
		_k.reset (new BareRouteView (_session.get ()));
		_v->set_route (_vox);
		_k->set_route (_kick);
	}
	void TearDown () override
	{
		// The views were given the tracks, so they go first, then the fixture's own references to
		// the tracks.
		_v.reset ();
		_k.reset ();
		/* the session's routes go before the session does */
		_vox.reset ();
		_kick.reset ();
		SessionFixture::TearDown ();
	}

	// Lists the direct entries only, not those inside submenus. A separator is a menu item too and
	// adds its label like the rest.
	std::vector<std::string> labels (Gtk::Menu* m)
	{
		std::vector<std::string> r;
		std::vector<Gtk::Widget*> const kids = m->get_children ();
		for (Gtk::Widget* w : kids) {
			if (Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w)) {
				r.push_back (i->get_label ());
			}
		}
		return r;
	}

	std::shared_ptr<AudioTrack> _vox, _kick;
	RouteGroup* _g = nullptr;
	std::unique_ptr<BareRouteView> _v, _k;
};

// The whole label has to match: "New Playlist..." is not found in a menu that only has "New
// Playlist (for group)".
bool
has (std::vector<std::string> const& v, std::string const& s)
{
	return std::find (v.begin (), v.end (), s) != v.end ();
}

} // namespace

TEST_F (PlaylistTest, MenuFollowsTheGroupAndSwitchesNothing)
{
	std::shared_ptr<Playlist> const first = _vox->playlist ();
	ASSERT_TRUE (first);
	_v->build_playlist_menu ();
	ASSERT_NE (_v->playlist_action_menu (), nullptr);
	std::vector<std::string> l = labels (_v->playlist_action_menu ());
	EXPECT_TRUE (has (l, "New Playlist (for group)"));
	EXPECT_TRUE (has (l, "Clear Current (for group)"));
	EXPECT_TRUE (has (l, first->name ()));
	// In GTK, making a radio item active emits its signals just as a click does. Marking the
	// current playlist while the menu is being built must not count as choosing it.
	EXPECT_EQ (_vox->playlist (), first) << "building switches no playlist";

	_g->set_select (false);
	_v->build_playlist_menu ();
	// The menu is fetched again after the rebuild, as the earlier pointer need not be the current
	// menu.
	l = labels (_v->playlist_action_menu ());
	EXPECT_TRUE (has (l, "New Playlist..."));
	EXPECT_TRUE (has (l, "Copy Playlist..."));
	EXPECT_TRUE (has (l, "Clear Current"));
}

TEST_F (PlaylistTest, TakesSwitchAcrossTheGroup)
{
	std::shared_ptr<Playlist> const vox1 = _vox->playlist ();
	std::shared_ptr<Playlist> const kick1 = _kick->playlist ();

	/* a new take for the group: one name, one playlist group */
	std::vector<std::shared_ptr<Playlist>> const none;
	// Both tracks' new playlists get this one id, which is what later ties the two takes together.
	std::string const gid = Playlist::generate_pgroup_id ();
	uint32_t const depth = _session->undo_depth ();
	_v->map_over_group ([&] (RouteUI& v) { v.use_new_playlist ("Take.2", gid, none, false); });
	ASSERT_NE (_vox->playlist (), vox1);
	ASSERT_NE (_kick->playlist (), kick1);
	EXPECT_EQ (_vox->playlist ()->pgroup_id (), gid);
	EXPECT_EQ (_kick->playlist ()->pgroup_id (), gid);
	EXPECT_EQ (_session->undo_depth (), depth + 2) << "one undo step per track";
	std::shared_ptr<Playlist> const vox2 = _vox->playlist ();
	std::shared_ptr<Playlist> const kick2 = _kick->playlist ();

	/* back to the first takes, then choose take 2 on Vox: Kick follows by playlist group */
	_vox->use_playlist (DataType::AUDIO, vox1, true);
	// Both tracks are reset by calls on the tracks themselves, not through a view. Kick is then on
	// kick1, so finding kick2 there after the next line can only come from the choice made on Vox.
	_kick->use_playlist (DataType::AUDIO, kick1, true);
	_v->use_playlist (0, vox2);
	EXPECT_EQ (_vox->playlist (), vox2);
	EXPECT_EQ (_kick->playlist (), kick2) << "same playlist group";
	// A result of 0 means that the undo step's name starts with this text; what follows it is left
	// open.
	EXPECT_EQ (_session->next_undo ().find ("Switch Playlist for track"), 0u);

	/* by name: Vox.Drums.3 on Vox switches Kick to Kick.Drums.3 */
	_vox->use_new_playlist (DataType::AUDIO);
	// The name reads as track, group and take. Replacing "Vox" by "Kick" and keeping "Drums.3"
	// gives the name looked for on the other track.
	_vox->playlist ()->set_name ("Vox.Drums.3");
	std::shared_ptr<Playlist> const vox3 = _vox->playlist ();
	_kick->use_new_playlist (DataType::AUDIO);
	_kick->playlist ()->set_name ("Kick.Drums.3");
	std::shared_ptr<Playlist> const kick3 = _kick->playlist ();
	_vox->use_playlist (DataType::AUDIO, vox1, true);
	_kick->use_playlist (DataType::AUDIO, kick1, true);
	_v->use_playlist (0, vox3);
	EXPECT_EQ (_kick->playlist (), kick3) << "matched by name";

	/* a frozen or bus view does nothing; switching to the playlist in use adds no undo */
	uint32_t const d2 = _session->undo_depth ();
	// Vox already plays vox3 from the step above, so there is nothing to switch.
	_v->select_playlist_matching (vox3);
	EXPECT_EQ (_session->undo_depth (), d2);
}

TEST_F (PlaylistTest, RenameOffersAFreeNameAndRenamesTheTakeGroup)
{
	std::vector<std::shared_ptr<Playlist>> const none;
	std::string const gid = Playlist::generate_pgroup_id ();
	_v->map_over_group ([&] (RouteUI& v) { v.use_new_playlist ("Take.5", gid, none, false); });
	// Kick's playlist already has this name, so typing it for Vox is bound to clash.
	std::string const used = _kick->playlist ()->name ();

	// Returns the answer to a dialog. The text is captured by value because the answer runs later,
	// when the dialog is up. The cast to a reference throws if the dialog is not a Prompter.
	auto type = [] (std::string text) {
		return [text] (Gtk::Dialog& d) {
			dynamic_cast<VelmorWidgets::Prompter&> (d).entry ().set_text (text);
			d.response (Gtk::RESPONSE_ACCEPT);
		};
	};
	std::string offered;
	// The script has to be in place before the rename starts. Its second step notes the name
	// already filled in and accepts it unchanged; it writes to offered, which therefore has to
	// outlive the script.
	DialogScript script ({ { "Rename Playlist", type (used) },
	                       { "already in use", [&] (Gtk::Dialog& d) {
		                         offered = dynamic_cast<VelmorWidgets::Prompter&> (d).entry ().get_text ();
		                         d.response (Gtk::RESPONSE_ACCEPT);
	                         } } });
	_v->rename_current_playlist ();
	EXPECT_EQ (script.done (), 2u);
	EXPECT_NE (offered, used);
	EXPECT_FALSE (offered.empty ());
	EXPECT_EQ (_vox->playlist ()->name (), offered);
	// Vox takes the offered name as it stands, while for Kick the whole of it serves as the take:
	// an offered "X" would give "X" and "Kick.Drums.X".
	EXPECT_EQ (_kick->playlist ()->name (), "Kick.Drums." + offered) << "every playlist of the take group is renamed, each for its track";

	/* a name of the form track.group.take renames the other tracks' takes to theirs */
	DialogScript again ({ { "Rename Playlist", type ("Vox.Drums.Lead") } });
	_v->rename_current_playlist ();
	EXPECT_EQ (again.done (), 1u);
	EXPECT_EQ (_vox->playlist ()->name (), "Vox.Drums.Lead");
	// Here the typed name already starts with Vox's own track and group, so only "Lead" carries
	// over. Kick does not become "Kick.Drums.Vox.Drums.Lead".
	EXPECT_EQ (_kick->playlist ()->name (), "Kick.Drums.Lead");
	EXPECT_EQ (_session->playlists ()->by_name ("Kick.Drums.Lead"), _kick->playlist ()) << "one playlist of each name";
}

// The cases build on one another, so their order matters. The first uses up "Take.1"; the second
// types it again and is offered "Take.2"; the third finds "Take.3" still free.
TEST_F (PlaylistTest, NewTakesForTheGroupGetANameForEachTrack)
{
	auto accept = [] (std::string text) {
		return [text] (Gtk::Dialog& d) {
			dynamic_cast<VelmorWidgets::Prompter&> (d).entry ().set_text (text);
			d.response (Gtk::RESPONSE_ACCEPT);
		};
	};
	struct Case {
		bool copy;
		char const* typed;
		char const* take; /* the take the tracks' playlists end up with */
		bool offered;     /* the name was taken and a free one offered */
	} const cases[] = {
		{ false, "Take.1", "Take.1", false },
		{ true, "Take.1", "Take.2", true },
		{ false, "Take.3", "Take.3", false },
	};
	std::set<std::string> gids;
	for (Case const& c : cases) {
		SCOPED_TRACE (c.typed);
		std::shared_ptr<Playlist> const vox_before = _vox->playlist ();
		// The step for the clash is added only where one is expected. The count checked after the
		// call then shows that each expected dialog did appear.
		std::vector<DialogScript::Step> steps = { { "Name for new playlist", accept (c.typed) } };
		std::string offered;
		if (c.offered) {
			steps.push_back ({ "already in use", [&offered] (Gtk::Dialog& d) {
				                  offered = dynamic_cast<VelmorWidgets::Prompter&> (d).entry ().get_text ();
				                  d.response (Gtk::RESPONSE_ACCEPT);
			                  } });
		}
		DialogScript script (steps);
		_v->new_playlists_for_group (c.copy);
		EXPECT_EQ (script.done (), steps.size ());
		if (c.offered) {
			EXPECT_EQ (offered, c.take);
		}
		EXPECT_NE (_vox->playlist (), vox_before);
		// Only the take is typed. The track's and the group's names are put in front of it for
		// each track.
		EXPECT_EQ (_vox->playlist ()->name (), std::string ("Vox.Drums.") + c.take);
		EXPECT_EQ (_kick->playlist ()->name (), std::string ("Kick.Drums.") + c.take);
		EXPECT_EQ (_vox->playlist ()->pgroup_id (), _kick->playlist ()->pgroup_id ());
		// The insertion reports false for an id that an earlier case already used.
		EXPECT_TRUE (gids.insert (_vox->playlist ()->pgroup_id ()).second) << "a new playlist group each time";
	}

	/* the takes match by name too: choosing Vox's first take brings Kick's */
	std::shared_ptr<Playlist> const vox1 = _session->playlists ()->by_name ("Vox.Drums.Take.1");
	std::shared_ptr<Playlist> const kick1 = _session->playlists ()->by_name ("Kick.Drums.Take.1");
	ASSERT_TRUE (vox1 && kick1);
	// Kick's first take loses the id it shared with Vox's, which leaves the names as the only
	// link. Both tracks are on "Take.3" at this point, so the switch back is visible on each.
	kick1->set_pgroup_id ("");
	_v->use_playlist (0, vox1);
	EXPECT_EQ (_vox->playlist (), vox1);
	EXPECT_EQ (_kick->playlist (), kick1);
}

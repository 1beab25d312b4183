/* The route group dialog and menu: the sharing flags ticked in the dialog
 * take effect on the group's members at once; names are generated, checked
 * and restored; the menu assigns, unassigns and offers editing by what the
 * routes have in common. */

#include <gtkmm/radiomenuitem.h>

#include "velmor/control/controls.h"
#include "velmor/mixer/route_group.h"
#include "velmor/session/session.h"

#include "zedor2ezu/colors.h"

#include "dialogs/routes/route_group_dialog.h"
#include "strips/route/route_group_menu.h"

#include "strips_test_env.h"

using namespace VELMOR;
using namespace StripsTest;

namespace {

class RouteGroupTest : public SessionFixture
{
protected:
	void SetUp () override
	{
		SessionFixture::SetUp ();
		_t = add_tracks (3);
		_g = _session->new_route_group ("Drums");
		_g->set_active (true, 0);
		_g->set_mute (false);
		_g->set_solo (false);
		_g->set_gain (false);
		_g->add (_t[0]);
		_g->add (_t[1]);
	}

	void TearDown () override
	{
		/* the session's routes go before the session does */
		_t.clear ();
		SessionFixture::TearDown ();
	}

	std::vector<std::shared_ptr<AudioTrack>> _t;
	RouteGroup* _g = nullptr;
};

std::vector<Gtk::MenuItem*>
items (Gtk::Menu* m)
{
	std::vector<Gtk::MenuItem*> r;
	std::vector<Gtk::Widget*> const kids = m->get_children ();
	for (Gtk::Widget* w : kids) {
		if (Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w)) {
			r.push_back (i);
		}
	}
	return r;
}

Gtk::MenuItem*
item (Gtk::Menu* m, std::string const& label)
{
	for (Gtk::MenuItem* i : items (m)) {
		if (i->get_label () == label) {
			return i;
		}
	}
	return 0;
}

} // namespace

TEST_F (RouteGroupTest, SharingFlagsTakeEffectAtOnce)
{
	RouteGroupDialog d (_g, false);
	struct Case {
		char const* what;
		Gtk::CheckButton& box;
		std::function<void (double)> set;      /* on the first member, through its group */
		std::function<double ()> other;         /* what the second member has then */
		std::function<void ()> reset;
	};
	auto mute = [this] (double v) { _t[0]->mute_control ()->set_value (v, ZELT::Controllable::UseGroup); };
	auto solo = [this] (double v) { _t[0]->solo_control ()->set_value (v, ZELT::Controllable::UseGroup); };
	auto gain = [this] (double v) { _t[0]->gain_control ()->set_value (v, ZELT::Controllable::UseGroup); };
	auto rec = [this] (double v) { _t[0]->rec_enable_control ()->set_value (v, ZELT::Controllable::UseGroup); };
	Case const cases[] = {
		{ "Muting", d.mute (), mute, [this] { return _t[1]->mute_control ()->get_value (); },
		  [this] { _t[1]->mute_control ()->set_value (0, ZELT::Controllable::NoGroup); _t[0]->mute_control ()->set_value (0, ZELT::Controllable::NoGroup); } },
		{ "Soloing", d.solo (), solo, [this] { return _t[1]->solo_control ()->get_value (); },
		  [this] { _t[1]->solo_control ()->set_value (0, ZELT::Controllable::NoGroup); _t[0]->solo_control ()->set_value (0, ZELT::Controllable::NoGroup); } },
		{ "Gain", d.gain (), gain, [this] { return _t[1]->gain_control ()->get_value (); },
		  [this] { _t[1]->gain_control ()->set_value (1, ZELT::Controllable::NoGroup); _t[0]->gain_control ()->set_value (1, ZELT::Controllable::NoGroup); } },
		{ "Record enable", d.rec_enable (), rec, [this] { return _t[1]->rec_enable_control ()->get_value (); },
		  [this] { _t[1]->rec_enable_control ()->set_value (0, ZELT::Controllable::NoGroup); _t[0]->rec_enable_control ()->set_value (0, ZELT::Controllable::NoGroup); } },
	};
	for (auto const& c : cases) {
		double const v = std::string (c.what) == "Gain" ? 0.5 : 1.0;
		double const rest = std::string (c.what) == "Gain" ? 1.0 : 0.0;
		c.box.set_active (false);
		c.set (v);
		EXPECT_DOUBLE_EQ (c.other (), rest) << c.what << " not shared";
		c.reset ();
		c.box.set_active (true);
		c.set (v);
		EXPECT_DOUBLE_EQ (c.other (), v) << c.what << " shared once ticked";
		EXPECT_NE (std::string (_t[2]->name ()), "") ;
		c.reset ();
		c.box.set_active (false);
	}
	EXPECT_FALSE (_g->is_mute ());

	/* "Relative" follows "Gain" in sensitivity and keeps its state */
	d.relative ().set_active (true);
	d.gain ().set_active (false);
	EXPECT_FALSE (d.relative ().is_sensitive ());
	EXPECT_TRUE (_g->is_relative ());
	d.gain ().set_active (true);
	EXPECT_TRUE (d.relative ().is_sensitive ());

	/* the name follows every keystroke; the surround-send flag never changes */
	bool const sursend = _g->is_sursend_enable ();
	d.name_entry ().set_text ("Kit");
	EXPECT_EQ (_g->name (), "Kit");
	EXPECT_EQ (_g->is_sursend_enable (), sursend);

	/* the active flag */
	d.active ().set_active (false);
	EXPECT_FALSE (_g->is_active ());
}

/* A colour chosen in the dialog of a group that shares its colour recolours
 * every member, and the program hears of it once: each list of strips
 * redraws once for the whole group, not once per member. */
TEST_F (RouteGroupTest, ColourChosenRecoloursTheMembersAtOnce)
{
	_g->set_color (true);
	RouteGroupDialog d (_g, false);
	int changes = 0;
	ZELT::ScopedConnection c;
	PresentationInfo::Change.connect_same_thread (c, [&changes] (ZELT::PropertyChange const& pc) {
		if (pc.contains (Properties::color)) {
			++changes;
		}
	});
	Gdk::Color teal;
	teal.set_rgb (0x0000, 0x8080, 0x8080);
	d.colour_button ().set_color (teal);
	g_signal_emit_by_name (d.colour_button ().gobj (), "color-set");
	uint32_t const rgba = Zedor2ezu::gdk_color_to_rgba (teal);
	EXPECT_EQ (_g->rgba (), rgba);
	EXPECT_EQ (_t[0]->presentation_info ().color (), rgba);
	EXPECT_EQ (_t[1]->presentation_info ().color (), rgba);
	EXPECT_NE (_t[2]->presentation_info ().color (), rgba);
	EXPECT_EQ (changes, 1);
}

TEST_F (RouteGroupTest, NamesAreUniqueOrRestored)
{
	/* a nameless new group gets the first free name at once */
	RouteGroup* fresh = new RouteGroup (*_session, "");
	{
		RouteGroupDialog d (fresh, true);
		EXPECT_FALSE (fresh->name ().empty ());
		EXPECT_EQ (std::string (d.name_entry ().get_text ()), fresh->name ());
		EXPECT_TRUE (d.unique_name (fresh->name ()));
		EXPECT_FALSE (d.unique_name ("Drums"));
		EXPECT_FALSE (d.unique_name (""));

		std::string const initial = fresh->name ();
		d.name_entry ().set_text ("Drums");
		EXPECT_EQ (fresh->name (), "Drums") << "applied while typing";
		DialogScript script ({ { "not unique", [] (Gtk::Dialog& box) { box.response (Gtk::RESPONSE_OK); } } });
		EXPECT_FALSE (d.name_check ());
		EXPECT_EQ (script.done (), 1u);
		EXPECT_EQ (fresh->name (), initial) << "the group gets its first name back";
		EXPECT_EQ (std::string (d.name_entry ().get_text ()), "Drums") << "the entry keeps the rejected text";
	}
	delete fresh;

	/* a group's own name is no clash */
	RouteGroupDialog own (_g, false);
	EXPECT_TRUE (own.unique_name ("Drums"));
	EXPECT_TRUE (own.name_check ());
}

/* An edit dialog left open while its group is removed from the session
 * (which deletes the group) lets go of it: it answers once, as if closed,
 * and its switches and name entry write nowhere from then on. A new group
 * its caller drops after the answer closes nothing again. */
TEST_F (RouteGroupTest, ADialogLetsGoOfAGroupRemovedWhileItIsOpen)
{
	RouteGroupDialog* d = new RouteGroupDialog (_g, false);
	std::vector<int> answers;
	d->signal_response ().connect ([&answers] (int r) { answers.push_back (r); });
	d->show ();
	drain ();
	_session->remove_route_group (_g);
	_g = nullptr;
	EXPECT_EQ (d->group (), nullptr);
	ASSERT_EQ (answers.size (), 1u) << "the dialog closes";
	EXPECT_EQ (answers[0], Gtk::RESPONSE_DELETE_EVENT);
	d->mute ().set_active (!d->mute ().get_active ());
	d->gain ().set_active (!d->gain ().get_active ());
	d->name_entry ().set_text ("Gone");
	d->update ();
	EXPECT_FALSE (d->name_check ()) << "nothing left to name";
	EXPECT_TRUE (_session->route_groups ().empty ()) << "the session keeps no group";
	EXPECT_EQ (answers.size (), 1u);
	delete d;

	/* a new group, dropped by its caller on Cancel */
	RouteGroup* fresh = new RouteGroup (*_session, "");
	RouteGroupDialog* n = new RouteGroupDialog (fresh, true);
	answers.clear ();
	n->signal_response ().connect ([&answers, &fresh] (int r) {
		answers.push_back (r);
		delete fresh;
		fresh = nullptr;
	});
	n->response (Gtk::RESPONSE_CANCEL);
	EXPECT_EQ (answers, std::vector<int> { Gtk::RESPONSE_CANCEL }) << "answered once";
	EXPECT_EQ (n->group (), nullptr);
	delete n;
}

namespace {

/* the route group dialog on screen, if any */
RouteGroupDialog*
shown_dialog ()
{
	std::vector<Gtk::Window*> const tops = Gtk::Window::list_toplevels ();
	for (Gtk::Window* w : tops) {
		if (RouteGroupDialog* d = dynamic_cast<RouteGroupDialog*> (w)) {
			if (d->get_visible ()) {
				return d;
			}
		}
	}
	return nullptr;
}

/* counts how often the dialog is destroyed */
void
count_deletes (RouteGroupDialog& d, int& deletes)
{
	d.add_destroy_notify_callback (&deletes, [] (void* p) -> void* { ++*static_cast<int*> (p); return nullptr; });
}

/* the window manager's close box and the Escape key */
void
close_box (RouteGroupDialog& d)
{
	GdkEvent* e = gdk_event_new (GDK_DELETE);
	e->any.window = GDK_WINDOW (g_object_ref (d.get_window ()->gobj ()));
	gtk_main_do_event (e);
	gdk_event_free (e);
}

void
escape (RouteGroupDialog& d)
{
	g_signal_emit_by_name (d.gobj (), "close");
}

} // namespace

/* Whatever ends a dialog of the menu (its buttons, its close box, Escape,
 * a second answer or its group's removal before it is gone), it is deleted
 * once; a new group is the session's after New and gone otherwise. */
TEST_F (RouteGroupTest, MenuDialogsGoOnceWhateverEndsThem)
{
	RouteGroupMenu m (_session.get (), new ZELT::PropertyList);
	std::list<std::weak_ptr<Route>> const third = { _t[2] };
	m.build (third);
	using End = std::function<void (RouteGroupDialog&)>;
	End const ok = [] (RouteGroupDialog& d) { d.name_entry ().activate (); };
	End const cancel = [] (RouteGroupDialog& d) { d.response (Gtk::RESPONSE_CANCEL); };
	End const box = [] (RouteGroupDialog& d) { close_box (d); };
	End const esc = [] (RouteGroupDialog& d) { escape (d); };
	End const removed = [this] (RouteGroupDialog&) {
		_session->remove_route_group (*_g);
		_g = nullptr;
	};
	struct Case {
		char const* what;
		bool creating;
		std::vector<End> ends; /* all before the dialog is gone */
		bool keeps_new_group;
	} const cases[] = {
		{ "new: New", true, { ok }, true },
		{ "new: Cancel", true, { cancel }, false },
		{ "new: close box", true, { box }, false },
		{ "new: Escape", true, { esc }, false },
		{ "new: New, then Cancel", true, { ok, cancel }, true },
		{ "new: Cancel, then New", true, { cancel, ok }, false },
		{ "edit: Enter", false, { ok }, false },
		{ "edit: close box", false, { box }, false },
		{ "edit: Enter, then Escape", false, { ok, esc }, false },
		{ "edit: group removed", false, { removed }, false },
		{ "edit: group removed, then close box", false, { removed, box }, false },
	};
	int n = 0;
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		if (!_g) {
			_g = _session->new_route_group ("Drums");
		}
		size_t const groups = _session->route_groups ().size ();
		if (c.creating) {
			m.new_group ();
		} else {
			m.edit_group (_g);
		}
		drain ();
		RouteGroupDialog* d = shown_dialog ();
		ASSERT_NE (d, nullptr);
		std::string const name = "Kit " + std::to_string (++n);
		if (c.creating) {
			d->name_entry ().set_text (name);
		}
		int deletes = 0;
		count_deletes (*d, deletes);
		for (End const& e : c.ends) {
			e (*d);
		}
		drain ();
		EXPECT_EQ (deletes, 1) << "the dialog is deleted once";
		EXPECT_EQ (shown_dialog (), nullptr);
		if (c.creating) {
			EXPECT_EQ (_session->route_groups ().size (), groups + (c.keeps_new_group ? 1 : 0));
			RouteGroup* made = _session->route_group_by_name (name);
			EXPECT_EQ (made != nullptr, c.keeps_new_group);
			if (made) {
				EXPECT_EQ (made->name (), name) << "the group the session took is alive";
				_session->remove_route_group (*made);
			}
		}
	}
}

/* A dialog left open while its session closes closes too, then goes: a new
 * group (never the session's) is dropped by the menu, an edited one went
 * with the session. */
TEST_F (RouteGroupTest, MenuDialogsCloseWithTheSession)
{
	for (bool const creating : { true, false }) {
		SCOPED_TRACE (creating ? "new group" : "edited group");
		if (!_session) {
			_session.reset (new Session (*_engine, _dir + "/again", "again"));
			_g = _session->new_route_group ("Drums");
		}
		RouteGroupMenu m (_session.get (), new ZELT::PropertyList);
		if (creating) {
			m.new_group ();
		} else {
			m.edit_group (_g);
		}
		drain ();
		RouteGroupDialog* d = shown_dialog ();
		ASSERT_NE (d, nullptr);
		std::vector<int> answers;
		d->signal_response ().connect ([&answers] (int r) { answers.push_back (r); });
		int deletes = 0;
		count_deletes (*d, deletes);
		_t.clear ();
		_g = nullptr;
		_session.reset ();
		EXPECT_EQ (answers, std::vector<int> { Gtk::RESPONSE_DELETE_EVENT }) << "closed with the session";
		drain ();
		EXPECT_EQ (deletes, 1);
		EXPECT_EQ (shown_dialog (), nullptr);
	}
}

TEST_F (RouteGroupTest, MenuAssignsAndOffersWhatTheRoutesShare)
{
	RouteGroupMenu m (_session.get (), new ZELT::PropertyList);
	std::list<std::weak_ptr<Route>> both_in_group = { _t[0], _t[1] };
	m.build (both_in_group);
	ASSERT_NE (m.menu (), nullptr);
	EXPECT_NE (item (m.menu (), "Edit Group..."), nullptr) << "both routes share one group";
	Gtk::RadioMenuItem* drums = dynamic_cast<Gtk::RadioMenuItem*> (item (m.menu (), "Drums"));
	ASSERT_NE (drums, nullptr);
	EXPECT_TRUE (drums->get_active ());
	EXPECT_EQ (_t[0]->route_group (), _g) << "building changes nothing";

	std::list<std::weak_ptr<Route>> mixed = { _t[0], _t[2] };
	m.build (mixed);
	EXPECT_EQ (item (m.menu (), "Edit Group..."), nullptr);
	EXPECT_TRUE (dynamic_cast<Gtk::RadioMenuItem*> (item (m.menu (), "No Group"))->get_inconsistent ());
	EXPECT_TRUE (dynamic_cast<Gtk::RadioMenuItem*> (item (m.menu (), "Drums"))->get_inconsistent ());

	/* choosing the group puts the ungrouped route into it */
	dynamic_cast<Gtk::RadioMenuItem*> (item (m.menu (), "Drums"))->set_active (true);
	EXPECT_EQ (_t[2]->route_group (), _g);
	/* "No Group" takes them all out */
	m.build (mixed);
	dynamic_cast<Gtk::RadioMenuItem*> (item (m.menu (), "No Group"))->set_active (true);
	EXPECT_EQ (_t[0]->route_group (), nullptr);
	EXPECT_EQ (_t[2]->route_group (), nullptr);
	EXPECT_EQ (_t[1]->route_group (), _g);
}

TEST_F (RouteGroupTest, MenuMakesANewGroupOnlyUnderAFreeName)
{
	RouteGroupMenu m (_session.get (), new ZELT::PropertyList);
	std::list<std::weak_ptr<Route>> const third = { _t[2] };
	m.build (third);
	size_t const groups = _session->route_groups ().size ();

	auto open_dialog = shown_dialog;

	m.new_group ();
	drain ();
	RouteGroupDialog* d = open_dialog ();
	ASSERT_NE (d, nullptr);
	std::string const generated = d->name_entry ().get_text ();
	EXPECT_NE (generated, "Drums");

	/* the name of another group is refused with a message; the dialog stays */
	d->name_entry ().set_text ("Drums");
	{
		DialogScript script ({ { "not unique", [] (Gtk::Dialog& box) { box.response (Gtk::RESPONSE_OK); } } });
		d->response (Gtk::RESPONSE_OK);
		EXPECT_EQ (script.done (), 1u);
	}
	drain ();
	EXPECT_EQ (_session->route_groups ().size (), groups) << "no second group called Drums";
	EXPECT_EQ (_t[2]->route_group (), nullptr);
	ASSERT_EQ (open_dialog (), d);
	EXPECT_EQ (d->group ()->name (), generated) << "the group's name is restored";

	/* a free name makes the group, and the routes join it */
	d->name_entry ().set_text ("Keys");
	d->response (Gtk::RESPONSE_OK);
	drain ();
	EXPECT_EQ (_session->route_groups ().size (), groups + 1);
	ASSERT_NE (_t[2]->route_group (), nullptr);
	EXPECT_EQ (_t[2]->route_group ()->name (), "Keys");
	EXPECT_EQ (open_dialog (), nullptr);
}

/* The plug-in selector's list: the search over name, tags and creator, the
 * kind, status and format filters, favourites and the plug-in menu. */

#include "plugin_test_util.h"
#include "../common/dropdown_items.h"
#include "../common/test_support.h"

#include <fstream>
#include <map>
#include <set>

#include <functional>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/frame.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/separatormenuitem.h>

#include "velmor/scripting/lua_scripting.h"
#include "velmor/util/utils.h"
#include "velmor/util/filesystem_paths.h"

#include "plugins/selector/instrument_selector.h"
#include "plugins/selector/plugin_report.h"
#include "plugins/selector/plugin_selector.h"
#include "zedor2ezu/cell_renderers.h"
#include "text/natural_compare.h"

using namespace VELMOR;
using namespace PluginsTest;

namespace {

class PluginSelectorTest : public PluginFixture
{
protected:
	void SetUp () override
	{
		PluginFixture::SetUp ();
		_selector.reset (new PluginSelector);
		_selector->set_session (_session.get ());
		_selector->set_filter (PluginSelector::ShowAll);
		/* (these cases search every field, within the filters) */
		_selector->name_search_button ().set_active (false);
		_selector->tags_search_button ().set_active (false);
		_selector->ignore_filters_button ().set_active (false);
		/* up, its list filled, but not run: the cases look at the list */
		_selector->show ();
		drain ();
	}
	void TearDown () override
	{
		_selector.reset ();
		PluginFixture::TearDown ();
	}

	static bool listed (std::vector<std::string> const& v, std::string const& n)
	{
		return std::find (v.begin (), v.end (), n) != v.end ();
	}

	static std::string upper (std::string s)
	{
		for (char& c : s) {
			c = (char) toupper ((unsigned char) c);
		}
		return s;
	}

	PluginInfoPtr info (PluginType t, std::string const& id) { return PluginManager::instance ().find_plugin (t, id); }

	/* the dialog's run, ended with "Close" (what was put off while it showed follows) */
	void close ()
	{
		run_selector (*_selector, { [this] () { _selector->response (Gtk::RESPONSE_CLOSE); } });
		drain ();
	}

	std::unique_ptr<PluginSelector> _selector;
};

} // namespace

/* The search text's words must all occur, in any order, in the name, the tags or
 * the creator; the two toggles narrow that to the name or the tags. */
TEST_F (PluginSelectorTest, SearchListsWhatMatchesEveryWord)
{
	std::vector<std::string> const all = _selector->listed_names ();
	ASSERT_TRUE (listed (all, "QAV EQ (Mono)"));
	ASSERT_TRUE (listed (all, "QAV Compressor (Mono)"));
	ASSERT_TRUE (listed (all, "Peer Bell EQ"));

	_selector->search_entry ().set_text ("EQ");
	std::vector<std::string> const eqs = _selector->listed_names ();
	EXPECT_TRUE (listed (eqs, "QAV EQ (Mono)"));
	EXPECT_TRUE (listed (eqs, "QAV EQ (Stereo)"));
	EXPECT_TRUE (listed (eqs, "Peer Bell EQ"));
	EXPECT_FALSE (listed (eqs, "QAV Compressor (Mono)"));
	EXPECT_LT (eqs.size (), all.size ());
	/* each listed plug-in has "EQ" in its name, tags or creator */
	PluginManager& pm = PluginManager::instance ();
	for (PluginInfoList const& l : { pm.ladspa_plugin_info (), pm.lv2_plugin_info () }) {
		for (PluginInfoPtr const& p : l) {
			bool const hit = upper (p->name).find ("EQ") != std::string::npos || upper (pm.get_tags_as_string (p)).find ("EQ") != std::string::npos
			                 || upper (p->creator).find ("EQ") != std::string::npos;
			if (PluginSelector::excluded (p)) {
				EXPECT_FALSE (listed (all, p->name)) << p->name << ": the console's own processors are never offered";
			} else if (listed (eqs, p->name)) {
				EXPECT_TRUE (hit) << p->name << " is listed for \"EQ\"";
			} else if (hit && pm.get_status (p) == PluginManager::Normal) {
				ADD_FAILURE () << p->name << " matches \"EQ\" but is not listed";
			}
		}
	}

	struct Case { char const* text; bool name_only; char const* in; char const* out; } const cases[] = {
		{ "mono qav eq", false, "QAV EQ (Mono)", "QAV EQ (Stereo)" },   /* words in any order */
		{ "  eq   bell ", false, "Peer Bell EQ", "QAV EQ (Mono)" },     /* runs of spaces split nothing */
		{ "compressor", true, "QAV Compressor (Mono)", "QAV EQ (Mono)" },
	};
	for (auto const& c : cases) {
		_selector->name_search_button ().set_active (c.name_only);
		_selector->search_entry ().set_text (c.text);
		std::vector<std::string> const got = _selector->listed_names ();
		EXPECT_TRUE (listed (got, c.in)) << c.text;
		EXPECT_FALSE (listed (got, c.out)) << c.text;
	}
	_selector->name_search_button ().set_active (false);
	_selector->search_entry ().set_text ("");
	EXPECT_EQ (_selector->listed_names ().size (), all.size ()) << "clearing the search lists everything again";
}

/* Favourites: marked in the list, the only ones under "Show Favorites Only", left
 * out of it at once when unmarked, and offered in the plug-in menu. */
TEST_F (PluginSelectorTest, FavouriteFilterListsTheFavourites)
{
	PluginInfoPtr eq = info (LV2, eq_uri);
	PluginInfoPtr peer = info (LV2, peer_uri);
	ASSERT_TRUE (eq && peer);
	_selector->set_favorite (eq, true);
	_selector->set_favorite (peer, true);
	drain ();

	_selector->set_filter (PluginSelector::ShowFavorites);
	std::vector<std::string> got = _selector->listed_names ();
	std::sort (got.begin (), got.end ());
	EXPECT_EQ (got, (std::vector<std::string> { "Peer Bell EQ", "QAV EQ (Mono)" }));

	/* the favourites' submenu of the plug-in menu holds them too, once the
	 * dialog is closed (the menu is never rebuilt while it shows) */
	close ();
	Gtk::Menu* m = _selector->plugin_menu ();
	ASSERT_TRUE (m);
	std::vector<std::string> fav_items;
	for (Gtk::Widget* w : m->get_children ()) {
		Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
		if (mi && mi->get_label () == "Favorites" && mi->get_submenu ()) {
			for (Gtk::Widget* f : mi->get_submenu ()->get_children ()) {
				fav_items.push_back (dynamic_cast<Gtk::MenuItem*> (f)->get_label ());
			}
		}
	}
	std::sort (fav_items.begin (), fav_items.end ());
	EXPECT_EQ (fav_items, (std::vector<std::string> { "Peer Bell EQ (LV2)", "QAV EQ (Mono) (LV2)" }));
	_selector->show ();
	drain ();

	/* unmarked: gone from the favourites list at once */
	_selector->set_favorite (peer, false);
	drain ();
	EXPECT_EQ (_selector->listed_names (), (std::vector<std::string> { "QAV EQ (Mono)" }));

	/* the kind filters: an EQ is an effect, never an instrument */
	_selector->set_filter (PluginSelector::ShowEffects);
	EXPECT_TRUE (listed (_selector->listed_names (), "QAV EQ (Mono)"));
	_selector->set_filter (PluginSelector::ShowInstruments);
	EXPECT_FALSE (listed (_selector->listed_names (), "QAV EQ (Mono)"));
	/* a hidden plug-in shows only under "Show Hidden Only" */
	PluginManager::instance ().set_status (LV2, peer_uri, PluginManager::Hidden);
	_selector->set_filter (PluginSelector::ShowAll);
	EXPECT_FALSE (listed (_selector->listed_names (), "Peer Bell EQ"));
	_selector->set_filter (PluginSelector::ShowHidden);
	EXPECT_EQ (_selector->listed_names (), (std::vector<std::string> { "Peer Bell EQ" }));
}

/* Choosing one plug-in from the plug-in menu hands it to the interested object
 * once; the selector then forgets the object. */
TEST_F (PluginSelectorTest, MenuChoiceGoesToTheInterestedObject)
{
	struct Receiver : public PluginInterestedObject {
		std::vector<std::string> got;
		bool use_plugins (SelectedPlugins const& v) override
		{
			for (auto const& p : v) {
				got.push_back (p->unique_id ());
			}
			return false;
		}
	} receiver;
	_selector->set_favorite (info (LV2, eq_uri), true);
	close ();
	_selector->set_interested_object (receiver);
	Gtk::Menu* m = _selector->plugin_menu ();
	for (Gtk::Widget* w : m->get_children ()) {
		Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
		if (mi && mi->get_label () == "Favorites") {
			std::vector<Gtk::Widget*> const items = mi->get_submenu ()->get_children ();
			ASSERT_FALSE (items.empty ());
			dynamic_cast<Gtk::MenuItem*> (items.front ())->activate ();
		}
	}
	EXPECT_EQ (receiver.got, std::vector<std::string> { eq_uri });
	EXPECT_EQ (_selector->interested_object (), nullptr);
}

namespace {

/* the items of a menu, by label ("" for a separator) */
std::vector<Gtk::MenuItem*>
menu_items (Gtk::Menu* m)
{
	std::vector<Gtk::MenuItem*> v;
	if (!m) {
		return v;
	}
	for (Gtk::Widget* w : m->get_children ()) {
		if (Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w)) {
			v.push_back (mi);
		}
	}
	return v;
}

std::vector<std::string>
labels (Gtk::Menu* m)
{
	std::vector<std::string> v;
	for (Gtk::MenuItem* mi : menu_items (m)) {
		v.push_back (dynamic_cast<Gtk::SeparatorMenuItem*> (mi) ? std::string () : std::string (mi->get_label ()));
	}
	return v;
}

Gtk::Menu*
submenu (Gtk::Menu* m, std::string const& label)
{
	for (Gtk::MenuItem* mi : menu_items (m)) {
		if (!dynamic_cast<Gtk::SeparatorMenuItem*> (mi) && mi->get_label () == label) {
			return mi->get_submenu ();
		}
	}
	return nullptr;
}

std::string
creator_text (PluginInfoPtr const& p)
{
	return p->creator.size () < 2 ? std::string ("Unknown") : p->creator;
}

} // namespace

/* The plug-in menu: favourites, the selector, the most used, every offered
 * plug-in under its creator and under each of its tags, each labelled with
 * its format; the creators' dropdown lists the menu's creators in its order. */
TEST_F (PluginSelectorTest, MenuListsByCreatorTagsAndPopularity)
{
	PluginManager& pm = PluginManager::instance ();
	pm.reset_stats ();
	PluginInfoPtr eq = info (LV2, eq_uri);
	PluginInfoPtr geq = info (LV2, geq_uri);
	PluginInfoPtr peer = info (LV2, peer_uri);
	ASSERT_TRUE (eq && geq && peer);
	/* used three, two and once; the chart keeps two */
	UIConfiguration::instance ().set_max_plugin_chart (2);
	for (int i = 0; i < 3; ++i) {
		pm.stats_use_plugin (peer);
	}
	pm.stats_use_plugin (geq);
	pm.stats_use_plugin (geq);
	pm.stats_use_plugin (eq);
	/* hidden: listed by use, under no creator and no tag */
	pm.set_status (LV2, peer_uri, PluginManager::Hidden);
	close ();

	Gtk::Menu* m = _selector->plugin_menu ();
	ASSERT_TRUE (m);
	EXPECT_EQ (m->get_name (), "VelmorContextMenu");
	EXPECT_EQ (labels (m), (std::vector<std::string> { "Favorites", "Plugin Selector...", "", "By Popularity", "By Creator", "By Tags" }));
	EXPECT_EQ (labels (submenu (m, "By Popularity")), (std::vector<std::string> { "Peer Bell EQ (LV2)", PluginSelector::menu_label (geq) }))
	        << "the two most used, in name order";

	/* the creators, in creator order, each once; their plug-ins beneath */
	Gtk::Menu* by_creator = submenu (m, "By Creator");
	ASSERT_TRUE (by_creator);
	PluginInfoList all;
	for (PluginInfoList const& l : { pm.ladspa_plugin_info (), pm.lv2_plugin_info () }) {
		all.insert (all.end (), l.begin (), l.end ());
	}
	std::vector<std::string> creators;
	std::map<std::string, std::set<std::string>> under;
	std::map<std::string, std::set<std::string>> tagged;
	for (PluginInfoPtr const& p : all) {
		PluginManager::PluginStatusType const st = pm.get_status (p);
		if (st == PluginManager::Hidden || st == PluginManager::Concealed || PluginSelector::excluded (p)) {
			continue;
		}
		under[creator_text (p)].insert (PluginSelector::menu_label (p));
		for (std::string const& t : pm.get_tags (p)) {
			tagged[t].insert (PluginSelector::menu_label (p));
		}
	}
	std::vector<std::string> const shown_creators = labels (by_creator);
	std::set<std::string> const unique (shown_creators.begin (), shown_creators.end ());
	EXPECT_EQ (unique.size (), shown_creators.size ()) << "a creator listed twice";
	EXPECT_EQ (unique.size (), under.size ());
	for (size_t i = 1; i < shown_creators.size (); ++i) {
		EXPECT_LE (cmp_nocase_utf8 (shown_creators[i - 1] == "Unknown" ? "" : shown_creators[i - 1], shown_creators[i] == "Unknown" ? "" : shown_creators[i]), 0)
		        << shown_creators[i - 1] << " before " << shown_creators[i];
	}
	for (std::string const& c : shown_creators) {
		std::vector<std::string> const items = labels (submenu (by_creator, c));
		EXPECT_EQ (std::set<std::string> (items.begin (), items.end ()), under[c]) << c;
		EXPECT_EQ (submenu (by_creator, c)->get_name (), "VelmorContextMenu");
	}
	for (std::string const& c : shown_creators) {
		std::vector<std::string> const items = labels (submenu (by_creator, c));
		EXPECT_EQ (items.end (), std::find (items.begin (), items.end (), "Peer Bell EQ (LV2)")) << "the hidden plug-in under " << c;
	}
	std::vector<std::string> dropdown = _selector->creator_dropdown ().item_texts ();
	ASSERT_FALSE (dropdown.empty ());
	EXPECT_EQ (dropdown.front (), "Show All Creators");
	EXPECT_EQ (std::vector<std::string> (dropdown.begin () + 1, dropdown.end ()), shown_creators);
	EXPECT_EQ (_selector->creator_dropdown ().get_text (), "Show All Creators");

	/* every tag in use, each with the plug-ins that carry it */
	Gtk::Menu* by_tags = submenu (m, "By Tags");
	ASSERT_TRUE (by_tags);
	for (auto const& t : tagged) {
		std::vector<std::string> const items = labels (submenu (by_tags, t.first));
		EXPECT_EQ (std::set<std::string> (items.begin (), items.end ()), t.second) << t.first;
	}
	EXPECT_FALSE (tagged.empty ());

	/* a favourite marked while the dialog shows reaches the menu when it closes */
	run_selector (*_selector, {
		[&] () { _selector->set_favorite (eq, true); },
		[&] () {
			EXPECT_TRUE (labels (submenu (_selector->plugin_menu (), "Favorites")).empty ()) << "the menu changed under the open dialog";
			_selector->response (Gtk::RESPONSE_CLOSE);
		},
	});
	drain ();
	EXPECT_EQ (labels (submenu (_selector->plugin_menu (), "Favorites")), std::vector<std::string> { PluginSelector::menu_label (eq) });
	pm.set_status (LV2, peer_uri, PluginManager::Normal);
	pm.reset_stats ();
	UIConfiguration::instance ().set_max_plugin_chart (10);
}

/* The plug-in menu shown in a popped-up menu (a strip's "New Plugin") when
 * the list changes (the end of a first start's scan, a favourite marked):
 * the shown menu stays whole under the pointer, and the next one holds the
 * change once it has closed. */
TEST_F (PluginSelectorTest, AMenuShowingThePluginMenuKeepsItUntilItCloses)
{
	PluginInfoPtr eq = info (LV2, eq_uri);
	ASSERT_TRUE (eq);
	close ();
	Gtk::Menu popup;
	Gtk::MenuItem* new_plugin = Gtk::manage (new Gtk::MenuItem ("New Plugin"));
	popup.append (*new_plugin);
	Gtk::Menu* shown = _selector->plugin_menu ();
	new_plugin->set_submenu (*shown);
	popup.show_all ();
	popup.popup (0, gtk_get_current_event_time ());
	ASSERT_TRUE (test_support::run_main_loop_until ([&] { return popup.get_mapped (); }, 5000));
	ASSERT_TRUE (labels (submenu (shown, "Favorites")).empty ());

	_selector->set_favorite (eq, true);
	PluginManager::instance ().PluginListChanged ();
	drain ();
	EXPECT_EQ (new_plugin->get_submenu (), shown) << "the shown menu was replaced under the pointer";
	EXPECT_EQ (labels (shown), (std::vector<std::string> { "Favorites", "Plugin Selector...", "", "By Popularity", "By Creator", "By Tags" }));

	popup.popdown ();
	ASSERT_TRUE (test_support::run_main_loop_until ([&] { return !popup.get_mapped (); }, 5000));
	drain ();
	EXPECT_EQ (labels (submenu (_selector->plugin_menu (), "Favorites")), std::vector<std::string> { PluginSelector::menu_label (eq) })
	    << "the change reaches the menu once it has closed";
	new_plugin->unset_submenu ();
	_selector->set_favorite (eq, false);
}

/* Each of the menu's ways to a plug-in hands that plug-in, loaded, to the
 * interested object: favourites, the most used, by creator, by tag. */
TEST_F (PluginSelectorTest, EveryMenuPathAddsThePlugin)
{
	struct Receiver : public PluginInterestedObject {
		std::vector<std::string> got;
		bool use_plugins (SelectedPlugins const& v) override
		{
			for (auto const& p : v) {
				got.push_back (p->unique_id ());
			}
			return false;
		}
	};
	PluginManager& pm = PluginManager::instance ();
	pm.reset_stats ();
	PluginInfoPtr eq = info (LV2, eq_uri);
	ASSERT_TRUE (eq);
	_selector->set_favorite (eq, true);
	pm.stats_use_plugin (eq);
	std::vector<std::string> const tags = pm.get_tags (eq);
	ASSERT_FALSE (tags.empty ()) << "the EQ carries tags";
	close ();
	std::string const label = PluginSelector::menu_label (eq);
	struct Path {
		char const* top;
		std::string sub;
	} const paths[] = { { "Favorites", "" }, { "By Popularity", "" }, { "By Creator", creator_text (eq) }, { "By Tags", tags.front () } };
	for (Path const& path : paths) {
		Receiver receiver;
		_selector->set_interested_object (receiver);
		Gtk::Menu* m = submenu (_selector->plugin_menu (), path.top);
		if (!path.sub.empty ()) {
			m = submenu (m, path.sub);
		}
		ASSERT_TRUE (m) << path.top << " " << path.sub;
		Gtk::MenuItem* chosen = nullptr;
		for (Gtk::MenuItem* mi : menu_items (m)) {
			if (mi->get_label () == label) {
				chosen = mi;
			}
		}
		ASSERT_TRUE (chosen) << label << " under " << path.top << " " << path.sub;
		chosen->activate ();
		EXPECT_EQ (receiver.got, std::vector<std::string> { eq_uri }) << path.top;
		EXPECT_EQ (_selector->interested_object (), nullptr);
	}
	_selector->set_favorite (eq, false);
	pm.reset_stats ();
}

/* A fresh selector: effects only, the first of its filters; its search and
 * tag help, and the tag entry that follows the selected plug-in without
 * writing its tags, writes what the user types there, and gives a plug-in
 * its own tags back on "Reset". */
TEST_F (PluginSelectorTest, AFreshSelectorShowsEffectsAndEditsTheSelectedPluginsTags)
{
	PluginSelector fresh;
	fresh.set_session (_session.get ());
	fresh.show ();
	drain ();
	std::vector<Gtk::RadioButton*> radios;
	std::vector<std::string> texts;
	std::function<void (Gtk::Widget&)> walk = [&] (Gtk::Widget& w) {
		if (Gtk::RadioButton* r = dynamic_cast<Gtk::RadioButton*> (&w)) {
			radios.push_back (r);
		}
		if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (&w)) {
			texts.push_back (l->get_text ());
		}
		if (Gtk::Frame* f = dynamic_cast<Gtk::Frame*> (&w)) {
			texts.push_back (f->get_label ());
		}
		if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&w)) {
			for (Gtk::Widget* k : c->get_children ()) {
				walk (*k);
			}
		}
	};
	walk (fresh);
	ASSERT_EQ (radios.size (), 6u);
	std::sort (radios.begin (), radios.end (), [] (Gtk::RadioButton* a, Gtk::RadioButton* b) { return a->get_allocation ().get_y () < b->get_allocation ().get_y (); });
	EXPECT_EQ (radios.front ()->get_label (), "Show Effects Only");
	EXPECT_TRUE (radios.front ()->get_active ());
	EXPECT_EQ (radios.back ()->get_label (), "Show All");
	EXPECT_TRUE (fresh.name_search_button ().get_active ());
	EXPECT_TRUE (fresh.tags_search_button ().get_active ());
	EXPECT_TRUE (fresh.ignore_filters_button ().get_active ());
	/* a search looks past the filters: an instrument is found by its name */
	fresh.search_entry ().set_text ("Tone Synth");
	EXPECT_EQ (fresh.listed_names (), (std::vector<std::string> { "Tone Synth" }));
	EXPECT_FALSE (radios.front ()->is_sensitive ()) << "the filters do not apply while searching";
	fresh.search_entry ().set_text ("");
	EXPECT_TRUE (radios.front ()->is_sensitive ());
	/* a click turns a search button over */
	fresh.name_search_button ().signal_clicked ();
	EXPECT_FALSE (fresh.name_search_button ().get_active ());
	fresh.name_search_button ().signal_clicked ();
	EXPECT_TRUE (fresh.name_search_button ().get_active ());
	for (char const* t : { "Search", "Tags for Selected Plugin", "Filter", "All search terms must be matched.",
	                       "Enter space-separated, one-word Tags for the selected plugin.", "Ex: \"dynamic de-esser vocal\" applies 3 Tags." }) {
		EXPECT_NE (std::find (texts.begin (), texts.end (), t), texts.end ()) << t;
	}
	std::vector<std::string> const listed_now = fresh.listed_names ();
	EXPECT_TRUE (std::is_sorted (listed_now.begin (), listed_now.end (), [] (std::string const& a, std::string const& b) { return natural_compare (a.c_str (), b.c_str ()) < 0; }))
	        << "names in natural order";
	EXPECT_TRUE (listed (listed_now, "QAV EQ (Mono)"));
	PluginManager& pm = PluginManager::instance ();
	for (PluginInfoList const& l : { pm.ladspa_plugin_info (), pm.lv2_plugin_info () }) {
		for (PluginInfoPtr const& p : l) {
			if (listed (listed_now, p->name)) {
				EXPECT_TRUE (p->is_effect ()) << p->name;
			}
		}
	}

	/* the favourite column: titled "Fav", a click on a row's cell marks it */
	Gtk::TreeViewColumn* fav = fresh.plugin_view ().get_column (0);
	ASSERT_TRUE (fav);
	EXPECT_EQ (fav->get_title (), "Fav");
	std::vector<Gtk::CellRenderer*> const cells = fav->get_cell_renderers ();
	ASSERT_EQ (cells.size (), 1u);
	Zedor2ezu::CellRendererPixbufMulti* star = dynamic_cast<Zedor2ezu::CellRendererPixbufMulti*> (cells.front ());
	ASSERT_TRUE (star);
	ASSERT_TRUE (fresh.select_plugin ("QAV EQ (Mono)"));
	Gtk::TreeModel::Path path;
	for (Gtk::TreeModel::Path const& p : fresh.plugin_view ().get_selection ()->get_selected_rows ()) {
		path = p;
	}
	ASSERT_FALSE (path.empty ());
	PluginInfoPtr const marked = info (LV2, eq_uri);
	ASSERT_NE (pm.get_status (marked), PluginManager::Favorite);
	star->signal_changed () (path.to_string ());
	drain ();
	EXPECT_EQ (pm.get_status (marked), PluginManager::Favorite);
	star->signal_changed () (path.to_string ());
	drain ();
	EXPECT_EQ (pm.get_status (marked), PluginManager::Normal);
	fresh.plugin_view ().get_selection ()->unselect_all ();
	drain ();

	/* nothing selected: no tags to edit, nothing to add */
	EXPECT_FALSE (fresh.tag_entry ().is_sensitive ());
	EXPECT_FALSE (fresh.add_button_widget ().is_sensitive ());
	PluginInfoPtr eq = info (LV2, eq_uri);
	std::string const own = pm.get_tags_as_string (eq);
	ASSERT_TRUE (fresh.select_plugin ("QAV EQ (Mono)"));
	drain ();
	EXPECT_TRUE (fresh.tag_entry ().is_sensitive ());
	EXPECT_TRUE (fresh.add_button_widget ().is_sensitive ());
	EXPECT_EQ (fresh.tag_entry ().get_text (), own);
	EXPECT_FALSE (fresh.tags_changed_since_shown ()) << "showing the tags writes nothing";
	fresh.tag_entry ().set_text ("warm vocal-chain");
	drain ();
	std::vector<std::string> tags = pm.get_tags (eq);
	std::sort (tags.begin (), tags.end ());
	EXPECT_EQ (tags, (std::vector<std::string> { "vocal-chain", "warm" })) << pm.get_tags_as_string (eq);
	EXPECT_TRUE (fresh.tags_changed_since_shown ());
	fresh.tag_reset_button ().clicked ();
	drain ();
	EXPECT_EQ (pm.get_tags_as_string (eq), own);
	EXPECT_EQ (fresh.tag_entry ().get_text (), own);

	/* to insert, twice; a double click on an entry of that list takes it off */
	fresh.btn_add_clicked ();
	fresh.btn_add_clicked ();
	ASSERT_EQ (fresh.to_add ().size (), 2u);
	EXPECT_TRUE (fresh.insert_button ().is_sensitive ());
	fresh.added_view ().get_selection ()->select (Gtk::TreeModel::Path ("0"));
	EXPECT_TRUE (fresh.remove_button_widget ().is_sensitive ());
	for (size_t left : { 1u, 0u }) {
		fresh.added_view ().get_selection ()->select (Gtk::TreeModel::Path ("0"));
		GdkEventButton ev = {};
		ev.type = GDK_2BUTTON_PRESS;
		ev.button = 1;
		ev.window = fresh.added_view ().get_bin_window ()->gobj ();
		gtk_widget_event (GTK_WIDGET (fresh.added_view ().gobj ()), (GdkEvent*) &ev);
		drain ();
		EXPECT_EQ (fresh.to_add ().size (), left);
	}
	EXPECT_FALSE (fresh.insert_button ().is_sensitive ()) << "nothing left to insert";
	fresh.hide ();
}

/* The format filter names every plug-in format, in its order; each lists
 * the plug-ins of its format only (no VST, VST3 or AudioUnit plug-ins are
 * found on this system: those list nothing). */
TEST_F (PluginSelectorTest, TheFormatFilterNamesEveryFormatAndListsItsPlugins)
{
	PluginSelector fresh;
	fresh.set_session (_session.get ());
	fresh.show ();
	drain ();
	VelmorWidgets::VelmorDropdown& formats = fresh.format_dropdown ();
	EXPECT_EQ (formats.item_texts (), (std::vector<std::string> { "Show All Formats", "VST", "VST3", "AudioUnit", "LV2", "Lua", "LADSPA" }));
	EXPECT_EQ (formats.get_text (), "Show All Formats");
	/* every kind of plug-in */
	std::function<Gtk::RadioButton*(Gtk::Widget&)> all = [&] (Gtk::Widget& w) -> Gtk::RadioButton* {
		if (Gtk::RadioButton* r = dynamic_cast<Gtk::RadioButton*> (&w)) {
			if (r->get_label () == "Show All") {
				return r;
			}
		}
		if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&w)) {
			for (Gtk::Widget* k : c->get_children ()) {
				if (Gtk::RadioButton* r = all (*k)) {
					return r;
				}
			}
		}
		return nullptr;
	};
	Gtk::RadioButton* show_all = all (fresh);
	ASSERT_TRUE (show_all);
	show_all->set_active (true);
	drain ();
	PluginManager& pm = PluginManager::instance ();
	auto names_of = [] (PluginInfoList const& l) {
		std::set<std::string> n;
		for (PluginInfoPtr const& p : l) {
			n.insert (p->name);
		}
		return n;
	};
	std::map<std::string, std::set<std::string>> const of_format = {
		{ "VST", {} }, { "VST3", {} }, { "AudioUnit", {} },
		{ "LV2", names_of (pm.lv2_plugin_info ()) }, { "Lua", names_of (pm.lua_plugin_info ()) }, { "LADSPA", names_of (pm.ladspa_plugin_info ()) },
	};
	for (size_t n = 1; n < formats.item_texts ().size (); ++n) {
		std::string const f = formats.item_texts ()[n];
		test_support::choose_item (formats, n);
		drain ();
		EXPECT_EQ (formats.get_text (), f);
		std::vector<std::string> const shown = fresh.listed_names ();
		std::set<std::string> const& own = of_format.at (f);
		EXPECT_EQ (shown.empty (), own.empty ()) << f;
		for (std::string const& name : shown) {
			EXPECT_TRUE (own.count (name)) << name << " listed under " << f;
		}
	}
	test_support::choose_item (formats, 0);
	drain ();
	EXPECT_FALSE (fresh.listed_names ().empty ());
}

/* Plug-ins never indexed here: opening the selector offers a scan first,
 * and the selector shows whatever the answer; with an index it just shows. */
TEST_F (PluginSelectorTest, TheSelectorOffersAScanWhenNothingWasIndexed)
{
	PluginManager& pm = PluginManager::instance ();
	std::string const cache = Glib::build_filename (VELMOR::user_config_directory (), "plugin_cache");
	auto const was = PluginSelector::ask_to_discover;
	std::vector<std::string> asked;
	PluginSelector::ask_to_discover = [&asked] (std::string const& title, std::string const& question, std::string const& detail) {
		asked.push_back (title + "|" + question);
		EXPECT_NE (detail.find ("AudioUnit and VST plugins have to be scanned"), std::string::npos) << detail;
		return false;
	};
	struct Case {
		bool indexed;
		size_t asked;
	} const cases[] = { { true, 0 }, { false, 1 } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.indexed);
		asked.clear ();
		if (c.indexed) {
			pm.refresh ();
		} else {
			g_unlink (cache.c_str ());
		}
		ASSERT_EQ (pm.cache_valid (), c.indexed);
		_selector->hide ();
		drain ();
		bool shown = false;
		run_selector (*_selector, { [&] () {
			shown = _selector->get_visible ();
			_selector->response (Gtk::RESPONSE_CLOSE);
		} });
		EXPECT_EQ (asked.size (), c.asked);
		if (!asked.empty ()) {
			EXPECT_EQ (asked.front (), "Discover VST/AU Plugins?|Scan VST2/3 and AudioUnit plugins now?");
		}
		EXPECT_TRUE (shown) << "the selector shows whatever the answer";
	}
	PluginSelector::ask_to_discover = was;
	pm.refresh ();
}

/* A selector with no session to make plug-ins for: a choice from its menu
 * inserts nothing and says nothing; the same plug-in from its dialog is
 * reported as not loaded. */
TEST_F (PluginSelectorTest, AChoiceWithoutASessionIsReported)
{
	struct Receiver : public PluginInterestedObject {
		int calls = 0;
		bool use_plugins (SelectedPlugins const&) override
		{
			++calls;
			return false;
		}
	} receiver;
	std::vector<std::string> reports;
	std::vector<std::string> failed;
	auto const was = PluginReport::report;
	PluginReport::report = [&reports] (std::string const& title, std::string const& text) { reports.push_back (title + ": " + text); };
	PluginSelector lone;
	lone.LoadFailed.connect ([&failed] (std::vector<std::string> names) { failed.insert (failed.end (), names.begin (), names.end ()); });
	_selector->set_favorite (info (LV2, eq_uri), true);
	drain ();
	lone.set_interested_object (receiver);
	for (Gtk::Widget* w : lone.plugin_menu ()->get_children ()) {
		Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
		if (mi && mi->get_label () == "Favorites") {
			std::vector<Gtk::Widget*> const items = mi->get_submenu ()->get_children ();
			ASSERT_FALSE (items.empty ());
			dynamic_cast<Gtk::MenuItem*> (items.front ())->activate ();
		}
	}
	EXPECT_EQ (receiver.calls, 0);
	EXPECT_TRUE (failed.empty ()) << "a choice from the menu that cannot be loaded is dropped without a word";
	EXPECT_TRUE (reports.empty ());
	EXPECT_EQ (lone.interested_object (), nullptr);

	lone.set_filter (PluginSelector::ShowAll);
	lone.set_interested_object (receiver);
	run_selector (lone, {
		[&] () {
			ASSERT_TRUE (lone.select_plugin (info (LV2, eq_uri)->name));
			lone.btn_add_clicked ();
			lone.insert_button ().clicked ();
		},
		[&] () {
			EXPECT_TRUE (lone.get_visible ()) << "nothing was handed over: the dialog stays";
			EXPECT_EQ (lone.to_add ().size (), 1u) << "with its list";
			lone.response (Gtk::RESPONSE_CLOSE);
		},
	});
	drain ();
	PluginReport::report = was;
	EXPECT_EQ (receiver.calls, 0);
	ASSERT_EQ (failed.size (), 1u);
	EXPECT_EQ (failed.front (), info (LV2, eq_uri)->name);
	ASSERT_EQ (reports.size (), 1u);
	EXPECT_EQ (reports.front (), "Plugin Error: The plugin \"" + info (LV2, eq_uri)->name + "\" could not be loaded\n\nSee the Log window for more details (maybe)");
	lone.hide ();
}

namespace {

/* what a client was handed, call by call, and whether it takes it */
struct Client : public PluginInterestedObject {
	std::vector<std::vector<std::string>> calls;
	bool refuse = false;
	bool use_plugins (SelectedPlugins const& v) override
	{
		std::vector<std::string> ids;
		for (auto const& p : v) {
			ids.push_back (p->unique_id ());
		}
		calls.push_back (ids);
		return refuse;
	}
};

std::string
read_config (std::string const& name)
{
	try {
		return Glib::file_get_contents (Glib::build_filename (VELMOR::user_config_directory (), name));
	} catch (Glib::FileError const&) {
		return std::string ();
	}
}

} // namespace

/* "Insert Plugin(s)" loads the list's plug-ins in order and hands over what
 * loaded, one message per failure. A client that cannot take them keeps the
 * dialog up with its list, and the next press loads them all again; taken,
 * the run ends. Closed with entries, the run hands nothing over and forgets
 * the client, and without a client "Insert Plugin(s)" keeps the dialog. */
TEST_F (PluginSelectorTest, InsertHandsOverWhatLoadedAndTheDialogStaysUntilItIsTaken)
{
	_selector->search_entry ().set_text ("failing");
	ASSERT_EQ (_selector->listed_names ().size (), 1u);
	std::string const failing = _selector->listed_names ().front ();
	_selector->search_entry ().set_text ("");
	std::string const eq = info (LV2, eq_uri)->name, geq = info (LV2, geq_uri)->name;
	auto add = [this] (std::string const& name) {
		ASSERT_TRUE (_selector->select_plugin (name)) << name;
		_selector->btn_add_clicked ();
	};
	std::vector<std::string> const loaded { eq_uri, geq_uri };

	Client client;
	client.refuse = true;
	_selector->set_interested_object (client);
	int const taken = run_selector (*_selector, {
		[&] () {
			EXPECT_FALSE (_selector->insert_button ().is_sensitive ()) << "nothing to insert yet";
			add (eq);
			add (failing);
			add (geq);
			EXPECT_TRUE (_selector->insert_button ().is_sensitive ());
			_selector->insert_button ().clicked ();
		},
		[&] () {
			ASSERT_EQ (client.calls.size (), 1u);
			EXPECT_EQ (client.calls[0], loaded) << "what loaded, in list order";
			ASSERT_EQ (_reports.size (), 1u);
			/* with the loader's own reason */
			std::string const told = "Plugin Error: " + PluginSelector::load_failure_text (failing);
			EXPECT_EQ (_reports[0].compare (0, told.size (), told), 0) << _reports[0];
			EXPECT_NE (_reports[0].find ("refused to make an instance"), std::string::npos) << _reports[0];
			EXPECT_TRUE (_selector->get_mapped ()) << "refused: the dialog stays";
			EXPECT_EQ (_selector->to_add ().size (), 3u) << "with its list";
			EXPECT_EQ (_selector->interested_object (), &client);
			client.refuse = false;
			_selector->insert_button ().clicked ();
		},
	});
	EXPECT_EQ (taken, Gtk::RESPONSE_APPLY);
	ASSERT_EQ (client.calls.size (), 2u);
	EXPECT_EQ (client.calls[1], loaded) << "all three tried again";
	EXPECT_EQ (_reports.size (), 2u);
	EXPECT_FALSE (_selector->get_visible ());
	EXPECT_TRUE (_selector->to_add ().empty ());
	EXPECT_EQ (_selector->interested_object (), nullptr);

	/* closed with an entry: nothing handed over, the client forgotten */
	_selector->set_interested_object (client);
	int const closed = run_selector (*_selector, { [&] () {
		add (eq);
		_selector->response (Gtk::RESPONSE_CLOSE);
	} });
	EXPECT_EQ (closed, Gtk::RESPONSE_CLOSE);
	EXPECT_EQ (client.calls.size (), 2u);
	EXPECT_TRUE (_selector->to_add ().empty ());
	EXPECT_FALSE (_selector->insert_button ().is_sensitive ());
	EXPECT_EQ (_selector->interested_object (), nullptr);

	/* no client: "Insert Plugin(s)" keeps the dialog up */
	run_selector (*_selector, {
		[&] () {
			add (eq);
			_selector->insert_button ().clicked ();
		},
		[&] () {
			EXPECT_TRUE (_selector->get_mapped ());
			EXPECT_EQ (_selector->to_add ().size (), 1u);
			_selector->response (Gtk::RESPONSE_CLOSE);
		},
	});
	EXPECT_EQ (client.calls.size (), 2u);
}

/* A favourite marked and tags typed while the dialog runs reach the engine
 * at once and its files when the run ends, also when it ends with Close. */
TEST_F (PluginSelectorTest, FavouritesAndTagsAreSavedWhenTheRunEnds)
{
	PluginManager& pm = PluginManager::instance ();
	PluginInfoPtr eq = info (LV2, eq_uri);
	ASSERT_TRUE (eq);
	pm.set_status (LV2, eq_uri, PluginManager::Normal);
	pm.save_statuses ();
	pm.save_tags ();
	std::string const statuses_before = read_config ("plugin_statuses");
	std::string const tags_before = read_config ("plugin_tags");
	std::string const own_tags = pm.get_tags_as_string (eq);
	ASSERT_EQ (statuses_before.find (eq_uri), std::string::npos);
	run_selector (*_selector, {
		[&] () {
			EXPECT_FALSE (_selector->statuses_changed_since_shown ());
			ASSERT_TRUE (_selector->select_plugin (eq->name));
			Gtk::TreeModel::Path path;
			for (Gtk::TreeModel::Path const& p : _selector->plugin_view ().get_selection ()->get_selected_rows ()) {
				path = p;
			}
			std::vector<Gtk::CellRenderer*> const cells = _selector->plugin_view ().get_column (0)->get_cell_renderers ();
			ASSERT_EQ (cells.size (), 1u);
			Zedor2ezu::CellRendererPixbufMulti* star = dynamic_cast<Zedor2ezu::CellRendererPixbufMulti*> (cells.front ());
			ASSERT_TRUE (star);
			star->signal_changed () (path.to_string ());
			_selector->tag_entry ().set_text ("airy");
		},
		[&] () {
			EXPECT_EQ (pm.get_status (eq), PluginManager::Favorite) << "the engine has it at once";
			EXPECT_EQ (pm.get_tags_as_string (eq), "airy");
			EXPECT_TRUE (_selector->statuses_changed_since_shown ());
			EXPECT_TRUE (_selector->tags_changed_since_shown ());
			EXPECT_EQ (read_config ("plugin_statuses"), statuses_before) << "not saved while the dialog runs";
			EXPECT_EQ (read_config ("plugin_tags"), tags_before);
			_selector->response (Gtk::RESPONSE_CLOSE);
		},
	});
	std::string const statuses = read_config ("plugin_statuses");
	EXPECT_NE (statuses.find (eq_uri), std::string::npos) << statuses;
	EXPECT_NE (read_config ("plugin_tags").find ("airy"), std::string::npos);

	/* shown again: nothing changed since */
	_selector->show ();
	drain ();
	EXPECT_FALSE (_selector->statuses_changed_since_shown ());
	EXPECT_FALSE (_selector->tags_changed_since_shown ());
	pm.set_status (LV2, eq_uri, PluginManager::Normal);
	pm.reset_tags (eq);
	pm.save_statuses ();
	pm.save_tags ();
	EXPECT_EQ (pm.get_tags_as_string (eq), own_tags);
}

/* The instrument selector lists instruments only ("-none-" first when asked for,
 * and chosen while no preferred synthesizer is there); effects never. */
TEST_F (PluginSelectorTest, InstrumentSelectorListsInstrumentsOnly)
{
	PluginManager& pm = PluginManager::instance ();
	std::vector<std::string> instruments;
	for (PluginInfoList const& l : { pm.ladspa_plugin_info (), pm.lv2_plugin_info () }) {
		for (PluginInfoPtr const& p : l) {
			if (p->is_instrument ()) {
				instruments.push_back (p->name);
			}
		}
	}
	InstrumentSelector with_none (InstrumentSelector::ListWithNone);
	std::vector<std::string> const texts = with_none.texts ();
	ASSERT_FALSE (texts.empty ());
	EXPECT_EQ (texts.front (), "-none-");
	EXPECT_EQ (texts.size (), instruments.size () + 1);
	EXPECT_FALSE (listed (texts, "QAV EQ (Mono)"));
	EXPECT_EQ (with_none.get_active_row_number (), 0);
	EXPECT_FALSE (with_none.selected_instrument ());
	EXPECT_EQ (with_none.selected_instrument_name (), "");

	InstrumentSelector new_track (InstrumentSelector::ListForNewTrack);
	EXPECT_EQ (new_track.texts ().size (), instruments.size ());
	EXPECT_FALSE (listed (new_track.texts (), "-none-"));
}

namespace {

/* a data-only LV2 instrument bundle (its binary, an empty file, is never
 * loaded: listing reads the description only) */
void
write_instrument_bundle (std::string const& dir, std::string const& uri, std::string const& name)
{
	std::string const b = dir + "/" + Glib::path_get_basename (name) + std::to_string (std::hash<std::string> () (uri)) + ".lv2";
	g_mkdir_with_parents (b.c_str (), 0755);
	Glib::file_set_contents (b + "/manifest.ttl", "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
	                                              "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
	                                              "<" + uri + "> a lv2:Plugin ; lv2:binary <synth.so> ; rdfs:seeAlso <synth.ttl> .\n");
	Glib::file_set_contents (b + "/synth.so", "");
	Glib::file_set_contents (b + "/synth.ttl", "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
	                                           "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
	                                           "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
	                                           "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
	                                           "<" + uri + "> a lv2:Plugin , lv2:InstrumentPlugin ; doap:name \"" + name + "\" ;\n"
	                                           "  lv2:port [ a lv2:InputPort , atom:AtomPort ; lv2:index 0 ; lv2:symbol \"midi_in\" ; lv2:name \"MIDI In\" ;\n"
	                                           "    atom:bufferType atom:Sequence ; atom:supports midi:MidiEvent ] ,\n"
	                                           "  [ a lv2:AudioPort , lv2:OutputPort ; lv2:index 1 ; lv2:symbol \"out_l\" ; lv2:name \"Out L\" ] ,\n"
	                                           "  [ a lv2:AudioPort , lv2:OutputPort ; lv2:index 2 ; lv2:symbol \"out_r\" ; lv2:name \"Out R\" ] .\n");
}

} // namespace

/* Which instrument a fresh selector chooses: the General MIDI synthesizer
 * when there is one, else our own synthesizer, else the first row; Lua
 * DSP instruments are listed with the others, by name whatever the case. */
TEST_F (PluginSelectorTest, InstrumentSelectorChoosesThePreferredSynthAndListsLuaInstruments)
{
	PluginManager& pm = PluginManager::instance ();
	test_support::TempDir const tmp ("praxel-synths");
	std::string const lv2_path = getenv ("LV2_PATH") ? getenv ("LV2_PATH") : "";
	setenv ("LV2_PATH", (lv2_path + ":" + tmp.path).c_str (), 1);
	std::ofstream (LuaScripting::user_script_dir () + "/b_organ.lua")
	    << "velmor { [\"type\"] = \"DSP\", name = \"0 Lua Organ\" }\n"
	       "function dsp_ioconfig () return { { audio_in = 0, audio_out = 2, midi_in = 1 } } end\n"
	       "function dsp_run (ins, outs, n) end\n";
	std::ofstream (LuaScripting::user_script_dir () + "/lua_gain.lua")
	    << "velmor { [\"type\"] = \"DSP\", name = \"Lua Gain\" }\n"
	       "function dsp_ioconfig () return { { audio_in = 1, audio_out = 1 } } end\n"
	       "function dsp_run (ins, outs, n) end\n";
	LuaScripting::instance ().refresh ();
	write_instrument_bundle (tmp.path, "urn:praxel:test:c-synth", "C-Synth");
	write_instrument_bundle (tmp.path, "urn:praxel:test:b-synth", "b-synth");

	struct Step {
		char const* what;
		char const* add_uri;
		char const* add_name;
		InstrumentSelector::InstrumentListDisposition d;
		char const* chosen;
	} const steps[] = {
		{ "no preferred synth: the first row", nullptr, nullptr, InstrumentSelector::ListWithNone, "-none-" },
		{ "no preferred synth, no \"-none-\": the first instrument", nullptr, nullptr, InstrumentSelector::ListForNewTrack, "0 Lua Organ" },
		{ "our own synth", InstrumentSelector::engine_synth_uri (), "Praxel Synth", InstrumentSelector::ListWithNone, "Praxel Synth" },
		{ "and the General MIDI synth, preferred", InstrumentSelector::general_midi_synth_uri (), "General MIDI Synth", InstrumentSelector::ListWithNone, "General MIDI Synth" },
	};
	for (Step const& s : steps) {
		SCOPED_TRACE (s.what);
		if (s.add_uri) {
			write_instrument_bundle (tmp.path, s.add_uri, s.add_name);
		}
		pm.refresh (false);
		InstrumentSelector sel (s.d);
		std::vector<std::string> const texts = sel.texts ();
		EXPECT_TRUE (listed (texts, "0 Lua Organ")) << "the Lua DSP instrument";
		EXPECT_FALSE (listed (texts, "Lua Gain")) << "a Lua effect";
		auto at = [&] (std::string const& n) { return std::find (texts.begin (), texts.end (), n) - texts.begin (); };
		EXPECT_LT (at ("b-synth"), at ("C-Synth")) << "case is ignored";
		EXPECT_LT (at ("C-Synth"), (long) texts.size ());
		ASSERT_GE (sel.get_active_row_number (), 0);
		EXPECT_EQ (texts[sel.get_active_row_number ()], s.chosen) << ::testing::PrintToString (texts);
		if (std::string (s.chosen) == "0 Lua Organ") {
			/* (no instrument of the test set sorts before it) */
			ASSERT_TRUE (sel.selected_instrument ());
			EXPECT_EQ (sel.selected_instrument ()->type, Lua);
		}
	}

	g_unlink ((LuaScripting::user_script_dir () + "/b_organ.lua").c_str ());
	g_unlink ((LuaScripting::user_script_dir () + "/lua_gain.lua").c_str ());
	LuaScripting::instance ().refresh ();
	setenv ("LV2_PATH", lv2_path.c_str (), 1);
	pm.refresh (false);
}

/* A name that two formats carry tells each row's format ("Twin Synth
 * (Lua)" before "Twin Synth (LV2)": the formats' order), a name of one
 * format does not; the chosen instrument's name stays the plain name. */
TEST_F (PluginSelectorTest, InstrumentSelectorTellsTheFormatOfANameTwoFormatsCarry)
{
	PluginManager& pm = PluginManager::instance ();
	test_support::TempDir const tmp ("praxel-twins");
	std::string const lv2_path = getenv ("LV2_PATH") ? getenv ("LV2_PATH") : "";
	setenv ("LV2_PATH", (lv2_path + ":" + tmp.path).c_str (), 1);
	std::string const script = LuaScripting::user_script_dir () + "/twin_synth.lua";
	std::ofstream (script) << "velmor { [\"type\"] = \"DSP\", name = \"Twin Synth\" }\n"
	                          "function dsp_ioconfig () return { { audio_in = 0, audio_out = 2, midi_in = 1 } } end\n"
	                          "function dsp_run (ins, outs, n) end\n";
	LuaScripting::instance ().refresh ();
	write_instrument_bundle (tmp.path, "urn:praxel:test:twin-synth", "Twin Synth");
	write_instrument_bundle (tmp.path, "urn:praxel:test:solo-synth", "Solo Synth");
	pm.refresh (false);

	InstrumentSelector sel (InstrumentSelector::ListForNewTrack);
	std::vector<std::string> const texts = sel.texts ();
	auto at = [&] (std::string const& n) { return std::find (texts.begin (), texts.end (), n) - texts.begin (); };
	EXPECT_TRUE (listed (texts, "Solo Synth")) << ::testing::PrintToString (texts);
	EXPECT_FALSE (listed (texts, "Twin Synth"));
	ASSERT_TRUE (listed (texts, "Twin Synth (Lua)")) << ::testing::PrintToString (texts);
	ASSERT_TRUE (listed (texts, "Twin Synth (LV2)"));
	EXPECT_EQ (at ("Twin Synth (Lua)") + 1, at ("Twin Synth (LV2)"));
	sel.set_active ((int) at ("Twin Synth (LV2)"));
	EXPECT_EQ (sel.selected_instrument_name (), "Twin Synth");
	ASSERT_TRUE (sel.selected_instrument ());
	EXPECT_EQ (sel.selected_instrument ()->type, LV2);

	g_unlink (script.c_str ());
	LuaScripting::instance ().refresh ();
	setenv ("LV2_PATH", lv2_path.c_str (), 1);
	pm.refresh (false);
}

/* A new plug-in list (the end of a scan) that keeps the selector's choice is
 * no change of the choice: the dialog holding it is not told (an audio track's
 * name stays); a list that takes the chosen instrument away tells it once. */
TEST_F (PluginSelectorTest, InstrumentSelectorTellsOfAChangeOfChoiceOnly)
{
	PluginManager& pm = PluginManager::instance ();
	InstrumentSelector selector (InstrumentSelector::ListWithNone);
	ASSERT_GT (selector.texts ().size (), 1u) << "no instrument to choose";
	int changes = 0;
	selector.signal_changed ().connect ([&] () { ++changes; });
	selector.refill ();
	EXPECT_EQ (changes, 0) << "the same \"-none-\" told as a change";
	EXPECT_EQ (selector.get_active_row_number (), 0);

	selector.set_active (1);
	ASSERT_EQ (changes, 1);
	PluginInfoPtr const chosen = selector.selected_instrument ();
	ASSERT_TRUE (chosen);
	selector.refill ();
	EXPECT_EQ (changes, 1) << "the same instrument told as a change";
	EXPECT_EQ (selector.selected_instrument (), chosen);

	pm.set_status (chosen->type, chosen->unique_id, PluginManager::Hidden);
	selector.refill ();
	EXPECT_EQ (changes, 2);
	EXPECT_FALSE (selector.selected_instrument ());
	pm.set_status (chosen->type, chosen->unique_id, PluginManager::Normal);
}

/* When the program ends every instrument selector lets go of the plug-in
 * descriptions its rows hold (the plug-in manager and the engine go after
 * it): its list is empty and it chooses nothing. */
TEST_F (PluginSelectorTest, InstrumentSelectorsLetGoOfThePluginsWhenTheProgramEnds)
{
	InstrumentSelector a (InstrumentSelector::ListWithNone);
	InstrumentSelector b (InstrumentSelector::ListForNewTrack);
	ASSERT_GT (a.texts ().size (), 1u) << "no instrument to list";
	a.set_active (1);
	PluginInfoPtr chosen = a.selected_instrument ();
	ASSERT_TRUE (chosen);
	const long held = chosen.use_count ();

	InstrumentSelector::DropPluginInfoPtr ();
	EXPECT_TRUE (a.texts ().empty ());
	EXPECT_TRUE (b.texts ().empty ());
	EXPECT_FALSE (a.selected_instrument ());
	EXPECT_FALSE (b.selected_instrument ());
	EXPECT_EQ ("", a.selected_instrument_name ());
	EXPECT_EQ (held - 2, chosen.use_count ()) << "a row of each selector still holds it";
}

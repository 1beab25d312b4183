/*
 * Turns the plug-in manager's lists into a tree of plug-in rows with their user presets below, and
 * turns clicks, activations and drops on that tree into processors, tracks or favourites. The mode
 * and the search text decide what refill() puts in the model, and every change of either ends in a
 * refill that rebuilds all rows. Rows are therefore short-lived: what must survive, the
 * favourites' order and the opened rows, is kept by unique id in _saved_order and _open_rows. A
 * drag inside the favourites works the other way, from the rows back to that order and its file.
 * Code that empties the model must set _suppress_order_save first, because deleted rows are what
 * triggers the saving.
 */
#include "mixer/window/mixer_plugin_list.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "zelt/compose.h"
#include "zelt/string_convert.h"
#include "zelt/strutils.h"
#include "zelt/xml.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/mixer/route.h"
#include "velmor/plugins/plugin_info.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/plugins/plugin_types.h"
#include "velmor/plugins/preset_record.h"
#include "velmor/process/processor.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"

#include "widgets/velmor_button.h"

#include "event_loop/gui_loop.h"
#include "app_hooks/gui_shell.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "editing/context/route_processor_selection.h"
#include "mixer/window/mixer_strip.h"

using namespace VELMOR;
using VelmorWidgets::VelmorButton;
using ZELT::invalidator;
using ZELT::string_compose;

MixerPluginList::MixerPluginList (Mixer_UI& m)
	: _mixer (m)
{
	/* the plug-in list: favourites and the others */
	_model = PluginTreeStore::create (_columns);
	_list.set_model (_model);
	_list.append_column (_("Favorite Plugins"), _columns.name);
	_list.set_name ("EditGroupList");
	_list.set_headers_visible (false);
	_list.set_rules_hint (true);
	_list.property_can_focus () = false;
	// Column 0 is the name, the first column added in Columns, so a name too long for the sidebar
	// can be read in the tooltip.
	_list.set_tooltip_column (0);
	_list.set_reorderable (true);
	// selected_plugin() and the drag handler use get_selected(), which GTK does not support in
	// multiple selection mode.
	_list.get_selection ()->set_mode (Gtk::SELECTION_SINGLE);
	/* a user's reordering of the favourites is their order */
	_model->signal_row_deleted ().connect ([this] (Gtk::TreeModel::Path const&) {
		// GTK moves a dragged row by inserting a copy and then deleting the old row, so the new
		// order is complete only at the deletion. The flag keeps refill() and clear(), which
		// delete rows as well, from being taken for a reordering.
		if (!_suppress_order_save && showing_favorite_order ()) {
			save_order_file ();
		}
	});
	/* rows are reordered only where the list holds the favourites' order */
	_list.signal_drag_motion ().connect ([this] (Glib::RefPtr<Gdk::DragContext> const& ctx, int, int, guint time) {
		if (ctx && _list.drag_dest_find_target (ctx) == "GTK_TREE_MODEL_ROW" && !showing_favorite_order ()) {
			// An action of 0 tells the drag source that nothing can be dropped here, and returning
			// true keeps the tree view's own motion handler from offering a drop after all.
			ctx->drag_status (Gdk::DragAction (0), time);
			return true;
		}
		return false;
	}, false);
	std::vector<Gtk::TargetEntry> ptargets;
	ptargets.push_back (Gtk::TargetEntry ("x-velmor/plugin.favorite", Gtk::TARGET_SAME_APP));
	_list.enable_model_drag_source (ptargets, Gdk::BUTTON1_MASK, Gdk::ACTION_COPY | Gdk::ACTION_MOVE);
	_list.signal_drag_data_get ().connect ([this] (Glib::RefPtr<Gdk::DragContext> const&, Gtk::SelectionData& data, guint, guint) {
		std::shared_ptr<PluginInfo> pi = selected_plugin ();
		if (pi && data.get_target () == "x-velmor/plugin.favorite") {
			/* what the processor lists take: "type\nunique id\npreset", the
			 * preset's identifier empty for the plug-in as it comes */
			std::string preset;
			if (Gtk::TreeModel::iterator i = _list.get_selection ()->get_selected ()) {
				Plugin::PresetRecord const r = (*i)[_columns.preset];
				if (r.valid) {
					preset = r.uri;
				}
			}
			// dragged_plugins() reads this same layout back. A plug-in of type number 3 with the
			// id "abc" and no preset gives "3\nabc\n".
			data.set (data.get_target (), string_compose ("%1\n%2\n%3", (int) pi->type, pi->unique_id, preset));
		}
	});
	/* a plug-in dragged out of a strip's processors becomes a favourite */
	if (Glib::RefPtr<Gtk::TargetList> tl = _list.drag_dest_get_target_list ()) {
		// Added to the target list the tree view already has rather than set as a new one, so that
		// its row target stays accepted.
		tl->add ("x-velmor/plugin.preset", Gtk::TARGET_SAME_APP, 0);
	}
	_list.signal_drag_data_received ().connect ([this] (Glib::RefPtr<Gdk::DragContext> const& ctx, int, int, Gtk::SelectionData const& data, guint, guint time) {
		if (data.get_target () != "x-velmor/plugin.preset") {
			/* the list's own rows: reordering */
			return;
		}
		bool const ok = data.get_length () > 0 && favorite_dropped (data.get_data_as_string ());
		// The drop is finished here, for a failed one too, because stopping the emission below
		// keeps the tree view from finishing it.
		ctx->drop_finish (ok, time);
		/* not a row of the list: its own handling must not see it */
		g_signal_stop_emission_by_name (_list.gobj (), "drag-data-received");
	}, false);
	_list.signal_row_activated ().connect ([this] (Gtk::TreeModel::Path const& p, Gtk::TreeViewColumn*) {
		Gtk::TreeModel::iterator i = _model->get_iter (p);
		if (i) {
			// A preset's row carries its plug-in as well, so activating it adds the plug-in with
			// that preset; a plug-in's own row passes a record that is not valid, and no preset is
			// loaded.
			add_processor ((*i)[_columns.plugin], Mixer_UI::InsertPreFader, (*i)[_columns.preset]);
		}
	});
	// Connected before the tree view's own handler, which still gets the press since
	// button_press() returns false on every path.
	_list.signal_button_press_event ().connect (sigc::mem_fun (*this, &MixerPluginList::button_press), false);
	_scroller.add (_list);
	_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	_search_entry.signal_changed ().connect ([this] () {
		// set_mode() empties the entry itself and refills afterwards; without this test the rows
		// would be built twice.
		if (!_search_clearing) {
			refill ();
		}
	});
	VelmorButton* clear = Gtk::manage (new VelmorButton (_("Clear")));
	clear->signal_clicked.connect ([this] () { _search_entry.set_text (std::string ()); });
	/* the list, its search below it; the mode is chosen by the sidebar's pagers */
	_search_row.set_spacing (2);
	_search_row.pack_start (_search_entry, true, true);
	_search_row.pack_start (*clear, false, false);
	_page.set_spacing (3);
	_page.pack_start (_scroller, true, true);
	_page.pack_start (_search_row, false, false);
	// Before any refill, which sorts the favourites by _saved_order and reopens rows from
	// _open_rows.
	load_order_file ();
	PluginManager::instance ().PluginStatusChanged.connect (_connections, invalidator (*this), [this] (PluginType, std::string, PluginManager::PluginStatusType) { refill (); }, gui_loop ());
	PluginManager::instance ().PluginListChanged.connect (_connections, invalidator (*this), [this] () { refill (); }, gui_loop ());
	Plugin::PresetsChanged.connect (_presets_changed, invalidator (*this), [this] (std::string, Plugin*, bool) { refill (); }, gui_loop ());
	/* what the user opened stays open when the list is filled again */
	_list.signal_row_expanded ().connect ([this] (Gtk::TreeModel::iterator const& i, Gtk::TreeModel::Path const&) {
		if (std::shared_ptr<PluginInfo> pi = (*i)[_columns.plugin]) {
			_open_rows[pi->unique_id] = true;
		}
	});
	_list.signal_row_collapsed ().connect ([this] (Gtk::TreeModel::iterator const& i, Gtk::TreeModel::Path const&) {
		if (std::shared_ptr<PluginInfo> pi = (*i)[_columns.plugin]) {
			_open_rows[pi->unique_id] = false;
		}
	});
	PluginManager::instance ().PluginStatsChanged.connect (_connections, invalidator (*this), [this] () {
		// Usage statistics decide the rows in these two modes only; the others need no rebuild
		// when a plug-in is used.
		if (_mode == Mixer_UI::RecentPlugins || _mode == Mixer_UI::TopTenPlugins) {
			refill ();
		}
	}, gui_loop ());
}

namespace {

/* the plug-in a drag carries, "type\nunique id\npreset" (the preset may be
 * empty or left out); none when it is unknown */
std::vector<std::pair<PluginInfoPtr, std::string>>
dragged_plugins (std::string const& text)
{
	std::vector<std::pair<PluginInfoPtr, std::string>> v;
	std::istringstream is (text);
	std::string type, id, preset;
	// The type and a non-empty id are required. The result holds one plug-in at most, and callers
	// take an empty one as a refused drop.
	if (!std::getline (is, type) || !std::getline (is, id) || id.empty ()) {
		return v;
	}
	std::getline (is, preset);
	char* end = nullptr;
	long const t = strtol (type.c_str (), &end, 10);
	// strtol leaves `end` at the first character it could not use, so "3x" is refused. An empty
	// string leaves `end` at its terminator and would pass as type 0, hence the separate test.
	if (type.empty () || !end || *end) {
		return v;
	}
	if (PluginInfoPtr p = PluginManager::instance ().find_plugin ((PluginType) t, id)) {
		v.push_back (std::make_pair (p, preset));
	}
	return v;
}

} // namespace

bool
MixerPluginList::favorite_dropped (std::string const& text)
{
	std::vector<std::pair<PluginInfoPtr, std::string>> const v = dragged_plugins (text);
	if (v.empty ()) {
		return false;
	}
	PluginManager& pm = PluginManager::instance ();
	for (auto const& p : v) {
		pm.set_status (p.first->type, p.first->unique_id, PluginManager::Favorite);
	}
	// Written once, after all statuses are set.
	pm.save_statuses ();
	/* the favourites show, whatever the list showed */
	if (_mode != Mixer_UI::FavoritePlugins) {
		_search_entry.set_text ("");
		set_mode (Mixer_UI::FavoritePlugins);
	} else {
		refill ();
	}
	return true;
}

int
MixerPluginList::instruments_dropped (std::string const& text)
{
	// The hook is tested as well as the session, since it is called below and may not be set.
	if (!_mixer.session () || !GUIShell::add_instrument_track) {
		return 0;
	}
	int made = 0;
	for (auto const& p : dragged_plugins (text)) {
		if (!p.first->is_instrument ()) {
			continue;
		}
		/* a preset row dragged: the instrument starts with that preset */
		std::unique_ptr<PresetRecord> preset;
		if (!p.second.empty ()) {
			// Presets are matched by URI, the identifier the drag carries. When none matches, the
			// pointer stays null and the track is asked for without a preset.
			for (Plugin::PresetRecord const& r : Plugin::user_presets (p.first->type, p.first->unique_id)) {
				if (r.uri == p.second) {
					preset.reset (new PresetRecord (r));
					break;
				}
			}
		}
		if (!GUIShell::add_instrument_track (p.first, preset.get ())) {
			break;
		}
		++made;
	}
	return made;
}

void
MixerPluginList::set_mode (Mixer_UI::PluginListMode m)
{
	// Set before anything else, since refill() and showing_favorite_order() read it.
	_mode = m;
	bool const searchable = m == Mixer_UI::FavoritePlugins || m == Mixer_UI::SearchAllPlugins;
	_search_row.set_visible (searchable);
	if (searchable) {
		/* each of these starts from an empty search; one refill below */
		_search_clearing = true;
		// The entry emits its changed signal from within set_text(), so the flag needs to be set
		// only around this call.
		_search_entry.set_text (std::string ());
		_search_clearing = false;
	}
	refill ();
	if (_mixer.sidebar_pages ().get_current_page () == 0) {
		_mixer.update_sidebar_pagers (0);
	}
}

void
MixerPluginList::refill ()
{
	PluginManager& pm (PluginManager::instance ());
	std::string search = _search_entry.get_text ();
	// The bytes go through unsigned char because toupper() is undefined for negative values. The
	// names and tags below are treated the same way, which makes the search ignore case.
	std::transform (search.begin (), search.end (), search.begin (), [] (unsigned char c) { return (char) toupper (c); });
	std::vector<std::string> words;
	{
		std::istringstream is (search);
		std::string w;
		while (is >> w) {
			words.push_back (w);
		}
	}
	auto matches = [&] (std::shared_ptr<PluginInfo> const& pi) {
		std::string name = pi->name, tags = pm.get_tags_as_string (pi);
		std::transform (name.begin (), name.end (), name.begin (), [] (unsigned char c) { return (char) toupper (c); });
		std::transform (tags.begin (), tags.end (), tags.begin (), [] (unsigned char c) { return (char) toupper (c); });
		// All words must be found in the name, or all in the tags; one in each is not enough.
		// "ster comp" finds "Stereo Compressor" whatever the order of the words, but not a plug-in
		// with "ster" only in its name and "comp" only in its tags.
		bool in_name = true, in_tags = true;
		for (std::string const& w : words) {
			in_name &= name.find (w) != std::string::npos;
			in_tags &= tags.find (w) != std::string::npos;
		}
		return in_name || in_tags;
	};
	std::vector<std::shared_ptr<PluginInfo>> shown;
	for (PluginInfoList const& l : { pm.ladspa_plugin_info (), pm.lv2_plugin_info (), pm.lua_plugin_info () }) {
		for (std::shared_ptr<PluginInfo> const& pi : l) {
			int64_t last = 0;
			uint64_t count = 0;
			switch (_mode) {
			case Mixer_UI::FavoritePlugins:
				if (pm.get_status (pi) == PluginManager::Favorite && (words.empty () || matches (pi))) {
					shown.push_back (pi);
				}
				break;
			case Mixer_UI::RecentPlugins:
				// A plug-in with statistics but a last use of 0 is left out here, though the most
				// used list below takes it.
				if (pm.stats (pi, last, count) && last != 0) {
					shown.push_back (pi);
				}
				break;
			case Mixer_UI::TopTenPlugins:
				if (pm.stats (pi, last, count)) {
					shown.push_back (pi);
				}
				break;
			case Mixer_UI::SearchAllPlugins:
				// The length is that of the whole text in bytes, spaces included: "eq" lists
				// nothing, "eq4" starts the search.
				if (search.size () >= 3 && matches (pi)) {
					shown.push_back (pi);
				}
				break;
			}
		}
	}
	auto stat = [&pm] (std::shared_ptr<PluginInfo> const& pi, bool recency) {
		int64_t last = 0;
		uint64_t count = 0;
		// The result is not checked: without statistics both values stay 0 and the plug-in sorts
		// last.
		pm.stats (pi, last, count);
		return recency ? (double) last : (double) count;
	};
	if (_mode == Mixer_UI::RecentPlugins || _mode == Mixer_UI::TopTenPlugins) {
		bool const recency = _mode == Mixer_UI::RecentPlugins;
		std::stable_sort (shown.begin (), shown.end (), [&] (auto const& a, auto const& b) { return stat (a, recency) > stat (b, recency); });
		// The recent list is held to ten whatever the setting: 25 gives 10, 4 gives 4, and a
		// negative setting gives 0. The chart follows its own setting without that limit.
		size_t const cap = recency ? std::min<size_t> (10, std::max (0, UIConfiguration::instance ().get_max_plugin_recent ()))
		                           : (size_t) std::max (0, UIConfiguration::instance ().get_max_plugin_chart ());
		if (shown.size () > cap) {
			shown.resize (cap);
		}
	}
	if (_mode == Mixer_UI::FavoritePlugins) {
		/* the user's order first, the others by name */
		auto pos = [this] (std::shared_ptr<PluginInfo> const& pi) {
			size_t n = 0;
			for (std::string const& id : _saved_order) {
				if (id == pi->unique_id) {
					return n;
				}
				++n;
			}
			return std::string::npos;
		};
		std::stable_sort (shown.begin (), shown.end (), [&] (auto const& a, auto const& b) {
			size_t const pa = pos (a), pb = pos (b);
			if (pa != pb) {
				return pa < pb;
			}
			return cmp_nocase (a->name, b->name) < 0;
		});
	} else if (_mode != Mixer_UI::RecentPlugins) {
		// The most used plug-ins come through here as well: they were picked by count above, but
		// their rows stand by name. Only the recent ones keep the order of their statistics.
		// Plug-ins of the same name are ordered by type.
		std::stable_sort (shown.begin (), shown.end (), [] (auto const& a, auto const& b) {
			int const c = cmp_nocase_utf8 (a->name, b->name);
			return c != 0 ? c < 0 : a->type < b->type;
		});
	}
	// clear() deletes rows, and each deletion would otherwise save the order of a half-emptied
	// favourites list.
	_suppress_order_save = true;
	_model->clear ();
	for (std::shared_ptr<PluginInfo> const& pi : shown) {
		Gtk::TreeModel::Row row = *_model->append ();
		row[_columns.name] = pi->name;
		row[_columns.plugin] = pi;
		row[_columns.preset] = Plugin::PresetRecord ();
		/* its user presets below it, while a session is bound */
		if (!_mixer.session ()) {
			continue;
		}
		for (Plugin::PresetRecord const& pr : Plugin::user_presets (pi->type, pi->unique_id)) {
			Gtk::TreeModel::Row child = *_model->append (row.children ());
			child[_columns.name] = pr.label;
			child[_columns.plugin] = pi;
			child[_columns.preset] = pr;
		}
		// Only after the presets are appended, because GTK does not expand a row that has no
		// children.
		auto const open = _open_rows.find (pi->unique_id);
		if (open != _open_rows.end () && open->second) {
			_list.expand_row (_model->get_path (row), true);
		}
	}
	_suppress_order_save = false;
}

void
MixerPluginList::clear ()
{
	// The earlier value is put back rather than false, so a call made while saving is already
	// suppressed does not switch it on again.
	bool const was = _suppress_order_save;
	_suppress_order_save = true;
	_model->clear ();
	_suppress_order_save = was;
}

bool
MixerPluginList::showing_favorite_order () const
{
	return _mode == Mixer_UI::FavoritePlugins && _search_entry.get_text ().empty ();
}

void
MixerPluginList::load_order_file ()
{
	XMLNode order ("PluginOrder");
	// On failure the order and the open rows already in memory stay as they are.
	if (!PluginManager::instance ().load_plugin_order_file (order)) {
		return;
	}
	/* the file's order is the order ("sort" only says it again) */
	_saved_order.clear ();
	for (XMLNode const* c : order.children ("PluginInfo")) {
		std::string id;
		if (!c->get_property ("unique-id", id)) {
			continue;
		}
		_saved_order.push_back (id);
		bool open;
		// An entry without this property leaves the row's state unknown, and refill() treats
		// unknown as closed.
		if (c->get_property ("expanded", open)) {
			_open_rows[id] = open;
		}
	}
}

void
MixerPluginList::save_order_file ()
{
	/* a filtered list or another selection of plug-ins says nothing of
	 * the favourites' order */
	if (!showing_favorite_order ()) {
		return;
	}
	/* the shown favourites in their new order (and whether they are
	 * open), then what was known before */
	std::list<std::string> order;
	// Only the top level is walked; the preset rows below have no place of their own in the order.
	for (Gtk::TreeModel::Row row : _model->children ()) {
		std::shared_ptr<PluginInfo> pi = row[_columns.plugin];
		if (pi) {
			order.push_back (pi->unique_id);
			_open_rows[pi->unique_id] = _list.row_expanded (_model->get_path (row));
		}
	}
	// Ids that have no row now keep their place behind the shown ones, so they are not forgotten.
	// With c, a shown and a, b, c known before, the new order is c, a, b.
	for (std::string const& id : _saved_order) {
		if (std::find (order.begin (), order.end (), id) == order.end ()) {
			order.push_back (id);
		}
	}
	_saved_order = order;
	XMLNode node ("PluginOrder");
	uint32_t sort = 0;
	for (std::string const& id : order) {
		XMLNode* c = node.add_child ("PluginInfo");
		// Numbered from 0 in list order. Loading goes by the order of the nodes, so the two must
		// agree.
		c->set_property ("sort", ZELT::uint32_to_string (sort++));
		c->set_property ("unique-id", id);
		auto const open = _open_rows.find (id);
		if (open != _open_rows.end ()) {
			c->set_property ("expanded", open->second);
		}
	}
	PluginManager::instance ().save_plugin_order_file (node);
}

std::shared_ptr<PluginInfo>
MixerPluginList::selected_plugin ()
{
	Gtk::TreeModel::iterator i = _list.get_selection ()->get_selected ();
	return i ? std::shared_ptr<PluginInfo> ((*i)[_columns.plugin]) : std::shared_ptr<PluginInfo> ();
}

void
MixerPluginList::delete_preset (std::shared_ptr<PluginInfo> pi, Plugin::PresetRecord const& pr)
{
	// Preset rows and plug-in rows share the same record type; the valid test turns away a
	// plug-in's own row, the user test a preset that is not the user's.
	if (!_mixer.session () || !pi || !pr.valid || !pr.user) {
		return;
	}
	// remove_preset() works on a plug-in instance, so one is loaded just for this and put on no
	// route. The preset is named by its label here, not by its URI.
	if (PluginPtr p = pi->load (*_mixer.session ())) {
		p->get_presets ();
		p->remove_preset (pr.label);
	}
}

void
MixerPluginList::add_processor (std::shared_ptr<PluginInfo> pi, Mixer_UI::ProcessorPosition where, Plugin::PresetRecord const& preset)
{
	if (!_mixer.session () || !pi) {
		return;
	}
	for (MixerStrip* ms : _mixer.targets ()) {
		std::shared_ptr<Route> r = ms->route ();
		// Loaded inside the loop so that each strip's insert is given the result of its own load.
		// If one fails, that strip is skipped and the others are still served.
		PluginPtr p = pi->load (*_mixer.session ());
		if (!p || !r) {
			continue;
		}

		std::shared_ptr<Processor> insert (new PluginInsert (*_mixer.session (), p));
		Route::ProcessorStreams err;
		switch (where) {
		case Mixer_UI::InsertTop:
			r->add_processor_by_index (insert, 0, &err, Config->get_new_plugins_active ());
			break;
		case Mixer_UI::InsertPreFader:
			r->add_processor (insert, PreFader, &err, Config->get_new_plugins_active ());
			break;
		case Mixer_UI::InsertPostFader: {
			/* right after the fader */
			int idx = 0, fader = -1;
			// Only processors shown to the user are counted. With an EQ, a hidden processor, the
			// fader and a send, the EQ is 0 and the fader 1, so the plug-in goes in at 2. If the
			// fader is not among the shown ones, -1 is passed, as for InsertEnd.
			for (std::shared_ptr<Processor> const& q : r->processors ()) {
				if (q->display_to_user ()) {
					if (q.get () == (Processor*) r->amp ().get ()) {
						fader = idx;
					}
					++idx;
				}
			}
			r->add_processor_by_index (insert, fader < 0 ? -1 : fader + 1, &err, Config->get_new_plugins_active ());
			break;
		}
		case Mixer_UI::InsertEnd:
			r->add_processor_by_index (insert, -1, &err, Config->get_new_plugins_active ());
			break;
		}
		/* the preset once the insert holds the plug-in, so that its controls
		 * take the preset's values too */
		std::shared_ptr<PluginInsert> pin = std::dynamic_pointer_cast<PluginInsert> (insert);
		// On a plug-in's own row the record is not valid, and the plug-in keeps the settings it
		// was loaded with.
		if (preset.valid && pin) {
			pin->load_preset (preset);
		}
	}
}

bool
MixerPluginList::button_press (GdkEventButton* ev)
{
	if (ev->button != 3) {
		return false;
	}
	Gtk::TreeModel::Path path;
	Gtk::TreeViewColumn* col;
	int cx, cy;
	// A click below the last row finds no path and opens no menu.
	if (!_list.get_path_at_pos ((int) ev->x, (int) ev->y, path, col, cx, cy)) {
		return false;
	}
	// Selected first because selected_plugin() reads the selection, and the tree view handles this
	// press only after this handler.
	_list.get_selection ()->select (path);
	std::shared_ptr<PluginInfo> pi = selected_plugin ();
	if (!pi) {
		return false;
	}
	Plugin::PresetRecord preset;
	if (Gtk::TreeModel::iterator i = _model->get_iter (path)) {
		preset = (*i)[_columns.preset];
	}
	// Kept in a member because popup() returns at once, while the menu must live until the user
	// has chosen. The next right click on a row replaces it.
	_menu.reset (new Gtk::Menu);
	_menu->set_name ("VelmorContextMenu");
	using namespace Gtk::Menu_Helpers;
	MenuList& items = _menu->items ();
	struct P {
		char const* label;
		Mixer_UI::ProcessorPosition where;
	} const positions[] = {
		{ _("Add at the top"), Mixer_UI::InsertTop },
		{ _("Add Pre-Fader"), Mixer_UI::InsertPreFader },
		{ _("Add Post-Fader"), Mixer_UI::InsertPostFader },
		{ _("Add at the end"), Mixer_UI::InsertEnd },
	};
	if (!_mixer.strip_selection ().empty ()) {
		for (P const& p : positions) {
			Mixer_UI::ProcessorPosition const w = p.where;
			// The plug-in, the position and the preset are captured by value: the rows may be
			// rebuilt while the menu is open, and `positions` is gone once this function returns.
			// The strips are looked up only when the item is chosen.
			items.push_back (MenuElem (p.label, [this, pi, w, preset] () { add_processor (pi, w, preset); }));
		}
	} else {
		/* nothing to add to: said so in place of the four places */
		items.push_back (MenuElem (_("No Track/Bus is selected.")));
	}
	items.push_back (SeparatorElem ());
	/* on a preset's row too: its plug-in stops being a favourite */
	items.push_back (MenuElem (_("Remove from favorites"), [pi] () {
		PluginManager::instance ().set_status (pi->type, pi->unique_id, PluginManager::Normal);
		PluginManager::instance ().save_statuses ();
	}));
	/* (an AudioUnit's presets are not ours to delete) */
	if (preset.valid && preset.user && pi->type != AudioUnit) {
		items.push_back (MenuElem (_("Delete Preset"), [this, pi, preset] () { delete_preset (pi, preset); }));
	}
	_menu->popup (ev->button, ev->time);
	return false;
}

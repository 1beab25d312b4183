/*
 * Shows the plug-in scan log as a sortable, searchable list and lets the user ignore, favour, hide
 * or rescan plug-ins. refill is the centre: it reads the manager's log, filters the entries,
 * writes the rows and has the table of counts rebuilt. Searches, scan actions and the manager's
 * list and statistics signals lead to it, while a change of one plug-in's status only updates its
 * row. Because refill clears the model, a handler that starts a scan must take what it needs from
 * a row first. Two guard flags stop nested toggles and filter changes.
 */
#include "plugins/selector/plugin_manager_ui.h"

#include <glibmm/miscutils.h>
#include <gtkmm/frame.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>

#include "zelt/compose.h"
#include "zelt/strutils.h"

#include "widgets/dialogs.h"
#include "widgets/misc_widgets.h"

#include "velmor/config/rc_configuration.h"

#include "event_loop/gui_loop.h"
#include "app_hooks/gui_shell.h"
#include "text/i18n.h"
#include "windows/velmor_message_dialog.h"
#include "event_loop/gui_loop.h"
#include "app_hooks/gui_shell.h"
#include "text/i18n.h"
#include "windows/velmor_message_dialog.h"
#include "plugins/selector/plugin_scan_dialog.h"
#include "text/natural_compare.h"

using namespace VELMOR;

namespace {

// result () holds a set of these flags, so several can be on at once and the order in which they
// are tested decides what is shown.
typedef PluginScanLogEntry E;

// An entry is clean when nothing but the Ignored flag is set: Ignored alone passes, Ignored with
// Error does not.
bool
is_clean (PluginScanLogEntry const& e)
{
	return (e.result () & ~(uint32_t) E::Ignored) == 0;
}

// The first test that hits wins: a stale entry says so whatever its flags, and one with both New
// and Error reads "New". The status s matters only for a recent, clean entry, where Concealed
// replaces "OK".
std::string
status_text (PluginScanLogEntry const& e, PluginManager::PluginStatusType s)
{
	if (!e.recent ()) {
		return _("Stale");
	}
	if (is_clean (e)) {
		return s == PluginManager::Concealed ? _("Concealed") : _("OK");
	}
	uint32_t const r = e.result ();
	if (r & (E::TimeOut | E::New)) {
		/* bit 0x010 */
		return _("New");
	}
	if (r & E::Updated) {
		return _("Updated");
	}
	if (r & E::Error) {
		return _("Error");
	}
	if (r & E::Incompatible) {
		return _("Incompatible");
	}
	return "?";
}

std::string
type_text (PluginType t)
{
	return plugin_type_name (t, true);
}

// Only ASCII letters change; the bytes of other UTF-8 characters stay as they are, so an accented
// letter matches only in the same case.
std::string
upper (std::string s)
{
	for (char& c : s) {
		if (c >= 'a' && c <= 'z') {
			c = c - 'a' + 'A';
		}
	}
	return s;
}

// Every space-separated word of the search must occur in the text, in any order and also inside a
// longer word. Both strings must be in upper case already. Empty words are skipped: "EQ  BAND"
// with two spaces gives "EQ" from 0, nothing at 3, and "BAND" from 4. An empty search matches any
// text.
bool
search_matches (std::string const& text, std::string const& search)
{
	std::string::size_type s = 0;
	while (s < search.size ()) {
		std::string::size_type e = search.find (' ', s);
		if (e == std::string::npos) {
			e = search.size ();
		}
		if (e > s && text.find (search.substr (s, e - s)) == std::string::npos) {
			return false;
		}
		s = e + 1;
	}
	return true;
}

} // namespace

// Adds one plug-in to the counts of its type. A stale entry goes into the total and n_stale only,
// whatever its flags; for a recent one New, Updated or TimeOut comes before an error, so an entry
// is in one of the three special counts at most.
void
PluginManagerUI::PluginCount::set (PluginScanLogEntry const& e)
{
	++n_total;
	if (!e.recent ()) {
		++n_stale;
		return;
	}
	uint32_t const r = e.result ();
	if (r & (E::New | E::Updated | E::TimeOut)) {
		++n_new;
	} else if (r != 0) {
		++n_error;
	}
}

PluginManagerUI::PluginManagerUI ()
	: VelmorWindow (_("Plugin Manager"))
	, _btn_reindex (_("Update Index Only"))
	, _btn_discover (_("Discover New/Updated"))
	, _btn_rescan_all (_("Re-scan All"))
	, _btn_rescan_err (_("Re-scan Faulty"))
	, _btn_rescan_sel (_("Re-scan Selected"))
	, _btn_clear (_("Clear Stale Scan Log"))
	, _btn_prefs (_("Show Plugin Prefs"))
	, _tbl_nfo (1, 1, false)
	, _tbl_search (1, 1, false)
	, _cb_search_name (_("Name"), VelmorWidgets::VelmorButton::led_default_elements)
	, _cb_search_type (_("Type"), VelmorWidgets::VelmorButton::led_default_elements)
	, _cb_search_tags (_("Tags"), VelmorWidgets::VelmorButton::led_default_elements)
	, _cb_search_creator (_("Maker"), VelmorWidgets::VelmorButton::led_default_elements)
	, _cb_search_base_name (_("File"), VelmorWidgets::VelmorButton::led_default_elements)
	, _cb_search_full_path (_("Path"), VelmorWidgets::VelmorButton::led_default_elements)
	, _top (1, 1, false)
{
	plugin_model = Gtk::ListStore::create (plugin_columns);
	plugin_display.set_model (plugin_model);

	struct Col { char const* header; char const* tip; float align; bool resizable; } const cols[] = {
		{ N_("Status"), N_("Plugin Scan Result"), 0.f, false },
		{ N_("Ign"), N_("Ignore this plugin (and others that are loaded in the same file)"), .5f, false },
		{ N_("Fav"), N_("Add this plugin to the favorite list"), .5f, false },
		{ N_("Hide"), N_("Hide this plugin in the plugin-selector"), .5f, false },
		{ N_("Type"), N_("Plugin standard"), .5f, false },
		{ N_("File/ID"), N_("The plugin file (VST) or unique ID (AU, LV2)"), 0.f, true },
		{ N_("Name"), N_("Name of the plugin"), .5f, true },
		{ N_("Creator"), N_("The plugin's vendor"), .5f, true },
		{ N_("Tags"), N_("Meta data: category and tags"), .5f, true },
	};
	plugin_display.append_column ("", plugin_columns.status);
	for (int i = 0; i < 3; ++i) {
		Gtk::CellRendererToggle* t = Gtk::manage (new Gtk::CellRendererToggle);
		t->property_activatable () = true;
		// Favorite and hidden are drawn as radio buttons since a plug-in has one status, which
		// cannot be both.
		t->set_radio (i != 0);
		int const n = plugin_display.append_column ("", *t) - 1;
		Gtk::TreeViewColumn* c = plugin_display.get_column (n);
		c->add_attribute (t->property_active (), i == 0 ? plugin_columns.is_ignored : (i == 1 ? plugin_columns.is_favorite : plugin_columns.is_hidden));
		c->add_attribute (t->property_activatable (), i == 0 ? plugin_columns.can_ignore : plugin_columns.can_fav_hide);
		if (i == 0) {
			t->signal_toggled ().connect (sigc::mem_fun (*this, &PluginManagerUI::blacklist_changed));
		} else if (i == 1) {
			t->signal_toggled ().connect (sigc::mem_fun (*this, &PluginManagerUI::favorite_changed));
		} else {
			t->signal_toggled ().connect (sigc::mem_fun (*this, &PluginManagerUI::hidden_changed));
		}
	}
	plugin_display.append_column ("", plugin_columns.type);
	plugin_display.append_column ("", plugin_columns.path);
	plugin_display.append_column ("", plugin_columns.name);
	plugin_display.append_column ("", plugin_columns.creator);
	plugin_display.append_column ("", plugin_columns.tags);
	for (int i = 0; i < 9; ++i) {
		Gtk::TreeViewColumn* c = plugin_display.get_column (i);
		/* the two short headers carry their context in the catalogue */
		std::string const header = i == 1 ? S_("Ignore|Ign") : (i == 2 ? S_("Favorite|Fav") : _(cols[i].header));
		Gtk::Label* l = Gtk::manage (new Gtk::Label (header));
		l->set_alignment (cols[i].align, 0.5);
		l->show ();
		c->set_widget (*l);
		c->set_alignment (cols[i].align);
		c->set_expand (false);
		c->set_resizable (cols[i].resizable);
		// The sort id is a column of the model, not of the view, so the model must have its first
		// nine columns in the order used here.
		c->set_sort_column (i);
		VelmorWidgets::set_tooltip (*l, _(cols[i].tip));
	}
	plugin_display.set_tooltip_column (5);
	plugin_display.set_headers_visible (true);
	plugin_display.set_headers_clickable (true);
	plugin_display.set_reorderable (false);
	plugin_display.set_rules_hint (true);
	plugin_display.set_enable_search (true);
	plugin_display.set_name ("PluginSelectorDisplay");
	plugin_display.get_selection ()->set_mode (Gtk::SELECTION_SINGLE);
	plugin_display.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &PluginManagerUI::selection_changed));
	/* names in natural order ("EQ 2" before "EQ 10") */
	plugin_model->set_sort_func (plugin_columns.name, sigc::mem_fun (*this, &PluginManagerUI::name_sorter));
	plugin_model->set_sort_column (plugin_columns.name.index (), Gtk::SORT_ASCENDING);

	_scroller.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
	_scroller.add (plugin_display);
	_log.set_editable (false);
	_log.set_wrap_mode (Gtk::WRAP_WORD);
	_log.set_size_request (400, -1);
	_log_scroller.set_shadow_type (Gtk::SHADOW_NONE);
	_log_scroller.set_border_width (0);
	_log_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	_log_scroller.add (_log);
	_pane.pack1 (_scroller, true, true);
	_pane.pack2 (_log_scroller, false, true);

	/* search */
	_search_clear.add (*Gtk::manage (new Gtk::Image (Gtk::Stock::CLEAR, Gtk::ICON_SIZE_MENU)));
	_search_clear.signal_clicked ().connect ([this] () { _search_entry.set_text (""); });
	_search_entry.signal_changed ().connect (sigc::mem_fun (*this, &PluginManagerUI::refill));
	_tbl_search.set_border_width (4);
	_tbl_search.attach (_search_entry, 0, 2, 0, 1, Gtk::EXPAND | Gtk::FILL, Gtk::FILL, 0, 0);
	_tbl_search.attach (_search_clear, 2, 3, 0, 1, Gtk::FILL, Gtk::FILL, 1, 0);
	struct Filter { VelmorWidgets::VelmorButton* b; char const* tip; bool on; int col, row; char const* style; } const filters[] = {
		{ &_cb_search_name, N_("Match plugin name"), true, 0, 1, "pluginlist filter button" },
		{ &_cb_search_type, N_("Match plugin type"), false, 1, 1, "pluginlist filter button" },
		{ &_cb_search_creator, N_("Match plugin vendor"), true, 0, 2, "pluginlist filter button" },
		{ &_cb_search_tags, N_("Match any tag"), false, 1, 2, "pluginlist filter button" },
		{ &_cb_search_base_name, N_("Match File/ID"), true, 0, 3, "pluginlist radio button" },
		{ &_cb_search_full_path, N_("Match complete file install path on disk"), false, 1, 3, "pluginlist radio button" },
	};
	for (auto const& f : filters) {
		f.b->set_led_left (true);
		f.b->set_active (f.on);
		f.b->set_name (f.style);
		VelmorWidgets::set_tooltip (*f.b, _(f.tip));
		/* each click turns its button over first, so the pair and the list
		 * follow the new state (a toggling button would tell its click
		 * before it turns over) */
		VelmorWidgets::VelmorButton* b = f.b;
		b->signal_clicked.connect ([this, b] () {
			b->set_active (!b->get_active ());
			maybe_refill (b);
		});
		_tbl_search.attach (*f.b, f.col, f.col + 1, f.row, f.row + 1, Gtk::FILL, Gtk::FILL, f.col ? 2 : 0, 2);
	}

	/* actions */
	Gtk::VBox* actions = Gtk::manage (new Gtk::VBox (false, 4));
	actions->set_border_width (4);
	struct Action { VelmorWidgets::VelmorButton* b; char const* tip; void (PluginManagerUI::*f) (); } const acts[] = {
		{ &_btn_discover, N_("Update Index and scan newly installed or updated plugins."), &PluginManagerUI::discover },
		{ &_btn_reindex, N_("Only update plugin index, do not discover new plugins."), &PluginManagerUI::reindex },
		{ &_btn_rescan_sel, N_("Scans the selected plugin."), &PluginManagerUI::rescan_selected },
		{ &_btn_rescan_err, N_("Scans plugins that have not yet been successfully scanned."), &PluginManagerUI::rescan_faulty },
		{ &_btn_rescan_all, N_("Scans all plugins, regardless if they have already been successfully scanned.\nDepending on the number of plugins installed this can take a long time."), &PluginManagerUI::rescan_all },
		{ &_btn_clear, N_("Forget about plugins that have been removed from the system."), &PluginManagerUI::clear_log },
	};
	for (auto const& a : acts) {
		VelmorWidgets::set_tooltip (*a.b, _(a.tip));
		a.b->signal_clicked.connect (sigc::mem_fun (*this, a.f));
		actions->pack_start (*a.b, true, true);
	}
	Gtk::VBox* prefs = Gtk::manage (new Gtk::VBox (false, 4));
	prefs->set_border_width (4);
	VelmorWidgets::VelmorButton* vst3 = Gtk::manage (new VelmorWidgets::VelmorButton (_("VST3 Path")));
	VelmorWidgets::set_tooltip (*vst3, _("Configure where to look for VST3 plugins in addition to the default VST3 locations."));
	vst3->signal_clicked.connect (sigc::bind (sigc::mem_fun (*this, &PluginManagerUI::vst_path_cb), VELMOR::VST3));
	prefs->pack_start (*vst3, true, true);
	VelmorWidgets::set_tooltip (_btn_prefs, _("Open preference window"));
	_btn_prefs.signal_clicked.connect (sigc::mem_fun (*this, &PluginManagerUI::show_plugin_prefs));
	prefs->pack_start (_btn_prefs, true, true);

	_tbl_nfo.set_border_width (4);
	_tbl_nfo.set_row_spacings (0);
	_tbl_nfo.set_col_spacings (3);

	auto framed = [] (char const* title, Gtk::Widget& w) {
		Gtk::Frame* f = Gtk::manage (new Gtk::Frame (_(title)));
		f->add (w);
		return f;
	};
	_top.attach (*framed (N_("Search"), _tbl_search), 0, 1, 0, 1, Gtk::SHRINK | Gtk::FILL, Gtk::SHRINK, 4, 0);
	_top.attach (*Gtk::manage (new Gtk::Label ("")), 0, 1, 1, 2, Gtk::SHRINK, Gtk::EXPAND | Gtk::FILL, 4, 0);
	_top.attach (*framed (N_("Plugin Count"), _tbl_nfo), 0, 1, 2, 3, Gtk::SHRINK | Gtk::FILL, Gtk::SHRINK, 4, 4);
	_top.attach (*framed (N_("Scan Actions"), *actions), 0, 1, 3, 4, Gtk::SHRINK | Gtk::FILL, Gtk::SHRINK, 4, 4);
	_top.attach (*framed (N_("Preferences"), *prefs), 0, 1, 4, 5, Gtk::SHRINK | Gtk::FILL, Gtk::SHRINK, 4, 4);
	_top.attach (_pane, 1, 2, 0, 5, Gtk::EXPAND | Gtk::FILL, Gtk::EXPAND | Gtk::FILL, 4, 0);
	add (_top);
	set_size_request (-1, 600);
	_top.show_all ();
	// The pane has no useful height before it is realized, so the divider is placed then: a height
	// of 600 puts it at 510.
	_pane.signal_realize ().connect ([this] () { _pane.set_position ((int) (0.85 * _pane.get_allocation ().get_height ())); });

	PluginManager& pm = PluginManager::instance ();
	// The manager's signals are handled in the GUI loop. A new list or new statistics rebuild the
	// rows; a status change is written in place, which keeps the selection and the scroll
	// position.
	pm.PluginListChanged.connect (_manager_connections, ZELT::invalidator (*this), std::bind (&PluginManagerUI::refill, this), gui_loop ());
	pm.PluginStatsChanged.connect (_manager_connections, ZELT::invalidator (*this), std::bind (&PluginManagerUI::refill, this), gui_loop ());
	pm.PluginStatusChanged.connect (_manager_connections, ZELT::invalidator (*this),
	                                std::bind (&PluginManagerUI::plugin_status_changed, this, std::placeholders::_1, std::placeholders::_2, std::placeholders::_3), gui_loop ());
	refill ();
}

PluginManagerUI::~PluginManagerUI ()
{
	_manager_connections.drop_connections ();
}

// Tells whether an entry passes the search, which must be in upper case as refill makes it. The
// words must all be found within one field: with the name "Bass Synth" and the creator "Foo", "FOO
// BASS" matches neither, though each word is in one of them. p is null for an entry without
// plug-in data, which can match by path or type only.
bool
PluginManagerUI::show_this_plugin (std::shared_ptr<PluginScanLogEntry> const& e, PluginInfoPtr const& p, std::string const& searchstr) const
{
	if (searchstr.empty ()) {
		return true;
	}
	// The path is tested whatever the other filters say; the File and Path buttons only choose
	// between the last component and the whole path.
	std::string const path = _cb_search_full_path.get_active () ? e->path () : Glib::path_get_basename (e->path ());
	if (search_matches (upper (path), searchstr)) {
		return true;
	}
	if (_cb_search_type.get_active () && search_matches (upper (type_text (e->type ())), searchstr)) {
		return true;
	}
	if (!p) {
		return false;
	}
	// "-" stands for a missing value, as in the rows refill writes, so a search for a dash does
	// not find it.
	if (_cb_search_name.get_active () && p->name != "-" && search_matches (upper (p->name), searchstr)) {
		return true;
	}
	if (_cb_search_creator.get_active () && p->creator != "-" && search_matches (upper (p->creator), searchstr)) {
		return true;
	}
	if (_cb_search_tags.get_active ()) {
		std::string const tags = PluginManager::instance ().get_tags_as_string (p);
		if (tags != "-" && search_matches (upper (tags), searchstr)) {
			return true;
		}
	}
	return false;
}

// Rebuilds the rows from the manager's log and keeps the selection and the sort order where it
// can. The view is detached and sorting is off while rows are added, so nothing is drawn or sorted
// for each row. They come back in the order model, sorting, selection, since the row to scroll to
// has its place only after sorting.
void
PluginManagerUI::refill ()
{
	std::shared_ptr<PluginScanLogEntry> selected;
	if (Gtk::TreeModel::iterator i = plugin_display.get_selection ()->get_selected ()) {
		selected = (*i)[plugin_columns.scan_entry];
	}
	plugin_display.unset_model ();
	int sort_col = 0;
	Gtk::SortType sort_order = Gtk::SORT_ASCENDING;
	bool const sorted = plugin_model->get_sort_column_id (sort_col, sort_order);
	plugin_model->set_sort_column (GTK_TREE_SORTABLE_UNSORTED_SORT_COLUMN_ID, Gtk::SORT_ASCENDING);
	plugin_model->clear ();

	PluginManager& pm = PluginManager::instance ();
	std::vector<std::shared_ptr<PluginScanLogEntry>> log;
	pm.scan_log (log);
	std::string const searchstr = upper (_search_entry.get_text ());
	_counts.clear ();
	bool has_stale = false, has_faulty = false;
	for (auto const& e : log) {
		if (!e->recent ()) {
			has_stale = true;
		} else if (!is_clean (*e) && e->type () != LV2) {
			// LV2 entries never count as faulty here, just as selection_changed offers no rescan
			// for them; an entry that is only ignored is clean and does not count either.
			has_faulty = true;
		}
		bool const ignored = e->result () & E::Ignored;
		/* a LADSPA library is scanned in a process of its own and an LV2
		 * bundle's data only is read, so a faulty one cannot harm the scan:
		 * the list shows whether one is ignored but neither puts one on the
		 * ignore list nor takes one off ("Re-scan All" forgets it) */
		bool const can_ignore = e->type () != LADSPA && e->type () != LV2 && is_clean (*e);
		if (!e->nfo ().empty ()) {
			// One scanned file can hold several plug-ins; each gets a row, and they share the
			// entry with its log, result flags and ignore mark.
			for (PluginInfoPtr const& p : e->nfo ()) {
				// Counted before the search is applied, so the table covers the whole log: a file
				// with three plug-ins adds three to its type even if none is listed.
				_counts[e->type ()].set (*e);
				if (!show_this_plugin (e, p, searchstr)) {
					continue;
				}
				PluginManager::PluginStatusType const st = pm.get_status (p);
				std::string tags = pm.get_tags_as_string (p);
				if (tags.size () > 32) {
					tags = ZELT::utf8_prefix (tags, 32) + "...";
				}
				Gtk::TreeModel::Row row = *plugin_model->append ();
				row[plugin_columns.is_favorite] = st == PluginManager::Favorite;
				row[plugin_columns.is_hidden] = st == PluginManager::Hidden;
				row[plugin_columns.path] = Glib::path_get_basename (e->path ());
				row[plugin_columns.type] = type_text (e->type ());
				row[plugin_columns.name] = p->name;
				row[plugin_columns.creator] = p->creator;
				row[plugin_columns.tags] = tags;
				row[plugin_columns.status] = status_text (*e, st);
				row[plugin_columns.is_ignored] = ignored;
				row[plugin_columns.scan_entry] = e;
				row[plugin_columns.plugin_info] = p;
				row[plugin_columns.can_ignore] = can_ignore;
				// A concealed plug-in's toggles are off: setting Favorite or Hidden would replace
				// its Concealed status.
				row[plugin_columns.can_fav_hide] = st != PluginManager::Concealed;
			}
		} else {
			// An entry without plug-in data still counts as one and gets a row, so that its log
			// can be read.
			_counts[e->type ()].set (*e);
			if (!show_this_plugin (e, PluginInfoPtr (), searchstr)) {
				continue;
			}
			Gtk::TreeModel::Row row = *plugin_model->append ();
			row[plugin_columns.path] = Glib::path_get_basename (e->path ());
			row[plugin_columns.type] = type_text (e->type ());
			row[plugin_columns.name] = "-";
			row[plugin_columns.creator] = "-";
			row[plugin_columns.tags] = "-";
			// There is no plug-in to ask the manager about, so Normal is passed as its status;
			// plugin_info stays null, and the favorite and hidden handlers do nothing for such a
			// row.
			row[plugin_columns.status] = status_text (*e, PluginManager::Normal);
			row[plugin_columns.is_ignored] = ignored;
			row[plugin_columns.scan_entry] = e;
			row[plugin_columns.is_favorite] = false;
			row[plugin_columns.is_hidden] = false;
			row[plugin_columns.can_ignore] = can_ignore;
			row[plugin_columns.can_fav_hide] = false;
		}
	}
	plugin_display.set_model (plugin_model);
	if (sorted) {
		plugin_model->set_sort_column (sort_col, sort_order);
	}
	if (selected) {
		for (auto const& row : plugin_model->children ()) {
			std::shared_ptr<PluginScanLogEntry> const e = row[plugin_columns.scan_entry];
			// Entries are compared by value, so one is found again even if the log hands out a new
			// object for it. For a file with several rows the first in sort order is chosen; if
			// the search left out all of them, nothing is selected.
			if (e && *e == *selected) {
				plugin_display.get_selection ()->select (row);
				plugin_display.scroll_to_row (plugin_model->get_path (row), 0.5);
				break;
			}
		}
	}
	// Detaching the model resets the view's search column, so it must be set after set_model for
	// typing in the list to find names.
	plugin_display.set_search_column (plugin_columns.name.index ());
	rebuild_counts (has_stale, has_faulty);
}

void
PluginManagerUI::rebuild_counts (bool has_stale, bool has_faulty)
{
	for (Gtk::Widget* w : _tbl_nfo.get_children ()) {
		_tbl_nfo.remove (*w);
		// The labels are made without Gtk::manage, so taking them out of the table does not free
		// them and they are deleted here.
		delete w;
	}
	/* the error, stale and new columns only when some type has such
	 * entries; the others keep their places when one is left out */
	bool any[3] = { false, false, false };
	for (auto const& c : _counts) {
		any[0] |= c.second.n_error > 0;
		any[1] |= c.second.n_stale > 0;
		any[2] |= c.second.n_new > 0;
	}
	_tbl_nfo.resize (_counts.size () + 1, 5);
	auto put = [this] (std::string const& text, int col, int row, bool left, Gtk::AttachOptions xopt) {
		Gtk::Label* l = new Gtk::Label (text);
		l->set_alignment (left ? 0.0 : 1.0, 0.5);
		_tbl_nfo.attach (*l, col, col + 1, row, row + 1, xopt, Gtk::SHRINK, 2, 2);
	};
	char const* heads[] = { N_("Type"), N_("Total"), N_("Err"), N_("Mis"), N_("New") };
	for (int c = 0; c < 5; ++c) {
		// Type and total are shown in any case; from column 2 on, any[c - 2] decides, so "Mis" in
		// column 3 depends on any[1], the stale count.
		if (c < 2 || any[c - 2]) {
			put (_(heads[c]), c, 0, c == 0, Gtk::SHRINK | Gtk::FILL);
		}
	}
	int r = 1;
	for (auto const& c : _counts) {
		int32_t const v[] = { c.second.n_total, c.second.n_error, c.second.n_stale, c.second.n_new };
		put (type_text (c.first), 0, r, true, Gtk::EXPAND | Gtk::FILL);
		for (int i = 0; i < 4; ++i) {
			if (i == 0 || any[i - 1]) {
				put (ZELT::string_compose ("%1", v[i]), i + 1, r, false, Gtk::SHRINK | Gtk::FILL);
			}
		}
		++r;
	}
	_tbl_nfo.show_all ();
	_btn_clear.set_sensitive (has_stale);
	_btn_rescan_err.set_sensitive (has_faulty);
}

int
PluginManagerUI::name_sorter (Gtk::TreeModel::iterator const& a, Gtk::TreeModel::iterator const& b) const
{
	std::string const na = (*a)[plugin_columns.name];
	std::string const nb = (*b)[plugin_columns.name];
	return natural_compare (na.c_str (), nb.c_str ());
}

// The rows as they stand in the model, thus in the current sort order and without those the search
// left out. An index into this list is what toggle_favorite, toggle_hidden and select_row take; it
// holds only until the next refill or change of sorting.
std::vector<PluginManagerUI::Row>
PluginManagerUI::rows () const
{
	std::vector<Row> v;
	for (auto const& row : plugin_model->children ()) {
		Row r;
		r.status = row.get_value (plugin_columns.status);
		r.type = row.get_value (plugin_columns.type);
		r.path = row.get_value (plugin_columns.path);
		r.name = row.get_value (plugin_columns.name);
		r.creator = row.get_value (plugin_columns.creator);
		r.tags = row.get_value (plugin_columns.tags);
		r.ignored = row.get_value (plugin_columns.is_ignored);
		r.favorite = row.get_value (plugin_columns.is_favorite);
		r.hidden = row.get_value (plugin_columns.is_hidden);
		v.push_back (r);
	}
	return v;
}

VelmorWidgets::VelmorButton&
PluginManagerUI::filter_button (std::string const& label)
{
	VelmorWidgets::VelmorButton* all[] = { &_cb_search_name, &_cb_search_type, &_cb_search_tags, &_cb_search_creator, &_cb_search_base_name, &_cb_search_full_path };
	for (auto* b : all) {
		if (b->get_text () == label) {
			return *b;
		}
	}
	return _cb_search_name;
}

// Goes the same way as a click on the row's toggle; a row that does not exist gives no iterator in
// favorite_changed and changes nothing.
void
PluginManagerUI::toggle_favorite (int row)
{
	favorite_changed (Gtk::TreeModel::Path (Glib::ustring (std::to_string (row))).to_string ());
}

void
PluginManagerUI::toggle_hidden (int row)
{
	hidden_changed (Gtk::TreeModel::Path (Glib::ustring (std::to_string (row))).to_string ());
}

void
PluginManagerUI::select_row (int row)
{
	plugin_display.get_selection ()->select (Gtk::TreeModel::Path (Glib::ustring (std::to_string (row))));
}

std::string
PluginManagerUI::log_text () const
{
	return const_cast<Gtk::TextView&> (_log).get_buffer ()->get_text ();
}

void
PluginManagerUI::selection_changed ()
{
	Gtk::TreeModel::iterator i = plugin_display.get_selection ()->get_selected ();
	if (!i) {
		_log.get_buffer ()->set_text ("");
		_btn_rescan_sel.set_sensitive (false);
		return;
	}
	std::shared_ptr<PluginScanLogEntry> const e = (*i)[plugin_columns.scan_entry];
	_log.get_buffer ()->set_text (e ? e->log () : std::string ());
	// The whole result is tested, not is_clean, so a file that is merely ignored can be scanned
	// again as well, while one without any flag cannot.
	_btn_rescan_sel.set_sensitive (e && e->result () != 0 && e->type () != LV2);
}

// Writes the new flags into the row of the plug-in with this type and id. A plug-in the search has
// left out has no row and nothing is done; refill reads its status when it is listed again.
void
PluginManagerUI::plugin_status_changed (PluginType t, std::string id, PluginManager::PluginStatusType s)
{
	for (auto row : plugin_model->children ()) {
		PluginInfoPtr const p = row[plugin_columns.plugin_info];
		if (p && p->type == t && p->unique_id == id) {
			row[plugin_columns.is_favorite] = s == PluginManager::Favorite;
			row[plugin_columns.is_hidden] = s == PluginManager::Hidden;
			// Stopping here also matters for the loop: when the list is sorted by one of these
			// flags, writing it can move the row.
			break;
		}
	}
}

// Toggles between Favorite and Normal. The row still holds the state before the click; it is not
// written here but follows when the manager's status signal reaches plugin_status_changed. A
// hidden plug-in made a favorite is no longer hidden, as one status replaces the other.
void
PluginManagerUI::favorite_changed (std::string const& path)
{
	// Drops a toggle that arrives while the last one is still being handled; hidden_changed uses
	// the same flag.
	if (status_change_guard) {
		return;
	}
	status_change_guard = true;
	Gtk::TreeModel::iterator i = plugin_model->get_iter (path);
	if (i) {
		bool const fav = (*i)[plugin_columns.is_favorite];
		PluginInfoPtr const p = (*i)[plugin_columns.plugin_info];
		if (p) {
			PluginManager::instance ().set_status (p->type, p->unique_id, fav ? PluginManager::Normal : PluginManager::Favorite);
			PluginManager::instance ().save_statuses ();
		}
	}
	status_change_guard = false;
}

void
PluginManagerUI::hidden_changed (std::string const& path)
{
	if (status_change_guard) {
		return;
	}
	status_change_guard = true;
	Gtk::TreeModel::iterator i = plugin_model->get_iter (path);
	if (i) {
		bool const hidden = (*i)[plugin_columns.is_hidden];
		PluginInfoPtr const p = (*i)[plugin_columns.plugin_info];
		if (p) {
			PluginManager::instance ().set_status (p->type, p->unique_id, hidden ? PluginManager::Normal : PluginManager::Hidden);
			PluginManager::instance ().save_statuses ();
		}
	}
	status_change_guard = false;
}

// Works on the whole file, so every plug-in in it changes with the clicked row.
void
PluginManagerUI::blacklist_changed (std::string const& path)
{
	Gtk::TreeModel::iterator i = plugin_model->get_iter (path);
	if (!i) {
		return;
	}
	// Both values are copied out of the row now, as a rescan can bring a refill that clears the
	// model and leaves the iterator invalid.
	std::shared_ptr<PluginScanLogEntry> const e = (*i)[plugin_columns.scan_entry];
	bool const ignored = (*i)[plugin_columns.is_ignored];
	if (!e) {
		return;
	}
	if (ignored) {
		/* off the list: scanned again (what is found is listed once more) */
		PluginScanDialog psd (false, true, this);
		PluginManager::instance ().rescan_plugin (e->type (), e->path ());
		// The rescan is called on the manager directly and not through the dialog's start (), so
		// the dialog is told of the end by hand.
		psd.scan_ended ();
	} else {
		PluginManager::instance ().blacklist (e->type (), e->path ());
	}
	refill ();
}

// Runs after the clicked button has turned over and keeps exactly one of File and Path on: turning
// File off turns Path on, and the reverse. The other filters are independent.
void
PluginManagerUI::maybe_refill (VelmorWidgets::VelmorButton* b)
{
	if (filter_change_guard) {
		return;
	}
	filter_change_guard = true;
	if (b == &_cb_search_base_name) {
		_cb_search_full_path.set_active (!_cb_search_base_name.get_active ());
	} else if (b == &_cb_search_full_path) {
		_cb_search_base_name.set_active (!_cb_search_full_path.get_active ());
	}
	// With no search text every row is shown whatever the filters, so there is nothing to rebuild.
	if (!_search_entry.get_text ().empty ()) {
		refill ();
	}
	filter_change_guard = false;
}

void
PluginManagerUI::reindex ()
{
	PluginScanDialog psd (true, true, this);
	psd.start ();
	refill ();
}

void
PluginManagerUI::discover ()
{
	PluginScanDialog psd (false, true, this);
	psd.start ();
	refill ();
}

void
PluginManagerUI::rescan_all ()
{
	VelmorMessageDialog q (_("Are you sure you want to rescan all plugins?"), false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_YES_NO, true);
	q.set_title (_("Rescan Plugins"));
	q.set_secondary_text (_("This starts a fresh scan, dropping all cached plugin data and ignorelist. "
	                        "Depending on the number of plugins installed this can take a long time."));
	if (q.run () != Gtk::RESPONSE_YES) {
		return;
	}
	q.hide ();
	PluginManager::instance ().clear_blacklist (LADSPA);
	PluginManager::instance ().clear_blacklist (LV2);
	PluginScanDialog psd (false, true, this);
	psd.start ();
	refill ();
}

void
PluginManagerUI::rescan_faulty ()
{
	{
		PluginScanDialog psd (false, true, this);
		PluginManager::instance ().rescan_faulty ();
		psd.scan_ended ();
	}
	/* every entry again, to show what the rescan made of the faulty ones
	 * (a changed search refills by itself) */
	if (_search_entry.get_text ().empty ()) {
		refill ();
	} else {
		_search_entry.set_text ("");
	}
}

void
PluginManagerUI::rescan_selected ()
{
	Gtk::TreeModel::iterator i = plugin_display.get_selection ()->get_selected ();
	if (!i) {
		return;
	}
	std::shared_ptr<PluginScanLogEntry> const e = (*i)[plugin_columns.scan_entry];
	if (e) {
		PluginScanDialog psd (false, true, this);
		PluginManager::instance ().rescan_plugin (e->type (), e->path ());
		psd.scan_ended ();
		refill ();
	}
}

void
PluginManagerUI::clear_log ()
{
	PluginManager::instance ().clear_stale_log ();
	refill ();
}

void
PluginManagerUI::vst_path_cb (VELMOR::PluginType t)
{
	if (t != VELMOR::VST3) {
		return;
	}
	edit_vst_path (_("Set Additional VST3 Search Path"), "",
	               [] () { return VELMOR::Config->get_plugin_path_vst3 (); },
	               [] (std::string p) { return VELMOR::Config->set_plugin_path_vst3 (p); });
}

// Lets the user edit a search path through the two functions, then offers a scan. Either function
// may be empty: without get the dialog starts from an empty text, without set the edit is not
// stored. What set returns is not looked at.
void
PluginManagerUI::edit_vst_path (std::string const& title, std::string const& dflt, std::function<std::string ()> get, std::function<bool (std::string)> set)
{
	VelmorWidgets::PathsDialog pd (*this, title, get ? get () : std::string (), dflt);
	if (pd.run () != Gtk::RESPONSE_ACCEPT) {
		return;
	}
	pd.hide ();
	if (set) {
		set (pd.get_serialized_paths ());
	}
	VelmorMessageDialog q (_("Re-scan Plugins now?"), false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_YES_NO, true);
	q.set_default_response (Gtk::RESPONSE_YES);
	// The path has been handed to set by now; answering no only leaves out the scan.
	if (q.run () != Gtk::RESPONSE_YES) {
		return;
	}
	q.hide ();
	PluginScanDialog psd (false, true, this);
	psd.start ();
	refill ();
}

void
PluginManagerUI::show_plugin_prefs ()
{
	// The hook may be empty, and then the button does nothing.
	if (GUIShell::show_plugin_prefs) {
		GUIShell::show_plugin_prefs ();
	}
}

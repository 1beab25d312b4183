/*
 * Lists the engine's LADSPA, LV2 and Lua plug-ins for choosing, and builds the plug-in menu that
 * is popped up elsewhere. A change to a filter or the search ends in refill (), which asks
 * show_this_plugin () about each plug-in and appends a row for those it admits. Chosen plug-ins
 * gather in _to_add, and when run () gets Apply they are loaded and handed to the object named by
 * set_interested_object (), which must be set beforehand; a choice from the menu takes the same
 * path for one plug-in. Tag and status edits go to the PluginManager at once, but are saved only
 * when run () ends. The manager's signals come back through the GUI loop and refresh rows and
 * menu, the menu's rebuild waiting while the dialog or the menu is on screen.
 */
#include "plugins/selector/plugin_selector.h"

#include <glibmm/main.h>
#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include <glibmm/miscutils.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/separatormenuitem.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "zelt/compose.h"
#include "zelt/strutils.h"
#include "zelt/transmitter.h"

#include "velmor/plugins/plugin.h"
#include "velmor/plugins/plugin_load_failure.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"

#include "widgets/misc_widgets.h"
#include "zedor2ezu/cell_renderers.h"

#include "event_loop/gui_loop.h"
#include "app_hooks/gui_shell.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "text/natural_compare.h"
#include "utils/utils.h"
#include "windows/velmor_message_dialog.h"
#include "plugins/selector/plugin_report.h"
#include "plugins/selector/plugin_scan_dialog.h"

using namespace VELMOR;

namespace {

// Works byte by byte, so "eq" becomes "EQ", while what happens to the bytes of a multi-byte UTF-8
// character depends on the C locale.
std::string
upper (std::string s)
{
	for (char& c : s) {
		c = (char) toupper ((unsigned char) c);
	}
	return s;
}

// True when every space-separated term of search occurs somewhere in field, in any order. search
// must already be upper case, as only field is converted here; refill () does that once for the
// whole list. "ESS DYN" matches "dynamic de-esser" because both parts are found in "DYNAMIC
// DE-ESSER"; "de-esser" fails on "DYN".
bool
matches (std::string const& field, std::string const& search)
{
	std::string const f = upper (field);
	std::string::size_type s = 0;
	while (s < search.size ()) {
		std::string::size_type e = search.find (' ', s);
		if (e == std::string::npos) {
			e = search.size ();
		}
		// Two spaces in a row, or one at either end, give an empty term, which is skipped; a
		// search of nothing but spaces therefore matches everything.
		if (e > s && f.find (search.substr (s, e - s)) == std::string::npos) {
			return false;
		}
		s = e + 1;
	}
	return true;
}

/* the first n bytes and "...", cut where a character starts (never inside a UTF-8 sequence) */
std::string
cut (std::string const& s, size_t n)
{
	// The limit counts bytes, not characters, and the three dots come on top of it: with n = 48
	// the result can be 51 bytes long.
	return s.size () <= n ? s : ZELT::utf8_prefix (s, n) + "...";
}

/* the creator as the menus name it */
std::string
menu_creator (PluginInfoPtr const& p)
{
	// This text is both the key of the "By Creator" submenus and the item text of the creators'
	// dropdown, so show_this_plugin () has to compare with it and not with the raw creator.
	return p->creator.size () < 2 ? std::string (_("Unknown")) : p->creator;
}

/* in the order of the Filter values */
char const* const filter_labels[] = { N_("Show Effects Only"), N_("Show Instruments Only"), N_("Show Utilities Only"),
	                              N_("Show Favorites Only"), N_("Show Hidden Only"), N_("Show All") };

Gtk::Label*
note (std::string const& text)
{
	Gtk::Label* l = Gtk::manage (new Gtk::Label (text));
	l->set_alignment (0.0, 0.5);
	return l;
}

} // namespace

// Builds all widgets, wires them up and ends with a first menu build. Several handlers depend on
// the order in which they are connected or on members filled further up, so moving blocks around
// needs care.
PluginSelector::PluginSelector ()
	: VelmorDialog (_("Plugin Selector"), true, false)
	, _search_clear_button (Gtk::Stock::CLEAR)
	, _name_search_button (_("Name"), VelmorWidgets::VelmorButton::led_default_elements)
	, _tags_search_button (_("Tags"), VelmorWidgets::VelmorButton::led_default_elements)
	, _ignore_filters_button (_("Ignore Filters when searching"), VelmorWidgets::VelmorButton::led_default_elements)
	, _tag_reset_button (_("Reset"))
	, _btn_add (Gtk::Stock::ADD)
	, _btn_remove (Gtk::Stock::REMOVE)
	, _btn_apply (_("Insert Plugin(s)"))
{
	set_name ("PluginSelectorWindow");
	plugin_model = Gtk::ListStore::create (plugin_columns);
	_plugin_view.set_model (plugin_model);
	/* favourites: a picture per state, a click turns it over */
	Zedor2ezu::CellRendererPixbufMulti* fav = Gtk::manage (new Zedor2ezu::CellRendererPixbufMulti);
	fav->set_pixbuf (0, VELMOR_UI_UTILS::get_icon ("favorite-no"));
	fav->set_pixbuf (1, VELMOR_UI_UTILS::get_icon ("favorite-yes"));
	fav->signal_changed ().connect ([this] (std::string const& path) { favorite_toggled (path); });
	Gtk::TreeViewColumn* fav_column = Gtk::manage (new Gtk::TreeViewColumn (S_("Favorite|Fav"), *fav));
	// The renderer draws the picture set for its state, so the row's flag is translated on each
	// draw: 0 for favorite-no, 1 for favorite-yes.
	fav_column->set_cell_data_func (*fav, [this, fav] (Gtk::CellRenderer*, Gtk::TreeModel::iterator const& i) {
		fav->property_state () = (*i)[plugin_columns.favorite] ? 1u : 0u;
	});
	fav_column->set_sizing (Gtk::TREE_VIEW_COLUMN_GROW_ONLY);
	fav_column->set_expand (false);
	fav_column->set_resizable (false);
	_plugin_view.append_column (*fav_column);
	_plugin_view.append_column (_("Name"), plugin_columns.name);
	_plugin_view.append_column (_("Tags"), plugin_columns.tags);
	_plugin_view.append_column (_("Creator"), plugin_columns.creator);
	_plugin_view.append_column (_("Type"), plugin_columns.type_name);
	_plugin_view.append_column (_("Audio I/O"), plugin_columns.audio_io);
	_plugin_view.append_column (_("MIDI I/O"), plugin_columns.midi_io);
	_plugin_view.get_column (1)->set_sort_column (plugin_columns.name);
	_plugin_view.get_column (2)->set_sort_column (plugin_columns.tags);
	_plugin_view.get_column (3)->set_sort_column (plugin_columns.creator);
	_plugin_view.get_column (4)->set_sort_column (plugin_columns.type_name);
	// The two I/O columns hold text and sort as text: "10 / 2" comes before "2 / 2".
	_plugin_view.get_column (5)->set_sort_column (plugin_columns.audio_io);
	_plugin_view.get_column (6)->set_sort_column (plugin_columns.midi_io);
	_plugin_view.set_headers_clickable (true);
	_plugin_view.set_rules_hint (true);
	_plugin_view.set_reorderable (false);
	/* names in natural order ("EQ 2" before "EQ 10"), from the start */
	plugin_model->set_sort_func (plugin_columns.name, [this] (Gtk::TreeModel::iterator const& a, Gtk::TreeModel::iterator const& b) {
		std::string const na = (*a)[plugin_columns.name];
		std::string const nb = (*b)[plugin_columns.name];
		return natural_compare (na.c_str (), nb.c_str ());
	});
	// refill () reads this setting back, drops it while it appends and restores it, so a column
	// the user picked later also outlives a refill.
	plugin_model->set_sort_column (plugin_columns.name, Gtk::SORT_ASCENDING);
	_plugin_view.set_search_column (plugin_columns.name.index ());
	_plugin_view.signal_row_activated ().connect ([this] (Gtk::TreeModel::Path const&, Gtk::TreeViewColumn*) { btn_add_clicked (); });
	std::list<Gtk::TargetEntry> targets;
	// The data for this target is the text made by drag_text (); the flag keeps the drag inside
	// the program.
	targets.push_back (Gtk::TargetEntry ("x-velmor/plugin.info", Gtk::TARGET_SAME_APP));
	_plugin_view.drag_source_set (targets, Gdk::BUTTON1_MASK, Gdk::ACTION_COPY);
	_plugin_view.signal_drag_data_get ().connect (sigc::mem_fun (*this, &PluginSelector::drag_data_get));
	_plugin_scroller.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
	_plugin_scroller.add (_plugin_view);

	added_model = Gtk::ListStore::create (added_columns);
	_added_view.set_model (added_model);
	_added_view.append_column (_("Plugins to be connected"), added_columns.name);
	_added_scroller.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
	_added_scroller.add (_added_view);

	_plugin_view.set_name ("PluginSelectorDisplay");
	_added_view.set_name ("PluginSelectorList");
	_btn_add.set_name ("PluginSelectorButton");
	_btn_remove.set_name ("PluginSelectorButton");
	_plugin_scroller.set_border_width (10);
	_added_scroller.set_border_width (10);

	/* search */
	Gtk::Table* search_table = Gtk::manage (new Gtk::Table (4, 4));
	search_table->set_border_width (4);
	search_table->set_row_spacings (4);
	search_table->set_col_spacings (4);
	search_table->attach (_search_entry, 0, 3, 0, 1, Gtk::FILL | Gtk::EXPAND, Gtk::FILL);
	search_table->attach (_search_clear_button, 3, 4, 0, 1, Gtk::FILL, Gtk::FILL);
	search_table->attach (_name_search_button, 0, 1, 1, 2, Gtk::FILL, Gtk::FILL);
	search_table->attach (_tags_search_button, 1, 2, 1, 2, Gtk::FILL, Gtk::FILL);
	search_table->attach (_ignore_filters_button, 2, 3, 1, 2, Gtk::FILL, Gtk::FILL);
	search_table->attach (*note (_("All search terms must be matched.")), 0, 3, 2, 3, Gtk::FILL, Gtk::FILL);
	search_table->attach (*note (_("Ex: \"ess dyn\" will find \"dynamic de-esser\" but not \"de-esser\".")), 0, 3, 3, 4, Gtk::FILL, Gtk::FILL);
	/* all three on: names and tags are searched, whatever the filters say */
	for (VelmorWidgets::VelmorButton* b : { &_name_search_button, &_tags_search_button, &_ignore_filters_button }) {
		b->set_name ("pluginlist filter button");
		b->set_active (true);
		/* a click turns it over, then the list follows */
		b->signal_clicked.connect ([b] () { b->set_active (!b->get_active ()); });
	}
	_search_entry.signal_changed ().connect (sigc::mem_fun (*this, &PluginSelector::search_entry_changed));
	_search_clear_button.signal_clicked ().connect ([this] () { _search_entry.set_text (""); });
	// Connected after the lambda that turns the button over, so refill () already reads the new
	// state.
	_name_search_button.signal_clicked.connect (sigc::mem_fun (*this, &PluginSelector::refill));
	_tags_search_button.signal_clicked.connect (sigc::mem_fun (*this, &PluginSelector::refill));
	// This one goes through set_sensitive_widgets () and not straight to refill (), because it
	// also decides whether the filters can be used at all.
	_ignore_filters_button.signal_clicked.connect (sigc::mem_fun (*this, &PluginSelector::set_sensitive_widgets));
	Gtk::Frame* search_frame = Gtk::manage (new Gtk::Frame (_("Search")));
	search_frame->set_name ("BaseFrame");
	search_frame->add (*search_table);

	/* the selected plug-in's tags */
	Gtk::Table* tag_table = Gtk::manage (new Gtk::Table (4, 2));
	tag_table->set_border_width (4);
	tag_table->set_row_spacings (4);
	tag_table->set_col_spacings (4);
	tag_table->attach (_tag_entry, 0, 1, 0, 1, Gtk::FILL | Gtk::EXPAND, Gtk::FILL);
	tag_table->attach (_tag_reset_button, 1, 2, 0, 1, Gtk::FILL, Gtk::FILL);
	tag_table->attach (*note (_("Enter space-separated, one-word Tags for the selected plugin.")), 0, 2, 1, 2, Gtk::FILL, Gtk::FILL);
	tag_table->attach (*note (_("You can include dashes, colons or underscores in a Tag.")), 0, 2, 2, 3, Gtk::FILL, Gtk::FILL);
	tag_table->attach (*note (_("Ex: \"dynamic de-esser vocal\" applies 3 Tags.")), 0, 2, 3, 4, Gtk::FILL, Gtk::FILL);
	// The connection is kept so that display_selection_changed () can block it while it writes
	// into the entry itself.
	_tag_entry_connection = _tag_entry.signal_changed ().connect (sigc::mem_fun (*this, &PluginSelector::tag_entry_changed));
	_tag_reset_button.signal_clicked ().connect (sigc::mem_fun (*this, &PluginSelector::tag_reset_button_clicked));
	Gtk::Frame* tag_frame = Gtk::manage (new Gtk::Frame (_("Tags for Selected Plugin")));
	tag_frame->set_name ("BaseFrame");
	tag_frame->add (*tag_table);
	_plugin_view.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &PluginSelector::display_selection_changed));

	/* filters: the first of the group, "Show Effects Only", is the one in force */
	Gtk::VBox* filter_box = Gtk::manage (new Gtk::VBox (false, 4));
	filter_box->set_border_width (4);
	for (int i = 0; i < 6; ++i) {
		_radios[i] = Gtk::manage (new Gtk::RadioButton (_radio_group, _(filter_labels[i])));
		// In a radio group the button going off emits the signal as well as the one going on;
		// testing get_active () makes one change of filter cost one refill.
		_radios[i]->signal_clicked ().connect ([this, i] () { if (_radios[i]->get_active ()) refill (); });
		filter_box->pack_start (*_radios[i], false, false);
	}
	// This text equals none of the format names tested in show_this_plugin (), which is how it
	// lets all formats through.
	_format_dropdown.add_menu_elem (_("Show All Formats"), sigc::mem_fun (*this, &PluginSelector::refill));
	/* every format a plug-in's description can name; the engine here finds
	 * LV2, Lua and LADSPA plug-ins only, so the first three list nothing */
	for (char const* f : { "VST", "VST3", "AudioUnit", "LV2", "Lua", "LADSPA" }) {
		_format_dropdown.add_menu_elem (f, sigc::mem_fun (*this, &PluginSelector::refill));
	}
	_format_dropdown.set_text (_("Show All Formats"));
	filter_box->pack_start (_format_dropdown, false, false);
	filter_box->pack_start (_creator_dropdown, false, false);
	Gtk::Frame* filter_frame = Gtk::manage (new Gtk::Frame (_("Filter")));
	filter_frame->set_name ("BaseFrame");
	filter_frame->add (*filter_box);

	/* the plug-ins to insert */
	Gtk::HBox* add_row = Gtk::manage (new Gtk::HBox (false, 4));
	add_row->pack_start (_btn_add, true, true);
	add_row->pack_start (_btn_remove, true, true);
	VelmorWidgets::set_tooltip (_btn_add, _("Add a plugin to the effect list"));
	VelmorWidgets::set_tooltip (_btn_remove, _("Remove a plugin from the effect list"));
	_btn_add.set_sensitive (false);
	_btn_remove.set_sensitive (false);
	_btn_add.signal_clicked ().connect (sigc::mem_fun (*this, &PluginSelector::btn_add_clicked));
	_btn_remove.signal_clicked ().connect (sigc::mem_fun (*this, &PluginSelector::btn_remove_clicked));
	// Remove follows the selection of the lower list, as Add follows that of the upper one in
	// display_selection_changed ().
	_added_view.get_selection ()->signal_changed ().connect ([this] () { _btn_remove.set_sensitive ((bool) _added_view.get_selection ()->get_selected ()); });
	/* a double click on a plug-in to insert takes it off the list */
	_added_view.signal_button_press_event ().connect ([this] (GdkEventButton* ev) {
		if (ev->type == GDK_2BUTTON_PRESS) {
			btn_remove_clicked ();
		}
		return false;
	}, false);
	Gtk::VBox* insert_box = Gtk::manage (new Gtk::VBox (false, 0));
	insert_box->pack_start (_added_scroller, true, true);
	insert_box->pack_start (*add_row, false, false);
	double const scale = UIConfiguration::instance ().get_ui_scale ();
	// The width grows with the UI scale but does not shrink below 200: a scale of 1.5 gives 300,
	// one of 0.8 would give 160 and is raised to 200. The table's height further down works alike
	// with 600.
	insert_box->set_size_request (std::max ((int) lrint (200 * scale), 200), -1);

	Gtk::Table* table = Gtk::manage (new Gtk::Table (8, 3));
	table->set_name ("PluginSelectorTable");
	table->set_size_request (-1, std::max ((int) lrint (600 * scale), 600));
	table->attach (_plugin_scroller, 0, 3, 0, 5, Gtk::FILL | Gtk::EXPAND, Gtk::FILL | Gtk::EXPAND, 0, 0);
	/* (the search frame is attached last: a table holds its children last
	 * first, so the search entry is the dialog's first entry) */
	table->attach (*tag_frame, 0, 1, 7, 8, Gtk::FILL, Gtk::FILL, 5, 5);
	table->attach (*filter_frame, 1, 2, 6, 8, Gtk::FILL, Gtk::FILL, 5, 5);
	table->attach (*insert_box, 2, 3, 6, 8, Gtk::FILL | Gtk::EXPAND, Gtk::FILL, 5, 5);
	table->attach (*search_frame, 0, 1, 6, 7, Gtk::FILL, Gtk::FILL, 5, 5);

	Gtk::VBox* v = get_vbox ();
	v->pack_start (*table, true, true);

	add_button (Gtk::Stock::CLOSE, Gtk::RESPONSE_CLOSE);
	add_action_widget (_btn_apply, Gtk::RESPONSE_APPLY);
	_btn_apply.set_flags (Gtk::CAN_DEFAULT);
	set_default_response (Gtk::RESPONSE_APPLY);
	// Nothing is chosen yet; refill_added () turns Apply on and off with the contents of _to_add.
	set_response_sensitive (Gtk::RESPONSE_APPLY, false);
	v->show_all ();
	_btn_apply.show ();

	PluginManager& pm = PluginManager::instance ();
	// The three handlers are given gui_loop () because they touch widgets. Here the menu is built
	// first: a rebuild sets the creators' dropdown back to "Show All Creators", and refill () must
	// read that new text.
	pm.PluginListChanged.connect (_manager_connections, ZELT::invalidator (*this), [this] () {
		build_plugin_menu ();
		refill ();
	}, gui_loop ());
	pm.PluginStatusChanged.connect (_manager_connections, ZELT::invalidator (*this), [this] (PluginType t, std::string id, PluginManager::PluginStatusType s) {
		plugin_status_changed (t, id, (int) s);
	}, gui_loop ());
	pm.PluginTagChanged.connect (_manager_connections, ZELT::invalidator (*this), std::bind (&PluginSelector::tags_changed, this, std::placeholders::_1, std::placeholders::_2, std::placeholders::_3), gui_loop ());
	/* the menu (and with it the creators' dropdown) from the start */
	build_plugin_menu ();
	_plugin_view.grab_focus ();
	display_selection_changed ();
}

// One selector serves the whole program, made at the first call and kept in a static. A null s
// leaves the current session in place, and set_session () is called only when the session really
// differs.
PluginSelector*
PluginSelector::shared (Session* s)
{
	static PluginSelector* the_selector = nullptr;
	if (!the_selector) {
		the_selector = new PluginSelector;
	}
	if (s && the_selector->VELMOR::SessionHandlePtr::_session != s) {
		the_selector->set_session (s);
	}
	return the_selector;
}

// The two postponed rebuilds capture this, so they are cut off before the menu is deleted and
// neither can run on a dying object. Deleting the top menu takes its items and submenus with it,
// since those are managed.
PluginSelector::~PluginSelector ()
{
	_rebuild_on_hide.disconnect ();
	_rebuild_when_idle.disconnect ();
	delete _plugin_menu;
}

// Only the address is kept, so the object must stay alive until run () ends or a menu choice has
// been dealt with; both set the pointer back to null.
void
PluginSelector::set_interested_object (PluginInterestedObject& o)
{
	interested_object_ = &o;
}

// Held in an assignable std::function, so the question can be answered by something other than
// this message box. Anything but Yes, closing the box included, counts as no.
std::function<bool (std::string const&, std::string const&, std::string const&)> PluginSelector::ask_to_discover = [] (std::string const& title, std::string const& question, std::string const& detail) {
	VelmorMessageDialog q (question, false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_YES_NO, false);
	q.set_title (title);
	q.set_secondary_text (detail);
	return q.run () == Gtk::RESPONSE_YES;
};

// Opens the selector and returns the response that ended it. Declining the scan only skips the
// scan: the selector opens in either case.
int
PluginSelector::show_manager ()
{
	PluginManager& pm = PluginManager::instance ();
	/* plug-ins never indexed here (and no scan on its way): a scan first,
	 * if the user wants it */
	if (!pm.cache_valid () && !pm.scan_running ()) {
		std::string const title = ZELT::string_compose (_("Discover %1 Plugins?"), "VST/AU");
		std::string const detail = ZELT::string_compose (_("Third party plugins have not yet been indexed. %1 plugins have to be scanned before they can be used. This can also be done manually from Window > Plugin Manager. Depending on the number of installed plugins the process can take several minutes."), _("AudioUnit and VST"));
		if (ask_to_discover (title, _("Scan VST2/3 and AudioUnit plugins now?"), detail)) {
			{
				PluginScanDialog scan (false, true, nullptr);
				scan.start ();
			}
			// The hook may be empty, in which case the selector simply follows the scan.
			if (GUIShell::show_plugin_manager) {
				GUIShell::show_plugin_manager ();
			}
		}
	}
	show_all ();
	return run ();
}

// Runs the dialog until it is closed or an Apply succeeds, then tidies up. The list of chosen
// plug-ins and the interested object belong to one run and are gone afterwards, so the object has
// to be set again before the next one.
int
PluginSelector::run ()
{
	int r;
	for (;;) {
		r = VelmorDialog::run ();
		// insert_chosen () is only reached for Apply. When it returns false the loop starts over
		// with the dialog still open and _to_add untouched.
		if (r != Gtk::RESPONSE_APPLY || insert_chosen ()) {
			break;
		}
		/* nothing handed over: the list stays for another try */
	}
	// Has to come before the menu rebuild below: build_plugin_menu () refuses to work while the
	// dialog is visible and would only mark itself pending again.
	hide ();
	_to_add.clear ();
	refill_added ();
	interested_object_ = nullptr;
	PluginManager& pm = PluginManager::instance ();
	// Saving once here, and not in the edit handlers, avoids a write for every key typed in the
	// tag entry.
	if (tags_dirty) {
		pm.save_tags ();
	}
	if (statuses_dirty) {
		pm.save_statuses ();
	}
	if (menu_rebuild_pending) {
		build_plugin_menu ();
	}
	return r;
}

// Apply goes straight to Gtk::Dialog and so passes by VelmorDialog's handling, because run ()
// itself decides whether the dialog closes or stays for another try. All other responses take the
// usual way.
void
PluginSelector::on_response (int r)
{
	if (r == Gtk::RESPONSE_APPLY) {
		Gtk::Dialog::on_response (r);
		return;
	}
	VelmorDialog::on_response (r);
}

// The list is filled anew on each showing, which also brings it in line with a creators' dropdown
// reset by a menu rebuild while the dialog was hidden. The dirty flags then start clean, so that
// run () saves only what is changed from here on.
void
PluginSelector::on_show ()
{
	VelmorDialog::on_show ();
	_search_entry.grab_focus ();
	refill ();
	tags_dirty = false;
	statuses_dirty = false;
}

void
PluginSelector::display_selection_changed ()
{
	// set_text () emits the changed signal just as typing does. Unblocked, merely selecting a row
	// would run tag_entry_changed (), write tags back as if the user had edited them and set
	// tags_dirty.
	_tag_entry_connection.block ();
	Gtk::TreeModel::iterator i = _plugin_view.get_selection ()->get_selected ();
	if (i) {
		PluginInfoPtr const p = (*i)[plugin_columns.plugin];
		_tag_entry.set_text (PluginManager::instance ().get_tags_as_string (p));
	} else {
		_tag_entry.set_text ("");
	}
	// With no row selected there is no plug-in to tag or add, so the entry, Reset and Add are all
	// greyed.
	_tag_entry.set_sensitive ((bool) i);
	_tag_reset_button.set_sensitive ((bool) i);
	_btn_add.set_sensitive ((bool) i);
	_tag_entry_connection.unblock ();
}

// Runs at every change of the entry's text and hands the whole text over as the plug-in's new
// tags. The row's Tags cell is not touched here; it follows through PluginTagChanged and
// tags_changed ().
void
PluginSelector::tag_entry_changed ()
{
	Gtk::TreeModel::iterator i = _plugin_view.get_selection ()->get_selected ();
	if (!i) {
		return;
	}
	PluginInfoPtr const p = (*i)[plugin_columns.plugin];
	PluginManager::instance ().set_tags (p->type, p->unique_id, _tag_entry.get_text (), p->name, PluginManager::FromGui);
	tags_dirty = true;
}

void
PluginSelector::tag_reset_button_clicked ()
{
	Gtk::TreeModel::iterator i = _plugin_view.get_selection ()->get_selected ();
	if (!i) {
		return;
	}
	PluginInfoPtr const p = (*i)[plugin_columns.plugin];
	PluginManager::instance ().reset_tags (p);
	// Reads the tags back into the entry, which still shows the text from before the reset.
	display_selection_changed ();
	tags_dirty = true;
}

// Switching the radio button on emits its clicked signal, and that does the refill. If the filter
// is already in force nothing is emitted and the list stays as it is.
void
PluginSelector::set_filter (Filter f)
{
	_radios[(int) f]->set_active (true);
}

// Rebuilds the whole list from the manager's current data and the present state of the search and
// filters. The selection does not survive, because the view lets go of its model in between.
void
PluginSelector::refill ()
{
	// Set while the dropdowns are being changed by code, when a refill would be wasted or would
	// read a half-built creators' dropdown.
	if (refill_inhibited) {
		return;
	}
	row_change_guard = true;
	// Detaching the view and switching sorting off spare a redraw and a sorted insertion per row.
	// Both are put back once all rows are in, so the sort runs over the finished list.
	_plugin_view.unset_model ();
	int sort_col = 0;
	Gtk::SortType sort_order = Gtk::SORT_ASCENDING;
	bool const sorted = plugin_model->get_sort_column_id (sort_col, sort_order);
	plugin_model->set_sort_column (GTK_TREE_SORTABLE_UNSORTED_SORT_COLUMN_ID, Gtk::SORT_ASCENDING);
	plugin_model->clear ();

	// Converted once here, since matches () expects its terms in upper case.
	std::string const searchstr = upper (_search_entry.get_text ());
	PluginManager& pm = PluginManager::instance ();
	refiller (pm.ladspa_plugin_info (), searchstr, "LADSPA");
	refiller (pm.lv2_plugin_info (), searchstr, "LV2");
	refiller (pm.lua_plugin_info (), searchstr, "Lua");

	row_change_guard = false;
	_plugin_view.set_model (plugin_model);
	if (sorted) {
		plugin_model->set_sort_column (sort_col, sort_order);
	}
}

// Appends the admitted plug-ins of one format to the model; label becomes the text of the Type
// column. refill () must have cleared the model first, as nothing here looks for rows already
// present.
void
PluginSelector::refiller (PluginInfoList const& plugs, std::string const& searchstr, std::string const& label)
{
	PluginManager& pm = PluginManager::instance ();
	for (PluginInfoPtr const& p : plugs) {
		if (!show_this_plugin (p, searchstr)) {
			continue;
		}
		Gtk::TreeModel::Row row = *plugin_model->append ();
		row[plugin_columns.favorite] = pm.get_status (p) == PluginManager::Favorite;
		// The row holds the shortened name: one of 60 bytes appears as at most 48 bytes and "...".
		// listed_names () and select_plugin () work on this text, not on p->name.
		row[plugin_columns.name] = cut (p->name, 48);
		row[plugin_columns.type_name] = label;
		row[plugin_columns.creator] = creator_cell (p);
		row[plugin_columns.tags] = cut (pm.get_tags_as_string (p), 32);
		char buf[16];
		// The numbers of inputs and outputs are not fixed for such a plug-in, so stars stand in
		// for counts.
		if (p->reconfigurable_io) {
			row[plugin_columns.audio_io] = "* / *";
			row[plugin_columns.midi_io] = "* / *";
		} else {
			// snprintf stops at the size of buf, which leaves 12 digits for the two counts
			// together; two audio inputs and one output read "2 / 1".
			snprintf (buf, sizeof (buf), "%d / %d", (int) p->n_inputs.n_audio (), (int) p->n_outputs.n_audio ());
			row[plugin_columns.audio_io] = buf;
			snprintf (buf, sizeof (buf), "%d / %d", (int) p->n_inputs.n_midi (), (int) p->n_outputs.n_midi ());
			row[plugin_columns.midi_io] = buf;
		}
		// The plug-in itself travels with the row. Every action on a row takes it from here, so
		// shortened or equal names do no harm.
		row[plugin_columns.plugin] = p;
	}
}

// Makes the text of the Creator column. For LADSPA only the leading run of letters, digits and
// white space is used: "Some Maker (c)" stops at the bracket and gives "Some Maker ", while "A.
// Maker" stops after one character and becomes "Unknown". It can differ from menu_creator (),
// which is the one the creator filter uses.
std::string
PluginSelector::creator_cell (PluginInfoPtr const& p)
{
	std::string const& c = p->creator;
	size_t len = c.size ();
	if (p->type == LADSPA) {
		len = 0;
		while (len < c.size () && (isalnum ((unsigned char) c[len]) || isspace ((unsigned char) c[len]))) {
			++len;
		}
	}
	if (len < 3 || c.size () < 2) {
		return _("Unknown");
	}
	return cut (c.substr (0, len), 24);
}

// Looks at the file name alone, whatever the directory, and only for LADSPA. The list and the
// creator and tag menus ask this before they show a plug-in.
bool
PluginSelector::excluded (PluginInfoPtr const& info)
{
	/* the console's own processors: every strip runs them already, in its channel strip */
	return info->type == LADSPA && Glib::path_get_basename (info->path) == "miltrave.so";
}

// Decides whether a plug-in gets a row. The search comes first, and with "Ignore Filters when
// searching" on it also settles the answer; otherwise the radio filter, the format and the creator
// must all agree. searchstr must be in upper case, and an empty one skips the search.
bool
PluginSelector::show_this_plugin (PluginInfoPtr const& info, std::string const& searchstr) const
{
	if (excluded (info)) {
		return false;
	}
	PluginManager& pm = PluginManager::instance ();
	PluginManager::PluginStatusType const status = pm.get_status (info);
	bool const hidden = status == PluginManager::Hidden || status == PluginManager::Concealed;

	if (!searchstr.empty ()) {
		bool found = false;
		std::string const tags = pm.get_tags_as_string (info);
		if (_name_search_button.get_active ()) {
			found |= matches (info->name, searchstr);
		}
		if (_tags_search_button.get_active ()) {
			found |= matches (tags, searchstr);
		}
		// With both buttons off the search is not switched off but widened: the creator is looked
		// at as well, which the two buttons alone never do.
		if (!_name_search_button.get_active () && !_tags_search_button.get_active ()) {
			found = matches (info->name, searchstr) || matches (tags, searchstr) || matches (info->creator, searchstr);
		}
		if (!found) {
			return false;
		}
		// A match is shown here whatever the radio buttons and dropdowns say, except that hidden
		// plug-ins stay out even under "Show Hidden Only".
		if (_ignore_filters_button.get_active ()) {
			return !hidden;
		}
	}

	if (_radios[ShowEffects]->get_active () && !info->is_effect ()) {
		return false;
	}
	if (_radios[ShowInstruments]->get_active () && !info->is_instrument ()) {
		return false;
	}
	// Analyzers have no filter of their own and are listed with the utilities.
	if (_radios[ShowUtilities]->get_active () && !(info->is_utility () || info->is_analyzer ())) {
		return false;
	}
	if (_radios[ShowFavorites]->get_active () && status != PluginManager::Favorite) {
		return false;
	}
	// This filter turns the rule round: it shows nothing but hidden or concealed plug-ins, whereas
	// every other choice, "Show All" included, leaves them out.
	if (_radios[ShowHidden]->get_active ()) {
		if (!hidden) {
			return false;
		}
	} else if (hidden) {
		return false;
	}

	// The dropdown's text is the filter's only state, so these names must stay the same as the
	// items added in the constructor. "VST" stands for three plug-in types, the others for one
	// each.
	std::string const fmt = const_cast<VelmorWidgets::VelmorDropdown&> (_format_dropdown).get_text ();
	if (fmt == "VST" && info->type != Windows_VST && info->type != LXVST && info->type != MacVST) {
		return false;
	}
	if (fmt == "VST3" && info->type != VST3) {
		return false;
	}
	if (fmt == "AudioUnit" && info->type != AudioUnit) {
		return false;
	}
	if (fmt == "LV2" && info->type != LV2) {
		return false;
	}
	if (fmt == "LADSPA" && info->type != LADSPA) {
		return false;
	}
	if (fmt == "Lua" && info->type != Lua) {
		return false;
	}

	// Compared in translated form on both sides, as create_by_creator_menu () filled the dropdown
	// from the same translated text and from menu_creator ().
	std::string const creator = const_cast<VelmorWidgets::VelmorDropdown&> (_creator_dropdown).get_text ();
	if (creator != _("Show All Creators") && menu_creator (info) != creator) {
		return false;
	}
	return true;
}

// set_sensitive_widgets () refills by itself when there is search text. The refill here covers the
// remaining case, text just deleted, so each change leads to one refill.
void
PluginSelector::search_entry_changed ()
{
	set_sensitive_widgets ();
	if (_search_entry.get_text ().empty ()) {
		refill ();
	}
}

// Greys the filters exactly while they have no effect, that is when "Ignore Filters when
// searching" is on and there is something to search for.
void
PluginSelector::set_sensitive_widgets ()
{
	bool const sensitive = !(_ignore_filters_button.get_active () && !_search_entry.get_text ().empty ());
	for (Gtk::RadioButton* r : _radios) {
		r->set_sensitive (sensitive);
	}
	// Keeps the list from being refilled should the dropdowns call back while their state is
	// changed.
	refill_inhibited = true;
	_format_dropdown.set_sensitive (sensitive);
	_creator_dropdown.set_sensitive (sensitive);
	refill_inhibited = false;
	// Without search text the button that leads here makes no difference to the list, so the
	// refill is left out.
	if (!_search_entry.get_text ().empty ()) {
		refill ();
	}
}

// The names come in the order of the current sort and as the cells show them, long ones shortened.
std::vector<std::string>
PluginSelector::listed_names () const
{
	std::vector<std::string> v;
	for (auto const& row : plugin_model->children ()) {
		std::string const n = row[plugin_columns.name];
		v.push_back (n);
	}
	return v;
}

// Selects the first row whose displayed name equals name. Of several plug-ins with the same name,
// the one sorted first wins; without a match the selection is left alone and false returned.
bool
PluginSelector::select_plugin (std::string const& name)
{
	for (auto const& row : plugin_model->children ()) {
		std::string const n = row[plugin_columns.name];
		if (n == name) {
			_plugin_view.get_selection ()->unselect_all ();
			_plugin_view.get_selection ()->select (row);
			return true;
		}
	}
	return false;
}

void
PluginSelector::favorite_toggled (Glib::ustring const& path)
{
	// Clicks that arrive while the list is being rebuilt, or while a status change is under way,
	// are ignored, because the path may no longer mean the same row.
	if (row_change_guard) {
		return;
	}
	Gtk::TreeModel::iterator i = plugin_model->get_iter (path);
	if (!i) {
		return;
	}
	PluginInfoPtr const p = (*i)[plugin_columns.plugin];
	bool const fav = (*i)[plugin_columns.favorite];
	/* the cell follows when the engine says the status changed */
	row_change_guard = true;
	set_favorite (p, !fav);
	row_change_guard = false;
}

void
PluginSelector::set_favorite (PluginInfoPtr const& p, bool yn)
{
	// A plug-in has a single status, so making a hidden one a favourite also ends its being
	// hidden, and taking the mark away leaves it Normal.
	PluginManager::instance ().set_status (p->type, p->unique_id, yn ? PluginManager::Favorite : PluginManager::Normal);
	statuses_dirty = true;
}

// Updates the one row that belongs to the plug-in, if it is listed. Type and id are compared
// together, so an id used by two formats does not hit the wrong row.
void
PluginSelector::plugin_status_changed (PluginType t, std::string id, int status)
{
	for (auto row : plugin_model->children ()) {
		PluginInfoPtr const p = row[plugin_columns.plugin];
		if (p->type != t || p->unique_id != id) {
			continue;
		}
		row[plugin_columns.favorite] = status == PluginManager::Favorite;
		bool const hidden = status == PluginManager::Hidden || status == PluginManager::Concealed;
		if ((hidden && !_radios[ShowHidden]->get_active () && !_radios[ShowAll]->get_active ())
		    || (!hidden && _radios[ShowHidden]->get_active ())
		    || (status != PluginManager::Favorite && _radios[ShowFavorites]->get_active ())) {
			plugin_model->erase (row);
		}
		// Leaving the loop at once matters: the row may just have been erased, and its iterator
		// must not be advanced.
		break;
	}
	build_plugin_menu ();
}

void
PluginSelector::tags_changed (PluginType, std::string, std::string tags)
{
	Gtk::TreeModel::iterator i = _plugin_view.get_selection ()->get_selected ();
	if (i) {
		(*i)[plugin_columns.tags] = cut (tags, 32);
	}
	// Tags are usually typed in the open dialog, where this only marks the rebuild as pending; it
	// is then done once, when run () ends.
	build_plugin_menu ();
}

// Also reached by activating a row. The same plug-in may be added several times and then yields as
// many instances.
void
PluginSelector::btn_add_clicked ()
{
	Gtk::TreeModel::iterator i = _plugin_view.get_selection ()->get_selected ();
	if (!i) {
		return;
	}
	PluginInfoPtr const p = (*i)[plugin_columns.plugin];
	_to_add.push_back (p);
	refill_added ();
}

void
PluginSelector::btn_remove_clicked ()
{
	Gtk::TreeModel::iterator i = _added_view.get_selection ()->get_selected ();
	if (!i) {
		return;
	}
	// The row number serves as the index into _to_add. That holds because refill_added () writes
	// the rows in the vector's order and added_model is not sorted.
	int const n = Gtk::TreeModel::Path (i)[0];
	_to_add.erase (_to_add.begin () + n);
	refill_added ();
}

// Must follow every change of _to_add: it keeps the rows in step with the vector and allows Apply
// only while something is chosen.
void
PluginSelector::refill_added ()
{
	added_model->clear ();
	for (PluginInfoPtr const& p : _to_add) {
		Gtk::TreeModel::Row row = *added_model->append ();
		row[added_columns.name] = p->name;
		row[added_columns.plugin] = p;
	}
	set_response_sensitive (Gtk::RESPONSE_APPLY, !_to_add.empty ());
}

// Loads each plug-in for the current session and returns those that worked, in the given order.
// The names of the others are appended to failed, which is not cleared first.
SelectedPlugins
PluginSelector::load_plugins (std::vector<PluginInfoPtr> const& infos, std::vector<std::string>& failed)
{
	SelectedPlugins plugins;
	Session* s = VELMOR::SessionHandlePtr::_session;
	if (!s) {
		/* nothing can be made without a session: each is reported, none
		 * is left out without a word */
		for (PluginInfoPtr const& i : infos) {
			failed.push_back (i->name);
		}
		return plugins;
	}
	for (PluginInfoPtr const& i : infos) {
		std::shared_ptr<Plugin> p = i->load (*s);
		if (p) {
			// Use is recorded only for a plug-in that really loaded; a failed attempt leaves the
			// counts alone.
			PluginManager::instance ().stats_use_plugin (i);
			plugins.push_back (p);
		} else {
			failed.push_back (i->name);
		}
	}
	return plugins;
}

// Loads the chosen plug-ins and hands them over together; true lets run () close the dialog. If
// one of three fails, it is reported, the other two are handed over and the dialog closes. If none
// loads, no object is set or the object refuses them, false keeps the dialog open.
bool
PluginSelector::insert_chosen ()
{
	/* in list order; each one that fails is reported before the next is tried */
	std::vector<std::string> failed;
	SelectedPlugins plugins;
	for (PluginInfoPtr const& i : _to_add) {
		std::vector<std::string> f;
		// Clearing before and taking after a single load ties the loader's text to this plug-in.
		// Loading all of them in one call would leave no way to tell whose failure it describes.
		PluginLoadFailure::clear ();
		SelectedPlugins const one = load_plugins (std::vector<PluginInfoPtr> (1, i), f);
		/* what the loader said of the one that failed */
		std::string const why = PluginLoadFailure::take ();
		plugins.insert (plugins.end (), one.begin (), one.end ());
		for (std::string const& n : f) {
			PluginReport::report (_("Plugin Error"), load_failure_text (n, why));
			failed.push_back (n);
		}
	}
	// Sent once with all the failed names, after the separate reports.
	if (!failed.empty ()) {
		LoadFailed (failed);
	}
	if (!interested_object_ || plugins.empty ()) {
		return false;
	}
	/* true: the object could not take them (it says why) */
	return !interested_object_->use_plugins (plugins);
}

// The loader's reason, if there is one, is added in brackets below the general text; an empty why
// adds nothing, not even the brackets.
std::string
PluginSelector::load_failure_text (std::string const& name, std::string const& why)
{
	std::string const text = ZELT::string_compose (_("The plugin \"%1\" could not be loaded\n\nSee the Log window for more details (maybe)"), name);
	return why.empty () ? text : text + "\n\n(" + why + ")";
}

// Writes two lines per plug-in, the number of its type and then its unique id, so a reader takes
// the lines in pairs. An empty vector gives an empty string.
std::string
PluginSelector::drag_text (std::vector<PluginInfoPtr> const& v)
{
	std::string s;
	for (PluginInfoPtr const& p : v) {
		s += ZELT::string_compose ("%1\n%2\n", (int) p->type, p->unique_id);
	}
	return s;
}

void
PluginSelector::drag_data_get (Glib::RefPtr<Gdk::DragContext> const&, Gtk::SelectionData& data, guint, guint)
{
	std::vector<PluginInfoPtr> v;
	for (Gtk::TreeModel::Path const& path : _plugin_view.get_selection ()->get_selected_rows ()) {
		Gtk::TreeModel::iterator i = plugin_model->get_iter (path);
		PluginInfoPtr const p = (*i)[plugin_columns.plugin];
		v.push_back (p);
	}
	std::string const t = drag_text (v);
	// The 8 is the number of bits per unit, and the length leaves out the closing null byte. GTK
	// copies the data, so the local string may go afterwards.
	data.set (data.get_target (), 8, (guint8 const*) t.c_str (), (int) t.size ());
}

/* ---- the plug-in menu */

Gtk::Menu*
PluginSelector::plugin_menu ()
{
	if (!_plugin_menu) {
		build_plugin_menu ();
	}
	// A GTK menu can be attached to one widget at a time. It is taken off the item that last used
	// it, so that the caller can attach it to another.
	if (Gtk::Widget* w = _plugin_menu->get_attach_widget ()) {
		if (Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w)) {
			mi->unset_submenu ();
		}
	}
	return _plugin_menu;
}

// The format in brackets tells apart plug-ins that exist under one name in several formats.
std::string
PluginSelector::menu_label (PluginInfoPtr const& p)
{
	return p->name + ZELT::string_compose (" (%1)", PluginManager::plugin_type_name (p->type, false));
}

namespace {

/* names without regard to case, then the formats in their order */
bool
name_order (PluginInfoPtr const& a, PluginInfoPtr const& b)
{
	int const c = cmp_nocase_utf8 (a->name, b->name);
	return c ? c < 0 : (int) a->type < (int) b->type;
}

// Groups the plug-ins of one creator together and orders them by name within the group, as the
// creator submenus need.
bool
creator_order (PluginInfoPtr const& a, PluginInfoPtr const& b)
{
	int const c = cmp_nocase_utf8 (a->creator, b->creator);
	return c ? c < 0 : cmp_nocase_utf8 (a->name, b->name) < 0;
}

// The menu is returned without an owner: the top one is deleted by the selector, the others are
// passed to add_submenu (), which takes care of them.
Gtk::Menu*
context_menu ()
{
	Gtk::Menu* m = new Gtk::Menu;
	m->set_name ("VelmorContextMenu");
	return m;
}

} // namespace

void
PluginSelector::add_menu_item (Gtk::Menu& menu, PluginInfoPtr const& p)
{
	/* a plug-in's name is shown as it is: an underscore is no mnemonic */
	Gtk::MenuItem* mi = Gtk::manage (new Gtk::MenuItem (menu_label (p), false));
	// bind stores its own copy of p, so the item keeps its plug-in even after the list it came
	// from is gone.
	mi->signal_activate ().connect (sigc::bind (sigc::mem_fun (*this, &PluginSelector::plugin_chosen_from_menu), p));
	menu.append (*mi);
}

// Takes over sub, which from then on lives and dies with its item, so the caller must not delete
// it. Labels are shown literally here too, since tags may contain underscores.
void
PluginSelector::add_submenu (Gtk::Menu& menu, std::string const& label, Gtk::Menu* sub)
{
	Gtk::MenuItem* mi = Gtk::manage (new Gtk::MenuItem (label, false));
	mi->set_submenu (*Gtk::manage (sub));
	menu.append (*mi);
}

Gtk::Menu*
PluginSelector::create_favs_menu (PluginInfoList& all)
{
	Gtk::Menu* favs = context_menu ();
	PluginManager& pm = PluginManager::instance ();
	// Sorts the caller's list in place, and create_charts_menu () relies on that order afterwards.
	all.sort (name_order);
	for (PluginInfoPtr const& p : all) {
		if (pm.get_status (p) == PluginManager::Favorite) {
			add_menu_item (*favs, p);
		}
	}
	return favs;
}

// Picks the most used plug-ins up to the configured number, then lists them by name and not by
// use. It does not sort all itself: create_favs_menu () must have put it in name order before.
Gtk::Menu*
PluginSelector::create_charts_menu (PluginInfoList& all)
{
	Gtk::Menu* charts = context_menu ();
	PluginManager& pm = PluginManager::instance ();
	struct Used {
		PluginInfoPtr plugin;
		uint64_t count;
	};
	std::vector<Used> used;
	for (PluginInfoPtr const& p : all) {
		int64_t last;
		uint64_t count;
		// A plug-in without statistics is left out altogether and does not count as used zero
		// times.
		if (pm.stats (p, last, count)) {
			used.push_back (Used { p, count });
		}
	}
	/* the most used first; equal counts keep the name order */
	std::stable_sort (used.begin (), used.end (), [] (Used const& a, Used const& b) { return a.count > b.count; });
	// The setting is raised to zero before the cast, since a negative number turned into size_t
	// would become huge and lift the limit.
	size_t const n = std::min (used.size (), (size_t) std::max (0, UIConfiguration::instance ().get_max_plugin_chart ()));
	PluginInfoList top;
	for (size_t i = 0; i < n; ++i) {
		top.push_back (used[i].plugin);
	}
	top.sort (name_order);
	for (PluginInfoPtr const& p : top) {
		add_menu_item (*charts, p);
	}
	return charts;
}

// Makes one submenu per creator and fills the creators' dropdown along the way, so both offer the
// same names. A creator whose plug-ins are all hidden or excluded appears in neither. The dropdown
// falls back to "Show All Creators", which drops any creator chosen before.
Gtk::Menu*
PluginSelector::create_by_creator_menu (PluginInfoList& all)
{
	/* the creators' dropdown lists the menu's creators, in its order */
	refill_inhibited = true;
	_creator_dropdown.clear_items ();
	_creator_dropdown.add_menu_elem (_("Show All Creators"), sigc::mem_fun (*this, &PluginSelector::refill));
	_creator_dropdown.set_text (_("Show All Creators"));
	refill_inhibited = false;

	Gtk::Menu* by_creator = context_menu ();
	PluginManager& pm = PluginManager::instance ();
	std::map<std::string, Gtk::Menu*> submenus;
	all.sort (creator_order);
	for (PluginInfoPtr const& p : all) {
		PluginManager::PluginStatusType const st = pm.get_status (p);
		if (st == PluginManager::Hidden || st == PluginManager::Concealed || excluded (p)) {
			continue;
		}
		std::string const c = menu_creator (p);
		// A reference into the map: on first sight of a creator it is null, and assigning to it
		// below stores the new submenu. Plug-ins with an empty creator sort first, so "Unknown"
		// then heads the menu and collects later one-character creators too.
		Gtk::Menu*& sub = submenus[c];
		if (!sub) {
			_creator_dropdown.add_menu_elem (c, sigc::mem_fun (*this, &PluginSelector::refill));
			sub = context_menu ();
			add_submenu (*by_creator, c, sub);
		}
		add_menu_item (*sub, p);
	}
	return by_creator;
}

// Creates the tag submenus first, in the order the manager gives the tags, then files each plug-in
// under every tag it has. One with three tags appears in up to three submenus.
Gtk::Menu*
PluginSelector::create_by_tags_menu (PluginInfoList& all)
{
	Gtk::Menu* by_tags = context_menu ();
	PluginManager& pm = PluginManager::instance ();
	std::map<std::string, Gtk::Menu*> submenus;
	for (std::string const& t : pm.get_all_tags (PluginManager::NoHidden)) {
		if (submenus.count (t)) {
			continue;
		}
		Gtk::Menu* sub = context_menu ();
		submenus[t] = sub;
		add_submenu (*by_tags, t, sub);
	}
	all.sort (name_order);
	for (PluginInfoPtr const& p : all) {
		PluginManager::PluginStatusType const st = pm.get_status (p);
		if (st == PluginManager::Hidden || st == PluginManager::Concealed || excluded (p)) {
			continue;
		}
		for (std::string const& t : pm.get_tags (p)) {
			// A tag that got no submenu above is passed over; the lookup does not create one.
			std::map<std::string, Gtk::Menu*>::iterator i = submenus.find (t);
			if (i != submenus.end ()) {
				add_menu_item (*i->second, p);
			}
		}
	}
	return by_tags;
}

// Replaces the whole menu with a new one, or only notes that this is due while the dialog or the
// menu is on screen. It can be called at any time, as a postponed rebuild is made up for when the
// dialog's run ends or the menu closes.
void
PluginSelector::build_plugin_menu ()
{
	/* never under the user's hands: the dialog rebuilds it when it closes */
	if (get_visible ()) {
		menu_rebuild_pending = true;
		return;
	}
	/* nor under the pointer: a menu that shows it now (a strip's "New
	 * Plugin" popped up when a scan ends) keeps it until it closes */
	Gtk::Menu* shown = nullptr;
	if (_plugin_menu) {
		// The menu may hang as a submenu on an item of another menu. That outer menu counts as the
		// one shown, since closing it is what ends the use of both.
		Gtk::MenuItem* item = dynamic_cast<Gtk::MenuItem*> (_plugin_menu->get_attach_widget ());
		Gtk::Menu* holder = item ? dynamic_cast<Gtk::Menu*> (item->get_parent ()) : nullptr;
		shown = holder && holder->get_mapped () ? holder : (_plugin_menu->get_mapped () ? _plugin_menu : nullptr);
	}
	if (shown) {
		menu_rebuild_pending = true;
		// Several changes may arrive while the menu is open; one connection is enough for all of
		// them.
		if (!_rebuild_on_hide.connected ()) {
			_rebuild_on_hide = shown->signal_hide ().connect ([this] () {
				_rebuild_on_hide.disconnect ();
				_rebuild_when_idle.disconnect ();
				// Waits for the idle loop because the menu is still in the middle of closing when
				// it emits hide, and deleting it there would pull it from under GTK. Returning
				// false makes this run once; the flag is tested again as another call may have
				// done the rebuild by then.
				_rebuild_when_idle = Glib::signal_idle ().connect ([this] () {
					if (menu_rebuild_pending) {
						build_plugin_menu ();
					}
					return false;
				});
			});
		}
		return;
	}
	_rebuild_on_hide.disconnect ();
	menu_rebuild_pending = false;

	PluginManager& pm = PluginManager::instance ();
	// A copy of the lists, which the create functions below may sort as they like without
	// disturbing the manager's own.
	PluginInfoList all;
	for (PluginInfoList const& l : { pm.ladspa_plugin_info (), pm.lua_plugin_info (), pm.lv2_plugin_info (), pm.mac_vst_plugin_info (), pm.vst3_plugin_info (), pm.au_plugin_info () }) {
		all.insert (all.end (), l.begin (), l.end ());
	}

	// Frees the old items and submenus as well; pointers handed out earlier by plugin_menu () are
	// invalid from here on.
	delete _plugin_menu;
	_plugin_menu = context_menu ();
	// The favourites must be made before the popularity menu, which needs the name order this call
	// leaves in all.
	add_submenu (*_plugin_menu, _("Favorites"), create_favs_menu (all));
	Gtk::MenuItem* selector = Gtk::manage (new Gtk::MenuItem (_("Plugin Selector..."), false));
	// Leaves interested_object_ as it is, so plug-ins chosen in the dialog go to the same object
	// the menu was opened for.
	selector->signal_activate ().connect ([this] () { show_manager (); });
	_plugin_menu->append (*selector);
	_plugin_menu->append (*Gtk::manage (new Gtk::SeparatorMenuItem));
	add_submenu (*_plugin_menu, _("By Popularity"), create_charts_menu (all));
	add_submenu (*_plugin_menu, _("By Creator"), create_by_creator_menu (all));
	add_submenu (*_plugin_menu, _("By Tags"), create_by_tags_menu (all));
	_plugin_menu->show_all ();
}

// Loads the chosen plug-in and gives it to the waiting object. p comes by value and so stays valid
// even if the menu and its item are replaced meanwhile.
void
PluginSelector::plugin_chosen_from_menu (PluginInfoPtr p)
{
	/* nobody waits for it: nothing is made */
	if (!interested_object_) {
		return;
	}
	/* one that cannot be loaded inserts nothing, without a word */
	std::vector<std::string> failed;
	SelectedPlugins plugins = load_plugins (std::vector<PluginInfoPtr> (1, p), failed);
	if (interested_object_ && !plugins.empty ()) {
		interested_object_->use_plugins (plugins);
	}
	// An object is served for one choice only. It has to be set again before the menu is used the
	// next time, and no pointer to it is left behind here.
	interested_object_ = nullptr;
}

/*
 * Lets the user name a new session, pick a recent one, choose a file, or turn to the demo and news
 * pages, and answers through the dialog response. The notebook's page number is the central state:
 * tab_page_switched, session_name and session_folder all switch on it. The constructor builds the
 * pages and fills their models, and on_show then picks the first page. The handlers of the page in
 * view decide whether Open can be pressed, and the getters read the choice straight from the
 * widgets.
 */
#include <algorithm>
#include <ctime>
#include <iostream>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/buttonbox.h>
#include <gtkmm/image.h>
#include <gtkmm/menu.h>
#include <gtkmm/menu_elems.h>
#include <gtkmm/separator.h>
#include <gtkmm/sizegroup.h>
#include <gtkmm/stock.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "zelt/file_utils.h"
#include "zelt/openuri.h"
#include "zelt/search_path.h"
#include "zelt/strutils.h"
#include "zelt/transmitter.h"

#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/utils.h"

#include "widgets/misc_widgets.h"

#include "velmor/session/filename_extensions.h"
#include "velmor/util/filesystem_paths.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/scripting/lua_scripting.h"
#include "velmor/session/recent_sessions.h"
#include "velmor/session/session.h"
#include "velmor/config/session_configuration.h"
#include "velmor/session/template_utils.h"
#include "velmor/util/utils.h"

#include "app_hooks/gui_shell.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "windows/velmor_message_dialog.h"

#include "dialogs/session/session_dialog.h"
#include "program/session_names.h"

using namespace VELMOR;
using ZELT::string_compose;
using std::string;

namespace {

// The formats used in this code fit easily: "%F %H:%M" gives 16 characters for a four-digit year
// and "%F-%H-%M-%S" gives 19. A longer one must fit into 64 with its terminator, since strftime
// leaves the buffer undefined otherwise.
string
local_time_string (time_t t, char const* fmt)
{
	char buf[64];
	struct tm tm;
	localtime_r (&t, &tm);
	strftime (buf, sizeof (buf), fmt, &tm);
	return buf;
}

// Works without a configuration too; "~" then takes the place of the configured folder.
string
default_parent_dir ()
{
	return ZELT::poor_mans_glob (Config ? Config->get_default_session_parent_dir () : string ("~"));
}

// Without a shared menu hooked in, one static menu serves all calls. It lives until the next call,
// so that its items can run their handlers after the function that popped it up has returned. A
// pointer to it must not be kept longer than that.
Gtk::Menu*
popup_menu ()
{
	if (GUIShell::shared_popup_menu) {
		return GUIShell::shared_popup_menu ();
	}
	static Gtk::Menu* m = 0;
	delete m;
	m = new Gtk::Menu;
	return m;
}

} /* namespace */

// The order of the steps matters: notebook and buttons come first, then the setup functions that
// fill the pages, then the first listing of recent sessions, and the page switch signal near the
// end. cancel_not_quit changes only the text of the button; the response is RESPONSE_CANCEL either
// way.
SessionDialog::SessionDialog (DialogTab initial_tab_, string const& session_name, string const& session_path,
                              string const& template_name, bool cancel_not_quit)
	: VelmorDialog (initial_tab_ == New ? _("Session Setup") : _("Recent Sessions"), true, true)
	, layout_table (1, 1, false)
	, cancel_button (0)
	, open_button (0)
	, safe_mode_check (_("Safe Mode: Disable all Plugins"))
	, initial_tab (initial_tab_)
	, _new_name_was_edited (false)
	, have_demo_tab (Config && !Config->get_demo_session_index_url ().empty ())
	, have_news_tab (Config && !Config->get_oskerl_news_url ().empty ())
	, new_folder_chooser (Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER)
	, existing_session_chooser (Gtk::FILE_CHOOSER_ACTION_OPEN)
	, demo_folder_chooser (Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER)
	, demo_name_edited (false)
	, downloading (false)
	, cancel_download (false)
	, close_after_download (false)
	, news_index (0)
	, news_hover_zone (0)
	, news_pointer_inside (false)
	, info_scroller_label (0)
	, info_scroller_count (0)
	, updates_button (0)
	, news_button_name ("tab button")
{
	actions = Gtk::ActionGroup::create ("SessionDialog");
	// The numbers are the positions at which the pages are appended to the notebook further down.
	// A page put in between would shift them here, in tab_page_switched, in on_show and in the
	// getters.
	actions->add (Gtk::Action::create ("New", "", ""), [this] { tab_notebook.set_current_page (0); });
	actions->add (Gtk::Action::create ("Recent", "", ""), [this] { tab_notebook.set_current_page (1); });
	actions->add (Gtk::Action::create ("Open", "", ""), [this] { tab_notebook.set_current_page (2); });
	actions->add (Gtk::Action::create ("DemoSessions", "", ""), [this] { tab_notebook.set_current_page (3); });
	actions->add (Gtk::Action::create ("OskerlNews", "", ""), [this] { news_button_choice_action (); });

	set_position (Gtk::WIN_POS_CENTER);
	get_vbox ()->set_spacing (6);
	get_vbox ()->pack_start (layout_table, true, true);

	struct TabDef {
		VelmorWidgets::VelmorButton* b;
		char const* text;
		char const* action;
		int corners;
		int border;
	};
	// The last button in the column gets corner value 12, whichever it is: NEW without demo and
	// news, DEMO when only news is missing, otherwise News. The first gets 3 and those between get
	// 0. A border of -1 leaves the button's border mask untouched.
	TabDef tabs[] = {
		{ &recent_button, N_("RECENT"), "Recent", 3, 8 },
		{ &existing_button, N_("OPEN"), "Open", 0, 8 },
		{ &new_button, N_("NEW"), "New", (!have_demo_tab && !have_news_tab) ? 12 : 0, -1 },
		{ &demo_button, N_("DEMO\nSessions"), "DemoSessions", !have_news_tab ? 12 : 0, 4 },
		{ &news_button, N_("Oskerl\nNews"), "OskerlNews", 12, 4 },
	};
	Glib::RefPtr<Gtk::SizeGroup> sg = Gtk::SizeGroup::create (Gtk::SIZE_GROUP_BOTH);
	for (auto& t : tabs) {
		// N_ in the table only marks a text for translation; it is translated here.
		t.b->set_text (_(t.text));
		t.b->set_name ("tab button");
		t.b->set_tweaks (VelmorWidgets::VelmorButton::Tweaks (0x20));
		t.b->set_can_focus (true);
		t.b->set_corner_mask (t.corners);
		/* one line between neighbours in the column */
		if (t.border >= 0) {
			t.b->set_border_mask (t.border);
		}
		/* a click activates the related action (once) */
		t.b->set_related_action (actions->get_action (t.action));
		sg->add_widget (*t.b);
	}

	/* header */
	Gtk::VBox* header = Gtk::manage (new Gtk::VBox);
	{
		ZELT::Searchpath rc (velmor_data_search_path ());
		rc.add_subdirectory_to_paths ("resources");
		string image_path;
		// A missing image is no error: the header is then attached as an empty box.
		if (ZELT::find_file (rc, "Praxel-small-splash.png", image_path)) {
			Gtk::Image* image = Gtk::manage (new Gtk::Image (image_path));
			header->pack_start (*image, true, true);
		}
	}
	Gtk::AttachOptions both = Gtk::AttachOptions (Gtk::FILL | Gtk::EXPAND);
	layout_table.attach (*header, 0, 3, 0, 1, Gtk::FILL, Gtk::FILL, 0, 6);
	VelmorWidgets::VelmorHSpacer* spacer = Gtk::manage (new VelmorWidgets::VelmorHSpacer (1.0));
	spacer->set_size_request (-1, 12);
	layout_table.attach (*spacer, 0, 3, 1, 2, both, Gtk::SHRINK, 0, 6);

	int row = 2;
	// setup_announcement may return null. The rows below then move up by one, so the tab buttons
	// start at row 3 and not at row 4.
	if (Gtk::Widget* a = setup_announcement ()) {
		layout_table.attach (*a, 0, 3, 2, 3, Gtk::FILL, Gtk::FILL, 0, 6);
		row = 3;
	}
	Gtk::Label* l = Gtk::manage (new Gtk::Label);
	l->set_size_request (3, 3);
	layout_table.attach (*l, 0, 1, row, row + 1, Gtk::FILL, Gtk::FILL);
	int n = row + 1;
	layout_table.attach (recent_button, 0, 1, n, n + 1, Gtk::FILL, Gtk::FILL); ++n;
	layout_table.attach (existing_button, 0, 1, n, n + 1, Gtk::FILL, Gtk::FILL); ++n;
	layout_table.attach (new_button, 0, 1, n, n + 1, Gtk::FILL, Gtk::FILL); ++n;
	if (have_demo_tab) {
		layout_table.attach (demo_button, 0, 1, n, n + 1, Gtk::FILL, Gtk::FILL); ++n;
	}
	if (have_news_tab) {
		layout_table.attach (news_button, 0, 1, n, n + 1, Gtk::FILL, Gtk::FILL); ++n;
	}
	// n is now the row after the last button. With no announcement and all five buttons, these
	// take rows 3 to 7, so this label gets row 8 and the notebook spans from 2 to 9. The label
	// takes up the spare height, which keeps the buttons together at the top.
	l = Gtk::manage (new Gtk::Label);
	l->set_size_request (1, 1);
	layout_table.attach (*l, 0, 1, n, n + 1, Gtk::FILL, both);

	l = Gtk::manage (new Gtk::Label);
	l->set_size_request (8, -1);
	layout_table.attach (*l, 1, 2, row, n + 1, Gtk::FILL, both);
	layout_table.attach (tab_notebook, 2, 3, row, n + 1, both, both);

	tab_notebook.set_show_tabs (false);
	tab_notebook.set_show_border (false);
	// All five pages are appended even when the demo or news button is left out, so the page
	// numbers do not depend on the configuration.
	tab_notebook.append_page (new_session_page);
	tab_notebook.append_page (recent_page);
	tab_notebook.append_page (existing_session_chooser);
	tab_notebook.append_page (demo_page);
	tab_notebook.append_page (news_page);
	new_session_page.show ();
	recent_page.show ();
	existing_session_chooser.show ();
	demo_page.show ();
	news_page.show ();
	tab_notebook.show ();

	/* action area */
	cancel_button = add_button (cancel_not_quit ? Gtk::Stock::CANCEL : Gtk::Stock::QUIT, Gtk::RESPONSE_CANCEL);
	open_button = add_button (Gtk::Stock::OPEN, Gtk::RESPONSE_ACCEPT);
	// The false puts both handlers ahead of the buttons' own, and both return true. A mouse press
	// is thus answered here alone; otherwise the button would go on to emit clicked and the dialog
	// would send a second response.
	cancel_button->signal_button_press_event ().connect (sigc::mem_fun (*this, &SessionDialog::cancel_button_pressed), false);
	open_button->signal_button_press_event ().connect (sigc::mem_fun (*this, &SessionDialog::open_button_pressed), false);
	safe_mode_check.set_can_focus (true);
	safe_mode_check.set_relief (Gtk::RELIEF_NORMAL);
	safe_mode_check.set_mode (true);
	safe_mode_check.set_border_width (0);
	// Set before the handler is connected, so that showing the engine's present setting does not
	// write it back.
	safe_mode_check.set_active (Session::get_disable_all_loaded_plugins ());
	safe_mode_check.signal_clicked ().connect (sigc::mem_fun (*this, &SessionDialog::disable_plugins_clicked));

	Gtk::ButtonBox* aa = get_action_area ();
	// The two buttons leave the action area and come back inside a box, so that they share one row
	// with the safe mode check.
	aa->remove (*cancel_button);
	aa->remove (*open_button);
	Gtk::HBox* hbox = Gtk::manage (new Gtk::HBox (false, 5));
	Gtk::HButtonBox* bbox = Gtk::manage (new Gtk::HButtonBox (Gtk::BUTTONBOX_DEFAULT_STYLE, 5));
	hbox->pack_start (safe_mode_check, true, true);
	bbox->pack_start (*cancel_button);
	bbox->pack_start (*open_button);
	hbox->pack_end (*bbox, false, false);
	aa->pack_start (*hbox, true, true);
	hbox->show_all ();

	// Must be known before setup_new_session_page runs, which leaves the template list off the
	// page when a template is given.
	if (!template_name.empty ()) {
		template_override = template_name;
	}

	// This one goes first: it creates template_model, which populate_session_templates fills, and
	// connects the entry that setup_untitled_session writes to.
	setup_new_session_page ();
	setup_existing_box ();
	populate_session_templates ();
	setup_untitled_session ();
	setup_recent_sessions ();
	if (have_demo_tab) {
		setup_demo_sessions ();
		signal_response ().connect (sigc::mem_fun (*this, &SessionDialog::guard_response), false);
	}
	if (have_news_tab) {
		setup_news_page ();
	}

	recent_page.pack_start (recent_scroller, true, true);
	get_vbox ()->show_all ();

	// Comes after show_all, which would bring the scroller back. With no rows to list the scroller
	// stays hidden.
	if (redisplay_recent_sessions () < 1) {
		recent_scroller.hide ();
	} else {
		recent_scroller.show ();
		recent_scroller.set_size_request (-1, 300);
	}

	// Connected after the pages were added, so that adding them does not run the handler. The true
	// runs it after the notebook's own handler, when get_current_page already gives the new page;
	// existing_file_selected relies on that.
	tab_notebook.signal_switch_page ().connect (sigc::mem_fun (*this, &SessionDialog::tab_page_switched), true);

	disallow_idle ();
}

SessionDialog::~SessionDialog ()
{
}

void
SessionDialog::on_show ()
{
	VelmorDialog::on_show ();
	int page;
	// Any value but New and Open starts on the recent page.
	switch (initial_tab) {
	case New: page = 0; break;
	case Open: page = 2; break;
	default: page = 1; break;
	}
	if (tab_notebook.get_current_page () == page) {
		/* no page switch would happen: bring the buttons and checks up to date once */
		tab_page_switched (0, page);
	} else {
		tab_notebook.set_current_page (page);
	}
}

bool
SessionDialog::on_delete_event (GdkEventAny* ev)
{
	if (downloading) {
		/* the download loop runs on this dialog: it is cancelled, and the
		 * dialog closes once the loop has ended */
		cancel_download = true;
		close_after_download = true;
		return true;
	}
	response (Gtk::RESPONSE_CANCEL);
	return VelmorDialog::on_delete_event (ev);
}

// Can be called from the dialog's own handlers, because the deletion waits until the main loop is
// idle. deletion_queued keeps a second call from queueing another deletion of the same object.
void
SessionDialog::close_and_delete ()
{
	hide ();
	if (deletion_queued) {
		return;
	}
	deletion_queued = true;
	VELMOR_UI_UTILS::delete_when_idle (this);
}

bool
SessionDialog::open_sensitive () const
{
	return open_button && open_button->is_sensitive ();
}

// Brings the tab buttons, the Open button and the safe mode check in line with the page. on_show
// calls it with a null page pointer, so the first argument must stay unused.
void
SessionDialog::tab_page_switched (GtkNotebookPage*, guint page)
{
	new_button.set_active (page == 0);
	recent_button.set_active (page == 1);
	existing_button.set_active (page == 2);
	demo_button.set_active (page == 3);
	news_button.set_active (page == 4);

	// Open is disabled first, and the page's own handler enables it again when there is something
	// to open. On the news page it stays disabled.
	open_button->set_sensitive (false);
	if (page == 4) {
		safe_mode_check.hide ();
		set_news_button_name ("tab button");
		return;
	}
	// The news page has returned above, so this connection is cut only when another page comes up.
	news_cycle_connection.disconnect ();
	switch (page) {
	case 0:
		// Sets Open from the present name; the whole text is then selected, so that typing
		// replaces the proposed name.
		new_name_changed ();
		new_name_entry.select_region (0, -1);
		new_name_entry.grab_focus ();
		safe_mode_check.hide ();
		break;
	case 1:
		recent_session_row_selected ();
		safe_mode_check.show ();
		break;
	case 2:
		existing_file_selected ();
		safe_mode_check.show ();
		break;
	case 3:
		safe_mode_check.hide ();
		query_demo_sessions ();
		demo_name_changed ();
		break;
	}
}

// Where these calls change something, the change handlers of the list and the entry run and
// disable Open.
void
SessionDialog::clear_name ()
{
	recent_session_display.get_selection ()->unselect_all ();
	new_name_entry.set_text ("");
}

// What comes back depends on the page: the trimmed name for a new or demo session, the name of the
// selected recent one, but the full path of the file on the open page. should_be_new is written
// only on page 0 (true), on page 1 with a row selected and on page 2 (both false); elsewhere the
// caller's own value stands, so it should be initialised.
string
SessionDialog::session_name (bool& should_be_new)
{
	switch (tab_notebook.get_current_page ()) {
	case 0: {
		should_be_new = true;
		string val = new_name_entry.get_text ();
		ZELT::strip_whitespace_edges (val);
		return val;
	}
	case 1: {
		Gtk::TreeModel::iterator iter = recent_session_display.get_selection ()->get_selected ();
		if (iter) {
			should_be_new = false;
			string s = (*iter)[recent_session_columns.fullpath];
			// While the state file exists its base name is used, which for a session with several
			// snapshots is the snapshot's name and not the folder's. Otherwise the text shown in
			// the row is taken.
			if (Glib::file_test (s, Glib::FILE_TEST_IS_REGULAR)) {
				return ZELT::basename_nosuffix (s);
			}
			return (*iter)[recent_session_columns.visible_name];
		}
		return "";
	}
	case 2:
		should_be_new = false;
		return existing_session_chooser.get_filename ();
	case 3: {
		string val = demo_name_entry.get_text ();
		ZELT::strip_whitespace_edges (val);
		return val;
	}
	default:
		return "";
	}
}

// Goes with session_name. For new and demo sessions the name is made fit for a path and appended
// to the chosen parent folder, so the result need not exist yet. For a recent session it is the
// folder that holds the state file, and on the open page the folder the chooser is showing.
string
SessionDialog::session_folder ()
{
	switch (tab_notebook.get_current_page ()) {
	case 0: {
		string val = new_name_entry.get_text ();
		ZELT::strip_whitespace_edges (val);
		return Glib::build_filename (new_folder_chooser.get_filename (), legalize_for_path (val));
	}
	case 1: {
		Gtk::TreeModel::iterator iter = recent_session_display.get_selection ()->get_selected ();
		if (iter) {
			return recent_folder (iter);
		}
		return "";
	}
	case 2:
		return existing_session_chooser.get_current_folder ();
	case 3: {
		string val = demo_name_entry.get_text ();
		ZELT::strip_whitespace_edges (val);
		return Glib::build_filename (demo_folder_chooser.get_filename (), legalize_for_path (val));
	}
	default:
		return "";
	}
}

// The Empty Template row counts as a selection too, so true can go together with an empty
// session_template_name.
bool
SessionDialog::use_session_template () const
{
	return const_cast<Gtk::TreeView&> (template_chooser).get_selection ()->count_selected_rows () > 0;
}

string
SessionDialog::session_template_name () const
{
	Gtk::TreeModel::iterator iter = const_cast<Gtk::TreeView&> (template_chooser).get_selection ()->get_selected ();
	if (iter) {
		string s = (*iter)[session_template_columns.path];
		return s;
	}
	return "";
}

// Factory scripts carry the prefix "urn:velmor:", which is 11 characters long:
// "urn:velmor:/x/band.lua" is evaluated as "/x/band.lua". Other templates, no selection and a
// script that gives -1 all end at 2.
int
SessionDialog::master_channel_count ()
{
	if (!use_session_template ()) {
		return 2;
	}
	string const t = session_template_name ();
	if (t.compare (0, 11, "urn:velmor:") == 0) {
		int mc = meta_master_bus_profile (t.substr (11));
		if (mc != -1) {
			return mc;
		}
	}
	return 2;
}

namespace {

// luaL_error does not return. It jumps back to the protected call that runs the script, which then
// reports a failure, so meta_master_bus_profile answers -1.
void
instruction_limit_hook (lua_State* L, lua_Debug*)
{
	luaL_error (L, "script took too long");
}

} /* namespace */

// Gives the script's master_bus value, or 2 when the script names none. The answer is -1 when the
// file is missing, when the script fails or runs too long, or when its type is not one of the two
// accepted below.
int
SessionDialog::meta_master_bus_profile (string script_path)
{
	if (!Glib::file_test (script_path, Glib::FILE_TEST_IS_REGULAR)) {
		return -1;
	}

	/* The script runs only to describe itself: in a fresh interpreter without
	 * file, OS or module access, and stopped after a bounded amount of work. */
	lua_State* L = luaL_newstate ();
	if (!L) {
		return -1;
	}
	// These four libraries are the only ones opened. luaL_requiref leaves each module on the
	// stack, so the stack is cleared afterwards.
	luaL_requiref (L, "_G", luaopen_base, 1);
	luaL_requiref (L, LUA_STRLIBNAME, luaopen_string, 1);
	luaL_requiref (L, LUA_TABLIBNAME, luaopen_table, 1);
	luaL_requiref (L, LUA_MATHLIBNAME, luaopen_math, 1);
	lua_settop (L, 0);
	// The base library also brings functions that read files or compile code. Setting the globals
	// to nil takes them away before the script's first line runs.
	char const* unsafe[] = { "dofile", "loadfile", "load", "require", "collectgarbage", 0 };
	for (char const** u = unsafe; *u; ++u) {
		lua_pushnil (L);
		lua_setglobal (L, *u);
	}
	// Has to be in place before the script starts. The hook fires after 10,000,000 instructions
	// and so ends an endless loop, which would otherwise block the caller, since the script runs
	// inside this call.
	lua_sethook (L, instruction_limit_hook, LUA_MASKCOUNT, 10000000);

	int rv = -1;
	// Defines the velmor function that a script calls to describe itself; this one only notes type
	// and master_bus. A missing type fails the assert and with it the whole run. The literals join
	// without line breaks, which Lua accepts between these statements.
	char const* cmd = "velmorluainfo = {}"
	                  "function velmor (entry)"
	                  "  velmorluainfo['type'] = assert(entry['type'])"
	                  "  velmorluainfo['master_bus'] = entry['master_bus'] or 2"
	                  " end";
	string content;
	// Each step runs only when the one before it succeeded: define the function, read the file,
	// compile it, run it. The first failure leaves rv at -1 and goes on to lua_close.
	if (luaL_dostring (L, cmd) == 0 && ZELT::read_file (script_path, content, 1 << 20) &&
	    luaL_loadbuffer (L, content.data (), content.size (), script_path.c_str ()) == 0 &&
	    lua_pcall (L, 0, 0, 0) == 0) {
		lua_getglobal (L, "velmorluainfo");
		if (lua_istable (L, -1)) {
			// Positions count from the top of the stack. Once master_bus is pushed the table has
			// moved to -2, and once type is pushed master_bus is at -2 and type at -1.
			lua_getfield (L, -1, "master_bus");
			lua_getfield (L, -2, "type");
			// lua_isnumber also accepts a string that reads as a number, such as "6". The type has
			// to be a real string, so lua_tostring cannot return null below.
			if (lua_isnumber (L, -2) && lua_type (L, -1) == LUA_TSTRING) {
				string type = lua_tostring (L, -1);
				/* session set-up scripts */
				if (type == "SessionInit" || type == "SessionSetup") {
					rv = (int) lua_tointeger (L, -2);
				}
			}
		}
	}
	lua_close (L);
	return rv;
}

// Row 1 is "Beat Time", the second text appended in setup_new_session_page. Row 0 and no active
// row (-1) both give AudioTime.
Temporal::TimeDomain
SessionDialog::session_domain () const
{
	return const_cast<Gtk::ComboBoxText&> (time_domain_selector).get_active_row_number () == 1 ? Temporal::BeatTime
	                                                                                            : Temporal::AudioTime;
}

// During a download a press only asks the loop to stop, and the dialog stays open. Closing the
// window differs: it also sets close_after_download.
bool
SessionDialog::cancel_button_pressed (GdkEventButton*)
{
	if (downloading) {
		cancel_download = true;
		return true;
	}
	response (Gtk::RESPONSE_CANCEL);
	return true;
}

bool
SessionDialog::open_button_pressed (GdkEventButton* ev)
{
	// Holding the primary modifier while pressing Open chooses safe mode. Changing the check runs
	// disable_plugins_clicked, so the engine's flag is set before the response goes out.
	if (ev && Zedor2ezu::Keyboard::modifier_state_equals (ev->state, Zedor2ezu::Keyboard::PrimaryModifier)) {
		safe_mode_check.set_active (true);
	}
	// A demo session has to be deployed before it can be opened. When that does not succeed, no
	// response is sent and the dialog stays.
	if (tab_notebook.get_current_page () == 3 && !deploy_demo_session ()) {
		return true;
	}
	response (Gtk::RESPONSE_ACCEPT);
	return true;
}

// Passes the setting on at each change and not when the dialog is accepted, so it also holds after
// Cancel.
void
SessionDialog::disable_plugins_clicked ()
{
	Session::set_disable_all_loaded_plugins (safe_mode_check.get_active ());
}

/* ------------------------------------------------------- new-session page */

void
SessionDialog::setup_new_session_page ()
{
	new_session_page.set_spacing (8);

	Gtk::HBox* name_hbox = Gtk::manage (new Gtk::HBox (false, 8));
	Gtk::Label* name_label = Gtk::manage (new Gtk::Label (_("Session name:")));
	name_hbox->pack_start (*name_label, false, true);
	name_hbox->pack_start (new_name_entry, true, true);
	// name_edited runs ahead of the entry's own key handling and notes that the user typed. Text
	// set by the program reaches only the changed handler, so a typed name and a proposed one can
	// be told apart.
	new_name_entry.signal_key_press_event ().connect (sigc::mem_fun (*this, &SessionDialog::name_edited), false);
	new_name_entry.signal_changed ().connect (sigc::mem_fun (*this, &SessionDialog::new_name_changed));
	new_name_entry.signal_activate ().connect (sigc::mem_fun (*this, &SessionDialog::new_name_activated));

	Gtk::HBox* folder_box = Gtk::manage (new Gtk::HBox (false, 8));
	Gtk::Label* folder_label = Gtk::manage (new Gtk::Label (_("Create session folder in:")));
	folder_box->pack_start (*folder_label, false, false);
	folder_box->pack_start (new_folder_chooser, true, true);

	if (!session ()) {
		new_folder_chooser.set_current_folder (default_parent_dir ());
	} else {
		// With a session loaded, the new one is proposed beside it: for /music/song the chooser
		// starts in /music. The default folder is then offered as a shortcut. Adding it can throw,
		// and since the page works without it, the error is only logged.
		new_folder_chooser.set_current_folder (Glib::path_get_dirname (session ()->path ()));
		string const def = default_parent_dir ();
		try {
			new_folder_chooser.add_shortcut_folder (def);
		} catch (Glib::Error& e) {
			std::cerr << "new_folder_chooser.add_shortcut_folder (" << def << ") threw Glib::Error " << e.what () << std::endl;
		}
	}
	new_folder_chooser.show ();
	new_folder_chooser.set_title (_("Select folder for session"));
	Zedor2ezu::add_volume_shortcuts (new_folder_chooser);

	Gtk::HBox* domain_box = Gtk::manage (new Gtk::HBox (false, 8));
	Gtk::Label* domain_label = Gtk::manage (new Gtk::Label (_("Default Time Domain:")));
	domain_box->pack_start (*domain_label, false, false);
	domain_box->pack_start (time_domain_selector, true, true);
	time_domain_selector.append_text (_("Audio Time"));
	time_domain_selector.append_text (_("Beat Time"));
	time_domain_selector.set_active (default_session_time_domain () == Temporal::BeatTime ? 1 : 0);
	VelmorWidgets::set_tooltip (time_domain_selector,
	                            _("The time domain controls how some items on the timeline respond to tempo map editing.\n\nIf you choose Beat Time, some items (like markers) will move when you change tempo.\n\nIf you choose Audio Time, these items will not move when you change tempo.\n\nThe time domain also affects which ruler lanes will be initially visible.\n\nYou can change the session's timebase anytime in Session -> Properties."));

	Gtk::HBox* template_hbox = Gtk::manage (new Gtk::HBox);
	// With a template given by the caller, the list and its description are not put on the page.
	// The model and the view below are built all the same, since populate_session_templates and
	// the getters use them.
	if (template_override.empty ()) {
		template_hbox->set_spacing (8);
		template_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
		template_scroller.add (template_chooser);
		template_hbox->pack_start (template_scroller, true, true);
		template_desc_frame.set_name ("TextHighlightFrame");
		desc_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
		desc_scroller.add (template_desc);
		template_desc_frame.add (desc_scroller);
		template_hbox->pack_start (template_desc_frame, false, false);
	}

	template_desc.set_editable (false);
	template_desc.set_wrap_mode (Gtk::WRAP_WORD);
	template_desc.set_size_request (200, 300);
	template_desc.set_name ("TextOnBackground");
	template_desc.set_border_width (6);

	template_model = Gtk::TreeStore::create (session_template_columns);
	template_chooser.set_model (template_model);
	template_chooser.append_column (_("Template"), session_template_columns.name);
	template_chooser.append_column (_("Modified With"), session_template_columns.modified_with_short);
	template_chooser.set_headers_visible (true);
	template_chooser.get_selection ()->set_mode (Gtk::SELECTION_SINGLE);
	template_chooser.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &SessionDialog::template_row_selected));
	template_chooser.signal_button_press_event ().connect (sigc::mem_fun (*this, &SessionDialog::template_button_press), false);
	template_chooser.set_size_request (150, 300);
	if (UIConfiguration::instance ().get_use_tooltips ()) {
		template_chooser.set_tooltip_column (4);
	}

	new_session_page.pack_start (*template_hbox, true, true);
	new_session_page.pack_start (*domain_box, false, true);
	new_session_page.pack_start (*folder_box, false, true);
	new_session_page.pack_start (*name_hbox, false, true);
	new_session_page.show_all ();
}

// Joins the scripts of type SessionInit with those editor actions whose subtype has the
// SessionSetup bit. l is a copy, so appending and sorting leave the script index as it was.
VELMOR::LuaScriptList
SessionDialog::factory_templates ()
{
	VELMOR::LuaScripting& index = VELMOR::LuaScripting::instance ();
	VELMOR::LuaScriptList l = index.scripts (VELMOR::LuaScriptInfo::SessionInit);
	for (auto const& s : index.scripts (VELMOR::LuaScriptInfo::EditorAction)) {
		if (s->subtype & VELMOR::LuaScriptInfo::SessionSetup) {
			l.push_back (s);
		}
	}
	std::sort (l.begin (), l.end (), VELMOR::LuaScripting::Sorter ());
	return l;
}

// Builds the list afresh: factory scripts, then the templates found on disk, then Empty Template
// put in front. It can be called again after a change, as delete_selected_template does; the
// selection then returns to Empty Template.
void
SessionDialog::populate_session_templates ()
{
	std::vector<TemplateInfo> templates;
	find_session_templates (templates, true);
	template_model->clear ();

	for (auto const& s : factory_templates ()) {
		Gtk::TreeModel::Row row = *template_model->append ();
		row[session_template_columns.name] = s->name;
		// The prefix lets master_channel_count tell a script from a template on disk.
		row[session_template_columns.path] = "urn:velmor:" + s->path;
		row[session_template_columns.description] = s->description;
		row[session_template_columns.modified_with_short] = string_compose ("{%1}", _("Factory Template"));
		row[session_template_columns.modified_with_long] = string_compose ("{%1}", _("Factory Template"));
		row[session_template_columns.removable] = false;
	}

	for (auto const& t : templates) {
		Gtk::TreeModel::Row row = *template_model->append ();
		row[session_template_columns.name] = t.name;
		row[session_template_columns.path] = t.path;
		row[session_template_columns.description] = t.description;
		row[session_template_columns.modified_with_long] = t.modified_with;
		// Keeps the text up to the first blank: "Prog 8.1" gives "Prog". Without a blank, find
		// returns npos and substr takes the whole text.
		row[session_template_columns.modified_with_short] = t.modified_with.substr (0, t.modified_with.find (" "));
		// Without this mark delete_selected_template refuses the row, as it does for factory
		// scripts and Empty Template.
		row[session_template_columns.removable] = true;
	}

	Gtk::TreeModel::Row row = *template_model->prepend ();
	row[session_template_columns.name] = _("Empty Template");
	row[session_template_columns.path] = string ();
	row[session_template_columns.description] = _("An empty session with factory default settings.\n\nSelect this option if you are importing files to mix.");
	row[session_template_columns.modified_with_short] = "";
	row[session_template_columns.modified_with_long] = "";
	row[session_template_columns.removable] = false;

	// Runs template_row_selected, which puts the row's description beside the list.
	template_chooser.get_selection ()->select (row);
}

// The time down to the second keeps proposals apart that are made at different moments. Clearing
// the flag marks the name as proposed and not typed.
void
SessionDialog::setup_untitled_session ()
{
	new_name_entry.set_text (string_compose (_("Untitled-%1"), local_time_string (time (0), "%F-%H-%M-%S")));
	_new_name_was_edited = false;
}

void
SessionDialog::new_name_changed ()
{
	// When the text was replaced, this handler has already run again for the cleaned name and set
	// Open, so the outer call has nothing left to do.
	if (!scrub_typed_name (new_name_entry)) {
		return;
	}
	if (open_button) {
		open_button->set_sensitive (!new_name_entry.get_text ().empty ());
	}
}

// Returns true when the entry was left as it is. The handler is started again only for a text that
// really differs, so a name that cleaning does not change cannot bring up the message without end.
bool
SessionDialog::scrub_typed_name (Gtk::Entry& entry)
{
	string const name = entry.get_text ();
	string const illegal = illegal_name_characters (name);
	if (!illegal.empty ()) {
		VelmorMessageDialog msg (string_compose (_("To ensure compatibility with various systems\nsession names may not contain a '%1' character"), illegal));
		msg.run ();
		string const cleaned = scrub_session_name (name);
		if (cleaned != name) {
			/* runs the entry's handler again on the cleaned name */
			entry.set_text (cleaned);
			return false;
		}
	}
	return true;
}

bool
SessionDialog::name_edited (GdkEventKey* ev)
{
	// The Return keys accept a name and do not count as editing it, but any other key does, even
	// an arrow. The page in view tells which of the two names is meant. The result is false
	// throughout, so the key still reaches the entry.
	switch (ev->keyval) {
	case GDK_KEY_Return:
	case GDK_KEY_KP_Enter:
	case GDK_KEY_3270_Enter:
		return false;
	default:
		break;
	}
	if (tab_notebook.get_current_page () == 0) {
		_new_name_was_edited = true;
	} else if (tab_notebook.get_current_page () == 3) {
		demo_name_edited = true;
	}
	return false;
}

void
SessionDialog::new_name_activated ()
{
	response (Gtk::RESPONSE_ACCEPT);
}

void
SessionDialog::template_row_selected ()
{
	Gtk::TreeModel::iterator iter = template_chooser.get_selection ()->get_selected ();
	// Without a selection, as after the model is cleared, the last description stays.
	if (iter) {
		string s = (*iter)[session_template_columns.description];
		template_desc.get_buffer ()->set_text (s);
	}
}

bool
SessionDialog::template_button_press (GdkEventButton* ev)
{
	if (Zedor2ezu::Keyboard::is_context_menu_event (ev)) {
		show_template_context_menu (ev->button, ev->time);
	}
	// False lets the tree view handle the press as well. The menu item works on the row that is
	// selected when it is activated, not on one remembered here.
	return false;
}

void
SessionDialog::show_template_context_menu (int button, int time)
{
	Gtk::Menu* menu = popup_menu ();
	Gtk::MenuItem* item = Gtk::manage (new Gtk::MenuItem (_("Delete the selected Template")));
	item->signal_activate ().connect ([this] { delete_selected_template (); });
	menu->append (*item);
	menu->show_all ();
	menu->popup (button, time);
}

// Deletes the selected template from disk. Passing false for ask skips only the question, not the
// tests before it. The result is false when nothing is selected, a test refuses the row or the
// user does not answer Yes.
bool
SessionDialog::delete_selected_template (bool ask)
{
	Gtk::TreeModel::iterator iter = template_chooser.get_selection ()->get_selected ();
	if (!iter) {
		return false;
	}
	if (!(*iter)[session_template_columns.removable]) {
		VelmorMessageDialog msg ("This type of template cannot be deleted");
		msg.run ();
		return false;
	}
	// Path and name are copied while the row exists; iter is no longer valid once the model is
	// changed below.
	string const path = (*iter)[session_template_columns.path];
	string const name = (*iter)[session_template_columns.name];
	string const template_dir = user_template_directory ();

	/* only folders inside the user's template folder are ever removed */
	if (!ZELT::path_is_within (template_dir, path) || ZELT::canonical_path (path) == ZELT::canonical_path (template_dir)) {
		VelmorMessageDialog msg (string_compose (_("The template \"%1\" is not in the template folder and was not deleted."), name));
		msg.run ();
		return false;
	}
	if (ask) {
		VelmorMessageDialog q (*this, string_compose (_("Delete the template \"%1\" and everything in its folder?"), name),
		                       false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_YES_NO, true);
		if (q.run () != Gtk::RESPONSE_YES) {
			return false;
		}
	}
	ZELT::remove_directory (path, template_dir);
	template_model->erase (iter);
	// Searches for the templates again, so the list shows what is there after the deletion.
	populate_session_templates ();
	return true;
}

/* ----------------------------------------------------------- recent page */

void
SessionDialog::setup_recent_sessions ()
{
	recent_session_model = Gtk::TreeStore::create (recent_session_columns);
	recent_session_model->signal_sort_column_changed ().connect (sigc::mem_fun (*this, &SessionDialog::recent_session_sort_changed));
	recent_session_display.set_model (recent_session_model);
	recent_session_display.append_column (_("Session Name"), recent_session_columns.visible_name);
	recent_session_display.append_column (_("Sample Rate"), recent_session_columns.sample_rate);
	recent_session_display.append_column (_("Modified With"), recent_session_columns.modified_with);
	recent_session_display.append_column (_("Last Modified"), recent_session_columns.time_formatted);
	recent_session_display.set_headers_visible (true);
	recent_session_display.get_selection ()->set_mode (Gtk::SELECTION_SINGLE);
	recent_session_display.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &SessionDialog::recent_session_row_selected));
	recent_scroller.add (recent_session_display);
	recent_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	recent_scroller.set_shadow_type (Gtk::SHADOW_IN);
	recent_session_display.signal_row_activated ().connect (sigc::mem_fun (*this, &SessionDialog::recent_row_activated));
	recent_session_display.signal_button_press_event ().connect (sigc::mem_fun (*this, &SessionDialog::recent_button_press), false);
}

namespace {

// A file that cannot be examined gives 0, which sorts as the oldest and loses against any real
// time when the newest snapshot is looked for.
gint64
mtime_of (string const& path)
{
	GStatBuf gsb;
	if (g_stat (path.c_str (), &gsb) == 0) {
		return gsb.st_mtime;
	}
	return 0;
}

} /* namespace */

// Fills the recent list and returns the number of rows, snapshots included: a session with one
// state file counts 1, one with three counts 4, its own row and three children. Entries whose
// folder is gone or holds no usable state are skipped.
int
SessionDialog::redisplay_recent_sessions ()
{
	// The view is taken off the model while rows are added, so that it does not follow each
	// insertion. Both ways out of this function have to put the model back.
	recent_session_display.set_model (Glib::RefPtr<Gtk::TreeModel> ());
	recent_session_model->clear ();

	RecentSessions rs;
	read_recent_sessions (rs);
	if (rs.empty ()) {
		recent_session_display.set_model (recent_session_model);
		return 0;
	}

	std::sort (rs.begin (), rs.end (), [] (std::pair<string, string> const& a, std::pair<string, string> const& b) {
		return cmp_nocase (a.first, b.first) < 0;
	});

	int count = 0;
	for (auto const& entry : rs) {
		string dirname = entry.second;
		if (dirname.empty ()) {
			continue;
		}
		// Drops one trailing slash, so "/a/b/" becomes "/a/b", but leaves the root "/" alone.
		if (dirname.size () > 1 && dirname[dirname.size () - 1] == '/') {
			dirname = dirname.substr (0, dirname.size () - 1);
		}
		if (!Glib::file_test (dirname, Glib::FILE_TEST_EXISTS)) {
			continue;
		}
		std::vector<string> state_file_names = Session::possible_states (dirname);
		if (state_file_names.empty ()) {
			continue;
		}

		string state_file_basename;
		// With several states, one has to stand for the session. The name from
		// get_snapshot_from_instant is used when its file exists, otherwise the first state in the
		// list.
		if (state_file_names.size () > 1) {
			state_file_basename = Session::get_snapshot_from_instant (dirname);
			string const f = Glib::build_filename (dirname, state_file_basename + statefile_suffix);
			if (state_file_basename.empty () || !Glib::file_test (f, Glib::FILE_TEST_IS_REGULAR)) {
				state_file_basename = state_file_names.front ();
			}
		} else {
			state_file_basename = state_file_names.front ();
		}

		string const s = Glib::build_filename (dirname, state_file_basename + statefile_suffix);
		float sr;
		SampleFormat sf;
		string program_version;
		int const err = Session::get_info_from_path (s, sr, sf, program_version);
		/* (a damaged one is listed: opening it offers its backup) */
		if (err < 0 && err != -2) {
			continue;
		}

		Gtk::TreeModel::Row row = *recent_session_model->append ();
		row[recent_session_columns.fullpath] = s;
		row[recent_session_columns.time_modified] = mtime_of (s);
		// Rate and format are taken only from a result of 0. The others that get this far, -2 and
		// positive ones, are listed with placeholders.
		if (err == 0) {
			row[recent_session_columns.sample_rate] = VELMOR_UI_UTILS::rate_as_string (sr);
			switch ((int) sf) {
			case 0: row[recent_session_columns.disk_format] = "32-bit float"; break;
			case 1: row[recent_session_columns.disk_format] = "24-bit"; break;
			case 2: row[recent_session_columns.disk_format] = "16-bit"; break;
			default: row[recent_session_columns.disk_format] = ""; break;
			}
		} else {
			row[recent_session_columns.sample_rate] = "??";
			row[recent_session_columns.disk_format] = "--";
		}
		if (!program_version.empty ()) {
			// Escaped because GTK reads tooltips from a tree column as markup; the "&" in a folder
			// named "A & B" would break it.
			row[recent_session_columns.tip] = Zedor2ezu::markup_escape_text (dirname + "\n" + string_compose (_("Last modified with: %1"), program_version));
			row[recent_session_columns.modified_with] = program_version;
		} else {
			row[recent_session_columns.tip] = Zedor2ezu::markup_escape_text (dirname);
			row[recent_session_columns.modified_with] = "";
		}
		++count;

		if (state_file_names.size () > 1) {
			row[recent_session_columns.visible_name] = Glib::path_get_basename (dirname);
			// The session's row takes the newest time of its snapshots: 100, 300 and 200 give 300,
			// which later replaces the time stored above.
			gint64 most_recent = 0;
			int n = 0;
			for (auto const& snap : state_file_names) {
				Gtk::TreeModel::Row child = *recent_session_model->append (row.children ());
				child[recent_session_columns.visible_name] = snap;
				string const cs = Glib::build_filename (dirname, snap + statefile_suffix);
				child[recent_session_columns.fullpath] = cs;
				child[recent_session_columns.tip] = Zedor2ezu::markup_escape_text (dirname);
				gint64 const mt = mtime_of (cs);
				child[recent_session_columns.time_modified] = mt;
				child[recent_session_columns.time_formatted] = local_time_string (mt, "%F %H:%M");
				most_recent = std::max (most_recent, mt);
				// At most the first four snapshots have their state file read, which bounds the
				// time spent on a session with many. Later rows still get name, path and time, but
				// rate and format stay unset.
				if (n < 4) {
					/* the snapshot shown on the parent row was read above */
					bool const shown = snap == state_file_basename;
					string pv = shown ? program_version : string ();
					int const cerr = shown ? err : Session::get_info_from_path (cs, sr, sf, pv);
					if (cerr == 0) {
						child[recent_session_columns.sample_rate] = "";
						child[recent_session_columns.disk_format] = "";
					} else {
						child[recent_session_columns.sample_rate] = "??";
						child[recent_session_columns.disk_format] = "--";
					}
					if (!pv.empty ()) {
						child[recent_session_columns.tip] = Zedor2ezu::markup_escape_text (string_compose (_("Last modified with: %1"), pv));
					}
				}
				++n;
			}
			row[recent_session_columns.time_modified] = most_recent;
			count += state_file_names.size ();
		} else {
			row[recent_session_columns.visible_name] = state_file_basename;
		}
		// Read back from the row, since for a session with snapshots it is now the newest time and
		// not that of the file in s.
		gint64 const t = row[recent_session_columns.time_modified];
		row[recent_session_columns.time_formatted] = local_time_string (t, "%F %H:%M");
	}

	if (UIConfiguration::instance ().get_use_tooltips ()) {
		recent_session_display.set_tooltip_column (1);
	}
	recent_session_display.set_model (recent_session_model);
	recent_session_display.get_column (0)->set_sort_column (recent_session_columns.visible_name);
	// The column shows text in whole minutes but sorts by the number behind it, so sessions saved
	// in the same minute are still put in order.
	recent_session_display.get_column (3)->set_sort_column (recent_session_columns.time_modified);

	// The preference holds the column plus one, negative for descending, so that column 0 can have
	// a direction too: -7 is column 6 descending, 1 is column 0 ascending. A value of 0 gives
	// column -1, which like any column but 0 and 6 falls back to column 0 ascending.
	int32_t const sort = UIConfiguration::instance ().get_recent_session_sort ();
	int col = std::abs (sort) - 1;
	Gtk::SortType order = sort < 0 ? Gtk::SORT_DESCENDING : Gtk::SORT_ASCENDING;
	if (col != 0 && col != 6) {
		col = 0;
		order = Gtk::SORT_ASCENDING;
	}
	recent_session_model->set_sort_column (col, order);

	// Done after sorting, so the selected row is the one at the top.
	Gtk::TreeModel::Children children = recent_session_model->children ();
	if (!children.empty ()) {
		recent_session_display.get_selection ()->select (children.begin ());
	}
	return count;
}

void
SessionDialog::recent_session_row_selected ()
{
	if (open_button) {
		open_button->set_sensitive (recent_session_display.get_selection ()->count_selected_rows () > 0);
	}
}

void
SessionDialog::recent_row_activated (Gtk::TreePath const&, Gtk::TreeViewColumn*)
{
	response (Gtk::RESPONSE_ACCEPT);
}

void
SessionDialog::recent_session_sort_changed ()
{
	int column;
	Gtk::SortType order;
	// Negative ids stand for no sort column and are not stored. Column 6 descending becomes -7,
	// the form redisplay_recent_sessions reads. The comparison avoids a needless write when that
	// function has just applied the stored order.
	if (recent_session_model->get_sort_column_id (column, order) && column >= 0) {
		int32_t s = column + 1;
		if (order == Gtk::SORT_DESCENDING) {
			s = -s;
		}
		if (s != UIConfiguration::instance ().get_recent_session_sort ()) {
			UIConfiguration::instance ().set_recent_session_sort (s);
		}
	}
}

bool
SessionDialog::recent_button_press (GdkEventButton* ev)
{
	if (ev->type == GDK_BUTTON_PRESS && ev->button == 3) {
		Gtk::TreeModel::Path path;
		Gtk::TreeViewColumn* col;
		int cx, cy;
		// This handler runs before the tree view's own, so the row under the pointer is not
		// selected yet and has to be selected here for the menu to act on it. A press on empty
		// space keeps the old selection, and the menu is then for that row.
		if (recent_session_display.get_path_at_pos ((int) ev->x, (int) ev->y, path, col, cx, cy)) {
			recent_session_display.get_selection ()->unselect_all ();
			recent_session_display.get_selection ()->select (path);
		}
		if (recent_session_display.get_selection ()->count_selected_rows () > 0) {
			recent_context_mennu (ev);
		}
	}
	return false;
}

// Reduces a state file to its folder: a file in /s/Mix gives /s/Mix. When the file is gone the
// path comes back unchanged; recent_context_mennu then finds no folder there and shows no menu.
string
SessionDialog::recent_folder (Gtk::TreeModel::iterator const& iter) const
{
	string s = (*iter)[recent_session_columns.fullpath];
	if (Glib::file_test (s, Glib::FILE_TEST_IS_REGULAR)) {
		s = Glib::path_get_dirname (s);
	}
	return s;
}

void
SessionDialog::recent_context_mennu (GdkEventButton* ev)
{
	Gtk::TreeModel::iterator iter = recent_session_display.get_selection ()->get_selected ();
	if (!iter) {
		return;
	}
	string const s = recent_folder (iter);
	if (!Glib::file_test (s, Glib::FILE_TEST_IS_DIR)) {
		return;
	}
	// The recent list is kept by folder and not by snapshot, so a snapshot's row offers only to
	// open the folder.
	bool const is_child = recent_session_model->iter_depth (iter) > 0;
	Gtk::Menu* m = popup_menu ();
	// The false turns mnemonics off, so an underscore in the path is shown as it is. The handler
	// keeps its own copy of the path, because it runs after this function has returned.
	Gtk::MenuItem* item = Gtk::manage (new Gtk::MenuItem (s, false));
	item->signal_activate ().connect ([s] { ZELT::open_folder (s); });
	m->append (*item);
	if (!is_child) {
		m->append (*Gtk::manage (new Gtk::SeparatorMenuItem));
		item = Gtk::manage (new Gtk::MenuItem (_("Remove session from recent list")));
		item->signal_activate ().connect (sigc::mem_fun (*this, &SessionDialog::recent_remove_selected));
		m->append (*item);
	}
	m->show_all ();
	m->popup (ev->button, ev->time);
}

void
SessionDialog::recent_remove_selected ()
{
	Gtk::TreeModel::iterator iter = recent_session_display.get_selection ()->get_selected ();
	if (!iter) {
		return;
	}
	remove_recent_sessions (recent_folder (iter));
	redisplay_recent_sessions ();
}

/* ------------------------------------------------------------- open page */

void
SessionDialog::setup_existing_box ()
{
	existing_session_chooser.set_size_request (450, 300);
	existing_session_chooser.set_current_folder (default_parent_dir ());

	Gtk::FileFilter session_filter;
	session_filter.add_pattern (string ("*") + statefile_suffix);
	session_filter.set_name (string_compose (_("%1 sessions"), PROGRAM_NAME));
	existing_session_chooser.add_filter (session_filter);

	Gtk::FileFilter archive_filter;
	archive_filter.add_pattern (string ("*") + session_archive_suffix);
	archive_filter.set_name (_("Session Archives"));
	existing_session_chooser.add_filter (archive_filter);

	Gtk::FileFilter aaf_filter;
	aaf_filter.add_pattern (string ("*") + advanced_authoring_format_suffix);
	aaf_filter.set_name (_("Advanced Authoring Format (AAF)"));
	existing_session_chooser.add_filter (aaf_filter);

	// Joins the patterns of the three filters above; the session filter is still the one in force
	// at the start.
	Gtk::FileFilter all_filter;
	all_filter.add_pattern (string ("*") + statefile_suffix);
	all_filter.add_pattern (string ("*") + session_archive_suffix);
	all_filter.add_pattern (string ("*") + advanced_authoring_format_suffix);
	all_filter.set_name (_("All supported files"));
	existing_session_chooser.add_filter (all_filter);

	existing_session_chooser.set_filter (session_filter);
	Zedor2ezu::add_volume_shortcuts (existing_session_chooser);

	existing_session_chooser.signal_selection_changed ().connect (sigc::mem_fun (*this, &SessionDialog::existing_file_selected));
	existing_session_chooser.signal_file_activated ().connect (sigc::mem_fun (*this, &SessionDialog::existing_file_activated));
	/* a path typed into the chooser's location entry changes what it would
	 * open without a selection change: Open follows the typing too */
	signal_key_release_event ().connect (sigc::mem_fun (*this, &SessionDialog::existing_location_typed), false);
}

// Decides whether the chosen file can be opened. AAF files and archives are accepted by their
// ending alone; any other file has to be read. Open is off until one of the tests passes. On other
// pages the call does nothing, since Open then follows their choice.
void
SessionDialog::existing_file_selected ()
{
	if (tab_notebook.get_current_page () != 2) {
		return;
	}
	open_button->set_sensitive (false);
	string const s = existing_session_chooser.get_filename ();
	if (!Glib::file_test (s, Glib::FILE_TEST_IS_REGULAR)) {
		return;
	}
	// The extension keeps its dot, so "mix.one.two" gives ".two", and a path without a dot gives
	// an empty one.
	string::size_type dot = s.find_last_of ('.');
	string const ext = dot == string::npos ? string () : s.substr (dot);

	// The extension is put in lower case first, so capitals are accepted here; the archive tests
	// below compare it as written.
	if (ZELT::downcase (ext).compare (0, strlen (advanced_authoring_format_suffix), advanced_authoring_format_suffix) == 0 && !ext.empty ()) {
		open_button->set_sensitive (true);
		return;
	}
	if (!ext.empty () && ext.compare (0, strlen (session_archive_suffix), session_archive_suffix) == 0) {
		open_button->set_sensitive (true);
		return;
	}
	/* ".tar.xz": the extension after the last dot is ".xz" */
	if (s.size () > strlen (session_archive_suffix) &&
	    s.compare (s.size () - strlen (session_archive_suffix), string::npos, session_archive_suffix) == 0) {
		// The size is tested before the subtraction, because for a path shorter than the suffix
		// the unsigned result would wrap around and compare would throw.
		open_button->set_sensitive (true);
		return;
	}

	float sr;
	SampleFormat sf;
	string program_version;
	int const rv = Session::get_info_from_path (s, sr, sf, program_version);
	/* a damaged state file opens too: the load says what is wrong and offers its backup */
	if (rv == 0 || rv == 1 || (rv == -2 && ext == statefile_suffix)) {
		// Results 0 and 1 open. -2 counts only with the state file suffix, so an unrelated file
		// that cannot be read as a session is reported instead.
		open_button->set_sensitive (true);
		return;
	}
	report_session_info_error (rv, s);
}

bool
SessionDialog::existing_location_typed (GdkEventKey* ev)
{
	// The handler is connected to the whole dialog and sees key releases on other pages too, where
	// this call returns at once. It has to come first, because the test for Return reads the state
	// of Open that it sets.
	existing_file_selected ();
	/* Return in the location entry opens what was typed there, as Open does:
	 * the chooser itself activates only what its list shows */
	if (tab_notebook.get_current_page () == 2 && ev && (ev->keyval == GDK_KEY_Return || ev->keyval == GDK_KEY_KP_Enter) && open_sensitive ()) {
		response (Gtk::RESPONSE_ACCEPT);
		return true;
	}
	return false;
}

void
SessionDialog::existing_file_activated ()
{
	// Keeps the dialog open when what was activated is not a regular file, for example a folder.
	if (Glib::file_test (existing_session_chooser.get_filename (), Glib::FILE_TEST_IS_REGULAR)) {
		response (Gtk::RESPONSE_ACCEPT);
	}
}

/*
 * Keeps an XML store, keyed by the SHA-256 of a script's text, of which scripts the user let run
 * and which also got files and programs, and asks the questions that fill it. The store is read
 * afresh on each query, so an approval written by approve counts at once. While a session is read,
 * two hooks answer from the store without a dialog; ask_to_run_held afterwards asks once about the
 * scripts that were held. The sandbox-all option overrides a stored approval for files and
 * programs, but not one to run.
 */
#include <glib.h>
#include <glib/gstdio.h>

#include <gtkmm/checkbutton.h>
#include <gtkmm/stock.h>
#include <gtkmm/window.h>

#include "zelt/compose.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/scripting/lua_scripting.h"
#include "velmor/scripting/script_hold.h"
#include "velmor/scripting/session_scripts.h"
#include "velmor/session/session.h"
#include "velmor/util/filesystem_paths.h"

#include "config/i18n.h"
#include "config/ui_config.h"
#include "config/velmor_message_dialog.h"

#include "scripting/script_approval.h"

std::string
ScriptApproval::store_path ()
{
	return Glib::build_filename (VELMOR::user_config_directory (-1), "lua_approvals");
}

bool
ScriptApproval::in_script_folders (std::string const& path)
{
	for (std::string const& dir : VELMOR::LuaScripting::search_path ()) {
		// The separator at the end makes the match stop at a folder boundary: with the folder
		// "/a/scripts", "/a/scripts/x.lua" matches and "/a/scripts2/x.lua" does not. A path that
		// holds "/../" is refused because it could start with the folder and still lead out of it.
		const std::string d = dir + G_DIR_SEPARATOR_S;
		if (path.compare (0, d.size (), d) == 0 && path.find ("/../") == std::string::npos) {
			return true;
		}
	}
	return false;
}

std::string
ScriptApproval::hash (std::string const& text)
{
	// The length is passed along, so a text with NUL bytes is hashed to its end. GLib allocates
	// the result, hence the copy and the g_free.
	gchar* h = g_compute_checksum_for_data (G_CHECKSUM_SHA256, reinterpret_cast<guchar const*> (text.data ()), text.size ());
	const std::string r (h ? h : "");
	g_free (h);
	return r;
}

namespace {

/* the kept approval of the text: none, to run, or to run with files and programs */
enum class Kept { None, Run, Files };

Kept
kept_approval (std::string const& text)
{
	const std::string path = ScriptApproval::store_path ();
	// A store that is missing, unreadable or has another root element counts as no approval, so
	// the user is asked again.
	if (!Glib::file_test (path, Glib::FILE_TEST_IS_REGULAR)) {
		return Kept::None;
	}
	XMLTree tree;
	if (!tree.read (path) || !tree.root () || tree.root ()->name () != "ApprovedScripts") {
		return Kept::None;
	}
	const std::string h = ScriptApproval::hash (text);
	// approve adds entries and does not change old ones, so one text can have several. The scan
	// goes on after a run-only match: with files false in the first entry and true in the second,
	// k becomes Run and then Files is returned.
	Kept k = Kept::None;
	for (XMLNode const* n : tree.root ()->children ("Script")) {
		std::string stored;
		if (n->get_property ("sha256", stored) && stored == h) {
			/* kept before there was an approval to run only: with files */
			bool files = true;
			n->get_property ("files", files);
			if (files) {
				return Kept::Files;
			}
			k = Kept::Run;
		}
	}
	return k;
}

} // namespace

bool
ScriptApproval::approved (std::string const& text)
{
	return kept_approval (text) == Kept::Files;
}

bool
ScriptApproval::run_approved (std::string const& text)
{
	return kept_approval (text) != Kept::None;
}

bool
ScriptApproval::approve (std::string const& name, std::string const& origin, std::string const& text, bool files)
{
	// A wider approval covers a narrower request: a text kept with files returns here when asked
	// for with files false, so it is not lowered and nothing is written.
	if (files ? approved (text) : run_approved (text)) {
		return true;
	}
	const std::string path = store_path ();
	XMLTree tree;
	XMLNode* root = nullptr;
	// Entries already stored are carried over through a copy of the root. When there is no usable
	// store, a new root is begun that will hold just this entry.
	if (Glib::file_test (path, Glib::FILE_TEST_IS_REGULAR) && tree.read (path) && tree.root () && tree.root ()->name () == "ApprovedScripts") {
		root = new XMLNode (*tree.root ());
	} else {
		root = new XMLNode ("ApprovedScripts");
	}
	XMLNode* n = root->add_child ("Script");
	n->set_property ("sha256", hash (text));
	n->set_property ("name", name);
	n->set_property ("origin", origin);
	n->set_property ("files", files);
	XMLTree out;
	out.set_root (root);
	g_mkdir_with_parents (Glib::path_get_dirname (path).c_str (), 0755);
	/* written aside, then moved over the old one */
	const std::string tmp = path + ".tmp";
	// The rename comes only after a complete write, so a failed write leaves the old store as it
	// was. The temporary file lies in the same folder, which keeps the move within one file
	// system.
	if (!out.write (tmp) || g_rename (tmp.c_str (), path.c_str ()) != 0) {
		g_unlink (tmp.c_str ());
		ZELT::error << ZELT::string_compose (_("The approval of the script \"%1\" could not be saved in %2"), name, path) << ZELT::endmsg;
		return false;
	}
	return true;
}

bool
ScriptApproval::may_run_unsandboxed (Gtk::Window* parent, std::string const& name, std::string const& origin, std::string const& text)
{
	// Tested before the store, so with the option on even an approved text stays sandboxed and no
	// dialog appears.
	if (UIConfiguration::instance ().get_sandbox_all_lua_scripts ()) {
		return false;
	}
	if (approved (text)) {
		return true;
	}
	const std::string msg = ZELT::string_compose (
	    _("The Lua script \"%1\" came with %2.\n\n"
	      "Allowed, it can read and write your files and start programs.\n"
	      "Kept sandboxed, it runs without them (and may fail).\n"
	      "Allow only scripts you trust: the answer is kept for this text\n"
	      "of the script, a changed script is asked about again.\n\n"
	      "SHA-256: %3"),
	    name, origin, hash (text));
	VelmorMessageDialog d (parent, msg, false, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_NONE, true);
	d.set_title (_("Allow Lua Script"));
	d.add_button (_("Keep Sandboxed"), Gtk::RESPONSE_REJECT);
	d.add_button (_("Allow"), Gtk::RESPONSE_ACCEPT);
	d.set_default_response (Gtk::RESPONSE_REJECT);
	const int r = d.run ();
	d.hide ();
	// Closing the window gives another response than ACCEPT and so also keeps the sandbox. A
	// refusal is not stored; the next call asks again.
	if (r != Gtk::RESPONSE_ACCEPT) {
		return false;
	}
	// The result is not needed: the user's answer holds for this run even if saving fails, which
	// approve reports itself.
	approve (name, origin, text);
	return true;
}

void
ScriptApproval::ask_for_session_scripts (std::string const&)
{
	VELMOR::ScriptHold::begin ([] (std::string const& text) { return run_approved (text); });
	/* asked nothing while the state is read: the scripts let run before keep their answer */
	VELMOR::SessionScripts::TrustRequest = [] (std::string const&, std::string const& script) {
		return !UIConfiguration::instance ().get_sandbox_all_lua_scripts () && approved (script);
	};
}

void
ScriptApproval::stop_asking ()
{
	// Undoes both hooks of ask_for_session_scripts, so the two calls belong in pairs around the
	// reading of the state.
	VELMOR::ScriptHold::end ();
	VELMOR::SessionScripts::TrustRequest = nullptr;
}

bool
ScriptApproval::ask_to_run_held (Gtk::Window* parent, VELMOR::Session* session, std::string const& origin)
{
	if (!session) {
		return false;
	}
	// A copy of its own, so the texts approved below are the ones listed in the dialog.
	const std::vector<VELMOR::HeldScript> held = session->held_scripts ();
	if (held.empty ()) {
		return false;
	}
	std::string list;
	for (VELMOR::HeldScript const& h : held) {
		if (h.kind == VELMOR::HeldScript::SessionScript) {
			// Sixteen of the 64 hexadecimal digits are shown to keep the line short; the store
			// compares the full hash.
			list += ZELT::string_compose (_("  session script \"%1\"  (SHA-256 %2)\n"), h.name, hash (h.text).substr (0, 16));
		} else {
			list += ZELT::string_compose (_("  Lua plug-in \"%1\" on \"%2\"  (SHA-256 %3)\n"), h.name, h.where, hash (h.text).substr (0, 16));
		}
	}
	const std::string msg = ZELT::string_compose (
	    _("%1 carries Lua scripts that run when allowed:\n\n%2\n"
	      "None of them has run. Not run, they stay in the session as they are "
	      "(its Lua plug-ins inactive) and are saved with it; Window > Run the "
	      "Session's Scripts asks again.\n\n"
	      "Run only scripts you trust: the answer is kept for these texts, a "
	      "changed script is asked about again."),
	    origin, list);
	VelmorMessageDialog d (parent, msg, false, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_NONE, true);
	d.set_title (_("Run Lua Scripts"));
	Gtk::CheckButton files (_("Let them read and write files and start programs"));
	// With the sandbox-all option on, the check box is not added to the dialog and with_files
	// below stays false.
	const bool may_have_files = !UIConfiguration::instance ().get_sandbox_all_lua_scripts ();
	if (may_have_files) {
		d.get_vbox ()->pack_start (files, false, false);
		files.show ();
	}
	d.add_button (_("Don't Run"), Gtk::RESPONSE_REJECT);
	d.add_button (_("Run"), Gtk::RESPONSE_ACCEPT);
	d.set_default_response (Gtk::RESPONSE_REJECT);
	const int r = d.run ();
	d.hide ();
	if (r != Gtk::RESPONSE_ACCEPT) {
		return false;
	}
	const bool with_files = may_have_files && files.get_active ();
	// Held scripts with the same text share one entry: the first call writes it, and the next
	// finds it and returns early.
	for (VELMOR::HeldScript const& h : held) {
		approve (h.name, origin, h.text, with_files);
	}
	session->run_held_scripts (with_files);
	return true;
}

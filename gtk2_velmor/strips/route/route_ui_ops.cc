/* RouteUI: the route operations the views put into their menus (rename,
 * comments, colour, (de)activation, denormal protection, routing windows,
 * duplication, saving as a template). Windows kept once per route are found
 * in the route's window slots or in the class-wide routing-window maps, so
 * every view of a route reaches the same window. */

#include "strips/route/route_ui.h"

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <gtkmm/stock.h>

#include "zelt/compose.h"
#include "zelt/transmitter.h"

#include "velmor/mixer/send.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/mixer/core_selection.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"
#include "velmor/util/filesystem_paths.h"
#include "velmor/util/utils.h"

#include "widgets/dialogs.h"

#include "app_hooks/gui_shell.h"
#include "text/i18n.h"
#include "utils/utils.h"
#include "windows/velmor_message_dialog.h"
#include "dialogs/session/save_template_dialog.h"
#include "editing/editor/public_editor.h"
#include "strips/route/patch_change_grid_dialog.h"
#include "routing/io_name_rules.h"
#include "routing/io_selector_window.h"
#include "strips/route/route_comment_editor.h"
#include "strips/route/route_gui_slots.h"
#include "strips/route/stripable_colour_dialog.h"

using namespace VELMOR;
using VELMOR_UI_UTILS::delete_when_idle;

namespace {

/* the route's comment window, made the first time it is asked for (it
 * files itself in the route's window slots) */
RouteCommentEditor*
comment_editor_of (std::shared_ptr<Route> const& r)
{
	RouteGuiSlots& slots = route_gui_slots (r->id ());
	if (!slots.comment_window) {
		new RouteCommentEditor (r);
	}
	return dynamic_cast<RouteCommentEditor*> (slots.comment_window);
}

} // namespace

bool
RouteUI::verify_new_route_name (std::string const& name)
{
	if (legalize_for_universal_path (name) != name) {
		VelmorMessageDialog colon_msg (
		        _("The name includes special characters (<>:\"/\\|?*) which is discouraged in track and bus names, due to filename restrictions on some systems.\n"),
		        false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK);
		colon_msg.run ();
		return false;
	}
	/* the route's ports are named after it: no control character (DEL
	 * included) either, as every other rename of a track or bus refuses */
	std::string const why = io_name_refusal (name);
	if (!why.empty ()) {
		VelmorMessageDialog msg (why, false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK);
		msg.run ();
		return false;
	}
	return true;
}

void
RouteUI::route_rename ()
{
	if (!_route) {
		return;
	}
	VelmorWidgets::Prompter name_prompter (true);
	name_prompter.set_title (is_track () ? _("Rename Track") : _("Rename Bus"));
	name_prompter.set_prompt (_("New name:"));
	name_prompter.set_initial_text (_route->name ());
	name_prompter.add_button (_("Rename"), Gtk::RESPONSE_ACCEPT);
	name_prompter.set_response_sensitive (Gtk::RESPONSE_ACCEPT, false);
	name_prompter.show_all ();

	while (name_prompter.run () == Gtk::RESPONSE_ACCEPT) {
		std::string result;
		name_prompter.get_result (result);
		name_prompter.hide ();
		if (result.empty ()) {
			return;
		}
		if (verify_new_route_name (result)) {
			/* the engine refuses a name another route or the session itself
			 * uses; say so instead of keeping the old name silently */
			bool const legal = result == _route->name () || !_session || _session->io_name_is_legal (result);
			if (legal && _route->set_name (result)) {
				return;
			}
			VelmorMessageDialog used (ZELT::string_compose (_("The name \"%1\" is already in use or reserved. The %2 keeps its name."),
			                                          result, is_track () ? _("track") : _("bus")),
			                          false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK);
			used.run ();
		}
		/* the text stays for another try */
	}
}

void
RouteUI::toggle_comment_editor ()
{
	if (!_route) {
		return;
	}
	if (RouteCommentEditor* e = comment_editor_of (_route)) {
		e->toggle ();
	}
}

void
RouteUI::open_comment_editor ()
{
	if (!_route) {
		return;
	}
	if (RouteCommentEditor* e = comment_editor_of (_route)) {
		e->open ();
	}
}

void
RouteUI::choose_color (Gtk::Window* parent)
{
	if (!_route) {
		return;
	}
	RouteGuiSlots& slots = route_gui_slots (_route->id ());
	if (!slots.color_dialog) {
		new StripableColorDialog (_route);
	}
	if (StripableColorDialog* d = dynamic_cast<StripableColorDialog*> (slots.color_dialog)) {
		d->popup (parent);
	}
}

void
RouteUI::set_route_active (bool yn, bool apply_to_selection)
{
	/* singletons and mix busses are never (de)activated this way */
	auto change = [yn] (std::shared_ptr<Route> r, void* src) {
		if (r && !r->is_singleton () && r->praxel_bus_number () == 0) {
			r->set_active (yn, src);
		}
	};
	if (!apply_to_selection) {
		change (_route, this);
		return;
	}
	for (auto const& s : command_selection ()) {
		change (std::dynamic_pointer_cast<Route> (s), this);
	}
}

StripableList
RouteUI::command_selection () const
{
	StripableList selected;
	if (PublicEditor::instance ()) {
		selected = PublicEditor::instance ()->selected_stripables ();
	} else if (_session) {
		/* without an editor the session's own selection is the track selection */
		CoreSelection::StripableAutomationControls sac;
		_session->selection ().get_stripables (sac);
		for (auto const& s : sac) {
			if (s.stripable) {
				selected.push_back (s.stripable);
			}
		}
	}
	return selected;
}

void
RouteUI::duplicate_selected_routes ()
{
	if (GUIShell::duplicate_routes) {
		GUIShell::duplicate_routes ();
	}
}

void
RouteUI::toggle_denormal_protection ()
{
	if (denormal_menu_item && _route && denormal_menu_item->get_active () != _route->denormal_protection ()) {
		_route->set_denormal_protection (denormal_menu_item->get_active ());
	}
}

void
RouteUI::edit_input_configuration ()
{
	if (!_route) {
		return;
	}
	ZELT::ID const id = _route->id ();
	if (input_selectors.find (id) == input_selectors.end ()) {
		input_selectors[id] = new IOSelectorWindow (_session, _route->input (), false);
	}
	IOSelectorWindow* w = input_selectors[id];
	if (w->get_visible ()) {
		w->get_toplevel ()->get_window ()->raise ();
	} else {
		w->present ();
	}
}

void
RouteUI::edit_output_configuration ()
{
	if (!_route) {
		return;
	}
	std::shared_ptr<IO> io;
	if (std::shared_ptr<InternalSend> send = std::dynamic_pointer_cast<InternalSend> (_current_delivery)) {
		io = send->output ();
	}
	if (!io) {
		io = _route->output ();
	}
	ZELT::ID const id = _route->id ();
	if (output_selectors.find (id) == output_selectors.end ()) {
		output_selectors[id] = new IOSelectorWindow (_session, io, false);
	}
	IOSelectorWindow* w = output_selectors[id];
	if (w->get_visible ()) {
		w->get_toplevel ()->get_window ()->raise ();
	} else {
		w->present ();
	}
}

void
RouteUI::delete_ioselector (std::map<ZELT::ID, IOSelectorWindow*>& m, std::shared_ptr<Route> r)
{
	if (!r) {
		return;
	}
	auto i = m.find (r->id ());
	if (i != m.end ()) {
		delete i->second;
		m.erase (i);
	}
}

void
RouteUI::select_midi_patch ()
{
	if (!_route) {
		return;
	}
	RouteGuiSlots& slots = route_gui_slots (_route->id ());
	PatchChangeGridDialog* d = dynamic_cast<PatchChangeGridDialog*> (slots.patch_selector_dialog);
	if (!d) {
		d = new PatchChangeGridDialog (_route);
		slots.patch_selector_dialog = d;
	}
	d->present ();
}

PatchChangeGridDialog*
RouteUI::patch_change_dialog () const
{
	if (!_route) {
		return 0;
	}
	return dynamic_cast<PatchChangeGridDialog*> (route_gui_slots (_route->id ()).patch_selector_dialog);
}

void
RouteUI::delete_patch_change_dialog ()
{
	if (!_route) {
		return;
	}
	RouteGuiSlots& slots = route_gui_slots (_route->id ());
	delete slots.patch_selector_dialog;
	slots.patch_selector_dialog = 0;
}

void
RouteUI::save_as_template ()
{
	if (!_route) {
		return;
	}
	std::string const dir = user_route_template_directory ();
	if (g_mkdir_with_parents (dir.c_str (), 0755) != 0) {
		ZELT::error << ZELT::string_compose (_("Cannot create template directory %1"), dir) << ZELT::endmsg;
		return;
	}
	SaveTemplateDialog* d = new SaveTemplateDialog (_route->name (), _route->comment ());
	d->signal_response ().connect ([this, d] (int r) { save_as_template_dialog_response (r, d); });
	d->show ();
}

void
RouteUI::save_as_template_dialog_response (int response, SaveTemplateDialog* d)
{
	if (response == Gtk::RESPONSE_ACCEPT && _route) {
		std::string const name = d->get_template_name ();
		std::string const description = d->get_description ();
		/* the name becomes a file of the template folder and nothing else:
		 * no folder separators, no name that means a folder */
		std::string const file = legalize_for_universal_path (name);
		std::string const dir = user_route_template_directory ();
		std::string const path = Glib::build_filename (dir, file + template_suffix);
		if (file.find_first_not_of (" .") == std::string::npos || Glib::path_get_dirname (path) != Glib::path_get_dirname (Glib::build_filename (dir, "x"))) {
			VelmorMessageDialog msg (*d, _("A template needs a name."), false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, true);
			msg.run ();
			d->show ();
			return;
		}
		if (Glib::file_test (path, Glib::FILE_TEST_EXISTS)) {
			if (!VELMOR_UI_UTILS::overwrite_file_dialog (*d, _("Confirm Template Overwrite"),
			                                             _("A template already exists with that name. Do you want to overwrite it?"))) {
				/* the dialog stays for another name */
				d->show ();
				return;
			}
		}
		if (_route->save_as_template (path, name, description) != 0) {
			VelmorMessageDialog msg (*d, ZELT::string_compose (_("Could not save the template to %1"), path), false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, true);
			msg.run ();
			d->show ();
			return;
		}
		/* the lists of templates (the mixer's among them) take the new one */
		VELMOR::Session::RouteTemplatesChanged ();
	}
	delete_when_idle (d);
}

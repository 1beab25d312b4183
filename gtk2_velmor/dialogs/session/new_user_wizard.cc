#include <fcntl.h>
#include <unistd.h>

#include <glibmm/fileutils.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "zelt/compose.h"
#include "zelt/failed_constructor.h"
#include "zelt/file_utils.h"
#include "zelt/search_path.h"

#include "zedor2ezu/colors.h"
#include "zedor2ezu/utils.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/util/filesystem_paths.h"

#include "program/program.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "utils/utils.h"

#include "dialogs/session/new_user_wizard.h"

using ZELT::string_compose;
using std::string;

namespace {

/* the manual's topic on what to set up before the first session */
char const* const first_time_topic = PROGRAM_MANUAL_URL "setting-up-your-system/first-time-configuration/";

/* "use-cocoa-invalidation" back at its default for the running system: only
 * older macOS releases (before Darwin 19) redraw through Cocoa's
 * invalidation, and there is no Cocoa here, so it is off */
void
set_default_cocoa_invalidation ()
{
	UIConfiguration::instance ().set_use_cocoa_invalidation (false);
}

} // namespace

NewUserWizard::NewUserWizard ()
	: VelmorDialog (PROGRAM_NAME, true, true)
	, config_modified_flag (false)
	, default_dir_chooser (_("Default Session Location"), Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER)
	, clip_lib_chooser (_("Default sample library location"), Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER)
{
	set_position (Gtk::WIN_POS_CENTER);
	set_border_width (12);

	icon_pixbuf = VELMOR_UI_UTILS::get_icon ("Praxel-icon_48px", string ());
	if (!icon_pixbuf) {
		throw failed_constructor ();
	}
	std::vector<Glib::RefPtr<Gdk::Pixbuf>> window_icons;
	for (char const* name : { "Praxel-icon_16px", "Praxel-icon_22px", "Praxel-icon_32px", "Praxel-icon_48px" }) {
		Glib::RefPtr<Gdk::Pixbuf> icon = VELMOR_UI_UTILS::get_icon (name, string ());
		if (icon) {
			window_icons.push_back (icon);
		}
	}
	if (!window_icons.empty ()) {
		Gtk::Window::set_default_icon_list (window_icons);
	}

	setup_new_user_page ();
}

bool
NewUserWizard::required ()
{
	if (Glib::file_test (VELMOR::been_here_before_path (-1), Glib::FILE_TEST_EXISTS)) {
		return false;
	}
	set_default_cocoa_invalidation ();
	return true;
}

void
NewUserWizard::setup_new_user_page ()
{
	Gdk::Color bg;
	Zedor2ezu::set_color_from_rgba (bg, UIConfiguration::instance ().color ("theme:bg darker"));

	Gtk::VBox* page = Gtk::manage (new Gtk::VBox);

	ZELT::Searchpath rc (VELMOR::velmor_data_search_path ());
	rc.add_subdirectory_to_paths ("resources");
	string splash_file;
	if (ZELT::find_file (rc, "Praxel-small-splash.png", splash_file)) {
		Gtk::EventBox* splash_box = Gtk::manage (new Gtk::EventBox);
		splash_box->modify_bg (Gtk::STATE_NORMAL, bg);
		splash_box->add (*Gtk::manage (new Gtk::Image (splash_file)));
		page->pack_start (*splash_box, false, false);
	}

	Gtk::VBox* inner = Gtk::manage (new Gtk::VBox (false, 16));
	inner->set_border_width (32);

	Gtk::Label* welcome = Gtk::manage (new Gtk::Label);
	welcome->set_justify (Gtk::JUSTIFY_CENTER);
	welcome->set_markup (string_compose ("<span size=\"x-large\">%1</span>",
	                                     string_compose (_("Welcome to %1.\n\nThere are a few things that need to be \nconfigured before you start using the program.\n\nIf you're not sure, use the defaults. These \nsettings can be changed later in preferences."), PROGRAM_NAME)));
	inner->pack_start (*welcome, false, false);

	Gtk::Label* more = Gtk::manage (new Gtk::Label);
	more->set_markup (string_compose (_("Learn more in the <a href=\"%1\">manual</a>."), first_time_topic));
	inner->pack_start (*more, true, true);

	Gtk::HBox* spacer = Gtk::manage (new Gtk::HBox);
	spacer->set_size_request (-1, 12);
	inner->pack_start (*spacer, false, false);

	Gtk::Table* t = Gtk::manage (new Gtk::Table (2, 2));
	t->set_row_spacings (12);
	t->set_col_spacings (12);
	auto row_label = [] (string const& text) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label);
		l->set_markup (string_compose ("<span size=\"x-large\">%1</span>", text));
		l->set_alignment (1.0, 0.5);
		return l;
	};
	t->attach (*row_label (_("Default session location:")), 0, 1, 0, 1, Gtk::FILL, Gtk::FILL);
	t->attach (default_dir_chooser, 1, 2, 0, 1, Gtk::FILL, Gtk::FILL);
	t->attach (*row_label (_("Default sample location:")), 0, 1, 1, 2, Gtk::FILL, Gtk::FILL);
	t->attach (clip_lib_chooser, 1, 2, 1, 2, Gtk::FILL, Gtk::FILL);

	default_dir_chooser.set_current_folder (ZELT::poor_mans_glob (VELMOR::Config->get_default_session_parent_dir ()));
	clip_lib_chooser.set_current_folder (VELMOR::clip_library_dir (true));
	for (Gtk::FileChooserButton* c : { &default_dir_chooser, &clip_lib_chooser }) {
		Zedor2ezu::add_volume_shortcuts (*c);
	}
	default_dir_chooser.signal_selection_changed ().connect (sigc::mem_fun (*this, &NewUserWizard::default_dir_changed));
	clip_lib_chooser.signal_selection_changed ().connect (sigc::mem_fun (*this, &NewUserWizard::clip_lib_changed));

	Gtk::HBox* centred = Gtk::manage (new Gtk::HBox);
	centred->pack_start (*t, true, false);
	inner->pack_start (*centred, false, false);

	page->pack_start (*inner, true, true);

	Gtk::EventBox* page_box = Gtk::manage (new Gtk::EventBox);
	page_box->add (*page);
	Gtk::HBox* frame = Gtk::manage (new Gtk::HBox);
	frame->set_border_width (2);
	frame->pack_start (*page_box, true, true);
	Gtk::EventBox* outer = Gtk::manage (new Gtk::EventBox);
	outer->modify_bg (Gtk::STATE_NORMAL, bg);
	outer->add (*frame);

	Gtk::HBox* bottom = Gtk::manage (new Gtk::HBox);
	bottom->set_size_request (-1, 8);

	get_vbox ()->pack_start (*outer, true, true);
	get_vbox ()->pack_start (*bottom, true, true);
	get_vbox ()->show_all ();

	Gtk::Button* apply = add_button (Gtk::Stock::APPLY, Gtk::RESPONSE_APPLY);
	apply->signal_button_press_event ().connect (sigc::mem_fun (*this, &NewUserWizard::on_apply), false);
	/* the button activated from the keyboard: the same step */
	Gtk::Dialog::signal_response ().connect ([this] (int r) {
		if (r == Gtk::RESPONSE_APPLY) {
			on_apply (nullptr);
		}
	});
	get_action_area ()->show_all ();
	set_has_separator (false);
	set_resizable (false);
}

/* A chooser that shows no folder (its start folder is gone, say) answers
 * with an empty name: that is no folder to keep. */

void
NewUserWizard::default_dir_changed ()
{
	string const folder = default_dir_chooser.get_filename ();
	if (folder.empty ()) {
		return;
	}
	VELMOR::Config->set_default_session_parent_dir (folder);
	config_modified_flag = true;
}

void
NewUserWizard::clip_lib_changed ()
{
	string const folder = clip_lib_chooser.get_filename ();
	if (folder.empty ()) {
		return;
	}
	VELMOR::Config->set_clip_library_dir (folder);
	config_modified_flag = true;
}

bool
NewUserWizard::on_apply (GdkEventButton*)
{
	string const folder = default_dir_chooser.get_filename ();
	if (!folder.empty () && folder != VELMOR::Config->get_default_session_parent_dir ()) {
		config_modified_flag = true;
	}
	if (config_modified_flag) {
		if (!folder.empty ()) {
			VELMOR::Config->set_default_session_parent_dir (folder);
		}
		VELMOR::Config->save_state ();
	}

	/* the marker that this version has been set up; a failure only means
	 * the wizard comes again next time */
	int const fd = ::open (VELMOR::been_here_before_path (-1).c_str (), O_CREAT | O_TRUNC | O_RDWR, 0666);
	if (fd >= 0) {
		::close (fd);
	}

	_signal_response.emit (Gtk::RESPONSE_OK);
	return true;
}

bool
NewUserWizard::on_delete_event (GdkEventAny*)
{
	_signal_response.emit (Gtk::RESPONSE_CLOSE);
	return true;
}

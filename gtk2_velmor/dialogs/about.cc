/*
 * Fills the toolkit's about dialog in the constructor: the logo and credits come from a resource
 * file and constant tables, the version text from a static function that needs no dialog. Closing
 * the box hides it, so its widgets and the configuration dialog stay alive between uses. The
 * Config button leads to that second dialog, which is made on the first click and deleted with the
 * about box. A splash image that is missing or cannot be read is logged, and the rest of the box
 * is still built.
 */
#include "dialogs/about.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/buttonbox.h>
#include <gtkmm/frame.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "zelt/compose.h"
#include "zelt/transmitter.h"
#include "zelt/file_utils.h"
#include "zelt/openuri.h"
#include "zelt/search_path.h"

#include "velmor/util/filesystem_paths.h"
#include "velmor/util/revision.h"

#include "program/program.h"
#include "text/i18n.h"
#include "utils/utils.h"
#include "dialogs/config_info_dialog.h"

namespace {

// The closing nullptr is what ends the constructor's loop, so new names go above it.
char const* const authors[] = {
	"The Praxel developers",
	"The Velmor engine developers",
	"The contributors of the plug-in line",
	"The contributors of the meter and tuner GUIs",
	nullptr
};

/* one block per language: its name and a colon, then a tab and one
 * translator per line; each block ends with a space */
char const* const translator_blocks[] = {
	"French:\n\tThe Praxel translation team\n",
	"German:\n\tThe Praxel translation team\n",
	"Spanish:\n\tThe Praxel translation team\n",
	nullptr
};

// The preprocessor makes the choice, so the label names the processor the program was built for,
// not the one it runs on: an i386 build on a 64-bit machine still reports i386.
std::string
processor_label ()
{
#if defined(__x86_64__) || defined(_M_X64)
	return _("Intel 64-bit (x86-64)");
#elif defined(__aarch64__)
	return _("ARM 64-bit (aarch64)");
#elif defined(__i386__)
	return _("Intel 32-bit (i386)");
#elif defined(__arm__)
	return _("ARM 32-bit (armhf)");
#else
	return _("Unknown processor");
#endif
}

} // namespace

std::string
About::version_text ()
{
	// The numbered placeholders let a translation reorder the parts. %3 is the engine's revision
	// and %4 the processor, so an aarch64 build ends with "ARM 64-bit (aarch64)".
	return ZELT::string_compose (_("%1%2\n(rev %3)\n%4%5"), PROGRAM_VERSION, "", VELMOR::revision, processor_label (), "");
}

About::About ()
	: _config_info (nullptr)
{
	std::string splash_file;
	ZELT::Searchpath spath (VELMOR::velmor_data_search_path ());
	spath.add_subdirectory_to_paths ("resources");
	if (ZELT::find_file (spath, "Praxel-splash.png", splash_file)) {
		// A file that was found can still be unreadable or no valid image, and create_from_file
		// then throws. Catching it here keeps the constructor from failing over a missing logo.
		try {
			set_logo (Gdk::Pixbuf::create_from_file (splash_file));
		} catch (...) {
			ZELT::error << _("Could not find splash file") << endmsg;
		}
	} else {
		ZELT::error << _("Could not find splash file") << endmsg;
	}

	std::vector<Glib::ustring> a;
	for (char const* const* p = authors; *p; ++p) {
		a.push_back (*p);
	}
	set_authors (a);

	std::string translators;
	// The toolkit takes the translator credits as one string, so the blocks are joined in table
	// order up to the nullptr.
	for (char const* const* p = translator_blocks; *p; ++p) {
		translators += *p;
		translators += ' ';
	}
	set_translator_credits (translators);

	set_copyright (_("Copyright (C) the Praxel developers\n"
	                 "Praxel comes with ABSOLUTELY NO WARRANTY.\n"
	                 "It is free software, and you may redistribute it under the terms of its licence."));
	set_name ("Praxel");
	set_website (PROGRAM_WEBSITE_URL);
	set_website_label (_("praxel.example.org"));
	set_version (version_text ());

	Gtk::Frame* frame = Gtk::manage (new Gtk::Frame);
	frame->set_border_width (8);
	frame->set_shadow_type (Gtk::SHADOW_ETCHED_OUT);
	Gtk::HBox* box = Gtk::manage (new Gtk::HBox);
	Gtk::Image* logo = Gtk::manage (new Gtk::Image (VELMOR_UI_UTILS::get_icon ("dolby_logo_small_white")));
	box->pack_start (*logo, true, false, 6);
	Gtk::Label* notice = Gtk::manage (new Gtk::Label);
	notice->set_markup (_("<small>The object-audio renderer and the master file\n"
	                      "storage are used under licence from their maker;\n"
	                      "their names and logos are trademarks of their owner.</small>"));
	notice->set_justify (Gtk::JUSTIFY_LEFT);
	notice->set_padding (4, 4);
	box->pack_start (*notice, false, false);
	frame->add (*box);
	frame->show_all ();
	get_vbox ()->pack_end (*frame, false, false, 0);

	Gtk::Button* config = Gtk::manage (new Gtk::Button (_("Config")));
	get_action_area ()->add (*config);
	// Position 0 puts Config ahead of the buttons the toolkit has already placed in the action
	// area.
	get_action_area ()->reorder_child (*config, 0);
	config->signal_clicked ().connect (sigc::mem_fun (*this, &About::show_config_info));
	config->show ();

	// The toolkit's own close button answers with RESPONSE_CANCEL. The lookup may give null or
	// another kind of widget, hence both tests before connecting.
	if (Gtk::Widget* close = get_widget_for_response (Gtk::RESPONSE_CANCEL)) {
		if (Gtk::Button* b = dynamic_cast<Gtk::Button*> (close)) {
			b->signal_clicked ().connect (sigc::mem_fun (*this, &Gtk::Widget::hide));
		}
	}
	/* the window manager's close, and Escape, answer with a response too */
	signal_response ().connect ([this] (int) { hide (); });

	set_url_hook (sigc::ptr_fun (&About::launch_homepage));
	/* (the toolkit's dialog would open wherever the window manager puts it,
	 * or at the screen's corner without one) */
	VELMOR_UI_UTILS::place_like_dialogs (*this);
}

About::~About ()
{
	// Still null if Config was never clicked, and deleting null does nothing.
	delete _config_info;
}

void
About::show_config_info ()
{
	if (!_config_info) {
		_config_info = new ConfigInfoDialog;
		_config_info->set_transient_for (*this);
	}
	/* modal over the about box, without a main loop of its own: its answer
	 * (any) hides it, and the about box takes clicks again at once */
	_config_info->set_modal (true);
	_config_info->present ();
}

void
About::launch_homepage (Gtk::AboutDialog&, Glib::ustring const& link)
{
	(void) ZELT::open_uri (link);
}

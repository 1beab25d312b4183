/*
 * Checks a proposed I/O name byte by byte and, through accept_io_name, shows the reason for a
 * refusal in a message.
 */
#include "routing/io_name_rules.h"

#include "zelt/compose.h"

#include "text/i18n.h"
#include "windows/velmor_message_dialog.h"

std::string
io_name_refusal (std::string const& name)
{
	for (char c : name) {
		if (c == ':') {
			return _("A ':' cannot be part of the name: it separates the parts of a port's name.");
		}
	}
	for (char c : name) {
		// The cast matters where char is signed: the bytes of a UTF-8 letter such as "é" would be
		// negative there, hence below 0x20, and the name would be refused.
		if ((unsigned char) c < 0x20 || c == 0x7f) {
			return _("Line breaks, tabs and other control characters cannot be part of the name.");
		}
	}
	return std::string ();
}

bool
accept_io_name (std::string const& name, std::string const& what, std::string const& old_name, Gtk::Window* parent)
{
	std::string const why = io_name_refusal (name);
	if (why.empty ()) {
		return true;
	}
	std::string const text = ZELT::string_compose (_("The %1 keeps its name \"%2\"."), what, old_name);
	VelmorMessageDialog msg (parent, why, false, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_OK, true);
	msg.set_secondary_text (text);
	msg.run ();
	return false;
}

#pragma once

/* The row of buttons on a strip that shows to which VCAs its track, bus or
 * VCA is assigned: "-VCAs-" when none, otherwise one button per VCA with
 * its number in its colour. Releasing the first button on any of them
 * opens a menu of the VCAs to assign and unassign, with "Unassign All".
 * The row rebuilds itself when the assignments or the VCAs change. */

#include <memory>

#include <gtkmm/box.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/menu.h>

#include "zelt/signals.h"
#include "velmor/session/session_handle.h"

#include "widgets/velmor_button.h"

namespace VELMOR {
class Stripable;
class VCA;
}

/* Made by the mixer strip (managed, in its bottom table) and by the mixer's
 * VCA pane (one assignment row under each VCA strip). Assignments made from
 * its menu reach the engine at once, with no undo step. */
class ControlSlaveUI : public Gtk::HBox, public VELMOR::SessionHandlePtr
{
public:
	explicit ControlSlaveUI (VELMOR::Session*);
	~ControlSlaveUI () override;

	/* Binds the row (null: "-VCAs-" only); it unbinds itself when the
	 * stripable drops its references. */
	void set_stripable (std::shared_ptr<VELMOR::Stripable>);
	/* The buttons again from the stripable's masters; nothing while the
	 * session is being deleted. */
	void update_vca_display ();

	/* for tests and the strips: the "-VCAs-" button and the menu last opened */
	VelmorWidgets::VelmorButton& vca_button () { return _vca_button; }
	Gtk::Menu* assign_menu () const { return _assign_menu; }

	/* Button 1 pops the assignment menu: a check item per VCA (a VCA's
	 * own row leaves out itself and the VCAs it masters) and "Unassign
	 * All" when assigned to any. Never takes the event. */
	bool vca_button_release (GdkEventButton*, uint32_t);
	bool specific_vca_button_release (GdkEventButton*, uint32_t);
	/* Assigns the stripable to the VCA of that number, or unassigns it,
	 * as the item now says. */
	void vca_menu_toggle (Gtk::CheckMenuItem*, uint32_t vca_number);
	void unassign_all ();

private:
	void add_vca_button (std::shared_ptr<VELMOR::VCA>);
	void master_property_changed ();
	bool slaved_to (std::shared_ptr<VELMOR::VCA> const&) const;

	std::shared_ptr<VELMOR::Stripable> _stripable;
	ZELT::ScopedConnectionList _stripable_connections;
	ZELT::ScopedConnectionList _master_connections;
	VelmorWidgets::VelmorButton _vca_button;
	Gtk::Menu* _assign_menu;
};

#pragma once

/* The colour chooser of one stripable; at most one per route, kept in the
 * route's window slots. The chosen colour goes into the stripable's
 * presentation info. */

#include <memory>

#include <gtkmm/colorselection.h>

namespace VELMOR {
class Stripable;
}

class StripableColorDialog : public Gtk::ColorSelectionDialog
{
public:
	StripableColorDialog (std::shared_ptr<VELMOR::Stripable>);
	~StripableColorDialog () override;

	void popup (Gtk::Window* parent);

private:
	void finish (int response);
	std::weak_ptr<VELMOR::Stripable> _stripable;
};

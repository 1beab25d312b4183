/* A dropdown that shows a control's value and offers preset values. */
#pragma once

#include <memory>

#include "widgets/velmor_dropdown.h"
#include "zelt/signals.h"

namespace VelmorWidgets {

/* A dropdown that shows and sets a control's value: its menu holds presets
 * (add_controllable_preset), the scroll wheel moves the value by a twentieth of
 * its fader travel. The control is held weakly; GUI thread. */
class VelmorDisplay : public VelmorDropdown
{
public:
	explicit VelmorDisplay (Element e = default_elements);
	~VelmorDisplay () override;

	void set_controllable (std::shared_ptr<ZELT::Controllable>);
	std::shared_ptr<ZELT::Controllable> get_controllable () const { return _controllable.lock (); }
	/* A menu item that sets the control to `value` (in the control's own
	 * units). */
	void add_controllable_preset (std::string const& caption, float value);
	void controllable_changed ();

protected:
	bool on_scroll_event (GdkEventScroll*) override;

private:
	std::weak_ptr<ZELT::Controllable> _controllable;
	ZELT::ScopedConnection _watch;
};

} // namespace VelmorWidgets

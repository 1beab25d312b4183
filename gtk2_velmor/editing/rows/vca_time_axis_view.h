#pragma once

/* The row of a VCA: its name, solo and mute buttons and its gain fader,
 * with the per-row GUI properties under "vtv <vca id>". */

#include <memory>

#include "widgets/slider_controller.h"
#include "widgets/velmor_button.h"

#include "editing/rows/route_time_axis_view.h"

namespace VELMOR {
class VCA;
}

class VCATimeAxisView : public StripableTimeAxisView
{
public:
	VCATimeAxisView (PublicEditor&, VELMOR::Session*, VelmorCanvas::Canvas&);
	~VCATimeAxisView () override;

	void set_vca (std::shared_ptr<VELMOR::VCA>);
	std::shared_ptr<VELMOR::VCA> vca () const { return _vca; }
	std::shared_ptr<VELMOR::Stripable> stripable () const override;
	std::string state_id () const override;
	bool name_entry_changed (std::string const&) override;
	void build_display_menu () override;

	VelmorWidgets::VelmorButton solo_button;
	VelmorWidgets::VelmorButton mute_button;

private:
	void update_controls ();
	std::shared_ptr<VELMOR::VCA> _vca;
	VelmorWidgets::HSliderController* gain_slider;
	ZELT::ScopedConnectionList vca_connections;
};

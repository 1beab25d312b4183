#pragma once

/* The row of an audio track or bus, with its audio lane. */

#include "editing/rows/route_time_axis_view.h"

class AudioStreamView;

/* Made by the editor for each audio track or bus the session adds, and kept
 * in the editor's row list. */
class AudioTimeAxisView : public RouteTimeAxisView
{
public:
	AudioTimeAxisView (PublicEditor&, VELMOR::Session*, VelmorCanvas::Canvas&);
	~AudioTimeAxisView () override;

	void set_route (std::shared_ptr<VELMOR::Route>) override;
	/* the lane as an audio lane; null when it is none */
	AudioStreamView* audio_view () const;
	void first_idle () override;

	/* an inactive route's header shows its name alone, and its lanes go */
	void route_active_changed () override;
	/* the header's style names, by track or bus and by the route's state */
	void update_control_names ();

	/* with apply_to_selection, on every selected audio row (this one only
	 * when it is selected) */
	void show_all_automation (bool apply_to_selection = false) override;
	void show_existing_automation (bool apply_to_selection = false) override;
	void hide_all_automation (bool apply_to_selection = false) override;

	/* the lane of a parameter of the route's own (fader, trim, mute, pan),
	 * made when missing and marked shown or not; a plug-in's lanes are the
	 * route row's, other kinds are refused with a warning */
	std::shared_ptr<AutomationTimeAxisView> create_automation_child (Noktal::Parameter const&, bool show);

private:
	void parameter_changed (std::string const&);
	/* f on every selected audio row, walked over a copy of the selection */
	void for_each_selected_audio_row (std::function<void (AudioTimeAxisView&)> const&);

	sigc::connection _ui_param_connection;
};

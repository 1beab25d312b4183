#pragma once

/* PraxelModeSelector: the word of an integer-valued control's current mode
 * on a small key, with a menu of the modes. A choice applies to the strip's
 * route, or through a lookup of the same control on other routes to the
 * routes the selection and groups include, or (primary+tertiary) to every
 * track or every mix bus. Derived: the automation-mode selector (sets a
 * control's automation state) and three read-only legends. GUI thread. */

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include <gtkmm/menu.h>

#include "zelt/controllable.h"
#include "zelt/signals.h"

#include "strips/console/praxel_widget.h"

namespace VELMOR {
class AutomationControl;
class Route;
class RouteGroup;
}

class PraxelModeSelector : public PraxelWidget, public ZELT::ScopedConnectionList
{
public:
	typedef std::function<std::shared_ptr<ZELT::Controllable> (std::shared_ptr<VELMOR::Route>)> ControlGetter;
	typedef bool (VELMOR::RouteGroup::*GroupTest) () const;

	PraxelModeSelector (VelmorCanvas::Item* parent, GroupTest);
	~PraxelModeSelector () override;

	void set_mode_strings (std::list<std::string> const&);
	void set_mode_strings (std::list<std::pair<int, std::string>> const&);

	virtual void set_controllable (std::shared_ptr<VELMOR::Stripable>, std::shared_ptr<ZELT::Controllable>, ControlGetter);
	virtual void set_mode (int);
	virtual bool mode_button_press (GdkEvent*);

	void update_display () override;
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool) const override;
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;

	bool click_handler (GdkEvent*);
	/* the word shown now ("?" for a mode without one) */
	std::string mode_word () const;
	Gtk::Menu* mode_menu () const { return _mode_menu; }
	float mode () const { return _mode; }

	std::string _color_name;

protected:
	void build_mode_menu ();

	std::map<int, std::string> _mode_strings;
	ControlGetter _control_getter;
	GroupTest _group_test;
	sigc::connection _event_connection;
	Gtk::Menu* _mode_menu;
	float _mode;
	bool _apply_to_all;
};

class PraxelAutomationModeSelector : public PraxelModeSelector
{
public:
	PraxelAutomationModeSelector (VelmorCanvas::Item* parent);
	~PraxelAutomationModeSelector () override;

	void set_controllable (std::shared_ptr<VELMOR::Stripable>, std::shared_ptr<ZELT::Controllable>, ControlGetter) override;
	void set_mode (int) override;
	/* an empty control, or one without an automation list, leaves the
	 * selector unbound */
	virtual void set_auto_controllable (std::shared_ptr<VELMOR::AutomationControl>);
	void automation_state_changed ();

private:
	std::shared_ptr<VELMOR::AutomationControl> _auto_control;
};

/* read-only captions naming what a knob does by a mode control's value */
class PraxelCompLegend : public PraxelModeSelector
{
public:
	PraxelCompLegend (VelmorCanvas::Item* parent);
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;
	std::string legend () const;
};

class PraxelHystLegend : public PraxelModeSelector
{
public:
	PraxelHystLegend (VelmorCanvas::Item* parent);
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool) const override {}
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;
	std::string legend () const;
};

class PraxelHoldLegend : public PraxelModeSelector
{
public:
	PraxelHoldLegend (VelmorCanvas::Item* parent);
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool) const override {}
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;
	std::string legend () const;
};

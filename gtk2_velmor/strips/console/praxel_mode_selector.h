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

/* A press pops a new menu of the mode words; the choice is written at once
 * and the key follows the control's changes from the engine. */
class PraxelModeSelector : public PraxelWidget, public ZELT::ScopedConnectionList
{
public:
	// finds the same control on another route (null when it has none)
	typedef std::function<std::shared_ptr<ZELT::Controllable> (std::shared_ptr<VELMOR::Route>)> ControlGetter;
	// the group property that decides whether a choice goes to the group
	typedef bool (VELMOR::RouteGroup::*GroupTest) () const;

	// Made by the console sections as child canvas items, owned by the section.
	PraxelModeSelector (VelmorCanvas::Item* parent, GroupTest);
	~PraxelModeSelector () override;

	// the menu's words: numbered 0, 1, 2 ... in list order, or with their values
	void set_mode_strings (std::list<std::string> const&);
	void set_mode_strings (std::list<std::pair<int, std::string>> const&);

	// binds the selector (null: unbound); without a getter a choice goes to the
	// bound control alone
	virtual void set_controllable (std::shared_ptr<VELMOR::Stripable>, std::shared_ptr<ZELT::Controllable>, ControlGetter);
	// writes the mode (no group) to the same control of every route the selection
	// and the group test include, or with Primary+Tertiary held at the click of
	// every track (or every mix bus, on a mix bus's strip)
	virtual void set_mode (int);
	// pops a new menu of the mode words
	virtual bool mode_button_press (GdkEvent*);

	void update_display () override;
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool) const override;
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;

	bool click_handler (GdkEvent*);
	/* the word shown now ("?" for a mode without one) */
	std::string mode_word () const;
	Gtk::Menu* mode_menu () const { return _mode_menu; }
	// the mode shown (999 before the first binding)
	float mode () const { return _mode; }

	std::string _color_name;

protected:
	void build_mode_menu ();

	// mode value to word
	std::map<int, std::string> _mode_strings;
	ControlGetter _control_getter;
	GroupTest _group_test;
	sigc::connection _event_connection;
	Gtk::Menu* _mode_menu;
	float _mode;
	// the menu was popped with Primary+Tertiary
	bool _apply_to_all;
};

// Shows and sets the automation state (Manual, Play, Write ...) of one control.
class PraxelAutomationModeSelector : public PraxelModeSelector
{
public:
	PraxelAutomationModeSelector (VelmorCanvas::Item* parent);
	~PraxelAutomationModeSelector () override;

	// not for this kind (it prints a warning); bind with set_auto_controllable
	void set_controllable (std::shared_ptr<VELMOR::Stripable>, std::shared_ptr<ZELT::Controllable>, ControlGetter) override;
	// sets the bound control's automation state (this route only)
	void set_mode (int) override;
	/* an empty control, or one without an automation list, leaves the
	 * selector unbound */
	virtual void set_auto_controllable (std::shared_ptr<VELMOR::AutomationControl>);
	void automation_state_changed ();

private:
	std::shared_ptr<VELMOR::AutomationControl> _auto_control;
};

/* read-only captions naming what a knob does by a mode control's value */
// "Attk", "Ratio" or "Rels" by the compressor's mode
class PraxelCompLegend : public PraxelModeSelector
{
public:
	PraxelCompLegend (VelmorCanvas::Item* parent);
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;
	std::string legend () const;
};

// "Hyst", "Knee" or nothing
class PraxelHystLegend : public PraxelModeSelector
{
public:
	PraxelHystLegend (VelmorCanvas::Item* parent);
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool) const override {}
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;
	std::string legend () const;
};

/* "Hold" or "Ratio" over the gate's hold knob by the expander switch (0:
 * gate, 1: expander); it takes no clicks. */
class PraxelHoldLegend : public PraxelModeSelector
{
public:
	PraxelHoldLegend (VelmorCanvas::Item* parent);
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool) const override {}
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;
	std::string legend () const;
};

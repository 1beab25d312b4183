#pragma once

/* The strip tests (and the mixer's): the shared fixture of routes' views,
 * in a program whose only plug-ins are the build tree's console strip. */

#include <string>

#include <gtkmm/box.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

#include "../common/route_test_env.h"

#include "config/ui_config.h"
#include "strips/console/praxel_strip.h"
#include "strips/route/route_ui.h"

namespace StripsTest {
using namespace RouteTest;

/* The item of a menu labelled `label`; null when there is none. */
inline Gtk::MenuItem*
menu_item (Gtk::Menu& m, std::string const& label)
{
	for (Gtk::Widget* w : m.get_children ()) {
		Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
		if (mi && mi->get_label () == label) {
			return mi;
		}
	}
	return nullptr;
}

/* A route's view that is nothing but RouteUI: its buttons, menus and
 * windows, packed nowhere. */
class BareRouteView : public RouteUI
{
public:
	BareRouteView (VELMOR::Session* s) : RouteUI (s) {}
	void set_button_names () override {}
	void route_property_changed (ZELT::PropertyChange const&) override {}
	void self_delete () override {}
};

/* A console strip section with no widgets of its own that holds whatever
 * widgets a test puts on it, drawn on the section panel (or, with `panel`
 * false, on the plain strip background). */
class SectionHolder : public PraxelStripSpacer
{
public:
	SectionHolder (VelmorCanvas::Item* p, bool panel) : PraxelStripSpacer (p), _panel (panel) {}
	void render_bg (Cairo::RefPtr<Cairo::Context> c, bool f, bool s) override
	{
		if (_panel) {
			PraxelStripSpacer::render_bg (c, f, s);
		} else {
			PraxelStrip::render_bg (c, f, s);
		}
	}

private:
	bool _panel;
};

/* The section holder's canvas, `height` tall at strip scale 1. */
class SectionHolderCanvas : public PraxelStripCanvas
{
public:
	SectionHolderCanvas (float height, bool panel) : _height (height) { _strip = holder = new SectionHolder (root (), panel); }
	float natural_height () const override { return _height; }
	SectionHolder* holder;

private:
	float _height;
};

/* A session whose test window shows one section holder, at strip scale 1. */
class SectionHolderFixture : public SessionFixture
{
protected:
	void hold_sections (float height, bool panel = true)
	{
		UIConfiguration::instance ().set_praxel_strip_scale (1.0);
		_canvas = Gtk::manage (new SectionHolderCanvas (height, panel));
		_window->add (*_canvas);
		show_window_with (*_canvas);
	}
	SectionHolderCanvas* _canvas = nullptr;
};

/* A session whose test window holds a row (`_box`) that cases pack strips'
 * widgets into, side by side, at strip scale 1. */
class StripRowFixture : public SessionFixture
{
protected:
	void SetUp () override
	{
		SessionFixture::SetUp ();
		UIConfiguration::instance ().set_praxel_strip_scale (1.0);
		_box = Gtk::manage (new Gtk::HBox (false, 2));
		_window->add (*_box);
	}
	Gtk::HBox* _box = nullptr;
};

} // namespace StripsTest

/*
 * Checks the base class of the interface settings with a small store that has fixed answers.
 * Creating a Store registers it as the one instance, the tests then go through the base class
 * interface, and the end of the scope must unregister it again.
 */
#include <gtest/gtest.h>

#include "zelt/xml.h"

#include "zedor2ezu/ui_config_base.h"

using namespace Zedor2ezu;

namespace {

/* The smallest store: two colours and one modifier. */
class Store : public UIConfigurationBase
{
public:
	// Registers the object with the base class, through which exists() and instance() find it.
	Store() { _instance = this; }
	XMLNode& get_state() const override { return *new XMLNode("UI"); }
	int set_state(XMLNode const&, int) override { return 0; }
	void map_parameters(std::function<void(std::string)>&) override {}
	XMLNode* get_variables(std::string const& which) const override { return new XMLNode(which); }
	void set_variables(XMLNode const&) override {}
	float get_ui_scale() override { return 1.5f; }
	bool get_all_floating_windows_are_dialogs() const override { return false; }
	bool get_widget_prelight() const override { return true; }
	// Any name but "fill" reports failure and gives opaque magenta. The failed pointer may be
	// null.
	Color color(std::string const& name, bool* failed) const override
	{
		if (failed) {
			*failed = name != "fill";
		}
		return name == "fill" ? 0x336699ffu : 0xff00ffffu;
	}
	SVAModifier modifier(std::string const& name) const override
	{
		// The negative channels stay untouched, so "half" sets alpha alone. Unknown names give the
		// default modifier, which has no effect.
		return name == "half" ? SVAModifier(SVAModifier::Assign, -1, -1, 0.5) : SVAModifier();
	}
	Pango::FontDescription get_normal_font() const override { return Pango::FontDescription("Sans 10"); }
	Pango::FontDescription get_small_font() const override { return Pango::FontDescription("Sans 8"); }
	Pango::FontDescription get_normal_monospace_font() const override { return Pango::FontDescription("Mono 10"); }
	Pango::FontDescription get_small_monospace_font() const override { return Pango::FontDescription("Mono 8"); }
	Pango::FontDescription get_small_velmor_font() const override { return Pango::FontDescription("Sans 8"); }
	Gtk::WindowPosition get_default_window_position() const override { return Gtk::WIN_POS_MOUSE; }
};

} // namespace

TEST(UIConfigurationBase, RegisteredStoreAndDefaults)
{
	// Holds only if no other store is alive in this program.
	EXPECT_FALSE(UIConfigurationBase::exists());
	{
		Store s;
		ASSERT_TRUE(UIConfigurationBase::exists());
		UIConfigurationBase& c = UIConfigurationBase::instance();
		// Starts as true, so finding false proves that color() wrote it.
		bool failed = true;
		EXPECT_EQ(c.color("fill", &failed), 0x336699ffu);
		EXPECT_FALSE(failed);
		// Alpha 0.5 packs as 0x80, and the RGB bytes come through unchanged.
		EXPECT_EQ(c.color_mod("fill", "half"), 0x33669980u);
		EXPECT_EQ(c.color_mod(0x112233ffu, "unknown"), 0x112233ffu) << "an unknown modifier changes nothing";
		// The scale is the UI scale times 102400, here 153600.
		EXPECT_FLOAT_EQ(c.get_font_scale(), 1.5f * 102400.f);
		int changed = 0;
		c.ColorsChanged.connect([&] { ++changed; });
		c.ColorsChanged();
		EXPECT_EQ(changed, 1);
	}
	EXPECT_FALSE(UIConfigurationBase::exists()) << "a destroyed store leaves no pointer behind";
}

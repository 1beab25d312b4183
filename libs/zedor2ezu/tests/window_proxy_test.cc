/*
 * Exercises WindowProxy, WindowTitle and Application against the running GTK main loop. TestProxy
 * supplies the window that the base class shows, hides and drops, and counts how often it had to
 * build one. Showing, hiding and geometry take effect through events, so the tests wait with
 * run_until before they check results. Saved state travels from get_state through XML into a fresh
 * proxy, which must report the same values.
 */
#include <memory>

#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "zelt/xml.h"

#include "zedor2ezu/window_proxy.h"
#include "zedor2ezu/window_title.h"

#include "gui_env.h"

using namespace Zedor2ezu;
using namespace Zedor2ezuTest;

namespace {

class TestProxy : public WindowProxy
{
public:
	TestProxy(std::string const& name) : WindowProxy(name, "Menu " + name) {}
	TestProxy(std::string const& name, XMLNode const& node) : WindowProxy(name, "Menu " + name, node) {}

	// Builds only while _window is null and create is true, so made counts constructions, not
	// calls. _window is set before setup(), which gets no argument telling it which window to
	// prepare.
	Gtk::Window* get(bool create = false) override
	{
		if (!_window && create) {
			_window = new Gtk::Window;
			_window->add(*Gtk::manage(new Gtk::Label("content of " + name())));
			++made;
			setup();
		}
		return _window;
	}

	int made = 0;
};

int
prop_int(XMLNode const& n, char const* name)
{
	// Starts at a value no test expects, so a property that leaves v untouched fails the
	// comparison instead of reading an indeterminate int.
	int v = -999;
	n.get_property(name, v);
	return v;
}

} // namespace

TEST(WindowProxy, NamesAndLazyWindow)
{
	TestProxy p("mixer-strip");
	EXPECT_EQ(p.action_name(), "toggle-mixer-strip");
	EXPECT_EQ(p.menu_name(), "Menu mixer-strip");
	EXPECT_EQ(p.get(false), nullptr);
	EXPECT_FALSE(p.visible());
	p.hide();
	EXPECT_EQ(p.made, 0) << "hiding makes no window";

	int mapped = 0, unmapped = 0;
	p.signal_map.connect([&] { ++mapped; });
	p.signal_unmap.connect([&] { ++unmapped; });
	p.present();
	ASSERT_EQ(p.made, 1);
	ASSERT_TRUE(run_until([&] { return mapped == 1; }));
	EXPECT_TRUE(p.visible());

	p.toggle();
	ASSERT_TRUE(run_until([&] { return unmapped == 1; }));
	EXPECT_FALSE(p.visible());
	p.toggle();
	ASSERT_TRUE(run_until([&] { return mapped == 2; }));
	EXPECT_EQ(p.made, 1) << "the same window comes back";

	/* closing through the window manager hides, the window stays */
	GdkEvent* del = gdk_event_new(GDK_DELETE);
	// gdk_event_free() drops a reference on the event's window, so the event needs one of its own;
	// without g_object_ref the live window would lose its reference.
	del->any.window = GDK_WINDOW(g_object_ref(p.get()->get_window()->gobj()));
	gtk_main_do_event(del);
	gdk_event_free(del);
	ASSERT_TRUE(run_until([&] { return unmapped == 2; }));
	EXPECT_NE(p.get(false), nullptr);

	p.drop_window();
	EXPECT_EQ(p.get(false), nullptr);
	p.present();
	EXPECT_EQ(p.made, 2) << "a dropped window is made anew on demand";
	p.drop_window();
}

TEST(WindowProxy, StateRoundTrip)
{
	std::unique_ptr<XMLNode> ui(new XMLNode("UI"));
	{
		TestProxy p("editor-list");
		p.present();
		Gtk::Window* w = p.get();
		w->resize(321, 234);
		w->move(40, 50);
		// The window manager may apply size and position late and separately; saving before both
		// arrive would record older geometry.
		ASSERT_TRUE(run_until([&] {
			int width, height, x, y;
			w->get_size(width, height);
			w->get_position(x, y);
			return width == 321 && height == 234 && x == 40 && y == 50;
		}));
		/* what get_state writes, set_state reads: from the node itself or from a parent */
		XMLNode& state = p.get_state();
		EXPECT_EQ(state.name(), "Window");
		EXPECT_EQ(state.attribute_value("name"), "editor-list");
		EXPECT_EQ(state.attribute_value("visible"), "1");
		EXPECT_EQ(prop_int(state, "x-size"), 321);
		EXPECT_EQ(prop_int(state, "y-size"), 234);
		// The node from get_state() belongs to the caller: here ui adopts it, further down a
		// unique_ptr takes its address.
		ui->add_child_nocopy(state);
		// A second sibling makes the lookup choose by name, not take the first child it meets.
		TestProxy other("another");
		ui->add_child_nocopy(other.get_state());
	}

	/* through text, as the program saves it */
	XMLTree tree(new XMLNode(*ui));
	XMLTree back;
	ASSERT_TRUE(back.read_buffer(tree.write_buffer()));

	TestProxy restored("editor-list", *back.root());
	EXPECT_TRUE(restored.visible()) << "visibility comes back before any window exists";
	EXPECT_EQ(restored.get(false), nullptr);
	restored.present();
	Gtk::Window* w = restored.get();
	ASSERT_TRUE(run_until([&] {
		int width, height;
		w->get_size(width, height);
		return width == 321 && height == 234 && w->get_mapped();
	}));
	std::unique_ptr<XMLNode> again(&restored.get_state());
	EXPECT_EQ(prop_int(*again, "x-size"), 321);
	EXPECT_EQ(prop_int(*again, "y-size"), 234);

	/* a proxy whose name the node does not know keeps its defaults */
	TestProxy stranger("nobody", *back.root());
	EXPECT_FALSE(stranger.visible());
	std::unique_ptr<XMLNode> s(&stranger.get_state());
	EXPECT_FALSE(s->has_property("x-size")) << "no geometry is made up";
	EXPECT_FALSE(s->has_property("x-off"));

	/* with only the position in the mask, the saved size is not put back */
	TestProxy pos_only("editor-list");
	// Built without a node because the two-argument constructor reads state at once, before a mask
	// could be set.
	pos_only.set_state_mask(WindowProxy::Position);
	pos_only.set_state(*back.root(), 0);
	pos_only.present();
	int width, height;
	ASSERT_TRUE(run_until([&] { return pos_only.get()->get_mapped(); }));
	pos_only.get()->get_size(width, height);
	EXPECT_NE(width, 321);
}

TEST(WindowProxy, NegativePositionsAreKept)
{
	XMLNode node("Window");
	node.set_property("name", "left-screen");
	node.set_property("visible", true);
	node.set_property("x-off", -1200);
	node.set_property("y-off", -40);
	// No window is ever made here, so the offsets must pass from node to node through the proxy
	// alone.
	TestProxy p("left-screen", node);
	std::unique_ptr<XMLNode> back(&p.get_state());
	EXPECT_EQ(prop_int(*back, "x-off"), -1200);
	EXPECT_EQ(prop_int(*back, "y-off"), -40);
	EXPECT_FALSE(back->has_property("x-size"));
}

TEST(WindowTitle, Parts)
{
	WindowTitle t("session");
	t += "Mixer";
	// The empty part is skipped: four strings go in, three parts remain, and no doubled separator
	// appears.
	t += "";
	t += "Praxel";
	EXPECT_EQ(t.get_string(), "session - Mixer - Praxel");
	EXPECT_EQ(t.parts().size(), 3u);
	WindowTitle empty;
	empty += "Praxel";
	EXPECT_EQ(empty.get_string(), "Praxel");
}

#include "zedor2ezu/application.h"

// The instance is shared by the whole process, so the first expectation needs ready() not to have
// been called earlier.
TEST(Application, DocumentsWaitForReady)
{
	Application* app = Application::instance();
	ASSERT_EQ(app, Application::instance());
	std::vector<std::string> loaded;
	sigc::connection c = app->ShouldLoad.connect([&](std::string const& p) { loaded.push_back(p); });
	app->open_document("/sessions/one");
	EXPECT_TRUE(loaded.empty()) << "nothing is opened before start-up is done";
	app->ready();
	EXPECT_EQ(loaded, (std::vector<std::string>{ "/sessions/one" }));
	app->open_document("/sessions/two");
	EXPECT_EQ(loaded.size(), 2u);
	// The slot refers to the local vector while the application object outlives this test, so it
	// must be disconnected before returning.
	c.disconnect();
	app->cleanup();
}

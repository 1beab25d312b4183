// A plug-in's LV2 GUI shown the way a GTK+ 2 host shows an X11 GUI, for tests:
// suil wraps it in a GTK widget inside a top-level window of the test's, and
// the test reads the GUI's own X window (found by its title) and sends it
// pointer events. The family's host object is the suil controller: it gets
// the GUI's writes (and touches) through the callbacks it passes.
//
// Everything runs on the test's thread, which is the GUI thread: the GUI's
// idle calls happen while pump() runs the GTK main loop.
#pragma once

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testhost/plugin_world.h"

struct _GtkWidget;
struct _XDisplay;
struct _XImage;
struct SuilHostImpl;
struct SuilInstanceImpl;

namespace lv2_test {

// One GUI of one plug-in, owned by the test; the world and the controller
// must outlive it. Destroying it closes the GUI (its cleanup) and the window.
class GuiWindow {
public:
	typedef void (*WriteFunc)(void* controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer);
	typedef void (*TouchFunc)(void* controller, uint32_t port, bool grabbed);

	// Opens the first GUI of the plug-in through suil, in a window not yet
	// shown; ok() tells whether it opened. `features` ends with nullptr.
	GuiWindow(PluginWorld& world, const std::string& plugin_uri, void* controller, WriteFunc write,
	          TouchFunc touch, const LV2_Feature* const* features);
	~GuiWindow();
	GuiWindow(const GuiWindow&) = delete;
	GuiWindow& operator=(const GuiWindow&) = delete;

	bool ok() const { return _instance != nullptr; }
	// Keeps the window clear of the top-left corner, where other tests on the
	// same display tend to put their windows and move the real pointer.
	void move_to_corner();
	// Shows the window and opens the connection the test reads it through.
	void show();

	// Runs what the GTK main loop has pending, waits 2 ms, then makes one more
	// main-context pass (one step of a host's GUI thread).
	static void run_gtk();
	// Calls the GUI's own idle function now (when it has one).
	void idle();

	// The GUI's X window: searched for under the top-level by its title until
	// found; then its size re-read by refresh_size.
	void find_gui_window(const std::string& title);
	void refresh_size();
	unsigned long gui_window() const { return _gui_window; }
	int width() const { return _w; }
	int height() const { return _h; }

	// The host's changes, as suil hands them to the GUI.
	void port_event(uint32_t port, float value);
	void atom_event(uint32_t port, uint32_t size, uint32_t type, const void* atom);
	// Resizes the host's window, as a user dragging its corner would.
	void resize(int width, int height);

	// Pixels of the GUI window: a rectangle of it (nullptr when unreadable;
	// free with XDestroyImage), the value of one pixel masked to RGB (-1 when
	// unreadable), and the distinct values of every step-th pixel in both
	// directions, with `mask` applied.
	_XImage* grab(int x, int y, int w, int h) const;
	long pixel(int x, int y) const;
	size_t distinct_colours(int step, unsigned long mask) const;

	// A pointer event sent to the GUI window as the server would (types and
	// masks of X.h), with the given button state and server time.
	void send_pointer(int type, int button, int x, int y, unsigned state, unsigned long time);
	// Returns once the server has handled every request sent so far (and so
	// passed the events sent on to the GUI's own connection).
	void sync();

	SuilInstanceImpl* instance() const { return _instance; }

private:
	void search(unsigned long w, const std::string& title);

	SuilHostImpl* _host = nullptr;
	SuilInstanceImpl* _instance = nullptr;
	_GtkWidget* _window = nullptr;
	_XDisplay* _display = nullptr;
	const LV2UI_Idle_Interface* _idle = nullptr;
	unsigned long _gui_window = 0;
	int _w = 0, _h = 0;
};

} // namespace lv2_test

/*
 * Tests the GUI object shared by the program: handing calls from other threads to the GUI thread,
 * logging messages, tooltips, style files and popups. The tests run in the GUI thread themselves,
 * so nothing queued is carried out until they turn the main loop through run_until(),
 * flush_pending() or run(). Several tests use this to arrange an exact order between posting a
 * call and destroying its receiver. Errors and signal connections outlive a test unless it clears
 * them.
 */
#include <atomic>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include "zelt/transmitter.h"

#include "zedor2ezu/gtk_ui.h"

#include "gui_env.h"

using namespace Zedor2ezu;
using namespace Zedor2ezuTest;

TEST(UI, CallsFromOtherThreadsRunInTheGuiThread)
{
	UI* ui = UI::instance();
	ASSERT_TRUE(ui);
	std::thread::id const gui = std::this_thread::get_id();
	std::atomic<int> ran{0};
	std::atomic<bool> wrong_thread{false};

	std::thread worker([&] {
		for (int i = 0; i < 100; ++i) {
			// The call holds references to this test's locals, so the test has to wait for all 100
			// before it returns.
			ui->call_slot(ZELT::MISSING_INVALIDATOR, [&] {
				if (std::this_thread::get_id() != gui) {
					wrong_thread = true;
				}
				++ran;
			});
		}
	});
	// Joining before the loop turns works because call_slot() queues from another thread without
	// waiting for the result. If it waited, both threads would hang here.
	worker.join();
	ASSERT_TRUE(run_until([&] { return ran == 100; }));
	EXPECT_FALSE(wrong_thread);

	/* a call queued for a receiver that is gone by the time it would run is dropped */
	ZELT::EventLoop::InvalidationRecord* ir = new ZELT::EventLoop::InvalidationRecord;
	std::atomic<bool> posted{false};
	bool dropped_ran = false;
	std::thread poster([&] {
		ui->call_slot(ir, [&] { dropped_ran = true; });
		posted = true;
	});
	// The order matters: the join makes sure the call is queued, the record is invalidated next,
	// and only then does the loop get a chance to run it.
	poster.join();
	ir->invalidate();
	ui->flush_pending(0.2f);
	EXPECT_FALSE(dropped_ran);
}

TEST(UI, MessagesReachTheLogAndErrorsAreKept)
{
	UI* ui = UI::instance();
	ui->clear_errors();
	ZELT::TextReceiver terminal("zedor2ezu-test");
	/* take the channels over as run() does, without running a nested loop */
	Glib::signal_idle().connect_once([&] {
		// Runs from an idle inside run(), once the channels have been taken over; messages sent
		// before that point would not test the takeover.
		ZELT::error << "disk full" << endmsg;
		std::thread other([] { ZELT::warning << "from a worker" << endmsg; });
		other.join();
		ZELT::error << "second error" << endmsg;
		ZELT::error << "third error" << endmsg;
		// The delay gives queued messages time to reach the log before run() returns.
		Glib::signal_timeout().connect_once([&] { ui->quit(); }, 200);
	});
	ui->run(terminal);

	std::string const log = ui->log_buffer()->get_text();
	EXPECT_NE(log.find("[ERROR]: disk full"), std::string::npos) << log;
	EXPECT_NE(log.find("[WARNING]: from a worker"), std::string::npos) << log;
	std::ostringstream all, last_two;
	ui->dump_errors(all);
	ui->dump_errors(last_two, 2);
	// The warning is in the log but not among the kept errors. A count of 2 selects the newest
	// two, still oldest first.
	EXPECT_EQ(all.str(), "disk full\nsecond error\nthird error\n");
	EXPECT_EQ(last_two.str(), "second error\nthird error\n");
	ui->clear_errors();
	EXPECT_TRUE(ui->errors().empty());

	ui->toggle_errors();
	ASSERT_TRUE(ui->log_window());
	EXPECT_TRUE(ui->log_window()->get_visible());
	ui->toggle_errors();
	EXPECT_FALSE(ui->log_window()->get_visible());
}

TEST(UI, TooltipsTakeMarkupOnlyWhenValid)
{
	Gtk::Button b;
	UI::set_tip(b, "<b>When enabled</b> all points move");
	EXPECT_EQ(b.get_tooltip_text(), "When enabled all points move");
	UI::set_tip(b, "Rock & <Roll");
	EXPECT_EQ(b.get_tooltip_text(), "Rock & <Roll") << "invalid markup shows as plain text";
	// Empty text removes the tooltip that the previous call set.
	UI::set_tip(b, "");
	EXPECT_FALSE(b.get_has_tooltip());
}

TEST(UI, RcFileAndThemeSignal)
{
	UI* ui = UI::instance();
	TempDir dir;
	int changed = 0;
	sigc::connection c = ui->theme_changed.connect([&] { ++changed; });
	// A failed load emits nothing, even though the second argument asks for the signal.
	EXPECT_FALSE(ui->load_rcfile(dir.file("missing.rc"), true));
	EXPECT_EQ(changed, 0);
	std::string const rc = dir.file("test.rc");
	FILE* f = fopen(rc.c_str(), "w");
	ASSERT_TRUE(f);
	fputs("style \"zt\" { bg[NORMAL] = \"#102030\" }\nwidget \"*ZTWidget\" style \"zt\"\n", f);
	fclose(f);
	// The second argument decides whether theme_changed goes out: the same file loads both times,
	// but only the call with true raises the count.
	EXPECT_TRUE(ui->load_rcfile(rc, false));
	EXPECT_EQ(changed, 0);
	EXPECT_TRUE(ui->load_rcfile(rc, true));
	EXPECT_EQ(changed, 1);
	c.disconnect();
}

TEST(UI, PopupErrorDoesNotBlockAndLogStaysBounded)
{
	UI* ui = UI::instance();
	ui->popup_error("Could not <open> the file");
	bool found = false;
	// Looks through the top-level windows on each turn and answers OK to a visible message dialog,
	// so that none is left open for later tests.
	ASSERT_TRUE(run_until([&] {
		GList* tops = gtk_window_list_toplevels();
		for (GList* l = tops; l; l = l->next) {
			if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) {
				found = true;
				gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_OK);
			}
		}
		// The caller owns the list but not the windows in it, so only the list is freed.
		g_list_free(tops);
		return found;
	}));
	ui->flush_pending(0.1f);

	Glib::RefPtr<Gtk::TextBuffer::Tag> none;
	for (size_t i = 0; i < UI::max_log_lines + 50; ++i) {
		ui->display_message("[INFO]: ", 8, none, none, "line");
	}
	// The extra one allows for the empty line that a text buffer counts after a final newline.
	EXPECT_LE((size_t) ui->log_buffer()->get_line_count(), UI::max_log_lines + 1);
}

#include "zelt/signals.h"

TEST(UI, SignalsFromEngineThreadsReachLiveReceiversOnly)
{
	UI* ui = UI::instance();
	ZELT::Signal<void(int)> changed;
	ZELT::ScopedConnectionList connections;
	std::thread::id const gui = std::this_thread::get_id();
	std::vector<int> got;
	bool off_thread = false;
	{
		Gtk::Button receiver;
		// Passing ui as the event loop makes the handler run in the GUI thread, and the
		// invalidator ties queued calls to the button's lifetime.
		changed.connect(connections, ZELT::invalidator(receiver), [&](int v) {
			if (std::this_thread::get_id() != gui) {
				off_thread = true;
			}
			got.push_back(v);
		}, ui);
		std::thread engine([&] { changed(1); changed(2); });
		engine.join();
		ASSERT_TRUE(run_until([&] { return got.size() == 2; }));
		EXPECT_FALSE(off_thread);
		/* a value posted while the receiver still exists, run after it is gone: dropped */
		std::thread late([&] { changed(3); });
		// With the join done, value 3 is queued but the loop has not turned. The closing brace
		// then destroys the button, before flush_pending() can deliver the value.
		late.join();
	}
	ui->flush_pending(0.2f);
	EXPECT_EQ(got, (std::vector<int>{ 1, 2 }));
}

/* The session dialog's news page (a picture carousel of the maker's news,
 * each picture a link) and the announcement line with its updates button. */

#include <algorithm>

#include <cairomm/context.h>
#include <gdkmm/general.h>
#include <glibmm/miscutils.h>

#include "zelt/openuri.h"

#include "widgets/misc_widgets.h"

#include "velmor/config/rc_configuration.h"

#include "text/i18n.h"
#include "windows/velmor_message_dialog.h"

#include "dialogs/session/demo_session_index.h"
#include "dialogs/session/oskerl_news.h"
#include "dialogs/session/session_dialog.h"

using std::string;

// Shows news pictures as a hand-drawn carousel and reveals the announcement text step by step.
// news_button_choice_action rebuilds news_items and starts the cycling timer. The pointer handlers
// then keep news_pointer_inside, which pauses the timer, and news_hover_zone, which decides what a
// click does and which arrow the expose handler draws. Links from both the pictures and the
// updates button go through open_link. announcement is shared by all dialogs and must be set
// before setup_announcement, which builds nothing for an empty text.
string SessionDialog::announcement;

namespace {

bool
open_web_link (string const& uri)
{
	/* links come from the remote manifest: only web pages are opened */
	if (!DemoSessionIndex::url_is_web (uri)) {
		return false;
	}
	return ZELT::open_uri (uri);
}

} // namespace

// A static pointer, so replacing it changes how links open for every dialog at once.
bool (*SessionDialog::open_link) (string const&) = &open_web_link;

void
SessionDialog::set_news_button_name (string const& n)
{
	news_button_name = n;
	news_button.set_name (n);
}

void
SessionDialog::setup_news_page ()
{
	// The button is marked both for unseen news and while news is not enabled, when a click leads
	// to the question about downloading it.
	if (OskerlNews::have_new_news () || !VELMOR::Config->get_oskerl_news_enable ()) {
		set_news_button_name ("new news button");
	}
	news_page.set_spacing (8);
	news_page.pack_start (news_area, true, true);
	// Motion events must be asked for explicitly; without them the arrow zones would not follow
	// the pointer.
	news_area.add_events (Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
	news_area.signal_enter_notify_event ().connect (sigc::mem_fun (*this, &SessionDialog::news_item_enter));
	news_area.signal_leave_notify_event ().connect (sigc::mem_fun (*this, &SessionDialog::news_item_leave));
	news_area.signal_button_press_event ().connect (sigc::mem_fun (*this, &SessionDialog::news_item_button_press));
	news_area.signal_motion_notify_event ().connect (sigc::mem_fun (*this, &SessionDialog::news_item_motion));
	news_area.signal_expose_event ().connect (sigc::mem_fun (*this, &SessionDialog::news_item_expose));
	// With a window of its own, the area's event and drawing coordinates start at its own corner,
	// as the zone and arrow sums assume.
	news_area.set_visible_window (true);
	news_area.show ();
}

// Asks for consent if news is off, then loads the pictures and switches to page 4. The page is
// switched only when at least one picture loaded; otherwise the button is disabled and the current
// page stays.
void
SessionDialog::news_button_choice_action ()
{
	if (!VELMOR::Config->get_oskerl_news_enable ()) {
		VelmorMessageDialog q (_("Download Oskerl News?"), false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_YES_NO, true);
		q.set_title (_("News Agreement"));
		q.set_secondary_text (_("You can later opt in/out via Preferences > General."));
		if (q.run () != Gtk::RESPONSE_YES) {
			return;
		}
		// The question would stay on screen until the end of this block, so it is hidden before
		// the news is fetched.
		q.hide ();
		VELMOR::Config->set_oskerl_news_enable (true);
		OskerlNews::get_news ("", "");
	}

	int const w = news_page.get_allocation ().get_width ();
	int const h = news_page.get_allocation ().get_height ();
	std::vector<std::pair<string, string> > pairs;
	OskerlNews::parse_news (pairs, std::min (w, h));

	// The old timer must go first, or a second click on the button would leave two timers
	// advancing the same index.
	news_cycle_connection.disconnect ();
	news_items.clear ();
	for (auto const& p : pairs) {
		try {
			NewsItem item;
			item.link = p.first;
			// Scaled to fit the page with its proportions kept. The lower bound of 1 is there
			// because a width or height of 0 is not a valid size to load at.
			item.image = Gdk::Pixbuf::create_from_file (p.second, std::max (1, w), std::max (1, h), true);
			news_items.push_back (item);
		} catch (Glib::Error const&) {
			/* a picture that does not decode is left out */
		}
	}
	if (news_items.empty ()) {
		news_button.set_sensitive (false);
		return;
	}
	news_index = 0;
	news_hover_zone = 0;
	tab_notebook.set_current_page (4);
	if (news_items.size () > 1) {
		news_cycle_connection = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &SessionDialog::auto_cycle_callback), 1500);
	}
}

bool
SessionDialog::auto_cycle_callback ()
{
	if (!news_pointer_inside && !news_items.empty ()) {
		news_index = (news_index + 1) % news_items.size ();
		news_area.queue_draw ();
	}
	// True keeps the timer alive, even on ticks skipped because the pointer is inside.
	return true;
}

void
SessionDialog::cycle_news_items (bool forward)
{
	if (news_items.empty ()) {
		return;
	}
	size_t const n = news_items.size ();
	// Stepping back adds n - 1 because the index is unsigned: with 3 items, index 0 gives (0 + 2)
	// % 3 = 2, whereas subtracting 1 from 0 would wrap to a huge number.
	news_index = forward ? (news_index + 1) % n : (news_index + n - 1) % n;
	news_area.queue_draw ();
}

bool
SessionDialog::news_item_enter (GdkEventCrossing*)
{
	news_pointer_inside = true;
	return true;
}

bool
SessionDialog::news_item_leave (GdkEventCrossing*)
{
	news_pointer_inside = false;
	// Leaving at the edge would otherwise keep an arrow drawn, so the zone is cleared and a redraw
	// queued.
	if (news_hover_zone != 0) {
		news_hover_zone = 0;
		news_area.queue_draw ();
	}
	return true;
}

// In an area 400 wide, x below 30 is the back zone and x above 370 the forward zone. With a single
// picture the zone stays 0, so the whole area acts as its link. A redraw is queued only when the
// zone changes.
bool
SessionDialog::news_item_motion (GdkEventMotion* ev)
{
	int zone = 0;
	if (news_items.size () > 1) {
		int const w = news_area.get_allocation ().get_width ();
		if (ev->x < 30) {
			zone = -1;
		} else if (ev->x > w - 30) {
			zone = 1;
		}
	}
	if (zone != news_hover_zone) {
		news_hover_zone = zone;
		news_area.queue_draw ();
	}
	return true;
}

bool
SessionDialog::news_item_button_press (GdkEventButton* ev)
{
	if (ev->button != 1) {
		return false;
	}
	if (news_items.empty ()) {
		return true;
	}
	if (news_hover_zone < 0) {
		cycle_news_items (false);
	} else if (news_hover_zone > 0) {
		cycle_news_items (true);
	} else if (!news_items[news_index].link.empty ()) {
		open_link (news_items[news_index].link);
	}
	return true;
}

bool
SessionDialog::news_item_expose (GdkEventExpose* ev)
{
	Glib::RefPtr<Gdk::Window> win = news_area.get_window ();
	if (!win) {
		return true;
	}
	Cairo::RefPtr<Cairo::Context> cr = win->create_cairo_context ();
	cr->rectangle (ev->area.x, ev->area.y, ev->area.width, ev->area.height);
	// Preserving the path lets the same rectangle serve as the clip and as the background fill.
	cr->clip_preserve ();
	Gdk::Color const bg = get_style ()->get_bg (get_state ());
	cr->set_source_rgb (bg.get_red_p (), bg.get_green_p (), bg.get_blue_p ());
	cr->fill ();
	if (news_items.empty ()) {
		return true;
	}
	int const W = news_area.get_allocation ().get_width ();
	int const H = news_area.get_allocation ().get_height ();
	Glib::RefPtr<Gdk::Pixbuf> img = news_items[news_index % news_items.size ()].image;
	// Centres the picture: one 300 wide in an area of 400 starts at x = 50.
	Gdk::Cairo::set_source_pixbuf (cr, img, (W - img->get_width ()) * 0.5, (H - img->get_height ()) * 0.5);
	cr->paint ();
	if (news_hover_zone != 0) {
		// The 30 pixel strip matches the zone width in news_item_motion, but only its middle half
		// is drawn, though the zone spans the full height.
		double const x = news_hover_zone < 0 ? 0 : W - 30;
		cr->rectangle (x, H / 4.0, 30, H / 2.0);
		cr->set_source_rgba (0.5, 0.5, 0.5, 0.5);
		cr->fill ();
		cr->set_source_rgba (1, 1, 1, 0.5);
		if (news_hover_zone < 0) {
			cr->move_to (15, H / 2.0 - 20);
			cr->line_to (5, H / 2.0);
			cr->line_to (15, H / 2.0 + 20);
		} else {
			cr->move_to (W - 15, H / 2.0 - 20);
			cr->line_to (W - 5, H / 2.0);
			cr->line_to (W - 15, H / 2.0 + 20);
		}
		cr->stroke ();
	}
	return true;
}

Gtk::Widget*
SessionDialog::setup_announcement ()
{
	if (announcement.empty ()) {
		return 0;
	}
	Gtk::HBox* hbox = Gtk::manage (new Gtk::HBox (false, 6));
	hbox->set_border_width (12);
	Gtk::VBox* vbox = Gtk::manage (new Gtk::VBox (false, 6));
	info_scroller_label = Gtk::manage (new Gtk::Label);
	updates_button = Gtk::manage (new VelmorWidgets::VelmorButton (_("Check the website for more...")));
	VelmorWidgets::set_tooltip (*updates_button, _("Click to open the program website in your web browser"));
	updates_button->signal_clicked.connect (sigc::mem_fun (*this, &SessionDialog::updates_button_clicked));
	vbox->pack_start (*info_scroller_label, false, false);
	vbox->pack_start (*updates_button, false, false);
	hbox->pack_start (*vbox, false, false);
	hbox->show_all ();
	info_scroller_count = 0;
	info_scroller_connection = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &SessionDialog::info_scroller_update), 50);
	return hbox;
}

bool
SessionDialog::info_scroller_update ()
{
	++info_scroller_count;
	// The count is at least 1 here, so the subtraction cannot wrap. The first tick shows nothing,
	// the sixth shows 5 bytes, and the text stops growing at 510 bytes.
	size_t const n = std::min<size_t> (info_scroller_count, 511) - 1;
	string shown = announcement.substr (0, n);
	/* never half a character */
	char const* end = 0;
	// end is left at the first byte that does not form a whole character, so a two-byte letter cut
	// in half waits for the next tick.
	g_utf8_validate (shown.data (), shown.size (), &end);
	shown.resize (end - shown.data ());
	info_scroller_label->set_text (shown);
	info_scroller_label->show ();
	// For a text of 10 bytes, the eleventh tick shows all 10 and ends the timer; the disconnect
	// does this despite the true returned below.
	if (info_scroller_count > announcement.size ()) {
		info_scroller_connection.disconnect ();
	}
	return true;
}

void
SessionDialog::updates_button_clicked ()
{
	/* the maker's site: the address the news come from, without its path */
	string const url = VELMOR::Config->get_oskerl_news_url ();
	string::size_type const scheme = url.find ("://");
	if (scheme == string::npos) {
		return;
	}
	// The search starts past the "://": with "https" the scheme ends at 5 and the search begins at
	// 8, so the next slash is the one after the host. Without such a slash, one is appended.
	string::size_type const path = url.find ('/', scheme + 3);
	open_link (path == string::npos ? url + "/" : url.substr (0, path + 1));
}

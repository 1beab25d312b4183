/*
 * Draws the live strips by lending them to an offscreen window, then saves the result as a PNG.
 * The order matters: sections are made and the height is measured while the strips still sit in
 * the mixer, then a guard object is set up, and only then are widgets moved. GTK allows a widget
 * one parent at a time, so each leaves its place before it is packed elsewhere. The guard's
 * destructor reverses the moves on every return after that.
 */
#include "mixer/window/mixer_screenshot.h"

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <gtkmm/main.h>
#include <gtkmm/offscreenwindow.h>

#include "zelt/compose.h"
#include "zelt/transmitter.h"

#include "velmor/mixer/route.h"

#include "text/i18n.h"
#include "mixer/window/mixer_group_tabs.h"
#include "mixer/window/mixer_strip.h"
#include "mixer/window/mixer_ui.h"
#include "mixer/window/surround_strip.h"

using ZELT::string_compose;

bool
MixerScreenshot::write (std::string const& filename)
{
	Mixer_UI& m = _mixer;
	if (!m.session () || filename.empty ()) {
		return false;
	}
	// A name not in use yet passes; a directory, for one, is refused.
	if (Glib::file_test (filename, Glib::FILE_TEST_EXISTS) && !Glib::file_test (filename, Glib::FILE_TEST_IS_REGULAR)) {
		ZELT::error << string_compose (_("Cannot write the mixer screenshot to %1: not a regular file"), filename) << endmsg;
		return false;
	}
	/* the picture shows every strip whole, those never scrolled into view too */
	for (MixerStrip* ms : m._strips) {
		ms->make_sections ();
	}
	int const h = m._strip_row.get_allocation ().get_height ();
	// Read once, so that the guard puts back exactly what was moved.
	bool const with_vcas = m._vca_pane.get_visible ();
	MixerStrip* master = 0;
	for (MixerStrip* ms : m._strips) {
		if (ms->route () && ms->route ()->is_master ()) {
			master = ms;
			break;
		}
	}

	Gtk::OffscreenWindow ofw;
	Gtk::HBox b (false, 0);
	ofw.add (b);
	b.show ();

	/* put everything back, whatever happens on the way */
	struct Restore {
		Mixer_UI& m;
		Gtk::HBox& b;
		MixerStrip* master;
		bool vcas;
		// The box and window are declared before the guard and so outlive it: the strips can still
		// be taken out of the box here.
		~Restore ()
		{
			for (Gtk::Widget* w : b.get_children ()) {
				b.remove (*w);
			}
			m._strip_pane_filler.show ();
			m._vca_pane_filler.show ();
			m._strip_stack.pack_start (m._strip_row, true, true);
			m._strip_stack.reorder_child (*m._group_tabs, 0);
			m._praxel_scroller.add (m._praxel_packer);
			if (vcas) {
				m._vca_scroll_area.add (m._vca_packer);
			}
			if (master) {
				m._master_strip_box.add (*master);
			}
			if (m._surround_strip) {
				m._surround_column.pack_end (*m._surround_strip, false, false);
			}
		}
	} restore { m, b, master, with_vcas };

	m._strip_stack.remove (m._strip_row);
	b.pack_start (m._strip_row, false, false);
	m._strip_pane_filler.hide ();
	m._vca_pane_filler.hide ();
	// A scrolled window wraps a widget that cannot scroll itself in a viewport, which is then the
	// packer's parent. The packer comes out first, then the empty viewport, so that the guard's
	// add finds room for a new one.
	if (Gtk::Widget* vp = m._praxel_packer.get_parent ()) {
		static_cast<Gtk::Container*> (vp)->remove (m._praxel_packer);
	}
	m._praxel_scroller.remove ();
	b.pack_start (m._praxel_packer, false, false);
	if (with_vcas) {
		if (Gtk::Widget* vp = m._vca_packer.get_parent ()) {
			static_cast<Gtk::Container*> (vp)->remove (m._vca_packer);
		}
		m._vca_scroll_area.remove ();
		b.pack_start (m._vca_packer, false, false);
	}
	if (master) {
		m._master_strip_box.remove ();
		b.pack_start (*master, false, false);
	}
	if (m._surround_strip) {
		m._surround_column.remove (*m._surround_strip);
		b.pack_start (*m._surround_strip, false, false);
	}

	ofw.set_size_request (-1, std::max (h, 1));
	ofw.show ();
	ofw.queue_resize ();
	ofw.queue_draw ();
	// The new window gets its sizes and drawing from queued events, so they are run before the
	// picture is taken.
	while (Gtk::Main::events_pending ()) {
		Gtk::Main::iteration (false);
	}
	if (Glib::RefPtr<Gdk::Window> w = ofw.get_window ()) {
		w->process_updates (true);
	}
	Glib::RefPtr<Gdk::Pixbuf> pb = ofw.get_pixbuf ();
	if (!pb) {
		return false;
	}
	/* written beside and renamed, so that a failure leaves no half file */
	std::string const tmp = filename + ".tmp";
	try {
		pb->save (tmp, "png");
	} catch (Glib::Error const& e) {
		::g_unlink (tmp.c_str ());
		ZELT::error << string_compose (_("Cannot write the mixer screenshot to %1: %2"), filename, e.what ()) << endmsg;
		return false;
	}
	// The name changes only once the whole picture is written, so an earlier file stays intact if
	// saving fails.
	if (::g_rename (tmp.c_str (), filename.c_str ()) != 0) {
		::g_unlink (tmp.c_str ());
		ZELT::error << string_compose (_("Cannot write the mixer screenshot to %1"), filename) << endmsg;
		return false;
	}
	return true;
}

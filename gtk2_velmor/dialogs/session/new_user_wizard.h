#pragma once

/* The first-run window: where new sessions go by default and where the
 * sample library is. The folders are stored as soon as they are chosen;
 * "Apply" saves the configuration, writes the first-run marker and answers
 * OK; closing the window answers CLOSE. Its answers come through its own
 * response signal, never the toolkit dialog's. */

#include <gdkmm/pixbuf.h>
#include <gtkmm/filechooserbutton.h>

#include "windows/velmor_dialog.h"

// Made with new by the start-up sequence on a first run, which listens to its
// response signal and deletes it; GUI thread only.
class NewUserWizard : public VelmorDialog
{
public:
	/* throws failed_constructor when the program's 48-pixel icon is missing */
	NewUserWizard ();

	/* true while the first-run marker of this version does not exist (the
	 * redraw-area option is then reset to its default) */
	static bool required ();

	/* the wizard's answers: OK after "Apply", CLOSE when closed */
	sigc::signal1<void, int>& signal_response () { return _signal_response; }

	bool on_apply (GdkEventButton*);

	Gtk::FileChooserButton& session_folder_chooser () { return default_dir_chooser; }
	Gtk::FileChooserButton& sample_library_chooser () { return clip_lib_chooser; }
	// a folder was chosen (the configuration needs saving)
	bool config_modified () const { return config_modified_flag; }

protected:
	// closing answers CLOSE through the response signal
	bool on_delete_event (GdkEventAny*) override;

private:
	bool config_modified_flag;
	Glib::RefPtr<Gdk::Pixbuf> icon_pixbuf;
	Gtk::FileChooserButton default_dir_chooser;
	Gtk::FileChooserButton clip_lib_chooser;
	sigc::signal1<void, int> _signal_response;

	void setup_new_user_page ();
	void default_dir_changed ();
	void clip_lib_changed ();
};

#pragma once

/* The first-run question: where new sessions go. "Apply" stores the folder,
 * writes the first-run marker and answers OK; cancel answers CANCEL, closing
 * the window CLOSE. */

#include <gtkmm/filechooserbutton.h>

#include "config/velmor_dialog.h"

class NewUserWizard : public VelmorDialog
{
public:
	NewUserWizard ();

	/* true while the first-run marker file does not exist */
	static bool required ();

	void apply ();

protected:
	bool on_delete_event (GdkEventAny*) override;

private:
	Gtk::FileChooserButton default_folder_chooser;
	void button_pressed (int);
};

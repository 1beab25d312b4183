/* What the launcher's tests run on its X server: opens the display it was
 * given and prints its name and process id, then does as asked.
 *
 *   display_probe open         exit 0 when the display opened, 2 when not
 *   display_probe hold <ms>    open, then stay that long
 *   display_probe size         open, then print the screen's size (<W>x<H>)
 *   display_probe wm           open, then print "wm" when a window manager
 *                              owns the screen (WM_S0), else "no wm"
 *   display_probe hang         open, then never end
 *   display_probe exit <n>     exit with status n (no display needed)
 *   display_probe crash        end by SIGSEGV */

#include <X11/Xlib.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int
main (int argc, char** argv)
{
	const char* mode = argc > 1 ? argv[1] : "open";
	if (!strcmp (mode, "exit")) {
		return argc > 2 ? atoi (argv[2]) : 0;
	}
	if (!strcmp (mode, "crash")) {
		signal (SIGSEGV, SIG_DFL);
		raise (SIGSEGV);
		return 1;
	}
	Display* dpy = XOpenDisplay (NULL);
	if (!dpy) {
		printf ("no display\n");
		return 2;
	}
	printf ("%s %d\n", DisplayString (dpy), (int) getpid ());
	fflush (stdout);
	if (!strcmp (mode, "size")) {
		printf ("%dx%d\n", DisplayWidth (dpy, DefaultScreen (dpy)), DisplayHeight (dpy, DefaultScreen (dpy)));
		fflush (stdout);
	} else if (!strcmp (mode, "wm")) {
		printf ("%s\n", XGetSelectionOwner (dpy, XInternAtom (dpy, "WM_S0", False)) != None ? "wm" : "no wm");
		fflush (stdout);
	} else if (!strcmp (mode, "hold")) {
		usleep ((useconds_t) (argc > 2 ? atoi (argv[2]) : 0) * 1000);
	} else if (!strcmp (mode, "hang")) {
		for (;;) {
			pause ();
		}
	}
	XCloseDisplay (dpy);
	return 0;
}

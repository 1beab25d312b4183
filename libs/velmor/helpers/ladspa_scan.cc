/* velmor-ladspa-scan LIBRARY: describes every plug-in of a LADSPA library, one
 * line each, on file descriptor 3, for the plug-in manager's scan (which runs
 * it for each library and reads the lines):
 *
 *   P <index> <unique id> <label> <name> <maker> <audio inputs> <audio outputs>
 *   E <why the library could not be read>
 *
 * (fields split by tabs). A process of its own: a library that crashes or
 * hangs while it loads or describes itself takes only this one down, and it
 * starts as a fresh program, not as a copy of the engine's threads and locks. */

#include <dlfcn.h>
#include <ladspa.h>
#include <unistd.h>

#include <string>

namespace {

const int out_fd = 3;

/* text in a line: no tab or line break may stand in it */
void
put_field (std::string& line, char const* s)
{
	line += '\t';
	for (char const* c = s ? s : ""; *c; ++c) {
		line += (*c == '\t' || *c == '\n' || *c == '\r') ? ' ' : *c;
	}
}

void
put_line (std::string const& line)
{
	(void) !write (out_fd, line.data (), line.size ());
}

} // namespace

int
main (int argc, char** argv)
{
	if (argc != 2) {
		put_line ("E\tthe scanner was started without a library\n");
		return 1;
	}
	void* h = dlopen (argv[1], RTLD_NOW | RTLD_LOCAL);
	if (!h) {
		std::string line = "E";
		put_field (line, dlerror ());
		put_line (line + "\n");
		_exit (2);
	}
	LADSPA_Descriptor_Function df = (LADSPA_Descriptor_Function) dlsym (h, "ladspa_descriptor");
	if (!df) {
		put_line ("E\tthe library has no ladspa_descriptor function\n");
		_exit (3);
	}
	for (unsigned long i = 0; i < 4096; ++i) {
		LADSPA_Descriptor const* d = df (i);
		if (!d) break;
		unsigned long ain = 0, aout = 0;
		for (unsigned long p = 0; p < d->PortCount; ++p) {
			const LADSPA_PortDescriptor pd = d->PortDescriptors[p];
			if (LADSPA_IS_PORT_AUDIO (pd)) {
				(LADSPA_IS_PORT_INPUT (pd) ? ain : aout)++;
			}
		}
		std::string line = "P\t" + std::to_string (i) + "\t" + std::to_string (d->UniqueID);
		put_field (line, d->Label);
		put_field (line, d->Name);
		put_field (line, d->Maker);
		line += "\t" + std::to_string (ain) + "\t" + std::to_string (aout) + "\n";
		put_line (line);
	}
	/* a library's own exit handlers are not run: its descriptions are all we asked of it */
	_exit (0);
}

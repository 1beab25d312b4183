#pragma once

/* The whole program: prepares the process, parses the command line, starts
 * the engine library and the application object, runs the main loop until
 * the user quits and cleans up; the exit status. Some answers end the
 * process on the spot (a bad option, --version, a failed start-up), as the
 * program's own. Called once per process. */
int praxel_main (int argc, char* argv[]);

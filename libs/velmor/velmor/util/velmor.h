#pragma once

#include <string>
#include "zelt/locks.h"
#include "zelt/signals.h"

namespace VELMOR {

/* Sets the library up: enumeration names, the engine configuration (read
 * from its files), the event pools of the calling thread. Returns false when
 * the configuration could not be read. Calling it twice does nothing. */
bool init (bool try_optimization = true, const char* localedir = 0);
void cleanup ();
bool initialized ();

/* Registers the library's enumeration names (init does it). */
void setup_enum_writer ();

/* Whether the GUI's message catalogues are used. */
bool translations_are_enabled ();
bool set_translations_enabled (bool);
/* the file that keeps the translations switch */
std::string translation_enable_path ();

/* Lets the GUI run pending work while the engine blocks (loading). */
extern ZELT::Signal<void ()> GUIIdle;
/* Messages about what the engine is doing during start-up and loading. */
extern ZELT::Signal<void (std::string)> BootMessage;

void reset_performance_meters (class Session*);

/* The GUI's scale (1.0 = 100 %), set by the GUI whenever its theme or
 * scaling changes, for what the engine shows of its own (plug-in GUIs). */
void set_global_ui_scale_factor (float);
float global_ui_scale_factor ();

/* Held around every FFTW plan creation and destruction in the process:
 * FFTW's planner is not thread-safe, and the GUI, the engine and the
 * plug-ins loaded into the process may plan at the same time. */
extern ZELT::Mutex fft_planner_lock;

} /* namespace VELMOR */

#pragma once

/* Registers the value names of the GUI's enumerations with the enumeration
 * registry. Called once at start-up, before the GUI option store is first
 * obtained: the store reads and writes its enumerated options by name. */
void setup_gtk_velmor_enums ();

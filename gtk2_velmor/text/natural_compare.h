#pragma once

/* Orders names so that runs of digits compare by value ("Take 2" before
 * "Take 10") and an underscore counts as a space. -1, 0 or 1; no locale,
 * no allocation; any thread. */
int natural_compare (char const* a, char const* b);

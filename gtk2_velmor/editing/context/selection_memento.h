#pragma once

/* The main editor's view (mouse mode, zoom, left edge, vertical origin)
 * with its selection, as one XML state to record before and after an
 * operation and to put back on undo and redo. It has no state of its own:
 * it reads and writes the live editor. */

#include "zelt/stateful.h"

/* One per editing context, deleted with it; the editor's selection history
 * and its undo steps record and restore its state. */
class SelectionMemento : public ZELT::StatefulDestructible
{
public:
	SelectionMemento () {}
	~SelectionMemento () override {}

	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;
};

#pragma once

/* One cell of a routing grid: the channel shown on its row and the one
 * shown on its column (either may be empty: no bundle, channel -1). */

#include <memory>

#include "velmor/backend/bundle.h"

/* One channel of a bundle by its overall index (-1: none, or the bundle as
 * a whole), as the grid names its rows and columns. Two are the same when
 * they name the same bundle object and index. */
struct PortMatrixChannel {
	PortMatrixChannel () : channel (-1) {}
	PortMatrixChannel (std::shared_ptr<VELMOR::Bundle> b, int c) : bundle (b), channel (c) {}
	bool operator== (PortMatrixChannel const& o) const { return bundle == o.bundle && channel == o.channel; }
	bool operator!= (PortMatrixChannel const& o) const { return !(*this == o); }
	std::shared_ptr<VELMOR::Bundle> bundle;
	int channel;
};

// A plain value the grid makes for the cells under the mouse and for clicks.
struct PortMatrixNode {
	enum State {
		ASSOCIATED = 0,
		NOT_ASSOCIATED = 1,
		PARTIAL = 2
	};

	PortMatrixNode () {}
	PortMatrixNode (PortMatrixChannel r, PortMatrixChannel c) : row (r), column (c) {}

	bool operator== (PortMatrixNode const& o) const { return row == o.row && column == o.column; }
	bool operator!= (PortMatrixNode const& o) const { return !(*this == o); }

	PortMatrixChannel row;
	PortMatrixChannel column;
};

#pragma once

/* How the window holding a routing grid was left, as PortMatrix::Finished
 * reports it (PortMatrix::Result, PortMatrix::Cancelled and Accepted are
 * these): here so that who waits on a routing window, such as the processor
 * box for a new send, names the outcome without including the grid. */

namespace PortMatrixResult {

enum Value {
	Cancelled,
	Accepted
};

} // namespace PortMatrixResult

#pragma once

/* Labels of marks that stand at one place: of two labels at one place on
 * one side only the first is drawn, the two would be printed over each
 * other. The editor's marker bars keep to it (the transport bar's mini
 * locator names the first listed of marks at one place too, by the order it
 * draws them in). */

#include <cstddef>

namespace MarkerLabels {

/* Whether the label of the i-th of a list of marks in time order is drawn:
 * not when a shown mark before it at the same place has its label on the
 * same side. at (j) is the j-th mark's place, on_left (j) whether its label
 * lies to its left, shown (j) whether the mark is shown at all. */
template <typename At, typename OnLeft, typename Shown>
bool
label_drawn (size_t i, At at, OnLeft on_left, Shown shown)
{
	for (size_t j = i; j-- > 0 && at (j) == at (i);) {
		if (on_left (j) == on_left (i) && shown (j)) {
			return false;
		}
	}
	return true;
}

} // namespace MarkerLabels

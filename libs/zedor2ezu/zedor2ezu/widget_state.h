#pragma once

namespace Zedor2ezu {

/** Whether a control shows as on: by its own setting, or implied by something else. */
enum ActiveState {
	Off = 0,
	ExplicitActive = 1,
	ImplicitActive = 2,
};

/** Look of a widget, a set of bits. */
enum VisualState {
	NoVisualState = 0,
	Selected = 0x1,
	Prelight = 0x2,
	Insensitive = 0x4,
};

} // namespace Zedor2ezu

#pragma once

/* How wide a strip and its parts are laid out. */
enum Width {
	Wide,
	Narrow,
};

/* An image whose pixels may be produced by any thread. */
#pragma once

#include <memory>
#include <mutex>

#include <cairomm/surface.h>

#include "canvas/item.h"

namespace VelmorCanvas {

/* Worker threads ask for a pixel buffer with get_image(), fill it and hand it
 * back with put_image(); the item shows it the next time the GUI thread runs
 * its main loop. Nothing else of the item may be touched off that thread. */
class Image : public Item
{
public:
	Image (Canvas*, Cairo::Format, int width, int height);
	Image (Item* parent, Cairo::Format, int width, int height);
	~Image () override;

	struct Data {
		Data (uint8_t* d, int w, int h, int s, Cairo::Format f)
			: data (d), width (w), height (h), stride (s), format (f) {}
		~Data ();
		uint8_t* data;
		int width;
		int height;
		int stride; /* bytes per row */
		Cairo::Format format;
		/* Frees `data`; empty when the caller owns the memory. */
		void (*destroy) (uint8_t*) = nullptr;
	};

	/* A buffer of the item's size and format, zeroed when allocated here.
	 * Callable from any thread. */
	std::shared_ptr<Data> get_image (bool allocate_data = true) const;
	/* Hands a filled buffer over; callable from any thread. */
	void put_image (std::shared_ptr<Data>);

	void render (Rect const& area, Cairo::RefPtr<Cairo::Context>) const override;
	void compute_bounding_box () const override;

	/* Applies a pending buffer now (the GUI thread does it by itself). */
	void accept_data ();
	bool has_image () const { return (bool) _surface; }

private:
	static int idle_accept (void*);
	static void drop_ref (void*);

	Cairo::Format _format;
	int _width;
	int _height;
	std::shared_ptr<Data> _current;
	Cairo::RefPtr<Cairo::ImageSurface> _surface;

	struct Shared {
		std::mutex lock;
		std::shared_ptr<Data> pending;
		Image* image;
		unsigned int idle_id;
	};
	std::shared_ptr<Shared> _shared;
};

} // namespace VelmorCanvas
